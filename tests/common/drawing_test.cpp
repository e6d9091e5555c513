// The drawing layer: bitmaps and their locks, drawing contexts, brushes, pens
// and regions, checked pixel by pixel on small bitmaps.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/UGdiPlus.h"
#include "tests/support/PixelAsserts.h"

namespace {

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Writes 0xAARRGGBB pixels, row by row, through a lock in the 32-bit ARGB format.
void SetPixels(TGPBitmap& bmp, const std::vector<uint32_t>& argb) {
  TBitmapData data;
  ASSERT_EQ(
      bmp.LockBits(TGPRect{0, 0, bmp.GetWidth(), bmp.GetHeight()}, ImageLockModeWrite, PixelFormat32bppARGB, data),
      Status::Ok);
  ASSERT_EQ(argb.size(), size_t(bmp.GetWidth()) * size_t(bmp.GetHeight()));
  for (int32_t y = 0; y < bmp.GetHeight(); ++y)
    for (int32_t x = 0; x < bmp.GetWidth(); ++x) {
      const uint32_t c = argb[size_t(y) * bmp.GetWidth() + x];
      uint8_t* p = data.Scan0 + size_t(y) * data.Stride + size_t(x) * 4;
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
    }
  ASSERT_EQ(bmp.UnlockBits(data), Status::Ok);
}

void ClearTo(TGPBitmap& bmp, uint32_t argb) {
  TGPGraphics g(bmp);
  ASSERT_TRUE(g.IsValid());
  g.Clear(argb);
}

std::vector<uint32_t> AllPixels(const TGPBitmap& bmp) {
  std::vector<uint32_t> px;
  for (int32_t y = 0; y < bmp.GetHeight(); ++y)
    for (int32_t x = 0; x < bmp.GetWidth(); ++x) px.push_back(bmp.GetPixel(x, y));
  return px;
}

// The pixels of a bitmap as a picture, one character a pixel: '#' where the
// pixel is `ink`, '.' elsewhere. Failures then show the shape that was drawn.
std::string Mask(const TGPBitmap& bmp, uint32_t ink) {
  std::string s;
  for (int32_t y = 0; y < bmp.GetHeight(); ++y) {
    for (int32_t x = 0; x < bmp.GetWidth(); ++x) s += bmp.GetPixel(x, y) == ink ? '#' : '.';
    s += '\n';
  }
  return s;
}

std::string RectMask(int32_t w, int32_t h, const TGPRect& rc) {
  std::string s;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      s += (x >= rc.X && x < rc.X + rc.Width && y >= rc.Y && y < rc.Y + rc.Height) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// '#' and '.' swapped.
std::string Inverted(std::string mask) {
  for (char& ch : mask)
    if (ch != '\n') ch = ch == '#' ? '.' : '#';
  return mask;
}

std::string RegionMask(const TGPRegion& rgn, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::string s;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) s += rgn.IsVisible(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

const char* FormatName(int32_t f) {
  switch (f) {
    case PixelFormat32bppARGB:
      return "32bppARGB";
    case PixelFormat32bppRGB:
      return "32bppRGB";
    case PixelFormat24bppRGB:
      return "24bppRGB";
    default:
      return "unknown";
  }
}

// What a colour becomes when stored in a format without alpha.
uint32_t Stored(uint32_t argb, int32_t format) { return format == PixelFormat32bppARGB ? argb : argb | 0xFF000000u; }

}  // namespace

// ---- Bitmaps ----

TEST(DrawingBitmap, NewBitmapIsClearedInItsFormat) {
  for (int32_t format : {PixelFormat32bppARGB, PixelFormat32bppRGB, PixelFormat24bppRGB}) {
    SCOPED_TRACE(FormatName(format));
    TGPBitmap bmp(5, 3, format);
    ASSERT_TRUE(bmp.IsValid());
    EXPECT_EQ(bmp.GetLastStatus(), Status::Ok);
    EXPECT_EQ(bmp.GetWidth(), 5);
    EXPECT_EQ(bmp.GetHeight(), 3);
    EXPECT_EQ(bmp.GetPixelFormat(), format);
    const uint32_t cleared = format == PixelFormat32bppARGB ? 0x00000000u : 0xFF000000u;
    EXPECT_EQ(AllPixels(bmp), std::vector<uint32_t>(15, cleared));
    // The memory itself is cleared, not only what GetPixel reports.
    TBitmapData data;
    ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, 5, 3}, ImageLockModeRead, format, data), Status::Ok);
    const int bpp = format == PixelFormat24bppRGB ? 3 : 4;
    for (uint32_t y = 0; y < 3; ++y)
      for (int i = 0; i < 5 * bpp; ++i) {
        if (format == PixelFormat32bppRGB && i % 4 == 3) continue;  // the unused byte of 32bppRGB
        EXPECT_EQ(data.Scan0[y * data.Stride + i], 0) << "row " << y << ", byte " << i;
      }
    bmp.UnlockBits(data);
  }
}

