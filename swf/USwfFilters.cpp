#include "swf/USwfFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// Filters larger than this (in device pixels) are cut to it: a hostile clip
// must not make one object's picture arbitrarily large.
constexpr double kMaxBlur = 255;
constexpr double kMaxDistance = 1000;
constexpr int kMaxPasses = 15;

double Fixed(TSwfBits& b) { return int32_t(b.U32()) / 65536.0; }
double Fixed8(TSwfBits& b) { return int16_t(b.U16()) / 256.0; }

void ReadBlurs(TSwfBits& b, TSwfFilter& f) {
  f.BlurX = std::clamp(Fixed(b), 0.0, kMaxBlur);
  f.BlurY = std::clamp(Fixed(b), 0.0, kMaxBlur);
}

void ReadAngleDistanceStrength(TSwfBits& b, TSwfFilter& f) {
  f.Angle = Fixed(b);
  f.Distance = std::clamp(Fixed(b), -kMaxDistance, kMaxDistance);
  f.Strength = Fixed8(b);
  if (!std::isfinite(f.Angle)) f.Angle = 0;
}

// The flag byte of shadows, glows and bevels: the pass count takes 5 bits
// (shadow, glow), or 4 after an OnTop flag (bevels, gradient glows).
void ReadFlags(TSwfBits& b, TSwfFilter& f, bool onTop) {
  f.Inner = b.Flag();
  f.Knockout = b.Flag();
  f.CompositeSource = b.Flag();
  if (onTop) f.OnTop = b.Flag();
  f.Passes = std::clamp(int(b.UB(onTop ? 4 : 5)), 0, kMaxPasses);
  b.Align();
}

// --- planes ---------------------------------------------------------------

// One channel of a picture, 0..1.
struct TPlane {
  int W = 0, H = 0;
  std::vector<float> V;
  TPlane() = default;
  TPlane(int w, int h, float fill = 0) : W(w), H(h), V(size_t(w) * size_t(h), fill) {}
  float& At(int x, int y) { return V[size_t(y) * size_t(W) + size_t(x)]; }
  float At(int x, int y) const { return V[size_t(y) * size_t(W) + size_t(x)]; }
};

// The box a blur of b device pixels runs: a whole number of pixels on each
// side of the one blurred, as many as fit in half of b less one pixel (a
// blur of 2 pixels leaves the picture as it is, one of 4 averages 3).
int BoxRadius(double b) { return b > 1 ? int(std::floor((b - 1) / 2)) : 0; }

// Box blurs of 2r + 1 pixels, across the rows and down the columns of a
// plane, as running sums; values beyond the plane are `outside`.
void BoxRows(TPlane& p, int r, float outside, std::vector<float>& line) {
  if (r <= 0 || p.W == 0) return;
  const float inv = 1.0f / float(2 * r + 1);
  line.assign(size_t(p.W) + 2 * size_t(r) + 1, outside);
  for (int y = 0; y < p.H; ++y) {
    float* row = &p.V[size_t(y) * size_t(p.W)];
    std::copy(row, row + p.W, line.begin() + r);
    double sum = 0;
    for (int i = 0; i < 2 * r + 1; ++i) sum += line[size_t(i)];
    for (int x = 0; x < p.W; ++x) {
      row[x] = float(sum) * inv;
      sum += line[size_t(x + 2 * r + 1)] - line[size_t(x)];
    }
  }
}

void BoxColumns(TPlane& p, int r, float outside) {
  if (r <= 0 || p.H == 0) return;
  const float inv = 1.0f / float(2 * r + 1);
  const size_t w = size_t(p.W);
  // The last 2r + 1 rows as they were before this pass wrote them.
  const size_t ring = 2 * size_t(r) + 1;
  std::vector<float> kept(ring * w, outside);
  // The window of the first row: r rows above the plane, then rows 0 to r.
  std::vector<float> sum(w, outside * float(r));
  for (int y = 0; y <= r; ++y)
    for (size_t x = 0; x < w; ++x) sum[x] += y < p.H ? p.V[size_t(y) * w + x] : outside;
  for (int y = 0; y < p.H; ++y) {
    float* row = &p.V[size_t(y) * w];
    float* keep = &kept[(size_t(y) % ring) * w];
    std::copy(row, row + w, keep);
    for (size_t x = 0; x < w; ++x) row[x] = sum[x] * inv;
    // Next: row y + r + 1 comes in, row y - r goes out.
    const int in = y + r + 1, out = y - r;
    const float* add = in < p.H ? &p.V[size_t(in) * w] : nullptr;
    const float* sub = out >= 0 ? &kept[(size_t(out) % ring) * w] : nullptr;
    if (add && sub) {
      for (size_t x = 0; x < w; ++x) sum[x] += add[x] - sub[x];
    } else {
      for (size_t x = 0; x < w; ++x) sum[x] += (add ? add[x] : outside) - (sub ? sub[x] : outside);
    }
  }
}

