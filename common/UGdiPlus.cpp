#include "common/UGdiPlus.h"

#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/UCompose.h"
#include "common/UInflate.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

QImage::Format StorageFormat(int32_t nPixelFormat) {
  switch (nPixelFormat) {
    case PixelFormat32bppARGB: return QImage::Format_ARGB32;
    case PixelFormat32bppRGB: return QImage::Format_RGB32;
    case PixelFormat24bppRGB: return QImage::Format_BGR888;
    default: return QImage::Format_Invalid;
  }
}

int BytesPerPixel(int32_t nPixelFormat) { return nPixelFormat == PixelFormat24bppRGB ? 3 : 4; }

// Reads one pixel of a locked buffer in the given format as 0xAARRGGBB.
inline uint32_t ReadPixel(const uint8_t* p, int32_t nFormat) {
  switch (nFormat) {
    case PixelFormat24bppRGB: return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    case PixelFormat32bppRGB: return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    default: return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
}

inline void WritePixel(uint8_t* p, int32_t nFormat, uint32_t argb) {
  p[0] = uint8_t(argb);
  p[1] = uint8_t(argb >> 8);
  p[2] = uint8_t(argb >> 16);
  if (nFormat == PixelFormat32bppARGB) p[3] = uint8_t(argb >> 24);
  else if (nFormat == PixelFormat32bppRGB) p[3] = 0xFF;
}

QColor ToQColor(uint32_t argb) { return QColor::fromRgba(argb); }

// The outline of a line of width w with its own cap at each end, as one closed
// polygon: along one side, around the end cap, back along the other side and
// around the start cap. Empty for a line of zero length, which has no direction.
QPolygonF CappedLineOutline(QPointF p1, QPointF p2, double w, int32_t nStartCap, int32_t nEndCap) {
  const QPointF v = p2 - p1;
  const double len = std::hypot(v.x(), v.y());
  if (len == 0) return {};
  const QPointF d = v / len;
  const QPointF n(-d.y(), d.x());
  const double hw = w / 2;
  QPolygonF poly;
  // From p + nrm * hw around the end at p to p - nrm * hw; dir points away from the line.
  auto addCap = [&](QPointF p, QPointF dir, QPointF nrm, int32_t nCap) {
    switch (nCap) {
      case LineCapSquare: poly << p + (nrm + dir) * hw << p + (dir - nrm) * hw; break;
      case LineCapTriangle: poly << p + dir * hw; break;
      case LineCapRound: {
        constexpr int kSteps = 64;  // chords of a half circle: far below a hundredth of a pixel off
        for (int k = 1; k < kSteps; ++k) {
          const double theta = std::numbers::pi / 2 - std::numbers::pi * k / kSteps;
          poly << p + (dir * std::cos(theta) + nrm * std::sin(theta)) * hw;
        }
        break;
      }
      default: break;  // flat: straight across
    }
  };
  poly << p1 + n * hw << p2 + n * hw;
  addCap(p2, d, n, nEndCap);
  poly << p2 - n * hw << p1 - n * hw;
  addCap(p1, -d, -n, nStartCap);
  return poly;
}

void Convert24To32RowPlain(const uint8_t* pSrc, uint32_t* pDst, int32_t n) {
  for (int32_t x = 0; x < n; ++x, pSrc += 3)
    pDst[x] = 0xFF000000u | (uint32_t(pSrc[2]) << 16) | (uint32_t(pSrc[1]) << 8) | pSrc[0];
}

#if defined(__x86_64__)
// Four pixels a step: 16 bytes loaded, the first 12 spread into four 32-bit
// pixels by one shuffle, alpha set. The loads stop while 16 bytes remain
// readable; the last pixels go the plain way.
__attribute__((target("ssse3"))) void Convert24To32RowSsse3(const uint8_t* pSrc, uint32_t* pDst, int32_t n) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  int32_t x = 0;
  for (; x + 6 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + size_t(x) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x), _mm_or_si128(_mm_shuffle_epi8(v, spread), alpha));
  }
  Convert24To32RowPlain(pSrc + size_t(x) * 3, pDst + x, n - x);
}
#endif

}  // namespace

