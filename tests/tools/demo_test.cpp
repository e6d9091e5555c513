// The demo tutorial can be taken from start to end: right answers, and wrong
// answers first, each reach the end of the movie.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "tests/support/ToolRun.h"

TEST(Demo, TakenFromStartToEnd) {
  struct Case {
    const char* script;
    const char* ticks;
    std::vector<bool> answers;
  };
  const Case cases[] = {
      {"walkthrough.script", "900", {true, true, true, true}},
      {"walkthrough-retry.script", "1100", {false, true, false, true, false, true, false, true}},
  };
  for (const Case& c : cases) {
    tvtest::ToolRun r = tvtest::Tool(
        {"render", TV_DEMO_MOVIE, "--script", std::string(TV_DEMO_DIR) + "/" + c.script, "--ticks", c.ticks, "--log", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<bool> answers;
    QJsonObject last;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      last = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      for (const auto& e : last["events"].toArray())
        if (e.toObject()["type"] == "answer") answers.push_back(e.toObject()["correct"].toBool());
    }
    EXPECT_EQ(answers, c.answers) << c.script;
    EXPECT_TRUE(last["paused"].toBool()) << c.script;
    EXPECT_EQ(last["visible_slide"].toInt(), 6) << c.script;
    EXPECT_EQ(last["score"].toInt(), 5) << c.script;
  }
}
