// The platform of the web player. The page is single-threaded: timers,
// input, the frame step and the sound mixing all run on its one thread,
// between the browser's events.
//
// Two clocks:
// - live: the browser's timeouts run the frame clock as the desktop's (one
//   tick at a time, missed ticks dropped) and every timer; the sound is mixed
//   by TSoftwareAudioDevice when the page asks for it (MixLive), to be fed to
//   Web Audio. The page can suspend the whole clock (a hidden tab): no tick,
//   no timer and no time passes for the movie until it resumes.
// - virtual (the page's test mode): the clock moves only when the page steps
//   it (TVirtualClock, as the headless renderer's), and every sample mixed is
//   kept for the page to read.
//
// The text fields are the page's HTML inputs, one per TEditControl, placed
// where the host puts them (client coordinates of the view).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/UAudioDevice.h"
#include "player/UPlatform.h"
#include "player/UVirtualClock.h"

class TWebEdit;

class TWebPlatform : public TPlatform {
 public:
  explicit TWebPlatform(bool bVirtual);
  ~TWebPlatform() override;

  bool Virtual() const { return FbVirtual; }

  // The live frame clock calls this on every tick.
  std::function<void()> OnFrameTick;
  // An exception escaped a tick or a timer (its text): the platform has
  // halted.
  std::function<void(const std::string&)> OnFault;
  // Stops everything for good: the frame clock, every timer, the sound.
  void Halt();

  void StartFrameClock(int32_t nPeriodMs) override;
  void StopFrameClock() override;
  bool ClockRunning() const { return FbClockRunning; }
  // Frame ticks run since the movie started, and ticks the live clock dropped.
  int64_t TicksRun() const { return FnnTicks; }
  int64_t TicksDropped() const { return FnnDropped; }
  // The virtual clock's tick was run by the page (test mode).
  void CountTick() { ++FnnTicks; }

  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) override;
  void KillTimer(int32_t nId) override;
  int64_t NowMs() const override;

  // Opened in a new tab (the player has already applied URLToOpen).
  void OpenURL(const std::string& sURL) override;

  std::unique_ptr<TEditControl> CreateEdit() override;
  std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() override;

  TAudioDevice* AudioDevice() override;
  TAudioTimers* AudioTimers() override;

  // ---- live ----
  // Stops (true) or continues the clock: the frame clock, every timer and
  // the time NowMs gives stand still in between.
  void Suspend(bool bSuspend);
  bool Suspended() const { return FbSuspended; }
  // Mixes nFrames of sound with the listener's volume and mute into the
  // returned buffer (interleaved 16-bit stereo, 44100 Hz).
  const int16_t* MixLive(uint32_t nFrames);
  void SetMasterGain(double dGain) { FLiveAudio.SetMasterGain(dGain); }
  void SetMute(bool bMute) { FLiveAudio.SetMute(bMute); }
  bool SoundPlaying() const { return !FbHalted && FLiveAudio.AnyPlaying(); }

  // ---- virtual ----
  // Moves the virtual clock to t (TVirtualClock::AdvanceTo).
  void AdvanceTo(int64_t nnT) { FClock.AdvanceTo(nnT); }
  // Every sample mixed on the virtual clock so far (interleaved stereo).
  const std::vector<int16_t>& Samples() const { return FSamples; }

  // ---- the text fields ----
  TWebEdit* Edit(int32_t nId) const;
  TWebEdit* FocusedEdit() const { return FrFocused; }
  void Focus(TWebEdit* pEdit) { FrFocused = pEdit; }
  void EditGone(TWebEdit* pEdit);

 private:
  struct Timer {
    int32_t Interval;
    bool Periodic;
    long Handle;    // the browser's timeout; 0 while suspended
    double Due;     // on the page's clock (NowMs's, in ms)
    std::function<void()> Fn;
  };
  // The refill timers of the sound on the platform's own timers.
  class TLiveAudioTimers : public TAudioTimers {
   public:
    explicit TLiveAudioTimers(TWebPlatform& rPlatform) : FrPlatform(rPlatform) {}
    uint32_t SetEvent(uint32_t nPeriodMs, std::function<void()> fn) override {
      return uint32_t(FrPlatform.SetTimer(int32_t(nPeriodMs), true, std::move(fn)));
    }
    void KillEvent(uint32_t nId) override { FrPlatform.KillTimer(int32_t(nId)); }
    uint32_t TimeMs() const override { return uint32_t(FrPlatform.NowMs()); }

   private:
    TWebPlatform& FrPlatform;
  };
  static void TimerFired(void* pUser);
  static void ClockFired(void* pUser);
  void Arm(int32_t nId, Timer& t);
  void ArmClock(double dDelayMs);
  // Runs what a browser timeout fired; an exception it lets out halts the
  // platform and is reported, instead of ending the browser's callback
  // (which would leave the clock stopped without a word).
  template <typename F>
  void Run(F&& fn);
  double PageNow() const;  // ms of the page's clock, which stands still while suspended

  const bool FbVirtual;
  // live
  double FdStart = 0;
  double FdSuspendedAt = 0, FdSuspendedTotal = 0;
  bool FbSuspended = false;
  bool FbHalted = false;
  std::map<int32_t, Timer> FTimers;
  int32_t FnNextId = 1;
  long FnClockHandle = 0;
  double FdNextTick = 0;
  TSoftwareAudioDevice FLiveAudio;
  TLiveAudioTimers FLiveTimers{*this};
  std::vector<int16_t> FLiveMix;
  // virtual
  TVirtualClock FClock;
  static constexpr size_t kSamplesPerMinute = size_t(TSoftwareAudioDevice::kRate) * 2 * 60;
  std::vector<int16_t> FSamples;
  // both
  int32_t FnFlash = 0;
  bool FbClockRunning = false;
  int32_t FnPeriodMs = 30;
  int64_t FnnTicks = 0, FnnDropped = 0;
  int32_t FnEdits = 0;
  TWebEdit* FrFocused = nullptr;
  std::vector<TWebEdit*> FEdits;
};

// A text field: an HTML input over the canvas, made, placed, filled and
// focused through the page (Module.tvEdit*). The text typed there comes back
// through SetTextFromPage.
class TWebEdit : public TEditControl {
 public:
  TWebEdit(TWebPlatform& rPlatform, int32_t nId);
  ~TWebEdit() override;
  void SetLeft(int32_t n) override;
  void SetTop(int32_t n) override;
  void SetWidth(int32_t n) override;
  void SetFontPixelSize(int32_t n) override;
  int32_t Left() const override { return FnLeft; }
  int32_t Top() const override { return FnTop; }
  void SetText(const std::string& s) override;
  std::string Text() const override { return FsText; }
  void SetFocus() override;

  int32_t Id() const { return FnId; }
  // The learner's text in the input, as the page hands it over.
  void SetTextFromPage(const std::string& s) { FsText = s; }
  // Enter in the input.
  void Enter();

 private:
  void Place();
  TWebPlatform& FrPlatform;
  const int32_t FnId;
  int32_t FnLeft = 0, FnTop = 0, FnWidth = 0, FnFont = 11;
  std::string FsText;
};
