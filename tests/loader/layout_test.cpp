// Hand-assembled movies: every byte is written here field by field, so these
// tests check the loader against the record layouts, not against the writer.
#include <gtest/gtest.h>

#include "common/UErrors.h"
#include "loader/UMovieTags.h"
#include "loader/UPSTags.h"
#include "media/UMovieObjSWFClip.h"
#include "media/UMovieObjSound.h"
#include "objects/UMovieObjEffects.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjMouseCursorInfo.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieObjShape.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "skin/UPSControls.h"
#include "tests/support/TestSupport.h"

using tvtest::Bytes;
using tvtest::Header;
using tvtest::LoadBytes;

namespace {

// The 18-byte common block.
Bytes& Common(Bytes& b, uint16_t z, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first, int32_t count) {
  return b.u16(z).i16(l).i16(t).i16(w).i16(h).i32(first).i32(count);
}

// A slide record with Kind 0, an empty event, no cursor, and the given objects.
Bytes SlideWith(const Bytes& objects, const Bytes& pairs = Bytes().i32(0), int32_t frames = 10) {
  Bytes b;
  b.u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(frames).i16(kNoCursorIndex).raw(objects.data()).u16(MOT_EndOfList);
  b.raw(pairs.data());
  return b;
}

template <class T>
T* ObjectOf(const tvtest::Loaded& l, int slide, int index) {
  TMovieSlide* s = l.Slide(slide);
  return s ? dynamic_cast<T*>(s->GetObject(index)) : nullptr;
}

}  // namespace

// The tests here write every code by its name; this table holds the number
// the format gives each name, so that a wrong value cannot pass unseen.
TEST(LoaderLayout, CodeNamesHoldTheFormatsNumbers) {
  struct Case {
    const char* Name;
    int64_t Value, Number;
  };
#define TV_CODE(name, number) Case{#name, int64_t(name), number}
  const Case cases[] = {
      TV_CODE(MTC_Slide, 1), TV_CODE(MTC_Cursors, 2), TV_CODE(MTC_ChkRadImages, 3), TV_CODE(MTC_ObjectsFore, 4),
      TV_CODE(MTC_ObjectsBack, 5), TV_CODE(MTC_Skin, 6), TV_CODE(MTC_ScoringTexts, 7), TV_CODE(MOT_EndOfList, 0),
      TV_CODE(MOT_MouseCursorInfo, 10600), TV_CODE(MOT_Note, 12600), TV_CODE(MOT_Balloon, 12700),
      TV_CODE(MOT_Picture, 12800), TV_CODE(MOT_ClickArea, 13700), TV_CODE(MOT_KeyArea, 13900),
      TV_CODE(MOT_SuccessMessage, 14100), TV_CODE(MOT_ErrorMessage, 14300), TV_CODE(MOT_Hyperlink, 15100),
      TV_CODE(MOT_PauseButton, 15300), TV_CODE(MOT_TextArea, 15700), TV_CODE(MOT_AtAttractor, 16100),
      TV_CODE(MOT_TextObject, 16300), TV_CODE(MOT_Rubber, 16500), TV_CODE(MOT_Teletype, 16700),
      TV_CODE(MOT_TeletypeStub, 16850), TV_CODE(MOT_QuizQuestion, 16900), TV_CODE(MOT_QuizButton, 17100),
      TV_CODE(MOT_QuizAnswer, 17500), TV_CODE(MOT_DDSimulator, 17700), TV_CODE(MOT_SWFClip, 17900),
      TV_CODE(MOT_Shape, 18100), TV_CODE(MOT_Rollover, 18300), TV_CODE(MOT_Popup, 18500),
      TV_CODE(MOT_QuizRatingHeader, 19600), TV_CODE(MOT_QuizTextArea, 19800), TV_CODE(MOT_Sound, 20000),
      TV_CODE(PST_EndOfItems, 0), TV_CODE(PST_Button, 10200), TV_CODE(PST_Hint, 10500), TV_CODE(PST_Logo, 11000),
      TV_CODE(PST_Decorator, 11200), TV_CODE(PST_ProgressBar, 11500), TV_CODE(PST_Slider, 11700),
      TV_CODE(PST_DlgButton, 12200), TV_CODE(MEA_GoToSlide, 3), TV_CODE(MEA_OpenURL, 6), TV_CODE(MEA_Close, 7),
      TV_CODE(MEA_Empty, 8), TV_CODE(MSK_NoImage, 0), TV_CODE(MSK_PackedImage, 1), TV_CODE(MFF_Ellipse, 0),
      TV_CODE(MFF_Rectangle, 1), TV_CODE(MFF_Polygon, 2), TV_CODE(MFF_Line, 12), TV_CODE(MFF_Arrow, 13),
      TV_CODE(MFF_DoubleArrow, 14), TV_CODE(MAD_FromLeft, 0), TV_CODE(MAD_FromTop, 1), TV_CODE(MAD_FromRight, 2),
      TV_CODE(MAD_FromBottom, 3), TV_CODE(MSM_Hold, 0), TV_CODE(MSM_NoHold, 1), TV_CODE(MMB_Left, 0),
      TV_CODE(MMB_Right, 1), TV_CODE(MCC_Click, 1), TV_CODE(MCC_DoubleClick, 2), TV_CODE(MQT_Choice, 0),
      TV_CODE(MQT_Rating, 1), TV_CODE(MQK_CheckBoxes, 0), TV_CODE(MQK_RadioBoxes, 1), TV_CODE(kChkRadImageCells, 8),
      TV_CODE(kChkRadCellRadio, 4), TV_CODE(kChkRadCellUnchecked, 2), TV_CODE(kChkRadCellUnderMouse, 1),
      TV_CODE(kNoCursorIndex, -1), TV_CODE(kOwnChkRadImageIndex, -1), TV_CODE(PSV_Below, 0), TV_CODE(PSV_Left, 1),
      TV_CODE(PSV_Above, 2), TV_CODE(PSV_Right, 3), TV_CODE(PSV_OverTopRight, 4), TV_CODE(PSO_Horizontal, 0),
      TV_CODE(PSO_Vertical, 1), TV_CODE(PSD_OK, 0), TV_CODE(PSD_Cancel, 1), TV_CODE(PSC_FirstSlide, 0),
      TV_CODE(PSC_PreviousSlide, 1), TV_CODE(PSC_Play, 2), TV_CODE(PSC_Pause, 3), TV_CODE(PSC_NextSlide, 4),
      TV_CODE(PSC_LastSlide, 5), TV_CODE(PSC_InfoDialog, 6), TV_CODE(PSC_Close, 7), TV_CODE(PSC_Slider, 50),
      TV_CODE(PSC_URL, 51),
  };
#undef TV_CODE
  for (const Case& c : cases) EXPECT_EQ(c.Value, c.Number) << c.Name;
}

