// The player engine: the frame clock, slide and frame sequencing, the active
// object lists, events, scopes and answers, input routing and the commands of
// the skin panel. It owns the movie and everything that plays it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/UDamage.h"
#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "common/UPictureBudget.h"
#include "model/UBaseItem.h"
#include "player/UPlatform.h"

class TMovie;
class TMovieSlide;
class TMovieEvent;
class TMovieLoader;
class TMovieCanvas;
class TMovieObjDecoration;
class TMovieObjSound;
class TDSAudioStreamManager;
class TPSPanel;
class TPSPanelCanvas;

// Something that happened in the engine, for logs and tests.
struct TPlayerNotice {
  // End: the movie ran past its last slide and paused there.
  enum class Kind { URL, Close, Answer, Sound, Warning, End };
  Kind Type;
  std::string URL{};      // URL: the address as the movie gives it
  bool Opened = false;    // URL: handed to the system, or refused
  uint32_t Handle = 0;    // Answer, Sound: the object
  int32_t Slide = -1;     // Answer: the slide it lies on; a slide's warning: that slide (0-based)
  bool Correct = false;   // Answer
  int32_t Weight = 0;     // Answer: what a right answer of the object is worth
  bool Started = false;   // Sound: start or stop
  std::string Text{};     // Warning: what went wrong, for the user
  // Warning: the learner is told too, outside the movie (the window's bar
  // of notes); Text is then one line without the file's name.
  bool ForLearner = false;
};

using TObjectRefList = std::vector<TMovieObjDecoration*>;

constexpr int32_t kFramePeriodMs = 30;

class TPlayer : public TPlayerCore {
 public:
  explicit TPlayer(TPlatform* rPlatform = nullptr);
  ~TPlayer() override;

  // Ownership of the movie and its canvas, and of the panel and its canvas.
  void AttachMovie(std::unique_ptr<TMovie> rMovie, std::unique_ptr<TMovieCanvas> rMovieCanvas);
  void AttachPSPanel(std::unique_ptr<TPSPanel> rPSPanel, std::unique_ptr<TPSPanelCanvas> rPSPanelCanvas);

  // Lays out the movie area and the panel and creates the back buffer, once.
  bool Initialize();
  bool Play(int32_t nIndexSlideStart);
  bool Stop();
  bool Pause();
  bool Continue();
  // One clock tick.
  bool Advance();
  // Adds to rDamage where the frame differs from the back buffer's picture.
  void CollectDamage(TDamage& rDamage);
  // Composes the damaged part of the frame into the back buffer; the result
  // equals composing the whole frame.
  void ShowFrame(const TDamage& rDamage);
  // Composes the whole frame.
  void ShowFrame();
  // Replays the last mouse position, so that hover states follow what moved
  // under a still mouse; the host does it after each frame is composed.
  void RepeatLastMouseMove();

  void GoToURL(const std::string& sURL);
  bool ActiveEventSetAndExecute(TMovieEvent* rMovieEvent);
  // Frames are 64-bit here: one past an object's last frame may pass 32 bits.
  void GoToFrameOrFinishSlide(int64_t nnIndexFrame);
  void ActivateObject(TMovieObjDecoration* rObjDecor, int32_t nTarget);
  bool DeactivateObject(TMovieObjDecoration* rObjDecor);
  void DoPSPanelAction(int32_t nKind, int32_t nParam, const std::string& sParam) override;
  void DoPSSliderBarStartDrag() override { Pause(); }

