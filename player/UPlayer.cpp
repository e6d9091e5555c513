#include "player/UPlayer.h"

#include <algorithm>

#include "canvas/UMovieCanvas.h"
#include "common/UGlobal.h"
#include "loader/UMovieLoader.h"
#include "loader/UMovieTags.h"
#include "loader/UPSTags.h"
#include "media/UDirectSndAudio.h"
#include "media/UMovieObjSound.h"
#include "model/UMovie.h"
#include "objects/UMovieObjInterfaces.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "skin/UPSPanel.h"
#include "skin/UPSPanelCanvas.h"

TPlayer::TPlayer(TPlatform* rPlatform)
    : FrPlatform(rPlatform), FrDSAudioStreamManager(std::make_unique<TDSAudioStreamManager>()) {
  // Without a device the movie plays silently: streams then fail their startup.
  if (rPlatform) FrDSAudioStreamManager->Startup(rPlatform->AudioDevice(), rPlatform->AudioTimers());
}

TPlayer::~TPlayer() {
  // The owner stops the player first; a clock still running is stopped here
  // so that no tick can reach a destroyed player.
  if (FbClockRunning) StopFrameClock();
  // The streams go before the sounds whose samples they play: their refills
  // stop, and none is running, once the manager is gone.
  FrDSAudioStreamManager.reset();
  FrMovieCanvas.reset();
  FrPSPanelCanvas.reset();
  FrMovie.reset();
  FrPSPanel.reset();
  FrGPBmpBackBuf.reset();
}

void TPlayer::AttachMovie(std::unique_ptr<TMovie> rMovie, std::unique_ptr<TMovieCanvas> rMovieCanvas) {
  FrMovie = std::move(rMovie);
  FrMovieCanvas = std::move(rMovieCanvas);
  if (FrMovieCanvas) FrMovieCanvas->SetPlayerCore(this);
}

void TPlayer::AttachPSPanel(std::unique_ptr<TPSPanel> rPSPanel, std::unique_ptr<TPSPanelCanvas> rPSPanelCanvas) {
  FrPSPanel = std::move(rPSPanel);
  FrPSPanelCanvas = std::move(rPSPanelCanvas);
  if (FrPSPanelCanvas) FrPSPanelCanvas->SetPlayerCore(this);
}

int32_t TPlayer::IndexOfVisibleSlide() const {
  if (!Playing()) return -1;
  return FbPaused ? FnIndexSlideToPlay : FnIndexSlideActive;
}

// ---- Layout ----

bool TPlayer::Initialize() {
  if (Initialized() || !FrMovie || !FrMovieCanvas) return false;
  const int32_t w = int32_t(FrMovie->Width()), h = int32_t(FrMovie->Height());
  if (w <= 0 || h <= 0) return false;
  FnIndexSlideActive = -1;
  FnWidthTotal = w;
  FnHeightTotal = h;
  TRc rcMovie{0, 0, w, h};
  TRc rcPanel;
  if (FrPSPanel && FrPSPanelCanvas) {
    const int32_t p = std::max(0, FrPSPanel->PanelSize());
    switch (FrPSPanel->PanelViewKind()) {
      case PSV_Below:
        rcPanel = {0, h, w, p};
        FnHeightTotal = h + p;
        break;
      case PSV_Left:
        rcMovie = {p, 0, w, h};
        rcPanel = {0, 0, p, h};
        FnWidthTotal = w + p;
        break;
      case PSV_Above:
        rcMovie = {0, p, w, h};
        rcPanel = {0, 0, w, p};
        FnHeightTotal = h + p;
        break;
      case PSV_Right:
        rcPanel = {w, 0, p, h};
        FnWidthTotal = w + p;
        break;
      default: {
        // Over the movie's top-right corner, sized by the background picture.
        const TPSPicture* bk = FrPSPanel->ImageBk();
        const int32_t bw = bk ? std::max(0, bk->Width()) : 0, bh = bk ? std::max(0, bk->Height()) : 0;
        rcPanel = {std::max(0, w - bw), 0, bw, bh};
        break;
      }
    }
  }
  FrMovieCanvas->SetRc(rcMovie);
  if (FrPSPanelCanvas) FrPSPanelCanvas->SetRc(rcPanel);
  FrGPBmpBackBuf = std::make_unique<TGPBitmap>(FnWidthTotal, FnHeightTotal, PixelFormat32bppRGB);
  if (!FrGPBmpBackBuf->IsValid()) {
    // A movie too large to hold a picture of: stay uninitialised.
    FrGPBmpBackBuf.reset();
    FnWidthTotal = FnHeightTotal = 0;
    return false;
  }
  if (FrPSPanel) FrPSPanel->Initialize();
  ResetPlayState();
  return true;
}

