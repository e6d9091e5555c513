#include "swf/USwfShape.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

constexpr size_t kMaxEdges = 1 << 20;
constexpr size_t kMaxGroups = 1 << 16;

// Counts are checked against what the tag can still hold before anything is
// reserved; every style takes at least one byte and every edge six bits.
void CheckCount(const TSwfBits& bits, size_t count, size_t minBytesEach) {
  if (count * minBytesEach > bits.Remaining()) throw ESwfParse("a style count exceeds the tag");
}

TSwfFillStyle ReadFillStyle(TSwfBits& bits, int version) {
  TSwfFillStyle f;
  const uint8_t type = bits.U8();
  switch (type) {
    case 0x00:
      f.Kind = TSwfFillKind::Solid;
      f.Color = version >= 3 ? bits.RGBA() : bits.RGB();
      break;
    case 0x10:
    case 0x12:
    case 0x13: {
      f.Kind = type == 0x10 ? TSwfFillKind::Linear : type == 0x12 ? TSwfFillKind::Radial : TSwfFillKind::Focal;
      f.Matrix = bits.Matrix();
      f.Spread = uint8_t(bits.UB(2));
      f.LinearRgb = bits.UB(2) == 1;
      const int n = int(bits.UB(4));
      for (int i = 0; i < n; ++i) {
        TSwfGradStop s;
        s.Ratio = bits.U8() / 255.0f;
        s.Color = version >= 3 ? bits.RGBA() : bits.RGB();
        f.Stops.push_back(s);
      }
      if (type == 0x13) f.Focal = std::clamp(bits.S16() / 256.0f, -1.0f, 1.0f);
      break;
    }
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      f.Kind = TSwfFillKind::Bitmap;
      f.BitmapId = bits.U16();
      f.Matrix = bits.Matrix();
      f.Repeat = type == 0x40 || type == 0x42;
      f.Smooth = type == 0x40 || type == 0x41;
      break;
    default:
      throw ESwfParse("unknown fill style type " + std::to_string(type));
  }
  return f;
}

std::vector<TSwfFillStyle> ReadFillStyles(TSwfBits& bits, int version) {
  size_t n = bits.U8();
  if (n == 0xff && version >= 2) n = bits.U16();
  CheckCount(bits, n, 1);
  std::vector<TSwfFillStyle> v;
  v.reserve(n);
  for (size_t i = 0; i < n; ++i) v.push_back(ReadFillStyle(bits, version));
  return v;
}

std::vector<TSwfLineStyle> ReadLineStyles(TSwfBits& bits, int version) {
  size_t n = bits.U8();
  if (n == 0xff) n = bits.U16();
  CheckCount(bits, n, 3);
  std::vector<TSwfLineStyle> v;
  v.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    TSwfLineStyle l;
    l.Width = bits.U16();
    if (version >= 4) {
      l.StartCap = uint8_t(bits.UB(2));
      l.Join = uint8_t(bits.UB(2));
      l.HasFill = bits.Flag();
      l.NoHScale = bits.Flag();
      l.NoVScale = bits.Flag();
      bits.UB(1);  // pixel hinting
      bits.UB(5);
      l.NoClose = bits.Flag();
      l.EndCap = uint8_t(bits.UB(2));
      if (l.Join == 2) l.MiterLimit = bits.U16() / 256.0f;
      if (l.HasFill) {
        l.Fill = ReadFillStyle(bits, version);
        l.Color = l.Fill.Kind == TSwfFillKind::Solid ? l.Fill.Color : 0xff000000u;
      } else {
        l.Color = bits.RGBA();
      }
    } else {
      l.Color = version >= 3 ? bits.RGBA() : bits.RGB();
    }
    v.push_back(l);
  }
  return v;
}

