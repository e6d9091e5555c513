// The sound streams and the software device, without the engine: a ring per
// sound refilled by timers, mixed sample for sample. The first tests run the
// timers on a manual clock that mixes the device up to each refill, exactly as
// the headless renderer does; the last ones run the real refill thread against
// a consumer thread (built with ThreadSanitizer by make test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "media/UAudioDevice.h"
#include "media/UDirectSndAudio.h"

namespace {

constexpr uint32_t kFramesPerMs10 = 441;  // frames per 10 ms

// Timers on a clock moved by hand; before a timer fires the device has mixed
// everything up to its due time.
class TManualTimers : public TAudioTimers {
 public:
  explicit TManualTimers(TSoftwareAudioDevice& rDevice) : FrDevice(rDevice) {}

  uint32_t SetEvent(uint32_t nPeriodMs, std::function<void()> fn) override {
    FTimers[FnNextId] = {FnNow + nPeriodMs, nPeriodMs, std::move(fn)};
    return FnNextId++;
  }
  void KillEvent(uint32_t nId) override { FTimers.erase(nId); }
  uint32_t TimeMs() const override { return FnNow; }

  void AdvanceTo(uint32_t t) {
    for (;;) {
      auto next = std::min_element(FTimers.begin(), FTimers.end(),
                                   [](const auto& a, const auto& b) { return a.second.Due < b.second.Due; });
      if (next == FTimers.end() || next->second.Due > t) break;
      MixTo(next->second.Due);
      auto fn = next->second.Fn;
      next->second.Due += next->second.Period;
      fn();
    }
    MixTo(t);
  }
  int32_t Count() const { return int32_t(FTimers.size()); }

  std::vector<int16_t> Out;  // interleaved stereo

 private:
  struct Timer {
    uint32_t Due, Period;
    std::function<void()> Fn;
  };
  void MixTo(uint32_t t) {
    const uint64_t target = uint64_t(t) * kFramesPerMs10 / 10;
    const uint64_t have = Out.size() / 2;
    if (target > have) {
      std::vector<int16_t> chunk(2 * (target - have));
      FrDevice.Mix(chunk.data(), uint32_t(target - have), false);
      Out.insert(Out.end(), chunk.begin(), chunk.end());
    }
    FnNow = t;
  }
  TSoftwareAudioDevice& FrDevice;
  std::map<uint32_t, Timer> FTimers;
  uint32_t FnNextId = 1;
  uint32_t FnNow = 0;
};

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b(samples.size() * 2);
  std::memcpy(b.data(), samples.data(), b.size());
  return b;
}

// A mono 16-bit ramp that never repeats within n samples and is never 0.
std::vector<int16_t> Ramp(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int16_t(1 + int32_t(i % 30000));
  return s;
}

struct Rig {
  TSoftwareAudioDevice Device;
  TManualTimers Timers{Device};
  TDSAudioStreamManager Mgr;
  Rig() { EXPECT_TRUE(Mgr.Startup(&Device, &Timers)); }
  TDSAudioStream* Start(const uint8_t* data, uint32_t size, uint16_t bits, uint16_t ch, int64_t pos = -1,
                        TCacheFill fill = nullptr) {
    TDSAudioStream* s = Mgr.GetAudioStreamToUse();
    s->SamplesReaderSetData(data, size, pos, std::move(fill));
    EXPECT_TRUE(Succeeded(s->Startup(44100, bits, ch)));
    EXPECT_TRUE(Succeeded(s->Play(0, false)));
    return s;
  }
  int16_t L(size_t frame) const { return Timers.Out[2 * frame]; }
  int16_t R(size_t frame) const { return Timers.Out[2 * frame + 1]; }
};

}  // namespace

TEST(AudioStream, ShortSoundPlaysExactlyThenStopsItselfAndStaysInUse) {
  Rig rig;
  const std::vector<int16_t> samples = Ramp(22050);  // half a second, mono
  const std::vector<uint8_t> bytes = Pcm16(samples);
  TDSAudioStream* s = rig.Start(bytes.data(), uint32_t(bytes.size()), 16, 1);
  rig.Timers.AdvanceTo(3000);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(rig.L(i), samples[i]) << i;
    ASSERT_EQ(rig.R(i), samples[i]) << i;
  }
  for (size_t i = samples.size(); i < rig.Timers.Out.size() / 2; ++i) ASSERT_EQ(rig.L(i), 0) << i;
  // A full ring of silence is queued by 2.5 s (0.5 s of sound + 2 s): the
  // stream has stopped itself and its timer is gone, but it stays in use.
  EXPECT_FALSE(s->Playing());
  EXPECT_TRUE(s->Used());
  EXPECT_EQ(rig.Timers.Count(), 0);
}