void TPlayer::ResetPlayState() {
  FnIndexSlideToPlay = -1;
  FnIndexSlideActive = -1;
  FrSlideActive = nullptr;
  FnELHScopeMasterActive = 0;
  FrScopeMaster = nullptr;
  FrEventActive = nullptr;
  FnIndexFrameActive = -1;
  FnCountFrames = -1;
  FrListSlideObjDecorMain.clear();
  FrListSlideObjDecorExtra.clear();
  FrListActiveObjDecorSlide = &FrListSlideObjDecorMain;
  FrListActiveObjDecorFore.clear();
  FrListActiveObjDecorBack.clear();
  FnIndexFrameSaved = -1;
  FrMainScopeReturnController = nullptr;
  FnScoreRaw = 0;
}

// ---- Play states ----

void TPlayer::StartFrameClock() {
  if (FbClockRunning) return;
  FbClockRunning = true;
  if (FrPlatform) FrPlatform->StartFrameClock(kFramePeriodMs);
}

void TPlayer::StopFrameClock() {
  if (!FbClockRunning) return;
  FbClockRunning = false;
  if (FrPlatform) FrPlatform->StopFrameClock();
}

bool TPlayer::Play(int32_t nIndexSlideStart) {
  if (Playing()) return false;
  FnIndexSlideToPlay = FnIndexSlideActive != -1 ? FnIndexSlideActive : std::max(0, nIndexSlideStart);
  StartTiming();
  StartFrameClock();
  return true;
}

bool TPlayer::Stop() {
  if (!Playing()) return false;
  LeaveSlide(true, -1);
  StopFrameClock();
  StopTiming();
  return true;
}

bool TPlayer::Pause() {
  if (!Playing() || FbPaused) return false;
  FbPaused = true;
  FnIndexSlideToPlay = FrMovieCanvas ? FrMovieCanvas->IndexSlideApplied() : 0;
  LeaveSlide(true, -1);
  StopTiming();
  return true;
}

bool TPlayer::Continue() {
  if (!Playing() || !FbPaused) return false;
  const int32_t nKept = FnIndexSlideToPlay;
  ResetPlayState();
  FnIndexSlideToPlay = nKept;
  StartTiming();
  FbPaused = false;
  return true;
}

void TPlayer::StartTiming() {
  FdtStart = FrPlatform ? FrPlatform->NowMs() : 0;
  FnScoreRaw = 0;
}

void TPlayer::StopTiming() { FdtStop = FrPlatform ? FrPlatform->NowMs() : 0; }

// ---- One tick ----

bool TPlayer::Advance() {
  // Only an initialised player with a movie has anything to step.
  if (!Initialized() || !FrMovie) return false;
  for (;;) {
    if (FbPaused) return false;
    if (FnIndexSlideToPlay != -1) {
      if (FnIndexSlideToPlay >= int32_t(FrMovie->SlidesTotal()) || FnIndexSlideToPlay < 0) {
        const bool bEnd = FnIndexSlideToPlay >= 0;
        Pause();
        if (bEnd) Notify(TPlayerNotice{TPlayerNotice::Kind::End});
        return false;
      }
      return StartSlide();
    }
    if (!FrSlideActive) return false;
    StepFrame(false);
    if (FnIndexSlideToPlay == -1) return true;
    // The finished slide chose the next one: start it in this same tick.
  }
}

bool TPlayer::StartSlide() {
  TMovieSlide* slide = FrMovie->GetSlide(FnIndexSlideToPlay);
  if (!slide) {
    // Announced but never loaded (the file was cut short): play cannot go
    // on, so it pauses as at the end, on the picture shown last.
    Pause();
    return false;
  }
  LeaveSlide(false, FnIndexSlideToPlay);
  FnIndexSlideActive = FnIndexSlideToPlay;
  FnIndexSlideToPlay = -1;
  FrSlideActive = slide;
  if (ActiveEventSetAndExecute(slide->Event())) {
    // A go-to or a close carried out at once ends the start here. Any other
    // early event (an address opened) has been carried out: the slide then
    // plays its frames as usual and ends without running it again.
    if (!FrSlideActive || FnIndexSlideToPlay != -1 || !Playing() || FbPaused) return false;
    FrEventActive = nullptr;
  }
  FnIndexFrameActive = 0;
  FnCountFrames = slide->CountFrames();
  FnELHScopeMasterActive = 0;
  FrListActiveObjDecorSlide = &FrListSlideObjDecorMain;
  FrMovieCanvas->ActivateSlide(false);
  ProcessFrame(true);
  for (int32_t nTarget : {kTargetFore, kTargetBack}) {
    const TObjectList& list = nTarget == kTargetFore ? FrMovie->ListObjectsFore() : FrMovie->ListObjectsBack();
    for (const auto& obj : list) {
      if (obj->Active() || !obj->ExistsOnFrame(FnIndexSlideActive) || obj->SpeciallyActivated()) continue;
      ActivateObject(obj.get(), nTarget);
      // It missed the frame step above: it shows its first frame now, as the
      // same object on the slide does.
      if (auto* animated = QueryInterface<IMovieAnimatedObject>(obj.get())) animated->AdvanceToFrame(FnIndexFrameActive);
    }
  }
  return false;
}

