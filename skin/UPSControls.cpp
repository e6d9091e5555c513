#include "skin/UPSControls.h"

void TPSBaseButton::Initialize() {
  for (TPSPicture* p : {ImageUp(), ImageOver(), ImageDown()})
    if (p) p->Initialize();
}

void TPSButton::Initialize() {
  TPSBaseButton::Initialize();
  if (FrHint) FrHint->Initialize();
}

void TPSSlider::Initialize() {
  for (TPSPicture* p : {ImageBeginning(), ImageCentral(), ImageEnding(), ImageBar()})
    if (p) p->Initialize();
}

bool TPSInfoDlg::Contains(const TPSItem* rPSItem) const {
  for (const auto& item : FrListItems)
    if (item.get() == rPSItem) return true;
  return false;
}

void TPSInfoDlg::Initialize() {
  TPSPlacedImageItem::Initialize();
  for (const auto& item : FrListItems) item->Initialize();
}