void Convert24To32Row(const uint8_t* pSrc, uint32_t* pDst, int32_t n) {
#if defined(__x86_64__)
  static const bool s_bSsse3 = __builtin_cpu_supports("ssse3");
  if (s_bSsse3) return Convert24To32RowSsse3(pSrc, pDst, n);
#endif
  Convert24To32RowPlain(pSrc, pDst, n);
}

// Moves smoothed vector drawing half a pixel right and down while it lives, when
// the context puts integer coordinates on pixel centres (PixelOffsetModeNone).
class TGPGridShift {
 public:
  explicit TGPGridShift(TGPGraphics& g)
      : FPainter(g.FPainter),
        FbOn(g.FnPixelOffsetMode == PixelOffsetModeNone && g.FPainter.testRenderHint(QPainter::Antialiasing)) {
    if (FbOn) FPainter.translate(0.5, 0.5);
  }
  ~TGPGridShift() {
    if (FbOn) FPainter.translate(-0.5, -0.5);
  }
  TGPGridShift(const TGPGridShift&) = delete;
  TGPGridShift& operator=(const TGPGridShift&) = delete;

 private:
  QPainter& FPainter;
  bool FbOn;
};

uint64_t TGPBitmap::NextGeneration() {
  static std::atomic<uint64_t> s_nnLast{0};
  return s_nnLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

TGPBitmap::TGPBitmap(int32_t nWidth, int32_t nHeight, int32_t nPixelFormat) : FnPixelFormat(nPixelFormat) {
  const QImage::Format fmt = StorageFormat(nPixelFormat);
  if (fmt == QImage::Format_Invalid || nWidth <= 0 || nHeight <= 0) {
    FnStatus = Status::InvalidParameter;
    return;
  }
  if (!SizeFits(nWidth, nHeight)) {
    FnStatus = Status::OutOfMemory;
    return;
  }
  FImage = QImage(nWidth, nHeight, fmt);
  if (FImage.isNull()) {
    FnStatus = Status::OutOfMemory;
    return;
  }
  FImage.fill(nPixelFormat == PixelFormat32bppARGB ? 0u : 0xFF000000u);
}

TGPBitmap::TGPBitmap(QImage image) : FnPixelFormat(PixelFormat32bppARGB) {
  if (image.isNull()) {
    FnStatus = Status::InvalidParameter;
    return;
  }
  FImage = image.format() == QImage::Format_ARGB32 ? std::move(image) : image.convertToFormat(QImage::Format_ARGB32);
}

bool TGPBitmap::SizeFits(int32_t nWidth, int32_t nHeight) {
  return nWidth > 0 && nHeight > 0 && uint64_t(nWidth) * uint64_t(nHeight) * 4u <= kMaxDecodedImageBytes;
}

TGPBitmap::~TGPBitmap() = default;

Status TGPBitmap::LockBits(const TGPRect& rc, uint32_t nMode, int32_t nPixelFormat, TBitmapData& data) {
  if (FImage.isNull()) return Status::InvalidParameter;
  if (FbLocked) return Status::WrongState;
  if (StorageFormat(nPixelFormat) == QImage::Format_Invalid) return Status::InvalidParameter;
  if (rc.X < 0 || rc.Y < 0 || rc.Width <= 0 || rc.Height <= 0 || int64_t(rc.X) + rc.Width > FImage.width() ||
      int64_t(rc.Y) + rc.Height > FImage.height())
    return Status::InvalidParameter;

  FbLocked = true;
  if (nMode & ImageLockModeWrite) Touch();
  FrcLock = rc;
  FnLockMode = nMode;
  FnLockFormat = nPixelFormat;
  data.Width = uint32_t(rc.Width);
  data.Height = uint32_t(rc.Height);
  data.PixelFormat = nPixelFormat;

  if (nPixelFormat == FnPixelFormat) {
    data.Stride = int32_t(FImage.bytesPerLine());
    // A read-only lock must not make a private copy of a picture shared
    // with someone else (a rendered frame still cached by its renderer).
    uint8_t* bits = (nMode & ImageLockModeWrite) ? FImage.bits() : const_cast<uint8_t*>(FImage.constBits());
    data.Scan0 = bits + qsizetype(rc.Y) * FImage.bytesPerLine() + qsizetype(rc.X) * BytesPerPixel(nPixelFormat);
    return Status::Ok;
  }

  // Another format: a buffer with rows padded to four bytes, converted on unlock.
  const int bpp = BytesPerPixel(nPixelFormat);
  const int32_t stride = (rc.Width * bpp + 3) & ~3;
  const size_t size = size_t(stride) * size_t(rc.Height);
  if (size > FnLockBufferSize) {
    FLockBuffer.reset(new uint8_t[size]());
    FnLockBufferSize = size;
  }
  // A write-only lock hands out the buffer as the last lock left it, as the
  // drawing library does; only a read lock fills it from the picture.
  if (nMode & ImageLockModeRead) {
    const int srcBpp = BytesPerPixel(FnPixelFormat);
    for (int32_t y = 0; y < rc.Height; ++y) {
      const uint8_t* src = FImage.constScanLine(rc.Y + y) + size_t(rc.X) * srcBpp;
      uint8_t* dst = FLockBuffer.get() + size_t(y) * stride;
      for (int32_t x = 0; x < rc.Width; ++x) WritePixel(dst + x * bpp, nPixelFormat, ReadPixel(src + x * srcBpp, FnPixelFormat));
    }
  }
  data.Stride = stride;
  data.Scan0 = FLockBuffer.get();
  return Status::Ok;
}

Status TGPBitmap::UnlockBits(TBitmapData& data) {
  if (!FbLocked) return Status::WrongState;
  FbLocked = false;
  if (FnLockFormat != FnPixelFormat && (FnLockMode & ImageLockModeWrite)) {
    const int bpp = BytesPerPixel(FnLockFormat);
    const int dstBpp = BytesPerPixel(FnPixelFormat);
    const int32_t stride = data.Stride;
    if (FnLockFormat == PixelFormat24bppRGB && FnPixelFormat != PixelFormat24bppRGB) {
      // The common case: a 24-bit slide image written into a 32-bit bitmap.
      for (int32_t y = 0; y < FrcLock.Height; ++y)
        Convert24To32Row(FLockBuffer.get() + size_t(y) * stride,
                         reinterpret_cast<uint32_t*>(FImage.scanLine(FrcLock.Y + y)) + FrcLock.X, FrcLock.Width);
    } else {
      for (int32_t y = 0; y < FrcLock.Height; ++y) {
        const uint8_t* src = FLockBuffer.get() + size_t(y) * stride;
        uint8_t* dst = FImage.scanLine(FrcLock.Y + y) + size_t(FrcLock.X) * dstBpp;
        for (int32_t x = 0; x < FrcLock.Width; ++x)
          WritePixel(dst + x * dstBpp, FnPixelFormat, ReadPixel(src + x * bpp, FnLockFormat));
      }
    }
  }
  data.Scan0 = nullptr;
  return Status::Ok;
}

namespace {

// Counts a pixel's alpha into the picture's tally of clear and translucent pixels.
void CountAlpha(uint32_t nAlpha, int64_t nSign, int64_t& nnClear, int64_t& nnTranslucent) {
  if (nAlpha == 0) nnClear += nSign;
  else if (nAlpha != 0xFF) nnTranslucent += nSign;
}

}  // namespace

TComposeView TGPBitmap::ComposeView() const {
  if (FImage.isNull() || FnPixelFormat == PixelFormat24bppRGB) return TComposeView{TAlphaKind::Opaque, nullptr};
  if (FnPixelFormat == PixelFormat32bppRGB) return TComposeView{TAlphaKind::Opaque, &FImage};
  if (FnComposeGeneration != FnGeneration) {
    const int32_t w = FImage.width(), h = FImage.height();
    if (FComposeKind == TAlphaKind::Translucent && FnComposeGeneration == FnGenerationBefore && !FChanged.empty() &&
        FPremultiplied.size() == FImage.size()) {
      // Only the rectangles the change touched: their old alphas are still in
      // the premultiplied copy, so the tallies move by what changed there. A
      // pixel in two rectangles is found unchanged the second time.
      for (const TGPRect& r : FChanged) {
        const int32_t l = std::clamp(r.X, 0, w), t = std::clamp(r.Y, 0, h);
        const int32_t rr = int32_t(std::clamp<int64_t>(int64_t(r.X) + r.Width, 0, w));
        const int32_t b = int32_t(std::clamp<int64_t>(int64_t(r.Y) + r.Height, 0, h));
        for (int32_t y = t; y < b && l < rr; ++y) {
          const uint32_t* row = reinterpret_cast<const uint32_t*>(FImage.constScanLine(y)) + l;
          uint32_t* pm = reinterpret_cast<uint32_t*>(FPremultiplied.scanLine(y)) + l;
          for (int32_t x = 0; x < rr - l; ++x) {
            CountAlpha(pm[x] >> 24, -1, FnnComposeClear, FnnComposeTranslucent);
            CountAlpha(row[x] >> 24, +1, FnnComposeClear, FnnComposeTranslucent);
          }
          PremultiplyRow(row, pm, rr - l);
        }
      }
    } else {
      FnnComposeClear = FnnComposeTranslucent = 0;
      for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(FImage.constScanLine(y));
        for (int32_t x = 0; x < w; ++x) CountAlpha(row[x] >> 24, +1, FnnComposeClear, FnnComposeTranslucent);
      }
      if (FnnComposeTranslucent > 0) {
        if (FPremultiplied.size() != FImage.size())
          FPremultiplied = QImage(FImage.size(), QImage::Format_ARGB32_Premultiplied);
        for (int32_t y = 0; y < h; ++y)
          PremultiplyRow(reinterpret_cast<const uint32_t*>(FImage.constScanLine(y)),
                         reinterpret_cast<uint32_t*>(FPremultiplied.scanLine(y)), w);
      }
    }
    FnComposeGeneration = FnGeneration;
    FComposeKind = FnnComposeTranslucent > 0 ? TAlphaKind::Translucent
                   : FnnComposeClear > 0     ? TAlphaKind::OpaqueOrClear
                                             : TAlphaKind::Opaque;
    if (FComposeKind != TAlphaKind::Translucent) FPremultiplied = QImage();
  }
  return TComposeView{FComposeKind, FComposeKind == TAlphaKind::Translucent ? &FPremultiplied : &FImage};
}

