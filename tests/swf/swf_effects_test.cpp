// Drawing faults and effects on clips built here tag by tag: PlaceObject3's
// optional fields, gradient records sharing one ratio, strokes that do not
// scale, smoothed bitmap fills at low quality, and the filters, blend modes,
// cached bitmaps and opaque backgrounds of PlaceObject3.
//
// Stages are 100 x 100 pixels drawn at 100 x 100 (one pixel is 20 twips)
// unless a case says otherwise; pixels are checked at chosen points.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "swf/USwfPlayer.h"
#include "tests/support/PixelAsserts.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swfb;
using tvtest::ColorNear;

constexpr int32_t P = 20;
constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu,
                   kBlack = 0xff000000u, kNone = 0x00000000u;

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

QImage Render(const TData& file, int w = 100, int h = 100, TSwfQuality q = TSwfQuality::High) {
  TSwfPlayer player;
  player.SetQuality(q);
  player.Load(file.data(), file.size());
  return player.Render(w, h);
}

TData OneFrame(const std::vector<std::pair<uint16_t, TData>>& tags, TRect stage = {0, 100 * P, 0, 100 * P}) {
  TSwf swf;
  swf.Stage = stage;
  for (const auto& [code, body] : tags) swf.Tags.Tag(code, body, body.size() >= 63);
  swf.Tags.ShowFrame().End();
  return swf.Build();
}

// PlaceObject3 with every optional field of its second flag byte.
struct TPlace3 {
  uint16_t Depth = 1;
  std::optional<uint16_t> CharId;
  std::optional<TMatrix> Matrix;
  std::optional<TCxform> Cxform;
  std::optional<std::string> ClassName;
  bool HasImage = false;
  std::vector<TData> Filters;  // each a whole FILTER record
  std::optional<uint8_t> BlendMode;
  std::optional<uint8_t> CacheAsBitmap;
  std::optional<bool> Visible;
  std::optional<uint32_t> Background;  // 0xAARRGGBB
};

TData Place3(const TPlace3& p) {
  TBytes b;
  const uint8_t flags = uint8_t((p.Cxform ? 8 : 0) | (p.Matrix ? 4 : 0) | (p.CharId ? 2 : 0));
  const uint8_t flags2 = uint8_t((p.Background ? 64 : 0) | (p.Visible ? 32 : 0) | (p.HasImage ? 16 : 0) |
                                 (p.ClassName ? 8 : 0) | (p.CacheAsBitmap ? 4 : 0) | (p.BlendMode ? 2 : 0) |
                                 (p.Filters.empty() ? 0 : 1));
  b.u8(flags).u8(flags2).u16(p.Depth);
  if (p.ClassName) b.str(*p.ClassName);
  if (p.CharId) b.u16(*p.CharId);
  if (p.Matrix) b.raw(Matrix(*p.Matrix));
  if (p.Cxform) b.raw(Cxform(*p.Cxform, true));
  if (!p.Filters.empty()) {
    b.u8(uint32_t(p.Filters.size()));
    for (const TData& f : p.Filters) b.raw(f);
  }
  if (p.BlendMode) b.u8(*p.BlendMode);
  if (p.CacheAsBitmap) b.u8(*p.CacheAsBitmap);
  if (p.Visible) b.u8(*p.Visible ? 1 : 0);
  if (p.Background) b.rgba(*p.Background);
  return b;
}

uint32_t Fixed(double v) { return uint32_t(int32_t(std::lround(v * 65536))); }
uint32_t Fixed8(double v) { return uint32_t(int32_t(std::lround(v * 256))) & 0xffffu; }

// FILTER records.
struct TShadowFlags {
  bool Inner = false, Knockout = false, Composite = true, OnTop = false;
  int Passes = 1;
};

