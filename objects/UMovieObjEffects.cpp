#include "objects/UMovieObjEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "loader/UMovieTags.h"

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

}  // namespace

void FigureInsets(int32_t nFigureForm, int32_t nThickness, int32_t& nDeltaL, int32_t& nDeltaT, int32_t& nDeltaR,
                  int32_t& nDeltaB) {
  int32_t nLeftTop = 0, nRightBottom = 0;
  if (nFigureForm == MFF_Ellipse) {
    switch (nThickness) {
      case 1:
      case 2: nLeftTop = nRightBottom = 1; break;
      case 3:
      case 4: nLeftTop = nRightBottom = 2; break;
      case 5: nLeftTop = nRightBottom = 3; break;
      default: break;
    }
  } else if (nFigureForm == MFF_Rectangle) {
    switch (nThickness) {
      case 1: nLeftTop = 0, nRightBottom = 1; break;
      case 2: nLeftTop = 1, nRightBottom = 1; break;
      case 3: nLeftTop = 1, nRightBottom = 2; break;
      case 4: nLeftTop = 2, nRightBottom = 2; break;
      case 5: nLeftTop = 3, nRightBottom = 3; break;
      default: break;
    }
  }
  nDeltaL = nDeltaT = nLeftTop;
  nDeltaR = nDeltaB = nRightBottom;
}

float OutlineWidth(int32_t nThickness) { return float(std::clamp<int32_t>(nThickness, 0, 32767)); }

// --- Rubber -------------------------------------------------------------------

void TMovieObjRubber::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  FigureInsets(FnFigureForm, FnThickness, FnDeltaL, FnDeltaT, FnDeltaR, FnDeltaB);
  FbJustActivated = true;
  // Each step moves every side in by one pixel; the smallest figure keeps
  // room for the outline on both sides.
  const int64_t nInner = std::min(int64_t(Width()) - FnDeltaL - FnDeltaR, int64_t(Height()) - FnDeltaT - FnDeltaB) -
                         2 * int64_t(FnThickness);
  const int64_t nSteps = nInner / 2;  // rounds towards zero
  FnSteps = nSteps <= 0 ? 1 : int32_t(std::min(nSteps, kInt32Max));
  FnStepNumber = 0;  // the direction keeps its value: both lead to step 1 next
  RenderBitmap();
}

bool TMovieObjRubber::StepForward() {
  if (FnStepNumber >= FnSteps - 1) return false;
  ++FnStepNumber;
  RenderBitmap();
  return true;
}

bool TMovieObjRubber::StepBackward() {
  if (FnStepNumber <= 0) return false;
  --FnStepNumber;
  RenderBitmap();
  return true;
}

void TMovieObjRubber::AdvanceToFrame(int32_t nFrameIndex) {
  // The frame of the activation shows the figure at full size.
  if (FbJustActivated) {
    FbJustActivated = false;
    return;
  }
  if (FbDirectionForward) {
    if (!StepForward()) {
      FbDirectionForward = false;
      StepBackward();
    }
  } else if (!StepBackward()) {
    FbDirectionForward = true;
    StepForward();
  }
}

