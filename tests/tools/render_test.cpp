// tutorvane-tool render as scripts use it: the log, the frames, the sound
// file, the script and the exit codes.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tools/URender.h"

using tvtest::Tool;
using tvtest::ToolRun;

namespace {

// Two slides: a click area waits on the first (frames 2-4); a right answer
// plays its success message, whose event goes to the second slide at once.
tvw::TMovieWriter AnswerMovie() {
  tvw::WHeader h;
  h.Width = 40, h.Height = 30;
  tvw::TMovieWriter w(h);
  tvw::WSlide s;
  s.CountFrames = 10;
  tvw::WObject area;
  area.Code = MOT_ClickArea, area.Handle = 7, area.Left = 0, area.Top = 0, area.Width = 20, area.Height = 20;
  area.FrameFirst = 2, area.CountFrames = 3, area.HandleSuccessMessage = 8;
  s.Objects.push_back(area);
  tvw::WObject ok;
  ok.Code = MOT_SuccessMessage, ok.Handle = 8, ok.CountFrames = 5, ok.HandleStopObject = 7;
  ok.Event.ExecuteEarly = true, ok.Event.Action = MEA_GoToSlide, ok.Event.SlideIndex = 1;
  s.Objects.push_back(ok);
  w.AddSlide(s);
  tvw::WSlide last;
  last.Kind = MSK_PackedImage;
  last.Image = tvw::PackedSolid24(40, 30, 0x102030);
  last.CountFrames = 3;
  last.Event.Action = MEA_Close;  // close
  w.AddSlide(last);
  return w;
}

std::vector<QJsonObject> Lines(const std::string& text) {
  std::vector<QJsonObject> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    QJsonParseError e;
    lines.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line), &e).object());
    EXPECT_EQ(e.error, QJsonParseError::NoError) << line;
  }
  return lines;
}

}  // namespace

