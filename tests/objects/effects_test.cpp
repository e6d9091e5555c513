// The highlight effects: the pulsing rubber frame, the attractor bars, the
// teletype cover and its still stub, frame by frame and pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "loader/UMovieTags.h"
#include "objects/UMovieObjEffects.h"
#include "tests/objects/ObjectTestSupport.h"

namespace {

using tvobj::Alpha;
using tvobj::Hex;

constexpr uint32_t kColor = 0x00C81E3Cu;  // as stored in the movie: no alpha
constexpr uint32_t kOpaque = 0xFFC81E3Cu;

template <class T>
std::unique_ptr<T> Make(int32_t w, int32_t h, int32_t left = 0, int32_t top = 0) {
  auto obj = std::make_unique<T>(7, nullptr, nullptr);
  obj->SetCommonProps(0, left, top, w, h, 0, 1000);
  return obj;
}

// --- Rubber -------------------------------------------------------------------

std::unique_ptr<TMovieObjRubber> MakeRubber(int32_t form, int32_t w, int32_t h, int32_t thickness) {
  auto r = Make<TMovieObjRubber>(w, h);
  r->SetFigureForm(form);
  r->SetThickness(thickness);
  r->SetColor(kColor);
  return r;
}

// How much of pixel x's square, [x - 0.5, x + 0.5] with integer coordinates
// on pixel centres, a band [from, to] covers, as an alpha value.
int Coverage(int32_t x, double from, double to) {
  const double covered = std::max(0.0, std::min(to, x + 0.5) - std::max(from, x - 0.5));
  return int(std::lround(255 * covered));
}

// The insets put each outline just inside the bitmap. Across the middle of
// the figure every column near the left and right edges (and every row near
// the top and bottom) is covered exactly as far as a band of the pen's width
// centred on the inset edge reaches.
TEST(ObjRubber, InsetsPlaceTheOutlineOnThePixelGrid) {
  struct Case {
    int32_t Form, Thickness, L, R;  // insets: left = top = L, right = bottom = R
  };
  const Case cases[] = {
      {MFF_Ellipse, 1, 1, 1},   {MFF_Ellipse, 2, 1, 1},   {MFF_Ellipse, 3, 2, 2},   {MFF_Ellipse, 4, 2, 2},
      {MFF_Ellipse, 5, 3, 3},   {MFF_Ellipse, 6, 0, 0},   {MFF_Ellipse, 8, 0, 0},   {MFF_Rectangle, 1, 0, 1},
      {MFF_Rectangle, 2, 1, 1}, {MFF_Rectangle, 3, 1, 2}, {MFF_Rectangle, 4, 2, 2}, {MFF_Rectangle, 5, 3, 3},
      {MFF_Rectangle, 6, 0, 0}, {MFF_Rectangle, 7, 0, 0},
  };
  constexpr int32_t W = 200, H = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE((c.Form == MFF_Ellipse ? "ellipse, thickness " : "rectangle, thickness ") +
                 std::to_string(c.Thickness));
    auto r = MakeRubber(c.Form, W, H, c.Thickness);
    r->Activate(kTargetSlide);
    const TGPBitmap& bmp = *r->GPBmpActive();
    const double half = c.Thickness / 2.0;
    // The box runs from L to W - R (and L to H - R); the middle lies on a pixel
    // centre for both sizes, so the ellipse's ends are vertical (or horizontal) there.
    const int32_t midY = c.L + (H - c.L - c.R) / 2, midX = c.L + (W - c.L - c.R) / 2;
    // One-pixel curves go through the painter's thin-line path, whose
    // coverage at the ends of the ellipse is about three quarters.
    const int tolerance = c.Form == MFF_Ellipse && c.Thickness == 1 ? 70 : 3;
    for (int32_t i = 0; i < 10; ++i) {
      const int left = Coverage(i, c.L - half, c.L + half);
      const int right = Coverage(W - 1 - i, W - c.R - half, W - c.R + half);
      const int top = Coverage(i, c.L - half, c.L + half);
      const int bottom = Coverage(H - 1 - i, H - c.R - half, H - c.R + half);
      EXPECT_NEAR(Alpha(bmp.GetPixel(i, midY)), left, tolerance) << "column " << i;
      EXPECT_NEAR(Alpha(bmp.GetPixel(W - 1 - i, midY)), right, tolerance) << "column " << W - 1 - i;
      EXPECT_NEAR(Alpha(bmp.GetPixel(midX, i)), top, tolerance) << "row " << i;
      EXPECT_NEAR(Alpha(bmp.GetPixel(midX, H - 1 - i)), bottom, tolerance) << "row " << H - 1 - i;
      if (Alpha(bmp.GetPixel(i, midY)) == 255) { EXPECT_EQ(bmp.GetPixel(i, midY), kOpaque); }
    }
    EXPECT_EQ(bmp.GetPixel(W / 2, H / 2), 0u);
  }
}

