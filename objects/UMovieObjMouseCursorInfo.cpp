#include "objects/UMovieObjMouseCursorInfo.h"

void TMovieObjMouseCursorInfo::ExtendToBeginOfSlide() {
  FnFrameIndexMovementStart = int32_t(int64_t(FrameFirst()) + FnCountFramesWait);
  SetFrames(0, int32_t(int64_t(FrameFirst()) + CountFrames()));
}

void TMovieObjMouseCursorInfo::GetPositionDelta(int32_t& nDX, int32_t& nDY) const {
  nDX = FptPosition.X - Left();
  nDY = FptPosition.Y - Top();
}
