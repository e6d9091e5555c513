// The skin's controls: buttons, hint, logo, decorator, progress bar, slider
// and the information dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "loader/UPSTags.h"
#include "skin/UPSItem.h"

enum TPSBaseButtonState { PSBBS_Up = 0, PSBBS_Over = 1, PSBBS_Down = 2 };

class TPSBaseButton : public TPSPlacedItem {
 public:
  TPSBaseButton(TPlayerCore* rPlayerCore, int32_t nLeft, int32_t nTop, int32_t nKind)
      : TPSPlacedItem(rPlayerCore, nLeft, nTop), FnKind(nKind) {}

  int32_t Kind() const { return FnKind; }
  TPSPicture* ImageUp() const { return FrImageUp.get(); }
  void SetImageUp(std::unique_ptr<TPSPicture> p) { FrImageUp = std::move(p); }
  TPSPicture* ImageOver() const { return FrImageOver.get(); }
  void SetImageOver(std::unique_ptr<TPSPicture> p) { FrImageOver = std::move(p); }
  TPSPicture* ImageDown() const { return FrImageDown.get(); }
  void SetImageDown(std::unique_ptr<TPSPicture> p) { FrImageDown = std::move(p); }
  TPSBaseButtonState PSBBS() const { return FnPSBBS; }
  void SetPSBBS(TPSBaseButtonState s) { FnPSBBS = s; }
  // The picture of the current state: over, down, or up for any other state.
  TPSPicture* ImageOfState() const;

  void Initialize() override;
  // Draws the picture of the current state; the clickable area follows it.
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  int32_t FnKind;
  std::unique_ptr<TPSPicture> FrImageUp, FrImageOver, FrImageDown;
  TPSBaseButtonState FnPSBBS = PSBBS_Up;
};

class TPSHint : public TPSPlacedImageItem {
 public:
  using TPSPlacedImageItem::TPSPlacedImageItem;
  bool Visible() const { return FbVisible; }
  void SetVisible(bool b) { FbVisible = b; }
  // Draws whenever it is asked; the panel canvas asks only for visible hints.
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override {
    ShowImage(rGPGraphics, nOffsetX, nOffsetY);
  }

 private:
  bool FbVisible = false;
};

class TPSButton : public TPSBaseButton {
 public:
  using TPSBaseButton::TPSBaseButton;
  TPSHint* Hint() const { return FrHint.get(); }
  void SetHint(std::unique_ptr<TPSHint> h) { FrHint = std::move(h); }
  void Initialize() override;

 private:
  std::unique_ptr<TPSHint> FrHint;
};

class TPSDlgButton : public TPSBaseButton {
 public:
  using TPSBaseButton::TPSBaseButton;
};

class TPSLogo : public TPSPlacedImageItem {
 public:
  using TPSPlacedImageItem::TPSPlacedImageItem;
  const std::string& URL() const { return FsURL; }
  void SetURL(std::string s) { FsURL = std::move(s); }
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override {
    ShowImage(rGPGraphics, nOffsetX, nOffsetY);
  }

 private:
  std::string FsURL;
};

class TPSDecorator : public TPSPlacedImageItem {
 public:
  using TPSPlacedImageItem::TPSPlacedImageItem;
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override {
    ShowImage(rGPGraphics, nOffsetX, nOffsetY);
  }
};

class TPSProgressBar : public TPSPlacedItem {
 public:
  TPSProgressBar(TPlayerCore* rPlayerCore, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom)
      : TPSPlacedItem(rPlayerCore, nLeft, nTop), FnRight(nRight), FnBottom(nBottom) {}
  bool NonInteractive() const override { return true; }
  int32_t Right() const { return FnRight; }
  int32_t Bottom() const { return FnBottom; }
  uint32_t Color() const { return Fclr; }
  void SetColor(uint32_t c) { Fclr = c; }
  bool Transparency() const { return FbTransparency; }
  void SetTransparency(bool b) { FbTransparency = b; }
  // Paints nothing: the skin's colour and transparency are kept but unused.
  // Only the rectangle from the top-left to the inclusive bottom-right corner
  // is recorded.
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  int32_t FnRight, FnBottom;
  uint32_t Fclr = 0;
  bool FbTransparency = false;
};