// Reads shape records into geometry.Groups, starting in the last group.
// New styles are only allowed where the shape carries styles.
void ReadRecords(TSwfBits& bits, int version, bool withStyles, TSwfShapeGeometry& g) {
  int fillBits = int(bits.UB(4)), lineBits = int(bits.UB(4));
  // Positions are kept within +-2^30 twips (far beyond any stage), so that
  // sums of hostile deltas never overflow.
  auto keep = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
  int32_t x = 0, y = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  // Each edge takes at least 6 bits, so the tag bounds the edges; the
  // limits below bound what a small tag can make us hold.
  size_t edges = 0;
  while (true) {
    const bool isEdge = bits.Flag();
    if (!isEdge) {
      const uint32_t flags = bits.UB(5);
      if (flags == 0) break;
      const bool newStyles = flags & 16, lineStyle = flags & 8, fillStyle1 = flags & 4, fillStyle0 = flags & 2,
                 moveTo = flags & 1;
      if (moveTo) {
        const int n = int(bits.UB(5));
        x = keep(bits.SB(n));
        y = keep(bits.SB(n));
      }
      if (fillStyle0) fill0 = bits.UB(fillBits);
      if (fillStyle1) fill1 = bits.UB(fillBits);
      if (lineStyle) line = bits.UB(lineBits);
      if (newStyles) {
        if (!withStyles || version < 2) throw ESwfParse("new styles where none are allowed");
        if (g.Groups.size() >= kMaxGroups) throw ESwfParse("the shape brings new styles too often");
        TSwfShapeGroup group;
        group.Fills = ReadFillStyles(bits, version);
        group.Lines = ReadLineStyles(bits, version);
        fillBits = int(bits.UB(4));
        lineBits = int(bits.UB(4));
        g.Groups.push_back(std::move(group));
        // The styles this record chose belong to the new arrays; the others
        // pointed into the old ones.
        if (!fillStyle0) fill0 = 0;
        if (!fillStyle1) fill1 = 0;
        if (!lineStyle) line = 0;
      }
      continue;
    }
    TSwfEdge e;
    e.X0 = x;
    e.Y0 = y;
    e.Fill0 = fill0;
    e.Fill1 = fill1;
    e.Line = line;
    const bool straight = bits.Flag();
    const int n = int(bits.UB(4)) + 2;
    if (straight) {
      int64_t dx = 0, dy = 0;
      if (bits.Flag()) {
        dx = bits.SB(n);
        dy = bits.SB(n);
      } else if (bits.Flag()) {
        dy = bits.SB(n);
      } else {
        dx = bits.SB(n);
      }
      x = keep(x + dx);
      y = keep(y + dy);
      e.CX = int32_t((int64_t(e.X0) + x) / 2);
      e.CY = int32_t((int64_t(e.Y0) + y) / 2);
    } else {
      e.Curve = true;
      e.CX = keep(int64_t(x) + bits.SB(n));
      e.CY = keep(int64_t(y) + bits.SB(n));
      x = keep(int64_t(e.CX) + bits.SB(n));
      y = keep(int64_t(e.CY) + bits.SB(n));
    }
    e.X1 = x;
    e.Y1 = y;
    if (++edges > kMaxEdges) throw ESwfParse("the shape has more than a million edges");
    g.Groups.back().Edges.push_back(e);
  }
}

uint64_t PointKey(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }

void AddEdge(QPainterPath& path, const TSwfEdge& e, bool reversed) {
  if (!e.Curve) {
    path.lineTo(reversed ? e.X0 : e.X1, reversed ? e.Y0 : e.Y1);
  } else if (reversed) {
    path.quadTo(e.CX, e.CY, e.X0, e.Y0);
  } else {
    path.quadTo(e.CX, e.CY, e.X1, e.Y1);
  }
}

// Joins the edges bounding one fill into closed contours: an edge with the
// fill on its right (fill1) runs forwards, one with it on its left (fill0)
// backwards, so every contour runs the same way round its area.
QPainterPath FillPath(const std::vector<TSwfEdge>& edges, const std::vector<std::pair<uint32_t, bool>>& parts,
                      bool winding) {
  QPainterPath path;
  path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
  auto start = [&](size_t i) {
    const TSwfEdge& e = edges[parts[i].first];
    return parts[i].second ? PointKey(e.X1, e.Y1) : PointKey(e.X0, e.Y0);
  };
  auto finish = [&](size_t i) {
    const TSwfEdge& e = edges[parts[i].first];
    return parts[i].second ? PointKey(e.X0, e.Y0) : PointKey(e.X1, e.Y1);
  };
  std::unordered_multimap<uint64_t, size_t> byStart;
  byStart.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) byStart.emplace(start(i), i);
  std::vector<bool> used(parts.size(), false);
  for (size_t first = 0; first < parts.size(); ++first) {
    if (used[first]) continue;
    const uint64_t origin = start(first);
    path.moveTo(double(int32_t(origin >> 32)), double(int32_t(origin & 0xffffffffu)));
    size_t cur = first;
    while (true) {
      used[cur] = true;
      AddEdge(path, edges[parts[cur].first], parts[cur].second);
      const uint64_t end = finish(cur);
      if (end == origin) break;
      // Entries are dropped once used, so that each is looked at once.
      size_t next = SIZE_MAX;
      auto range = byStart.equal_range(end);
      for (auto it = range.first; it != range.second;) {
        if (used[it->second]) {
          it = byStart.erase(it);
          continue;
        }
        next = it->second;
        break;
      }
      if (next == SIZE_MAX) break;
      cur = next;
    }
    path.closeSubpath();
  }
  return path;
}

// The edges of one line style, in drawing order, as connected strokes.
QPainterPath LinePath(const std::vector<TSwfEdge>& edges, const std::vector<uint32_t>& indices, bool noClose) {
  QPainterPath path;
  bool open = false;
  int32_t sx = 0, sy = 0, lx = 0, ly = 0;
  size_t count = 0;
  auto finishSubpath = [&]() {
    if (open && count > 1 && lx == sx && ly == sy && !noClose) path.closeSubpath();
  };
  for (uint32_t i : indices) {
    const TSwfEdge& e = edges[i];
    if (!open || e.X0 != lx || e.Y0 != ly) {
      finishSubpath();
      path.moveTo(e.X0, e.Y0);
      sx = e.X0;
      sy = e.Y0;
      count = 0;
      open = true;
    }
    AddEdge(path, e, false);
    lx = e.X1;
    ly = e.Y1;
    ++count;
  }
  finishSubpath();
  return path;
}

uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = float((a >> shift) & 255), cb = float((b >> shift) & 255);
    r |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return r;
}

double Lerp(double a, double b, float t) { return a + (b - a) * t; }

TSwfMatrix LerpMatrix(const TSwfMatrix& a, const TSwfMatrix& b, float t) {
  TSwfMatrix m;
  m.ScaleX = Lerp(a.ScaleX, b.ScaleX, t);
  m.ScaleY = Lerp(a.ScaleY, b.ScaleY, t);
  m.RotateSkew0 = Lerp(a.RotateSkew0, b.RotateSkew0, t);
  m.RotateSkew1 = Lerp(a.RotateSkew1, b.RotateSkew1, t);
  m.TranslateX = Lerp(a.TranslateX, b.TranslateX, t);
  m.TranslateY = Lerp(a.TranslateY, b.TranslateY, t);
  return m;
}

TSwfFillStyle LerpFill(const TSwfFillStyle& a, const TSwfFillStyle& b, float t) {
  TSwfFillStyle f = a;
  f.Color = LerpColor(a.Color, b.Color, t);
  f.Matrix = LerpMatrix(a.Matrix, b.Matrix, t);
  for (size_t i = 0; i < f.Stops.size() && i < b.Stops.size(); ++i) {
    f.Stops[i].Ratio = float(Lerp(a.Stops[i].Ratio, b.Stops[i].Ratio, t));
    f.Stops[i].Color = LerpColor(a.Stops[i].Color, b.Stops[i].Color, t);
  }
  f.Focal = float(Lerp(a.Focal, b.Focal, t));
  return f;
}

// A morph fill style: start and end in one record.
void ReadMorphFill(TSwfBits& bits, TSwfFillStyle& s, TSwfFillStyle& e) {
  const uint8_t type = bits.U8();
  switch (type) {
    case 0x00:
      s.Kind = e.Kind = TSwfFillKind::Solid;
      s.Color = bits.RGBA();
      e.Color = bits.RGBA();
      break;
    case 0x10:
    case 0x12:
    case 0x13: {
      s.Kind = e.Kind = type == 0x10 ? TSwfFillKind::Linear : type == 0x12 ? TSwfFillKind::Radial : TSwfFillKind::Focal;
      s.Matrix = bits.Matrix();
      e.Matrix = bits.Matrix();
      const uint8_t flags = bits.U8();
      s.Spread = e.Spread = uint8_t((flags >> 6) & 3);
      s.LinearRgb = e.LinearRgb = ((flags >> 4) & 3) == 1;
      const int n = flags & 15;
      for (int i = 0; i < n; ++i) {
        TSwfGradStop a, b;
        a.Ratio = bits.U8() / 255.0f;
        a.Color = bits.RGBA();
        b.Ratio = bits.U8() / 255.0f;
        b.Color = bits.RGBA();
        s.Stops.push_back(a);
        e.Stops.push_back(b);
      }
      if (type == 0x13) {
        s.Focal = std::clamp(bits.S16() / 256.0f, -1.0f, 1.0f);
        e.Focal = std::clamp(bits.S16() / 256.0f, -1.0f, 1.0f);
      }
      break;
    }
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      s.Kind = e.Kind = TSwfFillKind::Bitmap;
      s.BitmapId = e.BitmapId = bits.U16();
      s.Matrix = bits.Matrix();
      e.Matrix = bits.Matrix();
      s.Repeat = e.Repeat = type == 0x40 || type == 0x42;
      s.Smooth = e.Smooth = type == 0x40 || type == 0x41;
      break;
    default:
      throw ESwfParse("unknown morph fill style type " + std::to_string(type));
  }
}

double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double ToSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// A colour part way from c0 to c1, blended in sRGB or in linear RGB.
uint32_t MixColor(uint32_t c0, uint32_t c1, double t, bool linear) {
  uint32_t out = uint32_t(std::lround(((c0 >> 24) + (double(c1 >> 24) - (c0 >> 24)) * t))) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    double a = ((c0 >> shift) & 255) / 255.0, b = ((c1 >> shift) & 255) / 255.0;
    if (linear) a = ToLinear(a), b = ToLinear(b);
    double v = a + (b - a) * t;
    if (linear) v = ToSrgb(v);
    out |= uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)) << shift;
  }
  return out;
}

// A gradient blended in linear RGB: the painter blends stops in sRGB, so
// the way between two stops is laid down as short sRGB steps.
void AddLinearRgbSteps(QGradientStops& stops, double r0, uint32_t c0, double r1, uint32_t c1) {
  constexpr int kSteps = 64;
  if (r1 <= r0) return;
  for (int k = 1; k < kSteps; ++k) {
    const double t = double(k) / kSteps;
    stops.append({r0 + (r1 - r0) * t, QColor::fromRgba(MixColor(c0, c1, t, true))});
  }
}