TEST(LoaderLayout, BaseHeaderFieldsAndWeights) {
  Bytes b;
  b.raw("UDMF").u32(1).u16(800).u16(600).u32(0x00AABBCC).u16(3).u16(2).u64(12345).u8(1).u16(0xFFFF).u8(1);
  b.i32(75).i32(-100).zeros(24);
  ASSERT_EQ(b.size(), 64u);
  auto l = LoadBytes(b);
  EXPECT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  ASSERT_NE(l.M(), nullptr);
  EXPECT_EQ(l.M()->Width(), 800u);
  EXPECT_EQ(l.M()->Height(), 600u);
  EXPECT_EQ(l.M()->ColorBk(), 0x00AABBCCu);
  EXPECT_EQ(l.M()->SlidesTotal(), 3u);
  EXPECT_EQ(l.M()->MouseDelayInFrames(), 2u);
  EXPECT_EQ(l.L()->DataSize(), 12345u);
  EXPECT_EQ(l.M()->ScoringType(), 1u);
  EXPECT_EQ(l.M()->ScoringWeightSuccess(), 75);
  EXPECT_EQ(l.M()->ScoringWeightTotal(), -100);
  EXPECT_EQ(l.L()->StreamPosition(), 64);

  // Without the weights flag the header is 32 bytes and the weights are 0.
  auto plain = LoadBytes(Header());
  EXPECT_EQ(plain.L()->StreamPosition(), 32);
  EXPECT_EQ(plain.M()->ScoringWeightSuccess(), 0);
  EXPECT_EQ(plain.M()->ScoringWeightTotal(), 0);
}