uint32_t TGPBitmap::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) return 0;
  return FImage.pixel(x, y);
}

TGPPen::TGPPen(uint32_t clrARGB, float fWidth) : FclrARGB(clrARGB), FfWidth(fWidth) {}

QPen TGPPen::ToQPen() const {
  QPen pen(ToQColor(FclrARGB));
  pen.setWidthF(FfWidth);
  switch (FnEndCap) {
    case LineCapRound: pen.setCapStyle(Qt::RoundCap); break;
    case LineCapSquare: pen.setCapStyle(Qt::SquareCap); break;
    default: pen.setCapStyle(Qt::FlatCap); break;
  }
  pen.setJoinStyle(FnLineJoin == LineJoinRound ? Qt::RoundJoin : Qt::MiterJoin);
  return pen;
}

QBrush TGPSolidBrush::ToQBrush() const { return QBrush(ToQColor(FclrARGB)); }

TGPTextureBrush::TGPTextureBrush(const TGPBitmap& bmp) : FImage(bmp.Image()) {}

void TGPTextureBrush::TranslateTransform(float dx, float dy) {
  FfDX += dx;
  FfDY += dy;
}

QBrush TGPTextureBrush::ToQBrush() const {
  QBrush brush(FImage);
  brush.setTransform(QTransform::fromTranslate(FfDX, FfDY));
  return brush;
}

