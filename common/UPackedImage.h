// Decoding the movie's packed pictures into bitmaps.
#pragma once

#include <cstdint>
#include <memory>

#include "common/UGdiPlus.h"

// A new Width x Height 32-bit ARGB bitmap with the packed picture (blue, green,
// red, alpha, rows from the top, no padding) decoded into it. Throws
// EImageError for a picture too large to hold or a damaged zlib block.
std::unique_ptr<TGPBitmap> CreateBitmapFromPacked32(int32_t nWidth, int32_t nHeight, const uint8_t* pPacked,
                                                    size_t nSizePacked);

// Copies raw 32-bit pixels into the top of a bitmap: at most its own size,
// shorter data leaves the rest as it was. Skips the copy when the lock fails.
void CopyPixels32IntoBitmap(TGPBitmap& bmp, const uint8_t* pPixels, size_t nSize);

// Decodes a packed 24-bit slide image (blue, green, red; Width x 3 bytes a row)
// into the top-left Width x Height of a 32-bit slide bitmap. Returns false when
// the bitmap could not be locked (it then keeps its content).
bool ApplyPacked24(TGPBitmap& slideBmp, int32_t nWidth, int32_t nHeight, const uint8_t* pPacked, size_t nSizePacked);