TEST(LoaderLayout, SlideRecordWithCursorPathAndScopePairs) {
  Bytes objs;
  // A success message (handle 7) and a balloon (handle 8) in its scope.
  Common(objs.u16(MOT_SuccessMessage).u32(7), 1, 10, 20, 2, 1, 0, 5).u8(0).u8(MEA_Empty).i32(0).u32(99);
  Common(objs.u16(MOT_Balloon).u32(8), 2, 0, 0, 1, 1, 0, 5).i32(0);
  Bytes b = Header(0, 0);
  Bytes slide;
  slide.u8(MSK_NoImage)                         // no size, no image
      .u8(1).u8(MEA_GoToSlide).i32(5)           // event: early, go to slide 5
      .i32(38)                                  // CountFrames
      .i16(0).i16(5).i16(7)                     // CursorIndex, CursorPosX, CursorPosY
      .i16(2).i16(300).i16(200).i16(-5).i16(-1)  // two path points
      .u8(4)                                    // MouseClickType
      .raw(objs.data()).u16(MOT_EndOfList)
      .i32(1).u32(7).u32(8);  // scope-master pair: object 8 shows in message 7's scope
  b.container(MTC_Slide, slide);
  auto l = LoadBytes(b);
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  TMovieSlide* s = l.Slide(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Kind(), MSK_NoImage);
  EXPECT_EQ(s->SizeDataPacked(), 0);
  EXPECT_EQ(s->PosDataPacked(), -1);
  EXPECT_TRUE(s->Event()->ExecuteEarly());
  EXPECT_EQ(s->Event()->Action(), MEA_GoToSlide);
  EXPECT_EQ(s->Event()->SlideIndex(), 5);
  EXPECT_EQ(s->CountFrames(), 38);
  EXPECT_EQ(s->CursorIndex(), 0);
  EXPECT_EQ(s->CursorPosX(), 5);
  EXPECT_EQ(s->CursorPosY(), 7);
  ASSERT_EQ(s->CountCursorPathItems(), 2);
  EXPECT_EQ(s->GetCursorPathItem(0), (TPt{300, 200}));
  EXPECT_EQ(s->GetCursorPathItem(1), (TPt{65531, 65535}));  // read back unsigned
  EXPECT_EQ(s->MouseClickType(), 4);
  ASSERT_EQ(s->CountObjects(), 2);
  auto* msg = ObjectOf<TMovieObjSuccessMessage>(l, 0, 0);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->HandleScopeMaster(), 7u);  // a message masters its own scope
  EXPECT_EQ(msg->GetHandleStopObject(), 99u);
  EXPECT_EQ(msg->SizeDataPacked(), 0);  // early event: no picture in the record
  EXPECT_EQ(s->GetObject(1)->HandleScopeMaster(), 7u);
  EXPECT_TRUE(l.L()->Warnings().empty());
}

TEST(LoaderLayout, SlideWithoutCursorHasNoCursorFields) {
  Bytes b = Header();
  // CursorIndex -1: the object list follows directly.
  b.container(MTC_Slide, SlideWith(Bytes()));
  auto l = LoadBytes(b);
  TMovieSlide* s = l.Slide(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->CursorIndex(), kNoCursorIndex);
  EXPECT_FALSE(s->ListCursorPath().has_value());
  EXPECT_EQ(s->CountCursorPathItems(), 0);
  EXPECT_EQ(s->GetCursorPathItem(0), (TPt{0, 0}));
  EXPECT_EQ(s->CountObjects(), 0);
}

TEST(LoaderLayout, PathCountZeroOrNegativeLeavesThePathAbsent) {
  for (int16_t count : {int16_t(0), int16_t(-3)}) {
    Bytes slide;
    slide.u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1).i16(0).i16(1).i16(2).i16(count).u8(9).u16(MOT_EndOfList).i32(0);
    auto l = LoadBytes(Header().container(MTC_Slide, slide));
    ASSERT_NE(l.Slide(0), nullptr) << count;
    EXPECT_FALSE(l.Slide(0)->ListCursorPath().has_value()) << count;
    EXPECT_EQ(l.Slide(0)->MouseClickType(), 9) << count;
  }
}

TEST(LoaderLayout, StopObjectsCarryAWeightOnlyWhenTheMovieScores) {
  for (uint8_t scoring : {uint8_t(0), uint8_t(1)}) {
    Bytes objs;
    Common(objs.u16(MOT_ClickArea).u32(1), 0, 1, 2, 3, 4, 5, 6);
    objs.u8(MSM_Hold).u8(3).u32(2).i16(2).u32(3).u32(4);  // stop block: mode, attempts, success, 2 errors
    objs.u8(MMB_Right).u8(MCC_DoubleClick);
    if (scoring) objs.i32(25);
    Common(objs.u16(MOT_KeyArea).u32(9), 0, 0, 0, 0, 0, 0, 1);
    objs.u8(MSM_NoHold).u8(0).u32(0).i16(-1);  // a negative error count carries no handles
    objs.u8(1).u8(1).u8(0).u8(83);
    if (scoring) objs.i32(-4);
    auto l = LoadBytes(Header(0, scoring).container(MTC_Slide, SlideWith(objs)));
    ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
    auto* click = ObjectOf<TMovieObjClickArea>(l, 0, 0);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->GetMode(), MSM_Hold);
    EXPECT_EQ(click->GetMaxAttempts(), 3);
    EXPECT_EQ(click->GetHandleSuccessMessage(), 2u);
    EXPECT_EQ(click->ListHandlesErrorMessages(), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(click->MouseButton(), MMB_Right);
    EXPECT_EQ(click->ClickCount(), MCC_DoubleClick);
    EXPECT_EQ(click->GetWeight(), scoring ? 25 : 0);
    auto* key = ObjectOf<TMovieObjKeyArea>(l, 0, 1);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->ListHandlesErrorMessages().empty());
    EXPECT_TRUE(key->KeyFlagAlt());
    EXPECT_TRUE(key->KeyFlagCtrl());
    EXPECT_FALSE(key->KeyFlagShift());
    EXPECT_EQ(key->KeyCode(), 83);
    EXPECT_EQ(key->GetWeight(), scoring ? -4 : 0);
    EXPECT_TRUE(l.L()->Warnings().empty());
  }
}

