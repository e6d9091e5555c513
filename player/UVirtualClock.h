// Virtual time for a front end that runs the engine at its own pace: every
// timer on one clock that moves only when told, and the sound mixed sample
// exact as it moves (time t ms ends at sample frame t * 44.1). The headless
// renderer and the web player's test mode both run on it, so both give the
// same timer order, the same pictures and the same samples.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "media/UAudioDevice.h"

// Every playing buffer mixed at 44100 Hz, 16-bit stereo, as the virtual
// clock moves on. No master volume applies.
class TVirtualAudioDevice : public TSoftwareAudioDevice {
 public:
  // Mixes on up to the frame of time nnMs and hands the frames to OnOutput.
  void MixTo(int64_t nnMs);
  int64_t FramesMixed() const { return FnnFrames; }
  std::function<void(const int16_t* pFrames, uint32_t nFrames)> OnOutput;

 private:
  int64_t FnnFrames = 0;
  std::vector<int16_t> FChunk;
};

// The timers of a platform and of its sound refills on one clock.
class TVirtualClock : public TAudioTimers {
 public:
  // As TPlatform's timers: the identifier is never 0, an interval below
  // 1 ms counts as 1 ms.
  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer);
  void KillTimer(int32_t nId) { FTimers.erase(nId); }
  int64_t NowMs() const { return FnnNow; }

  // Moves the clock to t, firing every timer due until then in the order of
  // its due time (and of its creation among equal times); the sound is mixed
  // up to each timer's time before it fires, and up to t at the end.
  void AdvanceTo(int64_t nnT);

  TVirtualAudioDevice& Audio() { return FAudio; }

  // The sound refills run on the same clock as every other timer.
  uint32_t SetEvent(uint32_t nPeriodMs, std::function<void()> fn) override {
    return uint32_t(SetTimer(int32_t(nPeriodMs), true, std::move(fn)));
  }
  void KillEvent(uint32_t nId) override { KillTimer(int32_t(nId)); }
  uint32_t TimeMs() const override { return uint32_t(FnnNow); }

 private:
  struct Timer {
    int64_t Due;
    int32_t Interval;
    bool Periodic;
    std::function<void()> Fn;
  };
  int64_t FnnNow = 0;
  int32_t FnNextId = 1;
  std::map<int32_t, Timer> FTimers;
  TVirtualAudioDevice FAudio;
};
