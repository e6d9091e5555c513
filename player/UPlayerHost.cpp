#include "player/UPlayerHost.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "canvas/UMovieCanvas.h"
#include "common/UErrors.h"
#include "loader/UMovieLoader.h"
#include "model/UMovie.h"
#include "loader/UPSTags.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "player/UMovieKey.h"
#include "player/UResume.h"
#include "skin/UPSPanel.h"
#include "skin/UPSPanelCanvas.h"

void ApplyCommandLineArgument(const std::string& sArg, TStartOptions& options) {
  std::string upper = sArg;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("SLIDE_INDEX=") != std::string::npos) {
    options.StartSlideGiven = true;
    // The key must stand first: whatever precedes it spoils the number.
    const std::string rest = upper.size() > 12 ? upper.substr(12) : std::string();
    int32_t value = 0;
    const char* first = rest.data();
    const char* last = rest.data() + rest.size();
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Wide: the smallest number has no number below it. Negative starts are
    // taken as the first slide when play starts.
    if (ec == std::errc() && ptr == last && first != last) options.IndexSlideStart = ClampToInt32(int64_t(value) - 1);
  } else if (upper == "PREVIEW") {
    options.Preview = true;
  } else if (sArg.find('=') == std::string::npos && !sArg.empty()) {
    options.MovieFile = sArg;
  }
}

// ---- The view ----

double FitScale(int32_t w, int32_t h, int32_t availW, int32_t availH) {
  if (w <= 0 || h <= 0 || (w <= availW && h <= availH)) return 1.0;
  const double exact = std::min(double(availW) / w, double(availH) / h);
  double best = 0;
  for (double f : kZoomSteps)
    if (f <= exact && f <= 1.0) best = f;
  return best > 0 ? best : std::max(kScaleMin, exact);
}

double ZoomStepIn(double f) {
  for (double step : kZoomSteps)
    if (step > f + 1e-9) return step;
  return std::max(f, kZoomSteps[std::size(kZoomSteps) - 1]);
}

double ZoomStepOut(double f) {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < f - 1e-9) return *it;
  return std::min(f, kZoomSteps[0]);
}

// A text field as the player places it, in picture coordinates, shown at its
// place in the scaled view with a font of the same scale.
class TPlayerHost::TViewEdit : public TEditControl {
 public:
  TViewEdit(TPlayerHost& rHost, std::unique_ptr<TEditControl> rInner) : FrHost(rHost), FrInner(std::move(rInner)) {
    FrHost.FEdits.push_back(this);
    FrInner->OnKeyPress = [this](TEditControl&, char32_t cKey) {
      // A copy: judging the text may take this field away while it runs.
      if (auto fn = OnKeyPress) fn(*this, cKey);
    };
    Place();
  }
  ~TViewEdit() override { std::erase(FrHost.FEdits, this); }

  void SetLeft(int32_t n) override { FnLeft = n, Place(); }
  void SetTop(int32_t n) override { FnTop = n, Place(); }
  void SetWidth(int32_t n) override { FnWidth = n, Place(); }
  int32_t Left() const override { return FnLeft; }
  int32_t Top() const override { return FnTop; }
  void SetText(const std::string& sText) override { FrInner->SetText(sText); }
  std::string Text() const override { return FrInner->Text(); }
  void SetFocus() override { FrInner->SetFocus(); }

  void Place() {
    const TViewTransform& v = FrHost.FView;
    FrInner->SetLeft(v.OffsetX + int32_t(std::lround(FnLeft * v.Scale)));
    FrInner->SetTop(v.OffsetY + int32_t(std::lround(FnTop * v.Scale)));
    FrInner->SetWidth(int32_t(std::lround(FnWidth * v.Scale)));
    // The form font of the original player: 11 pixels high at 100%.
    FrInner->SetFontPixelSize(std::max(1, int32_t(std::lround(11 * v.Scale))));
  }