std::unique_ptr<TGPRegion> TGPRegion::CreateRect(int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom) {
  return std::unique_ptr<TGPRegion>(new TGPRegion(QRegion(QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1)).normalized())));
}

// One span a row: the pixels whose centres lie in the ellipse inscribed in the
// rectangle. Built this way the region is symmetric about the rectangle's centre
// in both directions, as the window system's elliptic regions are; an ellipse
// polygon scan-converted at pixel corners would sit half a pixel up and left.
std::unique_ptr<TGPRegion> TGPRegion::CreateElliptic(int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom) {
  const QRect box = QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1)).normalized();
  std::vector<QRect> spans;
  if (!box.isEmpty()) {
    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    const double cx = box.left() + rx, cy = box.top() + ry;
    spans.reserve(size_t(box.height()));
    for (int32_t y = box.top(); y <= box.bottom(); ++y) {
      const double dy = (y + 0.5 - cy) / ry;
      const double halfWidth = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
      const int64_t x0 = int64_t(std::ceil(cx - halfWidth - 0.5));
      const int64_t x1 = 2 * int64_t(box.left()) + box.width() - 1 - x0;  // x0 mirrored
      if (x0 <= x1) spans.emplace_back(QPoint(int(x0), y), QPoint(int(x1), y));
    }
  }
  QRegion region;
  region.setRects(spans.data(), int(spans.size()));
  return std::unique_ptr<TGPRegion>(new TGPRegion(std::move(region)));
}

