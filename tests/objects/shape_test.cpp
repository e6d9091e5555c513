// Shapes: their figures, fills and outlines pixel by pixel, their hit regions;
// rollovers and popups as the canvas sees them.
#include <gtest/gtest.h>

#include <limits>

#include "loader/UMovieTags.h"
#include "objects/UMovieObjShape.h"
#include "tests/objects/ObjectTestSupport.h"

namespace {

using tvobj::Alpha;
using tvobj::ColorNear;
using tvobj::Hex;

constexpr uint32_t kFill = 0x00336699u, kFillOpaque = 0xFF336699u;
constexpr uint32_t kLine = 0x00E01010u, kLineOpaque = 0xFFE01010u;

struct TShapeSetup {
  int32_t Form = MFF_Ellipse;
  int32_t Left = 20, Top = 30, Width = 100, Height = 50;
  bool Outline = true;
  int32_t Thickness = 2;
  int32_t Transparency = 0;
  std::vector<TPt> Points;
  TPt S1P1, S1P2, S2P1, S2P2;
};

std::unique_ptr<TMovieObjShape> MakeShape(const TShapeSetup& s) {
  auto shape = std::make_unique<TMovieObjShape>(3, nullptr, nullptr);
  shape->SetCommonProps(0, s.Left, s.Top, s.Width, s.Height, 0, 100);
  shape->SetFigureForm(s.Form);
  if (!s.Points.empty() || s.Form >= MFF_Polygon) {
    std::vector<int32_t> xs, ys;
    for (const TPt& p : s.Points) {
      xs.push_back(p.X);
      ys.push_back(p.Y);
    }
    shape->SetBorder(std::move(xs), std::move(ys));
  }
  shape->SetSpike1Point1(s.S1P1);
  shape->SetSpike1Point2(s.S1P2);
  shape->SetSpike2Point1(s.S2P1);
  shape->SetSpike2Point2(s.S2P2);
  shape->SetColorBk(kFill);
  shape->SetTransparencyBk(s.Transparency);
  shape->SetOutlineVisible(s.Outline);
  if (s.Outline) {
    shape->SetColorOutline(kLine);
    shape->SetThicknessOutline(s.Thickness);
  } else {
    shape->SetThicknessOutline(s.Thickness);
  }
  return shape;
}

bool Empty(const TGPBitmap& bmp) {
  return tvobj::Mask(bmp, [](uint32_t px) { return px ? '#' : '.'; }).find('#') == std::string::npos;
}

// An ellipse with an outline of 2 in 100 x 50: the outline's box is
// (1, 1, 98, 48) and the fill lies inside it; the hit region is the whole
// (0, 0, 100, 50) ellipse, so the corners of the rectangle are not hits.
TEST(ObjShape, EllipseOutlineInsideFullEllipseHitRegion) {
  TShapeSetup s;
  auto shape = MakeShape(s);
  EXPECT_EQ(shape->GPRegion(), nullptr);
  shape->Activate(kTargetSlide);
  ASSERT_NE(shape->GPRegion(), nullptr);
  const TGPBitmap& bmp = *shape->GPBmpActive();
  // The outline band is [0, 2] across at the left end of the middle row
  // (integer coordinates on pixel centres), [98, 100] at the right.
  EXPECT_TRUE(ColorNear(bmp.GetPixel(1, 25), kLineOpaque, 2)) << Hex(bmp.GetPixel(1, 25));
  EXPECT_TRUE(ColorNear(bmp.GetPixel(99, 25), kLineOpaque, 2)) << Hex(bmp.GetPixel(99, 25));
  EXPECT_TRUE(ColorNear(bmp.GetPixel(50, 1), kLineOpaque, 2)) << Hex(bmp.GetPixel(50, 1));
  EXPECT_TRUE(ColorNear(bmp.GetPixel(50, 49), kLineOpaque, 2)) << Hex(bmp.GetPixel(50, 49));
  EXPECT_NEAR(Alpha(bmp.GetPixel(0, 25)), 128, 8);  // half, less the curve's bend
  EXPECT_EQ(bmp.GetPixel(3, 25), kFillOpaque);
  EXPECT_EQ(bmp.GetPixel(50, 25), kFillOpaque);
  EXPECT_EQ(bmp.GetPixel(0, 0), 0u);
  EXPECT_EQ(bmp.GetPixel(99, 49), 0u);
  EXPECT_EQ(bmp.GetPixel(5, 3), 0u);

  // Not hit before the shape has taken part in a frame.
  EXPECT_FALSE(shape->ContainsPosition(TPt{20 + 50, 30 + 25}));
  tvobj::Compose(*shape, 200, 120, 5, 6);
  const int32_t ox = 25, oy = 36;  // Left + 5, Top + 6
  struct Probe {
    int32_t X, Y;
    bool Hit;
  };
  for (const Probe& p : {Probe{50, 25, true}, Probe{0, 25, true}, Probe{99, 25, true}, Probe{50, 0, true},
                         Probe{50, 49, true}, Probe{0, 0, false}, Probe{2, 2, false}, Probe{99, 49, false},
                         Probe{97, 2, false}, Probe{100, 25, false}, Probe{50, 50, false}, Probe{-1, 25, false}}) {
    EXPECT_EQ(shape->ContainsPosition(TPt{ox + p.X, oy + p.Y}), p.Hit) << p.X << ", " << p.Y;
    if (p.X >= 0 && p.X < 100 && p.Y >= 0 && p.Y < 50) { EXPECT_EQ(shape->GPRegion()->IsVisible(p.X, p.Y), p.Hit); }
  }
}

// The fill's alpha comes from its transparency: 0 opaque, 25 gives 191, 50
// gives 127, 100 or more no fill at all.
TEST(ObjShape, FillTransparency) {
  struct Case {
    int32_t Transparency;
    int Alpha;
  };
  for (const Case& c : {Case{0, 255}, Case{-5, 255}, Case{25, 191}, Case{50, 127}, Case{99, 2}, Case{100, 0},
                        Case{180, 0}}) {
    SCOPED_TRACE("transparency " + std::to_string(c.Transparency));
    for (int32_t form : {MFF_Ellipse, MFF_Rectangle}) {
      TShapeSetup s;
      s.Form = form;
      s.Width = 40;
      s.Height = 30;
      s.Outline = false;
      s.Transparency = c.Transparency;
      auto shape = MakeShape(s);
      shape->Activate(kTargetSlide);
      const uint32_t px = shape->GPBmpActive()->GetPixel(20, 15);
      EXPECT_EQ(Alpha(px), c.Alpha) << Hex(px);
      if (c.Alpha >= 100) { EXPECT_TRUE(ColorNear(px, (uint32_t(c.Alpha) << 24) | kFill, 2)); }
    }
  }
}

// A rectangle without outline keeps the insets of its outline width (1, 1, 2,
// 2 for 3): the fill's box is (1, 1, 37, 27) in 40 x 30, with half-covered
// edge pixels on the pixel-centre grid. The hit region is the whole rectangle.
TEST(ObjShape, RectangleWithoutOutlineKeepsItsInsets) {
  TShapeSetup s;
  s.Form = MFF_Rectangle;
  s.Width = 40;
  s.Height = 30;
  s.Outline = false;
  s.Thickness = 3;
  auto shape = MakeShape(s);
  shape->Activate(kTargetSlide);
  const TGPBitmap& bmp = *shape->GPBmpActive();
  const int expectedColumn[] = {0, 128, 255};  // columns 0, 1, 2 (and 39, 38, 37)
  const int expectedRow[] = {0, 128, 255};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Alpha(bmp.GetPixel(i, 15)), expectedColumn[i], 3) << "column " << i;
    EXPECT_NEAR(Alpha(bmp.GetPixel(39 - i, 15)), expectedColumn[i], 3) << "column " << 39 - i;
    EXPECT_NEAR(Alpha(bmp.GetPixel(20, i)), expectedRow[i], 3) << "row " << i;
    EXPECT_NEAR(Alpha(bmp.GetPixel(20, 29 - i)), expectedRow[i], 3) << "row " << 29 - i;
  }
  tvobj::Compose(*shape, 100, 100);
  EXPECT_TRUE(shape->ContainsPosition(TPt{20, 30}));
  EXPECT_TRUE(shape->ContainsPosition(TPt{59, 59}));
  EXPECT_FALSE(shape->ContainsPosition(TPt{60, 59}));
  EXPECT_FALSE(shape->ContainsPosition(TPt{59, 60}));
}