void TPlayer::StepFrame(bool bSkipStopObjects) {
  if (!NextFrame(bSkipStopObjects)) FinishSlide();
}

bool TPlayer::NextFrame(bool bSkipStopObjects) {
  if (!bSkipStopObjects) {
    for (TMovieObjDecoration* obj : *FrListActiveObjDecorSlide) {
      if (obj->FrameLast() != FnIndexFrameActive) continue;
      auto* stop = QueryInterface<IMovieLightweightStopObject>(obj);
      if (stop && stop->GetMode() == MSM_Hold) {
        FnIndexFrameActive = obj->FrameFirst();
        ProcessFrame(false);
        return true;
      }
    }
  }
  if (FnIndexFrameActive < FnCountFrames) {
    ++FnIndexFrameActive;
    ProcessFrame(false);
    return true;
  }
  return false;
}

void TPlayer::FinishSlide() {
  if (FnELHScopeMasterActive != 0) {
    LeaveScope();
    return;
  }
  LeaveSlide(false, GetSlideIndexOfActiveEvent());
  ExecuteActiveEvent();
}

int32_t TPlayer::GetSlideIndexOfActiveEvent() const {
  return FrEventActive && FrEventActive->Action() == MEA_GoToSlide ? FrEventActive->SlideIndex() : -1;
}

void TPlayer::ProcessFrame(bool bInitial) {
  if (!FrSlideActive) return;
  TObjectRefList& list = *FrListActiveObjDecorSlide;
  // Objects that left their range go, the others keep their order. The extra
  // tick on the slide's last frame keeps the slide's objects of that frame;
  // a scope keeps nothing past its objects' frames.
  if (!bInitial && (FnELHScopeMasterActive != 0 || FnIndexFrameActive != FrSlideActive->CountFrames())) {
    std::vector<TMovieObjDecoration*> leaving;
    std::erase_if(list, [&](TMovieObjDecoration* obj) {
      if (obj->ExistsOnFrame(FnIndexFrameActive)) return false;
      leaving.push_back(obj);
      return true;
    });
    for (TMovieObjDecoration* obj : leaving) FrMovieCanvas->DeactivateObjDecor(obj);
  }
  for (const auto& obj : FrSlideActive->ListObjects())
    if (!obj->SpeciallyActivated() && IsInActiveScope(obj.get()) && obj->ExistsOnFrame(FnIndexFrameActive))
      ActivateObject(obj.get(), kTargetSlide);
  // Objects may open or close others while they step: walk copies, in one
  // buffer that stops growing after the first frames.
  TObjectRefList snapshot;
  for (const TObjectRefList* l : {FrListActiveObjDecorSlide, &FrListActiveObjDecorFore, &FrListActiveObjDecorBack}) {
    snapshot.assign(l->begin(), l->end());
    for (TMovieObjDecoration* obj : snapshot)
      if (auto* animated = QueryInterface<IMovieAnimatedObject>(obj)) animated->AdvanceToFrame(FnIndexFrameActive);
  }
}

// ---- Active lists ----

TObjectRefList* TPlayer::ListForTarget(int32_t nTarget) {
  switch (nTarget) {
    case kTargetSlide: return FrListActiveObjDecorSlide;
    case kTargetFore: return &FrListActiveObjDecorFore;
    case kTargetBack: return &FrListActiveObjDecorBack;
    default: return nullptr;
  }
}

void TPlayer::ActivateObject(TMovieObjDecoration* rObjDecor, int32_t nTarget) {
  if (!rObjDecor || rObjDecor->Active()) return;
  if (TObjectRefList* list = ListForTarget(nTarget)) {
    auto pos = std::find_if(list->begin(), list->end(),
                            [&](TMovieObjDecoration* o) { return o->ZPos() > rObjDecor->ZPos(); });
    list->insert(pos, rObjDecor);
  }
  if (FrMovieCanvas) FrMovieCanvas->ActivateObjDecor(rObjDecor, nTarget);
  else rObjDecor->Activate(nTarget);
}

bool TPlayer::DeactivateObject(TMovieObjDecoration* rObjDecor) {
  if (!rObjDecor || !rObjDecor->Active()) return false;
  if (FrMovieCanvas) FrMovieCanvas->DeactivateObjDecor(rObjDecor);
  else rObjDecor->Deactivate();
  if (TObjectRefList* list = ListForTarget(rObjDecor->Target())) std::erase(*list, rObjDecor);
  return true;
}

void TPlayer::DeactivateSlideObjects() {
  TObjectRefList& list = *FrListActiveObjDecorSlide;
  // Deactivating may open or close other objects: take the list over first.
  const TObjectRefList objects = std::move(list);
  list.clear();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) FrMovieCanvas->DeactivateObjDecor(*it);
}

