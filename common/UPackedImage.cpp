#include "common/UPackedImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/UInflate.h"

void CopyPixels32IntoBitmap(TGPBitmap& bmp, const uint8_t* pPixels, size_t nSize) {
  if (!bmp.IsValid() || nSize == 0) return;
  TBitmapData data;
  const TGPRect rc{0, 0, bmp.GetWidth(), bmp.GetHeight()};
  if (bmp.LockBits(rc, ImageLockModeWrite, PixelFormat32bppARGB, data) != Status::Ok) return;
  const size_t row = size_t(rc.Width) * 4;
  if (size_t(data.Stride) == row) {
    std::memcpy(data.Scan0, pPixels, std::min(nSize, row * size_t(rc.Height)));
  } else {
    for (int32_t y = 0; y < rc.Height && size_t(y) * row < nSize; ++y)
      std::memcpy(data.Scan0 + size_t(y) * data.Stride, pPixels + size_t(y) * row, std::min(row, nSize - size_t(y) * row));
  }
  bmp.UnlockBits(data);
}

std::unique_ptr<TGPBitmap> CreateBitmapFromPacked32(int32_t nWidth, int32_t nHeight, const uint8_t* pPacked,
                                                    size_t nSizePacked) {
  // A width or height of zero or less gives an empty bitmap, as the drawing
  // library does; only a picture too large to hold is an error.
  if (nWidth <= 0 || nHeight <= 0) return std::make_unique<TGPBitmap>(nWidth, nHeight, PixelFormat32bppARGB);
  const size_t decoded = CheckedImageBytes(nWidth, nHeight, 4);
  auto bmp = std::make_unique<TGPBitmap>(nWidth, nHeight, PixelFormat32bppARGB);
  if (!bmp->IsValid()) return bmp;
  const std::vector<uint8_t> pixels = InflateBlock(pPacked, nSizePacked, decoded);
  CopyPixels32IntoBitmap(*bmp, pixels.data(), pixels.size());
  return bmp;
}

bool ApplyPacked24(TGPBitmap& slideBmp, int32_t nWidth, int32_t nHeight, const uint8_t* pPacked, size_t nSizePacked) {
  const size_t decodedSize = CheckedImageBytes(nWidth, nHeight, 3);
  // One decode buffer per thread, reused from slide to slide: a fresh 6 MB
  // buffer a slide change costs page faults and clearing for nothing.
  thread_local std::unique_ptr<uint8_t[]> buffer;
  thread_local size_t bufferSize = 0;
  if (decodedSize > bufferSize) {
    buffer.reset(new uint8_t[decodedSize]);
    bufferSize = decodedSize;
  }
  InflateBlockInto(pPacked, nSizePacked, buffer.get(), decodedSize);
  const uint8_t* decoded = buffer.get();
  const size_t row = size_t(nWidth) * 3;
  QImage& image = slideBmp.Image();
  if (slideBmp.GetPixelFormat() == PixelFormat32bppRGB && image.width() == nWidth && image.height() == nHeight) {
    // Straight into the bitmap's rows: what a 24-bit lock and its unlock
    // give, without the lock's copy of the picture.
    for (int32_t y = 0; y < nHeight; ++y)
      Convert24To32Row(decoded + size_t(y) * row, reinterpret_cast<uint32_t*>(image.scanLine(y)), nWidth);
    return true;
  }
  TBitmapData data;
  if (slideBmp.LockBits(TGPRect{0, 0, nWidth, nHeight}, ImageLockModeWrite, PixelFormat24bppRGB, data) != Status::Ok)
    return false;
  if (size_t(data.Stride) == row) {
    std::memcpy(data.Scan0, decoded, decodedSize);
  } else {
    for (int32_t y = 0; y < nHeight; ++y) std::memcpy(data.Scan0 + size_t(y) * data.Stride, decoded + size_t(y) * row, row);
  }
  slideBmp.UnlockBits(data);
  return true;
}