// Zero, negative and oversized bitmaps are empty with a failed status, and
// oversized ones are refused before their memory is asked for; nothing done
// with an empty bitmap fails or draws.
TEST(DrawingBitmap, InvalidSizesAndFormatsGiveAnEmptyBitmap) {
  struct Case {
    int32_t W, H, Format;
  };
  const Case cases[] = {
      {0, 0, PixelFormat32bppARGB},
      {0, 10, PixelFormat32bppARGB},
      {10, 0, PixelFormat32bppRGB},
      {-1, 5, PixelFormat32bppARGB},
      {5, -1, PixelFormat24bppRGB},
      {65535, 65535, PixelFormat32bppARGB},
      {65535, 65535, PixelFormat24bppRGB},
      {kMax32, kMax32, PixelFormat32bppRGB},
      {kMax32, 1, PixelFormat32bppARGB},
      {1, kMax32, PixelFormat32bppARGB},
      // Just over the decoded-picture limit: small enough to allocate, so only the limit refuses it.
      {8193, 8192, PixelFormat32bppARGB},
      {4, 4, 0},
      {4, 4, 0x12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << ", format 0x" << std::hex << c.Format);
    TGPBitmap bmp(c.W, c.H, c.Format);
    EXPECT_FALSE(bmp.IsValid());
    EXPECT_NE(bmp.GetLastStatus(), Status::Ok);
    EXPECT_EQ(bmp.GetWidth(), 0);
    EXPECT_EQ(bmp.GetHeight(), 0);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0u);
    TBitmapData data;
    EXPECT_NE(bmp.LockBits(TGPRect{0, 0, 1, 1}, ImageLockModeWrite, PixelFormat32bppARGB, data), Status::Ok);
    EXPECT_EQ(data.Scan0, nullptr);
    EXPECT_NE(bmp.UnlockBits(data), Status::Ok);
    TGPGraphics g(bmp);
    EXPECT_FALSE(g.IsValid());
    g.Clear(0xFFFFFFFF);
    g.FillRectangle(TGPSolidBrush(0xFFFFFFFF), 0, 0, 4, 4);
    g.DrawLine(TGPPen(0xFFFFFFFF, 1), 0, 0, 3, 3);
  }
}

TEST(DrawingBitmap, GetPixelOutsideIsZero) {
  TGPBitmap bmp(3, 2, PixelFormat32bppRGB);
  ASSERT_TRUE(bmp.IsValid());
  EXPECT_EQ(bmp.GetPixel(2, 1), 0xFF000000u);
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{3, 0}, std::pair{0, 2}, std::pair{3, 2},
                      std::pair{kMax32, 0}, std::pair{0, std::numeric_limits<int32_t>::min()}})
    EXPECT_EQ(bmp.GetPixel(x, y), 0u) << x << ", " << y;
}

// ---- Locks ----

// Locked in its own format, a bitmap hands out its memory: what is written
// there is the picture, alpha straight, rows Stride bytes apart and four-byte
// aligned.
TEST(DrawingLock, OwnFormatWritesAndReadsPixels) {
  for (int32_t format : {PixelFormat32bppARGB, PixelFormat32bppRGB, PixelFormat24bppRGB}) {
    SCOPED_TRACE(FormatName(format));
    const int bpp = format == PixelFormat24bppRGB ? 3 : 4;
    TGPBitmap bmp(5, 3, format);
    TBitmapData data;
    ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, 5, 3}, ImageLockModeWrite, format, data), Status::Ok);
    EXPECT_EQ(data.Width, 5u);
    EXPECT_EQ(data.Height, 3u);
    EXPECT_EQ(data.PixelFormat, format);
    EXPECT_GE(data.Stride, 5 * bpp);
    EXPECT_EQ(data.Stride % 4, 0);
    ASSERT_NE(data.Scan0, nullptr);
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        // Alpha 0 and 1 under full colour: the colour must survive, nothing is premultiplied.
        const uint32_t argb = (((x + y) % 3 == 0   ? 0u
                                : (x + y) % 3 == 1 ? 1u
                                                   : 0x80u)
                               << 24) |
                              ((0x10 * x + y) << 16) | ((0xF0 - 0x10 * y) << 8) | (0xC0 + x * 13 + y);
        uint8_t* p = data.Scan0 + y * data.Stride + x * bpp;
        p[0] = uint8_t(argb), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb >> 16);
        if (bpp == 4) p[3] = format == PixelFormat32bppARGB ? uint8_t(argb >> 24) : 0xFF;
        expected.push_back(Stored(argb, format));
      }
    ASSERT_EQ(bmp.UnlockBits(data), Status::Ok);
    EXPECT_EQ(data.Scan0, nullptr);
    const std::vector<uint32_t> got = AllPixels(bmp);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(tvtest::ColorIs(got[i], expected[i])) << "pixel " << i;

    ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, 5, 3}, ImageLockModeRead, format, data), Status::Ok);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        const uint8_t* p = data.Scan0 + y * data.Stride + x * bpp;
        const uint32_t e = expected[y * 5 + x];
        EXPECT_EQ(p[0], uint8_t(e));
        EXPECT_EQ(p[1], uint8_t(e >> 8));
        EXPECT_EQ(p[2], uint8_t(e >> 16));
        if (format == PixelFormat32bppARGB) {
          EXPECT_EQ(p[3], uint8_t(e >> 24));
        }
      }
    EXPECT_EQ(bmp.UnlockBits(data), Status::Ok);
  }
}

// A 24-bit lock of a 32-bit bitmap goes through rows padded to a multiple of
// four bytes; what lies in the padding never reaches the picture, and the
// written pixels come out opaque.
TEST(DrawingLock, TwentyFourBitRowsArePaddedToFourBytes) {
  for (int32_t storage : {PixelFormat32bppRGB, PixelFormat32bppARGB}) {
    for (int32_t w = 1; w <= 6; ++w) {
      SCOPED_TRACE(testing::Message() << FormatName(storage) << ", width " << w);
      constexpr int32_t h = 3;
      TGPBitmap bmp(w, h, storage);
      TBitmapData data;
      ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, w, h}, ImageLockModeWrite, PixelFormat24bppRGB, data), Status::Ok);
      EXPECT_EQ(data.Stride, (w * 3 + 3) / 4 * 4);
      EXPECT_EQ(data.PixelFormat, PixelFormat24bppRGB);
      EXPECT_EQ(data.Width, uint32_t(w));
      EXPECT_EQ(data.Height, uint32_t(h));
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = data.Scan0 + size_t(y) * data.Stride;
        for (int32_t i = 0; i < data.Stride; ++i) row[i] = 0xEE;  // padding included
        for (int32_t x = 0; x < w; ++x) {
          row[x * 3] = uint8_t(0x10 + x), row[x * 3 + 1] = uint8_t(0x20 + y), row[x * 3 + 2] = uint8_t(0x30 + x + y);
        }
      }
      ASSERT_EQ(bmp.UnlockBits(data), Status::Ok);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t e =
              0xFF000000u | (uint32_t(0x30 + x + y) << 16) | (uint32_t(0x20 + y) << 8) | uint32_t(0x10 + x);
          EXPECT_TRUE(tvtest::ColorIs(bmp.GetPixel(x, y), e)) << x << ", " << y;
        }
    }
  }
}

