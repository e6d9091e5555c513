// Decoding packed pictures into bitmaps: 32-bit pictures (cursors, check and
// radio images, object images, skin pictures) and 24-bit slide images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/UErrors.h"
#include "common/UGdiPlus.h"
#include "common/UPackedImage.h"
#include "tests/support/PixelAsserts.h"
#include "tools/UMovieWriter.h"

namespace {

using tvw::Bytes;

// Raw 32-bit pixels (blue, green, red, alpha) where every pixel differs from
// its neighbours in every channel, and alpha runs through 0 and 255.
Bytes Pixels32(int w, int h) {
  Bytes b(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 7 + y);
      p[1] = uint8_t(x + y * 11);
      p[2] = uint8_t(x * 3 + y * 5 + 1);
      p[3] = uint8_t(x * 8 + y * 9);
    }
  return b;
}

uint32_t Argb(const Bytes& px32, int w, int x, int y) {
  const uint8_t* p = &px32[(size_t(y) * w + x) * 4];
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Raw 24-bit slide pixels (blue, green, red), rows of exactly w * 3 bytes.
Bytes Pixels24(int w, int h) {
  Bytes b(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x);
      p[1] = uint8_t((x >> 8) | (y << 4));
      p[2] = uint8_t(x * 5 + y * 37);
    }
  return b;
}

uint32_t Rgb24(const Bytes& px24, int w, int x, int y) {
  const uint8_t* p = &px24[(size_t(y) * w + x) * 3];
  return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// The bitmap's pixels read back through a lock in its own 32-bit format, rows
// joined without padding.
Bytes LockedBytes32(TGPBitmap& bmp) {
  TBitmapData data;
  const TGPRect rc{0, 0, bmp.GetWidth(), bmp.GetHeight()};
  EXPECT_EQ(bmp.LockBits(rc, ImageLockModeRead, PixelFormat32bppARGB, data), Status::Ok);
  Bytes out;
  if (data.Scan0 == nullptr) return out;
  for (uint32_t y = 0; y < data.Height; ++y)
    out.insert(out.end(), data.Scan0 + size_t(y) * data.Stride, data.Scan0 + size_t(y) * data.Stride + data.Width * 4);
  bmp.UnlockBits(data);
  return out;
}

std::unique_ptr<TGPBitmap> Decode32(int w, int h, const Bytes& packed) {
  return CreateBitmapFromPacked32(w, h, packed.data(), packed.size());
}

}  // namespace

// A 32x32 cursor decodes to 4096 bytes in the bitmap; the top-left pixel is
// the first four bytes, with straight alpha.
TEST(PackedImage32, CursorBlockDecodesByteForByte) {
  Bytes raw = Pixels32(32, 32);
  raw[0] = 0x11, raw[1] = 0x22, raw[2] = 0x33, raw[3] = 0x44;  // blue, green, red, alpha
  // Colour under alpha 0 and under a low alpha survives: nothing is premultiplied.
  raw[4] = 0xEF, raw[5] = 0xCD, raw[6] = 0xAB, raw[7] = 0x00;
  raw[8] = 0xFF, raw[9] = 0xFF, raw[10] = 0xFF, raw[11] = 0x01;

  const auto bmp = Decode32(32, 32, tvw::Pack(raw));
  ASSERT_TRUE(bmp->IsValid());
  EXPECT_EQ(bmp->GetWidth(), 32);
  EXPECT_EQ(bmp->GetHeight(), 32);
  EXPECT_EQ(bmp->GetPixelFormat(), PixelFormat32bppARGB);
  EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(0, 0), 0x44332211u));
  EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(1, 0), 0x00ABCDEFu));
  EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(2, 0), 0x01FFFFFFu));
  // Rows run from the top: the second row starts 128 bytes in.
  EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(0, 1), Argb(raw, 32, 0, 1)));
  EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(31, 0), Argb(raw, 32, 31, 0)));
  EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(31, 31), Argb(raw, 32, 31, 31)));

  const Bytes back = LockedBytes32(*bmp);
  ASSERT_EQ(back.size(), 4096u);
  EXPECT_TRUE(back == raw);
}

// Widths whose rows are not a multiple of 16 bytes, and a single pixel.
TEST(PackedImage32, OddSizesDecodeExactly) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{17, 2}, std::pair{1, 9}, std::pair{99, 3}}) {
    const Bytes raw = Pixels32(w, h);
    const auto bmp = Decode32(w, h, tvw::Pack(raw));
    ASSERT_TRUE(bmp->IsValid()) << w << " x " << h;
    EXPECT_TRUE(LockedBytes32(*bmp) == raw) << w << " x " << h;
  }
}

