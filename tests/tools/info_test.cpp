// tutorvane-tool info, run as a separate program: output, exit codes and
// messages, as scripts see them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"

using tvtest::Tool;
using tvtest::ToolRun;

namespace {

QJsonObject Json(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return doc.object();
}

}  // namespace

TEST(ToolInfo, DescribesEveryRecordOfTheSampleMovie) {
  tvtest::TempFile f(tvw::SampleMovie().Finish());
  ToolRun r = Tool({"info", f.Path()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  QJsonObject j = Json(r.out);
  EXPECT_EQ(j["state"].toString(), "MLS_HeaderOfContainerExpected");
  QJsonObject movie = j["movie"].toObject();
  EXPECT_EQ(movie["Width"].toInt(), 320);
  EXPECT_EQ(movie["ColorBk"].toInt(), 0x336699);
  EXPECT_EQ(movie["ScoringWeightSuccess"].toInt(), 80);
  EXPECT_EQ(movie["StrScoringTotalTimeSpent"].toString(), "Total time spent");
  QJsonArray slides = j["slides"].toArray();
  ASSERT_EQ(slides.size(), 3);
  QJsonObject s0 = slides[0].toObject();
  EXPECT_EQ(s0["ListCursorPath"].toArray()[1].toArray()[0].toInt(), 60);
  EXPECT_EQ(s0["Event"].toObject()["SlideIndex"].toInt(), 1);
  EXPECT_TRUE(slides[1].toObject()["ListCursorPath"].isNull());

  // Every object kind appears once with its class and code.
  QSet<QString> classes;
  for (const auto& s : slides)
    for (const auto& o : s.toObject()["objects"].toArray()) {
      QJsonObject obj = o.toObject();
      EXPECT_TRUE(obj.contains("Handle") && obj.contains("ZPos") && obj.contains("HandleScopeMaster"));
      classes.insert(obj["class"].toString());
    }
  for (const auto& o : j["fore"].toArray()) classes.insert(o.toObject()["class"].toString());
  for (const auto& o : j["back"].toArray()) classes.insert(o.toObject()["class"].toString());
  EXPECT_EQ(classes.size(), 27) << QStringList(classes.values()).join(",").toStdString();

  QJsonObject click = slides[0].toObject()["objects"].toArray()[1].toObject();
  EXPECT_EQ(click["code"].toInt(), MOT_ClickArea);
  EXPECT_EQ(click["HandlesErrorMessages"].toArray().size(), 2);
  EXPECT_EQ(click["Weight"].toInt(), 10);
  QJsonObject teletype;
  for (const auto& o : slides[1].toObject()["objects"].toArray())
    if (o.toObject()["class"] == "TMovieObjTeletype") teletype = o.toObject();
  EXPECT_TRUE(teletype["ListXsOfMarksOnLines"].toArray()[1].isNull());

  EXPECT_EQ(j["cursors"].toArray().size(), 2);
  EXPECT_EQ(j["chkrad"].toArray()[0].toObject()["Width"].toInt(), 160);
  QJsonObject skin = j["skin"].toObject();
  EXPECT_EQ(skin["PanelViewKind"].toInt(), PSV_OverTopRight);
  EXPECT_EQ(skin["ImageBk"].toObject()["SizeDataBitmap"].toInt(), 165 * 50 * 4);
  QJsonArray items = skin["items"].toArray();
  EXPECT_EQ(items.last().toObject()["class"].toString(), "TPSInfoDlg");
  EXPECT_EQ(items.last().toObject()["items"].toArray().size(), 1);
  EXPECT_TRUE(j["warnings"].toArray().isEmpty());
}

TEST(ToolInfo, ReadsAMovieAppendedToAnExecutable) {
  tvw::TMovieWriter movie = tvw::SampleMovie();
  tvtest::TempFile plain(movie.Finish());
  tvtest::TempFile exe(tvw::AppendToExecutable(std::vector<uint8_t>(4099, 0xCC), movie), "player");
  ToolRun a = Tool({"info", plain.Path()});
  ToolRun b = Tool({"info", exe.Path()});
  ASSERT_EQ(b.code, 0) << b.err;
  QJsonObject ja = Json(a.out), jb = Json(b.out);
  EXPECT_EQ(ja["slides"].toArray().size(), jb["slides"].toArray().size());
  EXPECT_EQ(ja["skin"], jb["skin"]);
  EXPECT_EQ(jb["movie"].toObject()["DataSize"].toInt(), 4104 + int(movie.Finish().size()));
}

TEST(ToolInfo, ExitCodesAndMessages) {
  // A movie that stops in a failure state still prints what it read.
  tvtest::Bytes badVersion;
  badVersion.raw("UDMF").u32(7).zeros(24);
  tvtest::TempFile bad(badVersion);
  ToolRun r = Tool({"info", bad.Path()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Json(r.out)["state"].toString(), "MLS_UnsupportedMovieVersion");
  EXPECT_TRUE(Json(r.out)["movie"].isNull());

  // A read error inside a container: exit 1, one line naming the file, nothing on stdout.
  tvtest::Bytes truncated = tvtest::Header();
  truncated.container(1, tvtest::Bytes().u8(0).u8(0));
  tvtest::TempFile damaged(truncated);
  r = Tool({"info", damaged.Path()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(damaged.Path()), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  r = Tool({"info", "/nonexistent/movie.udm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("/nonexistent/movie.udm"), std::string::npos) << r.err;

  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"info"}, {"info", "a", "b"}, {"frobnicate"}}) {
    r = Tool(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}