// Reading through a lock in another format converts the stored pixels.
TEST(DrawingLock, ReadInAnotherFormatConverts) {
  TGPBitmap argb(3, 2, PixelFormat32bppARGB);
  SetPixels(argb, {0x80112233, 0x00445566, 0xFF778899, 0x01AABBCC, 0xFFDDEEFF, 0x7F010203});

  TBitmapData data;
  ASSERT_EQ(argb.LockBits(TGPRect{0, 0, 3, 2}, ImageLockModeRead, PixelFormat24bppRGB, data), Status::Ok);
  EXPECT_EQ(data.Stride, 12);
  const uint8_t row0[] = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77};
  const uint8_t row1[] = {0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(data.Scan0, data.Scan0 + 9), std::vector<uint8_t>(row0, row0 + 9));
  EXPECT_EQ(std::vector<uint8_t>(data.Scan0 + 12, data.Scan0 + 21), std::vector<uint8_t>(row1, row1 + 9));
  ASSERT_EQ(argb.UnlockBits(data), Status::Ok);
  // A read lock writes nothing back: the alpha is still there.
  EXPECT_TRUE(tvtest::ColorIs(argb.GetPixel(0, 0), 0x80112233u));
  EXPECT_TRUE(tvtest::ColorIs(argb.GetPixel(1, 0), 0x00445566u));

  TGPBitmap rgb(2, 1, PixelFormat32bppRGB);
  {
    TBitmapData w;
    ASSERT_EQ(rgb.LockBits(TGPRect{0, 0, 2, 1}, ImageLockModeWrite, PixelFormat24bppRGB, w), Status::Ok);
    const uint8_t px[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    std::copy(px, px + 6, w.Scan0);
    ASSERT_EQ(rgb.UnlockBits(w), Status::Ok);
  }
  ASSERT_EQ(rgb.LockBits(TGPRect{0, 0, 2, 1}, ImageLockModeRead, PixelFormat32bppARGB, data), Status::Ok);
  EXPECT_EQ(data.Stride, 8);
  const uint8_t expected[] = {0x01, 0x02, 0x03, 0xFF, 0x04, 0x05, 0x06, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(data.Scan0, data.Scan0 + 8), std::vector<uint8_t>(expected, expected + 8));
  ASSERT_EQ(rgb.UnlockBits(data), Status::Ok);
}

// Locking a part of the bitmap reaches exactly that part, in the bitmap's own
// format and through a conversion alike.
TEST(DrawingLock, SubRectangleTouchesOnlyItsPixels) {
  struct Case {
    int32_t Storage, Lock;
  };
  const Case cases[] = {{PixelFormat32bppARGB, PixelFormat32bppARGB}, {PixelFormat32bppRGB, PixelFormat32bppRGB},
                        {PixelFormat24bppRGB, PixelFormat24bppRGB},   {PixelFormat32bppRGB, PixelFormat24bppRGB},
                        {PixelFormat32bppARGB, PixelFormat24bppRGB},  {PixelFormat32bppRGB, PixelFormat32bppARGB},
                        {PixelFormat24bppRGB, PixelFormat32bppARGB}};
  const TGPRect part{1, 2, 3, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatName(c.Storage) << " locked as " << FormatName(c.Lock));
    TGPBitmap bmp(6, 5, c.Storage);
    ClearTo(bmp, 0xFF0000FF);
    TBitmapData data;
    ASSERT_EQ(bmp.LockBits(part, ImageLockModeWrite, c.Lock, data), Status::Ok);
    EXPECT_EQ(data.Width, 3u);
    EXPECT_EQ(data.Height, 2u);
    const int bpp = c.Lock == PixelFormat24bppRGB ? 3 : 4;
    for (int32_t y = 0; y < part.Height; ++y)
      for (int32_t x = 0; x < part.Width; ++x) {
        uint8_t* p = data.Scan0 + size_t(y) * data.Stride + size_t(x) * bpp;
        p[0] = 0x00, p[1] = 0xFF, p[2] = 0x00;
        if (bpp == 4) p[3] = 0xFF;
      }
    ASSERT_EQ(bmp.UnlockBits(data), Status::Ok);
    EXPECT_EQ(Mask(bmp, 0xFF00FF00u), RectMask(6, 5, part));
    EXPECT_EQ(Mask(bmp, 0xFF0000FFu), Inverted(RectMask(6, 5, part)));
  }
}

// A read-write lock in another format gives the current pixels and writes
// back only what was changed in them.
TEST(DrawingLock, ReadWriteConversionKeepsUnchangedPixels) {
  TGPBitmap bmp(3, 2, PixelFormat32bppRGB);
  SetPixels(bmp, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112});
  TBitmapData data;
  ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, 3, 2}, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, data),
            Status::Ok);
  uint8_t* p = data.Scan0 + data.Stride + 3;  // pixel (1, 1)
  EXPECT_EQ(p[0], 0x0F);
  p[0] = 0xAA, p[1] = 0xBB, p[2] = 0xCC;
  ASSERT_EQ(bmp.UnlockBits(data), Status::Ok);
  EXPECT_EQ(AllPixels(bmp),
            (std::vector<uint32_t>{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFFCCBBAA, 0xFF101112}));
}