 private:
  TPlayerHost& FrHost;
  std::unique_ptr<TEditControl> FrInner;
  int32_t FnLeft = 0, FnTop = 0, FnWidth = 0;
};

// The platform as the player sees it: the front end's, with its text fields
// placed through the view.
class TPlayerHost::TViewPlatform : public TPlatform {
 public:
  TViewPlatform(TPlayerHost& rHost, TPlatform& rPlatform) : FrHost(rHost), FrPlatform(rPlatform) {}
  void StartFrameClock(int32_t n) override { FrPlatform.StartFrameClock(n); }
  void StopFrameClock() override { FrPlatform.StopFrameClock(); }
  int32_t SetTimer(int32_t n, bool b, std::function<void()> fn) override {
    return FrPlatform.SetTimer(n, b, std::move(fn));
  }
  void KillTimer(int32_t nId) override { FrPlatform.KillTimer(nId); }
  int64_t NowMs() const override { return FrPlatform.NowMs(); }
  void OpenURL(const std::string& sURL) override { FrPlatform.OpenURL(sURL); }
  std::unique_ptr<TEditControl> CreateEdit() override {
    std::unique_ptr<TEditControl> inner = FrPlatform.CreateEdit();
    if (!inner) return nullptr;
    return std::make_unique<TViewEdit>(FrHost, std::move(inner));
  }
  std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() override { return FrPlatform.CreateFlashPlayer(); }
  TAudioDevice* AudioDevice() override { return FrPlatform.AudioDevice(); }
  TAudioTimers* AudioTimers() override { return FrPlatform.AudioTimers(); }

 private:
  TPlayerHost& FrHost;
  TPlatform& FrPlatform;
};

void TPlayerHost::SetView(const TViewTransform& view) {
  FView = view;
  FView.Scale = std::clamp(view.Scale, kScaleMin, kScaleMax);
  for (TViewEdit* edit : FEdits) edit->Place();
  if (OnRepaintRequest) OnRepaintRequest();
}

uint32_t TPlayerHost::BackgroundColor() const {
  const TMovie* movie = FrPlayer->Movie();
  return movie ? ColorOpaque(movie->ColorBk()) : kWindowColor;
}

TPt TPlayerHost::ToPicture(const TPt& ptClient) const {
  // The picture's pixel whose scaled square holds the client pixel's centre.
  const auto map = [&](int32_t c, int32_t offset) {
    return ClampToInt32(int64_t(std::floor((double(c) - offset + 0.5) / FView.Scale)));
  };
  return TPt{map(ptClient.X, FView.OffsetX), map(ptClient.Y, FView.OffsetY)};
}

void TPlayerHost::DrawView(QPainter& rPainter, double dDevicePixelRatio) {
  const QImage& picture = Picture().Image();
  const double device = FView.Scale * dDevicePixelRatio;
  const QRectF target(FView.OffsetX, FView.OffsetY, ClientWidth(), ClientHeight());
  rPainter.save();
  rPainter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(device - std::round(device)) > 1e-9);
  // One rectangle of the region and a few rows at a time: the painter hands
  // a drawing of many spans to threads of its own, which costs more CPU time
  // than it saves for the small rectangles a frame repaints. The region's
  // rectangles do not overlap and each row is drawn as it would be at once,
  // so the pixels are the same.
  const QRegion clip = rPainter.hasClipping() ? rPainter.clipRegion() : QRegion(target.toAlignedRect());
  const int32_t band = std::max(1, int32_t(kPaintBandDeviceRows / std::max(1.0, dDevicePixelRatio)));
  for (const QRect& rect : clip) {
    for (int32_t y = rect.top(); y <= rect.bottom(); y += band) {
      rPainter.setClipRect(QRect(rect.left(), y, rect.width(), std::min(band, rect.bottom() + 1 - y)));
      rPainter.drawImage(target, picture, QRectF(0, 0, picture.width(), picture.height()));
    }
  }
  rPainter.restore();
}

