// The platform of the headless renderer: every timer of the program runs on
// one virtual clock, controls are plain objects, addresses are only recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/UAudioDevice.h"
#include "player/UPlatform.h"
#include "player/UVirtualClock.h"

class QPainter;
class QPoint;
class TVirtualEditWidget;

class TVirtualEdit : public TEditControl {
 public:
  TVirtualEdit();
  void SetLeft(int32_t n) override { FnLeft = n; }
  void SetTop(int32_t n) override { FnTop = n; }
  void SetWidth(int32_t n) override { FnWidth = n; }
  int32_t Left() const override { return FnLeft; }
  int32_t Top() const override { return FnTop; }
  int32_t Width() const { return FnWidth; }
  void SetFontPixelSize(int32_t n) override { FnFontPixelSize = n; }
  int32_t FontPixelSize() const { return FnFontPixelSize; }
  void SetText(const std::string& s) override { FsText = s; }
  std::string Text() const override { return FsText; }
  void SetFocus() override;
  ~TVirtualEdit() override;
  // "Ed1", "Ed2", ... in the order the platform handed them out, as the window names its fields.
  const std::string& Name() const { return FsName; }
  // Draws the field as the window's line edit draws itself at this place,
  // ptOrigin being the painter's point of the client area's (0, 0): the same
  // widget in the same style, frame, font and height, with the look of the
  // field that has the keys when bFocused, and without the caret (which
  // blinks in the window, so a picture of one moment leaves it out). The
  // widget needs the widget application; without one nothing is drawn and
  // the result is false.
  bool Draw(QPainter& rPainter, const QPoint& ptOrigin, bool bFocused);

  class TVirtualPlatform* FrPlatform = nullptr;
  std::string FsName;

 private:
  int32_t FnLeft = 0, FnTop = 0, FnWidth = 0, FnFontPixelSize = 0;
  std::string FsText;
  std::unique_ptr<TVirtualEditWidget> FrWidget;  // made when the field is first drawn
};

// The clock and the sound (TVirtualClock, TVirtualAudioDevice) are the
// engine's virtual time, which the web player's test mode runs on too.
class TVirtualPlatform : public TPlatform {
 public:
  void StartFrameClock(int32_t nPeriodMs) override { FbClockRunning = true; }
  void StopFrameClock() override { FbClockRunning = false; }
  bool ClockRunning() const { return FbClockRunning; }

  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) override {
    return FClock.SetTimer(nIntervalMs, bPeriodic, std::move(onTimer));
  }
  void KillTimer(int32_t nId) override { FClock.KillTimer(nId); }
  int64_t NowMs() const override { return FClock.NowMs(); }

  void OpenURL(const std::string& sURL) override { FOpened.push_back(sURL); }
  std::unique_ptr<TEditControl> CreateEdit() override;
  // The same Flash control as the window's, named "FPC1", "FPC2", ... in the
  // order they are handed out; FlashPlayerFactory, when set, makes them
  // instead (tests give the player controls of their own this way).
  std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() override;
  std::function<std::unique_ptr<TFlashPlayerControl>()> FlashPlayerFactory;
  int32_t FlashPlayersCreated() const { return FnFlashPlayers; }

  TAudioDevice* AudioDevice() override { return &FClock.Audio(); }
  TAudioTimers* AudioTimers() override { return &FClock; }
  TVirtualAudioDevice& Audio() { return FClock.Audio(); }

  // Moves the clock to t (see TVirtualClock::AdvanceTo).
  void AdvanceTo(int64_t nnT) { FClock.AdvanceTo(nnT); }

  TVirtualEdit* FocusedEdit() const { return FrFocused; }
  void EditGone(TVirtualEdit* edit) {
    if (FrFocused == edit) FrFocused = nullptr;
    FEdits.erase(std::remove(FEdits.begin(), FEdits.end(), edit), FEdits.end());
  }
  // The text fields alive now, oldest first.
  const std::vector<TVirtualEdit*>& Edits() const { return FEdits; }
  // Draws every field alive as the window shows its fields over the movie,
  // the newest on top and the focused one with the look of the focus (see
  // TVirtualEdit::Draw); false when they cannot be drawn.
  bool DrawEdits(QPainter& rPainter, const QPoint& ptOrigin) const;
  void Focus(TVirtualEdit* edit) { FrFocused = edit; }
  const std::vector<std::string>& OpenedURLs() const { return FOpened; }

 private:
  bool FbClockRunning = false;
  TVirtualClock FClock;
  std::vector<std::string> FOpened;
  TVirtualEdit* FrFocused = nullptr;
  std::vector<TVirtualEdit*> FEdits;
  int32_t FnEdits = 0;
  int32_t FnFlashPlayers = 0;
};