// A rectangle that is not wholly inside the bitmap cannot be locked; the
// failure leaves the bitmap unlocked and unchanged.
TEST(DrawingLock, RectangleOutsideTheBitmapFails) {
  const TGPRect bad[] = {
      {-1, 0, 2, 2},
      {0, -1, 2, 2},
      {3, 0, 2, 2},
      {0, 3, 2, 2},
      {0, 0, 5, 4},
      {0, 0, 4, 5},
      {4, 0, 1, 1},
      {0, 4, 1, 1},
      {0, 0, 0, 4},
      {0, 0, 4, 0},
      {0, 0, -1, 4},
      {0, 0, 4, -1},
      {1, 1, kMax32, 1},
      {1, 1, 1, kMax32},
      {kMax32, 0, 1, 1},
      {0, kMax32, 1, 1},
      {kMax32, kMax32, kMax32, kMax32},
  };
  for (int32_t format : {PixelFormat32bppARGB, PixelFormat24bppRGB}) {
    TGPBitmap bmp(4, 4, PixelFormat32bppARGB);
    ClearTo(bmp, 0x80402010);
    for (const TGPRect& rc : bad) {
      TBitmapData data;
      EXPECT_NE(bmp.LockBits(rc, ImageLockModeWrite, format, data), Status::Ok)
          << FormatName(format) << " {" << rc.X << ", " << rc.Y << ", " << rc.Width << ", " << rc.Height << "}";
      EXPECT_EQ(data.Scan0, nullptr);
    }
    EXPECT_EQ(AllPixels(bmp), std::vector<uint32_t>(16, 0x80402010u));
    TBitmapData data;
    EXPECT_NE(bmp.UnlockBits(data), Status::Ok);  // nothing is locked
    EXPECT_EQ(bmp.LockBits(TGPRect{0, 0, 4, 4}, ImageLockModeWrite, format, data), Status::Ok);
    EXPECT_EQ(bmp.UnlockBits(data), Status::Ok);
  }
}

TEST(DrawingLock, OneLockAtATime) {
  TGPBitmap bmp(4, 4, PixelFormat32bppARGB);
  TBitmapData first, second;
  EXPECT_NE(bmp.UnlockBits(first), Status::Ok);
  ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, 2, 2}, ImageLockModeWrite, PixelFormat32bppARGB, first), Status::Ok);
  EXPECT_NE(bmp.LockBits(TGPRect{2, 2, 2, 2}, ImageLockModeWrite, PixelFormat32bppARGB, second), Status::Ok);
  EXPECT_NE(bmp.LockBits(TGPRect{2, 2, 2, 2}, ImageLockModeWrite, PixelFormat24bppRGB, second), Status::Ok);
  EXPECT_EQ(bmp.UnlockBits(first), Status::Ok);
  EXPECT_NE(bmp.UnlockBits(first), Status::Ok);
  // An unknown lock format is refused and does not lock.
  EXPECT_NE(bmp.LockBits(TGPRect{0, 0, 2, 2}, ImageLockModeWrite, 0x12345, second), Status::Ok);
  EXPECT_EQ(bmp.LockBits(TGPRect{0, 0, 2, 2}, ImageLockModeWrite, PixelFormat24bppRGB, second), Status::Ok);
  EXPECT_EQ(bmp.UnlockBits(second), Status::Ok);
}

// ---- Drawing contexts ----

// Clear sets every pixel to the colour, replacing (not blending with) what
// was there, and ignores the context's translation.
TEST(DrawingGraphics, ClearSetsEveryPixel) {
  for (uint32_t colour : {0xFF102030u, 0xFFFFFFFFu, 0x80FF8040u, 0x40204080u}) {
    TGPBitmap bmp(4, 3, PixelFormat32bppARGB);
    ClearTo(bmp, 0xFF00FF00);
    {
      TGPGraphics g(bmp);
      g.TranslateTransform(2, 1);
      g.Clear(colour);
    }
    for (uint32_t px : AllPixels(bmp)) EXPECT_TRUE(tvtest::ColorNear(px, colour, 1));
  }
  // Alpha 0 clears a layer.
  TGPBitmap layer(4, 3, PixelFormat32bppARGB);
  ClearTo(layer, 0xFF00FF00);
  ClearTo(layer, 0x00000000);
  EXPECT_EQ(AllPixels(layer), std::vector<uint32_t>(12, 0u));
  ClearTo(layer, 0xFF00FF00);
  ClearTo(layer, 0x00FFFFFF);
  for (uint32_t px : AllPixels(layer)) EXPECT_EQ(px >> 24, 0u) << tvtest::Hex(px);
  // Without alpha in the bitmap the colour is stored opaque.
  TGPBitmap rgb(2, 2, PixelFormat32bppRGB);
  ClearTo(rgb, 0xFF123456);
  EXPECT_EQ(AllPixels(rgb), std::vector<uint32_t>(4, 0xFF123456u));
}