TEST(LoaderLayout, ImageKindsTextAreaHyperlinkAndPauseButton) {
  const std::vector<uint8_t> img = tvw::PackedSolid32(2, 1, 0xFF112233);
  Bytes objs;
  for (uint16_t code : {MOT_Note, MOT_Balloon, MOT_Picture, MOT_TextObject, MOT_DDSimulator}) Common(objs.u16(code).u32(code), 0, 0, 0, 2, 1, 0, 1).i32(int32_t(img.size())).raw(img);
  Common(objs.u16(MOT_Hyperlink).u32(1), 0, 0, 0, 2, 1, 0, 1).i32(int32_t(img.size())).raw(img).text("https://a.example/");
  Common(objs.u16(MOT_PauseButton).u32(2), 0, 0, 0, 2, 1, 0, 1).u8(0).u8(MEA_OpenURL).text("mailto:x@y.example").u8(MSM_NoHold).i32(int32_t(img.size())).raw(img);
  Common(objs.u16(MOT_TextArea).u32(3), 0, 0, 0, 2, 1, 0, 1).u8(MSM_NoHold).u8(2).u32(0).i16(0).text("Report").u8(1);
  auto l = LoadBytes(Header().container(MTC_Slide, SlideWith(objs)));
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  TMovieSlide* s = l.Slide(0);
  ASSERT_EQ(s->CountObjects(), 8);
  EXPECT_NE(dynamic_cast<TMovieObjNote*>(s->GetObject(0)), nullptr);
  EXPECT_NE(dynamic_cast<TMovieObjBalloon*>(s->GetObject(1)), nullptr);
  EXPECT_NE(dynamic_cast<TMovieObjPicture*>(s->GetObject(2)), nullptr);
  EXPECT_NE(dynamic_cast<TMovieObjTextObject*>(s->GetObject(3)), nullptr);
  EXPECT_NE(dynamic_cast<TMovieObjDDSimulator*>(s->GetObject(4)), nullptr);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<TMovieObjImgDecoration*>(s->GetObject(i))->DataPacked(), img);
  EXPECT_EQ(ObjectOf<TMovieObjHyperlink>(l, 0, 5)->URL(), "https://a.example/");
  auto* pause = ObjectOf<TMovieObjPauseButton>(l, 0, 6);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->Event()->Action(), MEA_OpenURL);
  EXPECT_EQ(pause->Event()->URL(), "mailto:x@y.example");
  EXPECT_EQ(pause->GetMode(), MSM_NoHold);
  EXPECT_EQ(pause->SizeDataPacked(), int32_t(img.size()));
  auto* text = ObjectOf<TMovieObjTextArea>(l, 0, 7);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetMode(), MSM_NoHold);
  EXPECT_EQ(text->Text(), "Report");
  EXPECT_TRUE(text->CaseSensitive());
}

