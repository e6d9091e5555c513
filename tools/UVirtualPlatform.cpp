#include "tools/UVirtualPlatform.h"

#include <algorithm>
#include <string>

#include "media/UFlashPlayerControl.h"

void TVirtualEdit::SetFocus() {
  if (FrPlatform) FrPlatform->Focus(this);
}

TVirtualEdit::~TVirtualEdit() {
  if (FrPlatform) FrPlatform->EditGone(this);
}

int32_t TVirtualPlatform::SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) {
  const int32_t id = FnNextId++;
  FTimers[id] = Timer{FnnNow + std::max(1, nIntervalMs), std::max(1, nIntervalMs), bPeriodic, std::move(onTimer)};
  return id;
}

std::unique_ptr<TEditControl> TVirtualPlatform::CreateEdit() {
  auto edit = std::make_unique<TVirtualEdit>();
  edit->FrPlatform = this;
  edit->FsName = "Ed" + std::to_string(++FnEdits);
  FEdits.push_back(edit.get());
  return edit;
}

std::unique_ptr<TFlashPlayerControl> TVirtualPlatform::CreateFlashPlayer() {
  ++FnFlashPlayers;
  if (FlashPlayerFactory) return FlashPlayerFactory();
  return std::make_unique<TSwfFlashPlayerControl>("FPC" + std::to_string(FnFlashPlayers));
}

void TVirtualPlatform::AdvanceTo(int64_t nnT) {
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