QImage TPlayerHost::RenderView() {
  const TViewTransform kept = FView;
  FView.OffsetX = FView.OffsetY = 0;
  QImage image(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    DrawView(painter);
  }
  FView = kept;
  return image;
}

// ---- The host ----

TPlayerHost::TPlayerHost(TPlatform& rPlatform)
    : FrPlatform(rPlatform), FrViewPlatform(std::make_unique<TViewPlatform>(*this, rPlatform)) {
  FrPlayer = std::make_unique<TPlayer>(FrViewPlatform.get());
  FrPlayer->OnCursorShapeChange = [this](TPlayer&, int32_t cr) {
    if (OnCursorShapeChange) OnCursorShapeChange(cr);
  };
  FrPlayer->OnCloseRequest = [this](TPlayer& player) {
    LeaveSession();
    player.Stop();
    if (OnCloseRequest) OnCloseRequest();
  };
  FrPlayer->OnNotice = [this](const TPlayerNotice& notice) {
    SessionNotice(notice);
    if (OnNotice) OnNotice(notice);
  };
}

TPlayerHost::~TPlayerHost() {
  // Whoever listened may be gone already: nothing the teardown does (a sound
  // stopped, the slide left) is reported to it.
  OnRepaintRequest = nullptr;
  OnRepaintRect = nullptr;
  OnCaptionChange = nullptr;
  OnSizeChange = nullptr;
  OnCursorShapeChange = nullptr;
  OnCloseRequest = nullptr;
  OnNotice = nullptr;
  if (FnTimerDoubleClick) FrPlatform.KillTimer(FnTimerDoubleClick);
  if (FnTimerPreview) FrPlatform.KillTimer(FnTimerPreview);
  if (FrPlayer) FrPlayer->Stop();
  // The player (and the movie with it) goes first, then the loader that
  // serves the movie's blocks left in the file.
  FrPlayer.reset();
  FrMovieLoader.reset();
}

std::string TPlayerHost::Start(const std::string& sExePath, const TStartOptions& options) {
  SetPreviewMode(options.Preview);
  FrMovieLoader = std::make_unique<TMovieLoader>(FrPlayer.get());
  FrPlayer->SetMovieLoader(FrMovieLoader.get());
  FrMovieLoader->OnBaseItemAvailable = [this](TMovieLoader&, std::unique_ptr<TBaseItem> item) {
    ItemAvailable(std::move(item));
  };
  std::string file = options.MovieFile;
  FsMovieFile = file.empty() ? "movie.udm" : file;
  try {
    if (!file.empty()) {
      // Said plainly: a folder opens like a file but is none.
      std::error_code ec;
      if (std::filesystem::is_directory(file, ec)) return file + ": a folder, not a movie file";
      FrMovieLoader->LoadMovieFromFile(file);
    } else if (!sExePath.empty() && FrMovieLoader->CheckForMovie(sExePath)) {
      file = sExePath;
      FsMovieFile = file;
      FrMovieLoader->LoadMovie();
    } else {
      file = "movie.udm";
      FrMovieLoader->LoadMovie(file);
    }
  } catch (const EFOpenError& e) {
    return e.what();
  } catch (const EReadError& e) {
    return file + ": damaged movie: " + e.what();
  } catch (const EImageError& e) {
    return file + ": damaged movie: " + e.what();
  } catch (const std::bad_alloc&) {
    return file + ": not enough memory to load the movie";
  }
  std::string problem;
  switch (FrMovieLoader->State()) {
    case MLS_BadMovieSignature: problem = "not a movie (the signature is missing)"; break;
    case MLS_UnsupportedMovieVersion: problem = "the movie was made for a newer version of the player"; break;
    case MLS_Finished: problem = "the file is empty"; break;
    default: break;
  }
  if (problem.empty() && !FrPlayer->Initialized()) {
    const TMovie* movie = FrPlayer->Movie();
    if (movie && movie->SlidesCount() > 0)
      problem = "the movie's size (" + std::to_string(movie->Width()) + " x " + std::to_string(movie->Height()) +
                " pixels) cannot be shown";
    else if (FrMovieLoader->CutShort())
      problem = "the movie is cut short: the file ends inside its data";
    else if (FrMovieLoader->State() == MLS_BadContainerCode)
      problem = "damaged movie: a part of unknown kind";
    else
      problem = "the movie has no slides to show";
  }
  if (problem.empty()) NoteWhatCannotPlay(options);
  // What was loaded plays anyway, even when a later part of the file was damaged.
  FrPlayer->Play(options.IndexSlideStart);
  FSession.Begin(FrPlatform.NowMs());
  // The movie's key, for the place to continue at and the results: a movie
  // small enough is read through at once, a larger one in the background,
  // so that its window opens at once.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  FrKeyJob = std::make_unique<TMovieKeyJob>(file, !ec && int64_t(size) > FnnForegroundKeyBytes);
  if (problem.empty()) OfferResume(options);
  if (OnSizeChange) OnSizeChange();
  return problem.empty() ? std::string() : file + ": " + problem;
}

