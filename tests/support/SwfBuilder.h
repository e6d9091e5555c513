// Builds small SWF files for tests, field by field: a bit writer, the
// records shared by many tags (RECT, MATRIX, CXFORM, shape records, style
// arrays), tag bodies for the characters the tests use, and the file itself,
// uncompressed (FWS), zlib-compressed (CWS) or LZMA-compressed (ZWS).
// Written independently of the reader in swf/, so a fixture does not share
// the renderer's reading of the format.
#pragma once

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace swfb {

using TData = std::vector<uint8_t>;

// Bit fields, most significant bit first; Align() pads the last byte with
// zero bits.
class TBitWriter {
 public:
  TBitWriter& UB(int n, uint32_t v) {
    for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1u);
    return *this;
  }
  TBitWriter& SB(int n, int32_t v) { return UB(n, uint32_t(v)); }
  // 16.16 fixed point.
  TBitWriter& FB(int n, double v) { return SB(n, int32_t(std::lround(v * 65536.0))); }
  TBitWriter& Flag(bool b) { return UB(1, b ? 1u : 0u); }
  TBitWriter& Align() {
    if (FUsed) {
      FOut.push_back(FCur);
      FCur = 0;
      FUsed = 0;
    }
    return *this;
  }
  TData Take() {
    Align();
    return std::move(FOut);
  }
  // Whole bytes after aligning.
  TBitWriter& Bytes(const TData& d) {
    Align();
    FOut.insert(FOut.end(), d.begin(), d.end());
    return *this;
  }

 private:
  void Bit(uint32_t b) {
    FCur = uint8_t(FCur | (b << (7 - FUsed)));
    if (++FUsed == 8) Align();
  }
  TData FOut;
  uint8_t FCur = 0;
  int FUsed = 0;
};

// Bits a signed field needs for v (sign bit included).
inline int SBits(int32_t v) {
  uint32_t m = v < 0 ? ~uint32_t(v) : uint32_t(v);
  int n = 1;
  while (m) {
    ++n;
    m >>= 1;
  }
  return n;
}
inline int UBits(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}
inline int FBits(double v) { return SBits(int32_t(std::lround(v * 65536.0))); }

// Little-endian bytes.
class TBytes {
 public:
  TBytes& u8(uint32_t v) {
    FB.push_back(uint8_t(v));
    return *this;
  }
  TBytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  TBytes& s16(int32_t v) { return u16(uint32_t(v)); }
  TBytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  TBytes& raw(const TData& d) {
    FB.insert(FB.end(), d.begin(), d.end());
    return *this;
  }
  TBytes& raw(const std::string& s) {
    FB.insert(FB.end(), s.begin(), s.end());
    return *this;
  }
  // Null-terminated.
  TBytes& str(const std::string& s) { return raw(s).u8(0); }
  TBytes& rgb(uint32_t argb) { return u8(argb >> 16).u8(argb >> 8).u8(argb); }
  TBytes& rgba(uint32_t argb) { return rgb(argb).u8(argb >> 24); }
  size_t size() const { return FB.size(); }
  const TData& data() const { return FB; }
  operator const TData&() const { return FB; }

 private:
  TData FB;
};

// --- records ---------------------------------------------------------------

struct TRect {
  int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;  // twips
};

inline void PutRect(TBitWriter& w, const TRect& r) {
  const int n = std::max({SBits(r.XMin), SBits(r.XMax), SBits(r.YMin), SBits(r.YMax)});
  w.UB(5, uint32_t(n)).SB(n, r.XMin).SB(n, r.XMax).SB(n, r.YMin).SB(n, r.YMax).Align();
}
inline TData Rect(const TRect& r) {
  TBitWriter w;
  PutRect(w, r);
  return w.Take();
}

// x' = x*ScaleX + y*Skew1 + TX, y' = x*Skew0 + y*ScaleY + TY.
struct TMatrix {
  double ScaleX = 1, ScaleY = 1, Skew0 = 0, Skew1 = 0;
  int32_t TX = 0, TY = 0;
  static TMatrix Translate(int32_t x, int32_t y) {
    TMatrix m;
    m.TX = x;
    m.TY = y;
    return m;
  }
  static TMatrix Scale(double sx, double sy, int32_t x = 0, int32_t y = 0) {
    TMatrix m = Translate(x, y);
    m.ScaleX = sx;
    m.ScaleY = sy;
    return m;
  }
};

