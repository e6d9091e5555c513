// The movie model: lookups, typed appends, events, packed points, and the
// data side of slide objects (frame ranges, activation, hit test, answers).
#include <gtest/gtest.h>

#include "common/UErrors.h"
#include "model/UMovie.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjMouseCursorInfo.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "tools/USampleMovies.h"

namespace {

std::unique_ptr<TMovie> NewMovie() { return std::make_unique<TMovie>(nullptr, 640, 480, 0, 1, 0, 0, 0, 0); }

std::unique_ptr<TMovieSlide> NewSlide(TMovie* m) {
  return std::make_unique<TMovieSlide>(nullptr, m, MSK_NoImage, std::vector<uint8_t>(), 0, -1,
                                       std::make_unique<TMovieEvent>(nullptr, false, MEA_Empty), 10, kNoCursorIndex);
}

template <class T>
std::unique_ptr<T> NewObj(uint32_t handle, int l, int t, int w, int h, int first, int count) {
  auto o = std::make_unique<T>(handle, nullptr, nullptr);
  o->SetCommonProps(0, l, t, w, h, first, count);
  return o;
}

}  // namespace

TEST(Model, LookupsOutOfRangeGiveNothing) {
  auto m = NewMovie();
  m->AddSlide(NewSlide(m.get()));
  EXPECT_NE(m->GetSlide(0), nullptr);
  EXPECT_EQ(m->GetSlide(-1), nullptr);
  EXPECT_EQ(m->GetSlide(m->SlidesCount()), nullptr);
  EXPECT_EQ(m->GetCursor(0), nullptr);
  EXPECT_EQ(m->GetChkRadImage(-1), nullptr);
  TMovieSlide* s = m->GetSlide(0);
  EXPECT_EQ(s->GetObject(0), nullptr);
  EXPECT_EQ(s->GetObjectByHandle(1), nullptr);
  EXPECT_EQ(s->MouseCursorInfo(), nullptr);
  EXPECT_EQ(s->CountCursorPathItems(), 0);
  EXPECT_EQ(s->GetCursorPathItem(0), (TPt{0, 0}));
}

TEST(Model, TypedAppendsRejectOtherClasses) {
  auto m = NewMovie();
  EXPECT_THROW(m->AddSlide(std::make_unique<TMovieEvent>(nullptr, false, MEA_Empty)), EInvalidCast);
  EXPECT_THROW(m->AddCursor(NewSlide(m.get())), EInvalidCast);
  EXPECT_THROW(m->AddChkRadImage(std::make_unique<TMovieEvent>(nullptr, false, MEA_Empty)), EInvalidCast);
  auto s = NewSlide(m.get());
  EXPECT_THROW(s->AddObject(std::make_unique<TMovieEvent>(nullptr, false, MEA_Empty)), EInvalidCast);
  EXPECT_EQ(s->CountObjects(), 0);
  EXPECT_EQ(m->SlidesCount(), 0);
}

TEST(Model, ObjectByHandleTakesTheFirstAndPathPointsUnpack) {
  auto m = NewMovie();
  auto s = NewSlide(m.get());
  s->AddObject(NewObj<TMovieObjNote>(5, 0, 0, 1, 1, 0, 1));
  s->AddObject(NewObj<TMovieObjNote>(5, 0, 0, 1, 1, 0, 1));
  s->AddObject(NewObj<TMovieObjMouseCursorInfo>(6, 0, 0, 1, 1, 0, 1));
  EXPECT_EQ(s->GetObjectByHandle(5), s->GetObject(0));
  EXPECT_EQ(s->MouseCursorInfo(), s->GetObject(2));
  s->SetListCursorPath(std::vector<uint32_t>{PackPoint(300, 200), PackPoint(7, -1)});
  EXPECT_EQ(s->GetCursorPathItem(0), (TPt{300, 200}));
  EXPECT_EQ(s->GetCursorPathItem(1), (TPt{7, 65535}));
  EXPECT_EQ(s->GetCursorPathItem(2), (TPt{0, 0}));
}

TEST(Model, EventKinds) {
  for (int action = 0; action < 12; ++action) {
    TMovieEvent e(nullptr, false, action);
    EXPECT_EQ(e.Empty(), action == MEA_Empty) << action;
    EXPECT_EQ(e.URLRelated(), action == MEA_OpenURL) << action;
    EXPECT_EQ(e.SlideIndex(), 0);
    EXPECT_EQ(e.URL(), "");
  }
}

TEST(SlideObject, FrameRange) {
  auto o = NewObj<TMovieObjNote>(1, 0, 0, 1, 1, 5, 3);
  EXPECT_EQ(o->FrameLast(), 7);
  EXPECT_FALSE(o->ExistsOnFrame(4));
  EXPECT_TRUE(o->ExistsOnFrame(5));
  EXPECT_TRUE(o->ExistsOnFrame(7));
  EXPECT_FALSE(o->ExistsOnFrame(8));
  auto none = NewObj<TMovieObjNote>(1, 0, 0, 1, 1, 5, 0);
  for (int f = 3; f < 8; ++f) EXPECT_FALSE(none->ExistsOnFrame(f)) << f;
}