void TPlayerHost::NoteWhatCannotPlay(const TStartOptions& options) {
  const TMovie* movie = FrPlayer->Movie();
  if (!movie) return;
  const int64_t announced = movie->SlidesTotal(), held = movie->SlidesCount();
  auto slides = [](int64_t n) { return std::to_string(n) + (n == 1 ? " slide" : " slides"); };
  // Play stops where the slides stop: said before, not met in silence.
  if (held < announced)
    FStartNotes.push_back("this movie is damaged: it ends after slide " + std::to_string(held) + " of " +
                          std::to_string(announced));
  else if (FrMovieLoader->CutShort())
    FStartNotes.push_back("this movie is damaged: its file ends inside its data");
  if (options.IndexSlideStart >= announced)
    FStartNotes.push_back("there is no slide " + std::to_string(int64_t(options.IndexSlideStart) + 1) +
                          ": the movie has " + slides(announced));
}

void TPlayerHost::ItemAvailable(std::unique_ptr<TBaseItem> rItem) {
  TBaseItem* raw = rItem.get();
  if (dynamic_cast<TMovie*>(raw)) {
    if (FrPlayer->Movie()) return;  // a second header cannot occur; keep the first movie
    FrPlayer->AttachMovie(std::unique_ptr<TMovie>(static_cast<TMovie*>(rItem.release())),
                          std::make_unique<TMovieCanvas>());
  } else if (dynamic_cast<TPSPanel*>(raw)) {
    FrPlayer->AttachPSPanel(std::unique_ptr<TPSPanel>(static_cast<TPSPanel*>(rItem.release())),
                            std::make_unique<TPSPanelCanvas>());
  } else if (TMovie* movie = FrPlayer->Movie()) {
    auto item = std::unique_ptr<TMovieItem>(dynamic_cast<TMovieItem*>(rItem.get()));
    if (!item) return;
    rItem.release();
    if (dynamic_cast<TMovieSlide*>(raw)) {
      FrPlayer->Initialize();
      movie->AddSlide(std::move(item));
    } else if (dynamic_cast<TMovieCursor*>(raw)) {
      movie->AddCursor(std::move(item));
    } else if (dynamic_cast<TMovieChkRadImage*>(raw)) {
      movie->AddChkRadImage(std::move(item));
    }
  }
}

int32_t TPlayerHost::PictureWidth() const {
  return FrPlayer->Initialized() ? FrPlayer->WidthTotal() : kDefaultClientWidth;
}

int32_t TPlayerHost::PictureHeight() const {
  return FrPlayer->Initialized() ? FrPlayer->HeightTotal() : kDefaultClientHeight;
}

int32_t TPlayerHost::ClientWidth() const { return int32_t(std::lround(PictureWidth() * FView.Scale)); }

int32_t TPlayerHost::ClientHeight() const { return int32_t(std::lround(PictureHeight() * FView.Scale)); }