// The painter's stops for a gradient's records, laid down as a Flash player
// fills its table of colours: from the first record's ratio on, each record
// fills the ratios after those filled so far up to its own, blending from
// its predecessor (at the predecessor's own ratio) to itself; a record
// whose ratio is not beyond what is filled fills nothing, except in a run
// of records that share one ratio: there each record between the run's
// first and last takes the one entry after those filled, a band of one
// ratio, and the last of the run starts the blend to the next ratio (from
// the run's ratio, over the entries after the bands). Where a record takes
// over with another colour than the one reached, the colour changes in one
// step (the new stop a hair after the old). Beyond the last ratio filled
// comes the last record's colour.
QGradientStops GradientStops(const std::vector<TSwfGradStop>& records, const TSwfCxform& cx, bool linear) {
  constexpr double kHair = 1.0 / 4096;  // far below the 1/255 between ratios
  QGradientStops stops;
  if (records.empty()) return stops;
  double filled = records[0].Ratio;
  uint32_t reached = cx.Apply(records[0].Color);
  stops.append({filled, QColor::fromRgba(reached)});
  auto stepTo = [&](uint32_t color) {
    if (color == reached) return false;
    stops.append({filled + kHair, QColor::fromRgba(color)});
    return true;
  };
  constexpr double kOneRatio = 1.0 / 255;
  for (size_t i = 1; i < records.size(); ++i) {
    const double a = records[i - 1].Ratio, b = records[i].Ratio;
    if (b <= filled) {
      const bool inRun = b == a && i + 1 < records.size() && records[i + 1].Ratio == b;
      if (inRun && filled + kOneRatio <= 1.0 + kHair) {
        const uint32_t band = cx.Apply(records[i].Color);
        stepTo(band);
        filled = std::min(1.0, filled + kOneRatio);
        stops.append({filled, QColor::fromRgba(band)});
        reached = band;
      }
      continue;
    }
    const uint32_t ca = cx.Apply(records[i - 1].Color), cb = cx.Apply(records[i].Color);
    // The predecessor lies at or before what is filled.
    const uint32_t start = a >= filled ? ca : MixColor(ca, cb, (filled - a) / (b - a), linear);
    const double from = stepTo(start) ? filled + kHair : filled;
    if (linear) AddLinearRgbSteps(stops, from, start, b, cb);
    stops.append({b, QColor::fromRgba(cb)});
    filled = b;
    reached = cb;
  }
  const uint32_t last = cx.Apply(records.back().Color);
  if (filled + kHair <= 1.0 && stepTo(last)) stops.append({1.0, QColor::fromRgba(last)});
  return stops;
}

constexpr double kLastRatio = 255, kTableEntries = 256;
constexpr uint8_t kSpreadPad = 0, kSpreadReflect = 1, kSpreadRepeat = 2;
// Half the side of the gradient square, in gradient units.
constexpr double kGradientHalf = 16384;

QBrush MakeBrush(const TSwfFillStyle& f, const TSwfCxform& cx) {
  if (f.Kind == TSwfFillKind::Solid) return QBrush(QColor::fromRgba(cx.Apply(f.Color)));
  QGradientStops stops = GradientStops(f.Stops, cx, f.LinearRgb);
  if (stops.isEmpty()) return QBrush(Qt::NoBrush);
  // The colours of ratios 0..255 make a table of 256 entries across the
  // gradient square, each entry's colour at the middle of its 1/256 and
  // blended between neighbouring middles: ratio r lies at (r + 0.5) / 256
  // of the square, and the first and last half entries keep the end colours.
  for (QGradientStop& stop : stops) stop.first = (stop.first * kLastRatio + 0.5) / kTableEntries;
  auto finish = [&](QGradient& g) {
    g.setStops(stops);
    g.setSpread(f.Spread == kSpreadReflect  ? QGradient::ReflectSpread
                : f.Spread == kSpreadRepeat ? QGradient::RepeatSpread
                                            : QGradient::PadSpread);
    QBrush b(g);
    b.setTransform(f.Matrix.ToQt());
    return b;
  };
  // Qt's raster engine spreads a gradient's length over 1023 steps of its
  // colour table but repeats and reflects the table every 1024 steps, so a
  // repeated or reflected gradient would come out 1/1023 longer than the
  // gradient square; the square is drawn that much shorter to make up for it.
  constexpr double kQtTableSteps = 1024;
  const double half = f.Spread == kSpreadPad ? kGradientHalf : kGradientHalf * (kQtTableSteps - 1) / kQtTableSteps;
  if (f.Kind == TSwfFillKind::Linear) {
    QLinearGradient g(-kGradientHalf, 0, 2 * half - kGradientHalf, 0);
    return finish(g);
  }
  QRadialGradient g(QPointF(0, 0), half, QPointF(f.Kind == TSwfFillKind::Focal ? f.Focal * half : 0, 0));
  return finish(g);
}

// How far a clipped picture's edges are drawn on, in picture pixels.
constexpr int kMaxEdgeReach = 1024;

