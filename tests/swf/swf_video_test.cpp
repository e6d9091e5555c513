// The video decoder behind DefineVideoStream/VideoFrame: the Sorenson H.263
// files of the corpus decoded frame by frame and compared with what the ffmpeg
// program decodes from the same files (tests/data/swf/ref, see MANIFEST.md),
// a small Screen Video stream built here, and damaged or hostile input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "swf/USwfReader.h"
#include "swf/USwfVideo.h"
#include "tests/support/PixelAsserts.h"
#include "tests/support/ToolRun.h"

namespace {

using TBytes = std::vector<uint8_t>;

using tvtest::SwfPath;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The one video stream of a file: its DefineVideoStream and the VideoData of
// its VideoFrame tags in file order.
struct TStream {
  uint16_t Id = 0, NumFrames = 0;
  int32_t Width = 0, Height = 0;
  uint8_t Codec = 0;
  std::vector<uint16_t> FrameNums;
  std::vector<TBytes> Frames;
};

TStream ReadStream(const std::string& name) {
  const std::string s = tvtest::ReadAll(SwfPath(name));
  const TSwfMovie movie = TSwfMovie::Read(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  const uint8_t* d = movie.Data.data();
  TSwfTagReader reader(d, movie.FirstTagOffset, movie.Data.size());
  TStream st;
  bool defined = false;
  for (TSwfTag tag; reader.Next(tag);) {
    const uint8_t* b = d + tag.Offset;
    if (tag.Code == 60 && tag.Length >= 10) {
      EXPECT_FALSE(defined) << name << ": a second DefineVideoStream";
      defined = true;
      st.Id = U16(b);
      st.NumFrames = U16(b + 2);
      st.Width = U16(b + 4);
      st.Height = U16(b + 6);
      st.Codec = b[9];
    } else if (tag.Code == 61 && tag.Length > 4) {
      EXPECT_TRUE(defined) << name << ": VideoFrame before DefineVideoStream";
      EXPECT_EQ(U16(b), st.Id);
      st.FrameNums.push_back(U16(b + 2));
      st.Frames.emplace_back(b + 4, b + tag.Length);
    }
  }
  EXPECT_TRUE(reader.Problem().empty()) << reader.Problem();
  return st;
}

// Largest difference of any colour channel between a decoded picture and an
// RGB reference; 255 when the sizes differ.
int MaxChannelDiff(const QImage& picture, const QImage& ref) {
  if (picture.size() != ref.size()) return 255;
  int worst = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      const QRgb a = picture.pixel(x, y), b = ref.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  return worst;
}

bool AllOpaque(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(picture.pixel(x, y)) != 255) return false;
  return true;
}

// The ffmpeg program's YUV to RGB conversion and ours (both libswscale, with
// different flags) may round a chroma sample differently.
constexpr int kRefTolerance = 3;

struct TRefFrame {
  size_t Index;      // 0-based VideoFrame
  const char* File;  // in tests/data/swf/ref
};

struct TCorpusClip {
  const char* File;
  int32_t Width, Height;
  size_t Frames;
  std::vector<TRefFrame> Refs;
};

const std::vector<TCorpusClip>& CorpusClips() {
  static const std::vector<TCorpusClip> clips = {
      {"ffmpeg_flv1_counter_176x128.swf", 176, 128, 15,
       {{0, "flv1_counter_frame01.png"}, {7, "flv1_counter_frame08.png"}, {14, "flv1_counter_frame15.png"}}},
      // A still picture: ffmpeg decodes frames 1, 12 and 24 to the same PNG.
      {"ffmpeg_flv1_mp3_160x120.swf", 160, 120, 24,
       {{0, "flv1_mp3_frame01.png"}, {11, "flv1_mp3_frame01.png"}, {23, "flv1_mp3_frame01.png"}}},
  };
  return clips;
}

TEST(SwfVideo, CorpusClipsDecodeLikeFfmpeg) {
  for (const TCorpusClip& clip : CorpusClips()) {
    SCOPED_TRACE(clip.File);
    const TStream st = ReadStream(clip.File);
    ASSERT_EQ(st.Codec, 2);
    EXPECT_EQ(st.Width, clip.Width);
    EXPECT_EQ(st.Height, clip.Height);
    EXPECT_EQ(st.NumFrames, clip.Frames);
    ASSERT_EQ(st.Frames.size(), clip.Frames);
    for (size_t i = 0; i < st.FrameNums.size(); ++i) EXPECT_EQ(st.FrameNums[i], i);

    TSwfVideoDecoder dec(st.Codec, st.Width, st.Height);
    EXPECT_TRUE(dec.Picture().isNull());
    int worst = 0;
    size_t nextRef = 0;
    for (size_t i = 0; i < st.Frames.size(); ++i) {
      ASSERT_TRUE(dec.Decode(st.Frames[i].data(), st.Frames[i].size())) << "frame " << i << ": " << dec.Problem();
      const QImage& pic = dec.Picture();
      ASSERT_EQ(pic.format(), QImage::Format_ARGB32);
      ASSERT_EQ(pic.size(), QSize(clip.Width, clip.Height));
      EXPECT_TRUE(AllOpaque(pic)) << "frame " << i;
      if (nextRef < clip.Refs.size() && clip.Refs[nextRef].Index == i) {
        const QImage ref(QString::fromStdString(SwfPath(std::string("ref/") + clip.Refs[nextRef].File)));
        ASSERT_FALSE(ref.isNull()) << clip.Refs[nextRef].File;
        const int diff = MaxChannelDiff(pic, ref);
        EXPECT_LE(diff, kRefTolerance) << "frame " << i << " against " << clip.Refs[nextRef].File;
        worst = std::max(worst, diff);
        ++nextRef;
      }
    }
    EXPECT_EQ(nextRef, clip.Refs.size());
    RecordProperty(std::string("max_diff_") + clip.File, worst);
  }
}

// What the counter clip shows (MANIFEST): frame N has a yellow 32x32 square
// at y = 44..75 on #204080, and five 24x24 patches at y = 96 (red, green,
// blue, white, black from x = 8 by 32). The square's left edge is at
// 8 + 9N rounded down to even (16, 26, 34, ... 142), as ffmpeg decodes the
// file too: the overlay filter that drew it counted frames from 1, and 4:2:0
// chroma keeps edges on even columns.
TEST(SwfVideo, CounterClipShowsTheMovingSquareAndPatches) {
  const TStream st = ReadStream("ffmpeg_flv1_counter_176x128.swf");
  TSwfVideoDecoder dec(st.Codec, st.Width, st.Height);
  constexpr int kTol = 40;  // H.263 at q 3 blurs colour edges and flat areas alike
  const uint32_t background = 0xFF204080;
  const uint32_t patches[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
  for (size_t i = 0; i < st.Frames.size(); ++i) {
    ASSERT_TRUE(dec.Decode(st.Frames[i].data(), st.Frames[i].size())) << dec.Problem();
    const QImage& pic = dec.Picture();
    const int left = (8 + 9 * int(i + 1)) & ~1;
    SCOPED_TRACE("frame " + std::to_string(i + 1) + ", square at x " + std::to_string(left));
    for (int x : {left + 3, left + 16, left + 28})
      EXPECT_TRUE(tvtest::ColorNear(pic.pixel(x, 60), 0xFFFFFF00, kTol)) << x;
    EXPECT_TRUE(tvtest::ColorNear(pic.pixel(left - 4, 60), background, kTol));
    if (left + 36 < pic.width()) { EXPECT_TRUE(tvtest::ColorNear(pic.pixel(left + 36, 60), background, kTol)); }
    EXPECT_TRUE(tvtest::ColorNear(pic.pixel(left + 16, 40), background, kTol));
    EXPECT_TRUE(tvtest::ColorNear(pic.pixel(left + 16, 80), background, kTol));
    for (int k = 0; k < 5; ++k)
      EXPECT_TRUE(tvtest::ColorNear(pic.pixel(8 + 32 * k + 12, 108), patches[k], kTol)) << "patch " << k;
    EXPECT_TRUE(tvtest::ColorNear(pic.pixel(170, 120), background, kTol));
  }
}

TEST(SwfVideo, ResetRestartsFromTheFirstFrame) {
  const TStream st = ReadStream("ffmpeg_flv1_counter_176x128.swf");
  TSwfVideoDecoder dec(st.Codec, st.Width, st.Height);
  ASSERT_TRUE(dec.Decode(st.Frames[0].data(), st.Frames[0].size())) << dec.Problem();
  const QImage first = dec.Picture().copy();
  for (size_t i = 1; i < 9; ++i) ASSERT_TRUE(dec.Decode(st.Frames[i].data(), st.Frames[i].size())) << dec.Problem();
  const QImage ninth = dec.Picture().copy();
  ASSERT_NE(ninth, first);

  dec.Reset();
  EXPECT_TRUE(dec.Picture().isNull());
  ASSERT_TRUE(dec.Decode(st.Frames[0].data(), st.Frames[0].size())) << dec.Problem();
  EXPECT_EQ(dec.Picture(), first);
  for (size_t i = 1; i < 9; ++i) ASSERT_TRUE(dec.Decode(st.Frames[i].data(), st.Frames[i].size())) << dec.Problem();
  EXPECT_EQ(dec.Picture(), ninth);
}

TEST(SwfVideo, PictureHandedOutStaysUnchanged) {
  // The renderer may keep the QImage of one frame while the next is decoded.
  const TStream st = ReadStream("ffmpeg_flv1_counter_176x128.swf");
  TSwfVideoDecoder dec(st.Codec, st.Width, st.Height);
  ASSERT_TRUE(dec.Decode(st.Frames[0].data(), st.Frames[0].size()));
  const QImage kept = dec.Picture();
  const QImage copy = kept.copy();
  ASSERT_TRUE(dec.Decode(st.Frames[1].data(), st.Frames[1].size()));
  EXPECT_EQ(kept, copy);
  EXPECT_NE(dec.Picture(), kept);
}

// --- a Screen Video stream built here --------------------------------------

// One Screen Video key frame of `img` with 16x16 blocks: blocks from the
// bottom row of blocks up, each block's pixels bottom row first, B G R, every
// block zlib-compressed with a big-endian 16-bit size in front.
TBytes ScreenVideoKeyFrame(const QImage& img) {
  const int w = img.width(), h = img.height();
  TBytes out = {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
  for (int by = 0; by * 16 < h; ++by) {
    const int yBottom = h - 1 - by * 16;
    const int rows = std::min(16, h - by * 16);
    for (int bx = 0; bx * 16 < w; ++bx) {
      const int cols = std::min(16, w - bx * 16);
      TBytes raw;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const QRgb p = img.pixel(bx * 16 + c, yBottom - r);
          raw.insert(raw.end(), {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p))});
        }
      uLongf len = compressBound(uLong(raw.size()));
      TBytes z(len);
      EXPECT_EQ(compress(z.data(), &len, raw.data(), uLong(raw.size())), Z_OK);
      out.push_back(uint8_t(len >> 8));
      out.push_back(uint8_t(len));
      out.insert(out.end(), z.begin(), z.begin() + long(len));
    }
  }
  return out;
}

