// tutorvane-tool export: the video shows what render draws, frame for tick,
// carries the sound render mixes, and ends where the movie ends.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <fstream>

#include "loader/UMovieTags.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tests/support/VideoDecode.h"

using tvtest::Decoded;
using tvtest::DecodeVideo;
using tvtest::Tool;
using tvtest::ToolRun;

namespace {


// Peak signal-to-noise ratio of a over the area of b, in dB.
double Psnr(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  int64_t n = 0;
  for (int row = 0; row < y.height(); ++row)
    for (int col = 0; col < y.width() * 3; ++col) {
      const double e = double(x.constScanLine(row)[col]) - double(y.constScanLine(row)[col]);
      sum += e * e;
      ++n;
    }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// The 16-bit stereo samples of a WAV file written by render, as floats.
std::vector<float> WavSamples(const std::string& path) {
  const std::string bytes = tvtest::ReadAll(path);
  std::vector<float> out;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    out.push_back(float(v) / 32768.0f);
  }
  return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(count));
}

}  // namespace

TEST(ToolExport, TheVideoIsWhatRenderDrawsAndMixes) {
  tvtest::TempFile scratch({}, "unused");
  const std::string dir = scratch.Dir();
  const std::string script = std::string(TV_DEMO_DIR) + "/walkthrough.script";
  ToolRun r = Tool({"export", TV_DEMO_MOVIE, "-o", dir + "/demo.mp4", "--script", script, "--ticks", "120"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "") << "no progress line without a terminal";
  r = Tool({"render", TV_DEMO_MOVIE, "--script", script, "--ticks", "120", "--frames", dir + "/frames", "--at",
            "1,60,120", "--audio", dir + "/demo.wav"});
  ASSERT_EQ(r.code, 0) << r.err;

  const Decoded d = DecodeVideo(dir + "/demo.mp4");
  ASSERT_EQ(d.frames.size(), 120u);
  EXPECT_NEAR(d.videoSeconds, 120 * 0.030, 1e-6);
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 600);
  // Frame k - 1 is tick k's picture.
  for (int tick : {1, 60, 120}) {
    char name[64];
    std::snprintf(name, sizeof name, "/frames/tick-%06d.png", tick);
    const QImage expected(QString::fromStdString(dir + name));
    ASSERT_FALSE(expected.isNull()) << name;
    EXPECT_GE(Psnr(d.frames[size_t(tick - 1)], expected), 40.0) << name;
  }
  EXPECT_LT(Psnr(d.frames[0], QImage(QString::fromStdString(dir + "/frames/tick-000120.png"))), 40.0)
      << "the frames differ, so matching means something";

  // The sound: render's mix from the first tick on, as long as the video.
  // Where render's mix speaks, the video speaks as loud; where it is
  // silent, the video is too.
  EXPECT_EQ(d.sampleRate, 44100);
  const std::vector<float> wav = WavSamples(dir + "/demo.wav");
  ASSERT_EQ(wav.size(), 120u * 1323 * 2);
  // The encoder fills its last block of 1024 samples.
  EXPECT_NEAR(double(d.samples.size()) / 2, 120 * 1323 + 512, 512) << "120 ticks of sound";
  const size_t window = 4410 * 2;  // 100 ms
  int loud = 0;
  for (size_t at = 0; at + window <= d.samples.size() && at + 1323 * 2 + window <= wav.size(); at += window) {
    const double expected = Rms(wav, at + 1323 * 2, window), got = Rms(d.samples, at, window);
    if (expected > 0.02) {
      ++loud;
      EXPECT_NEAR(got, expected, expected * 0.3) << "at " << at / 2 << " samples";
    } else if (expected < 1e-4) {
      EXPECT_LT(got, 0.005) << "at " << at / 2 << " samples";
    }
  }
  EXPECT_GT(loud, 3) << "the demo speaks from its first slide on";
}

TEST(ToolExport, EndsWithTheMovieAndPadsOddSides) {
  // One slide of 10 frames shows them on ticks 1 to 11 and ends on tick 12,
  // whatever ends it: its go-to to the slide count pauses, an empty event
  // halts, a close closes.
  for (int action : {MEA_GoToSlide, MEA_Empty, MEA_Close}) {
    SCOPED_TRACE(action);
    tvw::WHeader h;
    h.Width = 41, h.Height = 31, h.ColorBk = 0x20C040;
    tvw::TMovieWriter w(h);
    tvw::WSlide s;
    s.Kind = MSK_PackedImage, s.Image = tvw::PackedSolid24(41, 31, 0xE03010);
    s.CountFrames = 10;
    s.Event.Action = uint8_t(action), s.Event.SlideIndex = 1;
    w.AddSlide(s);
    tvtest::TempFile movie(w.Finish());
    const std::string out = movie.Dir() + "/odd.mp4";
    const ToolRun r = Tool({"export", movie.Path(), "-o", out, "--ticks", "100"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Decoded d = DecodeVideo(out);
    ASSERT_EQ(d.frames.size(), 12u);
    EXPECT_NEAR(d.videoSeconds, 12 * 0.030, 1e-6);
    ASSERT_EQ(d.width, 42);
    ASSERT_EQ(d.height, 32);
    const QImage last = d.frames[10];
    // The movie's picture, and beside and below it the background colour
    // (mean colours: the codec smears a one-pixel strip next to an edge).
    QImage slideExpected(39, 29, QImage::Format_RGB888);
    slideExpected.fill(QColor(0xE0, 0x30, 0x10));
    EXPECT_GE(Psnr(last.copy(0, 0, 39, 29), slideExpected), 40.0);
    for (const QImage& pad : {last.copy(41, 0, 1, 29), last.copy(0, 31, 39, 1)}) {
      double sum[3] = {};
      for (int y = 0; y < pad.height(); ++y)
        for (int x = 0; x < pad.width(); ++x) {
          const QRgb c = pad.pixel(x, y);
          sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
        }
      const double n = double(pad.width() * pad.height());
      EXPECT_NEAR(sum[0] / n, 0x20, 24) << "padded with the background";
      EXPECT_NEAR(sum[1] / n, 0xC0, 24) << "padded with the background";
      EXPECT_NEAR(sum[2] / n, 0x40, 24) << "padded with the background";
    }
  }
}

TEST(ToolExport, UsageAndFailures) {
  tvtest::TempFile movie(tvw::SampleMovie().Finish());
  const std::string dir = movie.Dir();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"export"},
           {"export", movie.Path()},
           {"export", movie.Path(), "-o"},
           {"export", movie.Path(), "-o", dir + "/a.mp4", "--ticks", "0"},
           {"export", movie.Path(), "-o", dir + "/a.mp4", "--ticks", "x"},
           {"export", movie.Path(), "-o", dir + "/a.mp4", "--chroma", "422"},
           {"export", movie.Path(), "-o", dir + "/a.mp4", "--frames", "d"}}) {
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_NE(r.err.find("Usage: tutorvane-tool export"), std::string::npos) << r.err;
  }
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"export", dir + "/missing.udm", "-o", dir + "/a.mp4"}, dir + "/missing.udm"},
      {{"export", movie.Path(), "-o", dir + "/no/such/folder/a.mp4"}, dir + "/no/such/folder/a.mp4"},
      {{"export", movie.Path(), "-o", dir + "/a.mp4", "--script", dir + "/missing.script"}, dir + "/missing.script"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, 1) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}