void Blur(TPlane& p, double bx, double by, int passes, float outside) {
  std::vector<float> line;
  const int rx = BoxRadius(bx), ry = BoxRadius(by);
  for (int k = 0; k < passes; ++k) {
    BoxRows(p, rx, outside, line);
    BoxColumns(p, ry, outside);
  }
}

// The plane moved by (dx, dy): out(x, y) = in(x - dx, y - dy), read between
// pixels linearly; `outside` beyond the plane.
TPlane Shift(const TPlane& in, double dx, double dy, float outside) {
  if (dx == 0 && dy == 0) return in;
  TPlane out(in.W, in.H);
  const int ix = int(std::floor(dx)), iy = int(std::floor(dy));
  const float fx = float(dx - ix), fy = float(dy - iy);
  const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  auto get = [&](int x, int y) { return x < 0 || y < 0 || x >= in.W || y >= in.H ? outside : in.At(x, y); };
  for (int y = 0; y < in.H; ++y) {
    const int sy = y - iy;
    const bool rowsInside = sy - 1 >= 0 && sy < in.H;
    for (int x = 0; x < in.W; ++x) {
      // Source point (x - dx, y - dy) lies between columns x - ix - 1 and x - ix.
      const int sx = x - ix;
      if (rowsInside && sx - 1 >= 0 && sx < in.W) {
        const float* r0 = &in.V[size_t(sy) * size_t(in.W) + size_t(sx)];
        const float* r1 = r0 - in.W;
        out.At(x, y) = r0[0] * w00 + r0[-1] * w10 + r1[0] * w01 + r1[-1] * w11;
      } else {
        out.At(x, y) = get(sx, sy) * w00 + get(sx - 1, sy) * w10 + get(sx, sy - 1) * w01 + get(sx - 1, sy - 1) * w11;
      }
    }
  }
  return out;
}

// A premultiplied picture as four planes and back.
struct TPicture {
  TPlane R, G, B, A;
};

TPicture Split(const QImage& img) {
  const int w = img.width(), h = img.height();
  TPicture p{TPlane(w, h), TPlane(w, h), TPlane(w, h), TPlane(w, h)};
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      p.A.At(x, y) = float(c >> 24) / 255;
      p.R.At(x, y) = float((c >> 16) & 255) / 255;
      p.G.At(x, y) = float((c >> 8) & 255) / 255;
      p.B.At(x, y) = float(c & 255) / 255;
    }
  }
  return p;
}

uint32_t Channel(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

void Join(const TPicture& p, QImage& img) {
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const uint32_t a = Channel(p.A.At(x, y));
      // Premultiplied colour never exceeds its alpha.
      const uint32_t r = std::min(a, Channel(p.R.At(x, y))), g = std::min(a, Channel(p.G.At(x, y))),
                     b = std::min(a, Channel(p.B.At(x, y)));
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
}

struct TColor {
  float R = 0, G = 0, B = 0, A = 0;  // premultiplied
};

TColor Premultiplied(uint32_t argb) {
  const float a = float(argb >> 24) / 255;
  return {float((argb >> 16) & 255) / 255 * a, float((argb >> 8) & 255) / 255 * a, float(argb & 255) / 255 * a, a};
}

// The 256 colours of a filter's gradient, blended between its records.
std::array<TColor, 256> GradientTable(const std::vector<std::pair<uint8_t, uint32_t>>& records) {
  std::array<TColor, 256> t{};
  if (records.empty()) return t;
  for (int i = 0; i < 256; ++i) {
    size_t k = 0;
    while (k < records.size() && records[k].first < i) ++k;
    uint32_t c;
    if (k == 0) {
      c = records.front().second;
    } else if (k == records.size()) {
      c = records.back().second;
    } else {
      const auto& [r0, c0] = records[k - 1];
      const auto& [r1, c1] = records[k];
      const double f = r1 > r0 ? double(i - r0) / (r1 - r0) : 1;
      c = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double a = (c0 >> shift) & 255, b = (c1 >> shift) & 255;
        c |= uint32_t(std::lround(a + (b - a) * f)) << shift;
      }
    }
    t[size_t(i)] = Premultiplied(c);
  }
  return t;
}

