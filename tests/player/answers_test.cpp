// Stop objects answered: messages in their own scopes, attempts, score,
// typed text, key areas and quizzes, driven as the learner would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSlide;

namespace {

WObject Obj(uint16_t code, uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first, int32_t count) {
  WObject o;
  o.Code = code;
  o.Handle = handle;
  o.Left = l, o.Top = t, o.Width = w, o.Height = h;
  o.FrameFirst = first, o.CountFrames = count;
  if (code == MOT_SuccessMessage || code == MOT_ErrorMessage || code == MOT_QuizAnswer || code == MOT_QuizButton)
    o.Image = tvw::PackedSolid32(w, h, 0xFFC0C0C0);
  return o;
}

WObject Message(uint16_t code, uint32_t handle, uint32_t stop, int32_t frames) {
  WObject m = Obj(code, handle, 40, 0, 8, 8, 0, frames);
  m.HandleStopObject = stop;
  return m;
}

// A movie of one slide with the given objects.
TMovieWriter OneSlide(std::vector<WObject> objects, int32_t frames, int16_t width = 64, int16_t height = 48) {
  WHeader h;
  h.Width = uint16_t(width), h.Height = uint16_t(height);
  TMovieWriter w(h);
  WSlide sl;
  sl.CountFrames = frames;
  sl.Objects = std::move(objects);
  w.AddSlide(sl);
  return w;
}

// A slide of 20 frames holding at a stop object (frames 2-4) with a success
// message (handle 2) and two error messages (3, 4), each 3 frames long.
TMovieWriter StopMovie(WObject stop, uint8_t scoring = 1) {
  WHeader h;
  h.Width = 64, h.Height = 48, h.ScoringType = scoring;
  TMovieWriter w(h);
  WSlide s;
  s.CountFrames = 20;
  s.Event.Action = MEA_GoToSlide;
  s.Event.SlideIndex = 1;
  stop.Handle = 1;
  stop.FrameFirst = 2, stop.CountFrames = 3;
  stop.HandleSuccessMessage = 2;
  stop.HandlesErrorMessages = {3, 4};
  s.Objects = {stop, Message(MOT_SuccessMessage, 2, 1, 3), Message(MOT_ErrorMessage, 3, 1, 3),
               Message(MOT_ErrorMessage, 4, 1, 3)};
  w.AddSlide(s);
  WSlide end;
  end.CountFrames = 100;
  w.AddSlide(end);
  return w;
}

// The scope entered by each answer, and the frame play goes on at.
std::vector<uint32_t> ScopesAfterAnswers(PlayerSession& s, const std::vector<bool>& keys) {
  std::vector<uint32_t> scopes;
  for (bool right : keys) {
    s.Host.KeyDown(right ? 83 : 65, {.Shift = false, .Alt = false, .Ctrl = true});
    scopes.push_back(s.P().HandleScopeMasterActive());
    s.Run(5);  // the 3-frame message plays out (4 ticks) and play moves on
  }
  return scopes;
}

}  // namespace

TEST(Answers, ErrorMessagesInTurnThenTheLastRepeats) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 0, 0);
  key.KeyCode = 83, key.KeyFlagCtrl = true, key.MaxAttempts = 9;
  PlayerSession s(StopMovie(key));
  s.RunTo(4);
  EXPECT_EQ(ScopesAfterAnswers(s, {false, false, false}), (std::vector<uint32_t>{3, 4, 4}));
  EXPECT_EQ(s.P().IndexSlideActive(), 0);
  EXPECT_GE(s.P().IndexFrameActive(), 2);  // still holding at the key area
  EXPECT_LE(s.P().IndexFrameActive(), 4);
  // While a message plays only its objects are in the slide list.
  s.Host.KeyDown(65, {});
  EXPECT_EQ(s.ActiveSlideHandles(), std::vector<uint32_t>{4});
}