TEST(AudioStream, LongSoundIsRefilledWithoutAGapAndEightBitIsCentred) {
  Rig rig;
  // 5 s of 8-bit stereo: left rises, right falls.
  std::vector<uint8_t> bytes(5 * 44100 * 2);
  for (size_t i = 0; i < bytes.size() / 2; ++i) {
    bytes[2 * i] = uint8_t(1 + i % 254);
    bytes[2 * i + 1] = uint8_t(254 - i % 254);
  }
  rig.Start(bytes.data(), uint32_t(bytes.size()), 8, 2);
  rig.Timers.AdvanceTo(9000);
  const size_t frames = bytes.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_EQ(rig.L(i), (int(bytes[2 * i]) - 128) * 256) << i;
    ASSERT_EQ(rig.R(i), (int(bytes[2 * i + 1]) - 128) * 256) << i;
  }
  // After the end: 8-bit silence (0x80) mixes to 0.
  for (size_t i = frames; i < rig.Timers.Out.size() / 2; ++i) ASSERT_EQ(rig.L(i), 0) << i;
  EXPECT_EQ(rig.Device.Underruns(), 0u);
}

TEST(AudioStream, SoundsMixWithSaturationAndVolume) {
  Rig rig;
  const std::vector<uint8_t> loud = Pcm16(std::vector<int16_t>(4410, 30000));
  const std::vector<uint8_t> quiet = Pcm16(std::vector<int16_t>(4410, -30000));
  rig.Start(loud.data(), uint32_t(loud.size()), 16, 1);
  TDSAudioStream* second = rig.Start(loud.data(), uint32_t(loud.size()), 16, 1);
  rig.Timers.AdvanceTo(50);
  EXPECT_EQ(rig.L(100), 32767);  // 60000 saturates, it does not wrap
  second->SetVolume(-600);       // -6 dB: gain 10^(-0.3)
  TDSAudioStream* third = rig.Start(quiet.data(), uint32_t(quiet.size()), 16, 1);
  rig.Timers.AdvanceTo(60);
  const size_t f = 50 * kFramesPerMs10 / 10 + 1;
  EXPECT_EQ(rig.L(f), int16_t(30000 + std::lround(30000 * std::pow(10.0, -0.3)) - 30000));
  EXPECT_EQ(third->GetVolume(), 0);
}

TEST(AudioStream, VolumeIsClamped) {
  Rig rig;
  const std::vector<uint8_t> bytes(1000, 0);
  TDSAudioStream* s = rig.Start(bytes.data(), uint32_t(bytes.size()), 16, 2);
  for (auto [set, got] : std::vector<std::pair<int32_t, int32_t>>{{5, 0}, {-20000, -10000}, {-2500, -2500}}) {
    s->SetVolume(set);
    EXPECT_EQ(s->GetVolume(), got) << set;
  }
}

TEST(AudioStream, PoolReusesAReturnedStreamReset) {
  Rig rig;
  const std::vector<uint8_t> bytes(4000, 0);
  TDSAudioStream* a = rig.Start(bytes.data(), 4000, 16, 2);
  TDSAudioStream* b = rig.Start(bytes.data(), 4000, 16, 2);
  TDSAudioStream* c = rig.Start(bytes.data(), 4000, 16, 2);
  TDSAudioStream* d = rig.Mgr.GetAudioStreamToUse();
  EXPECT_EQ(rig.Mgr.ListAS().size(), 4u);
  EXPECT_TRUE(a != d && b != d && c != d);
  b->SetVolume(-300);
  rig.Mgr.StopUsingAudioStream(b);
  EXPECT_FALSE(b->Used());
  EXPECT_FALSE(b->Playing());
  EXPECT_EQ(rig.Mgr.GetAudioStreamToUse(), b);
  EXPECT_EQ(b->GetVolume(), 0);
  EXPECT_TRUE(b->Used());
  EXPECT_EQ(rig.Mgr.ListAS().size(), 4u);
}