// A polygon is filled with exactly its winding-rule region, which is also its
// hit region: the middle of a five-pointed star is inside.
TEST(ObjShape, PolygonFillIsItsHitRegion) {
  TShapeSetup s;
  s.Form = MFF_Polygon;
  s.Width = 60;
  s.Height = 60;
  s.Outline = false;
  s.Points = {{30, 2}, {47, 55}, {3, 22}, {57, 22}, {13, 55}};
  auto shape = MakeShape(s);
  shape->Activate(kTargetSlide);
  ASSERT_NE(shape->GPRegion(), nullptr);
  const TGPBitmap& bmp = *shape->GPBmpActive();
  const TGPRegion& region = *shape->GPRegion();
  EXPECT_TRUE(region.IsVisible(30, 33));  // the star's middle
  int inside = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const bool in = region.IsVisible(x, y);
      inside += in;
      ASSERT_EQ(bmp.GetPixel(x, y), in ? kFillOpaque : 0u) << x << ", " << y;
    }
  EXPECT_GT(inside, 600);

  tvobj::Compose(*shape, 100, 100, 1, 1);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(shape->ContainsPosition(TPt{21 + x, 31 + y}), region.IsVisible(x, y));

  // With an outline every edge is drawn over the fill, the last one closing
  // the polygon; one-pixel edges on integer coordinates cover their pixels.
  s.Outline = true;
  s.Thickness = 1;
  s.Points = {{5, 5}, {50, 5}, {50, 40}, {5, 40}};
  auto outlined = MakeShape(s);
  outlined->Activate(kTargetSlide);
  const TGPBitmap& quad = *outlined->GPBmpActive();
  EXPECT_EQ(quad.GetPixel(27, 5), kLineOpaque);
  EXPECT_EQ(quad.GetPixel(50, 20), kLineOpaque);
  EXPECT_EQ(quad.GetPixel(27, 40), kLineOpaque);
  EXPECT_EQ(quad.GetPixel(5, 20), kLineOpaque);  // the closing edge
  EXPECT_EQ(quad.GetPixel(27, 20), kFillOpaque);
  EXPECT_EQ(quad.GetPixel(27, 3), 0u);
}

