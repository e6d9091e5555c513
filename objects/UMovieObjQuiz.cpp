#include "objects/UMovieObjQuiz.h"

#include "common/UPackedImage.h"
#include "model/UMovieSlide.h"

void TQuizPartnerState::RestoreMaster(const TObjectList& rListItems) {
  FrMasterObject = FindObjectByHandle(rListItems, FnELHMasterObject);
}

std::string TMovieObjQuizTextArea::Text(int32_t nIndex) const {
  if (nIndex < 0 || size_t(nIndex) >= FrStringListTexts.size()) return std::string();
  return FrStringListTexts[size_t(nIndex)];
}

uint32_t TMovieObjQuizButton::GetHandleConnectionPartner(int32_t i) const {
  if (i < 0 || size_t(i) >= FrListHandlesConnectionPartners.size()) return 0;
  return FrListHandlesConnectionPartners[size_t(i)];
}

TMovieObjDecoration* TMovieObjQuizButton::GetConnectionPartner(int32_t i) const {
  if (i < 0 || size_t(i) >= FrListConnectionPartners.size()) return nullptr;
  return FrListConnectionPartners[size_t(i)];
}

void TMovieObjQuizButton::RestoreReferences(const TObjectList& rListItems) {
  TMovieImgStopObjectWithScore::RestoreReferences(rListItems);
  FrListConnectionPartners.assign(FrListHandlesConnectionPartners.size(), nullptr);
  for (const auto& item : rListItems) {
    for (size_t i = 0; i < FrListHandlesConnectionPartners.size(); ++i) {
      if (FrListHandlesConnectionPartners[i] == item->Handle()) {
        if (!FrListConnectionPartners[i]) FrListConnectionPartners[i] = item.get();
        break;
      }
    }
  }
}

void TMovieObjQuizButton::SetChkRadImagePackedData(std::vector<uint8_t> pChkRadImageDataPacked) {
  FrGPBitmapChkRad = CreateBitmapFromPacked32(FnChkRadImageWidth, FnChkRadImageHeight, pChkRadImageDataPacked.data(),
                                              pChkRadImageDataPacked.size());
}