// The object's alpha, 0..1.
TPlane AlphaOf(const QImage& img) {
  TPlane a(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    float* out = &a.V[size_t(y) * size_t(a.W)];
    for (int x = 0; x < img.width(); ++x) out[x] = float(row[x] >> 24) * (1.0f / 255);
  }
  return a;
}

uint32_t Pack(float r, float g, float b, float a) {
  const uint32_t pa = Channel(a);
  return pa << 24 | std::min(pa, Channel(r)) << 16 | std::min(pa, Channel(g)) << 8 | std::min(pa, Channel(b));
}

// Lays the effect (a shadow, glow or bevel: at each pixel a premultiplied
// colour, already masked to where it shows) and the object together as the
// filter's flags say: the effect alone when the object is knocked out or
// hidden (an outer one then only outside the object), else the effect over
// or under the object.
template <typename TEffect>
void Compose(QImage& img, const TSwfFilter& f, bool effectOnTop, bool knockOutside, const TEffect& effect) {
  const bool alone = f.Knockout || !f.CompositeSource;
  const bool cut = f.Knockout && knockOutside;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const uint32_t s = row[x];
      const float sa = float(s >> 24) * (1.0f / 255);
      TColor e = effect(x, y, sa);
      if (cut) {
        const float k = 1 - sa;
        e = {e.R * k, e.G * k, e.B * k, e.A * k};
      }
      if (alone) {
        row[x] = Pack(e.R, e.G, e.B, e.A);
        continue;
      }
      const float sr = float((s >> 16) & 255) * (1.0f / 255), sg = float((s >> 8) & 255) * (1.0f / 255),
                  sb = float(s & 255) * (1.0f / 255);
      if (effectOnTop) {
        const float k = 1 - e.A;
        row[x] = Pack(e.R + sr * k, e.G + sg * k, e.B + sb * k, e.A + sa * k);
      } else {
        const float k = 1 - sa;
        row[x] = Pack(sr + e.R * k, sg + e.G * k, sb + e.B * k, sa + e.A * k);
      }
    }
  }
}

// Shadows and glows, plain or with a gradient: the object's alpha (or for an
// inner one what lies outside it) blurred, moved along the angle, made
// stronger, and coloured.
void Shadow(QImage& img, const TSwfFilter& f, double scale) {
  const float outside = f.Inner ? 1.0f : 0.0f;
  TPlane a = AlphaOf(img);
  if (f.Inner)
    for (float& v : a.V) v = 1 - v;
  Blur(a, f.BlurX * scale, f.BlurY * scale, f.Passes, outside);
  const double d = f.Kind == TSwfFilter::Glow || f.Kind == TSwfFilter::GradientGlow ? 0 : f.Distance;
  a = Shift(a, std::cos(f.Angle) * d * scale, std::sin(f.Angle) * d * scale, outside);
  const bool gradient = f.Kind == TSwfFilter::GradientGlow;
  const std::array<TColor, 256> table = gradient ? GradientTable(f.Gradient) : std::array<TColor, 256>{};
  const TColor color = Premultiplied(f.Color);
  const float strength = float(f.Strength);
  Compose(img, f, f.Inner, !f.Inner, [&](int x, int y, float sa) {
    const float s = std::clamp(a.At(x, y) * strength, 0.0f, 1.0f);
    TColor c = color;
    float k = s;
    if (gradient) {
      c = table[size_t(std::lround(s * 255))];
      k = 1;
    }
    if (f.Inner) k *= sa;
    return TColor{c.R * k, c.G * k, c.B * k, c.A * k};
  });
}

// Bevels, plain or with a gradient: the blurred alpha seen from both ends
// of the distance along the angle; where it rises towards the light comes
// the highlight, where it falls the shadow. Inner bevels show inside the
// object, outer ones outside it, full ones (OnTop) both.
void Bevel(QImage& img, const TSwfFilter& f, double scale) {
  TPlane a = AlphaOf(img);
  Blur(a, f.BlurX * scale, f.BlurY * scale, f.Passes, 0);
  const double dx = std::cos(f.Angle) * f.Distance * scale, dy = std::sin(f.Angle) * f.Distance * scale;
  const TPlane ahead = Shift(a, -dx, -dy, 0), behind = Shift(a, dx, dy, 0);
  const bool gradient = f.Kind == TSwfFilter::GradientBevel;
  const std::array<TColor, 256> table = gradient ? GradientTable(f.Gradient) : std::array<TColor, 256>{};
  const TColor shadow = Premultiplied(f.Color), light = Premultiplied(f.Highlight);
  const bool full = f.OnTop, inner = f.Inner && !full;
  const float strength = float(f.Strength);
  Compose(img, f, inner || full, false, [&](int x, int y, float sa) {
    const float v = std::clamp((ahead.At(x, y) - behind.At(x, y)) * strength, -1.0f, 1.0f);
    TColor c;
    float k = 1;
    if (gradient) {
      // Ratio 0 is the highlight's end, 255 the shadow's, 128 neither.
      c = table[size_t(std::clamp(std::lround(128 - v * 128), 0L, 255L))];
    } else {
      c = v >= 0 ? light : shadow;
      k = std::abs(v);
    }
    if (!full) k *= inner ? sa : 1 - sa;
    return TColor{c.R * k, c.G * k, c.B * k, c.A * k};
  });
}