// The number of sizes: (smaller inner side - 2 x thickness) div 2, at least 1.
// The figure shrinks by one pixel a side per frame down to the smallest size
// and grows back, turning without a pause; the frame of the activation and
// the step on it show the full size.
TEST(ObjRubber, PulsesOneStepPerFrame) {
  struct Case {
    int32_t Form, W, H, Thickness, Steps;
  };
  const Case cases[] = {
      {MFF_Rectangle, 100, 60, 2, 27},  // (min(98, 58) - 4) div 2
      {MFF_Ellipse, 100, 60, 3, 25},  // (min(96, 56) - 6) div 2
      {MFF_Rectangle, 100, 60, 6, 24},  // no insets: (60 - 12) div 2
      {MFF_Rectangle, 13, 12, 1, 4},    // (min(12, 11) - 2) div 2
      {MFF_Rectangle, 10, 10, 5, 1},    // (4 - 10) div 2 is negative
      {MFF_Ellipse, 9, 40, 3, 1},     // (5 - 6) div 2 rounds towards zero: 0
      {3, 50, 50, 2, 23},   // an unknown form counts its steps too but draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("form " + std::to_string(c.Form) + ", " + std::to_string(c.W) + " x " + std::to_string(c.H) +
                 ", thickness " + std::to_string(c.Thickness));
    auto r = MakeRubber(c.Form, c.W, c.H, c.Thickness);
    r->Activate(kTargetSlide);
    EXPECT_EQ(r->Steps(), c.Steps);
    EXPECT_EQ(r->StepNumber(), 0);
    EXPECT_TRUE(r->GetJustActivated());
    r->AdvanceToFrame(0);
    EXPECT_FALSE(r->GetJustActivated());
    EXPECT_EQ(r->StepNumber(), 0);
    const int32_t period = 2 * (c.Steps - 1);
    for (int32_t k = 1; k <= 3 * period + 5; ++k) {
      r->AdvanceToFrame(k);
      int32_t expected = 0;
      if (period > 0) {
        const int32_t m = (k - 1) % period + 1;
        expected = m <= c.Steps - 1 ? m : period - m;
      }
      ASSERT_EQ(r->StepNumber(), expected) << "frame " << k;
    }
  }
}