TEST(LoaderLayout, EffectsAndTeletypeLines) {
  Bytes objs;
  Common(objs.u16(MOT_AtAttractor).u32(1), 0, 0, 0, 10, 10, 0, 1).u8(MAD_FromRight).i32(5).i32(3).u32(0xFF8000).u32(0xFFFF00);
  Common(objs.u16(MOT_Rubber).u32(2), 0, 0, 0, 10, 10, 0, 1).u8(MFF_Rectangle).i32(4).u32(0x0000FF);
  Common(objs.u16(MOT_Teletype).u32(3), 0, 0, 0, 10, 10, 0, 1).u32(0xEEEEEE).i32(2).i32(3);
  objs.i32(10).i32(20).i32(30);                 // line bottoms
  objs.i32(2).i32(5).i32(9).i32(0).i32(1).i32(7);  // marks: [5, 9], none, [7]
  Common(objs.u16(MOT_Teletype).u32(4), 0, 0, 0, 10, 10, 0, 1).u32(0).i32(1).i32(0);  // no lines
  Common(objs.u16(MOT_TeletypeStub).u32(5), 0, 0, 0, 10, 10, 0, 1).u32(0x123456);
  auto l = LoadBytes(Header().container(MTC_Slide, SlideWith(objs)));
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  auto* a = ObjectOf<TMovieObjAtAttractor>(l, 0, 0);
  EXPECT_EQ(a->Direction(), MAD_FromRight);
  EXPECT_EQ(a->LinesCount(), 5);
  EXPECT_EQ(a->Thickness(), 3);
  EXPECT_EQ(a->ColorBase(), 0xFF8000u);
  EXPECT_EQ(a->ColorHighlight(), 0xFFFF00u);
  auto* r = ObjectOf<TMovieObjRubber>(l, 0, 1);
  EXPECT_EQ(r->FigureForm(), MFF_Rectangle);
  EXPECT_EQ(r->Thickness(), 4);
  EXPECT_EQ(r->Color(), 0x0000FFu);
  auto* t = ObjectOf<TMovieObjTeletype>(l, 0, 2);
  EXPECT_EQ(t->ColorBk(), 0xEEEEEEu);
  EXPECT_EQ(t->FramesPerAnimationStep(), 2);
  ASSERT_TRUE(t->ListYsOfLines().has_value());
  EXPECT_EQ(*t->ListYsOfLines(), (std::vector<int32_t>{10, 20, 30}));
  ASSERT_TRUE(t->ListXsOfMarksOnLines().has_value());
  EXPECT_EQ(t->ListXsOfMarksOnLines()->size(), 3u);
  EXPECT_FALSE((*t->ListXsOfMarksOnLines())[1].has_value());
  EXPECT_EQ(t->GetXMark(0, 1), 9);
  EXPECT_EQ(t->GetXMark(2, 0), 7);
  EXPECT_EQ(t->GetXMark(1, 0), 0);
  EXPECT_EQ(t->GetXMark(3, 0), 0);
  EXPECT_EQ(t->LinesCount(), 3);
  auto* empty = ObjectOf<TMovieObjTeletype>(l, 0, 3);
  EXPECT_FALSE(empty->ListYsOfLines().has_value());
  EXPECT_FALSE(empty->ListXsOfMarksOnLines().has_value());
  EXPECT_EQ(ObjectOf<TMovieObjTeletypeStub>(l, 0, 4)->ColorBk(), 0x123456u);
}

TEST(LoaderLayout, ShapeFigureFormsReadTheirPoints) {
  Bytes objs;
  // An ellipse: no points, no spikes; outline hidden carries no outline fields.
  Common(objs.u16(MOT_Shape).u32(1), 0, 0, 0, 10, 10, 0, 1).u8(0).u8(MEA_Empty).u8(MFF_Ellipse).u32(0x00FF00).u8(30).u8(0);
  // An arrow: points, then two spike points; outline visible.
  Common(objs.u16(MOT_Shape).u32(2), 0, 0, 0, 10, 10, 0, 1).u8(0).u8(MEA_GoToSlide).i32(1).u8(MFF_Arrow);
  objs.i32(2).i32(0).i32(5).i32(80).i32(5).i32(70).i32(0).i32(70).i32(10);
  objs.u32(0x0000FF).u8(0).u8(1).u32(0x000080).i32(2);
  // A double arrow: four spike points; a negative point count reads no points.
  Common(objs.u16(MOT_Shape).u32(3), 0, 0, 0, 10, 10, 0, 1).u8(0).u8(MEA_Empty).u8(MFF_DoubleArrow).i32(-1);
  objs.i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).i32(8).u32(0).u8(100).u8(0);
  auto l = LoadBytes(Header().container(MTC_Slide, SlideWith(objs)));
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  ASSERT_TRUE(l.L()->Warnings().empty());
  auto* ellipse = ObjectOf<TMovieObjShape>(l, 0, 0);
  EXPECT_EQ(ellipse->FigureForm(), MFF_Ellipse);
  EXPECT_FALSE(ellipse->ListXsOfBorder().has_value());
  EXPECT_EQ(ellipse->ColorBk(), 0x00FF00u);
  EXPECT_EQ(ellipse->TransparencyBk(), 30);
  EXPECT_FALSE(ellipse->OutlineVisible());
  EXPECT_EQ(ellipse->ThicknessOutline(), 0);
  EXPECT_TRUE(ellipse->Event()->Empty());
  auto* arrow = ObjectOf<TMovieObjShape>(l, 0, 1);
  EXPECT_EQ(arrow->Event()->SlideIndex(), 1);
  EXPECT_EQ(*arrow->ListXsOfBorder(), (std::vector<int32_t>{0, 80}));
  EXPECT_EQ(*arrow->ListYsOfBorder(), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(arrow->Spike1Point1(), (TPt{70, 0}));
  EXPECT_EQ(arrow->Spike1Point2(), (TPt{70, 10}));
  EXPECT_EQ(arrow->Spike2Point1(), (TPt{0, 0}));
  EXPECT_TRUE(arrow->OutlineVisible());
  EXPECT_EQ(arrow->ColorOutline(), 0x000080u);
  EXPECT_EQ(arrow->ThicknessOutline(), 2);
  auto* dbl = ObjectOf<TMovieObjShape>(l, 0, 2);
  ASSERT_TRUE(dbl->ListXsOfBorder().has_value());  // created even without points
  EXPECT_TRUE(dbl->ListXsOfBorder()->empty());
  EXPECT_EQ(dbl->Spike2Point2(), (TPt{7, 8}));
  EXPECT_EQ(dbl->TransparencyBk(), 100);
}

