// Reading the fields inside a tag body: bytes, bit fields, matrices, colour
// transforms. Running past the body throws ESwfParse, which the caller turns
// into a warning for that one tag.
#pragma once

#include <QTransform>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

class ESwfParse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An affine matrix in twips, as the file stores it.
struct TSwfMatrix {
  double ScaleX = 1, RotateSkew0 = 0, RotateSkew1 = 0, ScaleY = 1;
  double TranslateX = 0, TranslateY = 0;
  QTransform ToQt() const { return QTransform(ScaleX, RotateSkew0, RotateSkew1, ScaleY, TranslateX, TranslateY); }
};

// Colour transform: c' = c * Mult + Add per channel, red, green, blue, alpha.
struct TSwfCxform {
  float Mult[4] = {1, 1, 1, 1};
  float Add[4] = {0, 0, 0, 0};
  bool IsIdentity() const {
    for (int i = 0; i < 4; ++i)
      if (Mult[i] != 1 || Add[i] != 0) return false;
    return true;
  }
  // Only the alpha channel is scaled, nothing is added.
  bool IsAlphaOnly() const {
    return Mult[0] == 1 && Mult[1] == 1 && Mult[2] == 1 && Add[0] == 0 && Add[1] == 0 && Add[2] == 0 &&
           Add[3] == 0;
  }
  // This transform applied after 'inner'.
  TSwfCxform After(const TSwfCxform& inner) const {
    TSwfCxform r;
    for (int i = 0; i < 4; ++i) {
      r.Mult[i] = Mult[i] * inner.Mult[i];
      r.Add[i] = Mult[i] * inner.Add[i] + Add[i];
    }
    return r;
  }
  // Applies to a straight-alpha colour 0xAARRGGBB.
  uint32_t Apply(uint32_t argb) const {
    const int c[4] = {int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255), int(argb >> 24)};
    int o[4];
    // Cut to a channel's range before it becomes an integer: the transforms
    // of nested sprites multiply, so a few levels pass any integer's range.
    for (int i = 0; i < 4; ++i) {
      const float v = c[i] * Mult[i] + Add[i];
      o[i] = v >= 255 ? 255 : v > 0 ? int(v) : 0;
    }
    return uint32_t(o[3]) << 24 | uint32_t(o[0]) << 16 | uint32_t(o[1]) << 8 | uint32_t(o[2]);
  }
};

class TSwfBits {
 public:
  TSwfBits(const uint8_t* data, size_t begin, size_t end) : FData(data), FPos(begin), FEnd(end) {}

  size_t Pos() const { return FPos; }
  size_t End() const { return FEnd; }
  size_t Remaining() const { return FEnd - FPos; }
  bool AtEnd() const { return FPos >= FEnd; }
  const uint8_t* Data() const { return FData; }

  void Align() { FBits = 0; }
  uint8_t U8() {
    Align();
    Need(1);
    return FData[FPos++];
  }
  uint16_t U16() {
    Align();
    Need(2);
    const uint16_t v = uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return v;
  }
  int16_t S16() { return int16_t(U16()); }
  uint32_t U32() {
    Align();
    Need(4);
    const uint32_t v = uint32_t(FData[FPos]) | uint32_t(FData[FPos + 1]) << 8 | uint32_t(FData[FPos + 2]) << 16 |
                       uint32_t(FData[FPos + 3]) << 24;
    FPos += 4;
    return v;
  }
  void Skip(size_t n) {
    Align();
    Need(n);
    FPos += n;
  }
  uint32_t UB(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (FBits == 0) {
        Need(1);
        FCur = FData[FPos++];
        FBits = 8;
      }
      --FBits;
      v = (v << 1) | ((FCur >> FBits) & 1u);
    }
    return v;
  }
  int32_t SB(int n) {
    uint32_t u = UB(n);
    if (n > 0 && n < 32 && (u & (1u << (n - 1)))) u |= ~((1u << n) - 1);
    return int32_t(u);
  }
  double FB(int n) { return SB(n) / 65536.0; }  // 16.16 fixed point
  bool Flag() { return UB(1) != 0; }

  // A null-terminated string; a missing terminator ends it at the body's end.
  std::string String() {
    Align();
    std::string s;
    while (FPos < FEnd && FData[FPos] != 0) s.push_back(char(FData[FPos++]));
    if (FPos < FEnd) ++FPos;
    return s;
  }
  uint32_t RGB() {
    const uint32_t r = U8(), g = U8(), b = U8();
    return 0xff000000u | r << 16 | g << 8 | b;
  }
  uint32_t RGBA() {
    const uint32_t r = U8(), g = U8(), b = U8(), a = U8();
    return a << 24 | r << 16 | g << 8 | b;
  }
  void Rect() { RectValues(); }
  // A RECT as x min, x max, y min, y max in twips.
  std::array<int32_t, 4> RectValues() {
    Align();
    const int n = int(UB(5));
    std::array<int32_t, 4> v{};
    for (int i = 0; i < 4; ++i) v[size_t(i)] = SB(n);
    Align();
    return v;
  }
  // 32-bit IEEE floats, as filters store them.
  float Float() {
    const uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  TSwfMatrix Matrix() {
    Align();
    TSwfMatrix m;
    if (Flag()) {
      const int n = int(UB(5));
      m.ScaleX = FB(n);
      m.ScaleY = FB(n);
    }
    if (Flag()) {
      const int n = int(UB(5));
      m.RotateSkew0 = FB(n);
      m.RotateSkew1 = FB(n);
    }
    const int n = int(UB(5));
    m.TranslateX = SB(n);
    m.TranslateY = SB(n);
    Align();
    return m;
  }
  TSwfCxform Cxform(bool withAlpha) {
    Align();
    TSwfCxform c;
    const bool hasAdd = Flag(), hasMult = Flag();
    const int n = int(UB(4));
    const int channels = withAlpha ? 4 : 3;
    if (hasMult)
      for (int i = 0; i < channels; ++i) c.Mult[i] = SB(n) / 256.0f;
    if (hasAdd)
      for (int i = 0; i < channels; ++i) c.Add[i] = float(SB(n));
    Align();
    return c;
  }

 private:
  void Need(size_t n) const {
    if (FEnd - FPos < n) throw ESwfParse("the tag ends early");
  }
  const uint8_t* FData;
  size_t FPos, FEnd;
  uint8_t FCur = 0;
  int FBits = 0;
};
