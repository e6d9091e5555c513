// Quiz objects: question, rating header, answers with their boxes, the typed
// answer field, and the quiz button that masters them all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"
#include "objects/UMovieStopObjectWithScore.h"

class TEditControl;

// The master link every quiz member keeps.
class TQuizPartnerState : public IMovieConnectionPartnerObject {
 public:
  uint32_t GetHandleMasterObject() const override { return FnELHMasterObject; }
  void SetHandleMasterObject(uint32_t h) override { FnELHMasterObject = h; }
  TMovieObjDecoration* GetMasterObject() const override { return FrMasterObject; }

 protected:
  void RestoreMaster(const TObjectList& rListItems);

 private:
  uint32_t FnELHMasterObject = 0;
  TMovieObjDecoration* FrMasterObject = nullptr;  // not owned
};

class TMovieObjQuizQuestion : public TMovieObjImgDecoration, public TQuizPartnerState {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  void RestoreReferences(const TObjectList& rListItems) override { RestoreMaster(rListItems); }
};

class TMovieObjQuizRatingHeader : public TMovieObjImgDecoration, public TQuizPartnerState {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  void RestoreReferences(const TObjectList& rListItems) override { RestoreMaster(rListItems); }
};

class TMovieObjQuizAnswer : public TMovieObjImgDecoration, public TQuizPartnerState {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  void RestoreReferences(const TObjectList& rListItems) override { RestoreMaster(rListItems); }

  bool Correct() const { return FbCorrect; }
  void SetCorrect(bool b) { FbCorrect = b; }
  // Box locations relative to the answer's top-left corner, kept packed.
  void AddChkRadImageLocation(int32_t nX, int32_t nY) { FrListChkRadImagesLocations.push_back(PackPoint(nX, nY)); }
  const std::vector<uint32_t>& ChkRadImagesLocations() const { return FrListChkRadImagesLocations; }
  int32_t IndexUnderMouse() const { return FnIndexUnderMouse; }
  int32_t IndexCheck() const { return FnIndexCheck; }
  // The setters re-render the answer when the value changes.
  void SetIndexUnderMouse(int32_t n);
  void SetIndexCheck(int32_t n);
  // The box at a point relative to the answer's top-left corner, or -1.
  void SetIndexUnderMouse(const TPt& pt) { SetIndexUnderMouse(IndexAtPoint(pt)); }
  void SetIndexCheck(const TPt& pt) { SetIndexCheck(IndexAtPoint(pt)); }

  void Activate(int32_t nTarget) override;

 private:
  int32_t IndexAtPoint(const TPt& pt) const;
  void Render();

  bool FbCorrect = false;
  std::vector<uint32_t> FrListChkRadImagesLocations;
  int32_t FnIndexUnderMouse = -1;
  int32_t FnIndexCheck = -1;
  int32_t FnWidthChkRad = 0;
  int32_t FnHeightChkRad = 0;
};

class TMovieObjQuizTextArea : public TMovieObjDecoration, public TQuizPartnerState {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  uint64_t ActiveBitmapBytes() const override { return 0; }  // paints nothing
  void RestoreReferences(const TObjectList& rListItems) override { RestoreMaster(rListItems); }

  void AddText(std::string sText) { FrStringListTexts.push_back(std::move(sText)); }
  int32_t TextsCount() const { return int32_t(FrStringListTexts.size()); }
  // The accepted text at the index; empty out of range.
  std::string Text(int32_t nIndex) const;
  const std::vector<std::string>& Texts() const { return FrStringListTexts; }
  bool CaseSensitive() const { return FbCaseSensitive; }
  void SetCaseSensitive(bool b) { FbCaseSensitive = b; }
  TEditControl* Edit() const { return FrEdit.Edit(); }

  void Activate(int32_t nTarget) override;
  void Deactivate() override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  std::vector<std::string> FrStringListTexts;
  bool FbCaseSensitive = false;
  TTextEntryField FrEdit;
};

class TMovieObjQuizButton : public TMovieImgStopObjectWithScore, public IMovieConnectionMasterObject {
 public:
  using TMovieImgStopObjectWithScore::TMovieImgStopObjectWithScore;

  void RestoreReferences(const TObjectList& rListItems) override;

  int32_t GetConnectionPartnersCount() const override { return int32_t(FrListHandlesConnectionPartners.size()); }
  uint32_t GetHandleConnectionPartner(int32_t i) const override;
  void AddHandleConnectionPartner(uint32_t h) override { FrListHandlesConnectionPartners.push_back(h); }
  const std::vector<uint32_t>& ListHandlesConnectionPartners() const { return FrListHandlesConnectionPartners; }
  // The resolved answer at the index; null where the handle named no object.
  TMovieObjDecoration* GetConnectionPartner(int32_t i) const;

  int32_t ChkRadImageWidth() const { return FnChkRadImageWidth; }
  void SetChkRadImageWidth(int32_t n) { FnChkRadImageWidth = n; }
  int32_t ChkRadImageHeight() const { return FnChkRadImageHeight; }
  void SetChkRadImageHeight(int32_t n) { FnChkRadImageHeight = n; }
  // Decodes the button's own box strip (ChkRadImageWidth x ChkRadImageHeight);
  // throws EImageError for a strip too large or a damaged block. False when
  // the strip is left out of the movie's picture budget (it is then not decoded).
  bool SetChkRadImagePackedData(std::vector<uint8_t> pChkRadImageDataPacked);
  TGPBitmap* GPBitmapChkRad() const { return FrGPBitmapChkRad.get(); }
  int32_t ChkRadImageIndex() const { return FnChkRadImageIndex; }
  void SetChkRadImageIndex(int32_t n) { FnChkRadImageIndex = n; }
  int32_t QuizAnswerKind() const { return FnQuizAnswerKind; }
  void SetQuizAnswerKind(int32_t n) { FnQuizAnswerKind = n; }
  int32_t QuizType() const { return FnQuizType; }
  void SetQuizType(int32_t n) { FnQuizType = n; }
  bool Clearing() const { return FbClearing; }

  // Unchecks every answer but the one with the given handle.
  void ClearChecked(uint32_t nELHQuizAnswer);
  bool CheckCorrectness() const;

 private:
  std::vector<uint32_t> FrListHandlesConnectionPartners;
  std::vector<TMovieObjDecoration*> FrListConnectionPartners;
  int32_t FnChkRadImageWidth = 0;
  int32_t FnChkRadImageHeight = 0;
  std::unique_ptr<TGPBitmap> FrGPBitmapChkRad;
  TPictureShare FShareChkRad;
  int32_t FnChkRadImageIndex = 0;
  int32_t FnQuizAnswerKind = 0;
  int32_t FnQuizType = 0;
  bool FbClearing = false;
};
