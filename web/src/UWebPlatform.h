// The platform of the web player: every timer on the browser's own timers
// (the page is single-threaded: timers, input and the frame step all run on
// its one thread, between the browser's events), the frame clock as the
// desktop's (one tick at a time, missed ticks dropped), and the picture
// copied to the page's canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/UPlatform.h"

class TWebEdit;

class TWebPlatform : public TPlatform {
 public:
  TWebPlatform();
  ~TWebPlatform() override;

  // The frame clock calls this on every tick.
  std::function<void()> OnFrameTick;

  void StartFrameClock(int32_t nPeriodMs) override;
  void StopFrameClock() override;
  bool ClockRunning() const { return FbClockRunning; }
  // Frame ticks run since the page started the movie.
  int64_t TicksRun() const { return FnnTicks; }
  int64_t TicksDropped() const { return FnnDropped; }

  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) override;
  void KillTimer(int32_t nId) override;
  int64_t NowMs() const override;

  // Opened in a new tab (the player has already applied URLToOpen).
  void OpenURL(const std::string& sURL) override;

  // The text fields are plain objects for now: nothing is drawn for them,
  // and the page's keys go to the one with the focus (see EditKey).
  std::unique_ptr<TEditControl> CreateEdit() override;
  std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() override;
  // No sound yet: without a device the movie plays silently.

  // A key for the field with the focus: a character appended, Backspace
  // taking the last one, Enter handed to the field. False when no field
  // has the focus.
  bool EditKey(uint16_t nKey, char32_t cChar);
  TWebEdit* FocusedEdit() const { return FrFocused; }
  void Focus(TWebEdit* pEdit) { FrFocused = pEdit; }
  void EditGone(TWebEdit* pEdit);

 private:
  struct Timer {
    int32_t Interval;
    bool Periodic;
    long Handle;  // the browser's timeout
    std::function<void()> Fn;
  };
  static void TimerFired(void* pUser);
  static void ClockFired(void* pUser);
  void Arm(int32_t nId, Timer& t);
  void ArmClock(double dDelayMs);

  double FdStart = 0;
  std::map<int32_t, Timer> FTimers;
  int32_t FnNextId = 1, FnFlash = 0;
  bool FbClockRunning = false;
  int32_t FnPeriodMs = 30;
  long FnClockHandle = 0;
  double FdNextTick = 0;
  int64_t FnnTicks = 0, FnnDropped = 0;
  TWebEdit* FrFocused = nullptr;
  std::vector<TWebEdit*> FEdits;
};
