// The renderer against what is known of the third-party test files: the
// facts their makers state, frame by frame, and the pictures of a reference
// renderer written separately from the format description.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "swf/USwfPlayer.h"
#include "swf/USwfShape.h"
#include "tests/support/ToolRun.h"

namespace {

using tvtest::SwfPath;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct TClip {
  std::vector<uint8_t> Bytes;
  TSwfPlayer Player;
  explicit TClip(const std::string& name) : Bytes(ReadFile(SwfPath(name))) {
    Player.Load(Bytes.data(), Bytes.size());
  }
  QImage Frame(int32_t n, int32_t w = 0, int32_t h = 0) {
    Player.GotoFrame(n);
    return Player.Render(w ? w : Player.Movie().StageWidth(), h ? h : Player.Movie().StageHeight());
  }
};

struct TRgba {
  int R, G, B, A;
};

TRgba At(const QImage& img, int x, int y) {
  const QRgb c = img.pixel(x, y);
  return {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
}

::testing::AssertionResult Near(const QImage& img, int x, int y, TRgba want, int tolerance) {
  const TRgba got = At(img, x, y);
  if (std::abs(got.R - want.R) <= tolerance && std::abs(got.G - want.G) <= tolerance &&
      std::abs(got.B - want.B) <= tolerance && std::abs(got.A - want.A) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.R << "," << got.G << ","
                                       << got.B << "," << got.A << "; expected " << want.R << "," << want.G << ","
                                       << want.B << "," << want.A << " within " << tolerance;
}

bool Transparent(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) == 0; }

bool SamePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// freehep_timeline_240x180.swf: the display list, a sprite, a morph shape,
// colour transforms and removal, frame by frame.
TEST(SwfRender, TheTimelineFileShowsWhatEachFrameShouldShow) {
  TClip clip("freehep_timeline_240x180.swf");
  ASSERT_EQ(clip.Player.TotalFrames(), 12);
  const TRgba blue{32, 64, 224, 255}, green{0, 144, 48, 255}, black{0, 0, 0, 255};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const QImage img = clip.Frame(i);
    ASSERT_EQ(img.format(), QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(240, 180));
    // The cream background colour is not painted.
    EXPECT_TRUE(Transparent(img, 5, 5));
    // The blue square moves 12 px a frame (from frame 11 on, its centre
    // lies under the translucent circle).
    if (i <= 9) { EXPECT_TRUE(Near(img, 30 + 12 * i, 30, blue, 2)); }
    // One more green square in each frame.
    for (int k = 1; k <= 12; ++k) {
      if (k <= i + 1) EXPECT_TRUE(Near(img, 8 + 12 * (k - 1), 172, green, 2)) << "square " << k;
      else EXPECT_TRUE(Transparent(img, 8 + 12 * (k - 1), 172)) << "square " << k;
    }
    // The circle's alpha is multiplied by (256 - 20 (N-1)) / 256.
    EXPECT_NEAR(At(img, 160, 65).A, 160.0 * (256 - 20 * i) / 256, 3);
    // The picture is there in frames 1-6, gone in 7-8, back from 9.
    EXPECT_EQ(Transparent(img, 60, 110), i == 6 || i == 7);
    // The sprite's bar turns 45 degrees a frame in its own 4-frame loop.
    const int spriteFrame = i % 4;
    if (spriteFrame == 0) {
      EXPECT_TRUE(Near(img, 185, 120, black, 8));
      EXPECT_TRUE(Transparent(img, 170, 135));
    } else if (spriteFrame == 2) {
      EXPECT_TRUE(Near(img, 170, 135, black, 8));
      EXPECT_TRUE(Transparent(img, 185, 120));
    }
  }
  // The morph shape: a purple square at ratio 0, an orange bar at the end.
  const QImage first = clip.Frame(0), last = clip.Frame(11);
  EXPECT_TRUE(Near(first, 108, 133, {128, 32, 160, 255}, 2));
  EXPECT_TRUE(Near(last, 108, 133, {255, 144, 0, 255}, 2));
  EXPECT_TRUE(Transparent(last, 101, 126));
}

TEST(SwfRender, GoingToAFrameInAnyOrderGivesThePictureOfPlayingToIt) {
  for (const char* name : {"freehep_timeline_240x180.swf", "ffmpeg_mjpeg_counter_176x128.swf",
                           "ffmpeg_flv1_counter_176x128.swf"}) {
    SCOPED_TRACE(name);
    TClip played(name);
    std::vector<QImage> forward;
    for (int i = 0; i < played.Player.TotalFrames(); ++i) forward.push_back(played.Frame(i));
    TClip jumping(name);
    const int n = jumping.Player.TotalFrames();
    for (int i : {n - 1, 3, 0, n - 2, 1, 1, n - 1, 2}) {
      EXPECT_TRUE(SamePixels(jumping.Frame(i), forward[size_t(i)])) << "frame " << i;
      EXPECT_EQ(jumping.Player.CurrentFrame(), i);
    }
  }
}

// ffmpeg's MJPEG files free picture 0 and define it again in every frame;
// the shape defined once must paint with whatever picture 0 is now.
TEST(SwfRender, ARedefinedPictureIsWhatTheShapePaintsWith) {
  TClip clip("ffmpeg_mjpeg_counter_176x128.swf");
  ASSERT_EQ(clip.Player.TotalFrames(), 15);  // the header says 0
  // The yellow square's left edge in frame N (decoded from the pictures).
  const int left[15] = {16, 26, 34, 44, 52, 62, 70, 80, 88, 98, 106, 116, 124, 134, 142};
  const TRgba yellow{255, 255, 0, 255}, background{32, 64, 128, 255};
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const QImage img = clip.Frame(i);
    EXPECT_TRUE(Near(img, left[i] + 16, 60, yellow, 40));
    if (left[i] > 40) { EXPECT_TRUE(Near(img, left[i] - 12, 60, background, 24)); }
    // The colour patches, opaque: the picture covers the stage.
    const TRgba patches[5] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(Near(img, 20 + 32 * k, 108, patches[k], 40)) << "patch " << k;
  }
}

