// Sound objects played by the engine on the virtual clock and heard through
// the headless renderer's mixer: sample for sample, at the frame of the tick
// that activates them, until the tick that deactivates them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "media/UDirectSndAudio.h"
#include "media/UMovieObjSound.h"
#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;

namespace {

constexpr int64_t kFramesPerTick = 1323;  // 30 ms at 44100 Hz

struct TestSound {
  uint32_t Handle;
  int32_t FrameFirst, CountFrames;
  uint8_t Channels, Bits;
  std::vector<uint8_t> Data;
};

// Bytes of a 16-bit sound whose samples run through a ramp from `from`.
std::vector<uint8_t> Ramp16(size_t samples, int32_t from, int32_t step = 7) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < samples; ++i) {
    const int16_t v = int16_t((from + int32_t(i) * step) % 30000);
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return b;
}

std::vector<uint8_t> Constant16(size_t samples, int16_t v) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < samples; ++i) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return b;
}

// One slide of 40x30 and `frames` frames holding the sounds. A large movie
// leaves every block over 512 KiB in the file.
tvw::TMovieWriter SoundMovie(const std::vector<TestSound>& sounds, int32_t frames, bool bLarge = false,
                             bool bLoop = false) {
  tvw::WHeader h;
  h.Width = 40, h.Height = 30;
  if (bLarge) h.DataSize = 0x3000000;
  tvw::TMovieWriter w(h);
  tvw::WSlide s;
  s.CountFrames = frames;
  if (bLoop) s.Event.Action = MEA_GoToSlide, s.Event.SlideIndex = 0;
  for (const TestSound& t : sounds) {
    tvw::WObject o;
    o.Code = MOT_Sound, o.Handle = t.Handle, o.ZPos = uint16_t(t.Handle);
    o.FrameFirst = t.FrameFirst, o.CountFrames = t.CountFrames;
    o.NumChannels = t.Channels, o.BitsPerSample = t.Bits;
    o.Data = t.Data;
    s.Objects.push_back(o);
  }
  w.AddSlide(s);
  return w;
}

// What the mixer must write: each sound from the first frame of the tick
// that activates it (the slide's frame f plays in tick f + 1) until its data
// end or the tick that deactivates it, 8-bit samples centred and scaled,
// mono on both channels, sums saturated.
std::vector<int16_t> ExpectedMix(const std::vector<TestSound>& sounds, int64_t ticks) {
  std::vector<int32_t> sum(size_t(2 * ticks * kFramesPerTick), 0);
  for (const TestSound& t : sounds) {
    const int64_t start = (1 + t.FrameFirst) * kFramesPerTick;
    const int64_t stop = (1 + t.FrameFirst + t.CountFrames) * kFramesPerTick;
    const size_t block = size_t(t.Channels * t.Bits / 8);
    const int64_t frames = int64_t(t.Data.size() / block);
    for (int64_t i = 0; i < frames && start + i < std::min<int64_t>(stop, ticks * kFramesPerTick); ++i) {
      for (int c = 0; c < 2; ++c) {
        const size_t at = size_t(i) * block + size_t(t.Channels == 2 ? c : 0) * (t.Bits / 8);
        const int32_t v = t.Bits == 8 ? (int32_t(t.Data[at]) - 128) * 256
                                      : int16_t(uint16_t(t.Data[at] | (t.Data[at + 1] << 8)));
        sum[size_t(2 * (start + i) + c)] += v;
      }
    }
  }
  std::vector<int16_t> out(sum.size());
  std::transform(sum.begin(), sum.end(), out.begin(), [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); });
  return out;
}

struct Heard {
  explicit Heard(PlayerSession& s) {
    s.Platform.Audio().OnOutput = [this](const int16_t* p, uint32_t n) { Samples.insert(Samples.end(), p, p + 2 * n); };
  }
  std::vector<int16_t> Samples;
};