// Points that enclose no pixel make no region: the polygon is neither filled
// nor hit, and its outline is still drawn.
TEST(ObjShape, DegeneratePolygonIsOutlineOnly) {
  for (const std::vector<TPt>& points :
       {std::vector<TPt>{}, std::vector<TPt>{{5, 5}}, std::vector<TPt>{{5, 10}, {35, 10}},
        std::vector<TPt>{{5, 10}, {20, 10}, {35, 10}}}) {
    SCOPED_TRACE(std::to_string(points.size()) + " points");
    TShapeSetup s;
    s.Form = MFF_Polygon;
    s.Width = 40;
    s.Height = 20;
    s.Thickness = 1;
    s.Points = points;
    auto shape = MakeShape(s);
    shape->Activate(kTargetSlide);
    EXPECT_EQ(shape->GPRegion(), nullptr);
    tvobj::Compose(*shape, 100, 100);
    EXPECT_FALSE(shape->ContainsPosition(TPt{20 + 20, 30 + 10}));
    if (points.size() >= 2) { EXPECT_EQ(shape->GPBmpActive()->GetPixel(20, 10), kLineOpaque); }
  }
}

// Points from a damaged record may lie anywhere in the 32-bit range: the
// part of the polygon inside the shape is filled and hit all the same.
TEST(ObjShape, PolygonWithFarPointsWorksInsideItsRectangle) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  TShapeSetup s;
  s.Form = MFF_Polygon;
  s.Width = 40;
  s.Height = 20;
  s.Outline = false;
  s.Points = {{kMin, kMin}, {25, kMin}, {25, kMax}, {kMin, kMax}};  // everything left of x = 25
  auto shape = MakeShape(s);
  shape->Activate(kTargetSlide);
  const TGPBitmap& bmp = *shape->GPBmpActive();
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(bmp.GetPixel(x, y), x < 25 ? kFillOpaque : 0u) << x << ", " << y;
  tvobj::Compose(*shape, 100, 100);
  EXPECT_TRUE(shape->ContainsPosition(TPt{20 + 24, 30 + 19}));
  EXPECT_FALSE(shape->ContainsPosition(TPt{20 + 25, 30}));
}