TEST(Answers, AttemptsUsedUpGoOnAfterTheStopObject) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 0, 0);
  key.KeyCode = 83, key.KeyFlagCtrl = true, key.MaxAttempts = 2;
  PlayerSession s(StopMovie(key));
  s.RunTo(4);
  ScopesAfterAnswers(s, {false, false});
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);
  EXPECT_GT(s.P().IndexFrameActive(), 4);
  auto* area = dynamic_cast<TMovieObjKeyArea*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(1));
  EXPECT_EQ(area->GetAttempts(), 2);
  EXPECT_EQ(s.P().ScoreRaw(), 0);
}

TEST(Answers, ARightAnswerScoresPlaysTheSuccessMessageAndMovesOn) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 0, 0);
  key.KeyCode = 83, key.KeyFlagCtrl = true, key.Weight = 7;
  PlayerSession s(StopMovie(key));
  s.RunTo(4);
  s.Host.KeyDown(83, {.Shift = false, .Alt = false, .Ctrl = true});
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 2u);
  EXPECT_EQ(s.P().ScoreRaw(), 7);
  // While the message shows only its objects wait: another key answers nothing.
  s.Host.KeyDown(83, {.Shift = false, .Alt = false, .Ctrl = true});
  EXPECT_EQ(s.P().ScoreRaw(), 7);
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 2u);
  s.Run(4);
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);
  EXPECT_EQ(s.P().IndexFrameActive(), 5);
}

// Pressing Ctrl, Shift or Alt on the way to a combination is no answer: the
// key area still waits, counts no attempt and takes the combination.
TEST(Answers, BareModifierKeysNeverAnswerAWaitingKeyArea) {
  WObject key = Obj(13900, 1, 0, 0, 0, 0, 0, 0);
  key.KeyCode = 83, key.KeyFlagCtrl = true, key.MaxAttempts = 9;
  PlayerSession s(StopMovie(key));
  s.RunTo(4);
  auto* area = dynamic_cast<TMovieObjKeyArea*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(1));
  ASSERT_NE(area, nullptr);
  const struct {
    uint16_t Key;
    TShiftState Shift;
  } cases[] = {{17, {.Shift = false, .Alt = false, .Ctrl = true}},
               {16, {.Shift = true, .Alt = false, .Ctrl = false}},
               {18, {.Shift = false, .Alt = true, .Ctrl = false}},
               {16, {.Shift = true, .Alt = false, .Ctrl = true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    s.Host.KeyDown(c.Key, c.Shift);
    EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);  // no error message
    EXPECT_EQ(area->GetAttempts(), 0);
  }
  s.Host.KeyDown(83, {.Shift = false, .Alt = false, .Ctrl = true});
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 2u);  // the success message
}

TEST(Answers, AnEarlySuccessEventGoesStraightToItsSlide) {
  WHeader h;
  h.Width = 64, h.Height = 48;
  TMovieWriter w(h);
  WSlide sl;
  sl.CountFrames = 20;
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 0, 10);
  key.KeyCode = 65, key.HandleSuccessMessage = 2;
  WObject ok = Message(MOT_SuccessMessage, 2, 1, 3);
  ok.Event.ExecuteEarly = true, ok.Event.Action = MEA_GoToSlide, ok.Event.SlideIndex = 2;
  sl.Objects = {key, ok};
  w.AddSlide(sl);
  for (int i = 0; i < 2; ++i) {
    WSlide other;
    other.CountFrames = 50;
    w.AddSlide(other);
  }
  PlayerSession s(w);
  s.RunTo(3);
  s.Host.KeyDown(65, {});
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);
  s.Run(1);
  EXPECT_EQ(s.P().IndexSlideActive(), 2);
}

