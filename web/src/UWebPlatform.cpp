#include "web/src/UWebPlatform.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "media/UFlashPlayerControl.h"

// The browser's timeouts carry the timer's identifier (the timer may be gone
// when one comes); the platform is one per page.
namespace {
TWebPlatform* gPlatform = nullptr;
}

// The page's side of the text fields (player.js sets Module.tvEdit*).
EM_JS(void, tv_js_edit_create, (int id), {
  if (Module.tvEditCreate) Module.tvEditCreate(id);
});
EM_JS(void, tv_js_edit_remove, (int id), {
  if (Module.tvEditRemove) Module.tvEditRemove(id);
});
EM_JS(void, tv_js_edit_place, (int id, int left, int top, int width, int font), {
  if (Module.tvEditPlace) Module.tvEditPlace(id, left, top, width, font);
});
EM_JS(void, tv_js_edit_text, (int id, const char* text), {
  if (Module.tvEditText) Module.tvEditText(id, UTF8ToString(text));
});
EM_JS(void, tv_js_edit_focus, (int id), {
  if (Module.tvEditFocus) Module.tvEditFocus(id);
});

TWebEdit::TWebEdit(TWebPlatform& rPlatform, int32_t nId) : FrPlatform(rPlatform), FnId(nId) {
  tv_js_edit_create(FnId);
}

TWebEdit::~TWebEdit() {
  FrPlatform.EditGone(this);
  tv_js_edit_remove(FnId);
}

void TWebEdit::SetLeft(int32_t n) { FnLeft = n, Place(); }
void TWebEdit::SetTop(int32_t n) { FnTop = n, Place(); }
void TWebEdit::SetWidth(int32_t n) { FnWidth = n, Place(); }
void TWebEdit::SetFontPixelSize(int32_t n) { FnFont = n, Place(); }
void TWebEdit::Place() { tv_js_edit_place(FnId, FnLeft, FnTop, FnWidth, FnFont); }

void TWebEdit::SetText(const std::string& s) {
  FsText = s;
  tv_js_edit_text(FnId, s.c_str());
}

void TWebEdit::SetFocus() {
  FrPlatform.Focus(this);
  tv_js_edit_focus(FnId);
}

void TWebEdit::Enter() {
  // A copy: judging the text may take the field away while it runs.
  if (auto fn = OnKeyPress) fn(*this, U'\r');
}

TWebPlatform::TWebPlatform(bool bVirtual) : FbVirtual(bVirtual), FdStart(emscripten_get_now()) {
  gPlatform = this;
  if (FbVirtual)
    FClock.Audio().OnOutput = [this](const int16_t* p, uint32_t n) {
      // Room for a minute more at a time: every reallocation copies all
      // that was kept (and copies that large are slow in this module).
      const size_t need = FSamples.size() + 2 * size_t(n);
      if (need > FSamples.capacity()) FSamples.reserve(std::max(need, FSamples.size() * 2) + kSamplesPerMinute);
      FSamples.insert(FSamples.end(), p, p + 2 * n);
    };
}

TWebPlatform::~TWebPlatform() {
  StopFrameClock();
  if (gPlatform == this) gPlatform = nullptr;
  for (auto& [id, t] : FTimers)
    if (t.Handle) emscripten_clear_timeout(t.Handle);
}

double TWebPlatform::PageNow() const {
  return (FbSuspended ? FdSuspendedAt : emscripten_get_now()) - FdStart - FdSuspendedTotal;
}

int64_t TWebPlatform::NowMs() const { return FbVirtual ? FClock.NowMs() : int64_t(PageNow()); }

template <typename F>
void TWebPlatform::Run(F&& fn) {
  std::string what;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an unknown error";
  }
  Halt();
  if (OnFault) OnFault(what);
}

void TWebPlatform::Halt() {
  if (FbHalted) return;
  FbHalted = true;
  StopFrameClock();
  for (auto& [id, t] : FTimers)
    if (t.Handle) emscripten_clear_timeout(t.Handle);
  FTimers.clear();
}

void TWebPlatform::StartFrameClock(int32_t nPeriodMs) {
  FnPeriodMs = std::max(1, nPeriodMs);
  if (FbClockRunning || FbHalted) return;
  FbClockRunning = true;
  if (FbVirtual) return;
  FdNextTick = PageNow() + FnPeriodMs;
  if (!FbSuspended) ArmClock(FnPeriodMs);
}

void TWebPlatform::StopFrameClock() {
  if (!FbClockRunning) return;
  FbClockRunning = false;
  if (FnClockHandle) emscripten_clear_timeout(FnClockHandle);
  FnClockHandle = 0;
}

void TWebPlatform::ArmClock(double dDelayMs) {
  FnClockHandle = emscripten_set_timeout(&TWebPlatform::ClockFired, std::max(0.0, dDelayMs), this);
}

// One browser timeout is armed at a time, so at most one tick waits. A tick
// that comes late (a busy page) runs once, and the ticks it missed are
// dropped, as the desktop's clock drops them: the movie slows down rather
// than racing to catch up.
void TWebPlatform::ClockFired(void* pUser) {
  auto& self = *static_cast<TWebPlatform*>(pUser);
  self.FnClockHandle = 0;
  if (!self.FbClockRunning || self.FbSuspended) return;
  const double now = self.PageNow();
  self.FdNextTick += self.FnPeriodMs;
  if (self.FdNextTick <= now) {
    const double missed = (now - self.FdNextTick) / self.FnPeriodMs;
    self.FnnDropped += int64_t(missed) + 1;
    self.FdNextTick = now + self.FnPeriodMs;
  }
  ++self.FnnTicks;
  if (self.OnFrameTick) self.Run(self.OnFrameTick);
  // The tick may have stopped the clock, or stopped and started it again.
  if (self.FbClockRunning && !self.FbSuspended && self.FnClockHandle == 0)
    self.ArmClock(self.FdNextTick - self.PageNow());
}

