#include "bench/UScreenPictures.h"

#include <algorithm>
#include <array>

namespace tvbench {

namespace {

// Small deterministic generator (xorshift32); the pictures must be the same
// on every run so that the figures stay comparable.
class TRandom {
 public:
  explicit TRandom(uint32_t seed) : FnState(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    FnState ^= FnState << 13;
    FnState ^= FnState >> 17;
    FnState ^= FnState << 5;
    return FnState;
  }
  int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }

 private:
  uint32_t FnState;
};

struct TRgb {
  int R = 0, G = 0, B = 0;
};

TRgb Mix(TRgb a, TRgb b, int num, int den) {
  return {a.R + (b.R - a.R) * num / den, a.G + (b.G - a.G) * num / den, a.B + (b.B - a.B) * num / den};
}

constexpr int kGlyphW = 6;
constexpr int kGlyphH = 9;
constexpr int kGlyphAdvance = 7;
constexpr int kGlyphCount = 64;

// A fixed "font": the same glyphs in every picture, as on a real screen,
// where repeated letters give the compressor its matches.
using TGlyph = std::array<uint16_t, kGlyphH>;  // one bit per column

const std::array<TGlyph, kGlyphCount>& Font() {
  static const std::array<TGlyph, kGlyphCount> font = [] {
    std::array<TGlyph, kGlyphCount> f{};
    TRandom rnd(0xF0A7);
    for (TGlyph& g : f) {
      // A vertical stem, a bowl or bar here and there, and some random strokes.
      const int stem = rnd.Range(0, kGlyphW - 2);
      const int top = rnd.Range(0, 3);
      for (int y = top; y < kGlyphH - 1; ++y) g[y] |= uint16_t(1u << stem);
      const int bar = rnd.Range(3, kGlyphH - 2);
      for (int x = 0; x < kGlyphW - 1; ++x) g[bar] |= uint16_t(1u << x);
      for (int y = 2; y < kGlyphH - 1; ++y)
        if (rnd.Next() % 3 == 0) g[y] |= uint16_t(1u << rnd.Range(0, kGlyphW - 1));
    }
    return f;
  }();
  return font;
}

class TCanvas24 {
 public:
  TCanvas24(int w, int h) : FnW(w), FnH(h), FPixels(size_t(w) * size_t(h) * 3) {}

  void Put(int x, int y, TRgb c) {
    if (x < 0 || y < 0 || x >= FnW || y >= FnH) return;
    uint8_t* p = &FPixels[(size_t(y) * size_t(FnW) + size_t(x)) * 3];
    p[0] = uint8_t(std::clamp(c.B, 0, 255));
    p[1] = uint8_t(std::clamp(c.G, 0, 255));
    p[2] = uint8_t(std::clamp(c.R, 0, 255));
  }
  TRgb Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= FnW || y >= FnH) return {};
    const uint8_t* p = &FPixels[(size_t(y) * size_t(FnW) + size_t(x)) * 3];
    return {p[2], p[1], p[0]};
  }
  void Fill(int x0, int y0, int w, int h, TRgb c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Put(x, y, c);
  }
  void HGradient(int x0, int y0, int w, int h, TRgb a, TRgb b) {
    for (int x = x0; x < x0 + w; ++x) {
      const TRgb c = Mix(a, b, x - x0, std::max(1, w - 1));
      for (int y = y0; y < y0 + h; ++y) Put(x, y, c);
    }
  }
  void Frame(int x0, int y0, int w, int h, TRgb c) {
    Fill(x0, y0, w, 1, c);
    Fill(x0, y0 + h - 1, w, 1, c);
    Fill(x0, y0, 1, h, c);
    Fill(x0 + w - 1, y0, 1, h, c);
  }
  // One glyph with a light edge on its right, like anti-aliased text.
  void Glyph(int x0, int y0, int index, TRgb ink) {
    const TGlyph& g = Font()[size_t(index) % kGlyphCount];
    for (int y = 0; y < kGlyphH; ++y)
      for (int x = 0; x < kGlyphW; ++x) {
        if (g[y] & (1u << x)) {
          Put(x0 + x, y0 + y, ink);
        } else if (x > 0 && (g[y] & (1u << (x - 1)))) {
          Put(x0 + x, y0 + y, Mix(Get(x0 + x, y0 + y), ink, 1, 2));
        }
      }
  }
  // Words of text-like glyphs until maxWidth is used; returns the width drawn.
  int TextLine(TRandom& rnd, int x0, int y0, int maxWidth, TRgb ink) {
    int x = x0;
    for (;;) {
      const int letters = rnd.Range(2, 10);
      if (x + letters * kGlyphAdvance > x0 + maxWidth) break;
      for (int i = 0; i < letters; ++i, x += kGlyphAdvance) Glyph(x, y0, rnd.Range(0, kGlyphCount - 1), ink);
      x += 4;
    }
    return x - x0;
  }
  void Icon(TRandom& rnd, int x0, int y0, int size) {
    static const TRgb palette[] = {{220, 60, 50}, {40, 150, 70}, {30, 110, 210}, {240, 180, 30}, {130, 70, 180}, {90, 90, 90}};
    const TRgb c = palette[rnd.Next() % std::size(palette)];
    Fill(x0, y0, size, size, Mix(c, TRgb{255, 255, 255}, 2, 3));
    Frame(x0, y0, size, size, c);
    const int inset = size / 4;
    Fill(x0 + inset, y0 + inset, size - 2 * inset, size - 2 * inset, c);
  }

  std::vector<uint8_t>& Pixels() { return FPixels; }

 private:
  int FnW, FnH;
  std::vector<uint8_t> FPixels;
};

}  // namespace

