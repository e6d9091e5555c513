// The session the host keeps for both front ends: every answer, the score
// that counts each stop object once beside the player's raw score, passed or
// failed, the results text, and the place kept to resume a movie left
// before its end.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "loader/UPSTags.h"
#include "player/UMovieKey.h"
#include "player/UResume.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/ToolRun.h"
#include "tools/URender.h"

using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WObject;

namespace {

constexpr uint16_t kVkS = 83;
constexpr TShiftState kCtrl{.Shift = false, .Alt = false, .Ctrl = true};

WObject Obj(uint16_t code, uint32_t handle, int32_t first, int32_t count) {
  WObject o;
  o.Code = code, o.Handle = handle;
  o.Left = 40, o.Top = 0, o.Width = 8, o.Height = 8;
  o.FrameFirst = first, o.CountFrames = count;
  if (code != MOT_KeyArea) o.Image = tvw::PackedSolid32(8, 8, 0xFFC0C0C0);
  return o;
}

// Two slides; the first holds at a key area (Ctrl+S, frames 2-4, one attempt)
// worth nWeight, with a success and an error message of 3 frames. The second
// slide's event goes to nAfter: past the end (the movie ends after it), or
// back to the first.
TMovieWriter ScoredMovie(uint8_t nScoring, int32_t nSuccess, int32_t nWeight, uint16_t nAfter = 2) {
  tvw::WHeader h;
  h.Width = 64, h.Height = 48, h.ScoringType = nScoring;
  h.Weights = nScoring != 0;
  h.ScoringWeightSuccess = nSuccess, h.ScoringWeightTotal = nScoring ? 10 : 0;
  TMovieWriter w(h);
  tvw::WSlide s;
  s.CountFrames = 20;
  s.Event.Action = MEA_GoToSlide, s.Event.SlideIndex = 1;
  WObject key = Obj(MOT_KeyArea, 1, 2, 3);
  key.KeyCode = kVkS, key.KeyFlagCtrl = true, key.MaxAttempts = 1, key.Weight = nWeight;
  key.HandleSuccessMessage = 2, key.HandlesErrorMessages = {3};
  WObject ok = Obj(MOT_SuccessMessage, 2, 0, 3), err = Obj(MOT_ErrorMessage, 3, 0, 3);
  ok.HandleStopObject = err.HandleStopObject = 1;
  s.Objects = {key, ok, err};
  w.AddSlide(s);
  tvw::WSlide last;
  last.CountFrames = 5;
  last.Event.Action = MEA_GoToSlide, last.Event.SlideIndex = nAfter;
  w.AddSlide(last);
  return w;
}

QJsonObject Json(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

// The demo played through the host as render plays it, with the learner's
// script; scripted events from a tick on may be shifted to other ticks.
struct DemoRun {
  explicit DemoRun(const std::string& sMovie, TStartOptions options = {}) : Host(Platform) {
    options.MovieFile = sMovie;
    Problem = Host.Start(std::string(), options);
    std::string error;
    EXPECT_TRUE(LoadRenderScript(std::string(TV_DEMO_DIR) + "/walkthrough.script", Script, error)) << error;
  }
  // Script lines meant for tick nFrom and later come nShift ticks later (earlier when negative); earlier ones go.
  void ShiftScript(int64_t nFrom, int64_t nShift) {
    std::erase_if(Script, [&](const TScriptEvent& ev) { return ev.Tick < nFrom; });
    for (TScriptEvent& ev : Script) ev.Tick += nShift;
  }
  void RunTo(int64_t k) {
    while (Tick < k) {
      ++Tick;
      Platform.AdvanceTo(Tick * kFramePeriodMs);
      for (; Next < Script.size() && Script[Next].Tick <= Tick; ++Next) ApplyScriptEvent(Host, Platform, Script[Next]);
      if (Platform.ClockRunning()) Host.FrameTick();
      if (Host.Player().IndexSlideActive() >= 0 && SlideStart.size() <= size_t(Host.Player().IndexSlideActive()))
        SlideStart.resize(Host.Player().IndexSlideActive() + 1, -1);
      if (Host.Player().IndexSlideActive() >= 0 && SlideStart[Host.Player().IndexSlideActive()] < 0)
        SlideStart[Host.Player().IndexSlideActive()] = Tick;
    }
  }
  TVirtualPlatform Platform;
  TPlayerHost Host;
  std::string Problem;
  std::vector<TScriptEvent> Script;
  size_t Next = 0;
  int64_t Tick = 0;
  std::vector<int64_t> SlideStart;  // the tick each slide first started on
};

// The answers of the demo walked through right: File, the name, Ctrl+S, the
// quiz (worth 2), at the virtual milliseconds the script gives them.
const std::vector<TSessionAnswer> kDemoAnswers = {
    {7, true, 4800, 1, 0}, {18, true, 11250, 1, 2}, {31, true, 20100, 1, 5}, {34, true, 22650, 2, 6}};

// Every test's settings go to a folder of its own.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tutorvane-config-XXXXXX";
    FDir = mkdtemp(dir);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old;
    setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
  }
  void TearDown() override {
    if (FOld) setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
  }
  // A copy of the demo of the test's own, to change or keep.
  std::string DemoCopy(const std::string& name = "demo.udm") {
    const std::string path = FDir + "/" + name;
    std::filesystem::copy_file(TV_DEMO_MOVIE, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // Plays the demo with the script up to the third slide's wait (File
  // clicked, one point) and closes the window there.
  void LeaveDemoOnSlide3(const std::string& movie) {
    DemoRun run(movie, TStartOptions{.RememberPlace = true});
    run.RunTo(365);
    ASSERT_EQ(run.Host.Player().IndexSlideActive(), 2);
    ASSERT_EQ(run.Host.Session().Score(), 1);
    run.Host.CloseQuery();
  }
  std::string FDir;
  std::optional<std::string> FOld;
};

}  // namespace

// The demo walked through: its results as the dialog shows them, in the
// demo's own scoring texts, and the session's JSON.
TEST(Session, DemoRunResultsAndText) {
  DemoRun run(TV_DEMO_MOVIE);
  ASSERT_EQ(run.Problem, "");
  run.RunTo(900);
  const TPlayerHost& host = run.Host;
  EXPECT_TRUE(host.AtMovieEnd());
  EXPECT_EQ(host.Session().Answers(), kDemoAnswers);
  EXPECT_EQ(host.Session().Score(), 5);
  EXPECT_EQ(host.Session().EndedMs(), 856 * 30);  // the pause on the last slide
  const TResultsText text = host.SessionResultsText();
  EXPECT_EQ(text.Title, "Saving a report: your results");
  EXPECT_EQ(text.Button, "Close");
  EXPECT_EQ(text.Body(), "How you did\nPoints: 5 / 5\nPassed - well done!\nTime taken: 0:25\n");

  const QJsonObject j = Json(run.Host.SessionResultsJson());
  EXPECT_EQ(j["movie"].toString().toStdString(), TV_DEMO_MOVIE);
  EXPECT_EQ(j["sha256"].toString().toStdString(), MovieKeyNow(TV_DEMO_MOVIE));
  EXPECT_EQ(j["score"].toInt(), 5);
  EXPECT_EQ(j["score_total"].toInt(), 5);
  EXPECT_EQ(j["score_to_pass"].toInt(), 4);
  EXPECT_EQ(j["passed"], QJsonValue(true));
  EXPECT_EQ(j["finished"], QJsonValue(true));
  EXPECT_EQ(j["slide"].toInt(), 6);
  EXPECT_EQ(j["time_spent"].toInteger(), 856 * 30);
  EXPECT_EQ(j["answers"].toArray().size(), 4);
}

// Each right answer shows its own message, so the demo's raw score ends
// where the session's does; the session keeps its total when play pauses
// and continues, the raw score starts again.
TEST(Session, RawScoreRestartsTheSessionTotalStays) {
  DemoRun run(TV_DEMO_MOVIE);
  run.RunTo(900);
  TPlayer& p = run.Host.Player();
  EXPECT_EQ(p.ScoreRaw(), 5);
  p.DoPSPanelAction(PSC_FirstSlide, 0, std::string());
  p.DoPSPanelAction(PSC_Play, 0, std::string());
  run.RunTo(905);
  EXPECT_EQ(p.ScoreRaw(), 0);
  EXPECT_EQ(run.Host.Session().Score(), 5);
  EXPECT_FALSE(run.Host.AtMovieEnd());
}

// passed is the score against ScoringWeightSuccess, and nothing at all for a
// movie that does not score.
TEST(Session, PassedFailedOrNull) {
  struct Case {
    uint8_t scoring;
    int32_t success, weight;
    bool right;
    std::optional<bool> passed;
    int32_t score;
    const char* verdict;
  };
  const Case cases[] = {
      {1, 7, 7, true, true, 7, "Passed"},     // exactly the pass mark
      {1, 8, 7, true, false, 7, "Failed"},    // one short
      {1, 7, 7, false, false, 0, "Failed"},   // the one attempt wrong
      {1, 0, 7, false, true, 0, "Passed"},    // nothing to reach
      {0, 0, 7, true, std::nullopt, 0, ""},   // no scoring: no weights in the file either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scoring " << int(c.scoring) << ", pass mark " << c.success << ", "
                                    << (c.right ? "right" : "wrong"));
    PlayerSession s(ScoredMovie(c.scoring, c.success, c.weight));
    s.RunTo(4);
    s.Host.KeyDown(c.right ? kVkS : 65, kCtrl);
    s.RunTo(60);
    EXPECT_TRUE(s.Host.AtMovieEnd());
    EXPECT_EQ(s.Host.Session().Score(), c.score);
    const QJsonObject j = Json(s.Host.SessionResultsJson());
    EXPECT_EQ(j["score"].toInt(), c.score);
    EXPECT_EQ(j["passed"], c.passed ? QJsonValue(*c.passed) : QJsonValue(QJsonValue::Null));
    ASSERT_EQ(j["answers"].toArray().size(), 1);
    EXPECT_EQ(j["answers"][0]["correct"].toBool(), c.right);
    EXPECT_EQ(s.Host.SessionResultsText().Verdict, c.verdict);
  }
}

