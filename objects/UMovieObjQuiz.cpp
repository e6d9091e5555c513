#include "objects/UMovieObjQuiz.h"

#include "common/UInflate.h"
#include "common/UPackedImage.h"
#include "loader/UMovieTags.h"
#include "model/UMovie.h"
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

bool TMovieObjQuizButton::SetChkRadImagePackedData(std::vector<uint8_t> pChkRadImageDataPacked) {
  FrGPBitmapChkRad.reset();
  if (FnChkRadImageWidth > 0 && FnChkRadImageHeight > 0) CheckedImageBytes(FnChkRadImageWidth, FnChkRadImageHeight, 4);
  TPlayerCore* core = PlayerCore();
  FShareChkRad = TPictureShare(core ? core->PictureBudget() : nullptr,
                               PictureBytes(FnChkRadImageWidth, FnChkRadImageHeight));
  if (!FShareChkRad.Granted()) return false;
  FrGPBitmapChkRad = CreateBitmapFromPacked32(FnChkRadImageWidth, FnChkRadImageHeight, pChkRadImageDataPacked.data(),
                                              pChkRadImageDataPacked.size());
  return true;
}

int32_t TMovieObjQuizAnswer::IndexAtPoint(const TPt& pt) const {
  const int32_t cw = FnWidthChkRad / kChkRadImageCells, ch = FnHeightChkRad;
  for (size_t i = 0; i < FrListChkRadImagesLocations.size(); ++i) {
    const TPt loc = UnpackPoint(FrListChkRadImagesLocations[i]);
    if (TRc{loc.X, loc.Y, cw, ch}.Contains(pt.X, pt.Y)) return int32_t(i);
  }
  return -1;
}

void TMovieObjQuizAnswer::SetIndexUnderMouse(int32_t n) {
  if (n == FnIndexUnderMouse) return;
  FnIndexUnderMouse = n;
  Render();
}

void TMovieObjQuizAnswer::SetIndexCheck(int32_t n) {
  if (n == FnIndexCheck) return;
  auto* button = dynamic_cast<TMovieObjQuizButton*>(GetMasterObject());
  if (button && !button->Clearing() && button->QuizType() == MQT_Choice && button->QuizAnswerKind() == MQK_RadioBoxes)
    button->ClearChecked(Handle());
  FnIndexCheck = n;
  Render();
}

void TMovieObjQuizAnswer::Activate(int32_t nTarget) {
  if (Active()) return;
  // Render() unpacks the picture itself.
  TMovieObjDecoration::Activate(nTarget);
  FnIndexUnderMouse = -1;
  FnIndexCheck = -1;
  Render();
}

void TMovieObjQuizAnswer::Render() {
  TGPBitmap* bmp = GPBmpActive();
  if (!Active() || !bmp) return;
  DecodeIntoActiveBitmap();
  auto* button = dynamic_cast<TMovieObjQuizButton*>(GetMasterObject());
  if (!button) return;
  TGPBitmap* strip = nullptr;
  if (button->ChkRadImageIndex() == kOwnChkRadImageIndex) {
    strip = button->GPBitmapChkRad();
    FnWidthChkRad = button->ChkRadImageWidth();
    FnHeightChkRad = button->ChkRadImageHeight();
  } else if (TMovieSlide* slide = ParentSlide(); slide && slide->ParentMovie()) {
    if (TMovieChkRadImage* image = slide->ParentMovie()->GetChkRadImage(button->ChkRadImageIndex())) {
      strip = image->GPBitmap();
      FnWidthChkRad = image->Width();
      FnHeightChkRad = image->Height();
    }
  }
  if (!strip || !strip->IsValid()) return;
  const int32_t cw = FnWidthChkRad / kChkRadImageCells, ch = FnHeightChkRad;
  TGPGraphics g(*bmp);
  for (size_t i = 0; i < FrListChkRadImagesLocations.size(); ++i) {
    const TPt loc = UnpackPoint(FrListChkRadImagesLocations[i]);
    const int32_t cell = (button->QuizAnswerKind() == MQK_RadioBoxes ? kChkRadCellRadio : 0) +
                         (int32_t(i) == FnIndexCheck ? 0 : kChkRadCellUnchecked) +
                         (int32_t(i) == FnIndexUnderMouse ? kChkRadCellUnderMouse : 0);
    g.DrawImage(*strip, TGPRect{loc.X, loc.Y, cw, ch}, cell * cw, 0, cw, ch);
  }
}

void TMovieObjQuizButton::ClearChecked(uint32_t nELHQuizAnswer) {
  FbClearing = true;
  for (TMovieObjDecoration* partner : FrListConnectionPartners)
    if (auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(partner); answer && answer->Handle() != nELHQuizAnswer)
      answer->SetIndexCheck(-1);
  FbClearing = false;
}

bool TMovieObjQuizButton::CheckCorrectness() const {
  // A partner handle that named no answer is not a box to check: it counts
  // neither way.
  for (TMovieObjDecoration* partner : FrListConnectionPartners) {
    auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(partner);
    if (!answer) continue;
    if (FnQuizType == MQT_Choice && answer->Correct() != (answer->IndexCheck() != -1)) return false;
    if (FnQuizType == MQT_Rating && answer->IndexCheck() == -1) return false;
  }
  return true;
}

void TMovieObjQuizTextArea::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  FrEdit.Open(*this);
}

void TMovieObjQuizTextArea::Deactivate() {
  if (!Active()) return;
  TMovieObjDecoration::Deactivate();
  FrEdit.Close(*this);
}

bool TMovieObjQuizTextArea::Draw(TGPGraphics&, int32_t nOffsetX, int32_t nOffsetY) {
  FrEdit.Place(nOffsetX + Left(), nOffsetY + Top());
  return true;
}