// Rectangles fill exactly Width x Height pixels from (x, y), clipped to the
// bitmap, in integer and in floating-point coordinates alike.
TEST(DrawingGraphics, FillRectangleCoversExactlyItsPixels) {
  const TGPRect rects[] = {{1, 1, 3, 2},   {0, 0, 7, 5}, {0, 0, 1, 1}, {6, 4, 1, 1}, {-2, -1, 4, 3},
                           {5, 3, 10, 10}, {2, 2, 0, 3}, {2, 2, 3, 0}, {9, 9, 2, 2}};
  for (const TGPRect& rc : rects) {
    for (bool floating : {false, true}) {
      SCOPED_TRACE(testing::Message() << (floating ? "float" : "int") << " {" << rc.X << ", " << rc.Y << ", "
                                      << rc.Width << ", " << rc.Height << "}");
      TGPBitmap bmp(7, 5, PixelFormat32bppARGB);
      ClearTo(bmp, 0xFF000080);
      {
        TGPGraphics g(bmp);
        const TGPSolidBrush brush(0xFFFFEE00);
        if (floating)
          g.FillRectangle(brush, float(rc.X), float(rc.Y), float(rc.Width), float(rc.Height));
        else
          g.FillRectangle(brush, rc.X, rc.Y, rc.Width, rc.Height);
      }
      EXPECT_EQ(Mask(bmp, 0xFFFFEE00u), RectMask(7, 5, rc));
      EXPECT_EQ(Mask(bmp, 0xFF000080u), Inverted(RectMask(7, 5, rc)));
    }
  }
}

// Fills blend by the brush's alpha: opaque replaces, alpha 0 leaves the
// pixel, half alpha mixes; on a transparent layer the colour is kept with
// straight alpha.
TEST(DrawingGraphics, FillBlendsByAlpha) {
  struct Case {
    uint32_t Under, Brush, Expected;
    int Tolerance;
  };
  const Case cases[] = {
      {0xFF0000FF, 0xFFFF0000, 0xFFFF0000, 0}, {0xFF0000FF, 0x00FF0000, 0xFF0000FF, 0},
      {0xFF0000FF, 0x80FF0000, 0xFF80007F, 2}, {0xFF404040, 0x40FFFFFF, 0xFF707070, 2},
      {0x00000000, 0x80FF0000, 0x80FF0000, 2}, {0x00000000, 0xFF336699, 0xFF336699, 0},
      {0x00000000, 0x00336699, 0x00000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << tvtest::Hex(c.Brush) << " over " << tvtest::Hex(c.Under));
    TGPBitmap bmp(3, 3, PixelFormat32bppARGB);
    ClearTo(bmp, c.Under);
    {
      TGPGraphics g(bmp);
      g.FillRectangle(TGPSolidBrush(c.Brush), 1, 1, 1, 1);
      g.FillRectangle(TGPSolidBrush(c.Brush), 2.0f, 2.0f, 1.0f, 1.0f);
    }
    EXPECT_TRUE(tvtest::ColorNear(bmp.GetPixel(1, 1), c.Expected, c.Tolerance));
    EXPECT_TRUE(tvtest::ColorNear(bmp.GetPixel(2, 2), c.Expected, c.Tolerance));
    EXPECT_TRUE(tvtest::ColorIs(bmp.GetPixel(0, 0), c.Under));
    EXPECT_TRUE(tvtest::ColorIs(bmp.GetPixel(2, 1), c.Under));
  }
}

// DrawImage puts the bitmap unscaled with its top-left corner at (x, y) and
// blends it by its own alpha.
TEST(DrawingGraphics, DrawImageBlendsByAlpha) {
  TGPBitmap src(2, 2, PixelFormat32bppARGB);
  SetPixels(src, {0xFFFF0000, 0x00FFFFFF, 0x8000FF00, 0xFF0000FF});
  TGPBitmap dst(4, 4, PixelFormat32bppARGB);
  ClearTo(dst, 0xFF404040);
  {
    TGPGraphics g(dst);
    g.DrawImage(src, 1, 2);
  }
  EXPECT_TRUE(tvtest::ColorIs(dst.GetPixel(1, 2), 0xFFFF0000u));
  EXPECT_TRUE(tvtest::ColorIs(dst.GetPixel(2, 2), 0xFF404040u));  // fully transparent source pixel
  EXPECT_TRUE(tvtest::ColorNear(dst.GetPixel(1, 3), 0xFF20A020u, 2));
  EXPECT_TRUE(tvtest::ColorIs(dst.GetPixel(2, 3), 0xFF0000FFu));
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 2}, std::pair{0, 3}, std::pair{3, 3}})
    EXPECT_TRUE(tvtest::ColorIs(dst.GetPixel(x, y), 0xFF404040u)) << x << ", " << y;

  // Onto a transparent layer the source pixels arrive as they are.
  TGPBitmap layer(2, 2, PixelFormat32bppARGB);
  {
    TGPGraphics g(layer);
    g.DrawImage(src, 0, 0);
  }
  EXPECT_TRUE(tvtest::ColorIs(layer.GetPixel(0, 0), 0xFFFF0000u));
  EXPECT_EQ(layer.GetPixel(1, 0) >> 24, 0u);
  EXPECT_TRUE(tvtest::ColorNear(layer.GetPixel(0, 1), 0x8000FF00u, 2));

  // Partly or wholly outside the target it is clipped, never wrapped.
  TGPBitmap edge(3, 3, PixelFormat32bppARGB);
  {
    TGPGraphics g(edge);
    g.DrawImage(src, 2, -1);
    g.DrawImage(src, -5, 7);
  }
  EXPECT_EQ(Mask(edge, 0u), "##.\n###\n###\n");
  EXPECT_TRUE(tvtest::ColorNear(edge.GetPixel(2, 0), 0x8000FF00u, 2));
}