TEST(LoaderLayout, QuizRecords) {
  const std::vector<uint8_t> img = tvw::PackedSolid32(1, 1, 0xFFFFFFFF);
  const std::vector<uint8_t> strip = tvw::PackedSolid32(16, 2, 0xFF0000FF);
  Bytes objs;
  Common(objs.u16(MOT_QuizQuestion).u32(1), 0, 0, 0, 1, 1, 0, 1).i32(int32_t(img.size())).raw(img).u32(5);
  Common(objs.u16(MOT_QuizRatingHeader).u32(2), 0, 0, 0, 1, 1, 0, 1).i32(int32_t(img.size())).raw(img).u32(5);
  Common(objs.u16(MOT_QuizAnswer).u32(3), 0, 0, 0, 1, 1, 0, 1).i32(int32_t(img.size())).raw(img).u32(5).u8(1).u8(2);
  objs.i16(4).i16(4).i16(-1).i16(20);
  Common(objs.u16(MOT_QuizTextArea).u32(4), 0, 0, 0, 1, 1, 0, 1).u32(5).i32(3).i32(6).raw("Report").i32(0).i32(-2).u8(1);
  // Quiz button with its own strip, then one with a shared strip index.
  Common(objs.u16(MOT_QuizButton).u32(5), 0, 0, 0, 1, 1, 0, 1).u8(MSM_Hold).u8(2).u32(0).i16(0).i16(2).u32(3).u32(33);
  objs.i32(int32_t(img.size())).raw(img).u8(1).i16(16).i16(2).i32(int32_t(strip.size())).raw(strip).u8(MQK_RadioBoxes).u8(MQT_Choice).i32(7);
  Common(objs.u16(MOT_QuizButton).u32(6), 0, 0, 0, 1, 1, 0, 1).u8(MSM_Hold).u8(1).u32(0).i16(0).i16(0);
  objs.i32(int32_t(img.size())).raw(img).u8(0).i16(-2).u8(MQK_CheckBoxes).u8(MQT_Rating).i32(0);
  auto l = LoadBytes(Header(0, 1).container(MTC_Slide, SlideWith(objs)));
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  EXPECT_EQ(ObjectOf<TMovieObjQuizQuestion>(l, 0, 0)->GetHandleMasterObject(), 5u);
  EXPECT_EQ(ObjectOf<TMovieObjQuizRatingHeader>(l, 0, 1)->GetHandleMasterObject(), 5u);
  auto* answer = ObjectOf<TMovieObjQuizAnswer>(l, 0, 2);
  EXPECT_TRUE(answer->Correct());
  ASSERT_EQ(answer->ChkRadImagesLocations().size(), 2u);
  EXPECT_EQ(UnpackPoint(answer->ChkRadImagesLocations()[1]), (TPt{65535, 20}));
  auto* texts = ObjectOf<TMovieObjQuizTextArea>(l, 0, 3);
  EXPECT_EQ(texts->Texts(), (std::vector<std::string>{"Report", "", ""}));
  EXPECT_TRUE(texts->CaseSensitive());
  auto* own = ObjectOf<TMovieObjQuizButton>(l, 0, 4);
  EXPECT_EQ(own->ListHandlesConnectionPartners(), (std::vector<uint32_t>{3, 33}));
  EXPECT_EQ(own->ChkRadImageIndex(), kOwnChkRadImageIndex);
  EXPECT_EQ(own->ChkRadImageWidth(), 16);
  ASSERT_NE(own->GPBitmapChkRad(), nullptr);
  EXPECT_EQ(own->GPBitmapChkRad()->GetPixel(15, 1), 0xFF0000FFu);
  EXPECT_EQ(own->QuizAnswerKind(), MQK_RadioBoxes);
  EXPECT_EQ(own->QuizType(), MQT_Choice);
  EXPECT_EQ(own->GetWeight(), 7);
  auto* shared = ObjectOf<TMovieObjQuizButton>(l, 0, 5);
  EXPECT_EQ(shared->ChkRadImageIndex(), -2);
  EXPECT_EQ(shared->GPBitmapChkRad(), nullptr);
  EXPECT_EQ(shared->QuizType(), MQT_Rating);
  // References resolve within the slide; handle 33 names nothing.
  EXPECT_EQ(answer->GetMasterObject(), own);
  EXPECT_EQ(own->GetConnectionPartner(0), answer);
  EXPECT_EQ(own->GetConnectionPartner(1), nullptr);
}