TData ShadowFilter(uint8_t id, uint32_t argb, double blur, double angle, double distance, double strength,
                   const TShadowFlags& f) {
  TBytes b;
  b.u8(id).rgba(argb).u32(Fixed(blur)).u32(Fixed(blur));
  if (id == 0) b.u32(Fixed(angle)).u32(Fixed(distance));
  b.u16(Fixed8(strength));
  TBitWriter w;
  w.Flag(f.Inner).Flag(f.Knockout).Flag(f.Composite).UB(5, uint32_t(f.Passes));
  return b.raw(w.Take());
}
TData DropShadow(uint32_t argb, double blur, double angle, double distance, const TShadowFlags& f = {}) {
  return ShadowFilter(0, argb, blur, angle, distance, 1, f);
}
TData Glow(uint32_t argb, double blur, const TShadowFlags& f = {}) { return ShadowFilter(2, argb, blur, 0, 0, 1, f); }
TData Blur(double blur, int passes = 1) {
  return TBytes().u8(1).u32(Fixed(blur)).u32(Fixed(blur)).u8(uint32_t(passes) << 3);
}
TData Bevel(uint32_t light, uint32_t shadow, double blur, double angle, double distance, const TShadowFlags& f) {
  TBytes b;
  b.u8(3).rgba(light).rgba(shadow).u32(Fixed(blur)).u32(Fixed(blur)).u32(Fixed(angle)).u32(Fixed(distance)).u16(Fixed8(1));
  TBitWriter w;
  w.Flag(f.Inner).Flag(f.Knockout).Flag(f.Composite).Flag(f.OnTop).UB(4, uint32_t(f.Passes));
  return b.raw(w.Take());
}
// Gradient glow (4) or gradient bevel (7).
TData GradientFilter(uint8_t id, const std::vector<TStop>& stops, double blur, double angle, double distance,
                     const TShadowFlags& f) {
  TBytes b;
  b.u8(id).u8(uint32_t(stops.size()));
  for (const TStop& s : stops) b.rgba(s.Color);
  for (const TStop& s : stops) b.u8(s.Ratio);
  b.u32(Fixed(blur)).u32(Fixed(blur)).u32(Fixed(angle)).u32(Fixed(distance)).u16(Fixed8(1));
  TBitWriter w;
  w.Flag(f.Inner).Flag(f.Knockout).Flag(f.Composite).Flag(f.OnTop).UB(4, uint32_t(f.Passes));
  return b.raw(w.Take());
}
TBytes& Float(TBytes& b, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return b.u32(u);
}
TData ColorMatrixFilter(const std::vector<float>& m) {
  TBytes b;
  b.u8(6);
  for (float v : m) Float(b, v);
  return b;
}
TData Convolution(int w, int h, const std::vector<float>& kernel, float divisor, float bias, uint32_t fallback,
                  bool clamp, bool preserveAlpha) {
  TBytes b;
  b.u8(5).u8(uint32_t(w)).u8(uint32_t(h));
  Float(b, divisor);
  Float(b, bias);
  for (float v : kernel) Float(b, v);
  b.rgba(fallback).u8((clamp ? 2u : 0u) | (preserveAlpha ? 1u : 0u));
  return b;
}

}  // namespace

// --- placing ----------------------------------------------------------------

// A PlaceObject3 with HasImage and a character id but no class name flag
// holds no class name: the character id follows the depth directly.
TEST(SwfEffectsPlace, ImageFlagWithoutClassNameReadsTheCharacterId) {
  TPlace3 p;
  p.CharId = 1;
  p.Matrix = TMatrix::Translate(40 * P, 40 * P);
  p.HasImage = true;
  const QImage img = Render(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 20 * P, 20 * P)},
                                      {kPlaceObject3, Place3(p)}}));
  EXPECT_TRUE(ColorNear(img.pixel(50, 50), kRed, 2)) << Hex(img.pixel(50, 50));
  EXPECT_TRUE(ColorNear(img.pixel(20, 20), kNone, 0)) << Hex(img.pixel(20, 20));
}

// --- gradients --------------------------------------------------------------

