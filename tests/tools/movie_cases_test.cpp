// The behaviour cases of tests/movies: each folder holds a movie's source, the
// learner's input and the expected log lines and pixels (tests/movies/README.md).
// One driver builds each movie with `tutorvane-tool build`, plays it with
// `render` and compares.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

std::vector<QJsonObject> JsonLines(const std::string& text, const std::string& what) {
  std::vector<QJsonObject> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    QJsonParseError e;
    lines.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line), &e).object());
    EXPECT_EQ(e.error, QJsonParseError::NoError) << what << ": " << line;
  }
  return lines;
}

// A value as compact JSON, to compare and to show.
std::string Text(const QJsonValue& v) {
  const std::string s = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
  return s.substr(1, s.size() - 2);
}

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(TV_MOVIE_CASES_DIR))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class MovieCase : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(MovieCase, PlaysAsExpected) {
  const std::string dir = std::string(TV_MOVIE_CASES_DIR) + "/" + GetParam();
  char tmpl[] = "/tmp/tutorvane-case-XXXXXX";
  const std::string tmp = mkdtemp(tmpl);
  const std::string movie = tmp + "/movie.udm";
  tvtest::ToolRun r = tvtest::Tool({"build", dir + "/movie.json", "-o", movie});
  ASSERT_EQ(r.code, 0) << r.err;

  const std::vector<QJsonObject> expected = JsonLines(tvtest::ReadAll(dir + "/expect.jsonl"), "expect.jsonl");
  ASSERT_FALSE(expected.empty());
  int ticks = 0;
  std::string at;
  for (const QJsonObject& e : expected) {
    ticks = std::max(ticks, e["tick"].toInt());
    if (e.contains("pixels")) at += (at.empty() ? "" : ",") + std::to_string(e["tick"].toInt());
  }
  std::vector<std::string> args = {"render", movie, "--script", dir + "/input.script", "--ticks", std::to_string(ticks),
                                   "--log",  "-"};
  if (!at.empty()) args.insert(args.end(), {"--frames", tmp + "/frames", "--at", at});
  r = tvtest::Tool(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<QJsonObject> log = JsonLines(r.out, "the log");
  ASSERT_EQ(log.size(), size_t(ticks));

  for (const QJsonObject& e : expected) {
    const int tick = e["tick"].toInt();
    SCOPED_TRACE("tick " + std::to_string(tick));
    ASSERT_GE(tick, 1);
    const QJsonObject& line = log[size_t(tick - 1)];
    for (auto it = e.begin(); it != e.end(); ++it) {
      if (it.key() == "tick" || it.key() == "pixels") continue;
      EXPECT_EQ(Text(line[it.key()]), Text(it.value())) << it.key().toStdString();
    }
    if (!e.contains("pixels")) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/frames/tick-%06d.png", tick);
    const QImage frame(QString::fromStdString(tmp + name));
    ASSERT_FALSE(frame.isNull()) << name;
    for (const QJsonValue& p : e["pixels"].toArray()) {
      const QJsonArray px = p.toArray();
      const int x = px[0].toInt(), y = px[1].toInt();
      EXPECT_EQ(QColor(frame.pixel(x, y)).name(QColor::HexRgb).toUpper().toStdString(),
                px[2].toString().toUpper().toStdString())
          << "at " << x << ", " << y;
    }
  }
  std::error_code ignored;
  fs::remove_all(tmp, ignored);
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