// Sorenson H.263 video placed on the display list, one VideoFrame a frame.
TEST(SwfRender, VideoFramesFollowTheTimeline) {
  TClip clip("ffmpeg_flv1_counter_176x128.swf");
  ASSERT_EQ(clip.Player.TotalFrames(), 15);
  const int left[15] = {16, 26, 34, 44, 52, 62, 70, 80, 88, 98, 106, 116, 124, 134, 142};
  for (int i : {0, 7, 14, 3}) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const QImage img = clip.Frame(i);
    EXPECT_TRUE(Near(img, left[i] + 16, 60, {255, 255, 0, 255}, 40));
    EXPECT_TRUE(Near(img, 20, 108, {255, 0, 0, 255}, 48));
  }
}

TEST(SwfRender, TheStageIsFittedUniformlyAndCentred) {
  TClip clip("freehep_timeline_240x180.swf");
  const TRgba blue{32, 64, 224, 255};
  // Twice as wide: the same scale, centred horizontally.
  const QImage wide = clip.Frame(0, 480, 180);
  ASSERT_EQ(wide.size(), QSize(480, 180));
  EXPECT_TRUE(Near(wide, 120 + 30, 30, blue, 2));
  EXPECT_TRUE(Transparent(wide, 30, 30));
  // Half the size: everything at half the coordinates.
  const QImage half = clip.Frame(0, 120, 90);
  EXPECT_TRUE(Near(half, 15, 15, blue, 2));
  EXPECT_TRUE(Near(half, 4, 86, {0, 144, 48, 255}, 8));
  // Taller than wide: centred vertically.
  const QImage tall = clip.Frame(0, 240, 380);
  EXPECT_TRUE(Near(tall, 30, 100 + 30, blue, 2));
}

