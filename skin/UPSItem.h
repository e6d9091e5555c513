// The skin's item classes: the base item, the picture, and the placed items
// with and without a picture.
#pragma once

#include <memory>
#include <vector>

#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "common/UPictureBudget.h"
#include "model/UBaseItem.h"

class TPSItem : public TBaseItem {
 public:
  using TBaseItem::TBaseItem;
  // Items that answer true are never found by the panel's hit test.
  virtual bool NonInteractive() const { return false; }
  virtual void Initialize() {}
};

// A skin picture: raw 32-bit pixels from the movie and, once initialised,
// the bitmap built from them.
class TPSPicture : public TPSItem {
 public:
  TPSPicture(TPlayerCore* rPlayerCore, int32_t nWidth, int32_t nHeight, std::vector<uint8_t> pDataBitmap);

  int32_t Width() const { return FnWidth; }
  int32_t Height() const { return FnHeight; }
  const std::vector<uint8_t>& DataBitmap() const { return FpDataBitmap; }
  int32_t SizeDataBitmap() const { return int32_t(FpDataBitmap.size()); }
  TGPBitmap* GPBmp() const { return FrGPBmp.get(); }
  // Its part of the movie's picture budget; a picture left out of it makes no
  // bitmap but keeps its size for the mouse.
  void SetShare(TPictureShare share) { FShare = std::move(share); }
  bool LeftOut() const { return !FShare.Granted(); }

  void Initialize() override;
  // A new bitmap of the picture's size with its raw pixels copied in.
  static std::unique_ptr<TGPBitmap> CreateGPBmp(const TPSPicture& rImage);

 private:
  int32_t FnWidth;
  int32_t FnHeight;
  std::vector<uint8_t> FpDataBitmap;
  std::unique_ptr<TGPBitmap> FrGPBmp;
  TPictureShare FShare{nullptr, 0};  // granted: a picture made outside a loader
};

// Draws a picture's bitmap with its top-left corner at (x, y) and returns the
// rectangle it covers, sized by the bitmap; an absent picture or bitmap draws
// nothing and covers an empty rectangle at that corner.
TRc DrawPSPicture(TGPGraphics& rGPGraphics, const TPSPicture* rImage, int32_t x, int32_t y);

class TPSPlacedItem : public TPSItem {
 public:
  TPSPlacedItem(TPlayerCore* rPlayerCore, int32_t nLeft, int32_t nTop)
      : TPSItem(rPlayerCore), FnLeft(nLeft), FnTop(nTop) {}

  int32_t Left() const { return FnLeft; }
  int32_t Top() const { return FnTop; }
  const TRc& RectAbsolute() const { return FrcAbsolute; }
  void SetRectAbsolute(const TRc& rc) { FrcAbsolute = rc; }

  virtual void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {}

 private:
  int32_t FnLeft;
  int32_t FnTop;
  TRc FrcAbsolute;
};

class TPSPlacedImageItem : public TPSPlacedItem {
 public:
  TPSPlacedImageItem(TPlayerCore* rPlayerCore, int32_t nLeft, int32_t nTop, std::unique_ptr<TPSPicture> rImage)
      : TPSPlacedItem(rPlayerCore, nLeft, nTop), FrImage(std::move(rImage)) {}

  TPSPicture* Image() const { return FrImage.get(); }
  void Initialize() override {
    if (FrImage) FrImage->Initialize();
  }

 protected:
  // Draws the picture at its natural size at (nOffsetX + Left, nOffsetY + Top)
  // and records the rectangle it covered.
  void ShowImage(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY);

 private:
  std::unique_ptr<TPSPicture> FrImage;
};