// A stop object's right answer counts once in the session: given again when
// the movie comes back to it, and again after the learner went back to it.
// The raw score counts as the player always has.
TEST(Session, ARightAnswerGivenTwiceCountsOnce) {
  PlayerSession s(ScoredMovie(1, 7, 7, 0));
  s.RunTo(4);
  s.Host.KeyDown(kVkS, kCtrl);
  s.RunTo(40);  // the second slide goes back to the first, which holds again
  ASSERT_EQ(s.P().IndexSlideActive(), 0);
  s.Host.KeyDown(kVkS, kCtrl);
  EXPECT_EQ(s.P().ScoreRaw(), 14);
  EXPECT_EQ(s.Host.Session().Score(), 7);
  // Back to the first slide and answered again: the raw score starts afresh.
  s.Run(5);
  s.P().DoPSPanelAction(PSC_FirstSlide, 0, std::string());
  s.P().DoPSPanelAction(PSC_Play, 0, std::string());
  s.Run(4);
  s.Host.KeyDown(kVkS, kCtrl);
  EXPECT_EQ(s.P().ScoreRaw(), 7);
  EXPECT_EQ(s.Host.Session().Score(), 7);
  std::vector<int32_t> points;
  for (const TSessionAnswer& a : s.Host.Session().Answers()) points.push_back(a.Points);
  EXPECT_EQ(points, (std::vector<int32_t>{7, 0, 0}));
}