inline void PutMatrix(TBitWriter& w, const TMatrix& m) {
  const bool scale = m.ScaleX != 1 || m.ScaleY != 1;
  w.Flag(scale);
  if (scale) {
    const int n = std::max(FBits(m.ScaleX), FBits(m.ScaleY));
    w.UB(5, uint32_t(n)).FB(n, m.ScaleX).FB(n, m.ScaleY);
  }
  const bool rotate = m.Skew0 != 0 || m.Skew1 != 0;
  w.Flag(rotate);
  if (rotate) {
    const int n = std::max(FBits(m.Skew0), FBits(m.Skew1));
    w.UB(5, uint32_t(n)).FB(n, m.Skew0).FB(n, m.Skew1);
  }
  const int n = (m.TX || m.TY) ? std::max(SBits(m.TX), SBits(m.TY)) : 0;
  w.UB(5, uint32_t(n)).SB(n, m.TX).SB(n, m.TY).Align();
}
inline TData Matrix(const TMatrix& m) {
  TBitWriter w;
  PutMatrix(w, m);
  return w.Take();
}

// c' = c * Mult / 256 + Add, per channel red, green, blue, alpha.
struct TCxform {
  int32_t Mult[4] = {256, 256, 256, 256};
  int32_t Add[4] = {0, 0, 0, 0};
};

inline TData Cxform(const TCxform& c, bool withAlpha) {
  const int channels = withAlpha ? 4 : 3;
  bool hasMult = false, hasAdd = false;
  int n = 1;
  for (int i = 0; i < channels; ++i) {
    hasMult = hasMult || c.Mult[i] != 256;
    hasAdd = hasAdd || c.Add[i] != 0;
  }
  for (int i = 0; i < channels; ++i) {
    if (hasMult) n = std::max(n, SBits(c.Mult[i]));
    if (hasAdd) n = std::max(n, SBits(c.Add[i]));
  }
  TBitWriter w;
  w.Flag(hasAdd).Flag(hasMult).UB(4, uint32_t(n));
  if (hasMult)
    for (int i = 0; i < channels; ++i) w.SB(n, c.Mult[i]);
  if (hasAdd)
    for (int i = 0; i < channels; ++i) w.SB(n, c.Add[i]);
  return w.Take();
}

struct TPoint {
  int32_t X = 0, Y = 0;
};