std::unique_ptr<TGPRegion> TGPRegion::CreatePolygon(const std::vector<TPt>& points) {
  QPolygon poly;
  poly.reserve(qsizetype(points.size()));
  for (const TPt& p : points) poly << QPoint(p.X, p.Y);
  return std::unique_ptr<TGPRegion>(new TGPRegion(QRegion(poly, Qt::WindingFill)));
}

std::unique_ptr<TGPRegion> TGPRegion::CreatePolygonInRect(const std::vector<TPt>& points, int32_t nWidth,
                                                           int32_t nHeight) {
  struct TEdge {
    int64_t X0, Y0, X1, Y1;  // Y0 < Y1
    int32_t Dir;             // +1 going down, -1 going up
  };
  std::vector<QRect> spans;
  std::vector<TEdge> edges;
  const size_t n = points.size();
  if (n >= 3 && nWidth > 0 && nHeight > 0) {
    for (size_t i = 0; i < n; ++i) {
      const TPt& a = points[i];
      const TPt& b = points[(i + 1) % n];
      if (a.Y == b.Y) continue;  // horizontal edges cross no pixel centre line
      if (a.Y < b.Y) edges.push_back(TEdge{a.X, a.Y, b.X, b.Y, 1});
      else edges.push_back(TEdge{b.X, b.Y, a.X, a.Y, -1});
    }
    std::sort(edges.begin(), edges.end(), [](const TEdge& l, const TEdge& r) { return l.Y0 < r.Y0; });
  }
  std::vector<const TEdge*> active;
  std::vector<std::pair<int64_t, int32_t>> cuts;  // first pixel right of a crossing, winding change
  size_t next = 0;
  for (int32_t y = 0; y < nHeight && (next < edges.size() || !active.empty()); ++y) {
    // Row y is sampled along the line through the pixels' integer points,
    // which crosses the edges with Y0 <= y < Y1.
    while (next < edges.size() && edges[next].Y0 <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const TEdge* e) { return e->Y1 <= y; });
    if (active.empty()) continue;
    cuts.clear();
    for (const TEdge* e : active) {
      // The crossing xc = X0 + (y - Y0) (X1 - X0) / (Y1 - Y0); the first pixel at
      // or right of it is ceil(xc) = ceil(num / den).
      const __int128 den = e->Y1 - e->Y0;
      const __int128 num = __int128(e->X0) * den + __int128(int64_t(y) - e->Y0) * (e->X1 - e->X0);
      __int128 q = num / den;
      if (num % den != 0 && num > 0) ++q;
      const int64_t x = int64_t(std::clamp<__int128>(q, 0, nWidth));
      cuts.emplace_back(x, e->Dir);
    }
    std::sort(cuts.begin(), cuts.end());
    int32_t winding = 0;
    int64_t start = 0;
    for (const auto& [x, dir] : cuts) {
      const int32_t before = winding;
      winding += dir;
      if (before == 0 && winding != 0) start = x;
      else if (before != 0 && winding == 0 && x > start) spans.emplace_back(int(start), y, int(x - start), 1);
    }
  }
  QRegion region;
  region.setRects(spans.data(), int(spans.size()));
  return std::unique_ptr<TGPRegion>(new TGPRegion(std::move(region)));
}