// DrawImage with a source rectangle copies that part, scaled to the
// destination rectangle.
TEST(DrawingGraphics, DrawImagePartIntoRectangle) {
  TGPBitmap src(4, 2, PixelFormat32bppARGB);
  SetPixels(src, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,  //
                  0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF});
  TGPBitmap dst(5, 4, PixelFormat32bppARGB);
  ClearTo(dst, 0xFF000000);
  {
    TGPGraphics g(dst);
    g.DrawImage(src, TGPRect{1, 1, 2, 2}, 2, 0, 2, 2);  // the blue half, same size
  }
  EXPECT_EQ(Mask(dst, 0xFF0000FFu), ".....\n.##..\n.##..\n.....\n");
  EXPECT_EQ(Mask(dst, 0xFFFF0000u), ".....\n.....\n.....\n.....\n");

  TGPBitmap big(5, 4, PixelFormat32bppARGB);
  ClearTo(big, 0xFF000000);
  {
    TGPGraphics g(big);
    g.DrawImage(src, TGPRect{0, 0, 4, 3}, 0, 0, 2, 2);  // the red half, stretched
  }
  EXPECT_EQ(Mask(big, 0xFFFF0000u), "####.\n####.\n####.\n.....\n");
}

// A translation moves everything drawn after it.
TEST(DrawingGraphics, TranslateMovesLaterDrawing) {
  TGPBitmap src(1, 1, PixelFormat32bppARGB);
  SetPixels(src, {0xFF00FF00});
  TGPBitmap bmp(6, 5, PixelFormat32bppARGB);
  {
    TGPGraphics g(bmp);
    g.FillRectangle(TGPSolidBrush(0xFFFF0000), 0, 0, 1, 1);
    g.TranslateTransform(2, 1);
    g.FillRectangle(TGPSolidBrush(0xFFFF0000), 0, 0, 2, 1);
    g.TranslateTransform(1, 2);  // adds to the first
    g.DrawImage(src, 0, 0);
    g.FillRectangle(TGPSolidBrush(0xFFFF0000), 2.0f, 0.0f, 1.0f, 1.0f);
  }
  EXPECT_EQ(Mask(bmp, 0xFFFF0000u), "#.....\n..##..\n......\n.....#\n......\n");
  EXPECT_EQ(Mask(bmp, 0xFF00FF00u), "......\n......\n......\n...#..\n......\n");
}

// Outlines with a one-pixel pen and no smoothing sit on the pixel grid: a
// rectangle of Width x Height covers Width + 1 by Height + 1 pixels.
TEST(DrawingGraphics, OutlinesOnThePixelGrid) {
  TGPBitmap bmp(7, 6, PixelFormat32bppARGB);
  {
    TGPGraphics g(bmp);
    g.SetSmoothingMode(SmoothingModeNone);
    g.DrawRectangle(TGPPen(0xFFFFFFFF, 1), 1, 1, 4, 3);
  }
  EXPECT_EQ(Mask(bmp, 0xFFFFFFFFu), ".......\n.#####.\n.#...#.\n.#...#.\n.#####.\n.......\n");

  // Whether the end points themselves are drawn depends on the caps; the
  // line's inside is, on its own row only.
  TGPBitmap line(8, 3, PixelFormat32bppARGB);
  {
    TGPGraphics g(line);
    g.SetSmoothingMode(SmoothingModeNone);
    g.DrawLine(TGPPen(0xFFFFFFFF, 1), 1, 1, 6, 1);
  }
  const std::string m = Mask(line, 0xFFFFFFFFu);
  EXPECT_EQ(m.substr(0, 9), "........\n") << m;
  EXPECT_EQ(m.substr(9 + 2, 4), "####") << m;
  EXPECT_EQ(m[9], '.') << m;
  EXPECT_EQ(m[9 + 7], '.') << m;
  EXPECT_EQ(m.substr(18), "........\n") << m;
}

// Ellipses stay inside their box: filled ones cover the centre and leave the
// corners; outlines leave the inside.
TEST(DrawingGraphics, EllipsesStayInTheirBox) {
  for (int32_t mode : {SmoothingModeNone, SmoothingModeAntiAlias}) {
    SCOPED_TRACE(mode == SmoothingModeNone ? "aliased" : "anti-aliased");
    TGPBitmap bmp(12, 10, PixelFormat32bppARGB);
    {
      TGPGraphics g(bmp);
      g.SetSmoothingMode(mode);
      g.FillEllipse(TGPSolidBrush(0xFFFF0000), 1, 2, 9, 6);
    }
    EXPECT_TRUE(tvtest::ColorIs(bmp.GetPixel(5, 5), 0xFFFF0000u));
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x)
        if (x < 1 || x >= 10 || y < 2 || y >= 8 || ((x == 1 || x == 9) && (y == 2 || y == 7))) {
          EXPECT_EQ(bmp.GetPixel(x, y), 0u) << x << ", " << y << "\n" << Mask(bmp, 0xFFFF0000u);
        }

    TGPBitmap ring(12, 10, PixelFormat32bppARGB);
    {
      TGPGraphics g(ring);
      g.SetSmoothingMode(mode);
      g.DrawEllipse(TGPPen(0xFF00FF00, 1), 1, 1, 8, 6);
    }
    EXPECT_EQ(ring.GetPixel(5, 4), 0u);
    EXPECT_EQ(ring.GetPixel(0, 0), 0u);
    EXPECT_EQ(ring.GetPixel(11, 9), 0u);
    int drawn = 0;
    for (uint32_t px : AllPixels(ring)) drawn += px != 0;
    EXPECT_GT(drawn, 12);
  }
}

