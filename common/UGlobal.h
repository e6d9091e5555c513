// Shared geometry, colour and packing helpers used everywhere in the player.
#pragma once

#include <cstdint>

// A rectangle: Left, Top, Width, Height. A point lies inside when
// Left <= X < Left + Width and Top <= Y < Top + Height.
struct TRc {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  bool Contains(int32_t x, int32_t y) const {
    // 64-bit sums so that a hostile rectangle near the integer limits cannot overflow.
    return x >= Left && static_cast<int64_t>(x) < static_cast<int64_t>(Left) + Width && y >= Top &&
           static_cast<int64_t>(y) < static_cast<int64_t>(Top) + Height;
  }
  bool operator==(const TRc&) const = default;
};

struct TPt {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPt&) const = default;
};

inline bool PtInRc(const TRc& rc, const TPt& pt) { return rc.Contains(pt.X, pt.Y); }

// The part two rectangles share; empty (all zero) when they share none.
inline TRc RcIntersection(const TRc& a, const TRc& b) {
  const int64_t l = a.Left > b.Left ? a.Left : b.Left, t = a.Top > b.Top ? a.Top : b.Top;
  const int64_t ar = int64_t(a.Left) + a.Width, br = int64_t(b.Left) + b.Width;
  const int64_t ab = int64_t(a.Top) + a.Height, bb = int64_t(b.Top) + b.Height;
  const int64_t r = ar < br ? ar : br, bt = ab < bb ? ab : bb;
  if (l >= r || t >= bt) return TRc{};
  return TRc{int32_t(l), int32_t(t), int32_t(r - l), int32_t(bt - t)};
}

// Whether a 64-bit sum still fits 32 bits, and the nearest 32-bit value.
inline bool FitsInt32(int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; }
inline int32_t ClampToInt32(int64_t n) { return int32_t(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n); }

// Colours in the movie file are 0x00RRGGBB; drawing uses 0xAARRGGBB.
inline uint32_t ColorOpaque(uint32_t clr) { return clr | 0xFF000000u; }

// t is a transparency in percent: 0 or less is opaque, 100 or more invisible.
inline uint32_t ColorWithTransparency(uint32_t clr, int32_t t) {
  const uint32_t rgb = clr & 0x00FFFFFFu;
  if (t <= 0) return rgb | 0xFF000000u;
  if (t >= 100) return rgb;
  const uint32_t alpha = static_cast<uint32_t>((100 - t) * 255 / 100);  // truncating division
  return rgb | (alpha << 24);
}

// A packed point: X in the upper 16 bits, the lower 16 bits of Y in the lower.
inline uint32_t PackPoint(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) & 0xFFFFu);
}
inline TPt UnpackPoint(uint32_t packed) {
  return TPt{static_cast<int32_t>(packed >> 16), static_cast<int32_t>(packed & 0xFFFFu)};
}

// Mouse buttons and the modifier keys and buttons held with an input event.
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
  bool Shift = false;
  bool Alt = false;
  bool Ctrl = false;
  bool Left = false;
  bool Right = false;
  bool Middle = false;
  bool Double = false;
};

// The platform's cursor shape identifiers.
constexpr int32_t crArrow = -2;
constexpr int32_t crHandPoint = -21;