TEST(SlideObject, ActivationDecodesThePictureOnceAndHitTestFollowsTheLastFrame) {
  auto o = NewObj<TMovieObjPicture>(1, 10, 20, 4, 3, 0, 5);
  o->SetPackedData(tvw::PackedSolid32(4, 3, 0x80FF0000));
  EXPECT_EQ(o->GPBmpActive(), nullptr);
  o->Activate(kTargetFore);
  ASSERT_NE(o->GPBmpActive(), nullptr);
  EXPECT_EQ(o->Target(), kTargetFore);
  EXPECT_EQ(o->GPRectActive(), (TGPRect{0, 0, 4, 3}));
  EXPECT_EQ(o->GPBmpActive()->GetPixel(3, 2), 0x80FF0000u);
  TGPBitmap* first = o->GPBmpActive();
  o->Activate(kTargetSlide);  // an active object is left alone
  EXPECT_EQ(o->GPBmpActive(), first);
  EXPECT_EQ(o->Target(), kTargetFore);

  // Not hit before it has been shown once.
  EXPECT_FALSE(o->ContainsPosition({15, 25}));
  TGPBitmap surface(100, 100, PixelFormat32bppRGB);
  {
    TGPGraphics g(surface);
    o->Show(g, 5, 6);
  }
  EXPECT_EQ(o->RectAbsolute(), (TRc{15, 26, 4, 3}));
  struct P {
    int x, y;
    bool in;
  };
  for (P p : {P{15, 26, true}, P{18, 28, true}, P{19, 26, false}, P{15, 29, false}, P{14, 26, false}})
    EXPECT_EQ(o->ContainsPosition({p.x, p.y}), p.in) << p.x << "," << p.y;

  o->Deactivate();
  EXPECT_EQ(o->GPBmpActive(), nullptr);
  EXPECT_FALSE(o->ContainsPosition({15, 26}));
  o->Deactivate();  // twice is harmless
  o->Activate(kTargetSlide);
  EXPECT_EQ(o->GPBmpActive()->GetPixel(0, 0), 0x80FF0000u);  // decoded again
}

TEST(SlideObject, DamagedPictureShowsTransparent) {
  auto o = NewObj<TMovieObjNote>(1, 0, 0, 2, 2, 0, 5);
  o->SetPackedData({1, 2, 3, 4, 5});
  o->Activate(kTargetSlide);
  ASSERT_NE(o->GPBmpActive(), nullptr);
  EXPECT_EQ(o->GPBmpActive()->GetPixel(1, 1), 0u);
}

TEST(SlideObject, HyperlinkIsInvisibleButHit) {
  auto o = NewObj<TMovieObjHyperlink>(1, 0, 0, 2, 2, 0, 5);
  o->SetPackedData(tvw::PackedSolid32(2, 2, 0xFFFF0000));
  o->Activate(kTargetSlide);
  TGPBitmap surface(4, 4, PixelFormat32bppARGB);
  {
    TGPGraphics g(surface);
    o->Show(g, 0, 0);
  }
  EXPECT_EQ(surface.GetPixel(0, 0), 0u);
  EXPECT_TRUE(o->ContainsPosition({1, 1}));
}

TEST(StopObject, AttemptsAndJudging) {
  struct AttemptCase {
    int maxAttempts;
    std::vector<bool> holdsAgain;
  };
  for (const AttemptCase& c : {AttemptCase{0, {false}}, AttemptCase{1, {false}}, AttemptCase{3, {true, true, false}}}) {
    TMovieObjClickArea a(1, nullptr, nullptr);
    a.SetMaxAttempts(c.maxAttempts);
    for (size_t i = 0; i < c.holdsAgain.size(); ++i) EXPECT_EQ(a.IncAttempts(), c.holdsAgain[i]) << c.maxAttempts;
    EXPECT_EQ(a.GetAttempts(), int(c.holdsAgain.size()));
    a.ResetAttempts();
    EXPECT_EQ(a.GetAttempts(), 0);
  }

  TMovieObjClickArea dbl(1, nullptr, nullptr);
  dbl.SetMouseButton(MMB_Left);
  dbl.SetClickCount(MCC_DoubleClick);
  EXPECT_FALSE(dbl.IsClickCorrect(TMouseButton::mbLeft, MCC_Click));
  EXPECT_TRUE(dbl.IsClickCorrect(TMouseButton::mbLeft, MCC_DoubleClick));
  EXPECT_FALSE(dbl.IsClickCorrect(TMouseButton::mbRight, MCC_DoubleClick));
  TMovieObjClickArea right(2, nullptr, nullptr);
  right.SetMouseButton(MMB_Right);
  right.SetClickCount(MCC_Click);
  EXPECT_TRUE(right.IsClickCorrect(TMouseButton::mbRight, MCC_Click));
  EXPECT_FALSE(right.IsClickCorrect(TMouseButton::mbMiddle, MCC_Click));

  TMovieObjKeyArea key(3, nullptr, nullptr);
  key.SetKeyCode(83);
  key.SetKeyFlagCtrl(true);
  EXPECT_TRUE(key.IsKeyCorrect(83, {.Shift = false, .Alt = false, .Ctrl = true}));
  EXPECT_FALSE(key.IsKeyCorrect(83, {.Shift = true, .Alt = false, .Ctrl = true}));
  EXPECT_FALSE(key.IsKeyCorrect(83, {.Shift = false, .Alt = false, .Ctrl = false}));
  EXPECT_FALSE(key.IsKeyCorrect(83, {.Shift = false, .Alt = true, .Ctrl = true}));
  EXPECT_FALSE(key.IsKeyCorrect(84, {.Shift = false, .Alt = false, .Ctrl = true}));
}

TEST(StopObject, TypedTextFoldsOnlyAToZ) {
  struct Case {
    const char* entered;
    bool caseSensitive;
    bool right;
  };
  const Case cases[] = {
      {"REPORT", false, true}, {"report", false, true},  {"Report ", false, false},
      {"Report", true, true},  {"report", true, false},  {"REPORT", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TextMatches(c.entered, "Report", c.caseSensitive), c.right) << c.entered;
  EXPECT_FALSE(TextMatches("\xC3\xA9", "\xC3\x89", false));  // é is not É
  EXPECT_TRUE(TextMatches("\xC3\xA9x", "\xC3\xA9X", false));
}