void TPlayer::LeaveSlide(bool bAll, int32_t nIndexSlideNext) {
  // Movie-wide objects go whether or not a slide is active: between the end
  // of one slide and the start of the next none is, and a pause that comes
  // then (the movie's end, a slide that was never loaded) must empty the
  // lists too.
  for (TObjectRefList* list : {&FrListActiveObjDecorFore, &FrListActiveObjDecorBack}) {
    std::vector<TMovieObjDecoration*> leaving;
    std::erase_if(*list, [&](TMovieObjDecoration* obj) {
      if (!bAll && obj->ExistsOnFrame(nIndexSlideNext)) return false;
      leaving.push_back(obj);
      return true;
    });
    for (TMovieObjDecoration* obj : leaving) {
      if (FrMovieCanvas) FrMovieCanvas->DeactivateObjDecor(obj);
      else obj->Deactivate();
    }
  }
  if (!FrSlideActive) return;
  // A scope ends where it is: no frame step, so the slide does not finish
  // and its event is not carried out.
  if (FnELHScopeMasterActive != 0) EndScope();
  DeactivateSlideObjects();
  FrMovieCanvas->DeactivateSlide();
  FnIndexSlideActive = -1;
  FrSlideActive = nullptr;
}

// ---- Events ----

bool TPlayer::ActiveEventSetAndExecute(TMovieEvent* rMovieEvent) {
  if (rMovieEvent && rMovieEvent->ExecuteEarly() && rMovieEvent->Action() != MEA_GoToSlide &&
      rMovieEvent->Action() != MEA_Close) {
    // An early address (or an empty event) is carried out and leaves the
    // active event, normally the slide's go-to, in place: otherwise the
    // address would open again when the slide ends and play would halt there.
    TMovieEvent* kept = FrEventActive;
    FrEventActive = rMovieEvent;
    ExecuteActiveEvent();
    FrEventActive = kept;
    return true;
  }
  FrEventActive = rMovieEvent;
  if (rMovieEvent && rMovieEvent->ExecuteEarly()) {
    ExecuteActiveEvent();
    return true;
  }
  return false;
}

void TPlayer::ExecuteActiveEvent() {
  TMovieEvent* event = FrEventActive;
  if (!event) return;
  switch (event->Action()) {
    case MEA_GoToSlide:
      LeaveSlide(false, event->SlideIndex());
      FnIndexSlideToPlay = event->SlideIndex();
      break;
    case MEA_OpenURL: GoToURL(event->URL()); break;
    case MEA_Close:
      Notify(TPlayerNotice{TPlayerNotice::Kind::Close});
      if (OnCloseRequest) OnCloseRequest(*this);
      break;
    default: break;
  }
}

void TPlayer::GoToURL(const std::string& sURL) {
  const std::string url = URLToOpen(sURL);
  TPlayerNotice notice{TPlayerNotice::Kind::URL};
  notice.URL = sURL;
  notice.Opened = !url.empty();
  Notify(notice);
  if (!url.empty() && FrPlatform) FrPlatform->OpenURL(url);
}

void TPlayer::GoToFrameOrFinishSlide(int64_t nnIndexFrame) {
  if (!FrSlideActive) return;
  if (nnIndexFrame >= FnCountFrames) {
    FinishSlide();
  } else {
    FnIndexFrameActive = ClampFrame(nnIndexFrame);
    ProcessFrame(false);
  }
}

void TPlayer::ApplyPausedSlide() {
  if (!Initialized() || !Playing() || !FbPaused || FnIndexSlideToPlay == -1 || !FrMovie) return;
  if (TMovieSlide* slide = FrMovie->GetSlide(FnIndexSlideToPlay)) FrMovieCanvas->ApplySlide(slide);
}

void TPlayer::DoPSPanelAction(int32_t nKind, int32_t nParam, const std::string& sParam) {
  const int32_t n = FrMovie ? int32_t(FrMovie->SlidesTotal()) : 0;
  switch (nKind) {
    case PSC_FirstSlide:
      Pause();
      FnIndexSlideToPlay = 0;
      ApplyPausedSlide();
      break;
    case PSC_PreviousSlide:
      Pause();
      if (FnIndexSlideToPlay > 0) --FnIndexSlideToPlay;
      ApplyPausedSlide();
      break;
    case PSC_Play: Continue(); break;
    case PSC_Pause: Pause(); break;
    case PSC_NextSlide:
      Pause();
      if (FnIndexSlideToPlay < n - 1) ++FnIndexSlideToPlay;
      ApplyPausedSlide();
      break;
    case PSC_LastSlide:
      Pause();
      FnIndexSlideToPlay = n - 1;
      ApplyPausedSlide();
      break;
    case PSC_Close:
      Notify(TPlayerNotice{TPlayerNotice::Kind::Close});
      if (OnCloseRequest) OnCloseRequest(*this);
      break;
    case PSC_Slider:
      if (nParam != FnIndexSlideToPlay) {
        FnIndexSlideToPlay = nParam;
        ApplyPausedSlide();
      }
      break;
    case PSC_URL: GoToURL(sParam); break;
    default: break;
  }
}

// ---- Frame output ----