// Weights near the ends of their range: each sum stops at the end, in the
// raw score as in the session's.
TEST(Session, HugeWeightsStopAtTheEndsOfTheRange) {
  for (const int32_t weight : {2000000000, -2000000000}) {
    SCOPED_TRACE(weight);
    PlayerSession s(ScoredMovie(1, 7, weight, 0));
    s.RunTo(4);
    s.Host.KeyDown(kVkS, kCtrl);
    s.RunTo(40);
    ASSERT_EQ(s.P().IndexSlideActive(), 0);
    s.Host.KeyDown(kVkS, kCtrl);
    const int32_t end = weight > 0 ? INT32_MAX : INT32_MIN;
    EXPECT_EQ(s.P().ScoreRaw(), end);
    EXPECT_EQ(s.Host.Session().Score(), weight);
  }
}

TEST(Session, DurationsAndLabels) {
  EXPECT_EQ(FormatDuration(0), "0:00");
  EXPECT_EQ(FormatDuration(59999), "0:59");
  EXPECT_EQ(FormatDuration(61000), "1:01");
  EXPECT_EQ(FormatDuration(3600000 + 62000), "1:01:02");
  EXPECT_EQ(FormatDuration(-5), "0:00");
  // Empty texts are said in English; a label with its own colon keeps it.
  TMovie movie(nullptr, 10, 10, 1, 1, 0, 1, 3, 4);
  EXPECT_EQ(ResultsText(movie, 3, 1000).Body(), "Test result\nScore: 3 / 4\nPassed\nTotal time spent: 0:01\n");
  movie.StrScoringScore = "Your score: ";
  movie.StrScoringFailed = "Try again";
  EXPECT_EQ(ResultsText(movie, 2, 0).Score, "Your score: 2 / 4");
  EXPECT_EQ(ResultsText(movie, 2, 0).Verdict, "Try again");
}