// Each size is drawn as the box moved in by s on every side: for a rectangle
// of thickness 2 in 100 x 60, its left edge is at x = 1 + s, so column s + 1
// is covered fully, s and s + 2 half and s - 1 and s + 3 not at all; the
// right edge is at x = 99 - s and the bottom at y = 59 - s.
TEST(ObjRubber, EachStepDrawsTheShrunkenOutline) {
  auto r = MakeRubber(MFF_Rectangle, 100, 60, 2);
  r->Activate(kTargetSlide);
  r->AdvanceToFrame(0);
  for (int32_t k = 0; k <= 60; ++k) {
    if (k > 0) r->AdvanceToFrame(k);
    const int32_t s = r->StepNumber();
    SCOPED_TRACE("frame " + std::to_string(k) + ", step " + std::to_string(s));
    const TGPBitmap& bmp = *r->GPBmpActive();
    EXPECT_EQ(bmp.GetPixel(s + 1, 30), kOpaque);
    EXPECT_EQ(bmp.GetPixel(99 - s, 30), kOpaque);
    EXPECT_EQ(bmp.GetPixel(50, s + 1), kOpaque);
    EXPECT_EQ(bmp.GetPixel(50, 59 - s), kOpaque);
    EXPECT_NEAR(Alpha(bmp.GetPixel(s + 2, 30)), 128, 3);
    EXPECT_NEAR(Alpha(bmp.GetPixel(98 - s, 30)), 128, 3);
    EXPECT_EQ(bmp.GetPixel(s + 3, 30), 0u);
    EXPECT_EQ(bmp.GetPixel(97 - s, 30), 0u);
    EXPECT_EQ(bmp.GetPixel(50, s + 3), 0u);
    EXPECT_EQ(bmp.GetPixel(50, 57 - s), 0u);
    if (s >= 1) {
      EXPECT_EQ(bmp.GetPixel(s - 1, 30), 0u);
      EXPECT_EQ(bmp.GetPixel(101 - s, 30), 0u);
      EXPECT_EQ(bmp.GetPixel(50, s - 1), 0u);
      EXPECT_EQ(bmp.GetPixel(50, 61 - s), 0u);
    }
  }
}

// A rectangle's next outline is drawn after clearing only where the last one
// lay: each step's picture is the one drawn on a clear bitmap, and every
// pixel that changed lies where the bitmap says the step changed it.
TEST(ObjRubber, EachStepRedrawsOnlyWhereTheOutlinesLie) {
  struct TProbe : TMovieObjRubber {
    using TMovieObjRubber::TMovieObjRubber;
    using TMovieObjRubber::RenderBitmap;
  };
  struct Case {
    int32_t W, H, Thickness;
  };
  const Case cases[] = {{100, 60, 1}, {100, 60, 2}, {90, 70, 3}, {81, 47, 4}, {64, 64, 5},
                        {120, 40, 7}, {50, 30, 0},  {50, 30, -3}, {60, 50, 40}, {12, 200, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << ", thickness " << c.Thickness);
    TProbe r(7, nullptr, nullptr);
    r.SetCommonProps(0, 0, 0, c.W, c.H, 0, 1000);
    r.SetFigureForm(MFF_Rectangle);
    r.SetThickness(c.Thickness);
    r.SetColor(kColor);
    r.Activate(kTargetSlide);
    TGPBitmap& bmp = *r.GPBmpActive();
    QImage before = std::as_const(bmp).Image().copy();
    for (int32_t k = 0; k < 2 * r.Steps() + 3; ++k) {
      r.AdvanceToFrame(k);
      SCOPED_TRACE("frame " + std::to_string(k) + ", step " + std::to_string(r.StepNumber()));
      const QImage stepped = std::as_const(bmp).Image().copy();
      const std::vector<TGPRect> changed = bmp.LastChange();
      for (int32_t y = 0; y < c.H; ++y)
        for (int32_t x = 0; x < c.W; ++x)
          if (stepped.pixel(x, y) != before.pixel(x, y) && !changed.empty()) {
            const bool inside = std::any_of(changed.begin(), changed.end(), [&](const TGPRect& rc) {
              return x >= rc.X && x < rc.X + rc.Width && y >= rc.Y && y < rc.Y + rc.Height;
            });
            ASSERT_TRUE(inside) << "pixel " << x << ", " << y << " changed outside the change";
          }
      bmp.Touch();  // forgets the last outline: the next drawing clears everything
      r.RenderBitmap();
      ASSERT_EQ(stepped, std::as_const(bmp).Image());
      before = stepped;
    }
  }
}