// Shape records (the SHAPE and SHAPEWITHSTYLE tails): the fill and line index
// widths, style changes, straight and curved edges with absolute end points
// (written as deltas), the end record.
class TShapeWriter {
 public:
  TShapeWriter(int fillBits, int lineBits) : FFillBits(fillBits), FLineBits(lineBits) {
    FW.UB(4, uint32_t(fillBits)).UB(4, uint32_t(lineBits));
  }
  // A style change record; -1 leaves a style as it is.
  TShapeWriter& Change(std::optional<TPoint> moveTo, int fill0 = -1, int fill1 = -1, int line = -1) {
    return StyleChange(false, moveTo, fill0, fill1, line);
  }
  // A style change record that brings new style arrays (DefineShape 2 and
  // later): the styles it chooses are given with the current bit counts and
  // index the new arrays.
  TShapeWriter& NewStyles(std::optional<TPoint> moveTo, int fill0, int fill1, int line, const TData& fillStyles,
                          const TData& lineStyles, int fillBits, int lineBits) {
    StyleChange(true, moveTo, fill0, fill1, line);
    FW.Bytes(fillStyles).Bytes(lineStyles).UB(4, uint32_t(fillBits)).UB(4, uint32_t(lineBits));
    FFillBits = fillBits;
    FLineBits = lineBits;
    return *this;
  }
  TShapeWriter& MoveTo(int32_t x, int32_t y) { return Change(TPoint{x, y}); }
  TShapeWriter& LineTo(int32_t x, int32_t y) {
    const int32_t dx = x - FPos.X, dy = y - FPos.Y;
    FW.Flag(true).Flag(true);
    if (dx != 0 && dy != 0) {
      const int n = std::max({SBits(dx), SBits(dy), 2});
      FW.UB(4, uint32_t(n - 2)).Flag(true).SB(n, dx).SB(n, dy);
    } else {
      const int32_t d = dx ? dx : dy;
      const int n = std::max(SBits(d), 2);
      FW.UB(4, uint32_t(n - 2)).Flag(false).Flag(dx == 0).SB(n, d);
    }
    FPos = {x, y};
    return *this;
  }
  TShapeWriter& CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    const int32_t d[4] = {cx - FPos.X, cy - FPos.Y, x - cx, y - cy};
    int n = 2;
    for (int32_t v : d) n = std::max(n, SBits(v));
    FW.Flag(true).Flag(false).UB(4, uint32_t(n - 2));
    for (int32_t v : d) FW.SB(n, v);
    FPos = {x, y};
    return *this;
  }
  // A closed contour through the points, with the given styles.
  TShapeWriter& Polygon(const std::vector<TPoint>& pts, int fill0, int fill1, int line = -1) {
    Change(pts.front(), fill0, fill1, line);
    for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].X, pts[i].Y);
    return LineTo(pts.front().X, pts.front().Y);
  }
  TData Finish() {
    FW.UB(6, 0);
    return FW.Take();
  }

 private:
  TShapeWriter& StyleChange(bool newStyles, std::optional<TPoint> moveTo, int fill0, int fill1, int line) {
    FW.Flag(false).Flag(newStyles).Flag(line >= 0).Flag(fill1 >= 0).Flag(fill0 >= 0).Flag(moveTo.has_value());
    if (moveTo) {
      const int n = std::max(SBits(moveTo->X), SBits(moveTo->Y));
      FW.UB(5, uint32_t(n)).SB(n, moveTo->X).SB(n, moveTo->Y);
      FPos = *moveTo;
    }
    if (fill0 >= 0) FW.UB(FFillBits, uint32_t(fill0));
    if (fill1 >= 0) FW.UB(FFillBits, uint32_t(fill1));
    if (line >= 0) FW.UB(FLineBits, uint32_t(line));
    return *this;
  }

  TBitWriter FW;
  int FFillBits, FLineBits;
  TPoint FPos;
};

// The four corners of an axis-aligned box, clockwise on screen.
inline std::vector<TPoint> Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// --- styles ------------------------------------------------------------------

enum : uint8_t {
  kFillSolid = 0x00,
  kFillLinear = 0x10,
  kFillRadial = 0x12,
  kFillFocal = 0x13,
  kFillBitmapRepeat = 0x40,
  kFillBitmapClipped = 0x41,
  kFillBitmapRepeatHard = 0x42,
  kFillBitmapClippedHard = 0x43,
};
enum : uint8_t { kSpreadPad = 0, kSpreadReflect = 1, kSpreadRepeat = 2 };

struct TStop {
  uint8_t Ratio;
  uint32_t Color;  // 0xAARRGGBB
};

inline TData SolidFill(uint32_t argb, bool alpha) {
  TBytes b;
  b.u8(kFillSolid);
  alpha ? b.rgba(argb) : b.rgb(argb);
  return b;
}

// A gradient over the square -16384..16384 twips mapped by m.
inline TData GradientFill(uint8_t type, const TMatrix& m, uint8_t spread, const std::vector<TStop>& stops,
                          bool alpha, double focal = 0) {
  TBytes b;
  b.u8(type).raw(Matrix(m)).u8(uint32_t(spread) << 6 | uint32_t(stops.size()));
  for (const TStop& s : stops) {
    b.u8(s.Ratio);
    alpha ? b.rgba(s.Color) : b.rgb(s.Color);
  }
  if (type == kFillFocal) b.s16(int32_t(std::lround(focal * 256)));
  return b;
}

inline TData BitmapFill(uint8_t type, uint16_t bitmapId, const TMatrix& m) {
  return TBytes().u8(type).u16(bitmapId).raw(Matrix(m));
}