// A line has round caps at both ends, is drawn with the pen only and is never
// hit; without an outline it draws nothing.
TEST(ObjShape, LineHasRoundCapsAndIsNeverHit) {
  TShapeSetup s;
  s.Form = MFF_Line;
  s.Width = 60;
  s.Height = 20;
  s.Thickness = 4;
  s.Transparency = 0;  // a fill colour is never used by lines
  s.Points = {{10, 10}, {50, 10}};
  auto shape = MakeShape(s);
  shape->Activate(kTargetSlide);
  const TGPBitmap& bmp = *shape->GPBmpActive();
  EXPECT_EQ(bmp.GetPixel(30, 10), kLineOpaque);
  EXPECT_EQ(bmp.GetPixel(30, 9), kLineOpaque);
  EXPECT_EQ(bmp.GetPixel(30, 11), kLineOpaque);
  EXPECT_EQ(bmp.GetPixel(30, 13), 0u);
  EXPECT_EQ(bmp.GetPixel(9, 10), kLineOpaque);  // inside the round cap
  EXPECT_EQ(bmp.GetPixel(51, 10), kLineOpaque);
  EXPECT_EQ(bmp.GetPixel(7, 10), 0u);
  EXPECT_EQ(bmp.GetPixel(53, 10), 0u);
  EXPECT_EQ(shape->GPRegion(), nullptr);
  tvobj::Compose(*shape, 100, 100);
  EXPECT_FALSE(shape->ContainsPosition(TPt{20 + 30, 30 + 10}));

  s.Outline = false;
  auto invisible = MakeShape(s);
  invisible->Activate(kTargetSlide);
  EXPECT_TRUE(Empty(*invisible->GPBmpActive()));
}

// An arrow from (10, 10) to (90, 10) with spike points (80, 5) and (80, 15):
// three segments meeting at (90, 10), a round cap at (10, 10) and a triangle
// cap at (90, 10) whose apex lies half the pen width beyond it. A double arrow
// has a head at the start too.
TEST(ObjShape, ArrowsHaveHeadsAndCaps) {
  TShapeSetup s;
  s.Form = MFF_Arrow;
  s.Width = 100;
  s.Height = 30;
  s.Thickness = 4;
  s.Points = {{10, 10}, {90, 10}};
  s.S1P1 = {80, 5};
  s.S1P2 = {80, 15};
  s.S2P1 = {20, 5};
  s.S2P2 = {20, 15};
  auto arrow = MakeShape(s);
  arrow->Activate(kTargetSlide);
  const TGPBitmap& bmp = *arrow->GPBmpActive();
  EXPECT_EQ(bmp.GetPixel(50, 10), kLineOpaque);
  EXPECT_EQ(bmp.GetPixel(85, 7), kLineOpaque);   // on the first spike
  EXPECT_EQ(bmp.GetPixel(85, 13), kLineOpaque);  // on the second
  EXPECT_EQ(bmp.GetPixel(9, 10), kLineOpaque);   // the round start cap
  EXPECT_TRUE(ColorNear(bmp.GetPixel(91, 10), kLineOpaque, 2)) << Hex(bmp.GetPixel(91, 10));  // the triangle
  EXPECT_EQ(bmp.GetPixel(93, 10), 0u);           // beyond every apex
  EXPECT_EQ(bmp.GetPixel(15, 7), 0u);            // no head at the start
  EXPECT_EQ(bmp.GetPixel(50, 14), 0u);
  tvobj::Compose(*arrow, 200, 100);
  EXPECT_FALSE(arrow->ContainsPosition(TPt{20 + 50, 30 + 10}));

  s.Form = MFF_DoubleArrow;
  auto twoHeads = MakeShape(s);
  twoHeads->Activate(kTargetSlide);
  const TGPBitmap& two = *twoHeads->GPBmpActive();
  EXPECT_EQ(two.GetPixel(85, 7), kLineOpaque);
  EXPECT_EQ(two.GetPixel(15, 7), kLineOpaque);  // the start's spikes
  EXPECT_EQ(two.GetPixel(15, 13), kLineOpaque);
  EXPECT_EQ(two.GetPixel(7, 10), 0u);
  EXPECT_EQ(two.GetPixel(93, 10), 0u);
  EXPECT_EQ(twoHeads->GPRegion(), nullptr);
}

// Widths and points from a damaged record: every form draws without failing,
// and a rectangle's outline wider than the shape covers all of it.
TEST(ObjShape, ExtremeRecordValuesDoNotFail) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  for (int32_t form : {MFF_Ellipse, MFF_Rectangle, MFF_Polygon, MFF_Line, MFF_Arrow, MFF_DoubleArrow}) {
    for (int32_t thickness : {kMin, -1, 0, 3, 40000, kMax}) {
      SCOPED_TRACE("form " + std::to_string(form) + ", thickness " + std::to_string(thickness));
      TShapeSetup s;
      s.Form = form;
      s.Width = 30;
      s.Height = 20;
      s.Thickness = thickness;
      s.Points = {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}};
      s.S1P1 = {kMax, kMin};
      s.S1P2 = {0, 0};
      s.S2P1 = {kMin, 0};
      s.S2P2 = {kMax, kMax};
      auto shape = MakeShape(s);
      shape->Activate(kTargetSlide);
      tvobj::Compose(*shape, 100, 100);
      if (form == MFF_Rectangle && thickness > 20) {
        EXPECT_EQ(tvobj::Mask(*shape->GPBmpActive(), [](uint32_t px) { return px == kLineOpaque ? '#' : '.'; }),
                  tvobj::MaskOf(30, 20, [](int32_t, int32_t) { return '#'; }));
      }
      shape->Deactivate();
    }
  }
}

