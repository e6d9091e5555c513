// One bound on the decoded pictures of a movie: pictures decoded at load and
// the bitmaps of active objects count at their declared size; what would pass
// the bound is left out with one warning and is still found by the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/UPictureBudget.h"
#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WObject;
using tvw::WSlide;

namespace {

constexpr uint64_t k4096Bytes = uint64_t(4096) * 4096 * 4;  // 64 MiB: four fill the budget
// A zlib stream of no bytes: a picture of any declared size with no pixels.
const tvw::Bytes kEmptyZlib = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

WSlide Slide(int32_t frames, int32_t next) {
  WSlide s;
  s.CountFrames = frames;
  s.Event.Action = MEA_GoToSlide;
  s.Event.SlideIndex = next;
  return s;
}

WObject Obj(uint16_t code, uint32_t handle, int16_t w, int16_t h, uint16_t z = 0) {
  WObject o;
  o.Code = code;
  o.Handle = handle;
  o.ZPos = z;
  o.Width = w, o.Height = h;
  o.FrameFirst = 0, o.CountFrames = 10;
  return o;
}

int CountLeftOut(const std::vector<std::string>& warnings) {
  int n = 0;
  for (const std::string& w : warnings) n += w.find("is left out") != std::string::npos;
  return n;
}

std::vector<std::string> WarningTexts(const PlayerSession& s) {
  std::vector<std::string> texts;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::Warning) texts.push_back(n.N.Text);
  return texts;
}

}  // namespace

TEST(PictureBudget, ABudgetGrantsUpToItsLimitAndTakesSharesBack) {
  auto budget = std::make_shared<TPictureBudget>(100);
  TPictureShare a(budget, 60);
  TPictureShare b(budget, 41);
  EXPECT_TRUE(a.Granted());
  EXPECT_FALSE(b.Granted());
  EXPECT_EQ(budget->Used(), 60u);
  {
    TPictureShare c(budget, 40);
    EXPECT_TRUE(c.Granted());
    EXPECT_EQ(budget->Used(), 100u);
  }
  EXPECT_EQ(budget->Used(), 60u);
  TPictureShare moved = std::move(a);
  EXPECT_EQ(budget->Used(), 60u);
  moved = TPictureShare(budget, UINT64_MAX);
  EXPECT_FALSE(moved.Granted());
  EXPECT_EQ(budget->Used(), 0u);
  EXPECT_TRUE(TPictureShare(nullptr, UINT64_MAX).Granted());
  EXPECT_EQ(PictureBytes(65535, 65535), uint64_t(65535) * 65535 * 4);
  EXPECT_EQ(PictureBytes(0, 100), 0u);
  EXPECT_EQ(PictureBytes(-5, 100), 0u);
}