// Records that share one ratio: each between the run's first and last
// takes one entry of the colour table after the first, and the last starts
// the blend to the next ratio from the shared ratio on. A linear gradient
// 256 pixels wide puts entry k at pixel column k.
TEST(SwfEffectsGradient, RecordsSharingARatioLeaveBandsOfOneEntry) {
  const TMatrix m = TMatrix::Scale(256.0 * P / 32768, 1, 128 * P, 0);
  const std::vector<TStop> stops = {{100, kRed}, {100, kGreen}, {100, kBlue}, {100, kWhite}, {200, kBlack}};
  TShapeWriter s(1, 0);
  s.Polygon(Box(0, 0, 256 * P, 10 * P), -1, 1);
  const TData shape = DefineShapeBody(1, {0, 256 * P, 0, 10 * P}, {GradientFill(kFillLinear, m, kSpreadPad, stops, true)},
                                      LineStyles({}, true), s.Finish());
  TPlace place;
  place.CharId = 1;
  const QImage img = Render(OneFrame({{kDefineShape3, shape}, {kPlaceObject2, PlaceObject2Body(place)}},
                                     {0, 256 * P, 0, 10 * P}),
                            256, 10);
  const uint32_t whiteToBlack3 = 0xff000000u | 0xf7f7f7u;  // 3 of the 100 ratios from white to black
  const struct {
    int X;
    uint32_t Color;
  } probes[] = {{90, kRed}, {100, kRed}, {101, kGreen}, {102, kBlue}, {103, whiteToBlack3}, {200, kBlack}};
  for (const auto& pr : probes) {
    SCOPED_TRACE(pr.X);
    EXPECT_TRUE(ColorNear(img.pixel(pr.X, 5), pr.Color, 3)) << Hex(img.pixel(pr.X, 5));
  }
}


// --- filters ----------------------------------------------------------------

namespace {

// A red 20 x 20 box at (40, 40) on the stage, placed with PlaceObject3 and
// the given filters; drawn at `side` x `side` pixels, the object scaled by
// `objectScale` about the stage's centre (the box then drawn 10 / objectScale
// across so that it covers the same pixels).
QImage Filtered(const std::vector<TData>& filters, int side = 100, double objectScale = 1) {
  const int32_t half = int32_t(std::lround(10 * P / objectScale));
  TPlace3 p;
  p.CharId = 1;
  p.Matrix = TMatrix::Scale(objectScale, objectScale, 50 * P, 50 * P);
  p.Filters = filters;
  return Render(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, -half, -half, half, half)}, {kPlaceObject3, Place3(p)}}),
                side, side);
}

struct TProbeCase {
  int X, Y;
  uint32_t Color;  // straight ARGB
  int Tolerance = 6;
};

void ExpectProbes(const QImage& img, const std::vector<TProbeCase>& probes) {
  for (const TProbeCase& pr : probes)
    EXPECT_TRUE(ColorNear(img.pixel(pr.X, pr.Y), pr.Color, pr.Tolerance))
        << "at (" << pr.X << ", " << pr.Y << "): " << Hex(img.pixel(pr.X, pr.Y));
}

uint32_t WithAlpha(uint32_t rgb, int alpha) { return uint32_t(alpha) << 24 | (rgb & 0xffffffu); }

}  // namespace