// A new activation starts at full size again and steps down from there,
// whichever way the figure was going before.
TEST(ObjRubber, ActivationRestartsAtFullSize) {
  auto r = MakeRubber(MFF_Ellipse, 60, 40, 2);  // 17 sizes
  r->Activate(kTargetSlide);
  const QImage full = r->GPBmpActive()->Image().copy();
  for (int32_t k = 0; k <= 20; ++k) r->AdvanceToFrame(k);  // on the way back: 16, 15, 14, 13, 12
  EXPECT_EQ(r->StepNumber(), 12);
  r->Activate(kTargetSlide);  // already active: nothing changes
  EXPECT_EQ(r->StepNumber(), 12);
  r->Deactivate();
  r->Activate(kTargetSlide);
  EXPECT_EQ(r->StepNumber(), 0);
  EXPECT_TRUE(r->GPBmpActive()->Image() == full);
  for (int32_t expected : {0, 1, 2, 3}) {
    r->AdvanceToFrame(0);
    EXPECT_EQ(r->StepNumber(), expected);
  }
}

TEST(ObjRubber, DrawsItsBitmapAtItsPlace) {
  auto r = Make<TMovieObjRubber>(20, 10, 30, 40);
  r->SetFigureForm(MFF_Rectangle);
  r->SetThickness(1);
  r->SetColor(kColor);
  r->Activate(kTargetSlide);
  auto frame = tvobj::Compose(*r, 100, 100, 5, 6);
  EXPECT_EQ(frame->GetPixel(35, 46 + 5), kOpaque);  // left edge, column 0 of the bitmap
  EXPECT_EQ(frame->GetPixel(35 + 19, 46 + 5), kOpaque);
  EXPECT_EQ(frame->GetPixel(34, 46 + 5), 0u);
  EXPECT_EQ(frame->GetPixel(35 + 20, 46 + 5), 0u);
  EXPECT_TRUE(r->ContainsPosition(TPt{35, 46}));
}

// Sizes and widths from a damaged record: nothing fails and an empty object
// has nothing to draw. A rectangle's outline wider than the object covers all
// of it, whatever the width; a negative width draws the thinnest outline.
TEST(ObjRubber, ExtremeRecordValuesDoNotFail) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  const std::string full = tvobj::MaskOf(30, 20, [](int32_t, int32_t) { return '#'; });
  auto mask = [](const TGPBitmap& bmp) { return tvobj::Mask(bmp, [](uint32_t px) { return px ? '#' : '.'; }); };
  for (int32_t form : {MFF_Ellipse, MFF_Rectangle}) {
    SCOPED_TRACE(form == MFF_Ellipse ? "ellipse" : "rectangle");
    for (auto [w, h] : {std::pair{0, 0}, std::pair{-5, 10}, std::pair{1, 1}, std::pair{3, 200}}) {
      auto r = MakeRubber(form, w, h, 2);
      r->Activate(kTargetSlide);
      for (int32_t k = 0; k < 5; ++k) r->AdvanceToFrame(k);
      EXPECT_EQ(r->Steps(), 1);
      tvobj::Compose(*r, 10, 10);
    }
    for (int32_t thickness : {kMin, -7, 40, 32767, 32768, kMax / 2, kMax}) {
      SCOPED_TRACE(thickness);
      auto r = MakeRubber(form, 30, 20, thickness);
      r->Activate(kTargetSlide);
      if (thickness > 0) { EXPECT_EQ(r->Steps(), 1); }
      if (form == MFF_Rectangle && thickness > 0) { EXPECT_EQ(mask(*r->GPBmpActive()), full); }
      if (thickness < 0) {
        // No insets: the box (0, 0, 30, 20) with a thin pen, its left edge on
        // column 0 and nothing inside.
        const TGPBitmap& bmp = *r->GPBmpActive();
        EXPECT_EQ(bmp.GetPixel(15, 10), 0u);
        EXPECT_NE(bmp.GetPixel(0, 10), 0u);
      }
      for (int32_t k = 0; k < 3; ++k) r->AdvanceToFrame(k);
    }
  }
}

// --- Attractor ----------------------------------------------------------------

std::unique_ptr<TMovieObjAtAttractor> MakeAttractor(int32_t dir, int32_t w, int32_t h, int32_t lines,
                                                    int32_t thickness) {
  auto a = Make<TMovieObjAtAttractor>(w, h);
  a->SetDirection(dir);
  a->SetLinesCount(lines);
  a->SetThickness(thickness);
  a->SetColorBase(0x000000FFu);
  a->SetColorHighlight(0x00FFFF00u);
  return a;
}