bool TPlayerHost::KeysAnswerMovie() const {
  if (!FEdits.empty()) return true;
  const TObjectRefList& list = FrPlayer->ListActiveObjDecorSlide();
  return std::any_of(list.begin(), list.end(),
                     [](TMovieObjDecoration* o) { return dynamic_cast<TMovieObjKeyArea*>(o) != nullptr; });
}

std::string TPlayerHost::Caption() const {
  return FbPreviewMode ? std::string(kCaption) + " - Preview" : std::string(kCaption);
}

void TPlayerHost::SetPreviewMode(bool bValue) {
  if (bValue == FbPreviewMode) return;
  FbPreviewMode = bValue;
  if (bValue) {
    FnTimerPreview = FrPlatform.SetTimer(1000, true, [this] {
      FbBadgeVisible = !FbBadgeVisible;
      Compose();
      RequestRepaint();
    });
  } else {
    if (FnTimerPreview) FrPlatform.KillTimer(FnTimerPreview);
    FnTimerPreview = 0;
    FbBadgeVisible = false;
  }
  if (OnCaptionChange) OnCaptionChange();
}

void TPlayerHost::FrameTick() {
  if (FbOfferPending && FrKeyJob->Ready()) OfferKnownPlace(true);
  FrPlayer->Advance();
  if (FrPlayer->IndexSlideActive() >= 0) FSession.SlideStarted(FrPlayer->IndexSlideActive());
  if (FbAtEnd && !AtMovieEnd()) FbAtEnd = false;  // played on, or another slide chosen
  Compose();
  FrPlayer->RepeatLastMouseMove();
  RequestRepaint();
}

void TPlayerHost::Compose() {
  if (FrPlayer->Initialized()) {
    TGPBitmap& back = *FrPlayer->GPBmpBackBuf();
    TDamage damage(back.GetWidth(), back.GetHeight());
    FrPlayer->CollectDamage(damage);
    const TRc rcBadge{0, 0, 128, 32};
    if (FbBadgeVisible != FbBadgeShown) damage.Add(rcBadge);
    if (!FbDamageTracking || FrLastPicture != &back) damage.AddAll();
    FrPlayer->ShowFrame(damage);
    if (FbBadgeVisible && !damage.Empty()) {
      if (!FrBadge) FrBadge = CreatePreviewBadge();
      TGPGraphics g(back);
      g.Painter().setClipRegion(damage.Region());
      g.DrawImage(*FrBadge, rcBadge.Left, rcBadge.Top);
    }
    FbBadgeShown = FbBadgeVisible;
    if (FDamage.Bounds() != damage.Bounds()) FDamage = TDamage(back.GetWidth(), back.GetHeight());
    FDamage.Add(damage);
    FrLastPicture = &back;
    return;
  }
  // No movie to show: an empty window of the default size.
  if (!FrPicture) {
    FrPicture = std::make_unique<TGPBitmap>(PictureWidth(), PictureHeight(), PixelFormat32bppRGB);
    TGPGraphics(*FrPicture).Clear(kWindowColor);
    FDamage = TDamage(PictureWidth(), PictureHeight());
    FDamage.AddAll();
  }
  FrLastPicture = FrPicture.get();
}

TDamage TPlayerHost::TakeDamage() {
  TDamage taken = FDamage;
  FDamage.Clear();
  return taken;
}

TRc TPlayerHost::ClientRectOf(const TRc& rc) const {
  const double s = FView.Scale;
  const int64_t l = int64_t(std::floor((rc.Left - 1) * s)) + FView.OffsetX;
  const int64_t t = int64_t(std::floor((rc.Top - 1) * s)) + FView.OffsetY;
  const int64_t r = int64_t(std::ceil((int64_t(rc.Left) + rc.Width + 1) * s)) + FView.OffsetX;
  const int64_t b = int64_t(std::ceil((int64_t(rc.Top) + rc.Height + 1) * s)) + FView.OffsetY;
  return TRc{ClampToInt32(l), ClampToInt32(t), ClampToInt32(r - l), ClampToInt32(b - t)};
}