class TPSSlider : public TPSPlacedItem {
 public:
  TPSSlider(TPlayerCore* rPlayerCore, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom)
      : TPSPlacedItem(rPlayerCore, nLeft, nTop), FnRight(nRight), FnBottom(nBottom) {}
  int32_t Right() const { return FnRight; }
  int32_t Bottom() const { return FnBottom; }
  int32_t Width() const { return FnRight - Left() + 1; }
  int32_t Height() const { return FnBottom - Top() + 1; }
  int32_t Orientation() const { return FnOrientation; }
  void SetOrientation(int32_t n) { FnOrientation = n; }
  TPSPicture* ImageBeginning() const { return FrImageBeginning.get(); }
  void SetImageBeginning(std::unique_ptr<TPSPicture> p) { FrImageBeginning = std::move(p); }
  TPSPicture* ImageCentral() const { return FrImageCentral.get(); }
  void SetImageCentral(std::unique_ptr<TPSPicture> p) { FrImageCentral = std::move(p); }
  TPSPicture* ImageEnding() const { return FrImageEnding.get(); }
  void SetImageEnding(std::unique_ptr<TPSPicture> p) { FrImageEnding = std::move(p); }
  int32_t GapBeginning() const { return FnGapBeginning; }
  void SetGapBeginning(int32_t n) { FnGapBeginning = n; }
  int32_t GapEnding() const { return FnGapEnding; }
  void SetGapEnding(int32_t n) { FnGapEnding = n; }
  TPSPicture* ImageBar() const { return FrImageBar.get(); }
  void SetImageBar(std::unique_ptr<TPSPicture> p) { FrImageBar = std::move(p); }
  const TRc& RectAbsoluteBar() const { return FrcAbsoluteBar; }
  // The track between the gaps, in window coordinates: where a press moves the bar.
  TRc RectAbsoluteBarArea() const;
  bool Dragging() const { return FbDragging; }
  int32_t PosBar() const { return FnPosBar; }
  int32_t PosDrag() const { return FnPosDrag; }

  void Initialize() override;
  // Draws the caps, the tiled track between them and the bar.
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

  // Begins a drag at pt: with bMoveBar the bar jumps to the pressed point of
  // the track, otherwise the grabbed bar starts from where it stands.
  void StartDrag(const TPt& pt, bool bMoveBar);
  // Follows the mouse; true when the bar's clamped position changed.
  bool DragTo(const TPt& pt);
  void StopDrag() { FbDragging = false; }
  // The slide the dragged bar points at; 0 when no drag is in progress.
  int32_t GetSlideIndexFromBarDragPos() const;

 private:
  // The bar centre for the visible slide, in pixels from the leading edge.
  int32_t UpdatePosBar();
  int32_t Length() const { return FnOrientation == PSO_Horizontal ? Width() : Height(); }
  // Pixels between the gaps; never negative, so that gaps wider than the
  // slider leave a track of one position at GapBeginning.
  int32_t Span() const;
  int32_t ClampToTrack(int64_t nnPos) const;
  int32_t SlidesTotal() const;

  int32_t FnRight, FnBottom;
  int32_t FnOrientation = 0;
  std::unique_ptr<TPSPicture> FrImageBeginning, FrImageCentral, FrImageEnding;
  int32_t FnGapBeginning = 0, FnGapEnding = 0;
  std::unique_ptr<TPSPicture> FrImageBar;
  int32_t FnPosBar = 0;
  TRc FrcAbsoluteBar;
  bool FbDragging = false;
  int32_t FnPosDrag = 0, FnPosDragInitial = 0;
  TPt FptStartDrag;
};

class TPSInfoDlg : public TPSPlacedImageItem {
 public:
  using TPSPlacedImageItem::TPSPlacedImageItem;
  void AddItem(std::unique_ptr<TPSItem> rItem) { FrListItems.push_back(std::move(rItem)); }
  int32_t CountItems() const { return int32_t(FrListItems.size()); }
  const std::vector<std::unique_ptr<TPSItem>>& Items() const { return FrListItems; }
  bool Contains(const TPSItem* rPSItem) const;
  void SetURL(std::string sURL, const TRc& rcURL) {
    FsURL = std::move(sURL);
    FrcURL = rcURL;
  }
  void SetEMail(std::string sEMail, const TRc& rcEMail) {
    FsEMail = std::move(sEMail);
    FrcEMail = rcEMail;
  }
  const std::string& URL() const { return FsURL; }
  const TRc& RectURL() const { return FrcURL; }
  const std::string& EMail() const { return FsEMail; }
  const TRc& RectEMail() const { return FrcEMail; }
  bool Visible() const { return FbVisible; }
  void SetVisible(bool b) { FbVisible = b; }
  // The first own placed item whose last drawn rectangle contains pt, or null.
  TPSPlacedItem* ItemFromPoint(const TPt& pt) const;

  void Initialize() override;
  // Draws nothing while closed, keeping the rectangle of its last showing;
  // open, the picture and then its own items with the same offsets.
  void Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  std::vector<std::unique_ptr<TPSItem>> FrListItems;
  std::string FsURL;
  TRc FrcURL;
  std::string FsEMail;
  TRc FrcEMail;
  bool FbVisible = false;
};