// Each filter on the box, probed across its left edge (x = 40) and around
// it. A blur of 5 pixels averages 5 pixels (2 on each side); a shadow moves
// along its angle; inner effects stay inside the box, knocked-out ones
// leave the box out; the bevel lights the edges towards its angle's light
// (top left at 45 degrees) and shades the far ones.
TEST(SwfEffectsFilter, EachFilterOnABox) {
  const double kDiagonal = M_PI / 4;
  TShadowFlags inner, knockout, hidden, innerBevel, fullBevel;
  inner.Inner = true;
  knockout.Knockout = true;
  hidden.Composite = false;
  innerBevel.Inner = true;
  fullBevel.OnTop = true;
  const uint32_t redGreen80 = 0xffcc3300u;  // a fifth of green over red
  const struct {
    const char* Name;
    std::vector<TData> Filters;
    std::vector<TProbeCase> Probes;
  } cases[] = {
      {"blur of 5",
       {Blur(5)},
       {{37, 50, kNone}, {38, 50, WithAlpha(kRed, 51)}, {39, 50, WithAlpha(kRed, 102)}, {41, 50, WithAlpha(kRed, 204)},
        {42, 50, kRed}, {50, 50, kRed}}},
      {"blur of 5 run twice", {Blur(5, 2)}, {{35, 50, kNone}, {36, 50, WithAlpha(kRed, 10)}, {50, 50, kRed}}},
      {"drop shadow 4 to the right",
       {DropShadow(kBlack, 0, 0, 4)},
       {{50, 50, kRed}, {62, 50, kBlack}, {63, 50, kBlack}, {64, 50, kNone}, {38, 50, kNone}}},
      {"knocked-out shadow", {DropShadow(kBlack, 0, 0, 4, knockout)}, {{50, 50, kNone}, {62, 50, kBlack}}},
      {"hidden object's shadow", {DropShadow(kBlack, 0, 0, 4, hidden)}, {{50, 50, kBlack}, {42, 50, kNone}}},
      {"inner shadow", {DropShadow(kBlack, 0, 0, 4, inner)}, {{41, 50, kBlack}, {43, 50, kBlack}, {45, 50, kRed}}},
      {"glow", {Glow(kGreen, 5)}, {{37, 50, kNone}, {38, 50, WithAlpha(kGreen, 51)}, {50, 50, kRed}}},
      {"inner glow", {Glow(kGreen, 5, inner)}, {{41, 50, redGreen80}, {50, 50, kRed}, {38, 50, kNone}}},
      {"inner bevel",
       {Bevel(kWhite, kBlack, 0, 0, 2, innerBevel)},
       {{40, 50, kWhite}, {41, 50, kWhite}, {42, 50, kRed}, {58, 50, kBlack}, {59, 50, kBlack}, {39, 50, kNone},
        {60, 50, kNone}}},
      {"outer bevel",
       {Bevel(kWhite, kBlack, 0, 0, 2, {})},
       {{38, 50, kWhite}, {39, 50, kWhite}, {37, 50, kNone}, {41, 50, kRed}, {60, 50, kBlack}, {61, 50, kBlack}}},
      {"full bevel", {Bevel(kWhite, kBlack, 0, 0, 2, fullBevel)}, {{39, 50, kWhite}, {40, 50, kWhite}, {59, 50, kBlack}}},
      {"bevel at 45 degrees lights the top left",
       {Bevel(kWhite, kBlack, 0, kDiagonal, 2, innerBevel)},
       {{40, 40, kWhite, 90}, {59, 59, kBlack, 90}, {50, 50, kRed}}},
      {"colour matrix swapping red and blue",
       {ColorMatrixFilter({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0})},
       {{50, 50, kBlue}, {38, 50, kNone}}},
      {"colour matrix adding green", {ColorMatrixFilter({1, 0, 0, 0, 0, 0, 1, 0, 0, 128, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})},
       {{50, 50, 0xffff8000u}}},
      {"gradient glow from clear to green",
       {GradientFilter(4, {{0, 0x0000ff00u}, {255, kGreen}}, 5, 0, 0, {})},
       {{37, 50, kNone}, {38, 50, WithAlpha(kGreen, 51), 10}, {50, 50, kRed}}},
      {"inner gradient bevel, white light and black shade",
       {GradientFilter(7, {{0, kWhite}, {128, 0x00ffffffu}, {255, kBlack}}, 0, 0, 2, innerBevel)},
       {{40, 50, kWhite}, {59, 50, kBlack}, {50, 50, kRed}, {38, 50, kNone}}},
      {"convolution taking the right neighbour",
       {Convolution(3, 1, {0, 0, 1}, 1, 0, 0, true, false)},
       {{39, 50, kRed}, {58, 50, kRed}, {59, 50, kNone}, {38, 50, kNone}}},
      {"convolution halving, with a bias",
       {Convolution(1, 1, {1}, 2, 64, 0, true, true)},
       {{50, 50, 0xffbf4040u}, {38, 50, kNone}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectProbes(Filtered(c.Filters), c.Probes);
  }
}

// Blur widths and distances are in stage pixels: drawn at twice the size,
// a blur of 5 runs 9 pixels (4 on each side) and a shadow moves 8; scaling
// the object itself changes neither.
TEST(SwfEffectsFilter, FiltersScaleWithTheStageNotWithTheObject) {
  {
    SCOPED_TRACE("stage drawn at 200 x 200");
    const QImage img = Filtered({Blur(5)}, 200);
    ExpectProbes(img, {{75, 100, kNone}, {76, 100, WithAlpha(kRed, 28)}, {84, 100, kRed}});
    const QImage shadow = Filtered({DropShadow(kBlack, 0, 0, 4)}, 200);
    ExpectProbes(shadow, {{127, 100, kBlack}, {128, 100, kNone}});
  }
  {
    SCOPED_TRACE("object scaled twice");
    ExpectProbes(Filtered({Blur(5)}, 100, 2), {{37, 50, kNone}, {38, 50, WithAlpha(kRed, 51)}, {42, 50, kRed}});
    ExpectProbes(Filtered({DropShadow(kBlack, 0, 0, 4)}, 100, 2), {{63, 50, kBlack}, {64, 50, kNone}});
  }
}

// --- blend modes ------------------------------------------------------------

namespace {

constexpr uint32_t kBackdrop = 0xff64963cu;  // 100, 150, 60
constexpr uint32_t kSource = 0xff3cc8fau;    // 60, 200, 250

// The backdrop box covers the left half of the stage; the source box, placed
// with the blend mode, covers (25, 25) to (75, 75): over the backdrop at
// x < 50 and over the white stage beyond.
QImage Blended(uint8_t mode) {
  TPlace back;
  back.Depth = 1;
  back.CharId = 1;
  TPlace3 src;
  src.Depth = 2;
  src.CharId = 2;
  src.BlendMode = mode;
  TSwf swf;
  swf.Tags.Tag(kSetBackgroundColor, TBytes().rgb(kWhite))
      .Tag(kDefineShape3, SolidBoxBody(1, kBackdrop, 0, 0, 50 * P, 100 * P), true)
      .Tag(kDefineShape3, SolidBoxBody(2, kSource, 25 * P, 25 * P, 75 * P, 75 * P), true)
      .Tag(kPlaceObject2, PlaceObject2Body(back))
      .Tag(kPlaceObject3, Place3(src))
      .ShowFrame()
      .End();
  return Render(swf.Build());
}

}  // namespace

// Each blend mode of the source (60, 200, 250) over the backdrop (100, 150,
// 60) and over the white stage. Alpha and erase need a parent drawn with the
// layer mode: without one they leave what is below as it is.
TEST(SwfEffectsBlend, EachModeOverAnObjectAndOverTheStage) {
  const struct {
    const char* Name;
    uint8_t Mode;
    uint32_t OverBackdrop, OverStage;
  } cases[] = {
      {"normal", 1, kSource, kSource},
      {"layer", 2, kSource, kSource},
      {"multiply", 3, 0xff18763bu, kSource},
      {"screen", 4, 0xff88e8fbu, kWhite},
      {"lighten", 5, 0xff64c8fau, kWhite},
      {"darken", 6, 0xff3c963cu, kSource},
      {"difference", 7, 0xff2832beu, 0xffc33705u},
      {"add", 8, 0xffa0ffffu, kWhite},
      {"subtract", 9, 0xff280000u, 0xffc33705u},
      {"invert", 10, 0xff9b69c3u, kBlack},
      {"alpha without a layer", 11, kBackdrop, kNone},
      {"erase without a layer", 12, kBackdrop, kNone},
      {"overlay", 13, 0xff2fd276u, kWhite},
      {"hard light", 14, 0xff2fd2f7u, 0xff78ffffu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage img = Blended(c.Mode);
    ExpectProbes(img, {{30, 50, c.OverBackdrop, 3}, {60, 50, c.OverStage, 3}, {10, 50, kBackdrop, 0}, {90, 50, kNone, 0}});
  }
}

// A sprite drawn with the layer mode holds the backdrop box and a box of
// half alpha over it with the alpha mode, or an opaque one with the erase
// mode: the sprite's own picture takes that box's alpha, or loses what it
// covers, and shows over the stage so.
TEST(SwfEffectsBlend, AlphaAndEraseInsideALayer) {
  const struct {
    const char* Name;
    uint8_t Mode;
    uint32_t Cover;    // the covering box's colour
    uint32_t Covered;  // the backdrop where the box covers it
  } cases[] = {
      {"alpha", 11, 0x80ffffffu, WithAlpha(kBackdrop, 128)},
      {"erase", 12, kWhite, kNone},
      {"erase with half alpha", 12, 0x80000000u, WithAlpha(kBackdrop, 127)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTags sprite;
    TPlace back;
    back.Depth = 1;
    back.CharId = 1;
    TPlace3 cover;
    cover.Depth = 2;
    cover.CharId = 2;
    cover.BlendMode = c.Mode;
    sprite.Tag(kPlaceObject2, PlaceObject2Body(back)).Tag(kPlaceObject3, Place3(cover)).ShowFrame().End();
    TPlace3 layer;
    layer.CharId = 3;
    layer.BlendMode = 2;
    TSwf swf;
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kBackdrop, 0, 0, 50 * P, 100 * P), true)
        .Tag(kDefineShape3, SolidBoxBody(2, c.Cover, 25 * P, 25 * P, 75 * P, 75 * P), true)
        .Tag(kDefineSprite, SpriteBody(3, sprite), true)
        .Tag(kPlaceObject3, Place3(layer))
        .ShowFrame()
        .End();
    const QImage img = Render(swf.Build());
    ExpectProbes(img, {{30, 50, c.Covered, 3}, {10, 50, kBackdrop, 0}, {60, 50, kNone, 0}});
  }
}

// --- opaque backgrounds and cached bitmaps ----------------------------------

// An opaque background fills the object's bounds under it: a sprite of two
// red boxes, (10, 10)-(20, 20) and (70, 70)-(80, 80), on blue.
TEST(SwfEffectsPlace, OpaqueBackgroundFillsTheBounds) {
  TShapeWriter w(1, 0);
  w.Polygon(Box(10 * P, 10 * P, 20 * P, 20 * P), -1, 1).Polygon(Box(70 * P, 70 * P, 80 * P, 80 * P), -1, 1);
  const TData shape =
      DefineShapeBody(1, {10 * P, 80 * P, 10 * P, 80 * P}, {SolidFill(kRed, true)}, LineStyles({}, true), w.Finish());
  TTags sprite;
  TPlace in;
  in.CharId = 1;
  sprite.Tag(kPlaceObject2, PlaceObject2Body(in)).ShowFrame().End();
  TPlace3 p;
  p.CharId = 2;
  p.Background = kBlue;
  const QImage img =
      Render(OneFrame({{kDefineShape3, shape}, {kDefineSprite, SpriteBody(2, sprite)}, {kPlaceObject3, Place3(p)}}));
  ExpectProbes(img, {{15, 15, kRed}, {75, 75, kRed}, {50, 50, kBlue}, {11, 78, kBlue}, {5, 5, kNone}, {85, 50, kNone}});
}

// A sprite cached as a bitmap draws as it does uncached, with or without a
// filter.
TEST(SwfEffectsPlace, CachedBitmapsDrawAsTheirUncachedSelves) {
  for (const bool glow : {false, true}) {
    SCOPED_TRACE(glow ? "with a glow" : "plain");
    auto clip = [&](bool cached) {
      TTags sprite;
      TPlace in;
      in.CharId = 1;
      sprite.Tag(kPlaceObject2, PlaceObject2Body(in)).ShowFrame().End();
      TPlace3 p;
      p.CharId = 2;
      if (cached) p.CacheAsBitmap = 1;
      if (glow) p.Filters = {Glow(kGreen, 5)};
      return OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 40 * P, 40 * P, 60 * P, 60 * P)},
                       {kDefineSprite, SpriteBody(2, sprite)},
                       {kPlaceObject3, Place3(p)}});
    };
    const QImage plain = Render(clip(false)), cached = Render(clip(true));
    EXPECT_EQ(cached, plain);
    EXPECT_TRUE(ColorNear(cached.pixel(50, 50), kRed, 2));
  }
}