char BarClass(uint32_t px) {
  if (px == 0) return '.';
  if (px == 0xFF0000FFu) return 'b';
  if (px == 0xFFFFFF00u) return 'H';
  return '?';
}

// The expected bars: bar i spans the columns (T + 1) i to (T + 1) i + T - 1
// counted from its starting edge, and along the bar from 2i to length - 1 - 2i
// (both ends included; past the middle of a deep stack the ends swap).
std::string ExpectedBars(int32_t dir, int32_t W, int32_t H, int64_t lines, int64_t T, int64_t highlighted) {
  return tvobj::MaskOf(W, H, [&](int32_t x, int32_t y) {
    int64_t u, v, len;
    switch (dir) {
      case MAD_FromLeft: u = x, v = y, len = H; break;
      case MAD_FromTop: u = y, v = x, len = W; break;
      case MAD_FromRight: u = W - 1 - x, v = y, len = H; break;
      default: u = H - 1 - y, v = x, len = W; break;
    }
    const int64_t i = u / (T + 1);
    if (u % (T + 1) >= T || i >= lines) return '.';
    const int64_t a = 2 * i, b = len - 1 - 2 * i;
    if (v < std::min(a, b) || v > std::max(a, b)) return '.';
    return i == highlighted ? 'H' : 'b';
  });
}

// Three bars of thickness 3 in a 14 x 20 attractor stacked from the left:
// bar 0 covers x 0 to 2 from y 0 to 19, bar 1 x 4 to 6 from y 2 to 17, bar 2
// x 8 to 10 from y 4 to 15; the other directions are its turns and mirrors.
TEST(ObjAttractor, BarsNarrowAwayFromTheirEdge) {
  auto left = MakeAttractor(MAD_FromLeft, 14, 20, 3, 3);
  left->Activate(kTargetSlide);
  const TGPBitmap& bmp = *left->GPBmpActive();
  EXPECT_EQ(bmp.GetPixel(0, 0), 0xFFFFFF00u);
  EXPECT_EQ(bmp.GetPixel(2, 19), 0xFFFFFF00u);
  EXPECT_EQ(bmp.GetPixel(3, 10), 0u);
  EXPECT_EQ(bmp.GetPixel(4, 1), 0u);
  EXPECT_EQ(bmp.GetPixel(4, 2), 0xFF0000FFu);
  EXPECT_EQ(bmp.GetPixel(6, 17), 0xFF0000FFu);
  EXPECT_EQ(bmp.GetPixel(6, 18), 0u);
  EXPECT_EQ(bmp.GetPixel(8, 4), 0xFF0000FFu);
  EXPECT_EQ(bmp.GetPixel(10, 15), 0xFF0000FFu);
  EXPECT_EQ(bmp.GetPixel(11, 10), 0u);

  struct Case {
    int32_t Dir, W, H, Lines, T;
  };
  const Case cases[] = {{MAD_FromLeft, 14, 20, 3, 3},  {MAD_FromTop, 20, 14, 3, 3},   {MAD_FromRight, 14, 20, 3, 3},
                        {MAD_FromBottom, 20, 14, 3, 3}, {MAD_FromLeft, 30, 9, 4, 1},   {MAD_FromTop, 9, 30, 4, 2},
                        {MAD_FromRight, 16, 7, 5, 2},   {MAD_FromBottom, 7, 16, 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.Dir) + ", " + std::to_string(c.Lines) + " bars of " +
                 std::to_string(c.T));
    auto a = MakeAttractor(c.Dir, c.W, c.H, c.Lines, c.T);
    a->Activate(kTargetSlide);
    EXPECT_EQ(tvobj::Mask(*a->GPBmpActive(), BarClass), ExpectedBars(c.Dir, c.W, c.H, c.Lines, c.T, 0));
  }
}

