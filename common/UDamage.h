// The part of a picture that must be drawn again: a short list of rectangles
// inside the picture's bounds. Past kMaxRects, the two rectangles whose
// bounding box adds the least area are merged into it, again until the list
// is short: a little more drawing, much less bookkeeping, and an outline
// that runs round a large figure stays a ring of rectangles along it.
#pragma once

#include <QRegion>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/UGlobal.h"

class TDamage {
 public:
  static constexpr size_t kMaxRects = 64;

  TDamage() = default;
  TDamage(int32_t nWidth, int32_t nHeight) : FrcBounds{0, 0, nWidth, nHeight} {}

  const TRc& Bounds() const { return FrcBounds; }
  bool Empty() const { return FRects.empty(); }
  const std::vector<TRc>& Rects() const { return FRects; }

  // Adds rc, cut to the bounds; an empty rectangle adds nothing.
  void Add(const TRc& rc) {
    const int64_t l = std::max<int64_t>(rc.Left, FrcBounds.Left), t = std::max<int64_t>(rc.Top, FrcBounds.Top);
    const int64_t r = std::min<int64_t>(int64_t(rc.Left) + rc.Width, int64_t(FrcBounds.Left) + FrcBounds.Width);
    const int64_t b = std::min<int64_t>(int64_t(rc.Top) + rc.Height, int64_t(FrcBounds.Top) + FrcBounds.Height);
    if (l >= r || t >= b) return;
    const TRc cut{int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t)};
    for (const TRc& have : FRects)
      if (Contains(have, cut)) return;
    std::erase_if(FRects, [&](const TRc& have) { return Contains(cut, have); });
    FRects.push_back(cut);
    while (FRects.size() > kMaxRects) MergeCheapestPair();
  }
  void Add(const TDamage& other) {
    for (const TRc& rc : other.FRects) Add(rc);
  }
  void AddAll() { Add(FrcBounds); }
  void Clear() { FRects.clear(); }

  // The smallest rectangle holding every damaged one; empty when nothing is.
  TRc BoundingBox() const {
    if (FRects.empty()) return TRc{};
    int64_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const TRc& rc : FRects) {
      l = std::min<int64_t>(l, rc.Left);
      t = std::min<int64_t>(t, rc.Top);
      r = std::max<int64_t>(r, int64_t(rc.Left) + rc.Width);
      b = std::max<int64_t>(b, int64_t(rc.Top) + rc.Height);
    }
    return TRc{int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t)};
  }

  // The same area as a region, moved by (dx, dy).
  QRegion Region(int32_t dx = 0, int32_t dy = 0) const {
    QRegion region;
    for (const TRc& rc : FRects) region += QRect(rc.Left + dx, rc.Top + dy, rc.Width, rc.Height);
    return region;
  }

 private:
  static TRc Union(const TRc& a, const TRc& b) {
    const int64_t l = std::min(a.Left, b.Left), t = std::min(a.Top, b.Top);
    const int64_t r = std::max(int64_t(a.Left) + a.Width, int64_t(b.Left) + b.Width);
    const int64_t bottom = std::max(int64_t(a.Top) + a.Height, int64_t(b.Top) + b.Height);
    return TRc{int32_t(l), int32_t(t), int32_t(r - l), int32_t(bottom - t)};
  }
  static int64_t Area(const TRc& rc) { return int64_t(rc.Width) * rc.Height; }
  void MergeCheapestPair() {
    size_t bi = 0, bj = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < FRects.size(); ++i)
      for (size_t j = i + 1; j < FRects.size(); ++j) {
        const int64_t extra = Area(Union(FRects[i], FRects[j])) - Area(FRects[i]) - Area(FRects[j]);
        if (extra < best) best = extra, bi = i, bj = j;
      }
    const TRc merged = Union(FRects[bi], FRects[bj]);
    FRects.erase(FRects.begin() + std::ptrdiff_t(bj));
    FRects.erase(FRects.begin() + std::ptrdiff_t(bi));
    std::erase_if(FRects, [&](const TRc& have) { return Contains(merged, have); });
    FRects.push_back(merged);
  }
  static bool Contains(const TRc& outer, const TRc& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top &&
           int64_t(inner.Left) + inner.Width <= int64_t(outer.Left) + outer.Width &&
           int64_t(inner.Top) + inner.Height <= int64_t(outer.Top) + outer.Height;
  }

  TRc FrcBounds;
  std::vector<TRc> FRects;
};
