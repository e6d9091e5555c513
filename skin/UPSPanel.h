// The skin panel: view kind, size, hint delay, background and items.
#pragma once

#include <memory>
#include <vector>

#include "skin/UPSItem.h"

class TPSInfoDlg;

class TPSPanel : public TPSItem {
 public:
  TPSPanel(TPlayerCore* rPlayerCore, int32_t nPanelViewKind, int32_t nPanelSize, int32_t nHintDelay)
      : TPSItem(rPlayerCore), FnPanelViewKind(nPanelViewKind), FnPanelSize(nPanelSize), FnHintDelay(nHintDelay) {}
  ~TPSPanel() override;

  int32_t PanelViewKind() const { return FnPanelViewKind; }
  int32_t PanelSize() const { return FnPanelSize; }
  int32_t HintDelay() const { return FnHintDelay; }
  TPSPicture* ImageBk() const { return FrImageBk.get(); }
  void SetImageBk(std::unique_ptr<TPSPicture> rImage) { FrImageBk = std::move(rImage); }

  void AddItem(std::unique_ptr<TPSItem> rItem) { FrListItems.push_back(std::move(rItem)); }
  int32_t CountItems() const { return int32_t(FrListItems.size()); }
  TPSItem* GetItem(int32_t nIndex) const;
  const std::vector<std::unique_ptr<TPSItem>>& Items() const { return FrListItems; }
  TPSInfoDlg* PSInfoDlg() const;
  bool Initialized() const { return FrImageBk && FrImageBk->GPBmp(); }

  void Initialize() override;

 private:
  int32_t FnPanelViewKind;
  int32_t FnPanelSize;
  int32_t FnHintDelay;
  std::unique_ptr<TPSPicture> FrImageBk;
  std::vector<std::unique_ptr<TPSItem>> FrListItems;
};