inline TData FillStyles(const std::vector<TData>& fills) {
  TBytes b;
  if (fills.size() < 255) b.u8(uint32_t(fills.size()));
  else b.u8(0xff).u16(uint32_t(fills.size()));
  for (const TData& f : fills) b.raw(f);
  return b;
}

struct TLine {
  uint16_t Width;  // twips
  uint32_t Color;
};

// LINESTYLE records of DefineShape 1-3.
inline TData LineStyles(const std::vector<TLine>& lines, bool alpha) {
  TBytes b;
  b.u8(uint32_t(lines.size()));
  for (const TLine& l : lines) {
    b.u16(l.Width);
    alpha ? b.rgba(l.Color) : b.rgb(l.Color);
  }
  return b;
}

// --- tags --------------------------------------------------------------------

enum : uint16_t {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kFreeCharacter = 3,
  kPlaceObject = 4,
  kRemoveObject = 5,
  kDefineBits = 6,
  kDefineButton = 7,
  kJpegTables = 8,
  kSetBackgroundColor = 9,
  kDefineFont = 10,
  kDefineText = 11,
  kDoAction = 12,
  kDefineBitsLossless = 20,
  kDefineBitsJpeg2 = 21,
  kDefineShape2 = 22,
  kPlaceObject2 = 26,
  kRemoveObject2 = 28,
  kDefineShape3 = 32,
  kDefineText2 = 33,
  kDefineButton2 = 34,
  kDefineBitsJpeg3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineEditText = 37,
  kDefineSprite = 39,
  kFrameLabel = 43,
  kDefineMorphShape = 46,
  kDefineFont2 = 48,
  kPlaceObject3 = 70,
  kDefineFont3 = 75,
  kDefineShape4 = 83,
  kDefineMorphShape2 = 84,
};

// A tag stream: short headers for bodies under 63 bytes unless a long one is
// asked for.
class TTags {
 public:
  TTags& Tag(uint16_t code, const TData& body, bool longHeader = false) {
    if (body.size() < 63 && !longHeader) {
      FB.u16(uint32_t(code) << 6 | uint32_t(body.size()));
    } else {
      FB.u16(uint32_t(code) << 6 | 0x3f).u32(uint32_t(body.size()));
    }
    FB.raw(body);
    if (code == kShowFrame) ++FFrames;
    return *this;
  }
  TTags& ShowFrame() { return Tag(kShowFrame, {}); }
  TTags& End() { return Tag(kEnd, {}); }
  uint16_t Frames() const { return FFrames; }
  const TData& data() const { return FB; }

 private:
  TBytes FB;
  uint16_t FFrames = 0;
};

// A DoAction body: action records, then the End action.
class TActions {
 public:
  TActions& NextFrame() { return Op(0x04); }
  TActions& PreviousFrame() { return Op(0x05); }
  TActions& Play() { return Op(0x06); }
  TActions& Stop() { return Op(0x07); }
  TActions& GotoFrame(uint16_t frame) { return Op(0x81, TBytes().u16(frame)); }
  TActions& SetTarget(const std::string& path) { return Op(0x8b, TBytes().str(path)); }
  TActions& GotoLabel(const std::string& label) { return Op(0x8c, TBytes().str(label)); }
  TActions& PushString(const std::string& s) { return Op(0x96, TBytes().u8(0).str(s)); }
  TActions& GetVariable() { return Op(0x1c); }
  TActions& Not() { return Op(0x12); }
  // Codes from 0x80 on carry a length and a body.
  TActions& Op(uint8_t code, const TData& body = {}) {
    FB.u8(code);
    if (code >= 0x80) FB.u16(uint32_t(body.size())).raw(body);
    return *this;
  }
  TData Body() const {
    TBytes b;
    b.raw(FB.data()).u8(0);
    return b;
  }

 private:
  TBytes FB;
};

// DefineShape 1-3: id, bounds, styles, records.
inline TData DefineShapeBody(uint16_t id, const TRect& bounds, const std::vector<TData>& fills,
                             const TData& lineStyles, const TData& records) {
  return TBytes().u16(id).raw(Rect(bounds)).raw(FillStyles(fills)).raw(lineStyles).raw(records);
}