TEST(Answers, TypedTextIsJudgedOnEnter) {
  WObject text = Obj(MOT_TextArea, 1, 10, 10, 40, 12, 0, 0);
  text.Text = "Next";
  text.MaxAttempts = 5;
  PlayerSession s(StopMovie(text));
  s.RunTo(3);
  ASSERT_EQ(s.ActiveSlideHandles(), std::vector<uint32_t>{1});
  auto* area = dynamic_cast<TMovieObjTextArea*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(1));
  ASSERT_NE(area, nullptr);
  ASSERT_NE(area->Edit(), nullptr);
  TVirtualEdit* edit = s.Platform.FocusedEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Left(), 10);
  EXPECT_EQ(edit->Width(), 40);
  for (const char* typed : {"Next ", "nexT"}) {
    edit = s.Platform.FocusedEdit();
    ASSERT_NE(edit, nullptr);
    edit->SetText(typed);
    auto fn = edit->OnKeyPress;
    fn(*edit, U'\r');
    s.Run(5);
  }
  std::vector<bool> verdicts;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::Answer) verdicts.push_back(n.N.Correct);
  EXPECT_EQ(verdicts, (std::vector<bool>{false, true}));
  s.Run(20);
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
  EXPECT_EQ(s.Platform.FocusedEdit(), nullptr);  // the field went with the area
}

// A 200x100 movie with one check/radio strip of 80x10, for the quizzes.
TMovieWriter QuizMovie(uint8_t nScoringType = 0) {
  WHeader h;
  h.Width = 200, h.Height = 100, h.ScoringType = nScoringType;
  TMovieWriter w(h);
  w.AddChkRadImages({tvw::WChkRadImage{80, 10, tvw::PackedSolid32(80, 10, 0xFF000000)}});
  return w;
}

TEST(Answers, SingleChoiceQuiz) {
  TMovieWriter w = QuizMovie(1);
  WSlide sl;
  sl.CountFrames = 30;
  for (uint32_t i = 0; i < 3; ++i) {
    WObject a = Obj(MOT_QuizAnswer, 10 + i, 0, int16_t(20 * i), 100, 16, 0, 30);
    a.HandleMasterObject = 20;
    a.Correct = i == 0;
    a.ChkRadImageLocations = {{2, 2}};
    sl.Objects.push_back(a);
  }
  WObject button = Obj(MOT_QuizButton, 20, 150, 80, 40, 16, 0, 30);
  button.HandlesConnectionPartners = {10, 11, 12};
  button.QuizAnswerKind = MQK_RadioBoxes;
  button.QuizType = MQT_Choice;
  button.Weight = 3;
  sl.Objects.push_back(button);
  w.AddSlide(sl);
  PlayerSession s(w);
  s.RunTo(2);
  auto answer = [&](int i) {
    return dynamic_cast<TMovieObjQuizAnswer*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(10 + i));
  };
  auto click = [&](int x, int y) {
    s.Click(x, y);
    s.Wait(300);
  };
  click(50, 5);    // A
  click(50, 25);   // B unchecks A
  EXPECT_EQ(answer(0)->IndexCheck(), -1);
  EXPECT_EQ(answer(1)->IndexCheck(), 0);
  click(50, 25);   // B again: nothing checked
  EXPECT_EQ(answer(1)->IndexCheck(), -1);
  click(50, 5);    // A
  s.Move(160, 85);
  EXPECT_EQ(s.Cursor, crHandPoint);
  click(160, 85);  // submit
  ASSERT_FALSE(s.Notices.empty());
  EXPECT_TRUE(s.Notices.back().N.Correct);
  EXPECT_EQ(s.P().ScoreRaw(), 3);
}

TEST(Answers, WithSeveralKeyAreasTheExpectedKeyAnswersItsOwn) {
  WObject save = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 2, 3);
  save.KeyCode = 83, save.KeyFlagCtrl = true, save.MaxAttempts = 9;
  WObject a = Obj(MOT_KeyArea, 2, 0, 0, 0, 0, 2, 3);
  a.KeyCode = 65, a.MaxAttempts = 9;
  PlayerSession s(OneSlide({save, a}, 30));
  s.RunTo(3);
  s.Host.KeyDown(66, {});  // expected by neither: wrong for the first
  s.Host.KeyDown(65, {});  // right for the second
  std::vector<std::pair<uint32_t, bool>> got;
  for (const auto& n : s.Notices) got.push_back({n.N.Handle, n.N.Correct});
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, bool>>{{1, false}, {2, true}}));
}