// The picture with its outermost rows and columns repeated outwards; null
// when that would be too large.
QImage ExtendEdges(const QImage& img, int left, int top, int right, int bottom) {
  const int64_t w = int64_t(img.width()) + left + right, h = int64_t(img.height()) + top + bottom;
  if (img.isNull() || w * h > (int64_t(1) << 24)) return QImage();
  QImage out(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  const QImage src = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < src.height(); ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
    auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y + top));
    std::fill(d, d + left, s[0]);
    std::copy(s, s + src.width(), d + left);
    std::fill(d + left + src.width(), d + w, s[src.width() - 1]);
  }
  for (int y = 0; y < top; ++y) std::memcpy(out.scanLine(y), out.constScanLine(top), size_t(w) * 4);
  for (int y = top + src.height(); y < h; ++y)
    std::memcpy(out.scanLine(y), out.constScanLine(top + src.height() - 1), size_t(w) * 4);
  return out;
}

// The pen width that Flash never goes below: one device pixel.
double DeviceScale(const QTransform& t) { return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())); }

// Strokes a path. Without anti-aliasing the stroke's outline is filled, so
// that a line covers the pixels whose centres it covers, as areas do: Qt
// would draw thin pens as stepped lines that also take the pixels of their
// ends and corners.
void StrokePath(QPainter& p, const QPainterPath& path, const QPen& pen) {
  if (p.testRenderHint(QPainter::Antialiasing)) {
    p.strokePath(path, pen);
    return;
  }
  QPainterPathStroker stroker(pen);
  // A cosmetic pen's width is in device pixels: it is stroked there.
  const QTransform t = p.transform();
  const QPainterPath outline = pen.isCosmetic() ? stroker.createStroke(t.map(path)) : t.map(stroker.createStroke(path));
  QBrush brush = pen.brush();
  brush.setTransform(brush.transform() * t);
  p.save();
  p.resetTransform();
  QPainterPath filled = outline;
  filled.setFillRule(Qt::WindingFill);
  p.fillPath(filled, brush);
  p.restore();
}

// A gradient's table of 256 premultiplied colours, entry r the colour of
// ratio r as GradientStops lays the records down.
std::array<uint32_t, 256> GradientTable(const QGradientStops& stops) {
  std::array<uint32_t, 256> table{};
  size_t k = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const double at = double(i) / kLastRatio;
    while (k + 1 < size_t(stops.size()) && stops[qsizetype(k + 1)].first <= at) ++k;
    QColor c = stops[qsizetype(k)].second;
    if (k + 1 < size_t(stops.size()) && stops[qsizetype(k)].first <= at) {
      const QGradientStop &a = stops[qsizetype(k)], &b = stops[qsizetype(k + 1)];
      const double t = b.first > a.first ? (at - a.first) / (b.first - a.first) : 0;
      c = QColor::fromRgba(MixColor(a.second.rgba(), b.second.rgba(), t, false));
    }
    table[i] = qPremultiply(c.rgba());
  }
  return table;
}

// Where in the gradient's table (0..1 across the square, or from the
// centre out to the circle) a point of the gradient square lies, before the
// spread; focal gradients measure along the ray from their focal point.
double GradientPosition(TSwfFillKind kind, double focal, double gx, double gy) {
  if (kind == TSwfFillKind::Linear) return (gx + kGradientHalf) / (2 * kGradientHalf);
  const double x = gx / kGradientHalf, y = gy / kGradientHalf;
  if (kind == TSwfFillKind::Radial || focal == 0) return std::hypot(x, y);
  // The point lies at t of the way from the focal point F to the circle:
  // |F + (P - F) / t| = 1.
  const double dx = x - focal, dy = y;
  const double dd = dx * dx + dy * dy, fd = focal * dx;
  const double root = fd * fd - dd * (focal * focal - 1);
  const double denominator = std::sqrt(std::max(0.0, root)) - fd;
  return denominator > 0 ? dd / denominator : (dd > 0 ? 1e9 : 0);
}

// Fills a path with a gradient computed pixel by pixel as a Flash player
// does: the position of each pixel's centre in the gradient square, spread
// by padding, reflecting or repeating, picks a place in the table of 256
// colours, each entry's colour at the middle of its 1/256 and blended
// between neighbouring middles. False where the gradient's matrix cannot
// be inverted or the area is too large to hold as a picture: the painter's
// own gradient fills it then.
bool FillGradient(QPainter& p, const QPainterPath& path, const TSwfFillStyle& f, const TSwfCxform& cx) {
  const QGradientStops stops = GradientStops(f.Stops, cx, f.LinearRgb);
  if (stops.isEmpty()) return true;
  bool invertible = false;
  const QTransform toGradient = (f.Matrix.ToQt() * p.transform()).inverted(&invertible);
  if (!invertible) return false;
  const QPainterPath device = p.transform().map(path);
  QRect area = device.boundingRect().toAlignedRect() & QRect(0, 0, p.device()->width(), p.device()->height());
  p.save();
  p.resetTransform();
  if (p.hasClipping()) area &= p.clipBoundingRect().toAlignedRect();
  if (area.isEmpty()) {
    p.restore();
    return true;
  }
  // A picture of the area is held while it is filled; beyond a screen's
  // worth of pixels the painter's own gradient is used instead.
  constexpr int64_t kMaxPixels = int64_t(1) << 23;
  QImage img;
  if (int64_t(area.width()) * area.height() <= kMaxPixels) img = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) {
    p.restore();
    return false;
  }
  const std::array<uint32_t, 256> table = GradientTable(stops);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QPointF g = toGradient.map(QPointF(area.x() + x + 0.5, area.y() + y + 0.5));
      double u = GradientPosition(f.Kind, f.Focal, g.x(), g.y());
      if (f.Spread == kSpreadRepeat) {
        u -= std::floor(u);
      } else if (f.Spread == kSpreadReflect) {
        u = std::fmod(std::abs(u), 2.0);
        if (u > 1) u = 2 - u;
      }
      const double at = std::clamp(u * kTableEntries - 0.5, 0.0, kLastRatio);
      const int i = std::min(int(at), int(kLastRatio) - 1);
      const double t = at - i;
      const uint32_t a = table[size_t(i)], b = table[size_t(i) + 1];
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
      }
      row[x] = out;
    }
  }
  QBrush brush(img);
  brush.setTransform(QTransform::fromTranslate(area.x(), area.y()));
  p.fillPath(device, brush);
  p.restore();
  return true;
}