TGPGraphics::TGPGraphics(TGPBitmap& bmp) {
  if (bmp.IsValid()) FPainter.begin(&bmp.Image());
}

TGPGraphics::TGPGraphics(QImage& image) {
  if (!image.isNull()) FPainter.begin(&image);
}

TGPGraphics::~TGPGraphics() {
  if (FPainter.isActive()) FPainter.end();
}

void TGPGraphics::SetSmoothingMode(int32_t nMode) {
  if (!IsValid()) return;
  FPainter.setRenderHint(QPainter::Antialiasing, nMode == SmoothingModeAntiAlias);
}

void TGPGraphics::TranslateTransform(float dx, float dy) {
  if (IsValid()) FPainter.translate(dx, dy);
}

void TGPGraphics::Clear(uint32_t clrARGB) {
  if (IsValid()) Clear(clrARGB, TGPRect{0, 0, FPainter.device()->width(), FPainter.device()->height()});
}

void TGPGraphics::Clear(uint32_t clrARGB, const TGPRect& rc) {
  if (!IsValid()) return;
  const QRect r = QRect(rc.X, rc.Y, rc.Width, rc.Height) & QRect(0, 0, FPainter.device()->width(), FPainter.device()->height());
  if (r.isEmpty()) return;
  FPainter.save();
  FPainter.resetTransform();
  FPainter.setCompositionMode(QPainter::CompositionMode_Source);
  // A few rows at a time: a fill of many rows goes to the painter's own
  // threads, which costs more CPU time than it saves for an object's bitmap.
  constexpr int kBandRows = 64;
  for (int y = r.top(); y <= r.bottom(); y += kBandRows)
    FPainter.fillRect(QRect(r.left(), y, r.width(), std::min(kBandRows, r.bottom() + 1 - y)), ToQColor(clrARGB));
  FPainter.restore();
}

void TGPGraphics::DrawLine(const TGPPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!IsValid()) return;
  TGPGridShift shift(*this);
  if (pen.StartCap() == pen.EndCap() && pen.EndCap() != LineCapTriangle) {
    FPainter.setPen(pen.ToQPen());
    FPainter.drawLine(x1, y1, x2, y2);
    return;
  }
  // Pens narrower than a pixel are drawn one pixel wide, as the stroker does.
  const QPolygonF outline = CappedLineOutline(QPointF(x1, y1), QPointF(x2, y2), std::max(1.0, double(pen.Width())),
                                              pen.StartCap(), pen.EndCap());
  if (outline.isEmpty()) return;
  FPainter.save();
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(ToQColor(pen.Color()));
  FPainter.drawPolygon(outline, Qt::WindingFill);
  FPainter.restore();
}