// Five pictures of 4096 x 4096 with no pixel data, decoded at load: four fit,
// the fifth is left out with a loader warning, and nothing is zero-filled
// beyond the budget.
TEST(PictureBudget, PicturesDecodedAtLoadStopAtTheBudget) {
  struct Case {
    const char* Name;
    std::function<void(TMovieWriter&)> Add;
    const char* Warning;
  };
  const Case cases[] = {
      {"cursors",
       [](TMovieWriter& w) { w.AddCursors(std::vector<tvw::WCursor>(5, tvw::WCursor{4096, 4096, 0, 0, kEmptyZlib})); },
       "cursor 4 (4096 x 4096 pixels) is left out"},
      {"box strips",
       [](TMovieWriter& w) { w.AddChkRadImages(std::vector<tvw::WChkRadImage>(5, tvw::WChkRadImage{4096, 4096, kEmptyZlib})); },
       "box strip 4 (4096 x 4096 pixels) is left out"},
      {"quiz-button strips",
       [](TMovieWriter& w) {
         WSlide s = Slide(5, 1);
         for (uint32_t h = 1; h <= 5; ++h) {
           WObject b = Obj(MOT_QuizButton, h, 10, 10);
           b.OwnChkRadImage = true;
           b.ChkRadImageWidth = 4096, b.ChkRadImageHeight = 4096;
           b.ChkRadImage = kEmptyZlib;
           s.Objects.push_back(b);
         }
         w.AddSlide(s);
       },
       "box strip of quiz button 5 (4096 x 4096 pixels) is left out"},
      {"panel pictures",
       [](TMovieWriter& w) {
         tvw::WSkin skin;
         skin.ImageBk = tvw::WPicture{4096, 4096, kEmptyZlib};
         for (int i = 0; i < 4; ++i) {
           tvw::WSkinItem d;
           d.Code = PST_Decorator;
           d.Image = tvw::WPicture{4096, 4096, kEmptyZlib};
           skin.Items.push_back(d);
         }
         w.AddSkin(skin);
       },
       "panel picture (4096 x 4096 pixels) is left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMovieWriter w(tvw::WHeader{});
    c.Add(w);
    if (std::string(c.Name) != "quiz-button strips") w.AddSlide(Slide(5, 1));
    tvtest::Loaded l = tvtest::LoadWriter(w);
    ASSERT_NE(l.M(), nullptr);
    EXPECT_EQ(l.Movie->Player->PictureBudget()->Used(), 4 * k4096Bytes);
    const auto& warnings = l.L()->Warnings();
    EXPECT_EQ(CountLeftOut(warnings), 1);
    bool found = false;
    for (const std::string& s : warnings) found = found || s.find(c.Warning) != std::string::npos;
    EXPECT_TRUE(found) << (warnings.empty() ? std::string("no warnings") : warnings.front());
  }
}

// 200 cursors of 4096 x 4096 from a file of a few kilobytes: without a bound
// this asked for 12.8 GB.
TEST(PictureBudget, TwoHundredHugeCursorsLoadWithinTheBudget) {
  TMovieWriter w(tvw::WHeader{});
  w.AddCursors(std::vector<tvw::WCursor>(200, tvw::WCursor{4096, 4096, 0, 0, kEmptyZlib}));
  w.AddSlide(Slide(5, 1));
  tvtest::Loaded l = tvtest::LoadWriter(w);
  ASSERT_NE(l.M(), nullptr);
  ASSERT_EQ(l.M()->CursorsCount(), 200);
  EXPECT_EQ(l.Movie->Player->PictureBudget()->Used(), 4 * k4096Bytes);
  EXPECT_NE(l.M()->GetCursor(3)->GPBmp(), nullptr);
  EXPECT_EQ(l.M()->GetCursor(4)->GPBmp(), nullptr);
  EXPECT_EQ(l.M()->GetCursor(199)->GPBmp(), nullptr);
  EXPECT_GE(CountLeftOut(l.L()->Warnings()), 99);  // the loader keeps the first hundred warnings
}

// Six rubber effects of 8000 x 8000 (244 MiB each): one fits, the five others
// play without a bitmap and warn once each, however many frames they stay.
TEST(PictureBudget, HugeActiveBitmapsAreLeftOutWithOneWarningEach) {
  TMovieWriter w(tvw::WHeader{});
  WSlide s = Slide(10, 1);
  for (uint32_t h = 1; h <= 6; ++h) {
    WObject r = Obj(MOT_Rubber, h, 8000, 8000);
    r.FigureForm = MFF_Rectangle, r.Thickness = 3, r.Color = 0xC81E3C;
    s.Objects.push_back(r);
  }
  w.AddSlide(s);
  w.AddSlide(Slide(5, 2));
  PlayerSession ps(w);
  ASSERT_EQ(ps.Problem, "");
  ps.RunTo(3);
  ASSERT_EQ(ps.P().ListActiveObjDecorSlide().size(), 6u);
  int withBitmap = 0;
  for (TMovieObjDecoration* o : ps.P().ListActiveObjDecorSlide()) withBitmap += o->GPBmpActive() != nullptr;
  EXPECT_EQ(withBitmap, 1);
  EXPECT_LE(ps.P().PictureBudget()->Used(), kPictureBudgetBytes);
  ps.RunTo(8);
  const std::vector<std::string> warnings = WarningTexts(ps);
  EXPECT_EQ(CountLeftOut(warnings), 5);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.front().find("(8000 x 8000 pixels) is left out"), std::string::npos) << warnings.front();
  // The next slide has no objects: every share has been given back.
  ps.RunTo(13);
  EXPECT_EQ(ps.P().IndexSlideActive(), 1);
  EXPECT_EQ(ps.P().PictureBudget()->Used(), 0u);
}

TEST(PictureBudget, AnObjectLeftOutIsStillFoundByTheMouse) {
  TMovieWriter w(tvw::WHeader{});
  WSlide s = Slide(10, 1);
  WObject big = Obj(MOT_Rubber, 1, 8000, 8000, 1);
  big.FigureForm = MFF_Rectangle, big.Thickness = 3;
  WObject note = Obj(MOT_Note, 2, 2000, 2000, 9);  // 16 MB more than the budget has left
  WObject shape = Obj(MOT_Shape, 3, 2000, 2000, 10);
  shape.Left = 100, shape.FigureForm = MFF_Rectangle;
  s.Objects = {big, note, shape};
  w.AddSlide(s);
  PlayerSession ps(w);
  ASSERT_EQ(ps.Problem, "");
  ps.RunTo(2);
  EXPECT_EQ(CountLeftOut(WarningTexts(ps)), 2);
  auto* hit = ps.P().MovieCanvas()->ItemFromPoint({50, 50});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Handle(), 2u);
  hit = ps.P().MovieCanvas()->ItemFromPoint({150, 50});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Handle(), 3u);
}

// Kinds that paint nothing take no bitmap and no share, whatever their size.
TEST(PictureBudget, ObjectsThatPaintNothingAllocateNoBitmap) {
  const uint16_t codes[] = {MOT_ClickArea, MOT_KeyArea,  MOT_TextArea, MOT_QuizTextArea,
                            MOT_Rollover,  MOT_Hyperlink, MOT_Sound};
  for (uint16_t code : codes) {
    SCOPED_TRACE(code);
    TMovieWriter w(tvw::WHeader{});
    WSlide s = Slide(10, 1);
    for (uint32_t h = 1; h <= 3; ++h) s.Objects.push_back(Obj(code, h, 30000, 30000));
    w.AddSlide(s);
    PlayerSession ps(w);
    ASSERT_EQ(ps.Problem, "");
    ps.RunTo(2);
    EXPECT_EQ(ps.P().PictureBudget()->Used(), 0u);
    for (TMovieObjDecoration* o : ps.P().ListActiveObjDecorSlide()) EXPECT_EQ(o->GPBmpActive(), nullptr);
    EXPECT_EQ(CountLeftOut(WarningTexts(ps)), 0);
  }
}