void FillPathWith(QPainter& p, const QPainterPath& path, const TSwfFillStyle& f, const TSwfDrawContext& ctx) {
  if (f.Kind != TSwfFillKind::Bitmap) {
    if (f.Kind == TSwfFillKind::Solid || !FillGradient(p, path, f, ctx.Cxform)) p.fillPath(path, MakeBrush(f, ctx.Cxform));
    return;
  }
  const QImage* found = ctx.Bitmap ? ctx.Bitmap(f.BitmapId) : nullptr;
  if (!found || found->isNull()) return;  // a missing picture fills nothing
  QImage transformed;
  const QImage* img = found;
  const double opacity = p.opacity();
  if (!ctx.Cxform.IsIdentity()) {
    if (ctx.Cxform.IsAlphaOnly()) {
      p.setOpacity(opacity * std::clamp(double(ctx.Cxform.Mult[3]), 0.0, 1.0));
    } else {
      transformed = ApplyCxform(*found, ctx.Cxform);
      img = &transformed;
    }
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform, f.Smooth && ctx.Smoothing && ctx.SmoothFills);
  if (f.Repeat) {
    QBrush b(*img);
    b.setTransform(f.Matrix.ToQt());
    p.fillPath(path, b);
  } else {
    // A clipped fill is not repeated: beyond the picture's edges its edge
    // pixels go on, as far as the filled area reaches.
    QImage padded;
    QPoint origin(0, 0);
    bool invertible = false;
    const QTransform toBitmap = f.Matrix.ToQt().inverted(&invertible);
    if (invertible) {
      const QRectF area = toBitmap.mapRect(path.boundingRect());
      auto reach = [](double d) { return int(std::clamp(std::ceil(d), 0.0, double(kMaxEdgeReach))); };
      const int left = reach(-area.left()), top = reach(-area.top());
      const int right = reach(area.right() - img->width()), bottom = reach(area.bottom() - img->height());
      if (left + top + right + bottom > 0) {
        padded = ExtendEdges(*img, left, top, right, bottom);
        if (!padded.isNull()) {
          img = &padded;
          origin = QPoint(-left, -top);
        }
      }
    }
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    p.setTransform(f.Matrix.ToQt(), true);
    DrawPicture(p, QPointF(origin), *img);
    p.restore();
  }
  p.setOpacity(opacity);
}

}  // namespace

QPainterPath TSwfShapeDraw::Coverage() const {
  QPainterPath all;
  all.setFillRule(Qt::WindingFill);
  for (const TGroup& g : Groups)
    for (const TFill& f : g.Fills) all.addPath(f.Path.simplified());
  return all;
}

TSwfShapeGeometry ReadDefineShape(TSwfBits& bits, int version) {
  TSwfShapeGeometry g;
  bits.Rect();
  if (version >= 4) {
    bits.Rect();
    const uint8_t flags = bits.U8();
    g.WindingFill = flags & 4;
  }
  TSwfShapeGroup first;
  first.Fills = ReadFillStyles(bits, version);
  first.Lines = ReadLineStyles(bits, version);
  g.Groups.push_back(std::move(first));
  ReadRecords(bits, version, true, g);
  return g;
}

TSwfShapeGeometry ReadStylelessShape(TSwfBits& bits, int version) {
  TSwfShapeGeometry g;
  g.Groups.emplace_back();
  ReadRecords(bits, version, false, g);
  return g;
}

