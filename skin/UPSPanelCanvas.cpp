#include "skin/UPSPanelCanvas.h"

#include <algorithm>

#include "loader/UPSTags.h"
#include "model/UMovie.h"
#include "model/UPlayerCore.h"
#include "player/UPlatform.h"
#include "skin/UPSControls.h"
#include "skin/UPSPanel.h"

TPSPanelCanvas::~TPSPanelCanvas() {
  // The player may be half destroyed already: only the platform is used here.
  if (FnTimerHint != 0 && FrTimerPlatform) FrTimerPlatform->KillTimer(FnTimerHint);
}

TPSPanel* TPSPanelCanvas::Panel() const { return FrPlayerCore ? FrPlayerCore->PSPanel() : nullptr; }

TPSInfoDlg* TPSPanelCanvas::VisibleInfoDlg() const {
  TPSPanel* panel = Panel();
  TPSInfoDlg* dlg = panel ? panel->PSInfoDlg() : nullptr;
  return dlg && dlg->Visible() ? dlg : nullptr;
}

bool TPSPanelCanvas::Initialized() const {
  TPSPanel* panel = Panel();
  return panel && panel->Initialized();
}

// ---- Drawing ----

namespace {

void AppendVisualState(const TPSItem* rItem, std::vector<int64_t>& state) {
  if (auto* button = dynamic_cast<const TPSBaseButton*>(rItem)) state.push_back(button->PSBBS());
  if (auto* button = dynamic_cast<const TPSButton*>(rItem)) state.push_back(button->Hint() && button->Hint()->Visible());
  if (auto* slider = dynamic_cast<const TPSSlider*>(rItem)) {
    state.push_back(slider->Dragging());
    state.push_back(slider->PosDrag());
  }
  if (auto* dlg = dynamic_cast<const TPSInfoDlg*>(rItem)) {
    state.push_back(dlg->Visible());
    for (const auto& item : dlg->Items()) AppendVisualState(item.get(), state);
  }
}

}  // namespace

void TPSPanelCanvas::CollectDamage(TDamage& rDamage) {
  std::vector<int64_t> state;
  if (Initialized()) {
    // The slider's bar follows the visible slide.
    state.push_back(FrPlayerCore->IndexOfVisibleSlide());
    state.push_back(FrPlayerCore->Movie() ? int64_t(FrPlayerCore->Movie()->SlidesTotal()) : 0);
    for (const auto& item : Panel()->Items()) AppendVisualState(item.get(), state);
  }
  if (state != FVisualState) rDamage.AddAll();
  FVisualState = std::move(state);
}

void TPSPanelCanvas::Show(TGPGraphics& rBackBuf) {
  if (!Initialized()) return;
  TPSPanel* panel = Panel();
  TGPBitmap* bk = panel->ImageBk()->GPBmp();
  if (panel->PanelViewKind() >= PSV_Below && panel->PanelViewKind() <= PSV_Right) {
    // Tiled over the whole panel, the tiles starting at its corner.
    if (bk && bk->IsValid()) {
      TGPTextureBrush brush(*bk);
      brush.TranslateTransform(float(Frc.Left), float(Frc.Top));
      rBackBuf.FillRectangle(brush, Frc.Left, Frc.Top, Frc.Width, Frc.Height);
    }
  } else if (bk) {
    // Once, with its bottom-right corner on the panel's.
    rBackBuf.DrawImage(*bk, Frc.Left + Frc.Width - bk->GetWidth(), Frc.Top + Frc.Height - bk->GetHeight());
  }
  // Later items cover earlier ones; the information dialog is placed in window
  // coordinates, everything else in panel coordinates.
  for (const auto& item : panel->Items()) {
    if (auto* dlg = dynamic_cast<TPSInfoDlg*>(item.get())) dlg->Show(rBackBuf, 0, 0);
    else if (auto* placed = dynamic_cast<TPSPlacedItem*>(item.get())) placed->Show(rBackBuf, Frc.Left, Frc.Top);
  }
  // Visible hints cover everything, the open dialog included.
  for (const auto& item : panel->Items())
    if (auto* button = dynamic_cast<TPSButton*>(item.get()); button && button->Hint() && button->Hint()->Visible())
      button->Hint()->Show(rBackBuf, Frc.Left, Frc.Top);
}

// ---- Hit test ----

TPSItem* TPSPanelCanvas::ItemFromPoint(const TPt& pt) const {
  TPSPanel* panel = Panel();
  if (!panel) return nullptr;
  // An open dialog is modal: only its buttons can be found, and a spot of it
  // without a button lets the movie area be reached.
  if (TPSInfoDlg* dlg = VisibleInfoDlg()) return dlg->ItemFromPoint(pt);
  const auto& items = panel->Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* placed = dynamic_cast<TPSPlacedItem*>(it->get());
    if (!placed || placed->NonInteractive()) continue;
    // A closed dialog keeps the rectangle of its last showing; it must not
    // hide what lies there.
    if (auto* dlg = dynamic_cast<TPSInfoDlg*>(placed); dlg && !dlg->Visible()) continue;
    if (PtInRc(placed->RectAbsolute(), pt)) return placed;
  }
  return nullptr;
}