// A filtered object is kept as a picture between frames only while nothing
// in it changes: a glowing sprite whose box moves on its second frame and
// turns white on its third (its bounds staying as they are), and whose own
// colour transform the main timeline changes on its fourth (red to blue,
// white to cyan, green to cyan), shows each change.
TEST(SwfEffectsFilter, KeptPicturesFollowChangesInside) {
  TTags sprite;
  TPlace in;
  in.CharId = 1;
  in.Matrix = TMatrix::Translate(0, 0);
  sprite.Tag(kPlaceObject2, PlaceObject2Body(in)).ShowFrame();
  TPlace move;
  move.Move = true;
  move.Matrix = TMatrix::Translate(40 * P, 0);
  sprite.Tag(kPlaceObject2, PlaceObject2Body(move)).ShowFrame();
  TCxform toWhite;
  toWhite.Add[1] = toWhite.Add[2] = 255;
  TPlace whiten;
  whiten.Move = true;
  whiten.Cxform = toWhite;
  sprite.Tag(kPlaceObject2, PlaceObject2Body(whiten)).Tag(kDoAction, TActions().Stop().Body()).ShowFrame().End();
  TPlace3 p;
  p.CharId = 2;
  p.Matrix = TMatrix::Translate(0, 40 * P);
  p.Filters = {Glow(kGreen, 5)};
  TSwf swf;
  swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 20 * P, 20 * P), true)
      .Tag(kDefineSprite, SpriteBody(2, sprite), true)
      .Tag(kPlaceObject3, Place3(p))
      .ShowFrame()
      .ShowFrame()
      .ShowFrame();
  TCxform toBlue;
  toBlue.Mult[0] = 0;
  toBlue.Add[2] = 255;
  TPlace3 recolour;
  recolour.Cxform = toBlue;
  TData body = Place3(recolour);
  body[0] |= 1;  // a move of the object at depth 1
  swf.Tags.Tag(kPlaceObject3, body).ShowFrame().End();
  const TData file = swf.Build();
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  ExpectProbes(player.Render(100, 100), {{10, 50, kRed}, {50, 50, kNone}});
  player.PlayFrame();
  ExpectProbes(player.Render(100, 100), {{10, 50, kNone}, {50, 50, kRed}, {38, 50, WithAlpha(kGreen, 51)}});
  player.PlayFrame();
  ExpectProbes(player.Render(100, 100), {{50, 50, kWhite}, {38, 50, WithAlpha(kGreen, 51)}});
  player.PlayFrame();
  // The colour transform colours the glow as well: a faded object's shadow
  // fades with it.
  ExpectProbes(player.Render(100, 100), {{50, 50, 0xff00ffffu}, {10, 50, kNone}, {38, 50, WithAlpha(0xff00ffffu, 51)}});
}

