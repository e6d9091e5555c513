// Stop objects with a score: the invisible answer areas (click, key, text)
// and the pictured stop object the quiz button builds on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

class TEditControl;

// The text-entry field that a text area or a quiz text area holds while it
// is active; the player hands it out and takes it back.
class TTextEntryField {
 public:
  ~TTextEntryField();
  // Asks the player for a field, places it over the owner, empties it and
  // gives it the focus; Enter hands the text to the player for judging.
  void Open(TMovieObjDecoration& rOwner);
  void Close(TMovieObjDecoration& rOwner);
  // Keeps the field over the owner where the owner was drawn.
  void Place(int32_t nLeft, int32_t nTop);
  TEditControl* Edit() const { return FrEdit.get(); }

 private:
  std::unique_ptr<TEditControl> FrEdit;
};

// The state every stop object with score keeps: hold mode, attempts, messages
// and weight, with the stop-object and score interfaces over it.
class TStopObjectState : public virtual IMovieStopObject, public IMovieObjectWithScore {
 public:
  int32_t GetMode() const override { return FnMode; }
  void SetMode(int32_t n) override { FnMode = n; }
  int32_t GetMaxAttempts() const override { return FnMaxAttempts; }
  void SetMaxAttempts(int32_t n) override { FnMaxAttempts = n; }
  uint32_t GetHandleSuccessMessage() const override { return FnELHSuccessMessage; }
  void SetHandleSuccessMessage(uint32_t h) override { FnELHSuccessMessage = h; }
  TMovieObjSuccessMessage* GetSuccessMessage() const override { return FrSuccessMessage; }
  int32_t GetErrorMessagesCount() const override { return int32_t(FrListErrorMessages.size()); }
  TMovieObjErrorMessage* GetErrorMessage(int32_t i) const override;
  void AddHandleErrorMessage(uint32_t h) override { FrListHandlesErrorMessages.push_back(h); }
  void ResetAttempts() override { FnAttempts = 0; }
  bool IncAttempts() override;
  int32_t GetAttempts() const override { return FnAttempts; }
  int32_t GetWeight() const override { return FnWeight; }
  void SetWeight(int32_t n) override { FnWeight = n; }

  const std::vector<uint32_t>& ListHandlesErrorMessages() const { return FrListHandlesErrorMessages; }

 protected:
  // Resolves the success message and the error messages against the slide.
  void RestoreMessages(const TObjectList& rListItems);

 private:
  int32_t FnMode = 0;
  int32_t FnMaxAttempts = 0;
  uint32_t FnELHSuccessMessage = 0;
  TMovieObjSuccessMessage* FrSuccessMessage = nullptr;
  std::vector<uint32_t> FrListHandlesErrorMessages;
  std::vector<TMovieObjErrorMessage*> FrListErrorMessages;
  int32_t FnAttempts = 0;
  int32_t FnWeight = 0;
};

class TMovieStopObjectWithScore : public TMovieObjDecoration, public TStopObjectState {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  uint64_t ActiveBitmapBytes() const override { return 0; }  // paints nothing
  void RestoreReferences(const TObjectList& rListItems) override { RestoreMessages(rListItems); }
};

class TMovieImgStopObjectWithScore : public TMovieObjImgDecoration, public TStopObjectState {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  void RestoreReferences(const TObjectList& rListItems) override { RestoreMessages(rListItems); }
};

class TMovieObjClickArea : public TMovieStopObjectWithScore {
 public:
  using TMovieStopObjectWithScore::TMovieStopObjectWithScore;
  int32_t MouseButton() const { return FnMouseButton; }
  void SetMouseButton(int32_t n) { FnMouseButton = n; }
  int32_t ClickCount() const { return FnClickCount; }
  void SetClickCount(int32_t n) { FnClickCount = n; }
  bool IsClickCorrect(TMouseButton nMouseButton, int32_t nCount) const;

 private:
  int32_t FnMouseButton = 0;
  int32_t FnClickCount = 0;
};

class TMovieObjKeyArea : public TMovieStopObjectWithScore {
 public:
  using TMovieStopObjectWithScore::TMovieStopObjectWithScore;
  bool KeyFlagAlt() const { return FbKeyFlagAlt; }
  void SetKeyFlagAlt(bool b) { FbKeyFlagAlt = b; }
  bool KeyFlagCtrl() const { return FbKeyFlagCtrl; }
  void SetKeyFlagCtrl(bool b) { FbKeyFlagCtrl = b; }
  bool KeyFlagShift() const { return FbKeyFlagShift; }
  void SetKeyFlagShift(bool b) { FbKeyFlagShift = b; }
  int32_t KeyCode() const { return FnKeyCode; }
  void SetKeyCode(int32_t n) { FnKeyCode = n; }
  bool IsKeyCorrect(uint16_t Key, const TShiftState& Shift) const;

 private:
  bool FbKeyFlagAlt = false, FbKeyFlagCtrl = false, FbKeyFlagShift = false;
  int32_t FnKeyCode = 0;
};

class TMovieObjTextArea : public TMovieStopObjectWithScore {
 public:
  using TMovieStopObjectWithScore::TMovieStopObjectWithScore;
  const std::string& Text() const { return FsText; }
  void SetText(std::string s) { FsText = std::move(s); }
  bool CaseSensitive() const { return FbCaseSensitive; }
  void SetCaseSensitive(bool b) { FbCaseSensitive = b; }
  TEditControl* Edit() const { return FrEdit.Edit(); }

  void Activate(int32_t nTarget) override;
  void Deactivate() override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  std::string FsText;
  bool FbCaseSensitive = false;
  TTextEntryField FrEdit;
};

// True when the entered text matches: exactly, or with only the letters a-z
// folded to A-Z when the comparison ignores case.
bool TextMatches(const std::string& sEntered, const std::string& sExpected, bool bCaseSensitive);
