// tutorvane-tool swf: the clip's facts as JSON, and its frames rendered by the
// player's own Flash control into PNG files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/PixelAsserts.h"
#include "tests/support/ToolRun.h"
#include "tools/UJsonWriter.h"

using tvtest::Hex;
using tvtest::Tool;
using tvtest::ToolRun;

namespace {

using tvtest::SwfPath;
const std::string kTimeline = SwfPath("freehep_timeline_240x180.swf");

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A scratch folder for pictures, removed with everything in it.
class OutDir {
 public:
  OutDir() : FMarker({}, "marker") {}
  std::string Dir() const { return FMarker.Dir(); }

 private:
  tvtest::TempFile FMarker;
};

}  // namespace

TEST(SwfToolJson, NumbersAreWrittenAsRealNumbers) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {20, "20.0"},   {12.5, "12.5"}, {0, "0.0"},       {-3, "-3.0"},
      {0.1, "0.1"},   {6.0, "6.0"},   {1e21, "1e+21"},  {std::numeric_limits<double>::quiet_NaN(), "null"},
      {1.0 / 3, "0.3333333333333333"}, {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    TJsonWriter w;
    w.BeginArray().Value(c.v).Value(int32_t(20)).EndArray();
    EXPECT_EQ(w.Str(), std::string("[") + c.text + ",20]");
  }
}

// Text goes out escaped where JSON asks for it and whole elsewhere: runs of
// plain characters around escapes, UTF-8 kept, a broken sequence replaced.
TEST(SwfToolJson, TextIsEscapedAndIntegersAreExact) {
  struct Case {
    std::string v;
    const char* text;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nnext\ttab\r", R"("line\nnext\ttab\r")"},
      {std::string("x\x01y\x7Fz", 5), R"("x\u0001y\u007fz")"},
      {"caf\xC3\xA9 ok", "\"caf\xC3\xA9 ok\""},
      {"bad \xC3 byte", "\"bad \xEF\xBF\xBD byte\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TJsonWriter w;
    w.BeginObject().Field("k\"ey", c.v).EndObject();
    EXPECT_EQ(w.Str(), std::string(R"({"k\"ey":)") + c.text + "}");
  }
  TJsonWriter w;
  w.BeginArray().Value(std::numeric_limits<int64_t>::min()).Value(std::numeric_limits<uint64_t>::max()).EndArray();
  EXPECT_EQ(w.Str(), "[-9223372036854775808,18446744073709551615]");
}

TEST(SwfTool, PrintsWhatTheControlReportsAsJson) {
  const ToolRun r = Tool({"swf", kTimeline});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("{\"version\":5,\"compression\":\"none\",\"width\":240,\"height\":180,\"frameRate\":6.0,"
                        "\"totalFrames\":12,\"tags\":{",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\"PlaceObject2\":55"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"warnings\":[\"the header declares a length of 1106 bytes"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.back(), '\n');

  // A fractional rate keeps its fraction; a header frame count that lies is
  // not what the control reports.
  const ToolRun f = Tool({"swf", SwfPath("ffmpeg_flv1_counter_176x128.swf")});
  ASSERT_EQ(f.code, 0) << f.err;
  EXPECT_NE(f.out.find("\"width\":176,\"height\":128,\"frameRate\":12.5,\"totalFrames\":15,"), std::string::npos)
      << f.out;
  const ToolRun a = Tool({"swf", SwfPath("ffmpeg_audio_only_mp3.swf")});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.out.find("\"frameRate\":10.0,\"totalFrames\":41,"), std::string::npos) << a.out;
}

TEST(SwfTool, WritesTheSelectedFramesAsPicturesWithAlpha) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> frames;  // expected files
    int w, h;
  };
  const Case cases[] = {
      {"every frame at the stage size", {"--frames", "all"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 240, 180},
      {"--out alone writes every frame", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 240, 180},
      {"a list at another size", {"--frames", "11,0,5", "--size", "120x90"}, {0, 5, 11}, 120, 90},
      {"one frame, odd size", {"--frames", "3", "--size", "1x333"}, {3}, 1, 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutDir out;
    std::vector<std::string> args = {"swf", kTimeline};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("--out");
    args.push_back(out.Dir() + "/clip-%d.png");
    const ToolRun r = Tool(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"totalFrames\":12"), std::string::npos) << r.out;
    for (int f = 0; f <= 12; ++f) {
      const std::string path = out.Dir() + "/clip-" + std::to_string(f) + ".png";
      const bool wanted = std::find(c.frames.begin(), c.frames.end(), f) != c.frames.end();
      ASSERT_EQ(Exists(path), wanted) << path;
      if (!wanted) continue;
      QImage img(QString::fromStdString(path));
      ASSERT_FALSE(img.isNull()) << path;
      EXPECT_EQ(img.width(), c.w);
      EXPECT_EQ(img.height(), c.h);
      EXPECT_TRUE(img.hasAlphaChannel()) << path;
      // The clip draws nothing in the top-left corner, and its background is
      // not painted.
      EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << Hex(img.pixel(0, 0));
    }
  }
}

