#include "skin/UPSItem.h"

#include <algorithm>

#include "common/UPackedImage.h"

TPSPicture::TPSPicture(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight, std::vector<uint8_t> pDataBitmap)
    : TPSItem(rPlayerCore), FnWidth(nWidth), FnHeight(nHeight), FpDataBitmap(std::move(pDataBitmap)) {}

void TPSPicture::Initialize() {
  if (!FrGPBmp && !LeftOut()) FrGPBmp = CreateGPBmp(*this);
}

std::unique_ptr<TGPBitmap> TPSPicture::CreateGPBmp(const TPSPicture& rImage) {
  auto bmp = std::make_unique<TGPBitmap>(rImage.Width(), rImage.Height(), PixelFormat32bppARGB);
  if (!rImage.FpDataBitmap.empty())
    CopyPixels32IntoBitmap(*bmp, rImage.FpDataBitmap.data(), rImage.FpDataBitmap.size());
  return bmp;
}

TRc DrawPSPicture(TGPGraphics& rGPGraphics, const TPSPicture* rImage, int32_t x, int32_t y) {
  TGPBitmap* bmp = rImage ? rImage->GPBmp() : nullptr;
  // A picture left out of the budget draws nothing but covers its place.
  if (!bmp && rImage && rImage->LeftOut()) return TRc{x, y, std::max(rImage->Width(), 0), std::max(rImage->Height(), 0)};
  if (!bmp) return TRc{x, y, 0, 0};
  rGPGraphics.DrawImage(*bmp, x, y);
  return TRc{x, y, bmp->GetWidth(), bmp->GetHeight()};
}

void TPSPlacedImageItem::ShowImage(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  SetRectAbsolute(DrawPSPicture(rGPGraphics, Image(), nOffsetX + Left(), nOffsetY + Top()));
}