void TWebPlatform::Suspend(bool bSuspend) {
  if (FbVirtual || FbHalted || bSuspend == FbSuspended) return;
  if (bSuspend) {
    FdSuspendedAt = emscripten_get_now();
    FbSuspended = true;
    if (FnClockHandle) emscripten_clear_timeout(FnClockHandle);
    FnClockHandle = 0;
    for (auto& [id, t] : FTimers) {
      if (t.Handle) emscripten_clear_timeout(t.Handle);
      t.Handle = 0;
    }
    return;
  }
  FdSuspendedTotal += emscripten_get_now() - FdSuspendedAt;
  FbSuspended = false;
  // Every timer has as long to go as it had when the clock stopped.
  for (auto& [id, t] : FTimers) Arm(id, t);
  if (FbClockRunning) ArmClock(FdNextTick - PageNow());
}

int32_t TWebPlatform::SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) {
  if (FbVirtual) return FClock.SetTimer(nIntervalMs, bPeriodic, std::move(onTimer));
  const int32_t id = FnNextId++;
  if (FbHalted) return id;  // never fires
  Timer& t = FTimers[id];
  t.Interval = std::max(1, nIntervalMs);
  t.Periodic = bPeriodic;
  t.Handle = 0;
  t.Due = PageNow() + t.Interval;
  t.Fn = std::move(onTimer);
  if (!FbSuspended) Arm(id, t);
  return id;
}

void TWebPlatform::Arm(int32_t nId, Timer& t) {
  t.Handle = emscripten_set_timeout(&TWebPlatform::TimerFired, std::max(0.0, t.Due - PageNow()),
                                    reinterpret_cast<void*>(uintptr_t(nId)));
}

void TWebPlatform::TimerFired(void* pUser) {
  if (!gPlatform || gPlatform->FbSuspended) return;
  const int32_t id = int32_t(uintptr_t(pUser));
  auto it = gPlatform->FTimers.find(id);
  if (it == gPlatform->FTimers.end()) return;
  std::function<void()> fn = it->second.Fn;  // the timer may be killed while it runs
  if (it->second.Periodic) {
    // Due at fixed steps; a timer late by more than a step fires once.
    Timer& t = it->second;
    t.Due = std::max(t.Due + t.Interval, gPlatform->PageNow() + 1);
    gPlatform->Arm(id, t);
  } else {
    gPlatform->FTimers.erase(it);
  }
  gPlatform->Run(fn);
}

void TWebPlatform::KillTimer(int32_t nId) {
  if (FbVirtual) {
    FClock.KillTimer(nId);
    return;
  }
  auto it = FTimers.find(nId);
  if (it == FTimers.end()) return;
  if (it->second.Handle) emscripten_clear_timeout(it->second.Handle);
  FTimers.erase(it);
}

TAudioDevice* TWebPlatform::AudioDevice() {
  if (FbVirtual) return &FClock.Audio();
  return &FLiveAudio;
}

TAudioTimers* TWebPlatform::AudioTimers() {
  if (FbVirtual) return &FClock;
  return &FLiveTimers;
}

const int16_t* TWebPlatform::MixLive(uint32_t nFrames) {
  FLiveMix.resize(2 * size_t(nFrames));
  FLiveAudio.Mix(FLiveMix.data(), nFrames, true);
  return FLiveMix.data();
}

// A new tab, cut off from this page (no opener). A window.open asked with
// "noopener" gives no window back even when it opened one, so the tab is
// opened plainly and its opener taken away: no window means a popup blocker
// stopped it, and the page shows the link instead.
EM_JS(void, tv_js_open_url, (const char* url), {
  const u = UTF8ToString(url);
  let w = null;
  try {
    w = window.open(u, '_blank');
    if (w) w.opener = null;
  } catch (e) {
    w = null;
  }
  if (!w && Module.onBlockedURL) Module.onBlockedURL(u);
});

void TWebPlatform::OpenURL(const std::string& sURL) { tv_js_open_url(sURL.c_str()); }

std::unique_ptr<TEditControl> TWebPlatform::CreateEdit() {
  auto edit = std::make_unique<TWebEdit>(*this, ++FnEdits);
  FEdits.push_back(edit.get());
  return edit;
}

TWebEdit* TWebPlatform::Edit(int32_t nId) const {
  for (TWebEdit* e : FEdits)
    if (e->Id() == nId) return e;
  return nullptr;
}

void TWebPlatform::EditGone(TWebEdit* pEdit) {
  if (FrFocused == pEdit) FrFocused = nullptr;
  FEdits.erase(std::remove(FEdits.begin(), FEdits.end(), pEdit), FEdits.end());
}

std::unique_ptr<TFlashPlayerControl> TWebPlatform::CreateFlashPlayer() {
  return std::make_unique<TSwfFlashPlayerControl>("FPC" + std::to_string(++FnFlash));
}
