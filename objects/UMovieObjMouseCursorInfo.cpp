#include "objects/UMovieObjMouseCursorInfo.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "model/UMovie.h"
#include "model/UMovieCursor.h"
#include "model/UMovieSlide.h"

namespace {

// The colour of the click effect: a light blue that becomes more opaque as
// the circle grows.
constexpr uint32_t kClrEffect = 0x0036AEFF;

}  // namespace

void TMovieObjMouseCursorInfo::ExtendToBeginOfSlide() {
  FnFrameIndexMovementStart = ClampToInt32(int64_t(FrameFirst()) + FnCountFramesWait);
  SetFrames(0, ClampToInt32(int64_t(FrameFirst()) + CountFrames()));
}

void TMovieObjMouseCursorInfo::GetPositionDelta(int32_t& nDX, int32_t& nDY) const {
  // Before the first activation there is no position yet: the pointer rests
  // where it will start, so nothing that follows it has moved either.
  if (!FbPositioned) {
    nDX = 0;
    nDY = 0;
    return;
  }
  nDX = ClampToInt32(int64_t(FptPosition.X) - Left());
  nDY = ClampToInt32(int64_t(FptPosition.Y) - Top());
}

TMovieCursor* TMovieObjMouseCursorInfo::Cursor() const {
  const TMovieSlide* slide = ParentSlide();
  if (!slide || !slide->ParentMovie()) return nullptr;
  return slide->ParentMovie()->GetCursor(slide->CursorIndex());
}

uint64_t TMovieObjMouseCursorInfo::ActiveBitmapBytes() const { return PictureBytes(kBitmapSize, kBitmapSize); }

std::unique_ptr<TGPBitmap> TMovieObjMouseCursorInfo::CreateActiveBitmap() {
  return std::make_unique<TGPBitmap>(kBitmapSize, kBitmapSize, PixelFormat32bppARGB);
}

void TMovieObjMouseCursorInfo::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  FptPosition = TPt{Left(), Top()};
  FbPositioned = true;
  const TMovieSlide* slide = ParentSlide();
  const TMovie* movie = slide ? slide->ParentMovie() : nullptr;
  // A delay beyond the signed range means "practically never move".
  FnStepsToChange = movie ? ClampToInt32(int64_t(movie->MouseDelayInFrames())) : 0;
  FnStepNumber = 0;
  FnPathPosition = 0;
  FnFrameToSwitchToEffect =
      FnCountFramesEffect > 0 ? ClampToInt32(int64_t(FrameLast()) - FnCountFramesEffect) : kNoEffectFrame;
  FbInEffect = false;
  FnFrameEffect = 0;
  RenderBitmap();
}

void TMovieObjMouseCursorInfo::AdvanceToFrame(int32_t nFrameIndex) {
  if (nFrameIndex < FnFrameIndexMovementStart) return;
  if (!FbInEffect) {
    if (nFrameIndex >= FnFrameToSwitchToEffect) {
      // The effect starts; the picture changes from the next frame on, and
      // the pointer stays where it is.
      FbInEffect = true;
      FnFrameEffect = 0;
      return;
    }
    if (++FnStepNumber < FnStepsToChange) return;
    FnStepNumber = 0;
    if (FnPathPosition < std::numeric_limits<int32_t>::max()) ++FnPathPosition;
    // Moving only changes where the bitmap is drawn; it is not rendered again.
    const TMovieSlide* slide = ParentSlide();
    if (slide && slide->CountCursorPathItems() > FnPathPosition) FptPosition = slide->GetCursorPathItem(FnPathPosition);
    return;
  }
  if (FnFrameEffect < std::numeric_limits<int32_t>::max()) ++FnFrameEffect;
  RenderBitmap();
}

void TMovieObjMouseCursorInfo::RenderBitmap() {
  TGPBitmap* bmp = GPBmpActive();
  if (!bmp) return;
  TGPGraphics g(*bmp);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(PixelOffsetModeNone);
  g.Clear(0);
  TMovieCursor* cursor = Cursor();
  if (!cursor) return;
  // The cursor picture's top-left corner, placed so that the hotspot falls on
  // the centre of the bitmap.
  const int64_t nX = kBitmapSize / 2 - int64_t(cursor->HotspotX());
  const int64_t nY = kBitmapSize / 2 - int64_t(cursor->HotspotY());
  if (FbInEffect) {
    // A circle centred on the picture's top-left corner, one pixel of radius
    // larger every two frames, about 10 alpha steps more opaque each time.
    const int64_t a = FnFrameEffect / 2;
    int64_t r = a + 4;
    // Past the bitmap's farthest corner a larger circle covers nothing more.
    r = std::min(r, std::abs(nX) + std::abs(nY) + 2 * kBitmapSize + 2);
    const int32_t nTransparency = int32_t(std::clamp<int64_t>(100 - 4 * a, 0, 100));
    if (FitsInt32(nX - r) && FitsInt32(nY - r) && FitsInt32(nX + r) && FitsInt32(nY + r) && FitsInt32(2 * r))
      g.FillEllipse(TGPSolidBrush(ColorWithTransparency(kClrEffect, nTransparency)), int32_t(nX - r), int32_t(nY - r),
                    int32_t(2 * r), int32_t(2 * r));
  }
  if (cursor->GPBmp() && FitsInt32(nX) && FitsInt32(nY)) g.DrawImage(*cursor->GPBmp(), int32_t(nX), int32_t(nY));
}

TRc TMovieObjMouseCursorInfo::PaintedRect(int32_t nOffsetX, int32_t nOffsetY) const {
  const TGPBitmap* bmp = GPBmpActive();
  const TMovieCursor* cursor = Cursor();
  if (!bmp || !bmp->IsValid() || !cursor) return TRc{};
  // The hotspot sits at the bitmap's centre, so the picture's top-left corner
  // lands on the position.
  const int64_t x = int64_t(FptPosition.X) + cursor->HotspotX() - kBitmapSize / 2 + nOffsetX;
  const int64_t y = int64_t(FptPosition.Y) + cursor->HotspotY() - kBitmapSize / 2 + nOffsetY;
  if (!FitsInt32(x) || !FitsInt32(y)) return TRc{};
  return TRc{int32_t(x), int32_t(y), bmp->GetWidth(), bmp->GetHeight()};
}

bool TMovieObjMouseCursorInfo::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}