void TPlayer::CollectDamage(TDamage& rDamage) {
  if (FrMovieCanvas) FrMovieCanvas->CollectDamage(rDamage);
  if (FrPSPanel && FrPSPanelCanvas) FrPSPanelCanvas->CollectDamage(rDamage);
}

void TPlayer::ShowFrame(const TDamage& rDamage) {
  if (!FrGPBmpBackBuf) return;
  if (FrMovieCanvas) FrMovieCanvas->Show(*FrGPBmpBackBuf, rDamage);
  if (rDamage.Empty() || !FrPSPanel || !FrPSPanelCanvas) return;
  TGPGraphics g(*FrGPBmpBackBuf);
  g.Painter().setClipRegion(rDamage.Region());
  FrPSPanelCanvas->Show(g);
}

void TPlayer::ShowFrame() {
  if (!FrGPBmpBackBuf) return;
  TDamage damage(FrGPBmpBackBuf->GetWidth(), FrGPBmpBackBuf->GetHeight());
  CollectDamage(damage);
  damage.AddAll();
  ShowFrame(damage);
}

// ---- Scopes and answers ----

bool TPlayer::IsInActiveScope(const TMovieObjDecoration* rObjDecor) const {
  return rObjDecor->HandleScopeMaster() == FnELHScopeMasterActive;
}

void TPlayer::ShowStopObjectMessage(TMovieObjDecoration* rObj, bool bCorrect) {
  if (!rObj) return;
  {
    TPlayerNotice notice{TPlayerNotice::Kind::Answer};
    notice.Handle = rObj->Handle();
    notice.Slide = FnIndexSlideActive;
    notice.Correct = bCorrect;
    if (auto* scored = QueryInterface<IMovieObjectWithScore>(rObj)) notice.Weight = scored->GetWeight();
    Notify(notice);
  }
  auto* stop = QueryInterface<IMovieStopObject>(rObj);
  TMovieObjMessage* message = nullptr;
  if (bCorrect) {
    // Weights come from the file: the sum stops at the ends of its range.
    if (auto* scored = QueryInterface<IMovieObjectWithScore>(rObj))
      FnScoreRaw = ClampToInt32(int64_t(FnScoreRaw) + scored->GetWeight());
    if (stop) message = stop->GetSuccessMessage();
  } else if (stop) {
    const int32_t a = stop->GetAttempts(), n = stop->GetErrorMessagesCount();
    message = stop->GetErrorMessage(a < n ? a : n - 1);
  }
  if (!message) {
    // The movie gives no message for this answer. Nothing is shown, but the
    // learner must not be stuck: a right answer goes on after the stop
    // object, a wrong one counts as an attempt and goes on once they are used up.
    if (FnELHScopeMasterActive != 0 || !FrSlideActive || !stop) return;
    const bool bGoOn = bCorrect || !stop->IncAttempts();
    if (bGoOn && std::find(FrListActiveObjDecorSlide->begin(), FrListActiveObjDecorSlide->end(), rObj) !=
                     FrListActiveObjDecorSlide->end()) {
      FnIndexFrameActive = ClampFrame(rObj->FrameLast());
      StepFrame(true);
    }
    return;
  }
  if (message->Event() && message->Event()->ExecuteEarly()) {
    ActiveEventSetAndExecute(message->Event());
    return;
  }
  EnterScope(message);
}

void TPlayer::EnterScope(TMovieObjDecoration* rMaster) {
  if (FnELHScopeMasterActive != 0 || !FrSlideActive) return;
  for (TMovieObjDecoration* obj : FrListSlideObjDecorMain) obj->Suspend();
  FnELHScopeMasterActive = rMaster->Handle();
  // Kept, not looked up again by handle when the scope ends: another object
  // of the slide may carry the same handle.
  FrScopeMaster = rMaster;
  auto* partner = QueryInterface<IMovieStopObjectPartner>(rMaster);
  FrMainScopeReturnController = partner ? partner->GetStopObject() : nullptr;
  FnIndexFrameSaved = FnIndexFrameActive;
  FnIndexFrameActive = 0;
  FnCountFrames = rMaster->CountFrames();
  FrListActiveObjDecorSlide = &FrListSlideObjDecorExtra;
  ProcessFrame(false);
}

void TPlayer::LeaveScope() {
  if (FnELHScopeMasterActive == 0 || !FrSlideActive) return;
  StepFrame(EndScope());
}