std::vector<uint8_t> ScreenPixels24(const TScreenLayout& layout) {
  const int w = layout.Width, h = layout.Height;
  TCanvas24 c(w, h);
  TRandom rnd(layout.Seed * 2654435761u + 1);

  // Desktop: a two-way gradient.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.Put(x, y, {20 + 40 * x / w, 50 + 50 * y / h, 110 + 60 * (x + y) / (w + h)});

  // Desktop icons with their labels.
  for (int i = 0; i < 6; ++i) {
    c.Icon(rnd, 24, 24 + i * 90, 40);
    c.TextLine(rnd, 12, 70 + i * 90, 70, {255, 255, 255});
  }

  // The application window.
  const int wx = w / 10, wy = h / 14, ww = w * 7 / 10, wh = h * 3 / 4;
  c.Fill(wx, wy, ww, wh, {255, 255, 255});
  c.Frame(wx - 1, wy - 1, ww + 2, wh + 2, {110, 110, 120});
  c.HGradient(wx, wy, ww, 28, {0, 84, 190}, {120, 170, 240});
  c.TextLine(rnd, wx + 36, wy + 9, std::min(300, ww / 3), {255, 255, 255});
  for (int i = 0; i < 3; ++i) c.Fill(wx + ww - 30 - i * 30, wy + 6, 18, 16, {230, 235, 245});
  // Menu bar and toolbar.
  c.Fill(wx, wy + 28, ww, 22, {240, 240, 240});
  for (int i = 0, x = wx + 8; i < 7; ++i) x += c.TextLine(rnd, x, wy + 34, 60, {20, 20, 20}) + 16;
  c.HGradient(wx, wy + 50, ww, 38, {250, 250, 252}, {228, 230, 236});
  for (int x = wx + 8; x < wx + ww - 40; x += 32 + (rnd.Next() % 5 == 0 ? 12 : 0)) c.Icon(rnd, x, wy + 57, 24);
  c.Fill(wx, wy + 88, ww, 1, {200, 200, 205});

  // Sidebar with a list of entries, one of them selected.
  const int top = wy + 89, statusH = 22, bottom = wy + wh - statusH;
  const int sideW = std::min(260, ww / 4);
  c.Fill(wx, top, sideW, bottom - top, {244, 246, 250});
  c.Fill(wx + sideW, top, 1, bottom - top, {210, 212, 218});
  const int selected = rnd.Range(2, 12);
  for (int i = 0, y = top + 10; y + 20 < bottom; ++i, y += 22) {
    if (i == selected) c.Fill(wx + 2, y - 5, sideW - 4, 20, {204, 228, 255});
    c.Icon(rnd, wx + 10, y - 2, 14);
    c.TextLine(rnd, wx + 32, y, sideW - 44, {30, 30, 30});
  }

  // Document pane: paragraphs of text around a photo.
  const int docX = wx + sideW + 24, docW = ww - sideW - 48;
  const int photoW = std::min(layout.PhotoWidth, docW), photoH = std::min(layout.PhotoHeight, bottom - top - 40);
  const int photoX = docX + docW - photoW, photoY = top + 20 + rnd.Range(0, std::max(0, (bottom - top - 40 - photoH) / 2));
  for (int y = top + 20; y + 14 < bottom; y += 18) {
    const bool besidePhoto = photoW > 0 && y + kGlyphH >= photoY - 8 && y <= photoY + photoH + 8;
    const int lineW = besidePhoto ? docW - photoW - 24 : docW;
    if (rnd.Next() % 7 == 0) continue;  // paragraph break
    if (lineW > 40) c.TextLine(rnd, docX, y, rnd.Next() % 5 == 0 ? lineW / 2 : lineW, {25, 25, 30});
  }
  if (photoW > 0 && photoH > 0) {
    const int a = std::clamp(layout.PhotoNoise, 0, 255);
    for (int y = 0; y < photoH; ++y)
      for (int x = 0; x < photoW; ++x) {
        // Sky above a horizon, ground below, grain everywhere.
        const bool sky = y < photoH * 2 / 5 + (x * 7 % 23);
        TRgb base = sky ? TRgb{110 + 80 * y / photoH, 160 + 60 * y / photoH, 230}
                        : TRgb{60 + 70 * x / photoW, 120 - 40 * y / photoH, 40 + 30 * x / photoW};
        const int n = a ? int(rnd.Next() % uint32_t(2 * a + 1)) - a : 0;
        const int m = a ? int(rnd.Next() % uint32_t(a + 1)) - a / 2 : 0;
        c.Put(photoX + x, photoY + y, {base.R + n, base.G + n + m, base.B + n - m});
      }
    c.Frame(photoX - 1, photoY - 1, photoW + 2, photoH + 2, {160, 160, 160});
  }

  // Status bar and taskbar.
  c.Fill(wx, bottom, ww, statusH, {236, 236, 238});
  c.TextLine(rnd, wx + 8, bottom + 7, ww / 3, {70, 70, 70});
  const int taskH = std::max(24, h / 27);
  c.Fill(0, h - taskH, w, taskH, {32, 32, 38});
  for (int x = 8, i = 0; x + taskH < w - 200; x += taskH + 8, ++i) {
    if (i > 12) break;
    c.Icon(rnd, x, h - taskH + 4, taskH - 8);
  }
  c.TextLine(rnd, w - 90, h - taskH + taskH / 2 - 4, 70, {230, 230, 230});
  return std::move(c.Pixels());
}

}  // namespace tvbench