void ExpectSameSamples(const std::vector<int16_t>& heard, const std::vector<int16_t>& expected) {
  ASSERT_EQ(heard.size(), expected.size());
  const auto diff = std::mismatch(heard.begin(), heard.end(), expected.begin());
  if (diff.first != heard.end()) {
    const size_t i = size_t(diff.first - heard.begin());
    FAIL() << "frame " << i / 2 << " channel " << i % 2 << ": heard " << *diff.first << ", expected " << *diff.second;
  }
}

std::vector<std::string> Warnings(const PlayerSession& s) {
  std::vector<std::string> w;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::Warning) w.push_back(n.N.Text);
  return w;
}

}  // namespace

TEST(SoundObjects, AreMixedSampleExactFromTheirActivatingTick) {
  const std::vector<uint8_t> eightBitStereo = [] {
    std::vector<uint8_t> b;
    for (int i = 0; i < 30000; ++i) b.push_back(uint8_t(i % 251)), b.push_back(uint8_t(255 - i % 199));
    return b;
  }();
  struct Case {
    const char* Name;
    std::vector<TestSound> Sounds;
    bool Large;
  };
  const std::vector<Case> cases = {
      {"16-bit mono held in memory, ends before its object", {{5, 2, 60, 1, 16, Ramp16(22050, 1)}}, false},
      {"8-bit stereo, silence padded with 0x80", {{5, 3, 60, 2, 8, eightBitStereo}}, false},
      // 600,000 bytes stay in the file of a large movie, read on demand; the
      // session ends while it still plays.
      {"16-bit stereo left in the file", {{5, 1, 250, 2, 16, Ramp16(300000, 100, 3)}}, true},
      {"held in memory and still playing when the session ends", {{5, 90, 200, 1, 16, Ramp16(88200, 9)}}, false},
      {"a sound longer than its frames stops with its object", {{5, 4, 10, 1, 16, Ramp16(44100, 5)}}, false},
      {"overlapping sounds are summed and saturate",
       {{5, 2, 20, 1, 16, Constant16(8000, 30000)}, {6, 5, 20, 2, 16, Constant16(16000, 20000)},
        {7, 8, 20, 1, 16, Constant16(8000, -32768)}},
       false},
  };
  constexpr int64_t kTicks = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PlayerSession s(SoundMovie(c.Sounds, 400, c.Large));
    ASSERT_EQ(s.Problem, "");
    Heard heard(s);
    s.RunTo(kTicks);
    ExpectSameSamples(heard.Samples, ExpectedMix(c.Sounds, kTicks));
    if (c.Large) {
      auto* sound = dynamic_cast<TMovieObjSound*>(s.P().Movie()->GetSlide(0)->GetObject(0));
      ASSERT_TRUE(sound);
      EXPECT_FALSE(sound->HasDataInMemory());
    }
    EXPECT_TRUE(Warnings(s).empty());
  }
}

TEST(SoundObjects, StartAndStopAreLoggedOnceAndTheStreamIsReused) {
  // Two sounds one after the other share one stream of the pool; a third
  // overlapping the second needs a second stream.
  const std::vector<TestSound> sounds = {{5, 1, 5, 1, 16, Ramp16(44100, 1)},
                                         {6, 10, 5, 1, 16, Ramp16(44100, 2)},
                                         {7, 12, 5, 1, 16, Ramp16(44100, 3)}};
  PlayerSession s(SoundMovie(sounds, 100));
  Heard heard(s);
  s.RunTo(8);
  ASSERT_EQ(s.P().DSAudioStreamManager()->ListAS().size(), 1u);
  s.RunTo(30);
  EXPECT_EQ(s.P().DSAudioStreamManager()->ListAS().size(), 2u);
  ExpectSameSamples(heard.Samples, ExpectedMix(sounds, 30));
  std::vector<std::pair<int64_t, std::string>> log;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::Sound)
      log.emplace_back(n.Tick, std::to_string(n.N.Handle) + (n.N.Started ? " start" : " stop"));
  EXPECT_EQ(log, (std::vector<std::pair<int64_t, std::string>>{
                     {2, "5 start"}, {7, "5 stop"}, {11, "6 start"}, {13, "7 start"}, {16, "6 stop"}, {18, "7 stop"}}));
}