// The highlight stays on bar 0 through the step on the activation frame, then
// moves one bar a frame and starts again at bar 0; every rendering paints all
// bars again.
TEST(ObjAttractor, HighlightRunsAlongTheStack) {
  auto a = MakeAttractor(MAD_FromTop, 20, 14, 3, 3);
  a->Activate(kTargetSlide);
  EXPECT_TRUE(a->GetJustActivated());
  const int32_t expected[] = {0, 1, 2, 0, 1, 2, 0};
  for (int32_t k = 0; k < 7; ++k) {
    a->AdvanceToFrame(k);
    EXPECT_EQ(a->LineIndexHighlighted(), expected[k]) << "frame " << k;
    EXPECT_EQ(tvobj::Mask(*a->GPBmpActive(), BarClass), ExpectedBars(1, 20, 14, 3, 3, expected[k])) << "frame " << k;
  }
  a->Deactivate();
  a->Activate(kTargetSlide);
  EXPECT_EQ(a->LineIndexHighlighted(), 0);
  a->AdvanceToFrame(0);
  EXPECT_EQ(a->LineIndexHighlighted(), 0);
}

// Counts that draw nothing: no bars (the highlight stays at bar 0, nothing to
// divide by), bars of no thickness and directions outside 0 to 3.
TEST(ObjAttractor, NothingToDrawStaysEmpty) {
  struct Case {
    const char* Name;
    int32_t Dir, Lines, T;
  };
  for (const Case& c : {Case{"no bars", MAD_FromLeft, 0, 3}, Case{"negative count", MAD_FromRight, -4, 3},
                        Case{"thickness 0", MAD_FromTop, 3, 0}, Case{"negative thickness", MAD_FromBottom, 3, -2},
                        Case{"direction 4", 4, 3, 3}, Case{"direction 255", 255, 3, 3}}) {
    SCOPED_TRACE(c.Name);
    auto a = MakeAttractor(c.Dir, 16, 16, c.Lines, c.T);
    a->Activate(kTargetSlide);
    for (int32_t k = 0; k < 5; ++k) a->AdvanceToFrame(k);
    if (c.Lines <= 0) { EXPECT_EQ(a->LineIndexHighlighted(), 0); }
    EXPECT_EQ(tvobj::Mask(*a->GPBmpActive(), BarClass).find_first_not_of(".\n"), std::string::npos);
  }
}

// Huge counts from a damaged record cost no more than the bitmap: bars past
// its edge are not drawn, and a deep stack's bars lengthen again past the
// middle exactly as the bar formula says.
TEST(ObjAttractor, HugeCountsStopAtTheBitmapEdge) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  auto many = MakeAttractor(MAD_FromLeft, 10, 8, kMax, 1);
  many->Activate(kTargetSlide);
  EXPECT_EQ(tvobj::Mask(*many->GPBmpActive(), BarClass), ExpectedBars(0, 10, 8, kMax, 1, 0));
  many->AdvanceToFrame(0);
  many->AdvanceToFrame(1);
  EXPECT_EQ(many->LineIndexHighlighted(), 1);
  EXPECT_EQ(tvobj::Mask(*many->GPBmpActive(), BarClass), ExpectedBars(0, 10, 8, kMax, 1, 1));

  auto thick = MakeAttractor(MAD_FromBottom, 12, 9, 3, kMax);  // bar 0 alone covers the bitmap
  thick->Activate(kTargetSlide);
  EXPECT_EQ(tvobj::Mask(*thick->GPBmpActive(), BarClass), tvobj::MaskOf(12, 9, [](int32_t, int32_t) { return 'H'; }));
}

// --- Teletype -----------------------------------------------------------------

constexpr int32_t kTW = 20, kTH = 24;

std::unique_ptr<TMovieObjTeletype> MakeTeletype(int32_t framesPerStep, std::vector<int32_t> ys,
                                                TMovieObjTeletype::TMarksList marks) {
  auto t = Make<TMovieObjTeletype>(kTW, kTH);
  t->SetColorBk(kColor);
  t->SetFramesPerAnimationStep(framesPerStep);
  t->SetListYsOfLines(std::move(ys));
  t->SetListXsOfMarksOnLines(std::move(marks));
  return t;
}