// ---- Mouse ----

void TPSPanelCanvas::DoMouseIn(TPSItem* rPSItem, const TPt& pt, int32_t& cr) {
  TPSItem* item = rPSItem;
  if (!item && FrPSItemWhichCapturesMouse) {
    item = FrPSItemWhichCapturesMouse;
    FbInsideItemWhichCapturesMouse = true;
  }
  cr = crArrow;
  auto* button = dynamic_cast<TPSBaseButton*>(item);
  if (!button) return;
  if (TPSInfoDlg* dlg = VisibleInfoDlg(); dlg && !dlg->Contains(button)) return;
  button->SetPSBBS(button == FrPSItemWhichCapturesMouse ? PSBBS_Down : PSBBS_Over);
  cr = crHandPoint;
}

void TPSPanelCanvas::DoMouseMove(TPSItem* rPSItem, const TPt& pt, bool bRepeat, int32_t& cr) {
  if (!rPSItem) {
    // Captured: the pressed control follows the mouse wherever it goes.
    TPSPlacedItem* captured = FrPSItemWhichCapturesMouse;
    if (auto* button = dynamic_cast<TPSBaseButton*>(captured)) {
      button->SetPSBBS(PtInRc(button->RectAbsolute(), pt) ? PSBBS_Down : PSBBS_Up);
    } else if (auto* slider = dynamic_cast<TPSSlider*>(captured)) {
      if (slider->DragTo(pt)) ExecuteCommand(PSC_Slider, slider->GetSlideIndexFromBarDragPos(), std::string());
    }
    return;
  }
  cr = crArrow;
  if (TPSInfoDlg* dlg = VisibleInfoDlg()) {
    if (dlg->Contains(rPSItem) && dynamic_cast<TPSBaseButton*>(rPSItem)) cr = crHandPoint;
    return;
  }
  if (auto* button = dynamic_cast<TPSButton*>(rPSItem)) {
    // Every real move over a button hides its hint and starts the delay again;
    // the player's repeats of a still mouse do not.
    if (!bRepeat) {
      StartHintTimer(button);
      if (button->Hint()) button->Hint()->SetVisible(false);
    }
    cr = crHandPoint;
  } else if (auto* slider = dynamic_cast<TPSSlider*>(rPSItem)) {
    if (PtInRc(slider->RectAbsoluteBar(), pt) || PtInRc(slider->RectAbsoluteBarArea(), pt)) cr = crHandPoint;
  } else if (auto* logo = dynamic_cast<TPSLogo*>(rPSItem)) {
    if (!logo->URL().empty()) cr = crHandPoint;
  }
}

void TPSPanelCanvas::DoMouseOut(TPSItem* rPSItem) {
  TPSItem* item = rPSItem;
  if (!item && FrPSItemWhichCapturesMouse) {
    item = FrPSItemWhichCapturesMouse;
    FbInsideItemWhichCapturesMouse = false;
  }
  auto* button = dynamic_cast<TPSBaseButton*>(item);
  if (!button) return;
  button->SetPSBBS(PSBBS_Up);
  if (auto* panelButton = dynamic_cast<TPSButton*>(button)) {
    StopHintTimer();
    if (panelButton->Hint()) panelButton->Hint()->SetVisible(false);
  }
}

void TPSPanelCanvas::DoMouseDown(TPSItem* rPSItem, TMouseButton Button, const TShiftState&, const TPt& pt) {
  TPSItem* item = rPSItem ? rPSItem : FrPSItemWhichCapturesMouse;
  if (!item || Button != TMouseButton::mbLeft) return;
  auto capture = [this](TPSPlacedItem* rItem) {
    FrPSItemWhichCapturesMouse = rItem;
    FbInsideItemWhichCapturesMouse = true;
  };
  if (TPSInfoDlg* dlg = VisibleInfoDlg()) {
    // The open dialog is modal: only its own buttons react.
    if (auto* button = dynamic_cast<TPSBaseButton*>(item); button && dlg->Contains(button)) {
      button->SetPSBBS(PSBBS_Down);
      capture(button);
    }
    return;
  }
  if (auto* button = dynamic_cast<TPSBaseButton*>(item)) {
    button->SetPSBBS(PSBBS_Down);
    capture(button);
    if (auto* panelButton = dynamic_cast<TPSButton*>(button)) {
      StopHintTimer();
      if (panelButton->Hint()) panelButton->Hint()->SetVisible(false);
    }
  } else if (auto* slider = dynamic_cast<TPSSlider*>(item)) {
    const bool bOnBar = PtInRc(slider->RectAbsoluteBar(), pt);
    if (!bOnBar && !PtInRc(slider->RectAbsoluteBarArea(), pt)) return;  // the caps and the gaps
    capture(slider);
    if (FrPlayerCore) FrPlayerCore->DoPSSliderBarStartDrag();
    if (bOnBar) {
      slider->StartDrag(pt, false);
    } else {
      // A press on the track beside the bar moves the bar there at once.
      slider->StartDrag(pt, true);
      ExecuteCommand(PSC_Slider, slider->GetSlideIndexFromBarDragPos(), std::string());
    }
  } else if (auto* logo = dynamic_cast<TPSLogo*>(item)) {
    if (!logo->URL().empty()) ExecuteCommand(PSC_URL, 0, logo->URL());
  }
}