TEST(Answers, WithoutMessagesTheLearnerIsNeverStuck) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 2, 3);
  key.KeyCode = 65, key.MaxAttempts = 2;
  const TMovieWriter w = OneSlide({key}, 30);
  PlayerSession s(w);
  s.RunTo(4);
  s.Host.KeyDown(66, {});
  s.Run(3);
  EXPECT_LE(s.P().IndexFrameActive(), 4);  // one attempt left: still holding
  s.Host.KeyDown(66, {});                   // attempts used up: goes on
  EXPECT_EQ(s.P().IndexFrameActive(), 5);
  PlayerSession r(w);
  r.RunTo(4);
  r.Host.KeyDown(65, {});                   // right: goes on
  EXPECT_EQ(r.P().IndexFrameActive(), 5);
}

TEST(Answers, PauseButtonsAndShapesJumpToTheRightFrame) {
  WObject pause = Obj(MOT_PauseButton, 1, 0, 0, 20, 20, 2, 3);  // holds at frames 2-4
  pause.Image = tvw::PackedSolid32(20, 20, 0xFF0000FF);
  pause.Event.Action = MEA_Empty;
  WObject area = Obj(MOT_ClickArea, 2, 30, 0, 10, 10, 20, 5);  // holds at 20-24
  WObject area2 = Obj(MOT_ClickArea, 3, 30, 0, 10, 10, 20, 7);
  WObject shape = Obj(MOT_Shape, 4, 50, 0, 20, 20, 10, 40);
  shape.FigureForm = MFF_Rectangle, shape.ColorBk = 0xFF0000;
  shape.Event.Action = MEA_OpenURL, shape.Event.URL = "https://example.com/";
  PlayerSession s(OneSlide({pause, area, area2, shape}, 60, 100, 60));
  s.RunTo(8);
  EXPECT_LE(s.P().IndexFrameActive(), 4);
  s.Move(5, 5);
  EXPECT_EQ(s.Cursor, crHandPoint);
  s.Click(5, 5);
  s.Wait(300);
  EXPECT_EQ(s.P().IndexFrameActive(), 5);  // the frame after the button
  s.RunTo(30);
  ASSERT_GE(s.P().IndexFrameActive(), 20);
  s.Click(55, 5);
  s.Wait(300);
  EXPECT_EQ(s.P().IndexFrameActive(), 27);  // past every stop object: 20 + 7
  // The shape's event replaced the slide's: it runs when the slide ends.
  EXPECT_TRUE(s.Platform.OpenedURLs().empty());
  s.Run(40);
  EXPECT_EQ(s.Platform.OpenedURLs(), std::vector<std::string>{"https://example.com/"});
}

