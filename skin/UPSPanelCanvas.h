// Draws the skin panel into the player's back buffer and handles the mouse
// over it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/UDamage.h"
#include "common/UGdiPlus.h"
#include "common/UGlobal.h"

class TPlayerCore;
class TPSItem;
class TPSPlacedItem;
class TPSHint;
class TPSButton;
class TPSPanel;
class TPSInfoDlg;
class TPlatform;

class TPSPanelCanvas {
 public:
  TPSPanelCanvas() = default;
  ~TPSPanelCanvas();

  const TRc& Rc() const { return Frc; }
  void SetRc(const TRc& rc) { Frc = rc; }
  TPlayerCore* PlayerCore() const { return FrPlayerCore; }
  void SetPlayerCore(TPlayerCore* rPlayerCore) { FrPlayerCore = rPlayerCore; }
  bool Initialized() const;
  bool MouseCaptured() const { return FrPSItemWhichCapturesMouse != nullptr; }
  bool InsideItemWhichCapturesMouse() const { return FbInsideItemWhichCapturesMouse; }

  // Adds the whole picture to rDamage when anything the panel shows changed
  // since the last call: a control's state, a hint, the dialog, the slider.
  // The panel's items may reach over the movie area, and these changes are
  // rare next to the frames of a movie, so they are not narrowed down.
  void CollectDamage(TDamage& rDamage);
  void Show(TGPGraphics& rBackBuf);
  TPSItem* ItemFromPoint(const TPt& pt) const;
  void DoMouseIn(TPSItem* rPSItem, const TPt& pt, int32_t& cr);
  void DoMouseMove(TPSItem* rPSItem, const TPt& pt, bool bRepeat, int32_t& cr);
  void DoMouseOut(TPSItem* rPSItem);
  void DoMouseDown(TPSItem* rPSItem, TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void DoMouseUp(TPSItem* rPSItem, TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void DoMouseClicked(TPSItem* rPSItem, TMouseButton Button, const TPt& pt) {}
  void DoMouseDoubleClicked(TPSItem* rPSItem, TMouseButton Button, const TPt& pt) {}
  void ExecuteCommand(int32_t nKind, int32_t nParam, const std::string& sParam);

  // Fired for every command the canvas executes, before it is carried out;
  // for logs and tests.
  std::function<void(int32_t nKind, int32_t nParam, const std::string& sParam)> OnExecuteCommand;

 private:
  TPSPanel* Panel() const;
  // The panel's information dialog while it is open, else null.
  TPSInfoDlg* VisibleInfoDlg() const;
  void StartHintTimer(TPSButton* rButton);
  void StopHintTimer();
  void TimerHintTimer();

  TRc Frc;
  TPlayerCore* FrPlayerCore = nullptr;
  TPSPlacedItem* FrPSItemWhichCapturesMouse = nullptr;
  bool FbInsideItemWhichCapturesMouse = false;
  int32_t FnTimerHint = 0;               // the running hint timer, 0 when none
  TPlatform* FrTimerPlatform = nullptr;  // where the hint timer runs; kept so the destructor needs no player
  TPSHint* FrPSHintToActivate = nullptr;
  std::vector<int64_t> FVisualState;  // what CollectDamage saw last
};