// A DefineShape3 of one solid box.
inline TData SolidBoxBody(uint16_t id, uint32_t argb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  TShapeWriter s(1, 0);
  s.Polygon(Box(x0, y0, x1, y1), -1, 1);
  return DefineShapeBody(id, {x0, x1, y0, y1}, {SolidFill(argb, true)}, LineStyles({}, true), s.Finish());
}

struct TPlace {
  uint16_t Depth = 1;
  std::optional<uint16_t> CharId;
  std::optional<TMatrix> Matrix;
  std::optional<TCxform> Cxform;
  std::optional<uint16_t> Ratio;
  std::optional<std::string> Name;
  std::optional<uint16_t> ClipDepth;
  bool Move = false;
};

inline uint8_t PlaceFlags(const TPlace& p) {
  return uint8_t((p.ClipDepth ? 64 : 0) | (p.Name ? 32 : 0) | (p.Ratio ? 16 : 0) | (p.Cxform ? 8 : 0) |
                 (p.Matrix ? 4 : 0) | (p.CharId ? 2 : 0) | (p.Move ? 1 : 0));
}

inline void PutPlaceFields(TBytes& b, const TPlace& p) {
  if (p.CharId) b.u16(*p.CharId);
  if (p.Matrix) b.raw(Matrix(*p.Matrix));
  if (p.Cxform) b.raw(Cxform(*p.Cxform, true));
  if (p.Ratio) b.u16(*p.Ratio);
  if (p.Name) b.str(*p.Name);
  if (p.ClipDepth) b.u16(*p.ClipDepth);
}

inline TData PlaceObject2Body(const TPlace& p) {
  TBytes b;
  b.u8(PlaceFlags(p)).u16(p.Depth);
  PutPlaceFields(b, p);
  return b;
}

struct TPlace3Extra {
  std::optional<std::string> ClassName;
  bool HasImage = false;
  std::optional<uint8_t> BlendMode;
  std::optional<bool> Visible;
};

inline TData PlaceObject3Body(const TPlace& p, const TPlace3Extra& x) {
  TBytes b;
  const uint8_t flags2 = uint8_t((x.Visible ? 32 : 0) | (x.HasImage ? 16 : 0) | (x.ClassName ? 8 : 0) |
                                 (x.BlendMode ? 2 : 0));
  b.u8(PlaceFlags(p)).u8(flags2).u16(p.Depth);
  if (x.ClassName) b.str(*x.ClassName);
  PutPlaceFields(b, p);
  if (x.BlendMode) b.u8(*x.BlendMode);
  if (x.Visible) b.u8(*x.Visible ? 1 : 0);
  return b;
}

inline TData PlaceObjectBody(uint16_t id, uint16_t depth, const TMatrix& m) {
  return TBytes().u16(id).u16(depth).raw(Matrix(m));
}

inline TData SpriteBody(uint16_t id, const TTags& tags) {
  return TBytes().u16(id).u16(tags.Frames()).raw(tags.data());
}

// --- fonts and text --------------------------------------------------------

// A glyph outline: SHAPE with one fill bit and no line bits, drawn with fill
// style 1.
inline TData GlyphShape(const std::vector<std::vector<TPoint>>& contours) {
  TShapeWriter s(1, 0);
  bool first = true;
  for (const auto& c : contours) {
    s.Polygon(c, first ? 1 : -1, -1);
    first = false;
  }
  return s.Finish();
}

// DefineFont (1): the offset table, then the glyph shapes.
inline TData DefineFontBody(uint16_t id, const std::vector<TData>& glyphs) {
  TBytes b;
  b.u16(id);
  uint32_t offset = uint32_t(glyphs.size() * 2);
  for (const TData& g : glyphs) {
    b.u16(offset);
    offset += uint32_t(g.size());
  }
  for (const TData& g : glyphs) b.raw(g);
  return b;
}

// A font's layout: metrics and one advance per glyph, in glyph units.
struct TFontLayout {
  uint16_t Ascent = 0, Descent = 0;
  int16_t Leading = 0;
  std::vector<int16_t> Advances;
};