// The blur filter: every channel blurred alike.
void BlurAll(TPicture& p, const TSwfFilter& f, double scale) {
  for (TPlane* plane : {&p.R, &p.G, &p.B, &p.A}) Blur(*plane, f.BlurX * scale, f.BlurY * scale, f.Passes, 0);
}

// The colour matrix works on straight colours of 0..255.
void ColorMatrix(TPicture& p, const TSwfFilter& f) {
  const float* m = f.Matrix;
  for (size_t i = 0; i < p.A.V.size(); ++i) {
    const float a = p.A.V[i];
    const float in[4] = {a > 0 ? p.R.V[i] / a * 255 : 0, a > 0 ? p.G.V[i] / a * 255 : 0,
                         a > 0 ? p.B.V[i] / a * 255 : 0, a * 255};
    float out[4];
    for (int r = 0; r < 4; ++r)
      out[r] = std::clamp(m[r * 5] * in[0] + m[r * 5 + 1] * in[1] + m[r * 5 + 2] * in[2] + m[r * 5 + 3] * in[3] +
                              m[r * 5 + 4],
                          0.0f, 255.0f) /
               255;
    p.A.V[i] = out[3];
    p.R.V[i] = out[0] * out[3];
    p.G.V[i] = out[1] * out[3];
    p.B.V[i] = out[2] * out[3];
  }
}

// Convolution over straight colours of 0..255: the kernel centred on each
// pixel, divided, plus the bias. Beyond the picture its edge pixels go on
// (Clamp) or the default colour lies.
void Convolve(TPicture& p, const TSwfFilter& f) {
  if (f.MatrixX <= 0 || f.MatrixY <= 0 || f.Kernel.size() != size_t(f.MatrixX) * size_t(f.MatrixY)) return;
  const int w = p.A.W, h = p.A.H;
  std::vector<std::array<float, 4>> straight(size_t(w) * size_t(h));
  for (size_t i = 0; i < straight.size(); ++i) {
    const float a = p.A.V[i];
    straight[i] = {a > 0 ? p.R.V[i] / a * 255 : 0, a > 0 ? p.G.V[i] / a * 255 : 0, a > 0 ? p.B.V[i] / a * 255 : 0,
                   a * 255};
  }
  const std::array<float, 4> fallback = {float((f.DefaultColor >> 16) & 255), float((f.DefaultColor >> 8) & 255),
                                         float(f.DefaultColor & 255), float(f.DefaultColor >> 24)};
  const float divisor = f.Divisor != 0 && std::isfinite(f.Divisor) ? f.Divisor : 1;
  const float bias = std::isfinite(f.Bias) ? f.Bias : 0;
  const int cx = f.MatrixX / 2, cy = f.MatrixY / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < f.MatrixY; ++j)
        for (int i = 0; i < f.MatrixX; ++i) {
          const float k = f.Kernel[size_t(j) * size_t(f.MatrixX) + size_t(i)];
          if (k == 0 || !std::isfinite(k)) continue;
          int sx = x + i - cx, sy = y + j - cy;
          const std::array<float, 4>* c = &fallback;
          if (f.Clamp || (sx >= 0 && sy >= 0 && sx < w && sy < h)) {
            sx = std::clamp(sx, 0, w - 1);
            sy = std::clamp(sy, 0, h - 1);
            c = &straight[size_t(sy) * size_t(w) + size_t(sx)];
          }
          for (int ch = 0; ch < 4; ++ch) sum[ch] += k * (*c)[size_t(ch)];
        }
      const size_t at = size_t(y) * size_t(w) + size_t(x);
      float out[4];
      for (int ch = 0; ch < 4; ++ch) out[ch] = std::clamp(sum[ch] / divisor + bias, 0.0f, 255.0f) / 255;
      if (f.PreserveAlpha) out[3] = straight[at][3] / 255;
      p.A.V[at] = out[3];
      p.R.V[at] = out[0] * out[3];
      p.G.V[at] = out[1] * out[3];
      p.B.V[at] = out[2] * out[3];
    }
}

}  // namespace