char CoverClass(uint32_t px) { return px == 0 ? '.' : px == kOpaque ? 'C' : '?'; }

// The cover uncovered up to x on the rows [top, bottom), everything below bottom covered.
std::string Cover(int64_t x, int64_t top, int64_t bottom) {
  return tvobj::MaskOf(kTW, kTH, [&](int32_t px, int32_t py) {
    if (py >= bottom) return 'C';
    return py >= top && py < bottom && px >= x ? 'C' : '.';
  });
}
const std::string kFull = Cover(0, 0, 0);
const std::string kNone = tvobj::MaskOf(kTW, kTH, [](int32_t, int32_t) { return '.'; });

// One line with marks at 5, 9 and 14 and two frames per mark: covered at
// first; two frames after the skipped first step uncovered up to 9 (mark 0 is
// never used on the first line), then to 14, then completely.
TEST(ObjTeletype, UncoversMarkByMarkOnTheFirstLine) {
  auto t = MakeTeletype(2, {10}, {std::vector<int32_t>{5, 9, 14}});
  t->Activate(kTargetSlide);
  const TGPBitmap* bmp = t->GPBmpActive();
  EXPECT_EQ(tvobj::Mask(*bmp, CoverClass), kFull);
  const std::string expected[] = {kFull, kFull, Cover(9, 0, 10), Cover(9, 0, 10), Cover(14, 0, 10),
                                  Cover(14, 0, 10), kNone, kNone, kNone, kNone};
  for (int32_t k = 0; k < 10; ++k) {
    t->AdvanceToFrame(k);
    EXPECT_EQ(tvobj::Mask(*bmp, CoverClass), expected[k]) << "frame " << k;
  }
  EXPECT_EQ(t->AnimLine(), 1);
  EXPECT_EQ(t->AnimMark(), 0);
}

// Line after line with one frame per mark. A line reached starts uncovered up
// to its first mark; a line without marks is passed at the next step; a mark
// beyond the width leaves the rest of its line uncovered, and a line whose
// bottom lies above its top covers nothing of itself.
TEST(ObjTeletype, MovesLineByLine) {
  TMovieObjTeletype::TMarksList marks = {std::vector<int32_t>{4, 12}, std::nullopt, std::vector<int32_t>{3, 7},
                                         std::vector<int32_t>{25}, std::vector<int32_t>{2}};
  auto t = MakeTeletype(1, {6, 10, 16, 20, 18}, std::move(marks));
  t->Activate(kTargetSlide);
  struct Step {
    int32_t Line, Mark;
    std::string Mask;
  };
  const Step steps[] = {
      {0, 0, kFull},             // the step on the activation frame is skipped
      {0, 1, Cover(12, 0, 6)},   // line 0, mark 1
      {1, 0, Cover(0, 6, 10)},   // line 1 has no marks: x 0
      {2, 0, Cover(3, 10, 16)},  // line 1 passed at once
      {2, 1, Cover(7, 10, 16)},
      {3, 0, Cover(25, 16, 20)},  // beyond the width: nothing of the line
      {4, 0, Cover(2, 20, 18)},   // bottom above top: only the rows below 18
      {5, 0, kNone},
      {5, 0, kNone},
  };
  for (size_t k = 0; k < std::size(steps); ++k) {
    t->AdvanceToFrame(int32_t(k));
    EXPECT_EQ(t->AnimLine(), steps[k].Line) << "frame " << k;
    EXPECT_EQ(t->AnimMark(), steps[k].Mark) << "frame " << k;
    EXPECT_EQ(tvobj::Mask(*t->GPBmpActive(), CoverClass), steps[k].Mask) << "frame " << k;
  }
  EXPECT_EQ(t->GetXMark(3, 0), 25);
  EXPECT_EQ(t->GetXMark(1, 0), 0);
  EXPECT_EQ(t->GetXMark(9, 0), 0);
  EXPECT_EQ(t->GetXMark(0, 2), 0);
  EXPECT_EQ(t->GetXMark(0, -1), 0);

  // A new activation covers everything again and starts from line 0.
  t->Deactivate();
  t->Activate(kTargetSlide);
  EXPECT_EQ(tvobj::Mask(*t->GPBmpActive(), CoverClass), kFull);
  t->AdvanceToFrame(0);
  t->AdvanceToFrame(1);
  EXPECT_EQ(tvobj::Mask(*t->GPBmpActive(), CoverClass), Cover(12, 0, 6));
}