// Decoded data that does not match the size: a short block leaves the rest of
// the new bitmap transparent, a long one is cut to the bitmap.
TEST(PackedImage32, ShortAndLongBlocksStayInsideTheBitmap) {
  const Bytes full = Pixels32(8, 6);

  const Bytes threeRowsAndAPixel(full.begin(), full.begin() + (3 * 8 + 1) * 4);
  auto bmp = Decode32(8, 6, tvw::Pack(threeRowsAndAPixel));
  ASSERT_TRUE(bmp->IsValid());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool decoded = y < 3 || (y == 3 && x == 0);
      EXPECT_TRUE(tvtest::ColorIs(bmp->GetPixel(x, y), decoded ? Argb(full, 8, x, y) : 0u)) << x << ", " << y;
    }

  Bytes longer = full;
  longer.resize(full.size() + 1000, 0xAB);
  bmp = Decode32(8, 6, tvw::Pack(longer));
  ASSERT_TRUE(bmp->IsValid());
  EXPECT_TRUE(LockedBytes32(*bmp) == full);
}

// A picture with no area is an empty bitmap: its block is never inflated, so
// not even a damaged one raises.
TEST(PackedImage32, EmptySizesGiveAnEmptyBitmapWithoutDecoding) {
  const Bytes garbage{1, 2, 3, 4, 5};
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 16}, std::pair{16, 0}, std::pair{-4, 16}, std::pair{16, -1}}) {
    std::unique_ptr<TGPBitmap> bmp;
    EXPECT_NO_THROW(bmp = Decode32(w, h, garbage)) << w << " x " << h;
    ASSERT_NE(bmp, nullptr);
    EXPECT_FALSE(bmp->IsValid()) << w << " x " << h;
    EXPECT_NE(bmp->GetLastStatus(), Status::Ok);
  }
}

TEST(PackedImage32, DamagedOrHugePicturesRaise) {
  const Bytes packed = tvw::Pack(Pixels32(4, 4));
  Bytes damaged = packed;
  damaged.resize(damaged.size() / 2);
  EXPECT_THROW(Decode32(4, 4, damaged), EImageError);
  EXPECT_THROW(Decode32(4, 4, Bytes{}), EImageError);
  // Sizes far beyond any screen are refused before anything is allocated.
  EXPECT_THROW(Decode32(65535, 65535, packed), EImageError);
  EXPECT_THROW(Decode32(32767, 32767, packed), EImageError);
}

// Raw pixels copied into an existing bitmap: never more than the bitmap holds,
// and a short copy leaves the remaining pixels as they were.
TEST(PackedImage32, CopyPixelsIntoBitmap) {
  TGPBitmap bmp(4, 3, PixelFormat32bppARGB);
  ASSERT_TRUE(bmp.IsValid());
  {
    TGPGraphics g(bmp);
    g.Clear(0xFF00FF00);
  }
  const Bytes px = Pixels32(4, 3);
  CopyPixels32IntoBitmap(bmp, px.data(), 5 * 4);  // one row and one pixel
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool copied = y == 0 || (y == 1 && x == 0);
      EXPECT_TRUE(tvtest::ColorIs(bmp.GetPixel(x, y), copied ? Argb(px, 4, x, y) : 0xFF00FF00u)) << x << ", " << y;
    }

  Bytes more = Pixels32(4, 5);  // two rows more than the bitmap
  CopyPixels32IntoBitmap(bmp, more.data(), more.size());
  EXPECT_TRUE(LockedBytes32(bmp) == Bytes(more.begin(), more.begin() + 4 * 3 * 4));

  TGPBitmap empty(0, 0, PixelFormat32bppARGB);
  CopyPixels32IntoBitmap(empty, more.data(), more.size());  // nothing to copy into, nothing happens
  EXPECT_FALSE(empty.IsValid());
}

// A slide image arrives as 24-bit rows of exactly Width * 3 bytes; locked
// 24-bit rows are padded to four bytes. 1231 pixels (3693-byte rows against
// 3696-byte locked rows) copies row by row, 1232 (3696 both) in one piece; both
// must give every pixel exactly, on the usual 32-bit slide bitmap and on a
// 24-bit one. Widths 5 to 9 cross the point where the four-pixel conversion
// steps stop and the last pixels go one by one.
TEST(PackedImage24, SlideImageRowPaddingPaths) {
  struct Case {
    int32_t Width;
    int32_t Format;
  };
  const Case cases[] = {
      {1231, PixelFormat32bppRGB}, {1232, PixelFormat32bppRGB}, {1231, PixelFormat24bppRGB},
      {1232, PixelFormat24bppRGB}, {1, PixelFormat32bppRGB},    {2, PixelFormat32bppRGB},
      {3, PixelFormat32bppRGB},    {5, PixelFormat24bppRGB},    {5, PixelFormat32bppRGB},
      {6, PixelFormat32bppRGB},    {7, PixelFormat32bppRGB},    {9, PixelFormat32bppRGB},
  };
  constexpr int32_t kHeight = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.Width << ", format " << std::hex << c.Format);
    const Bytes raw = Pixels24(c.Width, kHeight);
    const Bytes packed = tvw::Pack(raw);
    TGPBitmap slide(c.Width, kHeight, c.Format);
    ASSERT_TRUE(slide.IsValid());
    ASSERT_TRUE(ApplyPacked24(slide, c.Width, kHeight, packed.data(), packed.size()));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < c.Width; ++x)
        if (slide.GetPixel(x, y) != Rgb24(raw, c.Width, x, y) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << tvtest::Hex(slide.GetPixel(x, y)) << " instead of "
                        << tvtest::Hex(Rgb24(raw, c.Width, x, y));
    EXPECT_EQ(wrong, 0);
  }
}