TEST(Answers, MultipleChoiceRatingAndOtherQuizzes) {
  struct Case {
    uint8_t type;
    std::vector<bool> correct;
    std::vector<std::vector<std::pair<int, int>>> clicks;  // per step, points clicked before submitting
    bool expected;
  };
  // Answers lie at y = 0, 20, 40; boxes 10 x 10 at x 2 and (for rating) x 20.
  const Case cases[] = {
      {MQT_Choice, {true, false, true}, {{{5, 5}, {5, 45}}}, true},
      {MQT_Choice, {true, false, true}, {{{5, 5}}}, false},
      {MQT_Choice, {true, false, true}, {{{5, 5}, {5, 25}, {5, 45}}}, false},
      {MQT_Rating, {false, false, false}, {{{5, 5}, {25, 25}, {5, 45}}}, true},
      {MQT_Rating, {false, false, false}, {{{5, 5}, {25, 25}}}, false},
      // a click beside the boxes unchecks
      {MQT_Rating, {false, false, false}, {{{5, 5}, {25, 25}, {5, 45}, {60, 45}}}, false},
      {7, {false, false, false}, {{}}, true},
  };
  for (const Case& c : cases) {
    TMovieWriter w = QuizMovie();
    WSlide sl;
    sl.CountFrames = 30;
    for (uint32_t i = 0; i < 3; ++i) {
      WObject a = Obj(MOT_QuizAnswer, 10 + i, 0, int16_t(20 * i), 100, 16, 0, 30);
      a.HandleMasterObject = 20;
      a.Correct = c.correct[i];
      a.ChkRadImageLocations = {{2, 2}, {20, 2}};
      sl.Objects.push_back(a);
    }
    WObject button = Obj(MOT_QuizButton, 20, 150, 80, 40, 16, 0, 30);
    button.HandlesConnectionPartners = {10, 11, 12, 99};  // 99 names nothing
    button.QuizType = c.type;
    button.MaxAttempts = 5;
    sl.Objects.push_back(button);
    w.AddSlide(sl);
    PlayerSession s(w);
    s.RunTo(2);
    for (const auto& [x, y] : c.clicks[0]) {
      s.Click(x, y);
      s.Wait(300);
    }
    s.Click(160, 85);
    s.Wait(300);
    ASSERT_EQ(s.Notices.size(), 1u) << int(c.type);
    EXPECT_EQ(s.Notices[0].N.Correct, c.expected) << int(c.type) << " " << c.clicks[0].size();
  }
}

// A right button released at the far ends of the coordinates (a script of
// the render tool can name any point) while the mouse was last over a
// rating answer: the click lies beside its boxes and unchecks it, as a
// click beside them does.
TEST(Answers, RatingClickAtTheEndsOfTheCoordinatesLiesBesideTheBoxes) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  for (const TPt far : {TPt{kMin, 15}, TPt{15, kMin}, TPt{kMax, 15}, TPt{kMin, kMax}}) {
    SCOPED_TRACE(testing::Message() << far.X << ", " << far.Y);
    TMovieWriter w = QuizMovie();
    WSlide sl;
    sl.CountFrames = 30;
    WObject a = Obj(MOT_QuizAnswer, 10, 10, 10, 100, 16, 0, 30);
    a.HandleMasterObject = 20;
    a.ChkRadImageLocations = {{2, 2}, {20, 2}};
    WObject button = Obj(MOT_QuizButton, 20, 150, 80, 40, 16, 0, 30);
    button.HandlesConnectionPartners = {10};
    button.QuizType = MQT_Rating;
    sl.Objects = {a, button};
    w.AddSlide(sl);
    PlayerSession s(w);
    s.RunTo(2);
    s.Click(15, 15);  // the first box
    s.Wait(300);
    auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(s.P().SlideActive()->GetObjectByHandle(10));
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->IndexCheck(), 0);
    s.Host.MouseDown(TMouseButton::mbRight, {}, far);
    s.Host.MouseUp(TMouseButton::mbRight, {}, far);
    EXPECT_EQ(answer->IndexCheck(), -1);
    EXPECT_TRUE(s.Notices.empty());
  }
}

namespace {

// Two slides: slide 0 of `frames` frames whose event goes to slide 1, which
// plays 100 frames.
struct WEventKind {
  uint8_t Action;
  int32_t SlideIndex;
  std::string URL;
};

TMovieWriter TwoSlides(std::vector<WObject> objects, int32_t frames, WEventKind event = {MEA_GoToSlide, 1, ""}) {
  WHeader h;
  h.Width = 100, h.Height = 60;
  TMovieWriter w(h);
  WSlide s;
  s.CountFrames = frames;
  s.Event.Action = event.Action, s.Event.SlideIndex = event.SlideIndex, s.Event.URL = event.URL;
  s.Objects = std::move(objects);
  w.AddSlide(s);
  WSlide next;
  next.CountFrames = 100;
  w.AddSlide(next);
  return w;
}

}  // namespace