// The demo left on its third slide is offered back there with the score so
// far; continuing plays that slide from its first frame with the answers
// given before, and the walk-through ends with the whole score.
TEST_F(Settings, LeftOnTheThirdSlideIsOfferedThere) {
  const std::string movie = DemoCopy();
  LeaveDemoOnSlide3(movie);
  EXPECT_TRUE(std::filesystem::exists(FDir + "/tutorvane/resume.json"));

  DemoRun first(movie);  // the walk-through once more, for where slide 3 starts
  first.RunTo(365);
  const int64_t slide3 = first.SlideStart.at(2);

  DemoRun run(movie, TStartOptions{.RememberPlace = true});
  ASSERT_TRUE(run.Host.ResumeOffer());
  const TSessionPlace& place = *run.Host.ResumeOffer();
  EXPECT_EQ(place.IndexSlide, 2);
  EXPECT_EQ(place.Score(), 1);
  EXPECT_EQ(place.Answers, (std::vector<TSessionAnswer>{kDemoAnswers[0]}));
  EXPECT_EQ(place.TimeSpentMs, 365 * 30);
  EXPECT_EQ(ResumeOfferText(place, 7), "You left this tutorial on slide 3 of 7, with a score of 1.");
  EXPECT_EQ(ResumeAcceptText(place), "Continue on slide 3");
  // An offer left alone goes when the movie is played to its end.
  {
    DemoRun ignored(movie, TStartOptions{.RememberPlace = true});
    ASSERT_TRUE(ignored.Host.ResumeOffer());
    ignored.RunTo(900);
    EXPECT_TRUE(ignored.Host.AtMovieEnd());
    EXPECT_FALSE(ignored.Host.ResumeOffer());
  }
  // Play starts as always, on the first slide, while the offer shows.
  run.RunTo(1);
  EXPECT_EQ(run.Host.Player().IndexSlideActive(), 0);
  run.Host.AcceptResume();
  EXPECT_FALSE(run.Host.ResumeOffer());
  run.RunTo(2);
  EXPECT_EQ(run.Host.Player().IndexSlideActive(), 2);
  EXPECT_EQ(run.Host.Player().IndexFrameActive(), 0);
  EXPECT_EQ(run.Host.Session().Score(), 1);
  run.ShiftScript(slide3, 2 - slide3);
  run.RunTo(900);
  EXPECT_TRUE(run.Host.AtMovieEnd());
  EXPECT_EQ(run.Host.Session().Score(), 5);
  const std::vector<TSessionAnswer>& answers = run.Host.Session().Answers();
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], kDemoAnswers[0]);
  // Later answers count on from the time spent before.
  EXPECT_EQ(answers[1].T, 365 * 30 + kDemoAnswers[1].T - (slide3 - 2) * 30);
  EXPECT_EQ(run.Host.SessionResultsText().Verdict, "Passed - well done!");
  // Finished: nothing is offered next time.
  run.Host.CloseQuery();
  DemoRun again(movie, TStartOptions{.RememberPlace = true});
  EXPECT_FALSE(again.Host.ResumeOffer());
}