// Tall outlines are drawn a few rows at a time; the pixels are the painter's
// own of the figure drawn at once: rectangles and ellipses, aliased and
// smoothed, on both pixel grids, pens thin and wide, inside the bitmap, over
// its edges and far beyond them.
TEST(DrawingGraphics, TallOutlinesAreThePaintersDrawnAtOnce) {
  struct Figure {
    bool ellipse;
    int32_t x, y, w, h;
  };
  const Figure figures[] = {{false, 3, 4, 90, 150}, {true, 3, 4, 90, 150},  {false, -20, -30, 140, 260},
                            {true, 10, 40, 70, 41}, {false, 5, 170, 60, 9}, {true, -5000, -9000, 20000, 30000},
                            {false, 40, -100, 30, 1000}};
  for (const Figure& f : figures)
    for (const int32_t smoothing : {SmoothingModeNone, SmoothingModeAntiAlias})
      for (const int32_t grid : {PixelOffsetModeNone, PixelOffsetModeHalf})
        for (const float width : {1.0f, 3.0f, 4.0f, 11.0f}) {
          SCOPED_TRACE(testing::Message() << (f.ellipse ? "ellipse " : "rectangle ") << f.x << "," << f.y << " "
                                          << f.w << "x" << f.h << (smoothing == SmoothingModeNone ? " aliased" : " smoothed")
                                          << (grid == PixelOffsetModeNone ? " on centres" : " on corners") << " pen "
                                          << width);
          const TGPPen pen(0xFF2050E0, width);
          TGPBitmap bmp(100, 180, PixelFormat32bppARGB);
          {
            TGPGraphics g(bmp);
            g.SetSmoothingMode(smoothing);
            g.SetPixelOffsetMode(grid);
            if (f.ellipse) g.DrawEllipse(pen, f.x, f.y, f.w, f.h);
            else g.DrawRectangle(pen, f.x, f.y, f.w, f.h);
          }
          QImage once(100, 180, QImage::Format_ARGB32);
          once.fill(0);
          {
            QPainter p(&once);
            p.setRenderHint(QPainter::Antialiasing, smoothing == SmoothingModeAntiAlias);
            if (smoothing == SmoothingModeAntiAlias && grid == PixelOffsetModeNone) p.translate(0.5, 0.5);
            p.setPen(pen.ToQPen());
            if (f.ellipse) p.drawEllipse(f.x, f.y, f.w, f.h);
            else p.drawRect(f.x, f.y, f.w, f.h);
          }
          EXPECT_EQ(bmp.Image(), once);
        }
}

// A texture brush tiles its bitmap, starting from its translated origin.
TEST(DrawingGraphics, TextureBrushTilesFromItsOrigin) {
  TGPBitmap tile(2, 2, PixelFormat32bppARGB);
  const uint32_t a = 0xFFFF0000, b = 0xFF00FF00, c = 0xFF0000FF, d = 0xFFFFFFFF;
  SetPixels(tile, {a, b, c, d});
  for (auto [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{3, -1}}) {
    SCOPED_TRACE(testing::Message() << "origin " << dx << ", " << dy);
    TGPTextureBrush brush(tile);
    brush.TranslateTransform(float(dx), float(dy));
    TGPBitmap bmp(5, 4, PixelFormat32bppARGB);
    {
      TGPGraphics g(bmp);
      g.FillRectangle(brush, 0, 0, 5, 4);
    }
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        const int tx = ((x - dx) % 2 + 2) % 2, ty = ((y - dy) % 2 + 2) % 2;
        const uint32_t expected = ty == 0 ? (tx == 0 ? a : b) : (tx == 0 ? c : d);
        EXPECT_TRUE(tvtest::ColorIs(bmp.GetPixel(x, y), expected)) << x << ", " << y;
      }
  }
}

// Filling a region paints exactly the pixels the region's hit test accepts.
TEST(DrawingGraphics, FillRegionMatchesItsHitTest) {
  std::vector<std::unique_ptr<TGPRegion>> regions;
  regions.push_back(TGPRegion::CreateRect(2, 1, 9, 7));
  regions.push_back(TGPRegion::CreateElliptic(1, 1, 12, 9));
  regions.push_back(TGPRegion::CreateElliptic(3, 0, 6, 10));
  regions.push_back(TGPRegion::CreatePolygon({{1, 1}, {12, 3}, {4, 9}}));
  regions.push_back(TGPRegion::CreatePolygon({{-5, -5}, {20, -5}, {20, 4}, {-5, 4}}));
  for (size_t i = 0; i < regions.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "region " << i);
    TGPBitmap bmp(14, 10, PixelFormat32bppARGB);
    {
      TGPGraphics g(bmp);
      g.FillRegion(TGPSolidBrush(0xFFABCDEF), *regions[i]);
    }
    EXPECT_EQ(Mask(bmp, 0xFFABCDEFu), RegionMask(*regions[i], 0, 0, 14, 10));
  }
}

TEST(DrawingGraphics, ContextOnAValidBitmapIsActiveUntilDestroyed) {
  TGPBitmap bmp(2, 2, PixelFormat32bppARGB);
  {
    TGPGraphics g(bmp);
    EXPECT_TRUE(g.IsValid());
    g.Clear(0xFF010203);
  }
  // The drawing is in the bitmap once the context is gone, and the bitmap can be locked.
  TBitmapData data;
  ASSERT_EQ(bmp.LockBits(TGPRect{0, 0, 2, 2}, ImageLockModeRead, PixelFormat32bppARGB, data), Status::Ok);
  EXPECT_EQ(data.Scan0[0], 0x03);
  EXPECT_EQ(data.Scan0[3], 0xFF);
  bmp.UnlockBits(data);
}

// ---- Regions ----