// DefineFont2 / DefineFont3: wide codes, 16-bit offsets unless
// `wideOffsets`, a layout (with empty glyph bounds and no kerning) when
// given.
inline TData DefineFont2Body(uint16_t id, const std::string& name, const std::vector<TData>& glyphs,
                             const std::vector<uint16_t>& codes, bool wideOffsets = false, bool bold = false,
                             const std::optional<TFontLayout>& layout = {}) {
  TBytes b;
  b.u16(id).u8((layout ? 128 : 0) | (wideOffsets ? 8 : 0) | 4 | (bold ? 1 : 0)).u8(1).u8(uint32_t(name.size())).raw(name);
  b.u16(uint32_t(glyphs.size()));
  const uint32_t entry = wideOffsets ? 4 : 2;
  uint32_t offset = uint32_t((glyphs.size() + 1) * entry);
  auto put = [&](uint32_t v) { wideOffsets ? b.u32(v) : b.u16(v); };
  for (const TData& g : glyphs) {
    put(offset);
    offset += uint32_t(g.size());
  }
  if (!glyphs.empty()) put(offset);  // where the code table starts; device fonts leave it out
  for (const TData& g : glyphs) b.raw(g);
  for (uint16_t c : codes) b.u16(c);
  if (layout) {
    b.u16(layout->Ascent).u16(layout->Descent).s16(layout->Leading);
    for (int16_t a : layout->Advances) b.s16(a);
    for (size_t i = 0; i < layout->Advances.size(); ++i) b.raw(Rect({0, 0, 0, 0}));
    b.u16(0);
  }
  return b;
}

struct TTextRecord {
  std::optional<uint16_t> FontId;
  std::optional<uint32_t> Color;
  std::optional<int16_t> X, Y;
  uint16_t Height = 0;  // written with the font
  std::vector<std::pair<uint32_t, int32_t>> Glyphs;  // index, advance
};

// DefineText (RGB colours) or DefineText2 (RGBA).
inline TData DefineTextBody(uint16_t code, uint16_t id, const TRect& bounds, const TMatrix& m,
                            const std::vector<TTextRecord>& records) {
  int glyphBits = 1, advanceBits = 1;
  for (const TTextRecord& r : records)
    for (const auto& [index, advance] : r.Glyphs) {
      glyphBits = std::max(glyphBits, UBits(index));
      advanceBits = std::max(advanceBits, SBits(advance));
    }
  TBytes b;
  b.u16(id).raw(Rect(bounds)).raw(Matrix(m)).u8(uint32_t(glyphBits)).u8(uint32_t(advanceBits));
  for (const TTextRecord& r : records) {
    b.u8(0x80 | (r.FontId ? 8 : 0) | (r.Color ? 4 : 0) | (r.Y ? 2 : 0) | (r.X ? 1 : 0));
    if (r.FontId) b.u16(*r.FontId);
    if (r.Color) code == kDefineText2 ? b.rgba(*r.Color) : b.rgb(*r.Color);
    if (r.X) b.s16(*r.X);
    if (r.Y) b.s16(*r.Y);
    if (r.FontId) b.u16(r.Height);
    b.u8(uint32_t(r.Glyphs.size()));
    TBitWriter w;
    for (const auto& [index, advance] : r.Glyphs) w.UB(glyphBits, index).SB(advanceBits, advance);
    b.raw(w.Take());
  }
  b.u8(0);
  return b;
}

struct TFieldLayout {
  uint8_t Align = 0;  // left, right, centre, justify
  uint16_t LeftMargin = 0, RightMargin = 0, Indent = 0;
  int16_t Leading = 0;
};

struct TEditText {
  TRect Bounds;
  bool UseOutlines = false;
  std::optional<TFieldLayout> Layout;
  std::optional<uint16_t> FontId;
  uint16_t Height = 240;
  std::optional<uint32_t> Color;
  std::optional<std::string> Text;
  bool WordWrap = false, Multiline = false, Password = false, ReadOnly = true, Border = false, Html = false;
  std::string Variable;
};