// The painter hands a drawing of many spans to threads of its own, which
// costs more CPU time than it saves for an object's bitmap, and the outline
// of a highlight is drawn anew on every frame. Drawn in bands of a few rows,
// each clipped to its band, an outline stays below that number of spans;
// clipping leaves every pixel as the drawing at once gives it. Only the rows
// the figure (x, y, w, h) and its pen can touch are drawn.
template <class FDraw>
void TGPGraphics::InBands(int64_t x, int64_t y, int64_t w, int64_t h, float fPenWidth, FDraw&& draw) {
  constexpr int kBandRows = 12;
  const int width = FPainter.device()->width(), height = FPainter.device()->height();
  const QTransform t = FPainter.transform();
  const QRectF figure = t.mapRect(QRectF(double(x), double(y), double(w), double(h)).normalized());
  const double reach = double(fPenWidth) / 2 + 2;  // a pen's half width, antialiasing and joins
  const double top = figure.top() - reach, bottom = figure.bottom() + reach;
  // A context that clips already (a repaint of damaged rectangles) draws at
  // once, and so does a figure or pen that is no number.
  if (FPainter.hasClipping() || !std::isfinite(top) || !std::isfinite(bottom)) {
    draw();
    return;
  }
  const int first = int(std::clamp(std::floor(top), 0.0, double(height)));
  const int end = int(std::clamp(std::ceil(bottom), 0.0, double(height)));
  if (end - first <= kBandRows) {
    draw();
    return;
  }
  for (int band = first; band < end; band += kBandRows) {
    FPainter.setTransform(QTransform());
    FPainter.setClipRect(QRect(0, band, width, std::min(kBandRows, end - band)));
    FPainter.setTransform(t);
    draw();
  }
  FPainter.setClipping(false);
}

void TGPGraphics::DrawRectangle(const TGPPen& pen, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!IsValid()) return;
  TGPGridShift shift(*this);
  FPainter.setPen(pen.ToQPen());
  FPainter.setBrush(Qt::NoBrush);
  InBands(x, y, w, h, pen.Width(), [&] { FPainter.drawRect(x, y, w, h); });
}

void TGPGraphics::DrawEllipse(const TGPPen& pen, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!IsValid()) return;
  TGPGridShift shift(*this);
  FPainter.setPen(pen.ToQPen());
  FPainter.setBrush(Qt::NoBrush);
  InBands(x, y, w, h, pen.Width(), [&] { FPainter.drawEllipse(x, y, w, h); });
}

namespace {

// The part of rc inside a picture of w x h pixels; empty when none is.
QRect CutTo(const TGPRect& rc, int w, int h) {
  const int64_t l = std::max<int64_t>(rc.X, 0), t = std::max<int64_t>(rc.Y, 0);
  const int64_t r = std::min<int64_t>(int64_t(rc.X) + rc.Width, w);
  const int64_t b = std::min<int64_t>(int64_t(rc.Y) + rc.Height, h);
  if (l >= r || t >= b) return QRect();
  return QRect(int(l), int(t), int(r - l), int(b - t));
}

}  // namespace

void ClearRects(QImage& image, const std::vector<TGPRect>& rects) {
  if (image.depth() != 32) return;
  for (const TGPRect& rc : rects) {
    const QRect r = CutTo(rc, image.width(), image.height());
    if (r.isEmpty()) continue;
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::memset(image.scanLine(y) + size_t(r.left()) * 4, 0, size_t(r.width()) * 4);
  }
}

