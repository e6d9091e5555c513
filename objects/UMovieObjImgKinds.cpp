#include "objects/UMovieObjImgKinds.h"

#include "model/UMovieSlide.h"
#include "objects/UMovieObjMouseCursorInfo.h"

bool TMovieObjDDSimulator::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  int32_t dx = 0, dy = 0;
  if (ParentSlide())
    if (TMovieObjMouseCursorInfo* cursor = ParentSlide()->MouseCursorInfo()) cursor->GetPositionDelta(dx, dy);
  if (TGPBitmap* bmp = GPBmpActive()) rGPGraphics.DrawImage(*bmp, Left() + dx + nOffsetX, Top() + dy + nOffsetY);
  return true;
}