TEST(LoaderLayout, MediaRecordsAndPointerTiming) {
  Bytes objs;
  Common(objs.u16(MOT_MouseCursorInfo).u32(1), 0, 3, 4, 32, 32, 10, 20).i32(5).i32(6);
  Common(objs.u16(MOT_Sound).u32(2), 0, 0, 0, 0, 0, 0, 9).u8(1).u8(8).i32(4).u32(0x80808080);
  Common(objs.u16(MOT_SWFClip).u32(3), 0, 0, 0, 10, 10, 0, 9).i32(3).raw("FWS");
  Common(objs.u16(MOT_Rollover).u32(4), 0, 0, 0, 10, 10, 0, 9).u32(5);
  Common(objs.u16(MOT_Popup).u32(5), 0, 0, 0, 1, 1, 0, 9).i32(0).u32(4);
  Bytes b = Header();
  b.container(MTC_Slide, SlideWith(objs));
  auto l = LoadBytes(b);
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  auto* cursor = ObjectOf<TMovieObjMouseCursorInfo>(l, 0, 0);
  EXPECT_EQ(cursor->FrameFirst(), 0);  // spans the slide from frame 0
  EXPECT_EQ(cursor->CountFrames(), 30);
  EXPECT_EQ(cursor->FrameLast(), 29);
  EXPECT_EQ(cursor->FrameIndexMovementStart(), 16);
  EXPECT_EQ(cursor->CountFramesEffect(), 5);
  EXPECT_EQ(l.Slide(0)->MouseCursorInfo(), cursor);
  auto* sound = ObjectOf<TMovieObjSound>(l, 0, 1);
  EXPECT_EQ(sound->NumChannels(), 1);
  EXPECT_EQ(sound->BitsPerSample(), 8);
  EXPECT_EQ(sound->SizeDataSamples(), 4);
  EXPECT_TRUE(sound->HasDataInMemory());
  EXPECT_EQ(sound->DataSamples(), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}));
  // Its samples start right after its size field.
  const int64_t soundPos = 32 + 5 + (1 + 2 + 4 + 2) /*slide*/ + (2 + 4 + 18 + 4 + 4) /*pointer*/ + (2 + 4 + 18 + 2 + 4);
  EXPECT_EQ(sound->PosDataSamples(), soundPos);
  auto* clip = ObjectOf<TMovieObjSWFClip>(l, 0, 2);
  EXPECT_EQ(clip->SizeDataSWF(), 3);
  EXPECT_EQ(clip->PosDataSWF(), soundPos + 4 + (2 + 4 + 18 + 4));
  auto* rollover = ObjectOf<TMovieObjRollover>(l, 0, 3);
  auto* popup = ObjectOf<TMovieObjPopup>(l, 0, 4);
  EXPECT_EQ(rollover->Popup(), popup);
  EXPECT_EQ(popup->Rollover(), rollover);
  EXPECT_TRUE(popup->SpeciallyActivated());
}

TEST(LoaderLayout, CursorChkRadAndScoringContainers) {
  const std::vector<uint8_t> px = tvw::PackedSolid32(2, 2, 0x80102030);
  Bytes b = Header();
  b.container(MTC_Cursors, Bytes().u16(2).u16(2).u16(2).u16(1).u16(0).i32(int32_t(px.size())).raw(px)
                     .u16(2).u16(2).u16(0).u16(1).i32(int32_t(px.size())).raw(px));
  b.container(MTC_ChkRadImages, Bytes().u16(1).u16(2).u16(2).i32(int32_t(px.size())).raw(px));
  b.container(MTC_ScoringTexts, Bytes().u8(0));  // flag 0: one byte, texts stay empty
  b.container(MTC_ScoringTexts, Bytes().u8(1).text("T").text("B").text("R").text("P").text("F").text("S").text("Time"));
  auto l = LoadBytes(b);
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  ASSERT_EQ(l.M()->CursorsCount(), 2);
  EXPECT_EQ(l.M()->GetCursor(0)->HotspotX(), 1);
  EXPECT_EQ(l.M()->GetCursor(1)->HotspotY(), 1);
  EXPECT_EQ(l.M()->GetCursor(0)->GPBmp()->GetPixel(1, 1), 0x80102030u);
  ASSERT_EQ(l.M()->ChkRadImagesCount(), 1);
  EXPECT_EQ(l.M()->GetChkRadImage(0)->Width(), 2);
  EXPECT_EQ(l.M()->StrScoringTitle, "T");
  EXPECT_EQ(l.M()->StrScoringTotalTimeSpent, "Time");
  EXPECT_TRUE(l.L()->Warnings().empty());
}

