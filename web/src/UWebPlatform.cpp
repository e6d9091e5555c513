#include "web/src/UWebPlatform.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>

#include "media/UFlashPlayerControl.h"

// The browser's timeouts carry the timer's identifier (the timer may be gone
// when one comes); the platform is one per page.
namespace {
TWebPlatform* gPlatform = nullptr;
}

// A text field that keeps its text; the page does not show it yet.
class TWebEdit : public TEditControl {
 public:
  explicit TWebEdit(TWebPlatform& rPlatform) : FrPlatform(rPlatform) {}
  ~TWebEdit() override { FrPlatform.EditGone(this); }
  void SetLeft(int32_t n) override { FnLeft = n; }
  void SetTop(int32_t n) override { FnTop = n; }
  void SetWidth(int32_t) override {}
  int32_t Left() const override { return FnLeft; }
  int32_t Top() const override { return FnTop; }
  void SetText(const std::string& s) override { FsText = s; }
  std::string Text() const override { return FsText; }
  void SetFocus() override { FrPlatform.Focus(this); }

 private:
  TWebPlatform& FrPlatform;
  int32_t FnLeft = 0, FnTop = 0;
  std::string FsText;
};

namespace {

// Appends one character as UTF-8.
void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
}

// Drops the last UTF-8 character.
void DropLastUtf8(std::string& s) {
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

TWebPlatform::TWebPlatform() : FdStart(emscripten_get_now()) { gPlatform = this; }

TWebPlatform::~TWebPlatform() {
  StopFrameClock();
  if (gPlatform == this) gPlatform = nullptr;
  for (auto& [id, t] : FTimers) emscripten_clear_timeout(t.Handle);
}

void TWebPlatform::StartFrameClock(int32_t nPeriodMs) {
  FnPeriodMs = std::max(1, nPeriodMs);
  if (FbClockRunning) return;
  FbClockRunning = true;
  FdNextTick = emscripten_get_now() + FnPeriodMs;
  ArmClock(FnPeriodMs);
}

void TWebPlatform::StopFrameClock() {
  if (!FbClockRunning) return;
  FbClockRunning = false;
  emscripten_clear_timeout(FnClockHandle);
  FnClockHandle = 0;
}

void TWebPlatform::ArmClock(double dDelayMs) {
  FnClockHandle = emscripten_set_timeout(&TWebPlatform::ClockFired, std::max(0.0, dDelayMs), this);
}

// One browser timeout is armed at a time, so at most one tick waits. A tick
// that comes late (a busy page, a hidden tab whose timers the browser slows
// to about one a second) runs once, and the ticks it missed are dropped, as
// the desktop's clock drops them: the movie slows down rather than racing
// to catch up.
void TWebPlatform::ClockFired(void* pUser) {
  auto& self = *static_cast<TWebPlatform*>(pUser);
  self.FnClockHandle = 0;
  if (!self.FbClockRunning) return;
  const double now = emscripten_get_now();
  self.FdNextTick += self.FnPeriodMs;
  if (self.FdNextTick <= now) {
    const double missed = (now - self.FdNextTick) / self.FnPeriodMs;
    self.FnnDropped += int64_t(missed) + 1;
    self.FdNextTick = now + self.FnPeriodMs;
  }
  ++self.FnnTicks;
  if (self.OnFrameTick) self.OnFrameTick();
  // The tick may have stopped the clock, or stopped and started it again.
  if (self.FbClockRunning && self.FnClockHandle == 0) self.ArmClock(self.FdNextTick - emscripten_get_now());
}

int32_t TWebPlatform::SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) {
  const int32_t id = FnNextId++;
  Timer& t = FTimers[id];
  t.Interval = std::max(1, nIntervalMs);
  t.Periodic = bPeriodic;
  t.Fn = std::move(onTimer);
  Arm(id, t);
  return id;
}

void TWebPlatform::Arm(int32_t nId, Timer& t) {
  t.Handle = emscripten_set_timeout(&TWebPlatform::TimerFired, t.Interval, reinterpret_cast<void*>(uintptr_t(nId)));
}

void TWebPlatform::TimerFired(void* pUser) {
  if (!gPlatform) return;
  const int32_t id = int32_t(uintptr_t(pUser));
  auto it = gPlatform->FTimers.find(id);
  if (it == gPlatform->FTimers.end()) return;
  std::function<void()> fn = it->second.Fn;  // the timer may be killed while it runs
  if (it->second.Periodic) gPlatform->Arm(id, it->second);
  else gPlatform->FTimers.erase(it);
  fn();
}

void TWebPlatform::KillTimer(int32_t nId) {
  auto it = FTimers.find(nId);
  if (it == FTimers.end()) return;
  emscripten_clear_timeout(it->second.Handle);
  FTimers.erase(it);
}

int64_t TWebPlatform::NowMs() const { return int64_t(emscripten_get_now() - FdStart); }

EM_JS(void, tv_js_open_url, (const char* url), {
  const u = UTF8ToString(url);
  const w = window.open(u, '_blank', 'noopener');
  if (!w && Module.onBlockedURL) Module.onBlockedURL(u);
});

void TWebPlatform::OpenURL(const std::string& sURL) { tv_js_open_url(sURL.c_str()); }

std::unique_ptr<TEditControl> TWebPlatform::CreateEdit() {
  auto edit = std::make_unique<TWebEdit>(*this);
  FEdits.push_back(edit.get());
  return edit;
}

void TWebPlatform::EditGone(TWebEdit* pEdit) {
  if (FrFocused == pEdit) FrFocused = nullptr;
  FEdits.erase(std::remove(FEdits.begin(), FEdits.end(), pEdit), FEdits.end());
}

bool TWebPlatform::EditKey(uint16_t nKey, char32_t cChar) {
  TWebEdit* edit = FrFocused;
  if (!edit) return false;
  if (nKey == 13) {
    if (auto fn = edit->OnKeyPress) fn(*edit, U'\r');
  } else if (nKey == 8) {
    std::string s = edit->Text();
    DropLastUtf8(s);
    edit->SetText(s);
  } else if (cChar >= 0x20) {
    std::string s = edit->Text();
    AppendUtf8(s, cChar);
    edit->SetText(s);
  }
  return true;
}

std::unique_ptr<TFlashPlayerControl> TWebPlatform::CreateFlashPlayer() {
  return std::make_unique<TSwfFlashPlayerControl>("FPC" + std::to_string(++FnFlash));
}
