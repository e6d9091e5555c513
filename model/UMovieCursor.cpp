#include "model/UMovieCursor.h"

#include "common/UPackedImage.h"

TMovieCursor::TMovieCursor(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight, int32_t nHotspotX,
                           int32_t nHotspotY, std::vector<uint8_t> pDataPacked)
    : TMovieItem(0, rPlayerCore), FnWidth(nWidth), FnHeight(nHeight), FnHotspotX(nHotspotX), FnHotspotY(nHotspotY) {
  FrGPBmp = CreateBitmapFromPacked32(nWidth, nHeight, pDataPacked.data(), pDataPacked.size());
}

TMovieChkRadImage::TMovieChkRadImage(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight,
                                     std::vector<uint8_t> pDataPacked)
    : TMovieItem(0, rPlayerCore), FnWidth(nWidth), FnHeight(nHeight) {
  FrGPBitmap = CreateBitmapFromPacked32(nWidth, nHeight, pDataPacked.data(), pDataPacked.size());
}