// Ranges that reach the last 32-bit frame: one past them must not wrap
// around to a negative frame, it ends the slide.
TEST(Answers, OnePastAnObjectAtTheLastFrameEndsTheSlide) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* What;
    std::vector<WObject> Objects;
    bool ClickAt5;
    uint8_t Key;  // 0: no key
  };
  WObject pause = Obj(MOT_PauseButton, 1, 0, 0, 20, 20, 1, kMax);
  pause.Event.Action = MEA_GoToSlide, pause.Event.SlideIndex = 1;
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 1, kMax);
  key.KeyCode = 65;
  WObject shape = Obj(MOT_Shape, 2, 0, 0, 20, 20, 0, 40);
  shape.FigureForm = MFF_Rectangle, shape.ColorBk = 0xFF0000;
  shape.Event.Action = MEA_GoToSlide, shape.Event.SlideIndex = 1;
  WObject keyFrom2 = key;
  keyFrom2.FrameFirst = 2;
  WObject keyWithMessage = keyFrom2;
  keyWithMessage.HandleSuccessMessage = 2;
  const Case cases[] = {
      {"a pause button clicked", {pause}, true, 0},
      {"a shape clicked while a stop object lasts to the end", {key, shape}, true, 0},
      {"a stop object answered, its success message played",
       {keyWithMessage, Message(MOT_SuccessMessage, 2, 1, 3)},
       false,
       65},
      {"a stop object answered without a message", {keyFrom2}, false, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PlayerSession s(TwoSlides(c.Objects, 60));
    s.RunTo(4);
    if (c.ClickAt5) {
      s.Click(5, 5);
      s.Wait(300);
    } else {
      s.Host.KeyDown(c.Key, {});
    }
    s.Run(6);
    EXPECT_EQ(s.P().IndexSlideActive(), 1);
    EXPECT_GE(s.P().IndexFrameActive(), 0);
  }
}

// Leaving the slide while a message shows ends the message where it is: the
// slide does not finish and its event is not carried out; a wrong answer
// counts as an attempt.
TEST(Answers, LeavingTheSlideDuringAMessageNeitherFinishesItNorRunsItsEvent) {
  struct Leave {
    const char* What;
    std::function<void(PlayerSession&)> Do;
  };
  const Leave leaves[] = {
      {"pause", [](PlayerSession& s) { s.P().Pause(); }},
      {"stop", [](PlayerSession& s) { s.P().Stop(); }},
      {"slider drag", [](PlayerSession& s) { s.P().DoPSSliderBarStartDrag(); }},
      {"window closed", [](PlayerSession& s) { s.Host.CloseQuery(); }},
  };
  const WEventKind events[] = {{MEA_GoToSlide, 1, ""}, {MEA_OpenURL, 0, "https://example.com/"}, {MEA_Close, 0, ""}};
  // The key area holds on the slide's last frames (18-20), so going on after
  // it would finish the slide at once.
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 18, 3);
  key.KeyCode = 65, key.MaxAttempts = 3, key.HandleSuccessMessage = 2, key.HandlesErrorMessages = {3};
  for (const Leave& leave : leaves)
    for (const WEventKind& event : events)
      for (bool right : {true, false}) {
        SCOPED_TRACE(std::string(leave.What) + ", event " + std::to_string(event.Action) +
                     (right ? ", right answer" : ", wrong answer"));
        PlayerSession s(
            TwoSlides({key, Message(MOT_SuccessMessage, 2, 1, 5), Message(MOT_ErrorMessage, 3, 1, 5)}, 20, event));
        s.RunTo(20);
        s.Host.KeyDown(right ? 65 : 66, {});
        ASSERT_EQ(s.P().HandleScopeMasterActive(), right ? 2u : 3u);
        s.Run(2);
        leave.Do(s);
        EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);
        EXPECT_EQ(s.P().IndexSlideActive(), -1);
        EXPECT_TRUE(s.Platform.OpenedURLs().empty());
        int closes = 0;
        for (const auto& n : s.Notices) closes += n.N.Type == TPlayerNotice::Kind::Close;
        EXPECT_EQ(closes, 0);
        if (s.P().Paused()) {
          EXPECT_EQ(s.P().IndexSlideToPlay(), 0);
        }
        for (uint32_t h : {1u, 2u, 3u}) EXPECT_FALSE(s.P().Movie()->GetSlide(0)->GetObjectByHandle(h)->Active()) << h;
        auto* area = dynamic_cast<TMovieObjKeyArea*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(1));
        EXPECT_EQ(area->GetAttempts(), right ? 0 : 1);
      }
}