TEST(AudioStream, PauseResumesWhereItStoppedAndRewindStartsAgain) {
  Rig rig;
  const std::vector<int16_t> samples = Ramp(44100 * 3);
  const std::vector<uint8_t> bytes = Pcm16(samples);
  TDSAudioStream* s = rig.Start(bytes.data(), uint32_t(bytes.size()), 16, 1);
  rig.Timers.AdvanceTo(100);  // 4410 frames played
  s->Stop(true);
  rig.Timers.AdvanceTo(200);  // silence while paused
  s->Play(0, false);
  rig.Timers.AdvanceTo(300);
  EXPECT_EQ(rig.L(4409), samples[4409]);
  EXPECT_EQ(rig.L(4410), 0);
  EXPECT_EQ(rig.L(8819), 0);
  EXPECT_EQ(rig.L(8820), samples[4410]);  // resumed on the next sample
  s->StopAndRewind();
  s->Play(0, false);
  rig.Timers.AdvanceTo(310);
  EXPECT_EQ(rig.L(13230), samples[0]);  // from the first sample again
}

TEST(AudioStream, FileModeReadsAheadEightSecondsAndEndsWhereTheFileEnds) {
  Rig rig;
  // The "file": 1000 bytes of something else, then 10 s of sound of which
  // only 9 s exist (the file ends early).
  const std::vector<int16_t> samples = Ramp(44100 * 9);
  std::vector<uint8_t> file(1000, 0xEE);
  const std::vector<uint8_t> pcm = Pcm16(samples);
  file.insert(file.end(), pcm.begin(), pcm.end());
  std::vector<std::pair<int64_t, int32_t>> reads;
  TCacheFill fill = [&](uint8_t* p, int64_t pos, int32_t& n) {
    reads.emplace_back(pos, n);
    const int64_t avail = std::max<int64_t>(0, int64_t(file.size()) - pos);
    n = int32_t(std::min<int64_t>(n, avail));
    std::memcpy(p, file.data() + pos, size_t(n));
  };
  TDSAudioStream* s = rig.Start(nullptr, 44100 * 2 * 10, 16, 1, 1000, fill);
  rig.Timers.AdvanceTo(12000);
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(rig.L(i), samples[i]) << i;
  for (size_t i = samples.size(); i < rig.Timers.Out.size() / 2; ++i) ASSERT_EQ(rig.L(i), 0) << i;
  // One read per eight seconds of sound: 705600 bytes, then the rest, which
  // the file delivers only in part; the read after that delivers nothing and
  // ends the sound.
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], (std::pair<int64_t, int32_t>{1000, 705600}));
  EXPECT_EQ(reads[1], (std::pair<int64_t, int32_t>{1000 + 705600, 882000 - 705600}));
  EXPECT_EQ(reads[2], (std::pair<int64_t, int32_t>{1000 + 793800, 882000 - 793800}));
  EXPECT_FALSE(s->Playing());
}

TEST(AudioStream, ARefillInsideARefillDoesNothing) {
  Rig rig;
  TDSAudioStream* s = nullptr;
  int nested = -1;
  int calls = 0;
  TCacheFill fill = [&](uint8_t* p, int64_t, int32_t& n) {
    if (++calls == 2) nested = s->ServiceBuffer() ? 1 : 0;
    std::memset(p, 0, size_t(n));
  };
  s = rig.Start(nullptr, 44100 * 2 * 20, 16, 1, 0, fill);
  rig.Timers.AdvanceTo(9000);  // the second read comes from a refill
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(nested, 0);
}

TEST(AudioStream, FormatsTheDeviceCannotPlayFailStartupAndReserveNothing) {
  Rig rig;
  for (auto [bits, ch] : std::vector<std::pair<uint16_t, uint16_t>>{{16, 0}, {16, 3}, {12, 2}, {255, 255}, {0, 1}}) {
    SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(ch) + " channels");
    TDSAudioStream* s = rig.Mgr.GetAudioStreamToUse();
    EXPECT_FALSE(Succeeded(s->Startup(44100, bits, ch)));
    EXPECT_TRUE(Succeeded(s->Play(0, false)));  // does nothing without a buffer
    EXPECT_FALSE(s->Playing());
    rig.Mgr.StopUsingAudioStream(s);
  }
  TDSAudioStreamManager noDevice;
  EXPECT_EQ(noDevice.GetAudioStreamToUse()->Startup(44100, 16, 2), E_NODEVICE);
}

TEST(AudioStream, LoopingSoundStartsAgainFromTheFile) {
  Rig rig;
  const std::vector<uint8_t> pcm = Pcm16(Ramp(4410));
  TCacheFill fill = [&](uint8_t* p, int64_t pos, int32_t& n) {
    n = int32_t(std::min<int64_t>(n, int64_t(pcm.size()) - pos));
    std::memcpy(p, pcm.data() + pos, size_t(n));
  };
  TDSAudioStream* s = rig.Mgr.GetAudioStreamToUse();
  s->SamplesReaderSetData(nullptr, uint32_t(pcm.size()), 0, fill);
  ASSERT_TRUE(Succeeded(s->Startup(44100, 16, 1)));
  s->Play(0, true);
  rig.Timers.AdvanceTo(6000);
  // The ring empties at 2.25 s (0.1 s of sound and a full ring of silence),
  // where the sound starts again.
  const size_t restart = 2250 * kFramesPerMs10 / 10;
  EXPECT_EQ(rig.L(0), 1);
  EXPECT_EQ(rig.L(restart - 1), 0);
  EXPECT_EQ(rig.L(restart), 1);
  EXPECT_EQ(rig.L(restart + 4409), 4410);
  EXPECT_TRUE(s->Playing());
}