void TPlayerHost::RequestRepaint() {
  if (FDamage.Empty()) return;
  const TDamage damage = TakeDamage();
  if (OnRepaintRect) {
    for (const TRc& rc : damage.Rects()) OnRepaintRect(ClientRectOf(rc));
  } else if (OnRepaintRequest) {
    OnRepaintRequest();
  }
}

const TGPBitmap& TPlayerHost::Paint() {
  Compose();
  return *FrLastPicture;
}

const TGPBitmap& TPlayerHost::Picture() { return FrLastPicture ? *FrLastPicture : Paint(); }

void TPlayerHost::MouseMove(const TShiftState& Shift, const TPt& ptClient) {
  FrPlayer->MouseMove(Shift, ToMovie(ptClient), false);
}

void TPlayerHost::MouseDown(TMouseButton Button, const TShiftState& Shift, const TPt& ptClient) {
  const TPt pt = ToMovie(ptClient);
  // Another button's press while a left click waits for a possible second
  // press: that click is over, and reaches the player first, with its own
  // button and point.
  if (Button != TMouseButton::mbLeft && FnTimerDoubleClick) {
    FrPlatform.KillTimer(FnTimerDoubleClick);
    FnTimerDoubleClick = 0;
    FrPlayer->MouseClickedAt(FnMouseButton, FptMouseDown);
  }
  if (Button == TMouseButton::mbLeft && FnTimerDoubleClick) {
    // The second press of a double click: the pending click is dropped and a
    // double click at the first press is reported before this press.
    FrPlatform.KillTimer(FnTimerDoubleClick);
    FnTimerDoubleClick = 0;
    FrPlayer->MouseDoubleClicked(FptMouseDown);
    FbSwallowNextLeftRelease = true;
    TShiftState shift = Shift;
    shift.Double = true;
    FptMouseDown = pt;
    FnMouseButton = Button;
    FrPlayer->MouseDown(Button, shift, pt);
    return;
  }
  FptMouseDown = pt;
  FnMouseButton = Button;
  FrPlayer->MouseDown(Button, Shift, pt);
}

void TPlayerHost::MouseUp(TMouseButton Button, const TShiftState& Shift, const TPt& ptClient) {
  const TPt pt = ToMovie(ptClient);
  if (Button == TMouseButton::mbLeft) {
    const bool bInside = PtInRc(TRc{0, 0, PictureWidth(), PictureHeight()}, pt);
    if (bInside && !FbSwallowNextLeftRelease) {
      if (FnTimerDoubleClick) FrPlatform.KillTimer(FnTimerDoubleClick);
      FnTimerDoubleClick = FrPlatform.SetTimer(kDoubleClickMs, false, [this] { DoubleClickTimerFired(); });
    }
    FbSwallowNextLeftRelease = false;
    FrPlayer->MouseUp(Button, Shift, pt);
    return;
  }
  FrPlayer->MouseUp(Button, Shift, pt);
  FrPlayer->MouseClicked(Button, pt);
}

void TPlayerHost::DoubleClickTimerFired() {
  if (FnTimerDoubleClick) FrPlatform.KillTimer(FnTimerDoubleClick);
  FnTimerDoubleClick = 0;
  FrPlayer->MouseClicked(FnMouseButton, FptMouseDown);
}

void TPlayerHost::MouseLeave() { FrPlayer->MouseLeave(); }

void TPlayerHost::KeyDown(uint16_t nKey, const TShiftState& Shift) {
  if (nKey == 16 || nKey == 17 || nKey == 18) return;  // bare Shift, Ctrl, Alt
  FrPlayer->KeyDown(nKey, Shift);
}

void TPlayerHost::CloseQuery() {
  LeaveSession();
  FrPlayer->Stop();
}

// ---- The session ----

