// What the engine needs from the world outside it. A front end (the desktop
// window, or the headless renderer with its virtual clock) implements it; the
// engine never talks to a window system, a timer facility or the sound device
// in any other way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/UGlobal.h"

class TGPBitmap;
class TAudioDevice;
class TAudioTimers;
class TPictureBudget;

// A text-entry field over the movie, created on request by the front end.
class TEditControl {
 public:
  virtual ~TEditControl() = default;
  virtual void SetLeft(int32_t nLeft) = 0;
  virtual void SetTop(int32_t nTop) = 0;
  virtual void SetWidth(int32_t nWidth) = 0;
  virtual int32_t Left() const = 0;
  virtual int32_t Top() const = 0;
  virtual void SetText(const std::string& sText) = 0;  // UTF-8
  virtual std::string Text() const = 0;
  virtual void SetFocus() = 0;
  // The height of the field's font in pixels (optional).
  virtual void SetFontPixelSize(int32_t nPixels) {}
  // Called for every character typed into the field (13 for Enter).
  std::function<void(TEditControl& Sender, char32_t cKey)> OnKeyPress;
};

// A windowless Flash player that renders the frames of a loaded clip.
class TFlashPlayerControl {
 public:
  virtual ~TFlashPlayerControl() = default;
  virtual void SetTop(int32_t nTop) = 0;
  virtual void SetWidth(int32_t nWidth) = 0;
  virtual void SetHeight(int32_t nHeight) = 0;
  // Loads the clip; false when it cannot be used.
  virtual bool PutMovieFromMemory(const uint8_t* pData, size_t nSize) = 0;
  virtual void GotoFrame(int32_t nFrameNum) = 0;
  virtual int32_t CurrentFrame() const = 0;
  virtual int32_t TotalFrames() const = 0;
  // Plays one frame as a running player does. A control that can only show
  // frames shows the next one, after the last the first.
  virtual void PlayFrame() {
    const int32_t n = CurrentFrame();
    GotoFrame(n < TotalFrames() - 1 ? n + 1 : 0);
  }
  // The frame shown, as a new 32-bit bitmap with straight alpha.
  virtual std::unique_ptr<TGPBitmap> CreateFrameBitmap() = 0;
  // The budget the pictures the clip decodes count in, given before the clip
  // is loaded, and what to call (once) when one is left out for it. A
  // control that decodes no pictures of its own ignores it.
  virtual void SetPictureBudget(std::shared_ptr<TPictureBudget> rBudget, std::function<void()> onLeftOut) {}
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // The frame clock: the front end runs one frame step and one repaint on
  // the main thread every periodMs, with at most one tick pending; ticks
  // that come while one waits are dropped.
  virtual void StartFrameClock(int32_t nPeriodMs) = 0;
  virtual void StopFrameClock() = 0;

  // Timers on the main thread; the identifier is never 0.
  virtual int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) = 0;
  virtual void KillTimer(int32_t nId) = 0;
  // Milliseconds on the clock the timers run on.
  virtual int64_t NowMs() const = 0;

  // Hands an address to the desktop's handler without waiting for it.
  virtual void OpenURL(const std::string& sURL) = 0;

  virtual std::unique_ptr<TEditControl> CreateEdit() { return nullptr; }
  virtual std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() { return nullptr; }

  // The sound device and the periodic timers that refill its buffers (in the
  // window on a thread of their own, headless on the virtual clock). Both
  // outlive the player; without them the movie plays silently.
  virtual TAudioDevice* AudioDevice() { return nullptr; }
  virtual TAudioTimers* AudioTimers() { return nullptr; }
};

// The address actually opened for an address from the movie: http, https and
// mailto addresses with only their to, cc, bcc, subject and body parameters, a bare "www." address as http; nothing for
// anything else (a file, a path, a command, another scheme).
std::string URLToOpen(const std::string& sURL);
