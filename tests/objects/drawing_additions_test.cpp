// The drawing operations the shapes and effects rely on beyond plain strokes:
// separate start and end caps, triangle caps, integer coordinates on pixel
// centres for smoothed drawing, and polygon regions built for a rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include "common/UGdiPlus.h"
#include "tests/objects/ObjectTestSupport.h"

namespace {

using tvobj::Alpha;
using tvobj::Hex;

constexpr uint32_t kInk = 0xFF2040A0u;

// A line of width 6 from (10, 10) to (30, 10) in a 41 x 41 bitmap, turned by
// `quarter` quarter turns about (20, 20). With integer coordinates on pixel
// centres, turning the bitmap's pixels the same way gives the same picture.
struct TTurned {
  int Quarter;
  TPt Map(TPt p) const {
    for (int q = 0; q < Quarter; ++q) p = TPt{40 - p.Y, p.X};
    return p;
  }
};

std::unique_ptr<TGPBitmap> Line(const TTurned& t, int32_t startCap, int32_t endCap, TPt from = {10, 10},
                                TPt to = {30, 10}) {
  auto bmp = std::make_unique<TGPBitmap>(41, 41, PixelFormat32bppARGB);
  TGPGraphics g(*bmp);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(PixelOffsetModeNone);
  TGPPen pen(kInk, 6);
  pen.SetStartCap(startCap);
  pen.SetEndCap(endCap);
  const TPt a = t.Map(from), b = t.Map(to);
  g.DrawLine(pen, a.X, a.Y, b.X, b.Y);
  return bmp;
}

// Alpha ranges of sample pixels beyond the end point (30, 10): a triangle cap
// ends in an apex at (33, 10); a round cap reaches (31, 7) off the axis, a
// flat one nothing beyond 30. The start is flat, whatever the end.
TEST(DrawingLineCaps, EndCapsDifferFromTheStart) {
  struct Sample {
    TPt P;
    int Min, Max;
  };
  struct Case {
    const char* Name;
    int32_t Start, End;
    std::vector<Sample> Samples;
  };
  const Case cases[] = {
      {"triangle end",
       LineCapFlat,
       LineCapTriangle,
       {{{31, 10}, 250, 255}, {{31, 7}, 0, 10}, {{33, 10}, 40, 90}, {{34, 10}, 0, 0}, {{9, 10}, 0, 0},
        {{10, 10}, 120, 136}, {{20, 8}, 250, 255}, {{20, 12}, 250, 255}, {{20, 13}, 120, 136}, {{20, 14}, 0, 0}}},
      {"round end",
       LineCapFlat,
       LineCapRound,
       {{{31, 10}, 250, 255}, {{31, 7}, 40, 110}, {{33, 10}, 60, 160}, {{34, 10}, 0, 0}, {{9, 10}, 0, 0}}},
      {"square end",
       LineCapFlat,
       LineCapSquare,
       {{{31, 10}, 250, 255}, {{31, 7}, 120, 136}, {{33, 10}, 120, 136}, {{34, 10}, 0, 0}, {{9, 10}, 0, 0}}},
      {"round start, triangle end",
       LineCapRound,
       LineCapTriangle,
       {{{9, 10}, 250, 255}, {{7, 10}, 60, 160}, {{31, 7}, 0, 10}, {{33, 10}, 40, 90}}},
      {"triangle at both ends",
       LineCapTriangle,
       LineCapTriangle,
       {{{9, 10}, 250, 255}, {{7, 10}, 40, 90}, {{9, 7}, 0, 10}, {{31, 10}, 250, 255}, {{33, 10}, 40, 90}}},
  };
  for (const Case& c : cases) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      SCOPED_TRACE(std::string(c.Name) + ", turned " + std::to_string(quarter * 90));
      const TTurned t{quarter};
      auto bmp = Line(t, c.Start, c.End);
      for (const Sample& s : c.Samples) {
        const TPt p = t.Map(s.P);
        const uint32_t px = bmp->GetPixel(p.X, p.Y);
        EXPECT_GE(Alpha(px), s.Min) << s.P.X << ", " << s.P.Y << ": " << Hex(px);
        EXPECT_LE(Alpha(px), s.Max) << s.P.X << ", " << s.P.Y << ": " << Hex(px);
        if (Alpha(px) == 255) { EXPECT_EQ(px, kInk); }
      }
    }
  }
}

// A line of zero length has no direction to put caps on: nothing is drawn.
TEST(DrawingLineCaps, ZeroLengthLineWithOwnCapsDrawsNothing) {
  auto bmp = Line(TTurned{0}, LineCapRound, LineCapTriangle, {20, 20}, {20, 20});
  EXPECT_EQ(tvobj::Mask(*bmp, [](uint32_t px) { return px ? '#' : '.'; }).find('#'), std::string::npos);
}

