#include "skin/UPSPanel.h"

#include "skin/UPSControls.h"

TPSPanel::~TPSPanel() {
  FrImageBk.reset();
  for (auto& item : FrListItems) item.reset();
  FrListItems.clear();
}

TPSItem* TPSPanel::GetItem(int32_t nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < FrListItems.size() ? FrListItems[size_t(nIndex)].get() : nullptr;
}

TPSInfoDlg* TPSPanel::PSInfoDlg() const {
  for (const auto& item : FrListItems)
    if (auto* dlg = dynamic_cast<TPSInfoDlg*>(item.get())) return dlg;
  return nullptr;
}

void TPSPanel::Initialize() {
  if (FrImageBk) FrImageBk->Initialize();
  for (const auto& item : FrListItems) item->Initialize();
}