TSwfShapeDraw BuildShapeDraw(const TSwfShapeGeometry& geometry) {
  TSwfShapeDraw draw;
  for (const TSwfShapeGroup& group : geometry.Groups) {
    TSwfShapeDraw::TGroup out;
    std::vector<std::vector<std::pair<uint32_t, bool>>> parts(group.Fills.size());
    for (uint32_t i = 0; i < group.Edges.size(); ++i) {
      const TSwfEdge& e = group.Edges[i];
      // An edge with the same fill on both sides lies inside the area.
      if (e.Fill0 == e.Fill1) continue;
      if (e.Fill1 >= 1 && e.Fill1 <= parts.size()) parts[e.Fill1 - 1].push_back({i, false});
      if (e.Fill0 >= 1 && e.Fill0 <= parts.size()) parts[e.Fill0 - 1].push_back({i, true});
    }
    for (size_t f = 0; f < parts.size(); ++f)
      if (!parts[f].empty()) out.Fills.push_back({FillPath(group.Edges, parts[f], geometry.WindingFill), group.Fills[f]});
    std::vector<std::vector<uint32_t>> byLine(group.Lines.size());
    for (uint32_t i = 0; i < group.Edges.size(); ++i) {
      const uint32_t l = group.Edges[i].Line;
      if (l >= 1 && l <= byLine.size()) byLine[l - 1].push_back(i);
    }
    for (size_t l = 0; l < byLine.size(); ++l)
      if (!byLine[l].empty()) out.Lines.push_back({LinePath(group.Edges, byLine[l], group.Lines[l].NoClose), group.Lines[l]});
    draw.Groups.push_back(std::move(out));
  }
  return draw;
}

QPainterPath BuildOutlinePath(const TSwfShapeGeometry& geometry) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const TSwfShapeGroup& group : geometry.Groups) {
    bool open = false;
    int32_t lx = 0, ly = 0;
    for (const TSwfEdge& e : group.Edges) {
      if (!open || e.X0 != lx || e.Y0 != ly) {
        if (open) path.closeSubpath();
        path.moveTo(e.X0, e.Y0);
        open = true;
      }
      AddEdge(path, e, false);
      lx = e.X1;
      ly = e.Y1;
    }
    if (open) path.closeSubpath();
  }
  return path;
}

TSwfMorphShape ReadDefineMorphShape(TSwfBits& bits, int version) {
  TSwfMorphShape m;
  bits.Rect();
  bits.Rect();
  if (version >= 2) {
    bits.Rect();
    bits.Rect();
    bits.U8();
  }
  const uint32_t offset = bits.U32();
  const size_t endEdgesAt = bits.Pos() + offset;
  size_t n = bits.U8();
  if (n == 0xff) n = bits.U16();
  CheckCount(bits, n, 1);
  m.StartFills.resize(n);
  m.EndFills.resize(n);
  for (size_t i = 0; i < n; ++i) ReadMorphFill(bits, m.StartFills[i], m.EndFills[i]);
  n = bits.U8();
  if (n == 0xff) n = bits.U16();
  CheckCount(bits, n, 4);
  m.StartLines.resize(n);
  m.EndLines.resize(n);
  for (size_t i = 0; i < n; ++i) {
    TSwfLineStyle& s = m.StartLines[i];
    TSwfLineStyle& e = m.EndLines[i];
    s.Width = bits.U16();
    e.Width = bits.U16();
    if (version >= 2) {
      s.StartCap = e.StartCap = uint8_t(bits.UB(2));
      s.Join = e.Join = uint8_t(bits.UB(2));
      s.HasFill = e.HasFill = bits.Flag();
      s.NoHScale = e.NoHScale = bits.Flag();
      s.NoVScale = e.NoVScale = bits.Flag();
      bits.UB(1);
      bits.UB(5);
      s.NoClose = e.NoClose = bits.Flag();
      s.EndCap = e.EndCap = uint8_t(bits.UB(2));
      if (s.Join == 2) s.MiterLimit = e.MiterLimit = bits.U16() / 256.0f;
      if (s.HasFill) {
        ReadMorphFill(bits, s.Fill, e.Fill);
        if (s.Fill.Kind == TSwfFillKind::Solid) {
          s.Color = s.Fill.Color;
          e.Color = e.Fill.Color;
        }
      } else {
        s.Color = bits.RGBA();
        e.Color = bits.RGBA();
      }
    } else {
      s.Color = bits.RGBA();
      e.Color = bits.RGBA();
    }
  }
  m.Start.Groups.emplace_back();
  ReadRecords(bits, 3, false, m.Start);
  if (endEdgesAt < bits.Pos() || endEdgesAt > bits.End()) throw ESwfParse("the end edges lie outside the tag");
  TSwfBits endBits(bits.Data(), endEdgesAt, bits.End());
  TSwfShapeGeometry end;
  end.Groups.emplace_back();
  ReadRecords(endBits, 3, false, end);
  m.EndEdges = std::move(end.Groups[0].Edges);
  return m;
}