namespace {

// The four sides of a rectangle's outline drawn with a pen of the given
// width, each a band wide enough for the pen, its smoothing and the half
// pixel of the grid, cut to the bitmap: every pixel the outline touches lies
// in one of them.
std::vector<TGPRect> OutlineSides(int64_t x, int64_t y, int64_t w, int64_t h, float fPenWidth, const TGPBitmap& bmp) {
  const int64_t r = int64_t(std::ceil(fPenWidth / 2)) + 2;
  const int64_t W = bmp.GetWidth(), H = bmp.GetHeight();
  const auto cut = [&](int64_t l, int64_t t, int64_t rr, int64_t b) {
    l = std::clamp<int64_t>(l, 0, W), rr = std::clamp<int64_t>(rr, 0, W);
    t = std::clamp<int64_t>(t, 0, H), b = std::clamp<int64_t>(b, 0, H);
    return TGPRect{int32_t(l), int32_t(t), int32_t(std::max<int64_t>(rr - l, 0)), int32_t(std::max<int64_t>(b - t, 0))};
  };
  return {cut(x - r, y - r, x + w + r + 1, y + r + 1), cut(x - r, y + h - r, x + w + r + 1, y + h + r + 1),
          cut(x - r, y - r, x + r + 1, y + h + r + 1), cut(x + w - r, y - r, x + w + r + 1, y + h + r + 1)};
}

// The bitmap's rows fall into this many bands, each holding at most two
// rectangles of an ellipse's outline: one around its left side, one around
// its right side (one for both where they meet, at the top and the bottom).
constexpr int64_t kEllipseBands = 32;

int64_t EllipseBandRows(int64_t nHeight) { return std::max<int64_t>(4, (nHeight + kEllipseBands - 1) / kEllipseBands); }

// Where the outline of the ellipse inscribed in (x, y, w, h), on the
// pixel-centre grid with a pen of the given width, can touch the bitmap, a
// band of EllipseBandRows rows at a time: the outline lies within half the
// pen (and the smoothing, and the painter's curves, which stray from the
// true ellipse by less than a thousandth of its radius) of the ellipse. The
// ellipse is walked in steps of at most a pixel and each point widened by
// that reach; a thin or inside-out figure is left to the whole bitmap.
std::vector<TGPRect> EllipseOutlineBands(int64_t x, int64_t y, int64_t w, int64_t h, float fPenWidth,
                                         const TGPBitmap& bmp) {
  const int64_t W = bmp.GetWidth(), H = bmp.GetHeight();
  if (w < 4 || h < 4 || !(fPenWidth < 4096)) return {TGPRect{0, 0, int32_t(W), int32_t(H)}};
  const int64_t nBandRows = EllipseBandRows(H), nBands = (H + nBandRows - 1) / nBandRows;
  struct TSide {
    int64_t L = INT64_MAX, R = INT64_MIN;
  };
  std::vector<TSide> left(static_cast<size_t>(nBands)), right(static_cast<size_t>(nBands));
  const double a = w / 2.0, b = h / 2.0, cx = x + a + 0.5, cy = y + b + 0.5;
  const double reach = fPenWidth / 2.0 + 4 + 0.001 * std::max(a, b);
  const int64_t n = int64_t(std::ceil(2 * std::numbers::pi * std::max(a, b))) + 8;
  for (int64_t k = 0; k < n; ++k) {
    const double t = 2 * std::numbers::pi * double(k) / double(n);
    const double px = cx + a * std::cos(t), py = cy + b * std::sin(t);
    const int64_t r0 = std::clamp<int64_t>(int64_t(std::floor(py - reach)), 0, H);
    const int64_t r1 = std::clamp<int64_t>(int64_t(std::ceil(py + reach)), 0, H);
    const int64_t x0 = std::clamp<int64_t>(int64_t(std::floor(px - reach)), 0, W);
    const int64_t x1 = std::clamp<int64_t>(int64_t(std::ceil(px + reach)), 0, W);
    if (r0 >= r1 || x0 >= x1) continue;
    std::vector<TSide>& side = px < cx ? left : right;
    for (int64_t band = r0 / nBandRows; band <= (r1 - 1) / nBandRows; ++band) {
      side[size_t(band)].L = std::min(side[size_t(band)].L, x0);
      side[size_t(band)].R = std::max(side[size_t(band)].R, x1);
    }
  }
  std::vector<TGPRect> rects;
  for (int64_t band = 0; band < nBands; ++band) {
    const int64_t top = band * nBandRows, rows = std::min(nBandRows, H - top);
    TSide l = left[size_t(band)], r = right[size_t(band)];
    if (l.L < l.R && r.L < r.R && r.L <= l.R) l = TSide{std::min(l.L, r.L), std::max(l.R, r.R)}, r = TSide{};
    for (const TSide& side : {l, r})
      if (side.L < side.R) rects.push_back(TGPRect{int32_t(side.L), int32_t(top), int32_t(side.R - side.L), int32_t(rows)});
  }
  return rects;
}

// The rectangles of an ellipse's last and new outlines joined band by band,
// so that the change stays as few rectangles as one outline's.
std::vector<TGPRect> JoinBands(const std::vector<TGPRect>& was, const std::vector<TGPRect>& is) {
  std::vector<TGPRect> all = was;
  all.insert(all.end(), is.begin(), is.end());
  std::sort(all.begin(), all.end(), [](const TGPRect& l, const TGPRect& r) { return l.Y != r.Y ? l.Y < r.Y : l.X < r.X; });
  std::vector<TGPRect> joined;
  for (const TGPRect& rc : all) {
    if (!joined.empty() && joined.back().Y == rc.Y && joined.back().Height == rc.Height &&
        rc.X <= int64_t(joined.back().X) + joined.back().Width) {
      TGPRect& last = joined.back();
      last.Width = int32_t(std::max<int64_t>(int64_t(last.X) + last.Width, int64_t(rc.X) + rc.Width) - last.X);
      continue;
    }
    joined.push_back(rc);
  }
  return joined;
}

}  // namespace

