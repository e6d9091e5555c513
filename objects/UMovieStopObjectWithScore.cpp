#include "objects/UMovieStopObjectWithScore.h"

#include "loader/UMovieTags.h"
#include "objects/UMovieObjMessage.h"
#include "player/UPlatform.h"

TMovieObjErrorMessage* TStopObjectState::GetErrorMessage(int32_t i) const {
  if (i < 0 || size_t(i) >= FrListErrorMessages.size()) return nullptr;
  return FrListErrorMessages[size_t(i)];
}

bool TStopObjectState::IncAttempts() {
  ++FnAttempts;
  return FnAttempts < FnMaxAttempts;
}

void TStopObjectState::RestoreMessages(const TObjectList& rListItems) {
  FrSuccessMessage = nullptr;
  FrListErrorMessages.assign(FrListHandlesErrorMessages.size(), nullptr);
  for (const auto& item : rListItems) {
    if (FnELHSuccessMessage != 0 && item->Handle() == FnELHSuccessMessage) {
      // Only a success message can be one; any other object under that handle is ignored.
      if (auto* msg = dynamic_cast<TMovieObjSuccessMessage*>(item.get()); msg && !FrSuccessMessage)
        FrSuccessMessage = msg;
      continue;
    }
    // Handle 0 names no message, for error messages as for the success message.
    for (size_t i = 0; i < FrListHandlesErrorMessages.size(); ++i) {
      if (FrListHandlesErrorMessages[i] != 0 && FrListHandlesErrorMessages[i] == item->Handle()) {
        if (!FrListErrorMessages[i]) FrListErrorMessages[i] = dynamic_cast<TMovieObjErrorMessage*>(item.get());
        break;
      }
    }
  }
}

bool TMovieObjClickArea::IsClickCorrect(TMouseButton nMouseButton, int32_t nCount) const {
  if (nCount != FnClickCount) return false;
  return (nMouseButton == TMouseButton::mbLeft && FnMouseButton == MMB_Left) ||
         (nMouseButton == TMouseButton::mbRight && FnMouseButton == MMB_Right);
}

bool TMovieObjKeyArea::IsKeyCorrect(uint16_t Key, const TShiftState& Shift) const {
  return Key == FnKeyCode && Shift.Alt == FbKeyFlagAlt && Shift.Ctrl == FbKeyFlagCtrl && Shift.Shift == FbKeyFlagShift;
}

bool TextMatches(const std::string& sEntered, const std::string& sExpected, bool bCaseSensitive) {
  if (sEntered.size() != sExpected.size()) return false;
  if (bCaseSensitive) return sEntered == sExpected;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < sEntered.size(); ++i)
    if (fold(sEntered[i]) != fold(sExpected[i])) return false;
  return true;
}

TTextEntryField::~TTextEntryField() = default;

void TTextEntryField::Open(TMovieObjDecoration& rOwner) {
  TPlayerCore* player = rOwner.PlayerCore();
  if (!player) return;
  FrEdit = player->ActivateEdit();
  if (!FrEdit) return;  // without a field the area cannot be answered
  FrEdit->SetLeft(rOwner.Left());
  FrEdit->SetTop(rOwner.Top());
  FrEdit->SetWidth(rOwner.Width());
  FrEdit->SetText(std::string());
  TMovieObjDecoration* owner = &rOwner;
  FrEdit->OnKeyPress = [owner, player](TEditControl& edit, char32_t cKey) {
    if (cKey == U'\r') player->AnalyzeEnteredText(owner, edit.Text());
  };
  FrEdit->SetFocus();
}

void TTextEntryField::Close(TMovieObjDecoration& rOwner) {
  if (!FrEdit) return;
  if (TPlayerCore* player = rOwner.PlayerCore()) player->DeactivateEdit(std::move(FrEdit));
  FrEdit.reset();
}

void TTextEntryField::Place(int32_t nLeft, int32_t nTop) {
  if (FrEdit && (FrEdit->Left() != nLeft || FrEdit->Top() != nTop)) {
    FrEdit->SetLeft(nLeft);
    FrEdit->SetTop(nTop);
  }
}

void TMovieObjTextArea::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieStopObjectWithScore::Activate(nTarget);
  FrEdit.Open(*this);
}

void TMovieObjTextArea::Deactivate() {
  if (!Active()) return;
  TMovieStopObjectWithScore::Deactivate();
  FrEdit.Close(*this);
}

bool TMovieObjTextArea::Draw(TGPGraphics&, int32_t nOffsetX, int32_t nOffsetY) {
  FrEdit.Place(nOffsetX + Left(), nOffsetY + Top());
  return true;
}