TSwfShapeGeometry TSwfMorphShape::At(float t) const {
  TSwfShapeGeometry g;
  TSwfShapeGroup group;
  for (size_t i = 0; i < StartFills.size(); ++i) group.Fills.push_back(LerpFill(StartFills[i], EndFills[i], t));
  for (size_t i = 0; i < StartLines.size(); ++i) {
    TSwfLineStyle l = StartLines[i];
    l.Width = int32_t(std::lround(Lerp(StartLines[i].Width, EndLines[i].Width, t)));
    l.Color = LerpColor(StartLines[i].Color, EndLines[i].Color, t);
    if (l.HasFill) l.Fill = LerpFill(StartLines[i].Fill, EndLines[i].Fill, t);
    group.Lines.push_back(l);
  }
  const std::vector<TSwfEdge>& start = Start.Groups.empty() ? group.Edges : Start.Groups[0].Edges;
  group.Edges.reserve(start.size());
  for (size_t i = 0; i < start.size(); ++i) {
    const TSwfEdge& a = start[i];
    const TSwfEdge& b = i < EndEdges.size() ? EndEdges[i] : a;
    TSwfEdge e = a;
    auto li = [t](int32_t u, int32_t v) { return int32_t(std::lround(u + (double(v) - u) * t)); };
    e.X0 = li(a.X0, b.X0);
    e.Y0 = li(a.Y0, b.Y0);
    e.CX = li(a.CX, b.CX);
    e.CY = li(a.CY, b.CY);
    e.X1 = li(a.X1, b.X1);
    e.Y1 = li(a.Y1, b.Y1);
    e.Curve = a.Curve || b.Curve;
    group.Edges.push_back(e);
  }
  // Interpolated end points of neighbouring edges stay equal, because they
  // are equal in both shapes and rounding is the same.
  g.Groups.push_back(std::move(group));
  return g;
}

void DrawShape(QPainter& p, const TSwfShapeDraw& shape, const TSwfDrawContext& ctx) {
  const double scale = DeviceScale(p.transform());
  for (const TSwfShapeDraw::TGroup& g : shape.Groups) {
    for (const TSwfShapeDraw::TFill& f : g.Fills) FillPathWith(p, f.Path, f.Style, ctx);
    for (const TSwfShapeDraw::TLine& l : g.Lines) {
      QPen pen;
      const TSwfFillStyle& fill = l.Style.Fill;
      const QImage* picture = l.Style.HasFill && fill.Kind == TSwfFillKind::Bitmap && ctx.Bitmap
                                  ? ctx.Bitmap(fill.BitmapId) : nullptr;
      if (picture && !picture->isNull()) {
        QBrush b(ctx.Cxform.IsIdentity() ? *picture : ApplyCxform(*picture, ctx.Cxform));
        b.setTransform(fill.Matrix.ToQt());
        pen.setBrush(b);
      } else if (l.Style.HasFill && fill.Kind != TSwfFillKind::Solid && fill.Kind != TSwfFillKind::Bitmap) {
        pen.setBrush(MakeBrush(fill, ctx.Cxform));
      } else {
        pen.setColor(QColor::fromRgba(ctx.Cxform.Apply(l.Style.Color)));
      }
      // Lines never get thinner than one pixel on screen; width 0 is such a
      // hairline. A line that does not scale keeps its width in stage
      // pixels; one that ignores only one direction's scale takes the
      // other's.
      double pixels = l.Style.Width * scale;
      const QTransform& t = p.transform();
      if (l.Style.NoHScale && l.Style.NoVScale) pixels = l.Style.Width * ctx.StageScale;
      else if (l.Style.NoHScale) pixels = l.Style.Width * std::hypot(t.m21(), t.m22());
      else if (l.Style.NoVScale) pixels = l.Style.Width * std::hypot(t.m11(), t.m12());
      if (scale <= 0 || pixels < 1.0 || l.Style.NoHScale || l.Style.NoVScale) {
        pen.setCosmetic(true);
        pen.setWidthF(std::max(1.0, pixels));
      } else {
        pen.setWidthF(l.Style.Width);
      }
      const uint8_t cap = l.Style.StartCap;
      pen.setCapStyle(cap == 1 ? Qt::FlatCap : cap == 2 ? Qt::SquareCap : Qt::RoundCap);
      pen.setJoinStyle(l.Style.Join == 1 ? Qt::BevelJoin : l.Style.Join == 2 ? Qt::MiterJoin : Qt::RoundJoin);
      pen.setMiterLimit(l.Style.MiterLimit);
      StrokePath(p, l.Path, pen);
    }
  }
}

void DrawPicture(QPainter& p, const QPointF& at, const QImage& img) {
  const QTransform t = p.combinedTransform();
  if (t.type() <= QTransform::TxScale && (t.m11() < 0 || t.m22() < 0)) {
    const QRectF r = t.mapRect(QRectF(at, QSizeF(img.size())));
    // Whether some k + 0.5 lies in [from, to) within the device's n pixels.
    const auto holdsCentre = [](double from, double to, int n) {
      from = std::max(from, 0.0), to = std::min(to, double(n));
      return std::ceil(from - 0.5) < to - 0.5;
    };
    if (!holdsCentre(r.left(), r.right(), p.device()->width()) ||
        !holdsCentre(r.top(), r.bottom(), p.device()->height()))
      return;
  }
  p.drawImage(at, img);
}

QImage ApplyCxform(const QImage& premultiplied, const TSwfCxform& cx) {
  QImage out = premultiplied.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) row[x] = cx.Apply(row[x]);
  }
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