bool TPlayer::EndScope() {
  TMovieObjDecoration* master = FrScopeMaster;
  FrScopeMaster = nullptr;
  // Objects of the scope that outlive its master go with it.
  DeactivateSlideObjects();
  FnELHScopeMasterActive = 0;
  bool bGoOn = true;
  if (!dynamic_cast<TMovieObjSuccessMessage*>(master)) {
    if (auto* stop = QueryInterface<IMovieStopObject>(FrMainScopeReturnController)) bGoOn = !stop->IncAttempts();
  }
  FnCountFrames = FrSlideActive->CountFrames();
  // Play goes on after the stop object the message answered; without one
  // (a message naming no stop object) it goes on where the scope was entered.
  // The frame may lie past the slide's end (a stop object reaching past
  // it): the hold compares it with the object's last frame and replays the
  // object's frames, and only then does the slide finish.
  FnIndexFrameActive =
      FrMainScopeReturnController ? ClampToInt32(FrMainScopeReturnController->FrameLast()) : FnIndexFrameSaved;
  FrListActiveObjDecorSlide = &FrListSlideObjDecorMain;
  for (TMovieObjDecoration* obj : FrListSlideObjDecorMain) obj->Resume();
  return bGoOn;
}

int32_t TPlayer::ClampFrame(int64_t nnIndexFrame) const {
  return int32_t(std::clamp<int64_t>(nnIndexFrame, 0, std::max(FnCountFrames, 0)));
}

void TPlayer::AnalyzeEnteredText(TMovieObjDecoration* rObjDecor, const std::string& sText) {
  if (auto* area = dynamic_cast<TMovieObjTextArea*>(rObjDecor)) {
    ShowStopObjectMessage(area, TextMatches(sText, area->Text(), area->CaseSensitive()));
  } else if (auto* quiz = dynamic_cast<TMovieObjQuizTextArea*>(rObjDecor)) {
    bool bRight = false;
    for (const std::string& accepted : quiz->Texts())
      if (TextMatches(sText, accepted, quiz->CaseSensitive())) {
        bRight = true;
        break;
      }
    ShowStopObjectMessage(quiz->GetMasterObject(), bRight);
  }
}

int32_t TPlayer::GetIndexFrameAfterStopObjects() const {
  // An active object's last frame is at least the current frame, so the
  // result is positive; past the last 32-bit frame every slide has finished.
  int64_t nnLast = -1;
  bool bAny = false;
  for (TMovieObjDecoration* obj : *FrListActiveObjDecorSlide)
    if (QueryInterface<IMovieLightweightStopObject>(obj)) {
      nnLast = bAny ? std::max(nnLast, obj->FrameLast()) : obj->FrameLast();
      bAny = true;
    }
  return bAny ? ClampToInt32(nnLast + 1) : -1;
}

// ---- Services for objects ----

void TPlayer::ActivateSound(TMovieObjSound* rObjSound) {
  TPlayerNotice notice{TPlayerNotice::Kind::Sound};
  notice.Handle = rObjSound->Handle();
  notice.Started = true;
  Notify(notice);
  if (!FrDSAudioStreamManager || !FrDSAudioStreamManager->Device()) return;
  TDSAudioStream* stream = FrDSAudioStreamManager->GetAudioStreamToUse();
  rObjSound->SetDSAudioStream(stream);
  const uint32_t nSize = uint32_t(std::max(0, rObjSound->SizeDataSamples()));
  if (rObjSound->HasDataInMemory()) {
    static const uint8_t kNoSamples = 0;
    const std::vector<uint8_t>& data = rObjSound->DataSamples();
    stream->SamplesReaderSetData(data.empty() ? &kNoSamples : data.data(),
                                 uint32_t(std::min<size_t>(nSize, data.size())), -1, nullptr);
  } else {
    stream->SamplesReaderSetData(nullptr, nSize, rObjSound->PosDataSamples(),
                                 [this](uint8_t* pBuf, int64_t nnPos, int32_t& n) { ReadMovieData(pBuf, nnPos, n); });
    // A file cut short since it was loaded: what it still holds plays.
    uint8_t last = 0;
    int32_t got = 1;
    if (nSize > 0) ReadMovieData(&last, rObjSound->PosDataSamples() + nSize - 1, got);
    if (got != 1)
      WarnOnce(rObjSound, "its " + std::to_string(nSize) + " bytes of samples at offset " +
                              std::to_string(rObjSound->PosDataSamples()) + " end past the end of the movie file");
  }
  const HRESULT hr = stream->Startup(rObjSound->SampleRate(), uint16_t(rObjSound->BitsPerSample()),
                                     uint16_t(rObjSound->NumChannels()));
  if (Succeeded(hr)) {
    stream->Play(0, false);
  } else if (hr == E_BADFORMAT) {
    WarnOnce(rObjSound, "cannot play " + std::to_string(rObjSound->NumChannels()) + " channels of " +
                            std::to_string(rObjSound->BitsPerSample()) +
                            "-bit samples (1 or 2 channels of 8 or 16 bits can be played); it stays silent");
  }
}

void TPlayer::DeactivateSound(TMovieObjSound* rObjSound) {
  if (FrDSAudioStreamManager) FrDSAudioStreamManager->StopUsingAudioStream(rObjSound->DSAudioStream());
  rObjSound->SetDSAudioStream(nullptr);
  TPlayerNotice notice{TPlayerNotice::Kind::Sound};
  notice.Handle = rObjSound->Handle();
  notice.Started = false;
  Notify(notice);
}