// The slide bitmap can be larger than the picture: only the top-left
// Width x Height changes, everything right of and below it keeps its pixels.
TEST(PackedImage24, SlideImageStaysInItsRectangle) {
  for (int32_t width : {1231, 1232}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    constexpr int32_t kHeight = 3;
    TGPBitmap slide(width + 9, kHeight + 2, PixelFormat32bppRGB);
    ASSERT_TRUE(slide.IsValid());
    {
      TGPGraphics g(slide);
      g.Clear(0xFF123456);
    }
    const Bytes raw = Pixels24(width, kHeight);
    const Bytes packed = tvw::Pack(raw);
    ASSERT_TRUE(ApplyPacked24(slide, width, kHeight, packed.data(), packed.size()));
    for (int y = 0; y < kHeight + 2; ++y)
      for (int x : {0, 1, width - 1, width, width + 8}) {
        const uint32_t expected = (x < width && y < kHeight) ? Rgb24(raw, width, x, y) : 0xFF123456u;
        EXPECT_TRUE(tvtest::ColorIs(slide.GetPixel(x, y), expected)) << x << ", " << y;
      }
  }
}

// A slide image larger than the slide bitmap cannot be locked: the call says
// so and the bitmap keeps its previous picture. A damaged block raises, also
// without touching the bitmap.
TEST(PackedImage24, FailuresKeepThePreviousSlide) {
  TGPBitmap slide(10, 4, PixelFormat32bppRGB);
  ASSERT_TRUE(slide.IsValid());
  {
    TGPGraphics g(slide);
    g.Clear(0xFF445566);
  }
  const auto untouched = [&slide] {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x)
        if (slide.GetPixel(x, y) != 0xFF445566u) return false;
    return true;
  };

  const Bytes wide = tvw::Pack(Pixels24(11, 4));
  EXPECT_FALSE(ApplyPacked24(slide, 11, 4, wide.data(), wide.size()));
  EXPECT_TRUE(untouched());
  const Bytes tall = tvw::Pack(Pixels24(10, 5));
  EXPECT_FALSE(ApplyPacked24(slide, 10, 5, tall.data(), tall.size()));
  EXPECT_TRUE(untouched());

  Bytes damaged = tvw::Pack(Pixels24(10, 4));
  damaged.resize(damaged.size() - 6);
  EXPECT_THROW(ApplyPacked24(slide, 10, 4, damaged.data(), damaged.size()), EImageError);
  EXPECT_TRUE(untouched());
  EXPECT_THROW(ApplyPacked24(slide, 65535, 65535, wide.data(), wide.size()), EImageError);
  EXPECT_TRUE(untouched());

  // A picture of no area has nothing to place: not an error, just nothing applied.
  EXPECT_FALSE(ApplyPacked24(slide, 0, 4, wide.data(), wide.size()));
  EXPECT_FALSE(ApplyPacked24(slide, 10, 0, wide.data(), wide.size()));
  EXPECT_TRUE(untouched());

  TGPBitmap empty(0, 0, PixelFormat32bppRGB);
  const Bytes good = tvw::Pack(Pixels24(10, 4));
  EXPECT_FALSE(ApplyPacked24(empty, 10, 4, good.data(), good.size()));

  // The bitmap is not left locked by a failed attempt: a fitting image still applies.
  const Bytes raw = Pixels24(10, 4);
  ASSERT_TRUE(ApplyPacked24(slide, 10, 4, good.data(), good.size()));
  EXPECT_TRUE(tvtest::ColorIs(slide.GetPixel(9, 3), Rgb24(raw, 10, 9, 3)));
}

// Slide images written by the movie writer's own helpers come out as the
// solid colour they were made of.
TEST(PackedImage24, WriterSolidSlide) {
  const Bytes packed = tvw::Pack(tvw::SolidPixels24(1231, 2, 0x00C0FFEE));
  TGPBitmap slide(1231, 2, PixelFormat32bppRGB);
  ASSERT_TRUE(ApplyPacked24(slide, 1231, 2, packed.data(), packed.size()));
  for (int x : {0, 615, 1230}) {
    EXPECT_TRUE(tvtest::ColorIs(slide.GetPixel(x, 0), 0xFFC0FFEEu));
    EXPECT_TRUE(tvtest::ColorIs(slide.GetPixel(x, 1), 0xFFC0FFEEu));
  }
  const auto cursor = Decode32(3, 2, tvw::Pack(tvw::SolidPixels32(3, 2, 0x80102030)));
  EXPECT_TRUE(tvtest::ColorIs(cursor->GetPixel(2, 1), 0x80102030u));
}