void TMovieObjRubber::RenderBitmap() {
  TGPBitmap* bmp = GPBmpActive();
  if (!bmp) return;
  // The bitmap holds this object's last outline and nothing else: only
  // where that outline lay needs clearing, and only there and where the new
  // one lies changes.
  const bool bLastOutlineOnly = !FLastSides.empty() && bmp->Generation() == FnLastSidesGeneration;
  const TGPPen pen(ColorOpaque(Fclr), OutlineWidth(FnThickness));
  const int64_t s = FnStepNumber;
  const int64_t x = FnDeltaL + s, y = FnDeltaT + s;
  const int64_t w = int64_t(Width()) - 2 * s - FnDeltaL - FnDeltaR;
  const int64_t h = int64_t(Height()) - 2 * s - FnDeltaT - FnDeltaB;
  const bool bEllipse = FnFigureForm == MFF_Ellipse, bRectangle = FnFigureForm == MFF_Rectangle;
  const bool bDrawn = (bEllipse || bRectangle) && FitsInt32(w) && FitsInt32(h);
  std::vector<TGPRect> sides;
  if (bDrawn && bEllipse) sides = EllipseOutlineBands(x, y, w, h, pen.Width(), *bmp);
  else if (bDrawn && w >= 0 && h >= 0) sides = OutlineSides(x, y, w, h, pen.Width(), *bmp);
  QImage& image = bmp->Image();  // one change of the bitmap
  if (bLastOutlineOnly) ClearRects(image, FLastSides);
  else image.fill(0);
  // A pen wider than a pixel strokes in one pass into the cleared pixels;
  // the thin-line stroker goes through a drawing context.
  if (bDrawn && (sides.empty() || !StrokeOutlineOnClear(image, bEllipse ? TOutlineForm::Ellipse : TOutlineForm::Rectangle,
                                                        pen, int32_t(x), int32_t(y), int32_t(w), int32_t(h), sides))) {
    TGPGraphics g(image);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(PixelOffsetModeNone);
    if (bEllipse) g.DrawEllipse(pen, int32_t(x), int32_t(y), int32_t(w), int32_t(h));
    else g.DrawRectangle(pen, int32_t(x), int32_t(y), int32_t(w), int32_t(h));
  }
  if (bLastOutlineOnly) {
    std::vector<TGPRect> changed;
    if (bEllipse) {
      changed = JoinBands(FLastSides, sides);
    } else {
      changed = FLastSides;
      changed.insert(changed.end(), sides.begin(), sides.end());
    }
    bmp->NarrowLastChange(std::move(changed));
  }
  FLastSides = std::move(sides);
  FnLastSidesGeneration = bmp->Generation();
}

bool TMovieObjRubber::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}

// --- Attractor ----------------------------------------------------------------

void TMovieObjAtAttractor::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  FbJustActivated = true;
  FnLineIndexHighlighted = 0;
  RenderBitmap();
}

void TMovieObjAtAttractor::AdvanceToFrame(int32_t nFrameIndex) {
  if (FbJustActivated) {
    FbJustActivated = false;
    return;
  }
  // Without bars there is nothing to highlight: the index stays at 0.
  FnLineIndexHighlighted = FnLinesCount > 0 ? (FnLineIndexHighlighted + 1) % FnLinesCount : 0;
  RenderBitmap();
}

