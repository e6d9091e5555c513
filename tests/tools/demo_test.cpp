// The demo tutorial can be taken from start to end: right answers, and wrong
// answers first, each reach the end of the movie. It speaks on every slide and
// chimes on every right answer.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "media/UMovieObjSound.h"
#include "objects/UMovieObjMessage.h"
#include "tests/support/ToolRun.h"
#include "tools/UMovieInfo.h"

TEST(Demo, TakenFromStartToEnd) {
  struct Case {
    const char* script;
    const char* ticks;
    std::vector<bool> answers;
  };
  const Case cases[] = {
      {"walkthrough.script", "900", {true, true, true, true}},
      {"walkthrough-retry.script", "1100", {false, true, false, true, false, true, false, true}},
  };
  for (const Case& c : cases) {
    tvtest::ToolRun r = tvtest::Tool(
        {"render", TV_DEMO_MOVIE, "--script", std::string(TV_DEMO_DIR) + "/" + c.script, "--ticks", c.ticks, "--log", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<bool> answers;
    QJsonObject last;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      last = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      for (const auto& e : last["events"].toArray())
        if (e.toObject()["type"] == "answer") answers.push_back(e.toObject()["correct"].toBool());
    }
    EXPECT_EQ(answers, c.answers) << c.script;
    EXPECT_TRUE(last["paused"].toBool()) << c.script;
    EXPECT_EQ(last["visible_slide"].toInt(), 6) << c.script;
    EXPECT_EQ(last["score"].toInt(), 5) << c.script;
  }
}

// Each slide holds one spoken instruction from its first frame, and each success message one chime in its scope:
// 16-bit mono samples, audible and not clipped, that end within the frames of their slide or message. The sounds
// take the handles after all the other objects, so that those keep theirs.
TEST(Demo, SpeaksOnEachSlideAndChimesOnEachRightAnswer) {
  const auto loaded = LoadMovieFile(TV_DEMO_MOVIE);
  ASSERT_TRUE(loaded && loaded->Movie);
  const TMovie& movie = *loaded->Movie;
  ASSERT_EQ(movie.SlidesCount(), 7);
  uint32_t lastSilentHandle = 0;
  for (const auto& o : movie.ListObjectsFore()) lastSilentHandle = std::max(lastSilentHandle, o->Handle());
  std::vector<const TMovieObjSound*> sounds;
  int chimes = 0;
  for (int i = 0; i < movie.SlidesCount(); ++i) {
    const TMovieSlide* slide = movie.GetSlide(i);
    int speeches = 0;
    for (const auto& o : slide->ListObjects()) {
      if (auto* sound = dynamic_cast<const TMovieObjSound*>(o.get())) {
        sounds.push_back(sound);
        const uint32_t master = sound->HandleScopeMaster();
        const TMovieObjDecoration* message = master ? slide->GetObjectByHandle(master) : nullptr;
        if (master == 0) ++speeches;
        else if (dynamic_cast<const TMovieObjSuccessMessage*>(message)) ++chimes;
        else ADD_FAILURE() << "sound " << sound->Handle() << " is in the scope of " << master;
        const int32_t frames = message ? message->CountFrames() : slide->CountFrames();
        EXPECT_EQ(sound->FrameFirst(), 0) << sound->Handle();
        EXPECT_LE(sound->FrameFirst() + sound->CountFrames(), frames) << sound->Handle();
        const int64_t samples = sound->SizeDataSamples() / 2;
        EXPECT_LE(samples, int64_t(sound->CountFrames()) * sound->SampleRate() * 30 / 1000) << sound->Handle();
      } else {
        lastSilentHandle = std::max(lastSilentHandle, o->Handle());
      }
    }
    EXPECT_EQ(speeches, 1) << "slide " << i;
    for (const auto& o : slide->ListObjects()) {
      if (!dynamic_cast<const TMovieObjSuccessMessage*>(o.get())) continue;
      const auto inScope = [&](const TMovieObjSound* s) { return s->HandleScopeMaster() == o->Handle(); };
      EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(), inScope), 1) << "success message " << o->Handle();
    }
  }
  EXPECT_EQ(chimes, 4);
  for (size_t i = 0; i < sounds.size(); ++i) {
    const TMovieObjSound& s = *sounds[i];
    EXPECT_EQ(s.Handle(), lastSilentHandle + 1 + i);
    EXPECT_EQ(s.NumChannels(), 1) << s.Handle();
    EXPECT_EQ(s.BitsPerSample(), 16) << s.Handle();
    ASSERT_TRUE(s.HasDataInMemory()) << s.Handle();
    const std::vector<uint8_t>& data = s.DataSamples();
    ASSERT_EQ(data.size() % 2, 0u) << s.Handle();
    int peak = 0;
    for (size_t k = 0; k < data.size(); k += 2) peak = std::max(peak, std::abs(int16_t(data[k] | data[k + 1] << 8)));
    EXPECT_GT(peak, 8192) << s.Handle();   // louder than a quarter of full scale
    EXPECT_LT(peak, 32767) << s.Handle();  // and never at full scale
  }
}
