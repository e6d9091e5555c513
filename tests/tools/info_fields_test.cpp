// tutorvane-tool info on a movie assembled byte by byte here, not by the
// movie writer: every record kind prints its fields under their names.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"

using tvtest::Bytes;

namespace {

Bytes& Common(Bytes& b, uint16_t code, uint32_t handle) {
  return b.u16(code).u32(handle).u16(1).i16(2).i16(3).i16(4).i16(5).i32(6).i32(7);
}

}  // namespace

TEST(ToolInfo, EveryRecordKindPrintsItsFields) {
  const std::vector<uint8_t> img = tvw::PackedSolid32(1, 1, 0xFFFFFFFF);
  const int32_t n = int32_t(img.size());
  Bytes o;
  auto image = [&](Bytes& b) -> Bytes& { return b.i32(n).raw(img); };
  auto stop = [&](Bytes& b) -> Bytes& { return b.u8(0).u8(3).u32(40).i16(1).u32(41); };
  Common(o, 10600, 1).i32(5).i32(2);
  for (uint16_t c : {12600, 12700, 12800, 16300, 17700}) image(Common(o, c, c));
  stop(Common(o, 13700, 2)).u8(1).u8(2).i32(9);
  stop(Common(o, 13900, 3)).u8(0).u8(1).u8(0).u8(83).i32(9);
  image(Common(o, 14100, 4).u8(0).u8(8)).u32(2);
  Common(o, 14300, 5).u8(1).u8(3).i32(1).u32(2);  // early: no picture
  image(Common(o, 15100, 6)).text("https://a.example/");
  image(Common(o, 15300, 7).u8(0).u8(8).u8(1));
  stop(Common(o, 15700, 8)).text("Report").u8(1).i32(9);
  Common(o, 16100, 9).u8(2).i32(5).i32(3).u32(0xFF8000).u32(0xFFFF00);
  Common(o, 16500, 10).u8(1).i32(4).u32(0x0000FF);
  Common(o, 16700, 11).u32(0xEEEEEE).i32(2).i32(2).i32(10).i32(20).i32(1).i32(5).i32(0);
  Common(o, 16850, 12).u32(0x123456);
  image(Common(o, 16900, 13)).u32(15);
  image(stop(Common(o, 17100, 15)).i16(1).u32(16)).u8(0).i16(0).u8(1).u8(0).i32(9);
  image(Common(o, 17500, 16)).u32(15).u8(1).u8(1).i16(4).i16(6);
  Common(o, 17900, 17).i32(3).raw("FWS");
  Common(o, 18100, 18).u8(0).u8(8).u8(12).i32(2).i32(0).i32(0).i32(9).i32(9).u32(0x00FF00).u8(30).u8(1).u32(0x000080).i32(2);
  Common(o, 18300, 19).u32(20);
  image(Common(o, 18500, 20)).u32(19);
  image(Common(o, 19600, 21)).u32(15);
  Common(o, 19800, 22).u32(15).i32(2).i32(1).raw("x").i32(0).u8(0);
  Common(o, 20000, 23).u8(2).u8(16).i32(4).u32(0);
  Bytes slide;
  slide.u8(0).u8(0).u8(8).i32(50).i16(-1).raw(o.data()).u16(0).i32(0);
  Bytes movie = tvtest::Header(0, 1);
  movie.container(1, slide);
  tvtest::TempFile f(movie);
  tvtest::ToolRun r = tvtest::Tool({"info", f.Path()});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_TRUE(j["warnings"].toArray().isEmpty());
  const QJsonArray objects = j["slides"].toArray()[0].toObject()["objects"].toArray();
  ASSERT_EQ(objects.size(), 27);

  const std::map<int, std::vector<const char*>> fields = {
      {10600, {"CountFramesEffect", "CountFramesWait"}},
      {12600, {"SizeDataPacked"}},
      {13700, {"Mode", "MaxAttempts", "HandleSuccessMessage", "HandlesErrorMessages", "Weight", "MouseButton", "ClickCount"}},
      {13900, {"KeyFlagAlt", "KeyFlagCtrl", "KeyFlagShift", "KeyCode", "Weight"}},
      {14100, {"Event", "SizeDataPacked", "HandleStopObject"}},
      {14300, {"Event", "HandleStopObject"}},
      {15100, {"SizeDataPacked", "URL"}},
      {15300, {"Event", "Mode", "SizeDataPacked"}},
      {15700, {"Text", "CaseSensitive", "Weight", "HandlesErrorMessages"}},
      {16100, {"Direction", "LinesCount", "Thickness", "ColorBase", "ColorHighlight"}},
      {16500, {"FigureForm", "Thickness", "Color"}},
      {16700, {"ColorBk", "FramesPerAnimationStep", "ListYsOfLines", "ListXsOfMarksOnLines"}},
      {16850, {"ColorBk"}},
      {16900, {"SizeDataPacked", "HandleMasterObject"}},
      {17100, {"HandlesConnectionPartners", "ChkRadImageIndex", "QuizAnswerKind", "QuizType", "Weight"}},
      {17500, {"HandleMasterObject", "Correct", "ChkRadImageLocations"}},
      {17900, {"SizeDataSWF", "PosDataSWF"}},
      {18100, {"Event", "FigureForm", "ListXsOfBorder", "ListYsOfBorder", "ColorBk", "TransparencyBk", "OutlineVisible",
               "ColorOutline", "ThicknessOutline"}},
      {18300, {"HandlePopup"}},
      {18500, {"SizeDataPacked", "HandleRollover"}},
      {19600, {"HandleMasterObject"}},
      {19800, {"HandleMasterObject", "Texts", "CaseSensitive"}},
      {20000, {"NumChannels", "BitsPerSample", "SizeDataSamples", "PosDataSamples"}},
  };
  std::map<int, QJsonObject> byCode;
  for (const auto& v : objects) {
    const QJsonObject obj = v.toObject();
    byCode[obj["code"].toInt()] = obj;
    for (const char* common : {"class", "Handle", "ZPos", "Left", "Top", "Width", "Height", "FrameFirst", "CountFrames",
                               "HandleScopeMaster"})
      EXPECT_TRUE(obj.contains(common)) << obj["code"].toInt() << " " << common;
  }
  for (const auto& [code, keys] : fields)
    for (const char* key : keys) EXPECT_TRUE(byCode[code].contains(key)) << code << " " << key;

  EXPECT_EQ(byCode[13700]["HandlesErrorMessages"].toArray()[0].toInt(), 41);
  EXPECT_EQ(byCode[13700]["ClickCount"].toInt(), 2);
  EXPECT_EQ(byCode[13900]["KeyCode"].toInt(), 83);
  EXPECT_EQ(byCode[14300]["Event"].toObject()["SlideIndex"].toInt(), 1);
  EXPECT_EQ(byCode[14300]["HandleScopeMaster"].toInt(), 5);
  EXPECT_EQ(byCode[16700]["ListXsOfMarksOnLines"].toArray()[1].type(), QJsonValue::Null);
  EXPECT_EQ(byCode[17500]["ChkRadImageLocations"].toArray()[0].toArray()[1].toInt(), 6);
  EXPECT_EQ(byCode[18100]["ListXsOfBorder"].toArray()[1].toInt(), 9);
  EXPECT_EQ(byCode[19800]["Texts"].toArray()[1].toString(), "");
  EXPECT_EQ(byCode[20000]["SizeDataSamples"].toInt(), 4);
  EXPECT_EQ(byCode[10600]["FrameFirst"].toInt(), 0);  // the pointer spans its slide from frame 0
  EXPECT_EQ(byCode[10600]["CountFrames"].toInt(), 13);
}