TSwfFilterList ReadSwfFilterList(TSwfBits& bits) {
  TSwfFilterList list;
  const int count = bits.U8();
  for (int n = 0; n < count; ++n) {
    TSwfFilter f;
    const uint8_t id = bits.U8();
    if (id > TSwfFilter::GradientBevel) throw ESwfParse("unknown filter " + std::to_string(id));
    f.Kind = TSwfFilter::TKind(id);
    switch (f.Kind) {
      case TSwfFilter::DropShadow:
      case TSwfFilter::Glow:
        f.Color = bits.RGBA();
        ReadBlurs(bits, f);
        if (f.Kind == TSwfFilter::DropShadow) {
          ReadAngleDistanceStrength(bits, f);
        } else {
          f.Strength = Fixed8(bits);
        }
        ReadFlags(bits, f, false);
        break;
      case TSwfFilter::Blur:
        ReadBlurs(bits, f);
        f.Passes = std::clamp(int(bits.UB(5)), 0, kMaxPasses);
        bits.Align();
        break;
      case TSwfFilter::Bevel:
        // The first colour is the one towards the light, whatever the names
        // of the fields in the file format's description say.
        f.Highlight = bits.RGBA();
        f.Color = bits.RGBA();
        ReadBlurs(bits, f);
        ReadAngleDistanceStrength(bits, f);
        ReadFlags(bits, f, true);
        break;
      case TSwfFilter::GradientGlow:
      case TSwfFilter::GradientBevel: {
        const size_t colors = bits.U8();
        std::vector<uint32_t> c(colors);
        for (uint32_t& v : c) v = bits.RGBA();
        for (size_t i = 0; i < colors; ++i) f.Gradient.emplace_back(bits.U8(), c[i]);
        ReadBlurs(bits, f);
        ReadAngleDistanceStrength(bits, f);
        ReadFlags(bits, f, true);
        break;
      }
      case TSwfFilter::Convolution: {
        f.MatrixX = bits.U8();
        f.MatrixY = bits.U8();
        f.Divisor = bits.Float();
        f.Bias = bits.Float();
        for (int i = 0; i < f.MatrixX * f.MatrixY; ++i) f.Kernel.push_back(bits.Float());
        f.DefaultColor = bits.RGBA();
        bits.UB(6);
        f.Clamp = bits.Flag();
        f.PreserveAlpha = bits.Flag();
        bits.Align();
        break;
      }
      case TSwfFilter::ColorMatrix:
        for (float& v : f.Matrix) {
          v = bits.Float();
          if (!std::isfinite(v)) v = 0;
        }
        break;
    }
    list.push_back(std::move(f));
  }
  return list;
}

QMargins SwfFilterGrowth(const TSwfFilterList& filters, double scale) {
  QMargins m;
  for (const TSwfFilter& f : filters) {
    if (f.Kind == TSwfFilter::ColorMatrix || f.Kind == TSwfFilter::Convolution) continue;
    const int passes = std::max(1, f.Passes);
    const int rx = BoxRadius(f.BlurX * scale) * passes, ry = BoxRadius(f.BlurY * scale) * passes;
    int dx = 0, dy = 0;
    if (f.Kind != TSwfFilter::Blur && f.Kind != TSwfFilter::Glow && f.Kind != TSwfFilter::GradientGlow) {
      dx = int(std::ceil(std::abs(std::cos(f.Angle) * f.Distance * scale)));
      dy = int(std::ceil(std::abs(std::sin(f.Angle) * f.Distance * scale)));
    }
    m += QMargins(rx + dx + 1, ry + dy + 1, rx + dx + 1, ry + dy + 1);
  }
  return m;
}

void ApplySwfFilters(QImage& image, const TSwfFilterList& filters, double scale) {
  if (filters.empty() || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (const TSwfFilter& f : filters) {
    switch (f.Kind) {
      case TSwfFilter::DropShadow:
      case TSwfFilter::Glow:
      case TSwfFilter::GradientGlow:
        Shadow(image, f, scale);
        break;
      case TSwfFilter::Bevel:
      case TSwfFilter::GradientBevel:
        Bevel(image, f, scale);
        break;
      case TSwfFilter::Blur:
      case TSwfFilter::ColorMatrix:
      case TSwfFilter::Convolution: {
        TPicture p = Split(image);
        if (f.Kind == TSwfFilter::Blur) BlurAll(p, f, scale);
        if (f.Kind == TSwfFilter::ColorMatrix) ColorMatrix(p, f);
        if (f.Kind == TSwfFilter::Convolution) Convolve(p, f);
        Join(p, image);
        break;
      }
    }
  }
}