void TPSPanelCanvas::DoMouseUp(TPSItem* rPSItem, TMouseButton Button, const TShiftState&, const TPt& pt) {
  // Only the left button's release ends a capture; any other release leaves it.
  if (Button != TMouseButton::mbLeft || !FrPSItemWhichCapturesMouse) return;
  TPSItem* item = rPSItem ? rPSItem : FrPSItemWhichCapturesMouse;
  auto* placed = dynamic_cast<TPSPlacedItem*>(item);
  auto* button = dynamic_cast<TPSBaseButton*>(item);
  const bool bInside = placed && PtInRc(placed->RectAbsolute(), pt);
  if (TPSInfoDlg* dlg = VisibleInfoDlg()) {
    if (bInside && dlg->Contains(item)) {
      if (auto* dlgButton = dynamic_cast<TPSDlgButton*>(item)) {
        if (dlgButton->Kind() == PSD_OK || dlgButton->Kind() == PSD_Cancel) dlg->SetVisible(false);
      }
    }
    if (button) button->SetPSBBS(PSBBS_Up);
  } else if (button) {
    if (bInside) {
      ExecuteCommand(button->Kind(), 0, std::string());
      // A command that opened the dialog over the button leaves it up: the
      // mouse can no longer reach it.
      TPSInfoDlg* dlg = VisibleInfoDlg();
      button->SetPSBBS(dlg && !dlg->Contains(button) ? PSBBS_Up : PSBBS_Over);
    } else {
      // Released outside: nothing is sent, and the button is up even when no
      // move came between the press and the release.
      button->SetPSBBS(PSBBS_Up);
    }
  } else if (auto* slider = dynamic_cast<TPSSlider*>(item)) {
    const int32_t nIndex = slider->GetSlideIndexFromBarDragPos();  // while the drag is still on
    slider->StopDrag();
    ExecuteCommand(PSC_Slider, nIndex, std::string());
  }
  FrPSItemWhichCapturesMouse = nullptr;
  FbInsideItemWhichCapturesMouse = false;
}

// ---- Hint timer ----

void TPSPanelCanvas::StartHintTimer(TPSButton* rButton) {
  StopHintTimer();
  if (!rButton->Hint() || MouseCaptured()) return;
  TPSPanel* panel = Panel();
  TPlatform* platform = FrPlayerCore ? FrPlayerCore->Platform() : nullptr;
  if (!platform || !panel) return;
  FrPSHintToActivate = rButton->Hint();
  FrTimerPlatform = platform;
  // A delay of 0 or less shows the hint at the timer's first turn.
  FnTimerHint = platform->SetTimer(std::max(0, panel->HintDelay()), false, [this] {
    FnTimerHint = 0;  // a one-shot timer is gone once it fires
    TimerHintTimer();
  });
}

void TPSPanelCanvas::StopHintTimer() {
  if (FnTimerHint != 0 && FrTimerPlatform) FrTimerPlatform->KillTimer(FnTimerHint);
  FnTimerHint = 0;
  FrPSHintToActivate = nullptr;
}

void TPSPanelCanvas::TimerHintTimer() {
  if (FrPSHintToActivate) FrPSHintToActivate->SetVisible(true);
  StopHintTimer();
}

// ---- Commands ----

void TPSPanelCanvas::ExecuteCommand(int32_t nKind, int32_t nParam, const std::string& sParam) {
  if (OnExecuteCommand) OnExecuteCommand(nKind, nParam, sParam);
  if (!FrPlayerCore) return;
  switch (nKind) {
    case PSC_FirstSlide: case PSC_PreviousSlide: case PSC_Play: case PSC_Pause: case PSC_NextSlide:
    case PSC_LastSlide: case PSC_Close: case PSC_Slider: case PSC_URL:
      FrPlayerCore->DoPSPanelAction(nKind, nParam, sParam);
      break;
    case PSC_InfoDialog:
      if (TPSInfoDlg* dlg = Panel() ? Panel()->PSInfoDlg() : nullptr) dlg->SetVisible(true);
      break;
    default: break;
  }
}
