// Geometry, colour and point-packing helpers shared by the whole player.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/UGlobal.h"
#include "tests/support/PixelAsserts.h"

namespace {

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

struct HitCase {
  TRc Rc;
  int32_t X, Y;
  bool Inside;
};

}  // namespace

// Left and top edges belong to the rectangle, right and bottom edges do not.
TEST(GlobalRect, HitRuleAtEveryEdge) {
  const TRc rc{10, 20, 30, 40};  // x in [10, 40), y in [20, 60)
  const HitCase cases[] = {
      {rc, 10, 20, true},  {rc, 39, 59, true},  {rc, 25, 40, true},    {rc, 39, 20, true}, {rc, 10, 59, true},
      {rc, 40, 20, false}, {rc, 10, 60, false}, {rc, 40, 60, false},   {rc, 9, 20, false}, {rc, 10, 19, false},
      {rc, 39, 60, false}, {rc, 40, 59, false}, {rc, -10, -20, false},
  };
  for (const HitCase& c : cases) {
    EXPECT_EQ(c.Rc.Contains(c.X, c.Y), c.Inside) << "(" << c.X << ", " << c.Y << ")";
    EXPECT_EQ(PtInRc(c.Rc, TPt{c.X, c.Y}), c.Inside) << "(" << c.X << ", " << c.Y << ")";
  }
}

TEST(GlobalRect, EmptyAndNegativeRectanglesHoldNothing) {
  const HitCase cases[] = {
      {TRc{5, 5, 0, 10}, 5, 5, false},  {TRc{5, 5, 10, 0}, 5, 5, false},  {TRc{5, 5, 0, 0}, 5, 5, false},
      {TRc{5, 5, -3, 10}, 5, 5, false}, {TRc{5, 5, -3, 10}, 3, 5, false}, {TRc{5, 5, 10, -3}, 5, 3, false},
      {TRc{0, 0, 1, 1}, 0, 0, true},    {TRc{0, 0, 1, 1}, 1, 0, false},   {TRc{0, 0, 1, 1}, 0, 1, false},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(c.Rc.Contains(c.X, c.Y), c.Inside) << "rc {" << c.Rc.Left << ", " << c.Rc.Top << ", " << c.Rc.Width
                                                 << ", " << c.Rc.Height << "} at (" << c.X << ", " << c.Y << ")";
}

// Rectangles read from a movie can sit anywhere in the 32-bit range; Left + Width
// must not wrap around and turn a hit into a miss (or the other way round).
TEST(GlobalRect, NoWrapAroundNearTheIntegerLimits) {
  const HitCase cases[] = {
      {TRc{kMax32 - 1, 0, 10, 1}, kMax32, 0, true},
      {TRc{kMax32 - 1, 0, 10, 1}, kMax32 - 2, 0, false},
      {TRc{0, kMax32 - 1, 1, 10}, 0, kMax32, true},
      {TRc{kMax32, kMax32, kMax32, kMax32}, kMax32, kMax32, true},
      {TRc{kMin32, 0, kMax32, 1}, -2, 0, true},
      {TRc{kMin32, 0, kMax32, 1}, -1, 0, false},
      {TRc{kMin32, kMin32, 1, 1}, kMin32, kMin32, true},
      {TRc{kMin32, kMin32, 1, 1}, kMin32 + 1, kMin32, false},
      {TRc{10, 0, kMin32, 1}, 10, 0, false},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(c.Rc.Contains(c.X, c.Y), c.Inside) << "rc {" << c.Rc.Left << ", " << c.Rc.Top << ", " << c.Rc.Width
                                                 << ", " << c.Rc.Height << "} at (" << c.X << ", " << c.Y << ")";
}

TEST(GlobalColor, OpaqueForcesAlphaAndKeepsRgb) {
  EXPECT_TRUE(tvtest::ColorIs(ColorOpaque(0x00123456), 0xFF123456u));
  EXPECT_TRUE(tvtest::ColorIs(ColorOpaque(0x7F123456), 0xFF123456u));
  EXPECT_TRUE(tvtest::ColorIs(ColorOpaque(0x00000000), 0xFF000000u));
  EXPECT_TRUE(tvtest::ColorIs(ColorOpaque(0xFFFFFFFF), 0xFFFFFFFFu));
}

// Alpha is Trunc((100 - t) * 255 / 100), clamped to 255 for t <= 0 and 0 for
// t >= 100; whatever alpha the input carried is replaced.
TEST(GlobalColor, TransparencyPercentToAlpha) {
  struct Case {
    int32_t T;
    uint32_t Alpha;
  };
  const Case cases[] = {
      {kMin32, 255}, {-1, 255}, {0, 255}, {1, 252}, {10, 229}, {33, 170},   {50, 127},
      {75, 63},      {98, 5},   {99, 2},  {100, 0}, {101, 0},  {kMax32, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(tvtest::ColorIs(ColorWithTransparency(0x00A1B2C3, c.T), (c.Alpha << 24) | 0xA1B2C3u)) << "t = " << c.T;
    EXPECT_TRUE(tvtest::ColorIs(ColorWithTransparency(0xEEA1B2C3, c.T), (c.Alpha << 24) | 0xA1B2C3u)) << "t = " << c.T;
  }
}

TEST(GlobalColor, TransparencyNeverMakesAColourMoreOpaque) {
  uint32_t previous = 256;
  for (int32_t t = -5; t <= 105; ++t) {
    const uint32_t alpha = ColorWithTransparency(0x123456, t) >> 24;
    EXPECT_LE(alpha, previous) << "t = " << t;
    previous = alpha;
  }
}

TEST(GlobalPackedPoint, LayoutAndUnsignedReadBack) {
  struct Case {
    int32_t X, Y;
    uint32_t Packed;
    TPt Back;
  };
  const Case cases[] = {
      {300, 200, 0x012C00C8u, {300, 200}},
      {0, 0, 0x00000000u, {0, 0}},
      {65535, 65535, 0xFFFFFFFFu, {65535, 65535}},
      {1, 0, 0x00010000u, {1, 0}},
      {0, 1, 0x00000001u, {0, 1}},
      {300, -1, 0x012CFFFFu, {300, 65535}},
      {-1, 200, 0xFFFF00C8u, {65535, 200}},
      {-2, -2, 0xFFFEFFFEu, {65534, 65534}},
      // Only the lower 16 bits of Y are kept; its upper bits must not spill into X.
      {7, 0x10005, 0x00070005u, {7, 5}},
      {7, -65536, 0x00070000u, {7, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackPoint(c.X, c.Y), c.Packed) << "(" << c.X << ", " << c.Y << ")";
    EXPECT_EQ(UnpackPoint(c.Packed), c.Back) << tvtest::Hex(c.Packed);
  }
}