void TPlayer::WarnOnce(const TMovieObjSound* rObjSound, const std::string& sWhy) {
  if (!FWarnedSounds.insert(rObjSound).second) return;
  TPlayerNotice notice{TPlayerNotice::Kind::Warning};
  notice.Handle = rObjSound->Handle();
  notice.Text = "sound " + std::to_string(rObjSound->Handle()) + ": " + sWhy;
  Notify(notice);
}

std::unique_ptr<TFlashPlayerControl> TPlayer::ActivateFlashPlayer() {
  return FrPlatform ? FrPlatform->CreateFlashPlayer() : nullptr;
}

std::unique_ptr<TEditControl> TPlayer::ActivateEdit() { return FrPlatform ? FrPlatform->CreateEdit() : nullptr; }

std::vector<uint8_t> TPlayer::LoadMovieBlock(int64_t nnPos, int32_t nSize) {
  return FrMovieLoader ? FrMovieLoader->LoadBuffer(nnPos, nSize) : std::vector<uint8_t>();
}

void TPlayer::ReadMovieData(uint8_t* pBuf, int64_t nnPos, int32_t& nSize) {
  nSize = FrMovieLoader ? FrMovieLoader->LoadDataIntoBuffer(nnPos, nSize, pBuf) : 0;
}

void TPlayer::Notify(const TPlayerNotice& notice) {
  if (OnNotice) OnNotice(notice);
}

// ---- Input routing ----

void TPlayer::Warning(const std::string& sText) {
  TPlayerNotice notice{TPlayerNotice::Kind::Warning};
  notice.Text = sText;
  Notify(notice);
}

void TPlayer::SlidePictureDamaged(int32_t nIndexSlide) {
  if (!FDamagedSlidesSaid.insert(nIndexSlide).second) return;
  TPlayerNotice notice{TPlayerNotice::Kind::Warning};
  notice.Slide = nIndexSlide;
  notice.Text = "slide " + std::to_string(int64_t(nIndexSlide) + 1) + "'s picture is damaged";
  notice.ForLearner = true;
  Notify(notice);
}

void TPlayer::DoCursorShapeChange(int32_t cr) {
  if (OnCursorShapeChange) OnCursorShapeChange(*this, cr);
}

void TPlayer::MouseMove(const TShiftState& Shift, const TPt& pt, bool bRepeat) {
  if (!Initialized()) return;
  if (!bRepeat) {
    FMMLastShift = Shift;
    FptMMLastPos = pt;
    FbMMLastDefined = true;
  }
  int32_t cr = crArrow;
  if (FrPSPanelCanvas && FrPSPanelCanvas->MouseCaptured()) {
    FrPSPanelCanvas->DoMouseMove(nullptr, pt, bRepeat, cr);
    return;
  }
  TBaseItem* item = FrPSPanelCanvas ? FrPSPanelCanvas->ItemFromPoint(pt) : nullptr;
  if (!item && FrMovieCanvas) item = FrMovieCanvas->ItemFromPoint(pt);
  SetItemUnderMouse(item, pt, bRepeat);
}

void TPlayer::SetItemUnderMouse(TBaseItem* rItem, const TPt& pt, bool bRepeat) {
  int32_t cr = crArrow;
  bool bNotified = false;
  auto move = [&](TBaseItem* item) {
    if (auto* ps = dynamic_cast<TPSItem*>(item)) FrPSPanelCanvas->DoMouseMove(ps, pt, bRepeat, cr);
    else if (auto* mi = dynamic_cast<TMovieItem*>(item)) FrMovieCanvas->DoMouseMove(mi, pt, cr);
  };
  if (rItem != FrItemUnderMouse) {
    LeaveItemUnderMouse();
    FrItemUnderMouse = rItem;
    if (rItem) {
      if (auto* ps = dynamic_cast<TPSItem*>(rItem)) FrPSPanelCanvas->DoMouseIn(ps, pt, cr);
      else if (auto* mi = dynamic_cast<TMovieItem*>(rItem)) FrMovieCanvas->DoMouseIn(mi, pt, cr);
      move(rItem);
      bNotified = true;
    }
    DoCursorShapeChange(rItem ? cr : crArrow);
  } else if (rItem) {
    move(rItem);
    bNotified = true;
    DoCursorShapeChange(cr);
  }
  if (!bNotified && FrMovieCanvas) {
    int32_t crIgnored = crArrow;
    FrMovieCanvas->DoMouseMove(nullptr, pt, crIgnored);
  }
}

void TPlayer::LeaveItemUnderMouse() {
  TBaseItem* item = FrItemUnderMouse;
  FrItemUnderMouse = nullptr;
  if (auto* ps = dynamic_cast<TPSItem*>(item)) FrPSPanelCanvas->DoMouseOut(ps);
  else if (auto* mi = dynamic_cast<TMovieItem*>(item)) FrMovieCanvas->DoMouseOut(mi);
}

void TPlayer::MouseLeave() {
  FbMMLastDefined = false;
  LeaveItemUnderMouse();
}