TEST(SoundObjects, UnplayableFormatsWarnOnceAndStaySilentWhileTheRestPlays) {
  const std::vector<TestSound> good = {{9, 1, 8, 1, 16, Ramp16(8000, 1)}};
  std::vector<TestSound> sounds = good;
  sounds.push_back({5, 1, 8, 3, 16, Ramp16(6000, 1)});
  sounds.push_back({6, 1, 8, 0, 16, Ramp16(6000, 1)});
  sounds.push_back({7, 1, 8, 2, 12, Ramp16(6000, 1)});
  sounds.push_back({8, 1, 8, 255, 255, Ramp16(6000, 1)});  // would ask for 700 MB a ring
  // The slide plays twice: every sound is activated twice.
  PlayerSession s(SoundMovie(sounds, 10, false, true));
  Heard heard(s);
  s.RunTo(22);
  std::vector<TestSound> expected = good;
  expected.push_back({9, 1 + 11, 8, 1, 16, Ramp16(8000, 1)});  // the second pass starts 11 ticks later
  ExpectSameSamples(heard.Samples, ExpectedMix(expected, 22));
  const std::vector<std::string> warnings = Warnings(s);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0],
            "sound 5: cannot play 3 channels of 16-bit samples (1 or 2 channels of 8 or 16 bits can be played); it "
            "stays silent");
  int starts = 0;
  for (const auto& n : s.Notices) starts += n.N.Type == TPlayerNotice::Kind::Sound && n.N.Started;
  EXPECT_EQ(starts, 10);  // every object active and logged, twice
}

TEST(SoundObjects, ASoundWhoseFileWasCutShortPlaysWhatIsLeftThenEnds) {
  std::vector<TestSound> sounds = {{5, 1, 300, 1, 16, Ramp16(300000, 1)}};
  PlayerSession s(SoundMovie(sounds, 400, true));
  auto* sound = dynamic_cast<TMovieObjSound*>(s.P().Movie()->GetSlide(0)->GetObject(0));
  ASSERT_TRUE(sound && !sound->HasDataInMemory());
  // The file loses the second half of the samples after it was loaded.
  std::filesystem::resize_file(s.File.Path(), uint64_t(sound->PosDataSamples() + 300000));
  Heard heard(s);
  s.RunTo(200);
  sounds[0].Data.resize(300000);
  ExpectSameSamples(heard.Samples, ExpectedMix(sounds, 200));
  const std::vector<std::string> warnings = Warnings(s);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("sound 5: its 600000 bytes of samples at offset"), std::string::npos) << warnings[0];
}

TEST(SoundObjects, WithoutADeviceTheMoviePlaysSilently) {
  // A platform without sound: the objects are active and logged all the same.
  struct TSilentPlatform : TVirtualPlatform {
    TAudioDevice* AudioDevice() override { return nullptr; }
  };
  tvtest::TempFile file(SoundMovie({{5, 1, 5, 1, 16, Ramp16(4410, 1)}}, 20).Finish());
  TSilentPlatform platform;
  TPlayerHost host(platform);
  int notices = 0;
  host.OnNotice = [&](const TPlayerNotice& n) { notices += n.Type == TPlayerNotice::Kind::Sound; };
  TStartOptions options;
  options.MovieFile = file.Path();
  ASSERT_EQ(host.Start(std::string(), options), "");
  for (int64_t t = 1; t <= 10; ++t) {
    platform.AdvanceTo(t * kFramePeriodMs);
    host.FrameTick();
  }
  EXPECT_EQ(notices, 2);
  EXPECT_TRUE(host.Player().DSAudioStreamManager()->ListAS().empty());
}
