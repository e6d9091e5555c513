// The composition routines give the painter's pixels: a straight picture
// premultiplied and composed over a frame equals the painter drawing it into
// a cleared layer and the layer over the frame, for every colour, alpha and
// frame value; a picture of opaque and clear pixels is copied where opaque.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/UCompose.h"
#include "common/UGdiPlus.h"
#include "tests/support/PixelAsserts.h"

namespace {

// The painter's way: the picture into a cleared layer, the layer over the frame.
QImage PainterOver(const QImage& picture, const QImage& frame) {
  QImage layer(picture.size(), QImage::Format_ARGB32);
  layer.fill(0);
  QPainter(&layer).drawImage(0, 0, picture);
  QImage out = frame.copy();
  QPainter(&out).drawImage(0, 0, layer);
  return out;
}

// Ours: each row premultiplied, then composed over the frame's row.
QImage OwnOver(const QImage& picture, const QImage& frame, bool bOpaqueOnly) {
  QImage out = frame.copy();
  std::vector<uint32_t> pm(size_t(picture.width()));
  for (int y = 0; y < picture.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
    auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    if (bOpaqueOnly) {
      BlendRowOpaqueOnly(dst, src, picture.width());
    } else {
      PremultiplyRow(src, pm.data(), picture.width());
      BlendRowOver(dst, pm.data(), picture.width());
    }
  }
  return out;
}

void ExpectSameImages(const QImage& got, const QImage& want) {
  ASSERT_EQ(got.size(), want.size());
  int reported = 0;
  for (int y = 0; y < got.height() && reported < 5; ++y)
    for (int x = 0; x < got.width() && reported < 5; ++x)
      if (got.pixel(x, y) != want.pixel(x, y)) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << tvtest::Hex(got.pixel(x, y)) << " instead of "
                      << tvtest::Hex(want.pixel(x, y));
        ++reported;
      }
}

TEST(Compose, EveryColourAndAlphaOverEveryFrameValueAsThePainter) {
  // Column: colour c; row: alpha a and a frame value; channels get
  // different colours so that each channel meets each value.
  static constexpr int kFrameValues[] = {0, 1, 2, 63, 64, 127, 128, 129, 191, 200, 253, 254, 255};
  const int rows = 256 * int(std::size(kFrameValues));
  QImage picture(256, rows, QImage::Format_ARGB32), frame(256, rows, QImage::Format_RGB32);
  for (int y = 0; y < rows; ++y) {
    const int a = y % 256, f = kFrameValues[y / 256];
    for (int c = 0; c < 256; ++c) {
      picture.setPixel(c, y, qRgba(c, 255 - c, (c * 7) & 0xFF, a));
      frame.setPixel(c, y, qRgb(f, 255 - f, (f + c) & 0xFF));
    }
  }
  ExpectSameImages(OwnOver(picture, frame, false), PainterOver(picture, frame));
}

TEST(Compose, RandomPicturesOfEveryWidthAsThePainter) {
  // Widths around the four-pixel steps, runs of opaque, clear and
  // translucent pixels mixed, so that every branch and every tail is met.
  std::mt19937 rnd(7);
  for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 250}) {
    SCOPED_TRACE(width);
    QImage picture(width, 64, QImage::Format_ARGB32), frame(width, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
      int run = 0;
      uint32_t mode = 0;
      for (int x = 0; x < width; ++x) {
        if (run-- <= 0) run = int(rnd() % 6), mode = rnd() % 3;
        uint32_t p = rnd();
        if (mode == 0) p |= 0xFF000000u;
        else if (mode == 1) p &= 0x00FFFFFFu;
        picture.setPixel(x, y, p);
        frame.setPixel(x, y, rnd() | 0xFF000000u);
      }
    }
    ExpectSameImages(OwnOver(picture, frame, false), PainterOver(picture, frame));
  }
}

