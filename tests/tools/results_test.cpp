// render --results: the session as JSON for a script or a learning system.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "tests/support/ToolRun.h"

using tvtest::Tool;
using tvtest::ToolRun;

namespace {

const std::string kWalkthrough = std::string(TV_DEMO_DIR) + "/walkthrough.script";

QJsonObject ReadJson(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(tvtest::ReadAll(path))).object();
}

}  // namespace

// The demo walked through: every answer with its virtual time, the whole
// score, passed, the end of the movie; the log is the same with or without.
TEST(Results, DemoWalkthroughThroughRender) {
  tvtest::TempFile dir({}, "log.jsonl");
  const std::string results = dir.Dir() + "/results.json";
  const ToolRun r = Tool({"render", TV_DEMO_MOVIE, "--script", kWalkthrough, "--ticks", "900", "--results", results,
                          "--log", dir.Path()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const QJsonObject j = ReadJson(results);
  EXPECT_EQ(j["movie"].toString().toStdString(), TV_DEMO_MOVIE);
  EXPECT_EQ(j["score"].toInt(), 5);
  EXPECT_EQ(j["passed"], QJsonValue(true));
  EXPECT_EQ(j["finished"], QJsonValue(true));
  EXPECT_EQ(j["start"].toInteger(), 0);
  EXPECT_EQ(j["end"].toInteger(), 856 * 30);
  EXPECT_EQ(j["time_spent"].toInteger(), 856 * 30);
  const QJsonArray answers = j["answers"].toArray();
  const struct {
    int slide, handle;
    int64_t t;
  } expected[] = {{0, 7, 4800}, {2, 18, 11250}, {5, 31, 20100}, {6, 34, 22650}};
  ASSERT_EQ(answers.size(), qsizetype(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[qsizetype(i)]["slide"].toInt(-1), expected[i].slide);
    EXPECT_EQ(answers[qsizetype(i)]["handle"].toInt(), expected[i].handle);
    EXPECT_EQ(answers[qsizetype(i)]["correct"], QJsonValue(true));
    EXPECT_EQ(answers[qsizetype(i)]["t"].toInteger(), expected[i].t);
  }

  tvtest::TempFile plain({}, "log.jsonl");
  const ToolRun without =
      Tool({"render", TV_DEMO_MOVIE, "--script", kWalkthrough, "--ticks", "900", "--log", plain.Path()});
  ASSERT_EQ(without.code, 0) << without.err;
  EXPECT_EQ(tvtest::ReadAll(dir.Path()), tvtest::ReadAll(plain.Path()));
}

// Cut short before the end: the session so far, not finished.
TEST(Results, CutShortBeforeTheEnd) {
  tvtest::TempFile dir({}, "results.json");
  const ToolRun r =
      Tool({"render", TV_DEMO_MOVIE, "--script", kWalkthrough, "--ticks", "400", "--results", dir.Path()});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject j = ReadJson(dir.Path());
  EXPECT_EQ(j["score"].toInt(), 2);
  EXPECT_EQ(j["passed"], QJsonValue(false));
  EXPECT_EQ(j["finished"], QJsonValue(false));
  EXPECT_EQ(j["slide"].toInt(), 2);
  EXPECT_EQ(j["time_spent"].toInteger(), 400 * 30);
  EXPECT_EQ(j["answers"].toArray().size(), 2);
}

// A results file that cannot be written is said before anything is played;
// nothing is left behind by a movie that cannot be played.
TEST(Results, UnwritableFileOrUnplayableMovie) {
  tvtest::TempFile dir({}, "unused");
  struct Case {
    std::string file, movie, says;
    int code;
  };
  const Case cases[] = {
      {dir.Dir() + "/no/such/folder/results.json", TV_DEMO_MOVIE, "cannot write the results: ", 1},
      {dir.Dir(), TV_DEMO_MOVIE, "cannot write the results: a folder, not a file", 1},
      {dir.Dir() + "/results.json", dir.Dir() + "/missing.udm", "missing.udm", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun r = Tool({"render", c.movie, "--ticks", "3", "--results", c.file});
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "/results.json"));
  const ToolRun usage = Tool({"render", TV_DEMO_MOVIE, "--results"});
  EXPECT_EQ(usage.code, 2);
  EXPECT_NE(usage.err.find("--results needs a file"), std::string::npos) << usage.err;
  const ToolRun help = Tool({"--help"});
  EXPECT_NE(help.out.find("--results FILE"), std::string::npos);
}

// The demo cut short plays what it holds; render says on stderr where it
// ends, and the results say the movie was not finished. A start slide past
// the end is said too. The exit code stays 0: what could play, played.
TEST(Results, RenderSaysWhatCannotPlay) {
  const std::string demo = tvtest::ReadAll(TV_DEMO_MOVIE);
  tvtest::TempFile cut(std::vector<uint8_t>(demo.begin(), demo.begin() + 400000), "cut.udm");
  const ToolRun r = Tool({"render", cut.Path(), "--ticks", "10"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "tutorvane-tool: warning: " + cut.Path() + ": this movie is damaged: it ends after slide 2 of 7\n");
  const ToolRun past = Tool({"render", TV_DEMO_MOVIE, "--ticks", "3", "--slide", "9"});
  ASSERT_EQ(past.code, 0) << past.err;
  EXPECT_EQ(past.err, std::string("tutorvane-tool: warning: ") + TV_DEMO_MOVIE + ": there is no slide 9: the movie has 7 slides\n");
}