// The records of a DefineButton2 carry filters and blend modes of their own:
// the up state's glowing box glows, its multiplied one multiplies with the
// white stage and with the box below it.
TEST(SwfEffectsFilter, ButtonRecordsDrawTheirFiltersAndBlendModes) {
  TButtonRecord glowing = ButtonRecord(kStateUp, 1, 1);
  glowing.Filters = {Glow(kGreen, 5)};
  TButtonRecord below = ButtonRecord(kStateUp, 2, 2, TMatrix::Translate(0, 40 * P));
  TButtonRecord multiplied = ButtonRecord(kStateUp, 3, 3, TMatrix::Translate(0, 40 * P));
  multiplied.BlendMode = 3;
  TPlace place;
  place.CharId = 10;
  const QImage img = Render(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 40 * P, 0, 60 * P, 20 * P)},
                                      {kDefineShape3, SolidBoxBody(2, kBackdrop, 0, 0, 50 * P, 20 * P)},
                                      {kDefineShape3, SolidBoxBody(3, kSource, 25 * P, 0, 75 * P, 20 * P)},
                                      {kDefineButton2, DefineButton2Body(10, {glowing, below, multiplied})},
                                      {kPlaceObject2, PlaceObject2Body(place)}}));
  ExpectProbes(img, {{50, 10, kRed}, {38, 10, WithAlpha(kGreen, 51)}, {30, 50, 0xff18763bu, 3}, {60, 50, kSource, 3}});
}
