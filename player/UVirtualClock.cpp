#include "player/UVirtualClock.h"

#include <algorithm>

int32_t TVirtualClock::SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) {
  const int32_t id = FnNextId++;
  FTimers[id] = Timer{FnnNow + std::max(1, nIntervalMs), std::max(1, nIntervalMs), bPeriodic, std::move(onTimer)};
  return id;
}

void TVirtualClock::AdvanceTo(int64_t nnT) {
  for (;;) {
    // The earliest due timer; among equal times the one created first.
    auto next = FTimers.end();
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
      if (it->second.Due <= nnT && (next == FTimers.end() || it->second.Due < next->second.Due)) next = it;
    if (next == FTimers.end()) break;
    FnnNow = std::max(FnnNow, next->second.Due);
    FAudio.MixTo(FnnNow);
    std::function<void()> fn = next->second.Fn;  // the timer may be killed while it runs
    if (next->second.Periodic) next->second.Due += next->second.Interval;
    else FTimers.erase(next);
    fn();
  }
  FnnNow = nnT;
  FAudio.MixTo(nnT);
}

void TVirtualAudioDevice::MixTo(int64_t nnMs) {
  constexpr int64_t kChunk = 4096;
  const int64_t target = nnMs * 441 / 10;
  while (FnnFrames < target) {
    const uint32_t n = uint32_t(std::min(kChunk, target - FnnFrames));
    FChunk.resize(2 * size_t(n));
    Mix(FChunk.data(), n, false);
    if (OnOutput) OnOutput(FChunk.data(), n);
    FnnFrames += n;
  }
}