void TMovieObjAtAttractor::RenderBitmap() {
  TGPBitmap* bmp = GPBmpActive();
  // Bars of no thickness have no pixels.
  if (!bmp || FnDirection < MAD_FromLeft || FnDirection > MAD_FromBottom || FnThickness <= 0) return;
  // One-pixel bars cover both of their end points.
  TGPPen penBase(ColorOpaque(FclrBase), 1);
  TGPPen penHighlight(ColorOpaque(FclrHighlight), 1);
  for (TGPPen* pen : {&penBase, &penHighlight}) {
    pen->SetStartCap(LineCapSquare);
    pen->SetEndCap(LineCapSquare);
  }
  const int64_t W = Width(), H = Height();
  const bool bColumns = FnDirection == MAD_FromLeft || FnDirection == MAD_FromRight;
  // Columns (or rows) beyond the bitmap's edge show nothing: bars stop
  // there, so that a huge count of bars or a huge thickness costs no more
  // than the bitmap's size.
  const int64_t nExtent = bColumns ? W : H;
  const int64_t T = FnThickness;
  const auto shown = [&](int64_t i) { return i >= 0 && i < FnLinesCount && (T + 1) * i < nExtent; };
  const auto drawBar = [&](TGPGraphics& g, int64_t i) {
    const TGPPen& pen = i == FnLineIndexHighlighted ? penHighlight : penBase;
    for (int64_t s = 0; s < T; ++s) {
      const int64_t p = (T + 1) * i + s;
      if (p >= nExtent) break;
      switch (FnDirection) {
        case MAD_FromLeft: g.DrawLine(pen, int32_t(p), int32_t(2 * i), int32_t(p), int32_t(H - 1 - 2 * i)); break;
        case MAD_FromTop: g.DrawLine(pen, int32_t(2 * i), int32_t(p), int32_t(W - 1 - 2 * i), int32_t(p)); break;
        case MAD_FromRight: g.DrawLine(pen, int32_t(W - 1 - p), int32_t(2 * i), int32_t(W - 1 - p), int32_t(H - 1 - 2 * i)); break;
        case MAD_FromBottom: g.DrawLine(pen, int32_t(2 * i), int32_t(H - 1 - p), int32_t(W - 1 - 2 * i), int32_t(H - 1 - p)); break;
        default: break;
      }
    }
  };
  // Every pixel a bar's lines may touch, their caps included, cut to the
  // bitmap.
  const auto barRect = [&](int64_t i) {
    const int64_t p0 = (T + 1) * i, p1 = std::min(p0 + T, nExtent);  // across the bar
    const int64_t nLength = bColumns ? H : W;
    const int64_t a = std::min(2 * i, nLength - 1 - 2 * i), b = std::max(2 * i, nLength - 1 - 2 * i);
    int64_t x0, x1, y0, y1;
    const int64_t q0 = (FnDirection == MAD_FromRight || FnDirection == MAD_FromBottom) ? nExtent - p1 : p0;
    const int64_t q1 = q0 + (p1 - p0);
    if (bColumns) x0 = q0 - 1, x1 = q1 + 1, y0 = a - 1, y1 = b + 2;
    else y0 = q0 - 1, y1 = q1 + 1, x0 = a - 1, x1 = b + 2;
    x0 = std::clamp<int64_t>(x0, 0, bmp->GetWidth()), x1 = std::clamp<int64_t>(x1, 0, bmp->GetWidth());
    y0 = std::clamp<int64_t>(y0, 0, bmp->GetHeight()), y1 = std::clamp<int64_t>(y1, 0, bmp->GetHeight());
    return TGPRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
  };
  // The bitmap holds this object's last drawing: the bars do not overlap
  // and each is painted opaque over itself, so only the bar that lost the
  // highlight and the one that got it change.
  if (FnLastHighlighted >= 0 && bmp->Generation() == FnLastGeneration) {
    if (FnLastHighlighted == FnLineIndexHighlighted) return;
    std::vector<int64_t> bars;
    for (int64_t i : {int64_t(FnLastHighlighted), int64_t(FnLineIndexHighlighted)})
      if (shown(i)) bars.push_back(i);
    std::vector<TGPRect> changed;
    for (int64_t i : bars) {
      const TGPRect rc = barRect(i);
      if (rc.Width > 0 && rc.Height > 0) changed.push_back(rc);
    }
    FnLastHighlighted = FnLineIndexHighlighted;
    if (changed.empty()) return;  // neither bar has a pixel on the bitmap
    {
      TGPGraphics g(*bmp);
      for (int64_t i : bars) drawBar(g, i);
    }
    bmp->NarrowLastChange(std::move(changed));
    FnLastGeneration = bmp->Generation();
    return;
  }
  // No clearing: every bar is painted again, and the gaps between them stay
  // as the new bitmap had them.
  {
    TGPGraphics g(*bmp);
    for (int64_t i = 0; shown(i); ++i) drawBar(g, i);
  }
  FnLastHighlighted = FnLineIndexHighlighted;
  FnLastGeneration = bmp->Generation();
}