// A movie is known by its bytes: a changed file starts afresh, and the place
// of the unchanged one is still kept.
TEST_F(Settings, AChangedMovieIsNotResumed) {
  const std::string movie = DemoCopy();
  LeaveDemoOnSlide3(movie);
  const std::string changed = DemoCopy("changed.udm");
  {
    // "Points" becomes "Pointz": one byte of the scoring texts.
    std::fstream f(changed, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("Points");
    ASSERT_NE(at, std::string::npos);
    f.seekp(std::streamoff(at + 5));
    f.put('z');
  }
  DemoRun other(changed, TStartOptions{.RememberPlace = true});
  ASSERT_EQ(other.Problem, "");
  EXPECT_FALSE(other.Host.ResumeOffer());
  other.Host.CloseQuery();  // left on the first slide having done nothing: nothing kept
  DemoRun same(movie, TStartOptions{.RememberPlace = true});
  ASSERT_TRUE(same.Host.ResumeOffer());
  EXPECT_EQ(same.Host.ResumeOffer()->IndexSlide, 2);
}

// No offer with a start slide, in preview mode or with a results file, and
// such runs leave the kept place as it was.
TEST_F(Settings, NoOfferWithStartSlidePreviewOrResults) {
  const std::string movie = DemoCopy();
  LeaveDemoOnSlide3(movie);
  struct Case {
    const char* what;
    TStartOptions options;
  };
  TStartOptions slide0{.RememberPlace = true};
  ApplyCommandLineArgument("SLIDE_INDEX=0", slide0);
  TStartOptions slide5{.RememberPlace = true};
  ApplyCommandLineArgument("/slide_index=5", slide5);
  const Case cases[] = {
      {"SLIDE_INDEX=0", slide0},
      {"SLIDE_INDEX=5", slide5},
      {"PREVIEW", TStartOptions{.Preview = true, .RememberPlace = true}},
      {"--results", TStartOptions{.RememberPlace = true, .ResultsFile = FDir + "/results.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoRun run(movie, c.options);
    EXPECT_FALSE(run.Host.ResumeOffer());
    run.RunTo(30);
    run.Host.CloseQuery();
  }
  DemoRun run(movie, TStartOptions{.RememberPlace = true});
  ASSERT_TRUE(run.Host.ResumeOffer());
  EXPECT_EQ(run.Host.ResumeOffer()->IndexSlide, 2);
}

// An offer left alone by a learner who did nothing stays for next time, at
// once or after a while on the first slide; one declined goes.
TEST_F(Settings, AnOfferLeftAloneStaysADeclinedOneGoes) {
  const std::string movie = DemoCopy();
  LeaveDemoOnSlide3(movie);
  for (int64_t ticks : {0, 20}) {
    SCOPED_TRACE(ticks);
    DemoRun run(movie, TStartOptions{.RememberPlace = true});
    ASSERT_TRUE(run.Host.ResumeOffer());
    run.RunTo(ticks);
    run.Host.CloseQuery();
  }
  DemoRun next(movie, TStartOptions{.RememberPlace = true});
  ASSERT_TRUE(next.Host.ResumeOffer());
  EXPECT_EQ(next.Host.ResumeOffer()->IndexSlide, 2);
  next.Host.DeclineResume();
  next.RunTo(20);
  next.Host.CloseQuery();
  DemoRun last(movie, TStartOptions{.RememberPlace = true});
  EXPECT_FALSE(last.Host.ResumeOffer());
}

// The settings file may be anything: damaged, or with places out of range.
TEST_F(Settings, DamagedSettingsHoldNothing) {
  const std::string movie = DemoCopy();
  const std::string key = MovieKeyNow(movie);
  std::filesystem::create_directories(FDir + "/tutorvane");
  const std::string file = FDir + "/tutorvane/resume.json";
  const std::string entries[] = {
      "not json at all",
      "{\"movies\": {\"" + key + "\": {\"slide\": 99}}}",
      "{\"movies\": {\"" + key + "\": {\"slide\": -1}}}",
      "{\"movies\": {\"" + key + "\": {\"slide\": \"two\"}}}",
      "{\"movies\": {\"" + key + "\": 5}}",
      "{\"movies\": []}",
  };
  for (const std::string& text : entries) {
    SCOPED_TRACE(text);
    tvw::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    DemoRun run(movie, TStartOptions{.RememberPlace = true});
    EXPECT_FALSE(run.Host.ResumeOffer());
  }
  // Times beyond any sitting stop at a century, and play continues from them.
  {
    const std::string huge = "9223372036854775807";
    const std::string text = "{\"movies\": {\"" + key + "\": {\"slide\": 2, \"time_spent\": " + huge +
                             ", \"answers\": [{\"handle\": 3, \"correct\": true, \"t\": " + huge +
                             ", \"points\": 1}]}}}";
    tvw::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    DemoRun run(movie, TStartOptions{.RememberPlace = true});
    ASSERT_TRUE(run.Host.ResumeOffer());
    EXPECT_EQ(run.Host.ResumeOffer()->TimeSpentMs, TResumeStore::kMaxTimeMs);
    EXPECT_EQ(run.Host.ResumeOffer()->Answers.at(0).T, TResumeStore::kMaxTimeMs);
    run.RunTo(1);
    run.Host.AcceptResume();
    run.RunTo(40);
    EXPECT_EQ(run.Host.Session().TimeSpentBeforeMs(), TResumeStore::kMaxTimeMs);
    EXPECT_GT(run.Host.Session().TimeAt(run.Platform.NowMs()), TResumeStore::kMaxTimeMs);
  }
  // And a damaged file is put right by the next place kept.
  LeaveDemoOnSlide3(movie);
  DemoRun run(movie, TStartOptions{.RememberPlace = true});
  EXPECT_TRUE(run.Host.ResumeOffer());
}

// Continuing an earlier sitting after answers of this one: the earlier
// answers come first, this sitting's follow on its time, and a stop object
// answered right in both counts once.
TEST(Session, RestoreCountsEachStopObjectOnceAcrossSittings) {
  TSession s;
  s.Begin(1000);
  s.Answer(0, 5, true, 3, 1500);   // right here, and in the earlier sitting
  s.Answer(0, 6, false, 2, 1600);
  s.Restore(TSessionPlace{2, {{5, true, 100, 3, 0}, {7, true, 200, 4, 0}}, 10000});
  EXPECT_EQ(s.Answers(), (std::vector<TSessionAnswer>{
                             {5, true, 100, 3, 0}, {7, true, 200, 4, 0}, {5, true, 10500, 0, 0}, {6, false, 10600, 0, 0}}));
  EXPECT_EQ(s.Score(), 7);
  s.Answer(0, 6, true, 2, 2000);
  s.Answer(0, 7, true, 4, 2100);
  EXPECT_EQ(s.Answers()[4], (TSessionAnswer{6, true, 11000, 2, 0}));
  EXPECT_EQ(s.Answers()[5].Points, 0);
  EXPECT_EQ(s.Score(), 9);
  EXPECT_EQ(s.TimeAt(3000), 12000);
  EXPECT_EQ(s.FurthestSlide(), 2);
}

// Handles are numbered per slide: two slides whose stop objects share a
// handle are two stop objects, and each right answer counts. Every answer
// names its slide, in the results and in the places kept; a place kept
// before answers named their slide still loads.
TEST_F(Settings, StopObjectsOfDifferentSlidesSharingAHandleEachCount) {
  tvw::WHeader h;
  h.Width = 64, h.Height = 48, h.ScoringType = 1, h.Weights = true;
  h.ScoringWeightSuccess = 2, h.ScoringWeightTotal = 2;
  TMovieWriter w(h);
  for (int32_t i = 0; i < 2; ++i) {
    tvw::WSlide s;
    s.CountFrames = 20;
    s.Event.Action = MEA_GoToSlide, s.Event.SlideIndex = i + 1;
    WObject key = Obj(MOT_KeyArea, 1, 2, 3);
    key.KeyCode = kVkS, key.KeyFlagCtrl = true, key.Weight = 1, key.HandleSuccessMessage = 2;
    WObject ok = Obj(MOT_SuccessMessage, 2, 0, 3);
    ok.HandleStopObject = 1;
    s.Objects = {key, ok};
    w.AddSlide(s);
  }
  PlayerSession s(w);
  s.RunTo(4);
  s.Host.KeyDown(kVkS, kCtrl);
  s.RunTo(30);
  ASSERT_EQ(s.P().IndexSlideActive(), 1);
  s.Host.KeyDown(kVkS, kCtrl);
  s.RunTo(60);
  EXPECT_EQ(s.Host.Session().Score(), 2);
  EXPECT_EQ(s.Host.SessionResultsText().Score, "Score: 2 / 2");
  const QJsonArray answers = Json(s.Host.SessionResultsJson())["answers"].toArray();
  ASSERT_EQ(answers.size(), 2);
  for (qsizetype i = 0; i < 2; ++i) {
    EXPECT_EQ(answers[i]["slide"].toInt(-1), i);
    EXPECT_EQ(answers[i]["handle"].toInt(), 1);
    EXPECT_EQ(answers[i]["points"].toInt(), 1);
  }

  const std::string file = FDir + "/places.json";
  TResumeStore store(file);
  std::string error;
  const TSessionPlace place{1, s.Host.Session().Answers(), 900};
  ASSERT_TRUE(store.Remember("m", place, error)) << error;
  ASSERT_TRUE(store.Find("m"));
  EXPECT_EQ(store.Find("m")->Answers, place.Answers);
  const std::string old = R"({"movies": {"m": {"slide": 1, "time_spent": 900, "answers": [)"
                          R"({"handle": 1, "correct": true, "t": 100, "points": 1}]}}})";
  tvw::WriteBytes(file, std::vector<uint8_t>(old.begin(), old.end()));
  ASSERT_TRUE(store.Find("m"));
  EXPECT_EQ(store.Find("m")->Answers, (std::vector<TSessionAnswer>{{1, true, 100, 1, -1}}));
}

// A place is offered only on a slide the movie holds and plays: a header may
// announce more slides than the file has (a cut or damaged file), and going
// on at one of those would leave the movie standing still.
TEST_F(Settings, OnlyASlideTheMovieHoldsIsOffered) {
  tvw::WHeader h;
  h.Width = 64, h.Height = 48, h.SlidesTotal = 200;
  TMovieWriter w(h);
  for (int32_t i = 0; i < 3; ++i) {
    tvw::WSlide s;
    s.CountFrames = 10;
    s.Event.Action = MEA_GoToSlide, s.Event.SlideIndex = i + 1;
    w.AddSlide(s);
  }
  const std::string movie = FDir + "/three of 200.udm";
  w.WriteFile(movie);
  const std::string key = MovieKeyNow(movie);
  std::filesystem::create_directories(FDir + "/tutorvane");
  const struct {
    int32_t slide;
    bool offered;
  } cases[] = {{1, true}, {2, true}, {3, false}, {100, false}, {199, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slide);
    const std::string text = "{\"movies\": {\"" + key + "\": {\"slide\": " + std::to_string(c.slide) + "}}}";
    tvw::WriteBytes(FDir + "/tutorvane/resume.json", std::vector<uint8_t>(text.begin(), text.end()));
    DemoRun run(movie, TStartOptions{.RememberPlace = true});
    run.Script.clear();
    ASSERT_EQ(run.Problem, "");
    ASSERT_EQ(bool(run.Host.ResumeOffer()), c.offered);
    if (!c.offered) continue;
    run.RunTo(1);
    run.Host.AcceptResume();
    run.RunTo(3);
    EXPECT_EQ(run.Host.Player().IndexSlideActive(), c.slide);
    EXPECT_EQ(run.Host.Player().IndexFrameActive(), 1);
  }
}

namespace {

// A settings file of nCount places "m0", "m1", ..., place i saved at saved(i).
template <class Saved>
void WritePlaces(const std::string& file, int nCount, Saved saved) {
  std::string text = "{\"version\": 1, \"movies\": {";
  for (int i = 0; i < nCount; ++i)
    text += std::string(i ? ", " : "") + "\"m" + std::to_string(i) + "\": {\"slide\": 1, \"time_spent\": 5, " +
            "\"saved\": " + std::to_string(saved(i)) + ", \"answers\": []}";
  text += "}}";
  tvw::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::set<std::string> KeptKeys(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> keys;
  for (const QString& key : Json(text)["movies"].toObject().keys()) keys.insert(key.toStdString());
  return keys;
}

}  // namespace

// However many places a settings file holds, keeping one more trims it to the
// newest by the time they were saved in one go; the place just kept stays
// even when the others were saved later (a clock put back).
TEST_F(Settings, AHugeSettingsFileIsTrimmedToTheNewestPlacesAtOnce) {
  const std::string file = FDir + "/places.json";
  constexpr int kPlaces = 20000;
  constexpr int64_t kLater = 4'000'000'000'000;  // in 2096
  // 7919 is prime to 20000: every saving time once, in shuffled order.
  const auto rank = [](int i) { return int64_t(i) * 7919 % kPlaces; };
  WritePlaces(file, kPlaces, [&](int i) { return kLater + rank(i); });
  TResumeStore store(file);
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(store.Remember("now", TSessionPlace{2, {}, 700}, error)) << error;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 5.0);
  std::set<std::string> expected = {"now"};
  for (int i = 0; i < kPlaces; ++i)
    if (rank(i) >= kPlaces - (TResumeStore::kMaxMovies - 1)) expected.insert("m" + std::to_string(i));
  ASSERT_EQ(expected.size(), size_t(TResumeStore::kMaxMovies));
  EXPECT_EQ(KeptKeys(file), expected);
  ASSERT_TRUE(store.Find("now"));
  EXPECT_EQ(store.Find("now")->IndexSlide, 2);
}

// Two players leaving at once each read the settings, add their place and
// write them back: neither may write over the place the other just kept, nor
// over one that it forgets.
TEST_F(Settings, TwoPlayersLeavingAtOnceKeepBothPlaces) {
  const std::string file = FDir + "/places.json";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Enough places for reading and writing to take a while, and room for two more.
    WritePlaces(file, TResumeStore::kMaxMovies - 2, [](int i) { return 1000 + i; });
    std::latch go(3);
    bool kept[3] = {false, false, false};
    std::string errors[3];
    const auto leave = [&](int k) {
      TResumeStore store(file);
      go.arrive_and_wait();
      if (k < 2) kept[k] = store.Remember("player" + std::to_string(k), TSessionPlace{k + 1, {}, 100}, errors[k]);
      else kept[k] = store.Forget("m0", errors[k]);
    };
    std::thread a(leave, 0), b(leave, 1), c(leave, 2);
    a.join(), b.join(), c.join();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(kept[k]) << errors[k];
    const std::set<std::string> keys = KeptKeys(file);
    EXPECT_TRUE(keys.contains("player0"));
    EXPECT_TRUE(keys.contains("player1"));
    EXPECT_FALSE(keys.contains("m0"));
    EXPECT_EQ(keys.size(), size_t(TResumeStore::kMaxMovies - 1));
    if (HasFailure()) break;
  }
}

// A movie larger than what is read through at start gets its key in the
// background: Start does not wait for it, the offer to continue comes with
// the first tick after the key is known (announced to the window), the
// results carry the movie's full SHA-256, and a learner who leaves before
// the key is known keeps the place stored before.
TEST_F(Settings, ALargeMoviesPlaceIsOfferedOnceItsKeyIsKnown) {
  const std::string movie = DemoCopy();
  LeaveDemoOnSlide3(movie);
  auto start = [&](TPlayerHost& host) {
    host.SetForegroundKeyLimit(0);
    TStartOptions o;
    o.MovieFile = movie;
    o.RememberPlace = true;
    ASSERT_EQ(host.Start(std::string(), o), "");
  };
  {
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    int announced = 0;
    host.OnResumeOffer = [&] { ++announced; };
    start(host);
    EXPECT_FALSE(host.ResumeOffer()) << "Start did not wait for the key";
    host.WaitForMovieKey();
    platform.AdvanceTo(kFramePeriodMs);
    host.FrameTick();
    ASSERT_TRUE(host.ResumeOffer());
    EXPECT_EQ(host.ResumeOffer()->IndexSlide, 2);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Json(host.SessionResultsJson())["sha256"].toString().toStdString(), MovieKeyNow(movie));
    // The key is the SHA-256 of the bytes, as places were always kept by.
    const std::string bytes = tvtest::ReadAll(movie);
    EXPECT_EQ(MovieKeyNow(movie),
              QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString());
  }
  {
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    start(host);
    host.CloseQuery();
  }
  DemoRun again(movie, TStartOptions{.RememberPlace = true});
  ASSERT_TRUE(again.Host.ResumeOffer());
  EXPECT_EQ(again.Host.ResumeOffer()->IndexSlide, 2);
}

// Settings that are no settings file (a FIFO with no writer, a link to a
// device, a file far larger than any settings) are read without waiting
// and without bound, said once, and left as they are when the learner
// leaves: nothing is offered, nothing kept.
TEST_F(Settings, SettingsThatAreNoSettingsFileAreSaidOnceAndLeftAlone) {
  const std::string movie = DemoCopy();
  const std::string file = FDir + "/tutorvane/resume.json";
  namespace fs = std::filesystem;
  const struct {
    const char* What;
    std::function<void()> Make;
    std::string Says;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "a FIFO, not a settings file"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "a device, not a settings file"},
      {"65 MiB",
       [&] {
         std::ofstream(file).put('{');
         fs::resize_file(file, uint64_t(65) << 20);
       },
       "larger than 64 MiB, not a settings file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(FDir + "/tutorvane");
    fs::create_directories(FDir + "/tutorvane");
    c.Make();
    const auto before = fs::symlink_status(file).type();
    const auto sizeBefore = fs::is_regular_file(fs::symlink_status(file)) ? fs::file_size(file) : 0;
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    std::vector<std::string> warnings;
    host.OnNotice = [&](const TPlayerNotice& n) {
      if (n.Type == TPlayerNotice::Kind::Warning) warnings.push_back(n.Text);
    };
    TStartOptions o;
    o.MovieFile = movie;
    o.RememberPlace = true;
    ASSERT_EQ(host.Start(std::string(), o), "");
    EXPECT_FALSE(host.ResumeOffer());
    for (int tick = 1; tick <= 200; ++tick) {
      platform.AdvanceTo(tick * kFramePeriodMs);
      host.FrameTick();
    }
    host.CloseQuery();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], file + ": " + c.Says + "; places are neither offered nor kept");
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    if (sizeBefore) EXPECT_EQ(fs::file_size(file), sizeBefore);
  }
}

// An answer kept before answers named their slide stands for its handle on
// any slide: answered right again after continuing, it does not count twice.
TEST(Session, AnAnswerKeptWithoutItsSlideCountsOnceWithTheSameHandle) {
  TSession s;
  s.Begin(0);
  s.Restore(TSessionPlace{1, {{5, true, 100, 10, -1}}, 1000});
  EXPECT_EQ(s.Score(), 10);
  s.Answer(0, 5, true, 10, 200);
  s.Answer(1, 6, true, 3, 300);
  EXPECT_EQ(s.Score(), 13);
  EXPECT_EQ(s.Answers()[1].Points, 0);
}