void TPlayerHost::SessionNotice(const TPlayerNotice& notice) {
  if (FbLeft) return;
  if (notice.Type == TPlayerNotice::Kind::Answer) {
    FSession.Answer(notice.Slide, notice.Handle, notice.Correct, notice.Weight, FrPlatform.NowMs());
  } else if (notice.Type == TPlayerNotice::Kind::End) {
    FSession.MovieEnded(FrPlatform.NowMs());
    FResumeOffer.reset();  // played to the end: there is nothing left to continue
    FbAtEnd = true;
    FnIndexSlideAtEnd = FrPlayer->IndexSlideToPlay();
  }
}

bool TPlayerHost::AtMovieEnd() const {
  return FbAtEnd && FrPlayer->Playing() && FrPlayer->Paused() && FrPlayer->IndexSlideToPlay() == FnIndexSlideAtEnd;
}

int64_t TPlayerHost::SessionNowMs() const {
  if (FbLeft) return FnnLeftMs;
  if (AtMovieEnd()) return FSession.EndedMs();
  return FrPlatform.NowMs();
}

std::string TPlayerHost::SessionResultsJson() {
  if (FsMovieKey.empty()) FsMovieKey = FrKeyJob ? FrKeyJob->Wait() : MovieKeyNow(FsMovieFile);
  TResultsFacts facts;
  facts.MovieFile = FsMovieFile;
  facts.MovieSha256 = FsMovieKey;
  facts.Movie = FrPlayer->Movie();
  facts.IndexSlide = FbLeft ? FnIndexSlideLeft : FrPlayer->IndexOfVisibleSlide();
  facts.NowMs = SessionNowMs();
  facts.Left = FbLeft;
  return ResultsJson(FSession, facts);
}

TResultsText TPlayerHost::SessionResultsText() const {
  const TMovie* movie = FrPlayer->Movie();
  if (!movie) return TResultsText{};
  return ResultsText(*movie, FSession.Score(), FSession.TimeAt(SessionNowMs()));
}

void TPlayerHost::OfferResume(const TStartOptions& options) {
  if (!options.RememberPlace || options.Preview || options.StartSlideGiven || !options.ResultsFile.empty() ||
      !FrPlayer->Initialized())
    return;
  FbOfferPending = true;
  if (FrKeyJob->Ready()) OfferKnownPlace(false);
}

void TPlayerHost::WaitForMovieKey() {
  if (FrKeyJob) FrKeyJob->Wait();
}

void TPlayerHost::OfferKnownPlace(bool bAnnounce) {
  FbOfferPending = false;
  FsMovieKey = FrKeyJob->Wait();
  if (FsMovieKey.empty()) return;
  FrResumeStore = std::make_unique<TResumeStore>();
  std::optional<TSessionPlace> place = FrResumeStore->Find(FsMovieKey);
  if (!FrResumeStore->Refused().empty() && OnNotice) {
    TPlayerNotice notice{TPlayerNotice::Kind::Warning};
    notice.Text = FrResumeStore->File() + ": " + FrResumeStore->Refused() + "; places are neither offered nor kept";
    OnNotice(notice);
  }
  const TMovie* movie = FrPlayer->Movie();
  // Only a slide that can be played is offered: one the file holds (a cut or
  // damaged header may announce more) and within the count play runs to.
  const bool bPlayable = place && movie && place->IndexSlide < movie->SlidesCount() &&
                         place->IndexSlide < int64_t(movie->SlidesTotal());
  // Known only after the movie was played to its end: nothing to continue.
  if (bPlayable && (place->IndexSlide > 0 || !place->Answers.empty()) && !AtMovieEnd()) {
    FResumeOffer = std::move(place);
    if (bAnnounce && OnResumeOffer) OnResumeOffer();
  }
}

void TPlayerHost::AcceptResume() {
  if (!FResumeOffer || FbLeft) return;
  const TSessionPlace place = std::move(*FResumeOffer);
  FResumeOffer.reset();
  TPlayer& player = *FrPlayer;
  if (!player.Initialized() || !player.Playing()) return;
  // As the skin's slider does: pause, choose the slide, play it from its first frame.
  player.Pause();
  player.DoPSPanelAction(PSC_Slider, place.IndexSlide, std::string());
  player.DoPSPanelAction(PSC_Play, 0, std::string());
  FSession.Restore(place);
  FSession.SlideStarted(place.IndexSlide);
}

