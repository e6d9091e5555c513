#include "model/UMovieCursor.h"

#include "common/UInflate.h"
#include "common/UPackedImage.h"

TMovieCursor::TMovieCursor(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight, int32_t nHotspotX,
                           int32_t nHotspotY, std::vector<uint8_t> pDataPacked)
    : TMovieItem(0, rPlayerCore), FnWidth(nWidth), FnHeight(nHeight), FnHotspotX(nHotspotX), FnHotspotY(nHotspotY) {
  // A picture too large to hold at all is damaged (this throws); below that the budget decides.
  if (nWidth > 0 && nHeight > 0) CheckedImageBytes(nWidth, nHeight, 4);
  FShare = TPictureShare(rPlayerCore ? rPlayerCore->PictureBudget() : nullptr, PictureBytes(nWidth, nHeight));
  if (FShare.Granted()) FrGPBmp = CreateBitmapFromPacked32(nWidth, nHeight, pDataPacked.data(), pDataPacked.size());
}

TMovieChkRadImage::TMovieChkRadImage(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight,
                                     std::vector<uint8_t> pDataPacked)
    : TMovieItem(0, rPlayerCore), FnWidth(nWidth), FnHeight(nHeight) {
  if (nWidth > 0 && nHeight > 0) CheckedImageBytes(nWidth, nHeight, 4);
  FShare = TPictureShare(rPlayerCore ? rPlayerCore->PictureBudget() : nullptr, PictureBytes(nWidth, nHeight));
  if (FShare.Granted()) FrGPBitmap = CreateBitmapFromPacked32(nWidth, nHeight, pDataPacked.data(), pDataPacked.size());
}