// A message lasting as long as its slide goes on its scope's last tick like
// any other, and objects of its scope that outlast it go when the scope ends:
// the next message shows alone.
TEST(Answers, AMessageAsLongAsItsSlideGoesWhenItsScopeEnds) {
  WHeader h;
  h.Width = 64, h.Height = 48;
  TMovieWriter w(h);
  WSlide s;
  s.CountFrames = 20;
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 2, 3);
  key.KeyCode = 65, key.MaxAttempts = 9, key.HandlesErrorMessages = {3, 4};
  WObject note = Obj(MOT_Note, 5, 0, 0, 4, 4, 0, 40);
  note.Image = tvw::PackedSolid32(4, 4, 0xFFFF0000);
  s.Objects = {key, Message(MOT_ErrorMessage, 3, 1, 20), Message(MOT_ErrorMessage, 4, 1, 20), note};
  s.ScopeMasters = {{3, 5}};
  w.AddSlide(s);
  PlayerSession p(w);
  p.RunTo(4);
  p.Host.KeyDown(66, {});
  ASSERT_EQ(p.P().HandleScopeMasterActive(), 3u);
  EXPECT_EQ(p.ActiveSlideHandles(), (std::vector<uint32_t>{3, 5}));
  p.Run(20);  // frames 1-20 of the scope: on frame 20 the message is gone
  EXPECT_EQ(p.ActiveSlideHandles(), std::vector<uint32_t>{5});
  p.Run(1);  // the scope ends
  EXPECT_EQ(p.P().HandleScopeMasterActive(), 0u);
  TMovieSlide* slide = p.P().Movie()->GetSlide(0);
  EXPECT_FALSE(slide->GetObjectByHandle(3)->Active());
  EXPECT_FALSE(slide->GetObjectByHandle(5)->Active());
  p.Host.KeyDown(66, {});
  ASSERT_EQ(p.P().HandleScopeMasterActive(), 4u);
  EXPECT_EQ(p.ActiveSlideHandles(), std::vector<uint32_t>{4});
}

// A pause button whose event is empty releases the movie and leaves the
// slide's own event to run: play goes on to the next slide.
TEST(Answers, APauseButtonWithAnEmptyEventKeepsTheSlidesEvent) {
  WObject pause = Obj(MOT_PauseButton, 1, 0, 0, 20, 20, 2, 3);
  pause.Event.Action = MEA_Empty;
  PlayerSession s(TwoSlides({pause}, 10));
  s.RunTo(4);
  s.Click(5, 5);
  s.Wait(300);
  EXPECT_EQ(s.P().IndexFrameActive(), 5);
  s.Run(10);
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
}

namespace {

int CountNotices(const PlayerSession& s, TPlayerNotice::Kind kind) {
  return int(std::count_if(s.Notices.begin(), s.Notices.end(), [&](const auto& n) { return n.N.Type == kind; }));
}

}  // namespace

// A stop object that reaches past its slide's end: after a wrong answer with
// attempts left its frames replay from its first frame; the slide does not
// end under the learner.
TEST(Answers, AWrongAnswerReplaysAStopObjectThatReachesPastItsSlide) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 5, 10);  // frames 5-14 of a 10-frame slide
  key.KeyCode = 65, key.MaxAttempts = 3, key.HandlesErrorMessages = {3};
  PlayerSession s(TwoSlides({key, Message(MOT_ErrorMessage, 3, 1, 3)}, 10));
  s.RunTo(8);
  s.Host.KeyDown(66, {});
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 3u);
  s.Run(4);  // the message's frames 0-3, then the scope ends
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);
  EXPECT_EQ(s.P().IndexSlideActive(), 0);
  EXPECT_EQ(s.P().IndexFrameActive(), 5);
  s.Host.KeyDown(65, {});
  s.Run(2);
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
}

