// The bitmap filters of PlaceObject3 and DefineButton2 (FILTERLIST): reading
// them, how far they grow what they are applied to, and applying them to a
// picture of an object drawn on its own.
#pragma once

#include <QImage>
#include <QMargins>
#include <cstdint>
#include <utility>
#include <vector>

#include "swf/USwfBits.h"

struct TSwfFilter {
  enum TKind : uint8_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
  };
  TKind Kind = Blur;
  // Blurs: the widths of the box, in stage pixels, and how many times it is
  // run. Shadows and bevels: their offset along the angle (radians, y down).
  double BlurX = 0, BlurY = 0;
  int Passes = 1;
  double Angle = 0, Distance = 0;
  double Strength = 1;
  bool Inner = false, Knockout = false, CompositeSource = true, OnTop = false;
  uint32_t Color = 0xff000000u;      // shadow, glow, the bevel's shadow: 0xAARRGGBB, straight
  uint32_t Highlight = 0xffffffffu;  // the bevel's highlight
  std::vector<std::pair<uint8_t, uint32_t>> Gradient;  // gradient glow and bevel: ratio, colour
  // Convolution: a MatrixX x MatrixY kernel, row by row.
  int MatrixX = 0, MatrixY = 0;
  float Divisor = 1, Bias = 0;
  std::vector<float> Kernel;
  uint32_t DefaultColor = 0;
  bool Clamp = true, PreserveAlpha = false;
  // Colour matrix: four rows of five, for red, green, blue and alpha from
  // straight red, green, blue, alpha (0..255) and a constant.
  float Matrix[20] = {};
};

using TSwfFilterList = std::vector<TSwfFilter>;

// Reads a FILTERLIST; throws ESwfParse for an unknown filter or one cut short.
TSwfFilterList ReadSwfFilterList(TSwfBits& bits);

// How many device pixels the filters add around what they are applied to,
// at `scale` device pixels per stage pixel.
QMargins SwfFilterGrowth(const TSwfFilterList& filters, double scale);

// Applies the filters in order to a premultiplied ARGB32 picture of one
// object whose content lies at least SwfFilterGrowth inside its edges.
// Distances and blur widths are multiplied by `scale`, the device pixels per
// stage pixel: a clip drawn at twice its size blurs twice as far, whatever
// the object's own transform is.
void ApplySwfFilters(QImage& image, const TSwfFilterList& filters, double scale);