void TPlayerHost::LeaveSession() {
  if (FbLeft) return;
  // Left before the movie's key was known: the place is looked up now, and
  // one stored before stays as it is when nothing was done here.
  if (FbOfferPending) OfferKnownPlace(false);
  const bool bAtEnd = AtMovieEnd();
  FnnLeftMs = SessionNowMs();
  FnIndexSlideLeft = SlideNow();
  FbLeft = true;
  StorePlace(bAtEnd, FnIndexSlideLeft, FnnLeftMs);
}

void TPlayerHost::KeepPlace() {
  // Before the key is known there is nothing to keep the place under; the
  // offer's lookup (or leaving) comes first.
  if (FbLeft || FbOfferPending) return;
  StorePlace(AtMovieEnd(), SlideNow(), SessionNowMs());
}

int32_t TPlayerHost::SlideNow() const {
  const int32_t n = FrPlayer->IndexOfVisibleSlide();
  return n >= 0 ? n : FrPlayer->IndexSlideToPlay();
}

void TPlayerHost::StorePlace(bool bAtEnd, int32_t nIndexSlide, int64_t nnMs) {
  if (!FrResumeStore) return;
  const TMovie* movie = FrPlayer->Movie();
  const bool bOnASlide = movie && nIndexSlide >= 0 && nIndexSlide < int32_t(movie->SlidesTotal());
  const bool bProgress = nIndexSlide > 0 || !FSession.Answers().empty();
  std::string error;
  bool bKept = true;
  if (bAtEnd || !bOnASlide)
    bKept = FrResumeStore->Forget(FsMovieKey, error);
  else if (bProgress)
    bKept = FrResumeStore->Remember(FsMovieKey, FSession.PlaceAt(nIndexSlide, nnMs), error);
  else if (!FResumeOffer)
    bKept = FrResumeStore->Forget(FsMovieKey, error);
  // Otherwise nothing was done since the offer: the place offered stays for next time.
  if (!bKept && OnNotice) {
    TPlayerNotice notice{TPlayerNotice::Kind::Warning};
    notice.Text = FrResumeStore->File() + ": cannot keep the place in the tutorial: " + error;
    OnNotice(notice);
  }
}

// ---- The preview badge ----

std::unique_ptr<TGPBitmap> CreatePreviewBadge() {
  auto badge = std::make_unique<TGPBitmap>(128, 32, PixelFormat32bppARGB);
  TGPGraphics g(*badge);
  g.FillRectangle(TGPSolidBrush(0xFF2E8B3Au), 0, 0, 128, 32);
  g.FillRectangle(TGPSolidBrush(0xFF227030u), 0, 30, 128, 2);
  // PREVIEW in a 5 x 7 pixel font, each pixel drawn 2 x 2.
  static const char* const kGlyphs[][7] = {
      {"11110", "10001", "10001", "11110", "10000", "10000", "10000"},  // P
      {"11110", "10001", "10001", "11110", "10100", "10010", "10001"},  // R
      {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},  // E
      {"10001", "10001", "10001", "10001", "10001", "01010", "00100"},  // V
      {"01110", "00100", "00100", "00100", "00100", "00100", "01110"},  // I
      {"10001", "10001", "10001", "10101", "10101", "10101", "01010"},  // W
  };
  const int word[] = {0, 1, 2, 3, 4, 2, 5};
  const TGPSolidBrush white(0xFFFFFFFFu);
  int x = 10;
  for (int glyph : word) {
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (kGlyphs[glyph][row][col] == '1') g.FillRectangle(white, x + col * 2, 9 + row * 2, 2, 2);
    x += 12;
  }
  for (int i = 0; i < 3; ++i) g.FillRectangle(white, 98 + i * 7, 19, 3, 3);
  return badge;
}