inline TData DefineEditTextBody(uint16_t id, const TEditText& e) {
  TBytes b;
  b.u16(id).raw(Rect(e.Bounds));
  b.u8((e.Text ? 128 : 0) | (e.WordWrap ? 64 : 0) | (e.Multiline ? 32 : 0) | (e.Password ? 16 : 0) |
       (e.ReadOnly ? 8 : 0) | (e.Color ? 4 : 0) | (e.FontId ? 1 : 0));
  b.u8((e.Layout ? 32 : 0) | (e.Border ? 8 : 0) | (e.Html ? 2 : 0) | (e.UseOutlines ? 1 : 0));
  if (e.FontId) b.u16(*e.FontId).u16(e.Height);
  if (e.Color) b.rgba(*e.Color);
  if (e.Layout) {
    b.u8(e.Layout->Align).u16(e.Layout->LeftMargin).u16(e.Layout->RightMargin).u16(e.Layout->Indent);
    b.s16(e.Layout->Leading);
  }
  b.str(e.Variable);
  if (e.Text) b.str(*e.Text);
  return b;
}

// --- buttons -------------------------------------------------------------------

enum : uint8_t { kStateUp = 1, kStateOver = 2, kStateDown = 4, kStateHit = 8 };

struct TButtonRecord {
  uint8_t States = kStateUp;
  uint16_t CharId = 0, Depth = 1;
  TMatrix Matrix;
  TCxform Cxform;  // DefineButton2 only, as are the two below
  std::vector<TData> Filters;
  std::optional<uint8_t> BlendMode;
};

inline TButtonRecord ButtonRecord(uint8_t states, uint16_t charId, uint16_t depth, const TMatrix& m = {}) {
  TButtonRecord r;
  r.States = states;
  r.CharId = charId;
  r.Depth = depth;
  r.Matrix = m;
  return r;
}

// DefineButton: records, then an action list holding only its end.
inline TData DefineButtonBody(uint16_t id, const std::vector<TButtonRecord>& records) {
  TBytes b;
  b.u16(id);
  for (const TButtonRecord& r : records) b.u8(r.States).u16(r.CharId).u16(r.Depth).raw(Matrix(r.Matrix));
  b.u8(0).u8(0);
  return b;
}

// A blur filter: 16.16 radii and the pass count.
inline TData BlurFilter(double blurX, double blurY, int passes) {
  return TBytes().u8(1).u32(uint32_t(std::lround(blurX * 65536))).u32(uint32_t(std::lround(blurY * 65536)))
      .u8(uint32_t(passes) << 3);
}

// DefineButton2 without actions; records with filters or a blend mode carry
// them after the colour transform.
inline TData DefineButton2Body(uint16_t id, const std::vector<TButtonRecord>& records) {
  TBytes b;
  b.u16(id).u8(0).u16(0);
  for (const TButtonRecord& r : records) {
    b.u8(r.States | (r.Filters.empty() ? 0 : 16) | (r.BlendMode ? 32 : 0)).u16(r.CharId).u16(r.Depth);
    b.raw(Matrix(r.Matrix)).raw(Cxform(r.Cxform, true));
    if (!r.Filters.empty()) {
      b.u8(uint32_t(r.Filters.size()));
      for (const TData& f : r.Filters) b.raw(f);
    }
    if (r.BlendMode) b.u8(*r.BlendMode);
  }
  b.u8(0);
  return b;
}

// --- pictures ----------------------------------------------------------------

inline TData Zlib(const TData& in) {
  uLongf n = compressBound(uLong(in.size()));
  TData out(n);
  if (compress2(out.data(), &n, in.data(), uLong(in.size()), 9) != Z_OK) throw std::runtime_error("zlib failed");
  out.resize(n);
  return out;
}

// DefineBitsLossless / DefineBitsLossless2: format 3 (colour table then
// indices), 4 (15-bit) or 5 (32-bit); `pixelData` already holds the table and
// the padded rows, uncompressed.
inline TData LosslessBody(uint16_t id, uint8_t format, uint16_t w, uint16_t h, const TData& pixelData,
                          int tableSize = 0) {
  TBytes b;
  b.u16(id).u8(format).u16(w).u16(h);
  if (format == 3) b.u8(uint32_t(tableSize - 1));
  return b.raw(Zlib(pixelData));
}

inline TData JpegBody(uint16_t id, const TData& data) { return TBytes().u16(id).raw(data); }