bool StrokeOutlineOnClear(QImage& image, TOutlineForm form, const TGPPen& pen, int32_t x, int32_t y, int32_t w,
                          int32_t h, const std::vector<TGPRect>& within) {
  if (image.format() != QImage::Format_ARGB32 || !(pen.Width() > 1)) return false;
  const int W = image.width(), H = image.height();
  // The same memory seen as premultiplied pixels. Where the outline covers a
  // clear pixel by c, replacing it gives the colour scaled by c, which is
  // what blending over it in premultiplied form gives too; the straight
  // drawing then stores that value back as straight alpha, as below.
  QImage premultiplied(image.bits(), W, H, image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&premultiplied);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.translate(0.5, 0.5);  // integer coordinates on pixel centres
    painter.setPen(pen.ToQPen());
    painter.setBrush(Qt::NoBrush);
    if (form == TOutlineForm::Ellipse) painter.drawEllipse(x, y, w, h);
    else painter.drawRect(x, y, w, h);
  }
  // Each pixel once, however the rectangles overlap.
  QRegion region;
  for (const TGPRect& rc : within) region += CutTo(rc, W, H);
  // One colour over clear pixels: one premultiplied value for each alpha.
  // Those values go through the painter's conversion to straight alpha
  // once, as a row of 256 pixels, and every pixel then takes its value from
  // that row. Pixels of other colours (not met here) have each rectangle
  // converted whole.
  uint32_t valueOf[256] = {};
  bool seen[256] = {};
  bool bOneColour = true;
  for (const QRect& r : region)
    for (int row = r.top(); row <= r.bottom() && bOneColour; ++row) {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(premultiplied.constScanLine(row)) + r.left();
      for (int i = 0; i < r.width(); ++i) {
        const uint32_t a = p[i] >> 24;
        if (a == 0) continue;
        if (!seen[a]) seen[a] = true, valueOf[a] = p[i];
        else if (valueOf[a] != p[i]) bOneColour = false;
      }
    }
  if (bOneColour) {
    QImage values(256, 1, QImage::Format_ARGB32_Premultiplied);
    std::memcpy(values.scanLine(0), valueOf, sizeof valueOf);
    const QImage straight = values.convertToFormat(QImage::Format_ARGB32);
    const uint32_t* straightOf = reinterpret_cast<const uint32_t*>(straight.constScanLine(0));
    for (const QRect& r : region)
      for (int row = r.top(); row <= r.bottom(); ++row) {
        uint32_t* p = reinterpret_cast<uint32_t*>(image.scanLine(row)) + r.left();
        for (int i = 0; i < r.width(); ++i)
          if (p[i] != 0) p[i] = straightOf[p[i] >> 24];
      }
  } else {
    for (const QRect& r : region) {
      const QImage straight = premultiplied.copy(r).convertToFormat(QImage::Format_ARGB32);
      for (int row = 0; row < r.height(); ++row)
        std::memcpy(image.scanLine(r.top() + row) + size_t(r.left()) * 4, straight.constScanLine(row),
                    size_t(r.width()) * 4);
    }
  }
  return true;
}

void TGPGraphics::FillRectangle(const TGPBrush& brush, float x, float y, float w, float h) {
  if (!IsValid()) return;
  TGPGridShift shift(*this);
  FPainter.fillRect(QRectF(x, y, w, h), brush.ToQBrush());
}

void TGPGraphics::FillRectangle(const TGPBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!IsValid()) return;
  TGPGridShift shift(*this);
  FPainter.fillRect(QRect(x, y, w, h), brush.ToQBrush());
}

void TGPGraphics::FillEllipse(const TGPBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!IsValid()) return;
  TGPGridShift shift(*this);
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(brush.ToQBrush());
  FPainter.drawEllipse(x, y, w, h);
}

void TGPGraphics::FillRegion(const TGPBrush& brush, const TGPRegion& region) {
  if (!IsValid()) return;
  const QBrush qb = brush.ToQBrush();
  for (const QRect& r : region.Region()) FPainter.fillRect(r, qb);
}

void TGPGraphics::DrawImage(const TGPBitmap& bmp, int32_t x, int32_t y) {
  if (IsValid() && bmp.IsValid()) FPainter.drawImage(QPoint(x, y), bmp.Image());
}

void TGPGraphics::DrawImage(const TGPBitmap& bmp, const TGPRect& rcDest, int32_t srcX, int32_t srcY, int32_t srcW,
                            int32_t srcH) {
  if (IsValid() && bmp.IsValid())
    FPainter.drawImage(QRect(rcDest.X, rcDest.Y, rcDest.Width, rcDest.Height), bmp.Image(), QRect(srcX, srcY, srcW, srcH));
}