// Frames of a reference renderer written separately from ours, from the
// format description alone (see the test data's MANIFEST). That renderer
// smooths bitmap fills as their fill type asks in files of every version; a
// Flash player, and so ours, draws them sharp up to version 7. In the
// version 5 timeline file the pixels of its picture's area are therefore
// compared apart: the same picture in the same place (the area's mean
// colour), and, where the picture is not turned, sharp: each of its 6 x 6
// stage-pixel cells one colour.
TEST(SwfRender, AgreesWithTheIndependentReferenceRenderer) {
  struct TCase {
    const char* Name;
    int Frames;
    QRect SharpPicture;  // where ours is sharp and the reference smoothed; empty for none
  };
  // The 48 x 48 square of the 8 x 8 checkerboard centred at (60, 110), and
  // from frame 9 on the same turned by 30 degrees and scaled by 0.75, with
  // a pixel of their edges' anti-aliasing around.
  const QRect checkerboard(34, 84, 52, 52), unturned(36, 86, 48, 48);
  for (const TCase& c : {TCase{"freehep_scene_320x240", 1, {}}, TCase{"freehep_test_all_600x600", 1, {}},
                         TCase{"freehep_test_clip_600x600", 1, {}}, TCase{"freehep_test_linestyles_600x600", 1, {}},
                         TCase{"freehep_test_paint_600x600", 1, {}},
                         TCase{"freehep_timeline_240x180", 12, checkerboard}}) {
    TClip clip(std::string(c.Name) + ".swf");
    for (int f = 0; f < c.Frames; ++f) {
      SCOPED_TRACE(std::string(c.Name) + " frame " + std::to_string(f));
      const QImage ours = clip.Frame(f).convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QImage ref(QString::fromStdString(SwfPath("ref/independent/" + std::string(c.Name) + "_" + std::to_string(f) + ".png")));
      ASSERT_FALSE(ref.isNull());
      ref = ref.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(ours.size(), ref.size());
      double sum[4] = {0, 0, 0, 0}, areaSum[4] = {0, 0, 0, 0};
      size_t far = 0, outside = 0;
      for (int y = 0; y < ours.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < ours.width(); ++x) {
          const int s[4] = {qRed(a[x]) - qRed(b[x]), qGreen(a[x]) - qGreen(b[x]), qBlue(a[x]) - qBlue(b[x]),
                            qAlpha(a[x]) - qAlpha(b[x])};
          if (c.SharpPicture.contains(x, y)) {
            for (int k = 0; k < 4; ++k) areaSum[k] += s[k];
            continue;
          }
          ++outside;
          for (int k = 0; k < 4; ++k) sum[k] += std::abs(s[k]);
          if (std::max({std::abs(s[0]), std::abs(s[1]), std::abs(s[2]), std::abs(s[3])}) > 32) ++far;
        }
      }
      for (int k = 0; k < 4; ++k) EXPECT_LE(sum[k] / double(outside), 1.0) << "channel " << k;
      EXPECT_LE(far / double(outside), 0.005);
      if (c.SharpPicture.isEmpty()) continue;
      // Smoothing moves colour between neighbours but keeps the area's
      // mean; the turned picture's anti-aliased edges differ by up to 2.3 in
      // the mean alpha (as much with smoothing as without).
      const double area = double(c.SharpPicture.width()) * c.SharpPicture.height();
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(areaSum[k] / area, 0.0, 3.0) << "channel " << k << " in the picture";
      if (f <= 5) {
        for (int cy = unturned.top(); cy < unturned.bottom(); cy += 6)
          for (int cx = unturned.left(); cx < unturned.right(); cx += 6)
            for (int y = cy; y < cy + 6; ++y)
              for (int x = cx; x < cx + 6; ++x)
                ASSERT_EQ(ours.pixel(x, y), ours.pixel(cx, cy)) << "cell at (" << cx << ", " << cy << ") is not one colour";
      }
    }
  }
}

// Pictures scaled with a flip whose device rectangle ends within a pixel of
// the device's edge: the painter read far outside the picture when that
// rectangle held no pixel centre (a fuzzed clip crashed the player that way).
// Those show nothing and are left out; the others are drawn as the painter
// draws them.
TEST(SwfRender, FlippedPicturesAtTheEdgeDrawAsThePainterOrNotAtAll) {
  QImage picture(176, 128, QImage::Format_ARGB32_Premultiplied);
  picture.fill(0xFF20A040u);
  struct Case {
    double m11, m22, dx, dy;
    bool shows;
  };
  const Case cases[] = {
      {0.22727948969060724, -0.31818181818181818, 0, 0.45454545454545325, false},  // the fuzzed clip's
      {0.22727948969060724, -0.2, 0, 0.49, false},
      {-0.2, 0.3, 0.4, 0, false},
      {0.22727948969060724, -0.31818181818181818, 0, 0.7, true},
      {-0.2, -0.3, 35.4, 30.6, true},
      {0.5, -0.5, 3, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m11 << " " << c.m22 << " " << c.dx << " " << c.dy);
    QImage drawn(40, 30, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(0);
    {
      QPainter p(&drawn);
      p.setTransform(QTransform(c.m11, 0, 0, c.m22, c.dx, c.dy));
      DrawPicture(p, QPointF(0, 0), picture);
    }
    QImage empty(40, 30, QImage::Format_ARGB32_Premultiplied);
    empty.fill(0);
    EXPECT_EQ(drawn != empty, c.shows);
    if (c.shows) {
      QImage painter(40, 30, QImage::Format_ARGB32_Premultiplied);
      painter.fill(0);
      QPainter p(&painter);
      p.setTransform(QTransform(c.m11, 0, 0, c.m22, c.dx, c.dy));
      p.drawImage(QPointF(0, 0), picture);
      p.end();
      EXPECT_EQ(drawn, painter);
    }
  }
}

TEST(SwfRender, FilesWithNothingOnTheTimelineRenderTransparent) {
  // Audio only, and a program whose pictures only its script would place.
  for (const char* name : {"ffmpeg_audio_only_mp3.swf", "haxe_as3_160x120.swf"}) {
    SCOPED_TRACE(name);
    TClip clip(name);
    const QImage img = clip.Frame(clip.Player.TotalFrames() - 1);
    ASSERT_FALSE(img.isNull());
    bool anything = false;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) anything = anything || !Transparent(img, x, y);
    EXPECT_FALSE(anything);
    EXPECT_FALSE(clip.Player.Warnings().empty());
  }
}