// A step of 0 frames or less never reaches the next mark: the cover stays full.
TEST(ObjTeletype, NonPositiveStepKeepsTheCover) {
  for (int32_t framesPerStep : {0, -1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(framesPerStep);
    auto t = MakeTeletype(framesPerStep, {10}, {std::vector<int32_t>{5, 9}});
    t->Activate(kTargetSlide);
    for (int32_t k = 0; k < 500; ++k) t->AdvanceToFrame(k);
    EXPECT_EQ(t->AnimLine(), 0);
    EXPECT_EQ(t->AnimMark(), 0);
    EXPECT_EQ(tvobj::Mask(*t->GPBmpActive(), CoverClass), kFull);
  }
}

// A record without lines covers nothing.
TEST(ObjTeletype, NoLinesDrawsNothing) {
  auto t = Make<TMovieObjTeletype>(kTW, kTH);
  t->SetColorBk(kColor);
  t->SetFramesPerAnimationStep(1);
  t->Activate(kTargetSlide);
  EXPECT_EQ(tvobj::Mask(*t->GPBmpActive(), CoverClass), kNone);
  for (int32_t k = 0; k < 5; ++k) t->AdvanceToFrame(k);
  EXPECT_EQ(tvobj::Mask(*t->GPBmpActive(), CoverClass), kNone);
  EXPECT_EQ(t->LinesCount(), 0);
}

TEST(ObjTeletype, DrawsItsBitmapAtItsPlace) {
  auto t = MakeTeletype(1, {10}, {std::vector<int32_t>{5}});
  t->SetCommonProps(0, 50, 60, kTW, kTH, 0, 100);
  t->Activate(kTargetSlide);
  auto frame = tvobj::Compose(*t, 120, 120, 3, 4);
  EXPECT_EQ(frame->GetPixel(53, 64), kOpaque);
  EXPECT_EQ(frame->GetPixel(53 + kTW - 1, 64 + kTH - 1), kOpaque);
  EXPECT_EQ(frame->GetPixel(52, 64), 0u);
  EXPECT_EQ(frame->GetPixel(53 + kTW, 64), 0u);
}

// --- Teletype stub --------------------------------------------------------------

// A solid block of its colour, drawn opaque, for as long as it is active; it
// is not animated.
TEST(ObjTeletypeStub, SolidBlockOfItsColour) {
  auto s = Make<TMovieObjTeletypeStub>(12, 7, 20, 30);
  s->SetColorBk(kColor);
  EXPECT_EQ(QueryInterface<IMovieAnimatedObject>(static_cast<TMovieObjDecoration*>(s.get())), nullptr);
  s->Activate(kTargetSlide);
  EXPECT_EQ(tvobj::Mask(*s->GPBmpActive(), CoverClass), tvobj::MaskOf(12, 7, [](int32_t, int32_t) { return 'C'; }));
  auto frame = tvobj::Compose(*s, 60, 60, 1, 2);
  EXPECT_EQ(frame->GetPixel(21, 32), kOpaque);
  EXPECT_EQ(frame->GetPixel(32, 38), kOpaque);
  EXPECT_EQ(frame->GetPixel(20, 32), 0u);
  EXPECT_EQ(frame->GetPixel(33, 38), 0u);
  EXPECT_EQ(frame->GetPixel(21, 39), 0u);
  s->Deactivate();
  EXPECT_EQ(s->GPBmpActive(), nullptr);
}

}  // namespace