TEST(ToolRender, LogFramesAndSoundFollowTheScript) {
  tvtest::TempFile movie(AnswerMovie().Finish());
  const std::string dir = movie.Dir();
  {
    std::ofstream script(dir + "/script.txt");
    script << "# the learner\n\n@3 click 5 5\n";
  }
  ToolRun r = Tool({"render", movie.Path(), "--ticks", "30", "--script", dir + "/script.txt", "--log", "-",
                    "--frames", dir + "/frames", "--at", "2,25", "--audio", dir + "/out.wav"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0]["tick"].toInt(), 1);
  EXPECT_EQ(lines[0]["t"].toInt(), 30);
  EXPECT_EQ(lines[0]["slide"].toInt(), 0);
  EXPECT_EQ(lines[0]["frames"].toInt(), 10);
  EXPECT_EQ(lines[0]["cursor"].toString(), "arrow");
  EXPECT_TRUE(lines[0]["active"].toObject()["fore"].toArray().isEmpty());
  // The click reaches the player 300 ms after its release: at tick 13, before that tick's step.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(lines[size_t(i)]["events"].toArray().isEmpty()) << i;
  const QJsonArray events = lines[12]["events"].toArray();
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].toObject()["type"].toString(), "answer");
  EXPECT_EQ(events[0].toObject()["handle"].toInt(), 7);
  EXPECT_TRUE(events[0].toObject()["correct"].toBool());
  EXPECT_EQ(lines[12]["slide"].toInt(), 1);
  EXPECT_EQ(lines[12]["frame"].toInt(), 0);
  // The last slide closes the player after its 4 ticks.
  EXPECT_EQ(lines[16]["events"].toArray()[0].toObject()["type"].toString(), "close");
  EXPECT_FALSE(lines[16]["playing"].toBool());
  EXPECT_EQ(lines[16]["visible_slide"].toInt(), -1);

  QImage early(QString::fromStdString(dir + "/frames/tick-000002.png"));
  QImage late(QString::fromStdString(dir + "/frames/tick-000025.png"));
  ASSERT_FALSE(early.isNull());
  EXPECT_EQ(early.size(), QSize(40, 30));
  EXPECT_EQ(late.pixel(5, 5), 0xFF102030u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/frames/tick-000003.png")));
  const std::string wav = tvtest::ReadAll(dir + "/out.wav");
  EXPECT_EQ(wav.size(), 44u + 30u * 1323u * 4u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

TEST(ToolRender, ScriptLinesAndOptionsAreChecked) {
  std::vector<TScriptEvent> events;
  std::string error;
  EXPECT_TRUE(ParseRenderScript("@5 key 83 ctrl\n@2 type Hello, world \n@2 dblclick 3 4\n", events, error)) << error;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].Verb, "type");  // in tick order, file order among equals
  EXPECT_EQ(events[0].Text, "Hello, world ");
  EXPECT_EQ(events[1].Verb, "dblclick");
  EXPECT_TRUE(events[2].Shift.Ctrl);
  EXPECT_EQ(events[2].Key, 83);
  for (const char* bad : {"@x move 1 2", "move 1 2", "@1 move 1", "@1 jump", "@1 down sideways 1 2", "@1 key 300",
                          "@1 click 1 2 left extra", "@1 up left 1 2 hyper"}) {
    std::vector<TScriptEvent> ev;
    EXPECT_FALSE(ParseRenderScript(bad, ev, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  }

  tvtest::TempFile movie(AnswerMovie().Finish());
  tvw::WriteBytes(movie.Dir() + "/bad.txt", {'@', '1', ' ', 'f', 'l', 'y', '\n'});
  ToolRun r = Tool({"render", movie.Path(), "--script", movie.Dir() + "/bad.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("bad.txt: line 1"), std::string::npos) << r.err;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"render"}, {"render", movie.Path(), "--ticks"}, {"render", movie.Path(), "--ticks", "x"},
           {"render", movie.Path(), "--slide", "x"}, {"render", movie.Path(), "--slide", "2147483648"},
           {"render", movie.Path(), "--slide"}, {"render", movie.Path(), "--bogus"}}) {
    r = Tool(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
  }
  r = Tool({"render", "/nonexistent.udm", "--ticks", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("/nonexistent.udm"), std::string::npos);
}

TEST(ToolRender, SoundIsWrittenExactlyAndASoundActiveAtTheEndIsStoppedSafely) {
  // The sample's second slide starts with a tenth of a second of a 16-bit
  // mono triangle wave; the render ends while that sound is still active,
  // with the log open until the very end.
  tvtest::TempFile movie(tvw::SampleMovie().Finish());
  const std::string dir = movie.Dir();
  ToolRun r = Tool({"render", movie.Path(), "--slide", "2", "--ticks", "20", "--log", dir + "/log.jsonl", "--audio",
                    dir + "/out.wav"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string wav = tvtest::ReadAll(dir + "/out.wav");
  ASSERT_EQ(wav.size(), 44u + 20u * 1323u * 4u);
  std::vector<int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, wav.size() - 44);
  for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
    int16_t expected = 0;
    if (frame >= 1323 && frame < 1323 + 4410) {
      const int phase = int(frame - 1323) % 100;
      expected = int16_t((phase < 50 ? phase * 2 - 50 : 150 - phase * 2) * 400);
    }
    ASSERT_EQ(samples[2 * frame], expected) << frame;
    ASSERT_EQ(samples[2 * frame + 1], expected) << frame;
  }
  EXPECT_NE(tvtest::ReadAll(dir + "/log.jsonl").find(R"({"type":"sound","handle":25,"state":"start"})"),
            std::string::npos);
}

TEST(ToolRender, ASoundFileThatCannotBeWrittenFails) {
  tvtest::TempFile movie(tvw::SampleMovie().Finish());
  ToolRun r = Tool({"render", movie.Path(), "--ticks", "2", "--audio", movie.Dir() + "/no/such/folder/out.wav"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write the sound"), std::string::npos) << r.err;
}

// --slide takes every number the player's SLIDE_INDEX= takes, with its
// meaning: 1-based, 0 and below the first slide.
TEST(ToolRender, TheStartSlideIsReadAsThePlayersSlideIndex) {
  tvtest::TempFile movie(AnswerMovie().Finish());
  const std::pair<const char*, int> cases[] = {
      {"1", 0}, {"2", 1}, {"+2", 1}, {"0", 0}, {"-5", 0}, {"-2147483648", 0}, {"2147483647", -1},
  };
  for (const auto& [arg, slide] : cases) {
    SCOPED_TRACE(arg);
    ToolRun r = Tool({"render", movie.Path(), "--slide", arg, "--ticks", "1", "--log", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["slide"].toInt(), slide);
  }
}

TEST(ToolRender, AtAScaleFramesAreTheWindowsSizeAndScriptPointsAreTheWindows) {
  tvtest::TempFile movie(AnswerMovie().Finish());
  const std::string dir = movie.Dir();
  {
    std::ofstream script(dir + "/script.txt");
    script << "@3 click 30 30\n";  // inside the click area (0, 0, 20, 20) only at twice the size
  }
  for (const char* factor : {"2", "0.5", "1.5"}) {
    SCOPED_TRACE(factor);
    ToolRun r = Tool({"render", movie.Path(), "--ticks", "20", "--script", dir + "/script.txt", "--log", "-", "--frames",
                      dir + "/frames", "--at", "2", "--scale", factor});
    ASSERT_EQ(r.code, 0) << r.err;
    QImage frame(QString::fromStdString(dir + "/frames/tick-000002.png"));
    const double f = std::stod(factor);
    EXPECT_EQ(frame.size(), QSize(int(std::lround(40 * f)), int(std::lround(30 * f))));
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 20u);
    // At half the size the point lies beyond the movie: no answer at all.
    const QJsonArray events = lines[12]["events"].toArray();
    ASSERT_EQ(events.size(), f < 1 ? 0 : 1);
    if (f > 1) { EXPECT_EQ(events[0].toObject()["correct"].toBool(), f == 2.0); }
  }
  for (const char* bad : {"0.2", "4.5", "x", "1,5"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Tool({"render", movie.Path(), "--ticks", "1", "--scale", bad}).code, 2);
  }
}
