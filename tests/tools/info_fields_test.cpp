// tutorvane-tool info on a movie assembled byte by byte here, not by the
// movie writer: every record kind prints its fields under their names.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "loader/UMovieTags.h"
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
  auto stop = [&](Bytes& b) -> Bytes& { return b.u8(MSM_Hold).u8(3).u32(40).i16(1).u32(41); };
  Common(o, MOT_MouseCursorInfo, 1).i32(5).i32(2);
  for (uint16_t c : {MOT_Note, MOT_Balloon, MOT_Picture, MOT_TextObject, MOT_DDSimulator}) image(Common(o, c, c));
  stop(Common(o, MOT_ClickArea, 2)).u8(MMB_Right).u8(MCC_DoubleClick).i32(9);
  stop(Common(o, MOT_KeyArea, 3)).u8(0).u8(1).u8(0).u8(83).i32(9);
  image(Common(o, MOT_SuccessMessage, 4).u8(0).u8(MEA_Empty)).u32(2);
  Common(o, MOT_ErrorMessage, 5).u8(1).u8(MEA_GoToSlide).i32(1).u32(2);  // early: no picture
  image(Common(o, MOT_Hyperlink, 6)).text("https://a.example/");
  image(Common(o, MOT_PauseButton, 7).u8(0).u8(MEA_Empty).u8(MSM_NoHold));
  stop(Common(o, MOT_TextArea, 8)).text("Report").u8(1).i32(9);
  Common(o, MOT_AtAttractor, 9).u8(MAD_FromRight).i32(5).i32(3).u32(0xFF8000).u32(0xFFFF00);
  Common(o, MOT_Rubber, 10).u8(MFF_Rectangle).i32(4).u32(0x0000FF);
  Common(o, MOT_Teletype, 11).u32(0xEEEEEE).i32(2).i32(2).i32(10).i32(20).i32(1).i32(5).i32(0);
  Common(o, MOT_TeletypeStub, 12).u32(0x123456);
  image(Common(o, MOT_QuizQuestion, 13)).u32(15);
  image(stop(Common(o, MOT_QuizButton, 15)).i16(1).u32(16)).u8(0).i16(0).u8(MQK_RadioBoxes).u8(MQT_Choice).i32(9);
  image(Common(o, MOT_QuizAnswer, 16)).u32(15).u8(1).u8(1).i16(4).i16(6);
  Common(o, MOT_SWFClip, 17).i32(3).raw("FWS");
  Common(o, MOT_Shape, 18).u8(0).u8(MEA_Empty).u8(MFF_Line).i32(2).i32(0).i32(0).i32(9).i32(9).u32(0x00FF00).u8(30).u8(1).u32(0x000080).i32(2);
  Common(o, MOT_Rollover, 19).u32(20);
  image(Common(o, MOT_Popup, 20)).u32(19);
  image(Common(o, MOT_QuizRatingHeader, 21)).u32(15);
  Common(o, MOT_QuizTextArea, 22).u32(15).i32(2).i32(1).raw("x").i32(0).u8(0);
  Common(o, MOT_Sound, 23).u8(2).u8(16).i32(4).u32(0);
  Bytes slide;
  slide.u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(50).i16(kNoCursorIndex).raw(o.data()).u16(MOT_EndOfList).i32(0);
  Bytes movie = tvtest::Header(0, 1);
  movie.container(MTC_Slide, slide);
  tvtest::TempFile f(movie);
  tvtest::ToolRun r = tvtest::Tool({"info", f.Path()});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_TRUE(j["warnings"].toArray().isEmpty());
  const QJsonArray objects = j["slides"].toArray()[0].toObject()["objects"].toArray();
  ASSERT_EQ(objects.size(), 27);

  const std::map<int, std::vector<const char*>> fields = {
      {MOT_MouseCursorInfo, {"CountFramesEffect", "CountFramesWait"}},
      {MOT_Note, {"SizeDataPacked"}},
      {MOT_ClickArea, {"Mode", "MaxAttempts", "HandleSuccessMessage", "HandlesErrorMessages", "Weight", "MouseButton", "ClickCount"}},
      {MOT_KeyArea, {"KeyFlagAlt", "KeyFlagCtrl", "KeyFlagShift", "KeyCode", "Weight"}},
      {MOT_SuccessMessage, {"Event", "SizeDataPacked", "HandleStopObject"}},
      {MOT_ErrorMessage, {"Event", "HandleStopObject"}},
      {MOT_Hyperlink, {"SizeDataPacked", "URL"}},
      {MOT_PauseButton, {"Event", "Mode", "SizeDataPacked"}},
      {MOT_TextArea, {"Text", "CaseSensitive", "Weight", "HandlesErrorMessages"}},
      {MOT_AtAttractor, {"Direction", "LinesCount", "Thickness", "ColorBase", "ColorHighlight"}},
      {MOT_Rubber, {"FigureForm", "Thickness", "Color"}},
      {MOT_Teletype, {"ColorBk", "FramesPerAnimationStep", "ListYsOfLines", "ListXsOfMarksOnLines"}},
      {MOT_TeletypeStub, {"ColorBk"}},
      {MOT_QuizQuestion, {"SizeDataPacked", "HandleMasterObject"}},
      {MOT_QuizButton, {"HandlesConnectionPartners", "ChkRadImageIndex", "QuizAnswerKind", "QuizType", "Weight"}},
      {MOT_QuizAnswer, {"HandleMasterObject", "Correct", "ChkRadImageLocations"}},
      {MOT_SWFClip, {"SizeDataSWF", "PosDataSWF"}},
      {MOT_Shape, {"Event", "FigureForm", "ListXsOfBorder", "ListYsOfBorder", "ColorBk", "TransparencyBk", "OutlineVisible",
               "ColorOutline", "ThicknessOutline"}},
      {MOT_Rollover, {"HandlePopup"}},
      {MOT_Popup, {"SizeDataPacked", "HandleRollover"}},
      {MOT_QuizRatingHeader, {"HandleMasterObject"}},
      {MOT_QuizTextArea, {"HandleMasterObject", "Texts", "CaseSensitive"}},
      {MOT_Sound, {"NumChannels", "BitsPerSample", "SizeDataSamples", "PosDataSamples"}},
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

  EXPECT_EQ(byCode[MOT_ClickArea]["HandlesErrorMessages"].toArray()[0].toInt(), 41);
  EXPECT_EQ(byCode[MOT_ClickArea]["ClickCount"].toInt(), MCC_DoubleClick);
  EXPECT_EQ(byCode[MOT_KeyArea]["KeyCode"].toInt(), 83);
  EXPECT_EQ(byCode[MOT_ErrorMessage]["Event"].toObject()["SlideIndex"].toInt(), 1);
  EXPECT_EQ(byCode[MOT_ErrorMessage]["HandleScopeMaster"].toInt(), 5);
  EXPECT_EQ(byCode[MOT_Teletype]["ListXsOfMarksOnLines"].toArray()[1].type(), QJsonValue::Null);
  EXPECT_EQ(byCode[MOT_QuizAnswer]["ChkRadImageLocations"].toArray()[0].toArray()[1].toInt(), 6);
  EXPECT_EQ(byCode[MOT_Shape]["ListXsOfBorder"].toArray()[1].toInt(), 9);
  EXPECT_EQ(byCode[MOT_QuizTextArea]["Texts"].toArray()[1].toString(), "");
  EXPECT_EQ(byCode[MOT_Sound]["SizeDataSamples"].toInt(), 4);
  EXPECT_EQ(byCode[MOT_MouseCursorInfo]["FrameFirst"].toInt(), 0);  // the pointer spans its slide from frame 0
  EXPECT_EQ(byCode[MOT_MouseCursorInfo]["CountFrames"].toInt(), 13);
}
