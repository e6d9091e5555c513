#include "objects/UMovieObjShape.h"

#include <algorithm>
#include <limits>

#include "loader/UMovieTags.h"
#include "model/UMovieSlide.h"
#include "objects/UMovieObjEffects.h"


std::vector<TPt> TMovieObjShape::BorderPoints() const {
  std::vector<TPt> points;
  if (!FrListXsOfBorder || !FrListYsOfBorder) return points;
  const size_t n = std::min(FrListXsOfBorder->size(), FrListYsOfBorder->size());
  points.reserve(n);
  for (size_t i = 0; i < n; ++i) points.push_back(TPt{(*FrListXsOfBorder)[i], (*FrListYsOfBorder)[i]});
  return points;
}

void TMovieObjShape::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  // The insets depend on the outline width even when no outline is drawn.
  FigureInsets(FnFigureForm, FnThicknessOutline, FnDeltaL, FnDeltaT, FnDeltaR, FnDeltaB);
  RenderBitmap();
}

void TMovieObjShape::Deactivate() {
  if (!Active()) return;
  TMovieObjDecoration::Deactivate();
  FrGPRegion.reset();
}

bool TMovieObjShape::ContainsPosition(const TPt& ptAbsolute) const {
  // The base test puts the point inside RectAbsolute, so the differences fit.
  return TMovieObjDecoration::ContainsPosition(ptAbsolute) && FrGPRegion &&
         FrGPRegion->IsVisible(ptAbsolute.X - RectAbsolute().Left, ptAbsolute.Y - RectAbsolute().Top);
}

bool TMovieObjShape::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}

void TMovieObjShape::RenderBitmap() {
  FrGPRegion.reset();
  TGPBitmap* bmp = GPBmpActive();
  if (!bmp) {
    // Left out of the picture budget: nothing to draw, the mouse finds the rectangle.
    if (Active()) FrGPRegion = TGPRegion::CreateRect(0, 0, Width(), Height());
    return;
  }
  TGPGraphics g(*bmp);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(PixelOffsetModeNone);

  std::optional<TGPPen> pen;
  if (FbOutlineVisible) {
    pen.emplace(ColorOpaque(FclrOutline), OutlineWidth(FnThicknessOutline));
    pen->SetLineJoin(LineJoinRound);
  }
  std::optional<TGPSolidBrush> brush;
  if (FnTransparencyBk < 100) brush.emplace(ColorWithTransparency(FclrBk, FnTransparencyBk));
  g.Clear(0);

  // The figure's box inside the insets, for ellipses and rectangles.
  const int64_t bw = int64_t(Width()) - FnDeltaL - FnDeltaR, bh = int64_t(Height()) - FnDeltaT - FnDeltaB;
  const bool bBoxFits = FitsInt32(bw) && FitsInt32(bh);
  const int32_t bx = FnDeltaL, by = FnDeltaT;
  const std::vector<TPt> points = BorderPoints();

  switch (FnFigureForm) {
    case MFF_Ellipse:
      FrGPRegion = TGPRegion::CreateElliptic(0, 0, Width(), Height());
      if (!bBoxFits) break;
      if (brush) g.FillEllipse(*brush, bx, by, int32_t(bw), int32_t(bh));
      if (pen) g.DrawEllipse(*pen, bx, by, int32_t(bw), int32_t(bh));
      break;
    case MFF_Rectangle:
      FrGPRegion = TGPRegion::CreateRect(0, 0, Width(), Height());
      if (!bBoxFits) break;
      if (brush) g.FillRectangle(*brush, bx, by, int32_t(bw), int32_t(bh));
      if (pen) g.DrawRectangle(*pen, bx, by, int32_t(bw), int32_t(bh));
      break;
    case MFF_Polygon: {
      // The fill is the region itself, so its edge follows the region's
      // pixels, not the smoothed outline. Only the shape's own rectangle is
      // ever filled or hit, so the region is built for it alone, which keeps
      // far-flung points from a damaged record cheap. Points that enclose no
      // pixel there give no region: the polygon is neither filled nor hit.
      FrGPRegion = TGPRegion::CreatePolygonInRect(points, Width(), Height());
      if (FrGPRegion && FrGPRegion->Region().isEmpty()) FrGPRegion.reset();
      if (brush && FrGPRegion) g.FillRegion(*brush, *FrGPRegion);
      if (pen) {
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
          const TPt& a = points[i];
          const TPt& b = points[(i + 1) % n];
          g.DrawLine(*pen, a.X, a.Y, b.X, b.Y);
        }
      }
      break;
    }
    case MFF_Line:
    case MFF_Arrow:
    case MFF_DoubleArrow: {
      // Lines are drawn with the pen only. A record with fewer than two
      // points has no line to draw.
      if (!pen || points.size() < 2) break;
      const TPt& p0 = points[0];
      const TPt& p1 = points[1];
      pen->SetStartCap(FnFigureForm == MFF_DoubleArrow ? LineCapTriangle : LineCapRound);
      pen->SetEndCap(FnFigureForm == MFF_Line ? LineCapRound : LineCapTriangle);
      g.DrawLine(*pen, p0.X, p0.Y, p1.X, p1.Y);
      if (FnFigureForm != MFF_Line) {
        // The head at the end point.
        g.DrawLine(*pen, Fpt1.X, Fpt1.Y, p1.X, p1.Y);
        g.DrawLine(*pen, Fpt2.X, Fpt2.Y, p1.X, p1.Y);
      }
      if (FnFigureForm == MFF_DoubleArrow) {
        // The head at the start point.
        g.DrawLine(*pen, Fpt3.X, Fpt3.Y, p0.X, p0.Y);
        g.DrawLine(*pen, Fpt4.X, Fpt4.Y, p0.X, p0.Y);
      }
      break;
    }
    default: break;  // unknown forms draw nothing and have no region
  }
}

// A handle that names an object of another kind leaves the reference empty.
void TMovieObjRollover::RestoreReferences(const TObjectList& rListItems) {
  FrPopup = dynamic_cast<TMovieObjPopup*>(FindObjectByHandle(rListItems, FnELHPopup));
}

void TMovieObjPopup::RestoreReferences(const TObjectList& rListItems) {
  FrRollover = dynamic_cast<TMovieObjRollover*>(FindObjectByHandle(rListItems, FnELHRollover));
}