void TPlayer::RepeatLastMouseMove() {
  if (FbMMLastDefined) MouseMove(FMMLastShift, FptMMLastPos, true);
}

void TPlayer::MouseDown(TMouseButton Button, const TShiftState& Shift, const TPt& pt) {
  if (!Initialized()) return;
  if (FrPSPanelCanvas && FrPSPanelCanvas->MouseCaptured()) {
    FrPSPanelCanvas->DoMouseDown(nullptr, Button, Shift, pt);
    return;
  }
  if (auto* ps = dynamic_cast<TPSItem*>(FrItemUnderMouse)) FrPSPanelCanvas->DoMouseDown(ps, Button, Shift, pt);
  else if (auto* mi = dynamic_cast<TMovieItem*>(FrItemUnderMouse)) FrMovieCanvas->DoMouseDown(mi, Button, Shift, pt);
}

void TPlayer::MouseUp(TMouseButton Button, const TShiftState& Shift, const TPt& pt) {
  if (!Initialized()) return;
  if (FrPSPanelCanvas && FrPSPanelCanvas->MouseCaptured()) FrPSPanelCanvas->DoMouseUp(nullptr, Button, Shift, pt);
  else if (auto* ps = dynamic_cast<TPSItem*>(FrItemUnderMouse)) FrPSPanelCanvas->DoMouseUp(ps, Button, Shift, pt);
}

void TPlayer::MouseClicked(TMouseButton Button, const TPt& pt) {
  if (Initialized()) ClickItem(FrItemUnderMouse, Button, pt);
}

void TPlayer::MouseClickedAt(TMouseButton Button, const TPt& pt) {
  if (!Initialized()) return;
  TBaseItem* item = FrPSPanelCanvas ? FrPSPanelCanvas->ItemFromPoint(pt) : nullptr;
  if (!item && FrMovieCanvas) item = FrMovieCanvas->ItemFromPoint(pt);
  ClickItem(item, Button, pt);
}

void TPlayer::ClickItem(TBaseItem* rItem, TMouseButton Button, const TPt& pt) {
  if (auto* ps = dynamic_cast<TPSItem*>(rItem)) FrPSPanelCanvas->DoMouseClicked(ps, Button, pt);
  else if (auto* mi = dynamic_cast<TMovieItem*>(rItem)) FrMovieCanvas->DoMouseClicked(mi, Button, pt);
  else if (FrMovieCanvas && PtInRc(FrMovieCanvas->Rc(), pt)) FrMovieCanvas->DoMouseClicked(nullptr, Button, pt);
}

void TPlayer::MouseDoubleClicked(const TPt& pt) {
  if (!Initialized()) return;
  if (auto* ps = dynamic_cast<TPSItem*>(FrItemUnderMouse))
    FrPSPanelCanvas->DoMouseDoubleClicked(ps, TMouseButton::mbLeft, pt);
  else if (auto* mi = dynamic_cast<TMovieItem*>(FrItemUnderMouse))
    FrMovieCanvas->DoMouseDoubleClicked(mi, TMouseButton::mbLeft, pt);
  else if (FrMovieCanvas && PtInRc(FrMovieCanvas->Rc(), pt))
    FrMovieCanvas->DoMouseDoubleClicked(nullptr, TMouseButton::mbLeft, pt);

  // The player's own check of the waiting click areas.
  const TObjectRefList list = *FrListActiveObjDecorSlide;
  const auto n = std::count_if(list.begin(), list.end(),
                               [](TMovieObjDecoration* o) { return dynamic_cast<TMovieObjClickArea*>(o) != nullptr; });
  TMovieObjClickArea* remembered = nullptr;
  for (TMovieObjDecoration* obj : list) {
    auto* area = dynamic_cast<TMovieObjClickArea*>(obj);
    if (!area || !area->ContainsPosition(pt)) continue;
    const bool bRight = area->ClickCount() == MCC_DoubleClick;
    if (bRight || n == 1) {
      ShowStopObjectMessage(area, bRight);
      return;
    }
    if (!remembered) remembered = area;
  }
  if (remembered) ShowStopObjectMessage(remembered, false);
}

void TPlayer::KeyDown(uint16_t nKey, const TShiftState& Shift) {
  if (!Initialized()) return;
  const TObjectRefList list = *FrListActiveObjDecorSlide;
  const auto n = std::count_if(list.begin(), list.end(),
                               [](TMovieObjDecoration* o) { return dynamic_cast<TMovieObjKeyArea*>(o) != nullptr; });
  TMovieObjKeyArea* remembered = nullptr;
  for (TMovieObjDecoration* obj : list) {
    auto* area = dynamic_cast<TMovieObjKeyArea*>(obj);
    if (!area) continue;
    const bool bRight = area->IsKeyCorrect(nKey, Shift);
    if (bRight || n == 1) {
      ShowStopObjectMessage(area, bRight);
      return;
    }
    if (!remembered) remembered = area;
  }
  if (remembered) ShowStopObjectMessage(remembered, false);
}