// ---- Real threads ----

namespace {

// A consumer that plays the device on its own thread, as a sound card would.
class TConsumer {
 public:
  explicit TConsumer(TSoftwareAudioDevice& rDevice) : FThread([this, &rDevice] {
    std::vector<int16_t> out(2 * 512);
    while (!FbQuit.load()) {
      rDevice.Mix(out.data(), 512, true);
      for (int16_t v : out)
        if (v != 0 && v != 1000 && v != 2000 && v != 3000) FbForeign = true;
      std::this_thread::yield();
    }
  }) {}
  ~TConsumer() {
    FbQuit = true;
    FThread.join();
  }
  bool Foreign() const { return FbForeign.load(); }

 private:
  std::atomic<bool> FbQuit{false};
  std::atomic<bool> FbForeign{false};
  std::thread FThread;
};

}  // namespace

TEST(AudioStreamThreads, RefillThreadAndConsumerShareRingsAndTeardownWhilePlaying) {
  // Two sounds in memory and two read from a "file" on the refill thread,
  // each a constant 1000; the player is torn down while they play. Whatever
  // the consumer hears is silence or the sum of sounds, never a stray byte.
  const std::vector<uint8_t> pcm = Pcm16(std::vector<int16_t>(44100 * 30, 1000));
  std::mutex fileMutex;  // the loader's lock
  std::condition_variable readsSeen;
  int reads = 0;
  TCacheFill fill = [&](uint8_t* p, int64_t pos, int32_t& n) {
    std::lock_guard<std::mutex> lock(fileMutex);
    n = int32_t(std::min<int64_t>(n, int64_t(pcm.size()) - pos));
    std::memcpy(p, pcm.data() + pos, size_t(n));
    ++reads;
    readsSeen.notify_all();
  };
  for (int round = 0; round < 3; ++round) {
    TSoftwareAudioDevice device;
    TThreadAudioTimers timers;
    TConsumer consumer(device);
    {
      auto mgr = std::make_unique<TDSAudioStreamManager>();
      ASSERT_TRUE(mgr->Startup(&device, &timers));
      mgr->SetRefillPeriodMs(2);
      for (int i = 0; i < 4; ++i) {
        TDSAudioStream* s = mgr->GetAudioStreamToUse();
        // Two streams in stereo, two in mono, half from memory, half from the file.
        if (i % 2 == 0) s->SamplesReaderSetData(pcm.data(), uint32_t(pcm.size()), -1, nullptr);
        else s->SamplesReaderSetData(nullptr, uint32_t(pcm.size()), 0, fill);
        ASSERT_TRUE(Succeeded(s->Startup(44100, 16, uint16_t(1 + i / 2))));
        s->Play(i == 3 ? -10000 : 0, false);
      }
      {
        // Wait until the refill thread has read the file a few times.
        std::unique_lock<std::mutex> lock(fileMutex);
        const int want = reads + 2;
        ASSERT_TRUE(readsSeen.wait_for(lock, std::chrono::seconds(20), [&] { return reads >= want; }));
      }
      // Return one stream while the others play, then tear down everything.
      mgr->StopUsingAudioStream(mgr->ListAS()[1].get());
      mgr.reset();
    }
    EXPECT_FALSE(device.AnyPlaying());
    EXPECT_FALSE(consumer.Foreign());
  }
}

TEST(AudioStreamThreads, KillingATimerWaitsForItsRunningCallback) {
  TThreadAudioTimers timers;
  std::mutex m;
  std::condition_variable cv;
  bool entered = false;
  std::atomic<bool> finished{false};
  std::atomic<bool> release{false};
  const uint32_t id = timers.SetEvent(1, [&] {
    {
      std::lock_guard<std::mutex> lock(m);
      entered = true;
    }
    cv.notify_all();
    while (!release.load()) std::this_thread::yield();
    finished = true;
  });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
  }
  std::thread releaser([&] { release = true; });
  timers.KillEvent(id);
  EXPECT_TRUE(finished.load());
  releaser.join();
}