// DefineBitsJPEG3: image data, then the zlib-compressed alpha plane.
inline TData Jpeg3Body(uint16_t id, const TData& image, const TData& alpha) {
  return TBytes().u16(id).u32(uint32_t(image.size())).raw(image).raw(Zlib(alpha));
}

// --- morph shapes ------------------------------------------------------------

struct TMorphLine {
  uint16_t StartWidth = 20, EndWidth = 20;
  uint32_t StartColor = 0xff000000u, EndColor = 0xff000000u;
  uint8_t Join = 0;  // 0 round, 1 bevel, 2 miter (writes a miter limit)
};

// DefineMorphShape (version 1) or DefineMorphShape2 with solid fills.
inline TData DefineMorphBody(int version, uint16_t id, const TRect& startBounds, const TRect& endBounds,
                             const std::vector<std::pair<uint32_t, uint32_t>>& solidFills,
                             const std::vector<TMorphLine>& lines, const TData& startEdges, const TData& endEdges) {
  TBytes b;
  b.u16(id).raw(Rect(startBounds)).raw(Rect(endBounds));
  if (version >= 2) b.raw(Rect(startBounds)).raw(Rect(endBounds)).u8(1);  // uses scaling strokes
  TBytes styles;
  styles.u8(uint32_t(solidFills.size()));
  for (const auto& [s, e] : solidFills) styles.u8(kFillSolid).rgba(s).rgba(e);
  styles.u8(uint32_t(lines.size()));
  for (const TMorphLine& l : lines) {
    styles.u16(l.StartWidth).u16(l.EndWidth);
    if (version >= 2) {
      TBitWriter w;
      w.UB(2, 0).UB(2, l.Join).Flag(false).UB(3, 0).UB(5, 0).Flag(false).UB(2, 0);
      styles.raw(w.Take());
      if (l.Join == 2) styles.u16(3 << 8);
    }
    styles.rgba(l.StartColor).rgba(l.EndColor);
  }
  // The offset counts from the byte after it to the end edges.
  b.u32(uint32_t(styles.size() + startEdges.size())).raw(styles).raw(startEdges).raw(endEdges);
  return b;
}

// --- the file ----------------------------------------------------------------

enum class TCompression { None, Zlib, Lzma };

inline TData LzmaRaw(const TData& in, uint8_t props[5]) {
  lzma_options_lzma opt;
  if (lzma_lzma_preset(&opt, 6)) throw std::runtime_error("lzma preset failed");
  opt.dict_size = 1 << 16;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_encode(&filters[0], props) != LZMA_OK) throw std::runtime_error("lzma properties failed");
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) throw std::runtime_error("lzma encoder failed");
  TData out(in.size() + in.size() / 2 + 1024);
  s.next_in = in.data();
  s.avail_in = in.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  const lzma_ret rc = lzma_code(&s, LZMA_FINISH);
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma encoding failed");
  return out;
}

struct TSwf {
  uint8_t Version = 10;
  TRect Stage{0, 2000, 0, 2000};  // 100 x 100 pixels
  uint16_t FrameRate = 12 << 8;   // 8.8 fixed point
  TTags Tags;

  // The whole file; the frame count is that of the ShowFrame tags written.
  TData Build(TCompression c = TCompression::None) const {
    TBytes body;
    body.raw(Rect(Stage)).u16(FrameRate).u16(Tags.Frames()).raw(Tags.data());
    const uint32_t length = uint32_t(8 + body.size());
    TBytes file;
    switch (c) {
      case TCompression::None:
        file.raw(std::string("FWS")).u8(Version).u32(length).raw(body);
        break;
      case TCompression::Zlib:
        file.raw(std::string("CWS")).u8(Version).u32(length).raw(Zlib(body));
        break;
      case TCompression::Lzma: {
        uint8_t props[5];
        const TData packed = LzmaRaw(body, props);
        file.raw(std::string("ZWS")).u8(Version).u32(length).u32(uint32_t(packed.size()));
        for (uint8_t p : props) file.u8(p);
        file.raw(packed);
        break;
      }
    }
    return file;
  }
};

}  // namespace swfb