bool TMovieObjAtAttractor::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}

// --- Teletype -----------------------------------------------------------------

int32_t TMovieObjTeletype::MarksCount(int32_t nIndexLine) const {
  if (!FrListXsOfMarksOnLines || nIndexLine < 0 || size_t(nIndexLine) >= FrListXsOfMarksOnLines->size()) return 0;
  const auto& marks = (*FrListXsOfMarksOnLines)[size_t(nIndexLine)];
  return marks ? int32_t(marks->size()) : 0;
}

int32_t TMovieObjTeletype::GetXMark(int32_t nIndexLine, int32_t nIndexMark) const {
  if (nIndexMark < 0 || nIndexMark >= MarksCount(nIndexLine)) return 0;
  return (*(*FrListXsOfMarksOnLines)[size_t(nIndexLine)])[size_t(nIndexMark)];
}

void TMovieObjTeletype::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  FbJustActivated = true;
  FnAnimLine = 0;
  FnAnimMark = 0;
  FnFramesRemain = FnFramesPerAnimationStep;
  RenderBitmap();
}

void TMovieObjTeletype::AdvanceToFrame(int32_t nFrameIndex) {
  if (FbJustActivated) {
    FbJustActivated = false;
    return;
  }
  // A step of 0 frames or less would count down past zero and never come
  // back to it: the cover stays as it is.
  if (FnFramesRemain <= 0) return;
  if (--FnFramesRemain != 0) return;
  if (FnAnimLine < LinesCount()) {
    ++FnAnimMark;
    if (MarksCount(FnAnimLine) <= FnAnimMark) {
      ++FnAnimLine;
      FnAnimMark = 0;
    }
  }
  FnFramesRemain = FnFramesPerAnimationStep;
  RenderBitmap();
}

std::vector<TGPRect> TMovieObjTeletype::Cover(const TGPBitmap& bmp) const {
  std::vector<TGPRect> rects;
  // The part of (x, y, w, h) that lies on the bitmap. A rectangle with a
  // negative width or height is empty; cutting to the bitmap keeps the
  // coordinates from the movie file within range.
  const auto add = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + w, bmp.GetWidth()), y1 = std::min<int64_t>(y + h, bmp.GetHeight());
    if (x0 >= x1 || y0 >= y1) return;
    rects.push_back(TGPRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)});
  };
  if (!FrListYsOfLines || !FrListXsOfMarksOnLines) return rects;
  const int64_t W = Width(), H = Height();
  if (FnAnimLine == 0 && FnAnimMark == 0) {
    add(0, 0, W, H);
  } else if (FnAnimLine < LinesCount()) {
    // The rest of the current line, from the mark on, and every line below.
    const int64_t nTop = FnAnimLine == 0 ? 0 : (*FrListYsOfLines)[size_t(FnAnimLine) - 1];
    const int64_t nBottom = (*FrListYsOfLines)[size_t(FnAnimLine)];
    const int64_t x = GetXMark(FnAnimLine, FnAnimMark);
    add(x, nTop, W - x, nBottom - nTop);
    add(0, nBottom, W, H - nBottom);
  }
  // Every line done: the text is fully uncovered.
  return rects;
}