// An early address of a message or a shape opens once, and the slide's own
// go-to still ends the slide.
TEST(Answers, AnEarlyAddressOfAMessageOrAShapeKeepsTheSlidesEvent) {
  tvw::WEvent early;
  early.ExecuteEarly = true, early.Action = MEA_OpenURL, early.URL = "https://example.com/";
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 2, 3);
  key.KeyCode = 65, key.HandlesErrorMessages = {3};
  WObject wrong = Message(MOT_ErrorMessage, 3, 1, 3);
  wrong.Event = early;
  WObject shape = Obj(MOT_Shape, 4, 0, 0, 20, 20, 0, 10);
  shape.FigureForm = MFF_Rectangle, shape.ColorBk = 0xFF0000;
  shape.Event = early;
  struct Case {
    const char* What;
    std::vector<WObject> Objects;
    std::function<void(PlayerSession&)> Act;
  };
  const Case cases[] = {
      {"an error message",
       {key, wrong},
       [](PlayerSession& s) {
         s.Host.KeyDown(66, {});  // wrong: the address opens, the key area holds on
         s.Host.KeyDown(65, {});
       }},
      {"a shape",
       {shape},
       [](PlayerSession& s) {
         s.Click(5, 5);
         s.Wait(300);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PlayerSession s(TwoSlides(c.Objects, 10));
    s.RunTo(3);
    c.Act(s);
    EXPECT_EQ(CountNotices(s, TPlayerNotice::Kind::URL), 1);
    s.Run(15);
    EXPECT_EQ(s.P().IndexSlideActive(), 1) << "the slide's go-to was carried out";
    EXPECT_EQ(CountNotices(s, TPlayerNotice::Kind::URL), 1) << "the address opened once";
  }
}

// A message handle of 0 names no message: a wrong answer then shows none and
// play goes on after the stop object; nothing of the slide stays on the next
// (a "scope 0" read as the main scope kept the key area, which then held
// the next slide at its own frames).
TEST(Answers, AnErrorMessageHandleOfZeroIsNoMessage) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 0, 6);
  key.KeyCode = 65, key.HandlesErrorMessages = {0};
  WObject zero = Message(MOT_ErrorMessage, 0, 1, 3);
  PlayerSession s(TwoSlides({key, zero}, 10));
  s.RunTo(3);
  s.Host.KeyDown(66, {});
  s.Run(30);
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
  EXPECT_GT(s.P().IndexFrameActive(), 20);
  EXPECT_TRUE(s.ActiveSlideHandles().empty());
  for (const auto& obj : s.P().Movie()->GetSlide(0)->ListObjects()) EXPECT_FALSE(obj->Active()) << obj->Handle();
}

// Another object of the slide with the success message's handle, listed
// first: the message's scope still ends as a success's, and play goes on.
TEST(Answers, ADuplicateHandleDoesNotTurnASuccessIntoAnAttempt) {
  WObject key = Obj(MOT_KeyArea, 1, 0, 0, 0, 0, 2, 3);
  key.KeyCode = 65, key.MaxAttempts = 3, key.HandleSuccessMessage = 2;
  WObject twin = Obj(MOT_Note, 2, 50, 0, 4, 4, 15, 2);
  twin.Image = tvw::PackedSolid32(4, 4, 0xFF00FF00);
  PlayerSession s(TwoSlides({twin, key, Message(MOT_SuccessMessage, 2, 1, 3)}, 20));
  s.RunTo(4);
  s.Host.KeyDown(65, {});
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 2u);
  s.Run(4);
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 0u);
  EXPECT_GT(s.P().IndexFrameActive(), 4) << "play went on after the key area";
  auto* stop = dynamic_cast<TMovieObjKeyArea*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(1));
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->GetAttempts(), 0);
}
