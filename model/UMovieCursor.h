// Cursor pictures and check/radio box strips: small 32-bit pictures decoded
// once, when they are created.
#pragma once

#include <memory>
#include <vector>

#include "common/UGdiPlus.h"
#include "common/UPictureBudget.h"
#include "model/UBaseItem.h"

class TMovieCursor : public TMovieItem {
 public:
  // Decodes the packed picture (which it receives and frees) into its bitmap.
  TMovieCursor(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight, int32_t nHotspotX, int32_t nHotspotY,
               std::vector<uint8_t> pDataPacked);

  int32_t Width() const { return FnWidth; }
  int32_t Height() const { return FnHeight; }
  int32_t HotspotX() const { return FnHotspotX; }
  int32_t HotspotY() const { return FnHotspotY; }
  TGPBitmap* GPBmp() const { return FrGPBmp.get(); }
  bool PictureLeftOut() const { return !FShare.Granted(); }

 private:
  int32_t FnWidth, FnHeight, FnHotspotX, FnHotspotY;
  std::unique_ptr<TGPBitmap> FrGPBmp;  // null when left out of the budget
  TPictureShare FShare;
};

class TMovieChkRadImage : public TMovieItem {
 public:
  TMovieChkRadImage(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight, std::vector<uint8_t> pDataPacked);

  int32_t Width() const { return FnWidth; }
  int32_t Height() const { return FnHeight; }
  TGPBitmap* GPBitmap() const { return FrGPBitmap.get(); }
  bool PictureLeftOut() const { return !FShare.Granted(); }

 private:
  int32_t FnWidth, FnHeight;
  std::unique_ptr<TGPBitmap> FrGPBitmap;  // null when left out of the budget
  TPictureShare FShare;
};
