// The base of every slide object: placement, frame range, stacking order,
// scope, the activation life cycle, drawing and the hit test; and the base of
// the objects that carry a packed picture.
#pragma once

#include <memory>
#include <vector>

#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "common/UPictureBudget.h"
#include "model/UBaseItem.h"

class TMovieSlide;

// Layer lists an object can be activated into.
constexpr int32_t kTargetSlide = 0;
constexpr int32_t kTargetFore = 1;
constexpr int32_t kTargetBack = 2;

class TMovieObjDecoration : public TMovieItem {
 public:
  TMovieObjDecoration(uint32_t nELH, TPlayerCore* rPlayerCore, TMovieSlide* rSlide);
  ~TMovieObjDecoration() override;

  void SetCommonProps(int32_t nZPos, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight,
                      int32_t nFrameFirst, int32_t nCountFrames);

  TMovieSlide* ParentSlide() const { return FrSlide; }
  int32_t ZPos() const { return FnZPos; }
  int32_t Left() const { return FnLeft; }
  int32_t Top() const { return FnTop; }
  int32_t Width() const { return FnWidth; }
  int32_t Height() const { return FnHeight; }
  int32_t FrameFirst() const { return FnFrameFirst; }
  int32_t CountFrames() const { return FnCountFrames; }
  // 64-bit: the sum of two 32-bit fields.
  int64_t FrameLast() const { return int64_t(FnFrameFirst) + FnCountFrames - 1; }
  uint32_t HandleScopeMaster() const { return FnELHScopeMaster; }
  void SetHandleScopeMaster(uint32_t n) { FnELHScopeMaster = n; }
  bool Active() const { return FbActive; }
  int32_t Target() const { return FnTarget; }
  TGPBitmap* GPBmpActive() const { return FrGPBmpActive.get(); }
  // Draws the active bitmap unscaled where PaintedRect puts it, if there is one.
  void DrawActiveBitmap(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) const;
  // Where Draw puts pixels, in the coordinates of the drawing with the given
  // offset: the active bitmap at the object's place for most kinds; empty
  // when nothing is painted. What lies outside it never changes with the object.
  // Draw paints nothing but the active bitmap there: the movie canvas
  // composes that bitmap into the frame itself.
  virtual TRc PaintedRect(int32_t nOffsetX, int32_t nOffsetY) const;
  const TGPRect& GPRectActive() const { return FrcGPActive; }
  const TRc& RectAbsolute() const { return FrcAbsolute; }
  void SetRectAbsolute(const TRc& rc) { FrcAbsolute = rc; }

  bool ExistsOnFrame(int32_t nFrameIndex) const;
  bool SpeciallyActivated() const { return GetSpeciallyActivated(); }

  // Virtual operations, in the order the kinds override them.
  virtual bool GetSpeciallyActivated() const { return false; }
  virtual std::unique_ptr<TGPBitmap> CreateActiveBitmap();
  // Bytes of the active bitmap CreateActiveBitmap makes; 0 for kinds that
  // paint nothing, which then get no bitmap.
  virtual uint64_t ActiveBitmapBytes() const { return PictureBytes(FnWidth, FnHeight); }
  virtual bool ContainsPosition(const TPt& ptAbsolute) const;
  virtual void Suspend() {}
  virtual void Resume() {}
  virtual void Activate(int32_t nTarget);
  virtual void Deactivate();
  virtual bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) { return true; }

  // Draws the object if it is active and records where it lies for the hit test.
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY);

 protected:
  // Kinds that re-time themselves after loading (the animated pointer).
  void SetFrames(int32_t nFrameFirst, int32_t nCountFrames) {
    FnFrameFirst = nFrameFirst;
    FnCountFrames = nCountFrames;
  }

 private:
  TMovieSlide* FrSlide;  // not owned
  int32_t FnZPos = 0;
  int32_t FnLeft = 0, FnTop = 0, FnWidth = 0, FnHeight = 0;
  int32_t FnFrameFirst = 0, FnCountFrames = 0;
  uint32_t FnELHScopeMaster = 0;
  bool FbActive = false;
  int32_t FnTarget = 0;
  std::unique_ptr<TGPBitmap> FrGPBmpActive;
  TPictureShare FShareActive;
  bool FbLeftOutWarned = false;
  TGPRect FrcGPActive;
  bool FbDisplayed = false;
  TRc FrcAbsolute;
};

class TMovieObjImgDecoration : public TMovieObjDecoration {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;

  // Takes the packed picture; a picture held before is freed.
  void SetPackedData(std::vector<uint8_t> pDataPacked);
  const std::vector<uint8_t>& DataPacked() const { return FpDataPacked; }
  int32_t SizeDataPacked() const { return int32_t(FpDataPacked.size()); }

  void Activate(int32_t nTarget) override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 protected:
  // Decodes the packed picture into the active bitmap. A damaged block leaves
  // the bitmap transparent.
  void DecodeIntoActiveBitmap();

 private:
  std::vector<uint8_t> FpDataPacked;
};

// Casts helpers for the canvas and the player.
template <class T>
T* ObjAs(TMovieObjDecoration* obj) {
  return dynamic_cast<T*>(obj);
}