TEST(SwfVideo, ScreenVideoKeyFrameComesOutUpright) {
  // 40x24: three block columns and two block rows, the last ones partial.
  QImage img(40, 24, QImage::Format_RGB32);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) img.setPixel(x, y, y < 6 ? 0xFF00C000 : x < 20 ? 0xFFE00000 : 0xFF0000E0);
  const TBytes packet = ScreenVideoKeyFrame(img);
  TBytes withFlvByte = {0x13};  // key frame, codec 3, as FLV files put it
  withFlvByte.insert(withFlvByte.end(), packet.begin(), packet.end());

  for (const TBytes* data : std::vector<const TBytes*>{&packet, &withFlvByte}) {
    SCOPED_TRACE(data == &packet ? "bare packet" : "with the FLV header byte");
    TSwfVideoDecoder dec(3, 40, 24);
    ASSERT_TRUE(dec.Decode(data->data(), data->size())) << dec.Problem();
    const QImage& pic = dec.Picture();
    ASSERT_EQ(pic.size(), QSize(40, 24));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_TRUE(tvtest::ColorIs(pic.pixel(x, y), img.pixel(x, y))) << x << "," << y;
  }
}

// The stream's declared size is what the renderer gets. A coded picture up to
// 15 pixels larger (VP6 codes whole macroblocks) is cropped at the right and
// bottom; any other size is scaled.
TEST(SwfVideo, PicturesOfAnotherSizeAreCroppedOrScaled) {
  auto scene = [](int w, int h, int scale) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = x / scale, sy = y / scale;
        img.setPixel(x, y, sx >= 40 || sy >= 24 ? 0xFFFF00FF : sx < 20 ? 0xFFE00000 : 0xFF0000E0);
      }
    return img;
  };
  const QImage expected = scene(40, 24, 1);

  const TBytes larger = ScreenVideoKeyFrame(scene(55, 39, 1));  // 15 more each way, magenta there
  TSwfVideoDecoder cropping(3, 40, 24);
  ASSERT_TRUE(cropping.Decode(larger.data(), larger.size())) << cropping.Problem();
  EXPECT_EQ(cropping.Picture(), expected.convertToFormat(QImage::Format_ARGB32));

  const TBytes doubled = ScreenVideoKeyFrame(scene(80, 48, 2));
  TSwfVideoDecoder scaling(3, 40, 24);
  ASSERT_TRUE(scaling.Decode(doubled.data(), doubled.size())) << scaling.Problem();
  ASSERT_EQ(scaling.Picture().size(), QSize(40, 24));
  for (int y = 1; y < 23; ++y)
    for (int x : {1, 10, 18, 22, 30, 38})
      ASSERT_TRUE(tvtest::ColorNear(scaling.Picture().pixel(x, y), expected.pixel(x, y), 2)) << x << "," << y;
}

