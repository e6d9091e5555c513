// Shapes: fill and line styles, the edge records of DefineShape 1-4, morph
// shapes, and their conversion into painter paths, done once per character.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <cstdint>
#include <functional>
#include <vector>

#include "swf/USwfBits.h"

class QPainter;

enum class TSwfFillKind : uint8_t { Solid, Linear, Radial, Focal, Bitmap };

struct TSwfGradStop {
  float Ratio = 0;  // 0..1
  uint32_t Color = 0;  // 0xAARRGGBB, straight alpha
};

struct TSwfFillStyle {
  TSwfFillKind Kind = TSwfFillKind::Solid;
  uint32_t Color = 0xff000000u;
  TSwfMatrix Matrix;  // gradient or bitmap space to shape space
  std::vector<TSwfGradStop> Stops;
  uint8_t Spread = 0;  // 0 pad, 1 reflect, 2 repeat
  bool LinearRgb = false;  // colours blend in linear RGB, not sRGB
  float Focal = 0;     // -1..1 along the gradient's x axis
  uint16_t BitmapId = 0;
  bool Repeat = true, Smooth = true;
};

struct TSwfLineStyle {
  int32_t Width = 20;  // twips
  uint32_t Color = 0xff000000u;
  uint8_t StartCap = 0, EndCap = 0, Join = 0;  // caps: 0 round, 1 none, 2 square; joins: 0 round, 1 bevel, 2 miter
  float MiterLimit = 3;
  bool NoClose = false;
  bool NoHScale = false, NoVScale = false;  // the width ignores the object's horizontal / vertical scale
  bool HasFill = false;
  TSwfFillStyle Fill;
};

// One edge with absolute end points; styles are 1-based indices into the
// group's arrays, 0 for none.
struct TSwfEdge {
  int32_t X0 = 0, Y0 = 0, CX = 0, CY = 0, X1 = 0, Y1 = 0;
  bool Curve = false;
  uint32_t Fill0 = 0, Fill1 = 0, Line = 0;
};

// The edges drawn with one set of style arrays; a shape starts a new group
// each time it brings new styles.
struct TSwfShapeGroup {
  std::vector<TSwfFillStyle> Fills;
  std::vector<TSwfLineStyle> Lines;
  std::vector<TSwfEdge> Edges;
};

struct TSwfShapeGeometry {
  std::vector<TSwfShapeGroup> Groups;
  bool WindingFill = false;
};

// The drawable form: one path per fill style and per line style.
struct TSwfShapeDraw {
  struct TFill {
    QPainterPath Path;
    TSwfFillStyle Style;
  };
  struct TLine {
    QPainterPath Path;
    TSwfLineStyle Style;
  };
  struct TGroup {
    std::vector<TFill> Fills;
    std::vector<TLine> Lines;
  };
  std::vector<TGroup> Groups;
  // Everything the fills cover, for clip layers.
  QPainterPath Coverage() const;
};

// Shape tags 2, 22, 32, 83 after the character id: bounds, styles, records.
TSwfShapeGeometry ReadDefineShape(TSwfBits& bits, int version);
// A glyph or a morph edge list: fill and line bit counts, then records
// without styles.
TSwfShapeGeometry ReadStylelessShape(TSwfBits& bits, int version);
TSwfShapeDraw BuildShapeDraw(const TSwfShapeGeometry& geometry);
// All edges of a styleless shape in drawing order, for glyphs.
QPainterPath BuildOutlinePath(const TSwfShapeGeometry& geometry);

// DefineMorphShape 1 and 2 after the character id.
struct TSwfMorphShape {
  std::vector<TSwfFillStyle> StartFills, EndFills;
  std::vector<TSwfLineStyle> StartLines, EndLines;
  TSwfShapeGeometry Start;  // one group, style indices into the arrays above
  std::vector<TSwfEdge> EndEdges;
  // The shape at ratio 0..1.
  TSwfShapeGeometry At(float t) const;
};
TSwfMorphShape ReadDefineMorphShape(TSwfBits& bits, int version);

// What drawing needs from the rest of the clip.
struct TSwfDrawContext {
  std::function<const QImage*(uint16_t)> Bitmap;  // premultiplied pictures by character id
  TSwfCxform Cxform;
  bool Smoothing = true;  // pictures may be smoothed where they ask for it
  bool SmoothFills = true;  // bitmap fills may be smoothed (not in files of version 7 and lower)
  double StageScale = 1.0 / 20;  // stage twips to device pixels, for strokes that do not scale
};

// Draws with the painter's current transform mapping shape twips to pixels.
void DrawShape(QPainter& p, const TSwfShapeDraw& shape, const TSwfDrawContext& ctx);

// A copy of a premultiplied picture with a colour transform applied.
QImage ApplyCxform(const QImage& premultiplied, const TSwfCxform& cx);

// Draws a picture at a point through the painter's transform. Scaled with a
// flip, the painter reads far outside a picture whose device rectangle holds
// no pixel centre of the device; it samples pixel centres, so such a picture
// shows nothing and is left out.
void DrawPicture(QPainter& p, const QPointF& at, const QImage& img);