  // Scopes, answers and services for objects.
  bool IsInActiveScope(const TMovieObjDecoration* rObjDecor) const;
  void ShowStopObjectMessage(TMovieObjDecoration* rObj, bool bCorrect);
  void AnalyzeEnteredText(TMovieObjDecoration* rObjDecor, const std::string& sText) override;
  int32_t GetIndexFrameAfterStopObjects() const;
  void ActivateSound(TMovieObjSound* rObjSound) override;
  void DeactivateSound(TMovieObjSound* rObjSound) override;
  std::unique_ptr<TFlashPlayerControl> ActivateFlashPlayer() override;
  void DeactivateFlashPlayer(std::unique_ptr<TFlashPlayerControl> rFlashPlayer) override { rFlashPlayer.reset(); }
  std::unique_ptr<TEditControl> ActivateEdit() override;
  void DeactivateEdit(std::unique_ptr<TEditControl> rEdit) override { rEdit.reset(); }
  // A block of the movie file, read by the loader the host wired in.
  std::vector<uint8_t> LoadMovieBlock(int64_t nnPos, int32_t nSize) override;
  // Reads sound data left in the movie file; nSize becomes the count read.
  void ReadMovieData(uint8_t* pBuf, int64_t nnPos, int32_t& nSize);

  // Input, in window client coordinates.
  void MouseMove(const TShiftState& Shift, const TPt& pt, bool bRepeat);
  void MouseLeave();
  void MouseDown(TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void MouseUp(TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void MouseClicked(TMouseButton Button, const TPt& pt);
  // A click that ends before the mouse moved on (another button was pressed
  // while it waited for a second press): it goes to the item at its own point.
  void MouseClickedAt(TMouseButton Button, const TPt& pt);
  void MouseDoubleClicked(const TPt& pt);
  void KeyDown(uint16_t nKey, const TShiftState& Shift);

  // Properties.
  TMovie* Movie() const override { return FrMovie.get(); }
  TMovieCanvas* MovieCanvas() const { return FrMovieCanvas.get(); }
  TPSPanel* PSPanel() const override { return FrPSPanel.get(); }
  TPSPanelCanvas* PSPanelCanvas() const { return FrPSPanelCanvas.get(); }
  TPlatform* Platform() const override { return FrPlatform; }
  std::shared_ptr<TPictureBudget> PictureBudget() const override { return FrPictureBudget; }
  // A budget of another limit, given before the movie loads (fuzzing keeps
  // each run small this way).
  void SetPictureBudgetLimit(uint64_t nnLimit) { FrPictureBudget = std::make_shared<TPictureBudget>(nnLimit); }
  void Warning(const std::string& sText) override;
  // The picture of slide nIndexSlide (0-based) cannot be read or decoded: a
  // warning for the learner, once a slide for as long as the player lives.
  void SlidePictureDamaged(int32_t nIndexSlide);
  TDSAudioStreamManager* DSAudioStreamManager() const { return FrDSAudioStreamManager.get(); }
  // The loader that keeps the movie file open; the host sets it.
  TMovieLoader* MovieLoader() const { return FrMovieLoader; }
  void SetMovieLoader(TMovieLoader* rLoader) { FrMovieLoader = rLoader; }
  int32_t WidthTotal() const { return FnWidthTotal; }
  int32_t HeightTotal() const { return FnHeightTotal; }
  bool Initialized() const { return FnWidthTotal != 0 && FnHeightTotal != 0; }
  bool Playing() const { return FbClockRunning; }
  bool Paused() const { return FbPaused; }
  uint32_t HandleScopeMasterActive() const { return FnELHScopeMasterActive; }
  int32_t IndexOfVisibleSlide() const override;
  int32_t IndexSlideActive() const { return FnIndexSlideActive; }
  int32_t IndexSlideToPlay() const { return FnIndexSlideToPlay; }
  TMovieSlide* SlideActive() const { return FrSlideActive; }
  int32_t IndexFrameActive() const { return FnIndexFrameActive; }
  int32_t CountFrames() const { return FnCountFrames; }
  int32_t ScoreRaw() const { return FnScoreRaw; }
  TGPBitmap* GPBmpBackBuf() const { return FrGPBmpBackBuf.get(); }
  const TObjectRefList& ListActiveObjDecorSlide() const { return *FrListActiveObjDecorSlide; }
  const TObjectRefList& ListActiveObjDecorFore() const { return FrListActiveObjDecorFore; }
  const TObjectRefList& ListActiveObjDecorBack() const { return FrListActiveObjDecorBack; }
  TBaseItem* ItemUnderMouse() const { return FrItemUnderMouse; }

  // Events; each fires only when assigned.
  std::function<void(TPlayer& Sender, int32_t cr)> OnCursorShapeChange;
  std::function<void(TPlayer& Sender)> OnCloseRequest;
  std::function<void(const TPlayerNotice&)> OnNotice;

 private:
  void ResetPlayState();
  void StartFrameClock();
  void StopFrameClock();
  bool StartSlide();
  void StepFrame(bool bSkipStopObjects);
  bool NextFrame(bool bSkipStopObjects);
  void FinishSlide();
  void ProcessFrame(bool bInitial);
  void DeactivateSlideObjects();
  void LeaveSlide(bool bAll, int32_t nIndexSlideNext);
  void ExecuteActiveEvent();
  int32_t GetSlideIndexOfActiveEvent() const;
  void ApplyPausedSlide();
  void EnterScope(TMovieObjDecoration* rMaster);
  void LeaveScope();
  // Ends the active scope without stepping; true when play goes on past the
  // stop object the scope answered.
  bool EndScope();
  // A frame index clamped into the active slide or scope.
  int32_t ClampFrame(int64_t nnIndexFrame) const;
  void StartTiming();
  void StopTiming();
  TObjectRefList* ListForTarget(int32_t nTarget);
  void SetItemUnderMouse(TBaseItem* rItem, const TPt& pt, bool bRepeat);
  void LeaveItemUnderMouse();
  void ClickItem(TBaseItem* rItem, TMouseButton Button, const TPt& pt);
  void DoCursorShapeChange(int32_t cr);
  void Notify(const TPlayerNotice& notice);
  void WarnOnce(const TMovieObjSound* rObjSound, const std::string& sWhy);

  TPlatform* FrPlatform;  // not owned
  // Shared by every picture of the movie; outlives them whatever the order of teardown.
  std::shared_ptr<TPictureBudget> FrPictureBudget = std::make_shared<TPictureBudget>();
  std::unique_ptr<TDSAudioStreamManager> FrDSAudioStreamManager;
  std::unordered_set<const TMovieObjSound*> FWarnedSounds;
  std::unordered_set<int32_t> FDamagedSlidesSaid;
  std::unique_ptr<TMovie> FrMovie;
  std::unique_ptr<TMovieCanvas> FrMovieCanvas;
  std::unique_ptr<TPSPanel> FrPSPanel;
  std::unique_ptr<TPSPanelCanvas> FrPSPanelCanvas;
  int32_t FnWidthTotal = 0;
  int32_t FnHeightTotal = 0;
  TMovieLoader* FrMovieLoader = nullptr;  // not owned
  std::unique_ptr<TGPBitmap> FrGPBmpBackBuf;
  int32_t FnIndexSlideToPlay = -1;
  int32_t FnIndexSlideActive = -1;
  TMovieSlide* FrSlideActive = nullptr;
  uint32_t FnELHScopeMasterActive = 0;
  TMovieObjDecoration* FrScopeMaster = nullptr;  // the active scope's master, as entered
  TMovieEvent* FrEventActive = nullptr;  // not owned: a slide's or an object's event
  int32_t FnIndexFrameActive = -1;
  int32_t FnCountFrames = -1;
  TObjectRefList FrListSlideObjDecorMain;
  TObjectRefList FrListSlideObjDecorExtra;
  TObjectRefList* FrListActiveObjDecorSlide = &FrListSlideObjDecorMain;
  TObjectRefList FrListActiveObjDecorFore;
  TObjectRefList FrListActiveObjDecorBack;
  int32_t FnIndexFrameSaved = -1;
  TMovieObjDecoration* FrMainScopeReturnController = nullptr;
  int32_t FnScoreRaw = 0;
  int64_t FdtStart = 0;
  int64_t FdtStop = 0;
  TBaseItem* FrItemUnderMouse = nullptr;
  bool FbPaused = false;
  TShiftState FMMLastShift;
  TPt FptMMLastPos;
  bool FbMMLastDefined = false;
  bool FbClockRunning = false;
};