// Some writers keep the FLV video tag header byte (frame type, codec) in
// front of the H.263 picture; the pictures must be the same without it.
TEST(SwfVideo, FlvTagHeaderByteBeforeH263IsSkipped) {
  const TStream st = ReadStream("ffmpeg_flv1_counter_176x128.swf");
  TSwfVideoDecoder bare(2, st.Width, st.Height), prefixed(2, st.Width, st.Height);
  for (size_t i = 0; i < 4; ++i) {
    TBytes withByte = {uint8_t(i == 0 ? 0x12 : 0x22)};
    withByte.insert(withByte.end(), st.Frames[i].begin(), st.Frames[i].end());
    ASSERT_TRUE(bare.Decode(st.Frames[i].data(), st.Frames[i].size())) << bare.Problem();
    ASSERT_TRUE(prefixed.Decode(withByte.data(), withByte.size())) << prefixed.Problem();
    EXPECT_EQ(prefixed.Picture(), bare.Picture()) << "frame " << i;
  }
}

// --- hostile input -----------------------------------------------------------

// A Sorenson H.263 picture header (17-bit start code, version, temporal
// reference, 16-bit custom size, I picture) for a picture of w x h, followed
// by some bytes of macroblock data.
TBytes H263Header(uint32_t w, uint32_t h) {
  TBytes out;
  uint64_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++bits == 8) {
        out.push_back(uint8_t(acc));
        acc = 0;
        bits = 0;
      }
    }
  };
  put(1, 17);   // picture start code
  put(0, 5);    // version
  put(0, 8);    // temporal reference
  put(1, 3);    // custom size, 16 bits each
  put(w, 16);
  put(h, 16);
  put(0, 2);    // I picture
  put(0, 1);    // deblocking
  put(8, 5);    // quantiser
  put(0, 1);    // no extra information
  while (bits) put(0, 1);
  for (int i = 0; i < 64; ++i) out.push_back(uint8_t(0x5A ^ i));
  return out;
}