// Regions follow the window system's rule: left and top edges inside, right
// and bottom edges outside; a rectangle given with its corners swapped is the
// same rectangle.
TEST(DrawingRegion, RectangleEdges) {
  const std::string expected =
      "..........\n"
      "..........\n"
      "..........\n"
      "..####....\n"
      "..####....\n"
      "..........\n";
  EXPECT_EQ(RegionMask(*TGPRegion::CreateRect(2, 3, 6, 5), 0, 0, 10, 6), expected);
  EXPECT_EQ(RegionMask(*TGPRegion::CreateRect(6, 5, 2, 3), 0, 0, 10, 6), expected);
  EXPECT_EQ(RegionMask(*TGPRegion::CreateRect(6, 3, 2, 5), 0, 0, 10, 6), expected);
  EXPECT_EQ(RegionMask(*TGPRegion::CreateRect(2, 5, 6, 3), 0, 0, 10, 6), expected);
  EXPECT_EQ(RegionMask(*TGPRegion::CreateRect(-3, -3, 1, 1), -4, -4, 2, 2),
            "......\n.####.\n.####.\n.####.\n.####.\n......\n");
}

TEST(DrawingRegion, EmptyRegionsHoldNothing) {
  std::vector<std::unique_ptr<TGPRegion>> regions;
  regions.push_back(TGPRegion::CreateRect(3, 3, 3, 8));
  regions.push_back(TGPRegion::CreateRect(3, 3, 8, 3));
  regions.push_back(TGPRegion::CreateElliptic(3, 3, 3, 8));
  regions.push_back(TGPRegion::CreatePolygon({}));
  regions.push_back(TGPRegion::CreatePolygon({{1, 1}, {8, 8}}));
  regions.push_back(TGPRegion::CreatePolygon({{1, 1}, {5, 5}, {9, 9}}));  // a line, no area
  const std::string nothing = RegionMask(*TGPRegion::CreateRect(0, 0, 0, 0), -2, -2, 12, 12);
  ASSERT_EQ(nothing.find('#'), std::string::npos);
  for (size_t i = 0; i < regions.size(); ++i)
    EXPECT_EQ(RegionMask(*regions[i], -2, -2, 12, 12), nothing) << "region " << i;
}

// An ellipse lies within its bounding rectangle, right and bottom edges
// outside, leaves the corners of the rectangle out and is symmetric in both
// directions; corners given the other way round make the same ellipse.
TEST(DrawingRegion, EllipseInItsBox) {
  struct Box {
    int32_t L, T, R, B;
  };
  for (const Box& b : {Box{0, 0, 10, 6}, Box{2, 1, 9, 12}, Box{-4, -4, 4, 4}, Box{0, 0, 7, 5}, Box{0, 0, 40, 20},
                       Box{0, 0, 100, 50}}) {
    SCOPED_TRACE(testing::Message() << "box " << b.L << ", " << b.T << ", " << b.R << ", " << b.B);
    const auto rgn = TGPRegion::CreateElliptic(b.L, b.T, b.R, b.B);
    EXPECT_TRUE(rgn->IsVisible((b.L + b.R) / 2, (b.T + b.B) / 2));
    for (auto [x, y] :
         {std::pair{b.L, b.T}, std::pair{b.R - 1, b.T}, std::pair{b.L, b.B - 1}, std::pair{b.R - 1, b.B - 1}})
      EXPECT_FALSE(rgn->IsVisible(x, y)) << "corner " << x << ", " << y;
    int inside = 0;
    for (int32_t y = b.T - 3; y < b.B + 3; ++y)
      for (int32_t x = b.L - 3; x < b.R + 3; ++x) {
        const bool v = rgn->IsVisible(x, y);
        inside += v;
        if (x < b.L || x >= b.R || y < b.T || y >= b.B) {
          EXPECT_FALSE(v) << x << ", " << y << "\n" << RegionMask(*rgn, b.L - 3, b.T - 3, b.R + 3, b.B + 3);
        } else {
          const int32_t mx = b.L + b.R - 1 - x, my = b.T + b.B - 1 - y;
          EXPECT_EQ(v, rgn->IsVisible(mx, y)) << x << ", " << y << "\n" << RegionMask(*rgn, b.L, b.T, b.R, b.B);
          EXPECT_EQ(v, rgn->IsVisible(x, my)) << x << ", " << y << "\n" << RegionMask(*rgn, b.L, b.T, b.R, b.B);
        }
      }
    // Roughly pi / 4 of the box.
    const double area = double(b.R - b.L) * double(b.B - b.T);
    EXPECT_GT(inside, area * 0.6);
    EXPECT_LT(inside, area * 0.9);
    EXPECT_EQ(RegionMask(*TGPRegion::CreateElliptic(b.R, b.B, b.L, b.T), b.L - 1, b.T - 1, b.R + 1, b.B + 1),
              RegionMask(*rgn, b.L - 1, b.T - 1, b.R + 1, b.B + 1));
  }
}

// Polygons: right and bottom edges outside, and overlapping turns in the same
// direction stay inside (winding rule), where alternate filling would open a hole.
TEST(DrawingRegion, PolygonWindingFill) {
  const auto square = TGPRegion::CreatePolygon({{0, 0}, {6, 0}, {6, 4}, {0, 4}});
  EXPECT_EQ(RegionMask(*square, -1, -1, 8, 6),
            ".........\n.######..\n.######..\n.######..\n.######..\n.........\n.........\n");

  // The same square traced twice: winding number 2 everywhere inside.
  const auto twice = TGPRegion::CreatePolygon({{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}, {6, 0}, {6, 4}, {0, 4}});
  EXPECT_EQ(RegionMask(*twice, -1, -1, 8, 6), RegionMask(*square, -1, -1, 8, 6));

  // A five-pointed star drawn in one stroke: its centre is covered twice.
  const auto star = TGPRegion::CreatePolygon({{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}});
  EXPECT_TRUE(star->IsVisible(50, 50));
  EXPECT_TRUE(star->IsVisible(50, 10));   // the top point
  EXPECT_FALSE(star->IsVisible(10, 80));  // between two lower points
  EXPECT_FALSE(star->IsVisible(98, 34));  // a right-hand corner lies on the right edge
}
