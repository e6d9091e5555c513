#include "skin/UPSControls.h"

#include <algorithm>
#include <cmath>

#include "model/UMovie.h"

// ---- Buttons ----

TPSPicture* TPSBaseButton::ImageOfState() const {
  switch (FnPSBBS) {
    case PSBBS_Over: return ImageOver();
    case PSBBS_Down: return ImageDown();
    default: return ImageUp();
  }
}

void TPSBaseButton::Initialize() {
  for (TPSPicture* p : {ImageUp(), ImageOver(), ImageDown()})
    if (p) p->Initialize();
}

void TPSBaseButton::Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  SetRectAbsolute(DrawPSPicture(rGPGraphics, ImageOfState(), nOffsetX + Left(), nOffsetY + Top()));
}

void TPSButton::Initialize() {
  TPSBaseButton::Initialize();
  if (FrHint) FrHint->Initialize();
}

// ---- Progress bar ----

void TPSProgressBar::Show(TGPGraphics&, int32_t nOffsetX, int32_t nOffsetY) {
  // Right and Bottom are inclusive; a reversed rectangle covers nothing.
  SetRectAbsolute(TRc{nOffsetX + Left(), nOffsetY + Top(), std::max(0, FnRight - Left() + 1),
                      std::max(0, FnBottom - Top() + 1)});
}

// ---- Slider ----

void TPSSlider::Initialize() {
  for (TPSPicture* p : {ImageBeginning(), ImageCentral(), ImageEnding(), ImageBar()})
    if (p) p->Initialize();
}

int32_t TPSSlider::Span() const {
  const int64_t span = int64_t(Length()) - FnGapBeginning - FnGapEnding;
  return int32_t(std::clamp<int64_t>(span, 0, INT32_MAX));
}

int32_t TPSSlider::ClampToTrack(int64_t nnPos) const {
  const int64_t first = FnGapBeginning;
  return int32_t(std::clamp<int64_t>(nnPos, first, first + Span()));
}

int32_t TPSSlider::SlidesTotal() const {
  const TMovie* movie = PlayerCore() ? PlayerCore()->Movie() : nullptr;
  return movie ? int32_t(std::min<uint32_t>(movie->SlidesTotal(), INT32_MAX)) : 0;
}

TRc TPSSlider::RectAbsoluteBarArea() const {
  const TRc& rc = RectAbsolute();
  if (FnOrientation == PSO_Horizontal) return TRc{rc.Left + FnGapBeginning, rc.Top, Span(), Height()};
  return TRc{rc.Left, rc.Top + FnGapBeginning, Width(), Span()};
}

int32_t TPSSlider::UpdatePosBar() {
  int32_t i = PlayerCore() ? PlayerCore()->IndexOfVisibleSlide() : 0;
  if (i < 0) i = 0;  // nothing playing
  int32_t n = SlidesTotal() - 1;
  if (n <= 0) n = 1;
  // A slide to play past the last slide (a start slide or a slider command
  // beyond the end) leaves the bar at the far end of the track, not beyond it.
  i = std::min(i, n);
  FnPosBar = int32_t(std::trunc(double(i) / double(n) * double(Span()) + double(FnGapBeginning)));
  return FnPosBar;
}

int32_t TPSSlider::GetSlideIndexFromBarDragPos() const {
  if (!FbDragging) return 0;
  const int32_t total = SlidesTotal();
  int32_t n = total - 1;
  if (n <= 0) n = 1;
  int32_t s = Span();
  if (s == 0) s = 1;
  const double index = std::trunc(double(n) * (double(int64_t(FnPosDrag) - FnGapBeginning) / double(s)));
  // With a single slide the far end of the track would name slide 1, one past
  // the last: every position names an existing slide.
  return int32_t(std::clamp(index, 0.0, double(std::max(0, total - 1))));
}

void TPSSlider::StartDrag(const TPt& pt, bool bMoveBar) {
  FbDragging = true;
  if (bMoveBar)
    FnPosDragInitial = ClampToTrack(FnOrientation == PSO_Horizontal ? int64_t(pt.X) - RectAbsolute().Left
                                                                    : int64_t(pt.Y) - RectAbsolute().Top);
  else
    FnPosDragInitial = ClampToTrack(FnPosBar);
  FnPosDrag = FnPosDragInitial;
  FptStartDrag = pt;
}