TEST(SwfVideo, DamagedFramesFailAndKeepThePicture) {
  const TStream st = ReadStream("ffmpeg_flv1_counter_176x128.swf");
  const TBytes& first = st.Frames[0];
  const struct {
    const char* What;
    TBytes Data;
  } cases[] = {
      {"all 0xFF", TBytes(200, 0xFF)},
      {"all zero", TBytes(200, 0x00)},
      {"the first 6 bytes of a frame", TBytes(first.begin(), first.begin() + 6)},
      {"a picture claiming 8000x8000", H263Header(8000, 8000)},
      {"a picture claiming 65535x65535", H263Header(65535, 65535)},
  };
  TSwfVideoDecoder dec(2, 176, 128);
  ASSERT_TRUE(dec.Decode(first.data(), first.size())) << dec.Problem();
  const QImage good = dec.Picture().copy();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_FALSE(dec.Decode(c.Data.data(), c.Data.size()));
    EXPECT_NE(dec.Problem().find("Sorenson H.263"), std::string::npos) << dec.Problem();
    EXPECT_EQ(dec.Picture(), good);
  }
  EXPECT_FALSE(dec.Decode(nullptr, 0));
  EXPECT_FALSE(dec.Decode(first.data(), 0));
  EXPECT_FALSE(dec.Problem().empty());

  // Still usable afterwards, from the key frame on.
  dec.Reset();
  ASSERT_TRUE(dec.Decode(first.data(), first.size())) << dec.Problem();
  EXPECT_EQ(dec.Picture(), good);
  EXPECT_TRUE(dec.Problem().empty());
}

