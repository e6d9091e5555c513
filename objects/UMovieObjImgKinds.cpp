#include "objects/UMovieObjImgKinds.h"

#include "model/UMovieSlide.h"
#include "objects/UMovieObjMouseCursorInfo.h"

TRc TMovieObjDDSimulator::PaintedRect(int32_t nOffsetX, int32_t nOffsetY) const {
  int32_t dx = 0, dy = 0;
  if (ParentSlide())
    if (TMovieObjMouseCursorInfo* cursor = ParentSlide()->MouseCursorInfo()) cursor->GetPositionDelta(dx, dy);
  return TMovieObjImgDecoration::PaintedRect(ClampToInt32(int64_t(nOffsetX) + dx), ClampToInt32(int64_t(nOffsetY) + dy));
}