namespace {

struct TCoverPiece {
  TGPRect Rect;
  bool Covered;  // covered now, uncovered before; or the other way round
};

// Where two covers differ, as rectangles cut at every edge of either cover:
// each piece lies wholly inside or wholly outside each cover.
std::vector<TCoverPiece> CoverChange(const std::vector<TGPRect>& was, const std::vector<TGPRect>& is) {
  const auto inside = [](const std::vector<TGPRect>& cover, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    for (const TGPRect& r : cover)
      if (r.X <= x0 && x1 <= int64_t(r.X) + r.Width && r.Y <= y0 && y1 <= int64_t(r.Y) + r.Height) return true;
    return false;
  };
  std::vector<int64_t> ys;
  for (const auto* cover : {&was, &is})
    for (const TGPRect& r : *cover) ys.insert(ys.end(), {int64_t(r.Y), int64_t(r.Y) + r.Height});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<TCoverPiece> pieces;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int64_t y0 = ys[k], y1 = ys[k + 1];
    std::vector<int64_t> xs;
    for (const auto* cover : {&was, &is})
      for (const TGPRect& r : *cover)
        if (r.Y <= y0 && y1 <= int64_t(r.Y) + r.Height) xs.insert(xs.end(), {int64_t(r.X), int64_t(r.X) + r.Width});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    const size_t nBandFirst = pieces.size();
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      const int64_t x0 = xs[j], x1 = xs[j + 1];
      const bool bWas = inside(was, x0, y0, x1, y1), bIs = inside(is, x0, y0, x1, y1);
      if (bWas == bIs) continue;
      if (pieces.size() > nBandFirst && pieces.back().Covered == bIs &&
          int64_t(pieces.back().Rect.X) + pieces.back().Rect.Width == x0) {
        pieces.back().Rect.Width = int32_t(x1 - pieces.back().Rect.X);
        continue;
      }
      pieces.push_back(TCoverPiece{TGPRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)}, bIs});
    }
  }
  return pieces;
}

}  // namespace

void TMovieObjTeletype::RenderBitmap() {
  TGPBitmap* bmp = GPBmpActive();
  if (!bmp) return;
  const TGPSolidBrush brush(ColorOpaque(FclrBk));
  std::vector<TGPRect> cover = Cover(*bmp);
  {
    if (FnLastCoverGeneration != 0 && bmp->Generation() == FnLastCoverGeneration &&
        std::as_const(*bmp).Image().depth() == 32) {
      // The bitmap holds the last cover and nothing else: only where the two
      // covers differ is cleared or filled.
      const std::vector<TCoverPiece> pieces = CoverChange(FLastCover, cover);
      FLastCover = std::move(cover);
      if (pieces.empty()) return;
      std::vector<TGPRect> cleared, changed;
      for (const TCoverPiece& piece : pieces) {
        changed.push_back(piece.Rect);
        if (!piece.Covered) cleared.push_back(piece.Rect);
      }
      QImage& image = bmp->Image();  // one change of the bitmap
      ClearRects(image, cleared);
      {
        TGPGraphics g(image);
        for (const TCoverPiece& piece : pieces)
          if (piece.Covered) g.FillRectangle(brush, piece.Rect.X, piece.Rect.Y, piece.Rect.Width, piece.Rect.Height);
      }
      bmp->NarrowLastChange(std::move(changed));
      FnLastCoverGeneration = bmp->Generation();
      return;
    }
  }
  {
    TGPGraphics g(*bmp);
    g.Clear(0);
    for (const TGPRect& r : cover) g.FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
  }
  FLastCover = std::move(cover);
  FnLastCoverGeneration = bmp->Generation();
}

bool TMovieObjTeletype::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}

// --- Teletype stub --------------------------------------------------------------

void TMovieObjTeletypeStub::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  TGPBitmap* bmp = GPBmpActive();
  if (!bmp) return;
  TGPGraphics g(*bmp);
  const TGPRect& rc = GPRectActive();
  g.FillRectangle(TGPSolidBrush(ColorOpaque(FclrBk)), rc.X, rc.Y, rc.Width, rc.Height);
}

bool TMovieObjTeletypeStub::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}