bool TPSSlider::DragTo(const TPt& pt) {
  const int64_t moved = FnOrientation == PSO_Horizontal ? int64_t(pt.X) - FptStartDrag.X : int64_t(pt.Y) - FptStartDrag.Y;
  const int32_t p = ClampToTrack(FnPosDragInitial + moved);
  if (p == FnPosDrag) return false;
  FnPosDrag = p;
  return true;
}

void TPSSlider::Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  const int32_t x0 = nOffsetX + Left(), y0 = nOffsetY + Top();
  const int32_t w = Width(), h = Height();
  const TRc rcBeginning = DrawPSPicture(rGPGraphics, ImageBeginning(), x0, y0);
  const TGPBitmap* bmpEnding = ImageEnding() ? ImageEnding()->GPBmp() : nullptr;
  TRc rcTrack;
  if (FnOrientation == PSO_Horizontal) {
    const int32_t we = bmpEnding ? bmpEnding->GetWidth() : 0;
    DrawPSPicture(rGPGraphics, ImageEnding(), x0 + w - we, y0);
    rcTrack = TRc{x0 + rcBeginning.Width, y0, w - rcBeginning.Width - we, h};
  } else {
    const int32_t he = bmpEnding ? bmpEnding->GetHeight() : 0;
    DrawPSPicture(rGPGraphics, ImageEnding(), x0, y0 + h - he);
    rcTrack = TRc{x0, y0 + rcBeginning.Height, w, h - rcBeginning.Height - he};
  }
  // The central picture is tiled from the track's own corner.
  const TGPBitmap* bmpCentral = ImageCentral() ? ImageCentral()->GPBmp() : nullptr;
  if (bmpCentral && bmpCentral->IsValid() && rcTrack.Width > 0 && rcTrack.Height > 0) {
    TGPTextureBrush brush(*bmpCentral);
    brush.TranslateTransform(float(rcTrack.Left), float(rcTrack.Top));
    rGPGraphics.FillRectangle(brush, rcTrack.Left, rcTrack.Top, rcTrack.Width, rcTrack.Height);
  }
  const int32_t c = FbDragging ? FnPosDrag : UpdatePosBar();
  const int32_t bw = ImageBar() ? ImageBar()->Width() : 0, bh = ImageBar() ? ImageBar()->Height() : 0;
  // The bar's size is the picture's declared size; div truncates toward zero.
  const TPt ptBar = FnOrientation == PSO_Horizontal ? TPt{x0 + c - bw / 2, y0} : TPt{x0, y0 + c - bh / 2};
  DrawPSPicture(rGPGraphics, ImageBar(), ptBar.X, ptBar.Y);
  FrcAbsoluteBar = TRc{ptBar.X, ptBar.Y, bw, bh};
  SetRectAbsolute(TRc{x0, y0, w, h});
}

// ---- Information dialog ----

bool TPSInfoDlg::Contains(const TPSItem* rPSItem) const {
  for (const auto& item : FrListItems)
    if (item.get() == rPSItem) return true;
  return false;
}

TPSPlacedItem* TPSInfoDlg::ItemFromPoint(const TPt& pt) const {
  for (const auto& item : FrListItems)
    if (auto* placed = dynamic_cast<TPSPlacedItem*>(item.get()); placed && PtInRc(placed->RectAbsolute(), pt))
      return placed;
  return nullptr;
}

void TPSInfoDlg::Initialize() {
  TPSPlacedImageItem::Initialize();
  for (const auto& item : FrListItems) item->Initialize();
}

void TPSInfoDlg::Show(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  if (!FbVisible) return;
  ShowImage(rGPGraphics, nOffsetX, nOffsetY);
  for (const auto& item : FrListItems)
    if (auto* placed = dynamic_cast<TPSPlacedItem*>(item.get())) placed->Show(rGPGraphics, nOffsetX, nOffsetY);
}