TEST(LoaderLayout, SkinContainer) {
  const std::vector<uint8_t> px = tvw::PackedSolid32(1, 1, 0xFFFFFFFF);
  auto pic = [&](Bytes& b) -> Bytes& { return b.i16(1).i16(1).u32(uint32_t(px.size())).raw(px); };
  Bytes skin;
  skin.u8(PSV_Below).i16(40).i32(250);
  pic(skin);
  pic(pic(pic(skin.u16(PST_Button).i16(1).i16(2).u8(PSC_NextSlide))));  // button
  pic(skin.u16(PST_Logo).i16(3).i16(4)).u8(0);                      // logo without URL
  pic(skin.u16(PST_Hint).i16(5).i16(6));                            // hint after the logo: the button's
  skin.u16(PST_ProgressBar).i16(1).i16(2).i16(3).i16(4).u32(0x00FF00).u8(90);  // progress bar
  skin.u16(PST_Slider).i16(1).i16(2).i16(99).i16(9).u8(PSO_Vertical);
  pic(pic(pic(skin)));
  pic(skin.i16(3).i16(4));                                       // gaps, bar
  skin.u16(PST_Decorator).i16(7).i16(8).i16(2).i16(3).u32(0);            // decorator, picture without data
  skin.u16(PST_EndOfItems);
  skin.u8(1).i16(10).i16(20);
  pic(skin);
  pic(pic(pic(skin.u16(PST_DlgButton).i16(30).i16(40).u8(PSD_Cancel))));
  skin.u16(PST_EndOfItems).u8(1).text("https://a.example/").i16(1).i16(2).i16(3).i16(4).u8(1).text("m@a.example").i16(5).i16(6).i16(7).i16(8);
  auto l = LoadBytes(Header().container(MTC_Skin, skin));
  ASSERT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  EXPECT_TRUE(l.L()->Warnings().empty());
  TPSPanel* panel = l.Movie->Panel.get();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->PanelViewKind(), PSV_Below);
  EXPECT_EQ(panel->PanelSize(), 40);
  EXPECT_EQ(panel->HintDelay(), 250);
  EXPECT_EQ(panel->ImageBk()->SizeDataBitmap(), 4);
  ASSERT_EQ(panel->CountItems(), 6);
  auto* button = dynamic_cast<TPSButton*>(panel->GetItem(0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Kind(), PSC_NextSlide);
  ASSERT_NE(button->Hint(), nullptr);
  EXPECT_EQ(button->Hint()->Left(), 5);
  auto* logo = dynamic_cast<TPSLogo*>(panel->GetItem(1));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->URL(), "");
  auto* bar = dynamic_cast<TPSProgressBar*>(panel->GetItem(2));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Transparency());
  EXPECT_TRUE(bar->NonInteractive());
  auto* slider = dynamic_cast<TPSSlider*>(panel->GetItem(3));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->Orientation(), PSO_Vertical);
  EXPECT_EQ(slider->GapBeginning(), 3);
  EXPECT_EQ(slider->GapEnding(), 4);
  EXPECT_EQ(slider->Width(), 99);
  auto* deco = dynamic_cast<TPSDecorator*>(panel->GetItem(4));
  ASSERT_NE(deco, nullptr);
  EXPECT_EQ(deco->Image()->SizeDataBitmap(), 0);
  deco->Initialize();  // a picture without data still gets a bitmap of its size
  ASSERT_NE(deco->Image()->GPBmp(), nullptr);
  EXPECT_EQ(deco->Image()->GPBmp()->GetWidth(), 2);
  TPSInfoDlg* dlg = panel->PSInfoDlg();
  ASSERT_EQ(dlg, panel->GetItem(5));
  EXPECT_EQ(dlg->Left(), 10);
  ASSERT_EQ(dlg->CountItems(), 1);
  EXPECT_EQ(dynamic_cast<TPSDlgButton*>(dlg->Items()[0].get())->Kind(), PSD_Cancel);
  EXPECT_EQ(dlg->URL(), "https://a.example/");
  EXPECT_EQ(dlg->RectURL(), (TRc{1, 2, 3, 4}));
  EXPECT_EQ(dlg->EMail(), "m@a.example");
  EXPECT_EQ(dlg->RectEMail(), (TRc{5, 6, 7, 8}));
}

TEST(LoaderLayout, MinimalSkinHasOnlyItsBackground) {
  Bytes skin;
  skin.u8(PSV_OverTopRight).i16(0).i32(100).i16(3).i16(2).u32(0).u16(PST_EndOfItems).u8(0);
  auto l = LoadBytes(Header().container(MTC_Skin, skin));
  ASSERT_NE(l.Movie->Panel, nullptr);
  EXPECT_EQ(l.Movie->Panel->CountItems(), 0);
  EXPECT_EQ(l.Movie->Panel->PSInfoDlg(), nullptr);
  EXPECT_EQ(l.Movie->Panel->ImageBk()->Width(), 3);
  EXPECT_TRUE(l.L()->Warnings().empty());
}