TEST(Compose, OpaqueOrClearPicturesAreCopiedWhereOpaque) {
  // Clear pixels may hold any colour: they must leave the frame as it is.
  std::mt19937 rnd(3);
  for (int width : {1, 3, 4, 6, 13, 64}) {
    SCOPED_TRACE(width);
    QImage picture(width, 16, QImage::Format_ARGB32), frame(width, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = rnd();
        picture.setPixel(x, y, (rnd() % 3 == 0) ? (p | 0xFF000000u) : (p & 0x00FFFFFFu));
        frame.setPixel(x, y, rnd() | 0xFF000000u);
      }
    ExpectSameImages(OwnOver(picture, frame, true), PainterOver(picture, frame));
  }
}

TEST(Compose, ABitmapSaysHowItsAlphaIsSpreadAndKeepsItsPremultipliedPixels) {
  TGPBitmap bmp(4, 2, PixelFormat32bppARGB);
  auto set = [&](int x, int y, uint32_t argb) {
    bmp.Image().setPixel(x, y, argb);  // counts as a change
  };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) set(x, y, 0xFF336699u);
  EXPECT_EQ(bmp.ComposeView().Kind, TAlphaKind::Opaque);
  EXPECT_EQ(bmp.ComposeView().Pixels, &std::as_const(bmp).Image());
  set(1, 1, 0x00FFFFFFu);
  EXPECT_EQ(bmp.ComposeView().Kind, TAlphaKind::OpaqueOrClear);
  set(2, 0, 0x80FF8040u);
  const TComposeView view = bmp.ComposeView();
  ASSERT_EQ(view.Kind, TAlphaKind::Translucent);
  ASSERT_NE(view.Pixels, nullptr);
  EXPECT_EQ(view.Pixels->pixel(2, 0), qPremultiply(0x80FF8040u));
  EXPECT_EQ(view.Pixels->pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(view.Pixels->pixel(1, 1), 0u);
  // Asked again without a change: the same pixels, not converted again.
  const uchar* bits = view.Pixels->constBits();
  EXPECT_EQ(bmp.ComposeView().Pixels->constBits(), bits);
  // A 24-bit picture is not composed from.
  EXPECT_EQ(TGPBitmap(2, 2, PixelFormat24bppRGB).ComposeView().Pixels, nullptr);
}

// A change that says which rectangles it touched is converted there only;
// the picture for composition is the one a full look at the bitmap gives,
// through changes that make it opaque, opaque or clear, or translucent again,
// and through rectangles that overlap or reach beyond the bitmap.
TEST(Compose, ANarrowedChangeComposesAsAFullLook) {
  std::mt19937 rnd(5);
  const auto pick = [&](uint32_t n) { return int32_t(rnd() % n); };
  const uint32_t alphas[] = {0x00, 0xFF, 0x80, 0x01, 0xFE};
  TGPBitmap bmp(23, 17, PixelFormat32bppARGB);
  for (int32_t step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    (void)bmp.ComposeView();  // seen before the change, as the frame sees it
    const int32_t kind = pick(4);  // what the change paints: one alpha for all, or any
    const uint32_t alpha = alphas[pick(5)];
    std::vector<TGPRect> rects;
    QImage& image = bmp.Image();  // the change
    for (int32_t n = 1 + pick(3); n > 0; --n) {
      // Now and then all of it, so that the alphas that made it translucent can go.
      const TGPRect r = pick(6) == 0 ? TGPRect{-2, -2, 30, 25} : TGPRect{pick(30) - 4, pick(24) - 4, pick(14), pick(12)};
      rects.push_back(r);
      for (int32_t y = std::max(r.Y, 0); y < std::min(r.Y + r.Height, 17); ++y)
        for (int32_t x = std::max(r.X, 0); x < std::min(r.X + r.Width, 23); ++x)
          image.setPixel(x, y, ((kind == 0 ? alphas[pick(5)] : alpha) << 24) | (rnd() & 0xFFFFFF));
    }
    bmp.NarrowLastChange(rects);
    TGPBitmap fresh(image.copy());
    const TComposeView got = bmp.ComposeView(), want = fresh.ComposeView();
    ASSERT_EQ(got.Kind, want.Kind);
    ASSERT_TRUE(*got.Pixels == *want.Pixels);
  }
}

}  // namespace
