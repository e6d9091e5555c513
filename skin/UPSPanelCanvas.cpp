#include "skin/UPSPanelCanvas.h"

#include "player/UPlayer.h"
#include "skin/UPSControls.h"
#include "skin/UPSPanel.h"

TPSPanelCanvas::~TPSPanelCanvas() {
  // The player may be half destroyed already: only the platform is used here.
  if (FnTimerHint != 0 && FrTimerPlatform) FrTimerPlatform->KillTimer(FnTimerHint);
}

TPlayer* TPSPanelCanvas::Player() const { return dynamic_cast<TPlayer*>(FrPlayerCore); }

TPSPanel* TPSPanelCanvas::Panel() const {
  TPlayer* player = Player();
  return player ? player->PSPanel() : nullptr;
}

bool TPSPanelCanvas::Initialized() const {
  TPSPanel* panel = Panel();
  return panel && panel->Initialized();
}

void TPSPanelCanvas::Show(TGPGraphics& rBackBuf) {
  if (!Initialized()) return;
  TPSPanel* panel = Panel();
  TGPBitmap* bk = panel->ImageBk()->GPBmp();
  if (panel->PanelViewKind() >= 0 && panel->PanelViewKind() <= 3) {
    if (bk && bk->IsValid()) {
      TGPTextureBrush brush(*bk);
      brush.TranslateTransform(float(Frc.Left), float(Frc.Top));
      rBackBuf.FillRectangle(brush, Frc.Left, Frc.Top, Frc.Width, Frc.Height);
    }
  } else if (bk) {
    rBackBuf.DrawImage(*bk, Frc.Left + Frc.Width - bk->GetWidth(), Frc.Top + Frc.Height - bk->GetHeight());
  }
}

TPSItem* TPSPanelCanvas::ItemFromPoint(const TPt&) const { return nullptr; }

void TPSPanelCanvas::DoMouseIn(TPSItem*, const TPt&, int32_t& cr) { cr = crArrow; }

void TPSPanelCanvas::DoMouseMove(TPSItem* rPSItem, const TPt&, bool, int32_t& cr) {
  if (rPSItem) cr = crArrow;
}

void TPSPanelCanvas::DoMouseOut(TPSItem*) {}

void TPSPanelCanvas::DoMouseDown(TPSItem*, TMouseButton, const TShiftState&, const TPt&) {}

void TPSPanelCanvas::DoMouseUp(TPSItem*, TMouseButton, const TShiftState&, const TPt&) {}

void TPSPanelCanvas::ExecuteCommand(int32_t nKind, int32_t nParam, const std::string& sParam) {
  TPlayer* player = Player();
  if (!player) return;
  switch (nKind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 50: case 51:
      player->DoPSPanelAction(nKind, nParam, sParam);
      break;
    case 6:
      if (TPSInfoDlg* dlg = Panel() ? Panel()->PSInfoDlg() : nullptr) dlg->SetVisible(true);
      break;
    default: break;
  }
}