// Smoothed drawing with integer coordinates on pixel centres: a one-pixel line
// at y = 5 covers row 5 alone, where the painter's own grid splits it over
// rows 4 and 5; a smoothed fill of (1, 1, 5, 2) has half-covered edges.
// Without smoothing, and for bitmaps and regions, both grids give the same.
TEST(DrawingPixelOffset, IntegerCoordinatesOnPixelCentres) {
  auto draw = [](int32_t smoothing, int32_t offset, const std::function<void(TGPGraphics&)>& paint) {
    auto bmp = std::make_unique<TGPBitmap>(10, 8, PixelFormat32bppARGB);
    TGPGraphics g(*bmp);
    g.SetSmoothingMode(smoothing);
    g.SetPixelOffsetMode(offset);
    paint(g);
    return bmp;
  };
  auto line = [](TGPGraphics& g) { g.DrawLine(TGPPen(kInk, 1), 2, 5, 8, 5); };
  auto centres = draw(SmoothingModeAntiAlias, PixelOffsetModeNone, line);
  EXPECT_EQ(centres->GetPixel(5, 5), kInk);
  EXPECT_EQ(centres->GetPixel(5, 4), 0u);
  EXPECT_EQ(centres->GetPixel(5, 6), 0u);
  auto corners = draw(SmoothingModeAntiAlias, PixelOffsetModeHalf, line);
  EXPECT_NEAR(Alpha(corners->GetPixel(5, 4)), 128, 3);
  EXPECT_NEAR(Alpha(corners->GetPixel(5, 5)), 128, 3);

  auto fill = [](TGPGraphics& g) { g.FillRectangle(TGPSolidBrush(kInk), 1, 1, 5, 2); };
  auto smooth = draw(SmoothingModeAntiAlias, PixelOffsetModeNone, fill);
  const char* expected[] = {"..........", ".qhhhhq...", ".hFFFFh...", ".qhhhhq...", ".........."};
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const int a = Alpha(smooth->GetPixel(x, y));
      const char e = expected[y][x];
      const int want = e == 'F' ? 255 : e == 'h' ? 128 : e == 'q' ? 64 : 0;
      EXPECT_NEAR(a, want, 3) << x << ", " << y;
    }
  for (int32_t offset : {PixelOffsetModeNone, PixelOffsetModeHalf}) {
    auto sharp = draw(SmoothingModeNone, offset, fill);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(sharp->GetPixel(x, y), x >= 1 && x <= 5 && y >= 1 && y <= 2 ? kInk : 0u) << x << ", " << y;
  }

  TGPBitmap dot(1, 1, PixelFormat32bppARGB);
  {
    TGPGraphics g(dot);
    g.Clear(kInk);
  }
  auto image = draw(SmoothingModeAntiAlias, PixelOffsetModeNone, [&](TGPGraphics& g) {
    g.DrawImage(dot, 3, 3);
    g.FillRegion(TGPSolidBrush(kInk), *TGPRegion::CreateRect(6, 6, 8, 7));
  });
  EXPECT_EQ(image->GetPixel(3, 3), kInk);
  EXPECT_EQ(image->GetPixel(4, 3), 0u);
  EXPECT_EQ(image->GetPixel(6, 6), kInk);
  EXPECT_EQ(image->GetPixel(7, 6), kInk);
  EXPECT_EQ(image->GetPixel(8, 6), 0u);
  EXPECT_EQ(image->GetPixel(6, 7), 0u);
}

// Built row by row for a rectangle, a polygon region has exactly the pixels
// of the general polygon region inside it, for convex, concave and
// self-crossing polygons with points inside and outside the rectangle, and
// nothing outside it.
TEST(DrawingPolygonRegion, SamePixelsAsTheGeneralRegionInsideTheRectangle) {
  std::mt19937 rng(20240611);
  for (int t = 0; t < 400; ++t) {
    const int32_t size = t % 2 ? 40 : 9;
    const int n = 3 + int(rng() % 7);
    std::vector<TPt> points;
    auto coordinate = [&] { return int32_t(rng() % uint32_t(size + 12)) - 6; };
    for (int i = 0; i < n; ++i) {
      const int32_t x = coordinate();
      points.push_back(TPt{x, coordinate()});
    }
    const auto general = TGPRegion::CreatePolygon(points);
    const auto inRect = TGPRegion::CreatePolygonInRect(points, size, size - 3);
    for (int32_t y = -2; y < size + 2; ++y)
      for (int32_t x = -2; x < size + 2; ++x) {
        const bool inside = x >= 0 && x < size && y >= 0 && y < size - 3;
        ASSERT_EQ(inRect->IsVisible(x, y), inside && general->IsVisible(x, y)) << "polygon " << t << " at " << x << ", "
                                                                               << y;
      }
  }
}

// Points anywhere in the 32-bit range: the rows inside the rectangle come out
// right at once. Left edges are inside, right edges outside.
TEST(DrawingPolygonRegion, FarPointsAreCheap) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* Name;
    std::vector<TPt> Points;
    std::function<bool(int32_t, int32_t)> Inside;
  };
  const Case cases[] = {
      {"everything", {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}, [](int32_t, int32_t) { return true; }},
      {"left of x = 10", {{kMin, kMin}, {10, kMin}, {10, kMax}, {kMin, kMax}},
       [](int32_t x, int32_t) { return x < 10; }},
      {"right of x = 10", {{10, kMin}, {kMax, kMin}, {kMax, kMax}, {10, kMax}},
       [](int32_t x, int32_t) { return x >= 10; }},
      {"below the diagonal", {{0, 0}, {1 << 30, 1 << 30}, {0, 1 << 30}}, [](int32_t x, int32_t y) { return x < y; }},
      {"far away", {{kMax - 5, kMax - 5}, {kMax, kMax - 5}, {kMax, kMax}}, [](int32_t, int32_t) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto region = TGPRegion::CreatePolygonInRect(c.Points, 30, 20000);
    for (int32_t y : {0, 1, 2, 9, 10, 11, 19999})
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(region->IsVisible(x, y), c.Inside(x, y)) << x << ", " << y;
    EXPECT_FALSE(region->IsVisible(30, 5));
    EXPECT_FALSE(region->IsVisible(5, 20000));
  }
  EXPECT_TRUE(TGPRegion::CreatePolygonInRect({{0, 0}, {5, 0}, {5, 5}}, 0, 10)->Region().isEmpty());
  EXPECT_TRUE(TGPRegion::CreatePolygonInRect({{0, 0}, {5, 5}}, 10, 10)->Region().isEmpty());
}

}  // namespace
