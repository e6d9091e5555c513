#include "objects/UMovieObjDecoration.h"

#include "common/UErrors.h"
#include "common/UInflate.h"
#include "common/UPackedImage.h"

TMovieObjDecoration::TMovieObjDecoration(uint32_t nELH, TPlayerCore* rPlayerCore, TMovieSlide* rSlide)
    : TMovieItem(nELH, rPlayerCore), FrSlide(rSlide) {}

TMovieObjDecoration::~TMovieObjDecoration() = default;

void TMovieObjDecoration::SetCommonProps(int32_t nZPos, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight,
                                         int32_t nFrameFirst, int32_t nCountFrames) {
  FnZPos = nZPos;
  FnLeft = nLeft;
  FnTop = nTop;
  FnWidth = nWidth;
  FnHeight = nHeight;
  FnFrameFirst = nFrameFirst;
  FnCountFrames = nCountFrames;
}

bool TMovieObjDecoration::ExistsOnFrame(int32_t nFrameIndex) const {
  return FnFrameFirst <= nFrameIndex && int64_t(nFrameIndex) <= int64_t(FnFrameFirst) + FnCountFrames - 1;
}

std::unique_ptr<TGPBitmap> TMovieObjDecoration::CreateActiveBitmap() {
  return std::make_unique<TGPBitmap>(FnWidth, FnHeight, PixelFormat32bppARGB);
}

bool TMovieObjDecoration::ContainsPosition(const TPt& ptAbsolute) const {
  return FbDisplayed && PtInRc(FrcAbsolute, ptAbsolute);
}

void TMovieObjDecoration::Activate(int32_t nTarget) {
  if (FbActive) return;
  FbActive = true;
  FnTarget = nTarget;
  FrcGPActive = TGPRect{0, 0, FnWidth, FnHeight};
  const uint64_t nnBytes = ActiveBitmapBytes();
  if (nnBytes == 0) return;
  TPlayerCore* core = PlayerCore();
  FShareActive = TPictureShare(core ? core->PictureBudget() : nullptr, nnBytes);
  if (FShareActive.Granted()) {
    FrGPBmpActive = CreateActiveBitmap();
  } else if (!FbLeftOutWarned) {
    // Left out: not drawn, but it still lies where it is for the mouse.
    FbLeftOutWarned = true;
    core->Warning(PictureLeftOut("object " + std::to_string(Handle()), FnWidth, FnHeight));
  }
}

void TMovieObjDecoration::Deactivate() {
  if (!FbActive) return;
  FbActive = false;
  FbDisplayed = false;
  FrGPBmpActive.reset();
  FShareActive.Release();
}

void TMovieObjDecoration::Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  FbDisplayed = FbActive ? Draw(rGPGraphics, nOffsetX, nOffsetY) : false;
  FrcAbsolute = TRc{nOffsetX + FnLeft, nOffsetY + FnTop, FnWidth, FnHeight};
}

void TMovieObjImgDecoration::SetPackedData(std::vector<uint8_t> pDataPacked) { FpDataPacked = std::move(pDataPacked); }

void TMovieObjImgDecoration::DecodeIntoActiveBitmap() {
  TGPBitmap* bmp = GPBmpActive();
  if (!bmp || !bmp->IsValid() || FpDataPacked.empty()) return;
  try {
    const std::vector<uint8_t> pixels =
        InflateBlock(FpDataPacked.data(), FpDataPacked.size(), CheckedImageBytes(Width(), Height(), 4));
    CopyPixels32IntoBitmap(*bmp, pixels.data(), pixels.size());
  } catch (const EImageError&) {
    // A damaged picture shows as a transparent object; play goes on.
  }
}

void TMovieObjImgDecoration::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  DecodeIntoActiveBitmap();
}

bool TMovieObjImgDecoration::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}

TRc TMovieObjDecoration::PaintedRect(int32_t nOffsetX, int32_t nOffsetY) const {
  const TGPBitmap* bmp = GPBmpActive();
  if (!bmp || !bmp->IsValid()) return TRc{};
  const int64_t x = int64_t(nOffsetX) + Left(), y = int64_t(nOffsetY) + Top();
  if (!FitsInt32(x) || !FitsInt32(y)) return TRc{};
  return TRc{int32_t(x), int32_t(y), bmp->GetWidth(), bmp->GetHeight()};
}

void TMovieObjDecoration::DrawActiveBitmap(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) const {
  const TGPBitmap* bmp = GPBmpActive();
  if (!bmp) return;
  const TRc rc = PaintedRect(nOffsetX, nOffsetY);
  if (rc.Width > 0 && rc.Height > 0) rGPGraphics.DrawImage(*bmp, rc.Left, rc.Top);
}