// Line forms whose record has fewer than two points, and unknown forms, draw
// nothing, have no region and are never hit.
TEST(ObjShape, NothingToDrawForIncompleteOrUnknownForms) {
  struct Case {
    int32_t Form;
    std::vector<TPt> Points;
  };
  for (const Case& c : {Case{MFF_Line, {}}, Case{MFF_Arrow, {{4, 4}}}, Case{MFF_DoubleArrow, {}},
                        Case{MFF_DoubleArrow, {{4, 4}}}, Case{3, {}},
                        Case{7, {{1, 1}, {30, 1}, {30, 18}}}, Case{255, {}}}) {
    SCOPED_TRACE("form " + std::to_string(c.Form) + ", " + std::to_string(c.Points.size()) + " points");
    TShapeSetup s;
    s.Form = c.Form;
    s.Width = 40;
    s.Height = 20;
    s.Points = c.Points;
    auto shape = MakeShape(s);
    shape->Activate(kTargetSlide);
    EXPECT_TRUE(Empty(*shape->GPBmpActive()));
    EXPECT_EQ(shape->GPRegion(), nullptr);
    tvobj::Compose(*shape, 100, 100);
    EXPECT_FALSE(shape->ContainsPosition(TPt{20 + 10, 30 + 10}));
  }
}

// The hit region exists exactly while the shape is active; after a new
// activation the shape is hit again once it has been shown.
TEST(ObjShape, RegionLivesWhileActive) {
  TShapeSetup s;
  s.Form = MFF_Rectangle;
  auto shape = MakeShape(s);
  shape->Activate(kTargetSlide);
  tvobj::Compose(*shape, 200, 100);
  EXPECT_TRUE(shape->ContainsPosition(TPt{20, 30}));
  shape->Deactivate();
  EXPECT_EQ(shape->GPRegion(), nullptr);
  EXPECT_EQ(shape->GPBmpActive(), nullptr);
  EXPECT_FALSE(shape->ContainsPosition(TPt{20, 30}));
  shape->Deactivate();  // a second deactivation does nothing
  shape->Activate(kTargetSlide);
  EXPECT_NE(shape->GPRegion(), nullptr);
  EXPECT_FALSE(shape->ContainsPosition(TPt{20, 30}));
  tvobj::Compose(*shape, 200, 100);
  EXPECT_TRUE(shape->ContainsPosition(TPt{20, 30}));
}

// A rollover is an invisible rectangle that is hit; its popup is a picture
// that the frame timeline never activates by itself.
TEST(ObjRollover, InvisibleAreaAndItsPopup) {
  TObjectList list;
  auto rollover = std::make_unique<TMovieObjRollover>(10, nullptr, nullptr);
  rollover->SetCommonProps(0, 10, 10, 30, 20, 0, 100);
  rollover->SetHandlePopup(11);
  auto popup = std::make_unique<TMovieObjPopup>(11, nullptr, nullptr);
  popup->SetCommonProps(1, 50, 5, 4, 3, 0, 100);
  popup->SetHandleRollover(10);
  popup->SetPackedData(tvobj::PackedPicture(4, 3, [](int, int) { return kFillOpaque; }));
  TMovieObjRollover* r = rollover.get();
  TMovieObjPopup* p = popup.get();
  list.push_back(std::move(rollover));
  list.push_back(std::move(popup));
  for (auto& obj : list) obj->RestoreReferences(list);
  EXPECT_EQ(r->Popup(), p);
  EXPECT_EQ(p->Rollover(), r);
  EXPECT_TRUE(p->SpeciallyActivated());
  EXPECT_FALSE(r->SpeciallyActivated());

  r->Activate(kTargetSlide);
  EXPECT_TRUE(Empty(*tvobj::Compose(*r, 100, 100)));
  EXPECT_TRUE(r->ContainsPosition(TPt{10, 10}));
  EXPECT_FALSE(r->ContainsPosition(TPt{40, 10}));
  p->Activate(r->Target());
  auto frame = tvobj::Compose(*p, 100, 100);
  EXPECT_EQ(frame->GetPixel(50, 5), kFillOpaque);
  EXPECT_EQ(frame->GetPixel(53, 7), kFillOpaque);
  EXPECT_EQ(frame->GetPixel(54, 7), 0u);
}

}  // namespace