TEST(SwfTool, FramesWithoutOutRenderAndPrintTheJson) {
  const ToolRun r = Tool({"swf", kTimeline, "--frames", "all", "--size", "64x48"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"version\":5,", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(SwfTool, BadOptionsAndUnusableFilesEndWithTheirCodesAndNoOutput) {
  tvtest::TempFile garbage({'C', 'W', 'S', 8, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6}, "broken.swf");
  tvtest::TempFile notSwf(std::vector<uint8_t>(64, 'x'), "text.swf");
  OutDir out;
  const std::string pattern = out.Dir() + "/f-%d.png";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string errPart;
  };
  // A FIFO is refused at once, not waited on.
  const std::string fifo = out.Dir() + "/clip.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {{"swf", fifo}, 1, fifo + ": a FIFO, not a regular file"},
      {{"swf", kTimeline, "--size", "0x10"}, 2, "--size"},
      {{"swf", kTimeline, "--size", "10x0"}, 2, "--size"},
      {{"swf", kTimeline, "--size", "8193x10"}, 2, "8192"},
      {{"swf", kTimeline, "--size", "10x8193"}, 2, "8192"},
      {{"swf", kTimeline, "--size", "10"}, 2, "--size"},
      {{"swf", kTimeline, "--size", "10x"}, 2, "--size"},
      {{"swf", kTimeline, "--size", "-5x10"}, 2, "--size"},
      {{"swf", kTimeline, "--size", "99999999999999x10"}, 2, "--size"},
      {{"swf", kTimeline, "--size"}, 2, "--size"},
      {{"swf", kTimeline, "--frames", "12"}, 2, "frame 12 is not in " + kTimeline + ", which has 12 frames"},
      {{"swf", kTimeline, "--frames", "0,40", "--out", pattern}, 2, "frame 40"},
      {{"swf", kTimeline, "--frames", "1,,2"}, 2, "--frames"},
      {{"swf", kTimeline, "--frames", "-1"}, 2, "--frames"},
      {{"swf", kTimeline, "--frames", "some"}, 2, "--frames"},
      {{"swf", kTimeline, "--frames"}, 2, "--frames"},
      {{"swf", kTimeline, "--frames", "0,1", "--out", out.Dir() + "/single.png"}, 2, "%d"},
      {{"swf", kTimeline, "--bogus"}, 2, "unknown option '--bogus'"},
      {{"swf", kTimeline, kTimeline}, 2, "one FILE"},
      {{"swf"}, 2, "needs a FILE"},
      {{"swf", garbage.Path()}, 1, garbage.Path() + ": unusable SWF file: "},
      {{"swf", garbage.Path(), "--frames", "all", "--out", pattern}, 1, garbage.Path() + ": unusable SWF file: "},
      {{"swf", notSwf.Path(), "--frames", "0"}, 1, notSwf.Path() + ": unusable SWF file: "},
      {{"swf", "/nonexistent/clip.swf"}, 1, "/nonexistent/clip.swf: No such file or directory"},
      {{"swf", kTimeline, "--frames", "0", "--out", "/nonexistent/dir/f-%d.png"}, 1, "/nonexistent/dir/f-0.png: "},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    // An input that cannot be used is said in one line; a usage error also
    // shows the usage.
    if (c.code == 1) { EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err; }
    if (c.code == 2) { EXPECT_NE(r.err.find("Usage: tutorvane-tool"), std::string::npos); }
    EXPECT_FALSE(Exists(out.Dir() + "/f-0.png"));
    EXPECT_FALSE(Exists(out.Dir() + "/single.png"));
  }
}

// Needs the renderer: what the frames show, at the stage size and fitted into
// other sizes (uniform scale, centred).
TEST(SwfTool, TheWrittenFramesShowTheClip) {
  auto blueish = [](QRgb c) { return qAlpha(c) == 255 && qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; };
  auto greenish = [](QRgb c) { return qAlpha(c) == 255 && qGreen(c) > 110 && qRed(c) < 80 && qBlue(c) < 80; };
  struct Case {
    const char* size;
    double scale;
    int dx, dy;  // where the stage's origin lands
  };
  const Case cases[] = {{"240x180", 1, 0, 0}, {"480x360", 2, 0, 0}, {"480x180", 1, 120, 0}, {"240x360", 1, 0, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    OutDir out;
    const ToolRun r = Tool({"swf", kTimeline, "--frames", "all", "--size", c.size, "--out", out.Dir() + "/t-%d.png"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto at = [&](const QImage& img, double x, double y) {
      return img.pixel(int(std::lround(c.dx + x * c.scale)), int(std::lround(c.dy + y * c.scale)));
    };
    for (int f0 = 0; f0 < 12; ++f0) {
      SCOPED_TRACE("frame " + std::to_string(f0));
      const QImage img(QString::fromStdString(out.Dir() + "/t-" + std::to_string(f0) + ".png"));
      ASSERT_FALSE(img.isNull());
      EXPECT_TRUE(blueish(at(img, 30 + 12 * f0, 30))) << Hex(at(img, 30 + 12 * f0, 30));
      EXPECT_TRUE(greenish(at(img, 4 + 12 * f0 + 4, 172)));
      EXPECT_EQ(qAlpha(at(img, 4 + 12 * (f0 + 1) + 4, 172)), 0);
      EXPECT_EQ(qAlpha(at(img, 238, 1)), 0);
    }
  }
}