TEST(SwfVideo, GarbageForEveryCodecFails) {
  TBytes noise(300);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  const std::vector<TBytes> inputs = {noise, TBytes(300, 0xFF), TBytes(3, 0x00), TBytes{0x13, 0, 40, 0, 24}};
  for (uint8_t codec = 2; codec <= 6; ++codec) {
    TSwfVideoDecoder dec(codec, 64, 48);
    for (size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_FALSE(dec.Decode(inputs[i].data(), inputs[i].size()))
          << TSwfVideoDecoder::CodecName(codec) << ", input " << i;
      EXPECT_FALSE(dec.Problem().empty());
      EXPECT_TRUE(dec.Picture().isNull());
    }
  }
}

TEST(SwfVideo, AlphaOffsetOutsideTheFrameIsRefused) {
  TSwfVideoDecoder dec(5, 64, 48);
  const TBytes data = {0x7F, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(dec.Decode(data.data(), data.size()));
  EXPECT_NE(dec.Problem().find("alpha"), std::string::npos) << dec.Problem();
  const TBytes tooShort = {0x00, 0x00};
  EXPECT_FALSE(dec.Decode(tooShort.data(), tooShort.size()));
}

// The alpha frame of VP6 with alpha comes out of the decoder in video range:
// 16 and below is clear, 235 and above opaque, linear between; the colour
// channels are left alone. (No VP6 encoder exists to make a stream here.)
TEST(SwfVideo, VideoRangeAlphaIsExpandedToFullRange) {
  const struct {
    int In, Out;
  } cases[] = {{0, 0}, {15, 0}, {16, 0}, {17, 1}, {125, 126}, {126, 128}, {234, 253}, {235, 255}, {236, 255}, {255, 255}};
  QImage img(int(std::size(cases)), 1, QImage::Format_ARGB32);
  for (int i = 0; i < img.width(); ++i) img.setPixel(i, 0, uint32_t(cases[i].In) << 24 | 0x123456u);
  SwfExpandVideoRangeAlpha(img);
  for (int i = 0; i < img.width(); ++i) {
    SCOPED_TRACE(cases[i].In);
    EXPECT_EQ(qAlpha(img.pixel(i, 0)), cases[i].Out);
    EXPECT_EQ(img.pixel(i, 0) & 0xffffffu, 0x123456u);
  }
}

TEST(SwfVideo, CodecsAndSizesTheConstructorRefuses) {
  for (uint8_t codec = 2; codec <= 6; ++codec) {
    EXPECT_TRUE(TSwfVideoDecoder::Supported(codec)) << int(codec);
    EXPECT_STRNE(TSwfVideoDecoder::CodecName(codec), "unknown");
    EXPECT_NO_THROW(TSwfVideoDecoder(codec, 8192, 8192));
  }
  for (int codec : {0, 1, 7, 8, 255}) {
    EXPECT_FALSE(TSwfVideoDecoder::Supported(uint8_t(codec))) << codec;
    EXPECT_THROW(TSwfVideoDecoder(uint8_t(codec), 64, 48), ESwfError) << codec;
  }
  const struct {
    int32_t W, H;
  } sizes[] = {{0, 48}, {64, 0}, {-1, 48}, {64, -48}, {8193, 48}, {64, 8193}, {65535, 65535}, {INT32_MAX, 1}};
  for (const auto& s : sizes) EXPECT_THROW(TSwfVideoDecoder(2, s.W, s.H), ESwfError) << s.W << "x" << s.H;
}

}  // namespace
