// Keeping the learner's place while play goes on: a front end that may be
// ended without being told (a browser page hidden and then discarded) keeps
// the place whenever it could be the last chance, and leaving later still
// writes the place where the learner is then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "player/UPlayerHost.h"
#include "player/USession.h"
#include "tools/URender.h"
#include "tools/UVirtualPlatform.h"

namespace {

// The demo on the virtual clock with the learner's walkthrough, as render
// plays it.
struct Sitting {
  explicit Sitting(const std::string& sMovie) : Host(Platform) {
    TStartOptions options;
    options.MovieFile = sMovie;
    options.RememberPlace = true;
    Problem = Host.Start(std::string(), options);
    std::string error;
    EXPECT_TRUE(LoadRenderScript(std::string(TV_DEMO_DIR) + "/walkthrough.script", Script, error)) << error;
  }
  void RunTo(int64_t k) {
    while (Tick < k) {
      ++Tick;
      Platform.AdvanceTo(Tick * kFramePeriodMs);
      for (; Next < Script.size() && Script[Next].Tick <= Tick; ++Next) ApplyScriptEvent(Host, Platform, Script[Next]);
      if (Platform.ClockRunning()) Host.FrameTick();
    }
  }
  TVirtualPlatform Platform;
  TPlayerHost Host;
  std::string Problem;
  std::vector<TScriptEvent> Script;
  size_t Next = 0;
  int64_t Tick = 0;
};

class KeepPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tutorvane-keep-XXXXXX";
    FDir = mkdtemp(dir);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old;
    setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
    FMovie = FDir + "/demo.udm";
    std::filesystem::copy_file(TV_DEMO_MOVIE, FMovie);
  }
  void TearDown() override {
    if (FOld) setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
  }
  // What a new sitting is offered: the slide, or -1 for no offer.
  int32_t Offered() {
    Sitting next(FMovie);
    EXPECT_EQ(next.Problem, "");
    return next.Host.ResumeOffer() ? next.Host.ResumeOffer()->IndexSlide : -1;
  }
  std::string FDir, FMovie;
  std::optional<std::string> FOld;
};

}  // namespace

// Kept on the third slide (File clicked, one point), the place is there for
// another sitting while this one plays on and takes answers; played to the
// end and left, nothing is offered any more.
TEST_F(KeepPlace, KeptWhilePlayGoesOnAndLeavingStillDecides) {
  Sitting run(FMovie);
  ASSERT_EQ(run.Problem, "");
  run.RunTo(365);
  ASSERT_EQ(run.Host.Player().IndexSlideActive(), 2);
  run.Host.KeepPlace();
  EXPECT_EQ(Offered(), 2);
  const std::string before = run.Host.SessionResultsJson();
  EXPECT_NE(before.find("\"left\": false"), std::string::npos) << before;
  run.RunTo(900);
  EXPECT_TRUE(run.Host.AtMovieEnd());
  EXPECT_EQ(run.Host.Session().Score(), 5);
  run.Host.CloseQuery();
  EXPECT_EQ(Offered(), -1);
}

// Kept with nothing done, then left further on: each time the store holds
// what leaving at that moment would hold.
TEST_F(KeepPlace, EachKeepWritesWhatLeavingThenWould) {
  struct Step {
    int64_t tick;
    int32_t offered;  // after KeepPlace at that tick
  };
  // Tick 1: the first slide, nothing answered: nothing to keep. Tick 365:
  // the third slide. Tick 900: the end, where no place is kept.
  const Step steps[] = {{1, -1}, {365, 2}, {900, -1}};
  Sitting run(FMovie);
  ASSERT_EQ(run.Problem, "");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tick);
    run.RunTo(s.tick);
    run.Host.KeepPlace();
    EXPECT_EQ(Offered(), s.offered);
  }
}
