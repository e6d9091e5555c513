#include "app/MainUnit.h"

#include "app/UOpenPage.h"
#include "app/USdlAudio.h"
#include "app/USessionView.h"
#include "app/USettings.h"
#include "app/UShortcuts.h"
#include "app/UTextField.h"
#include "app/USlideList.h"

#include "canvas/UMovieCanvas.h"
#include "common/UKeyMap.h"
#include "common/UTextEscape.h"
#include "loader/UMovieLoader.h"
#include "media/UFlashPlayerControl.h"
#include "model/UMovie.h"
#include "model/UMovieSlide.h"
#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieStopObjectWithScore.h"

#include <QCloseEvent>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <cmath>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace {

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton) {
  TShiftState s;
  s.Shift = mods & Qt::ShiftModifier;
  s.Ctrl = mods & Qt::ControlModifier;
  s.Alt = mods & Qt::AltModifier;
  s.Left = buttons & Qt::LeftButton;
  s.Right = buttons & Qt::RightButton;
  s.Middle = buttons & Qt::MiddleButton;
  return s;
}

bool ButtonFromQt(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// The width of the frame a drag over the window shows.
constexpr int32_t kDropFrame = 3;
// The step of Up and Down on the master volume.
constexpr double kVolumeStep = 0.1;
// What a window's frame takes of the screen, about.
constexpr int32_t kFrameWidth = 16, kFrameHeight = 48;

TPt PointOf(const QMouseEvent* e) { return TPt{int32_t(e->position().x()), int32_t(e->position().y())}; }

// A Qt line edit as the text-entry field of a text area.
class TQtEdit : public TEditControl {
 public:
  TQtEdit(QWidget* parent, const QString& name) : FrEdit(new QLineEdit(parent)) {
    FrEdit->setObjectName(name);
    FrEdit->installEventFilter(parent);
    SetUpTextField(*FrEdit);
    QObject::connect(FrEdit, &QLineEdit::returnPressed, [this] {
      // A copy: judging the text may take this field away while it runs.
      if (auto fn = OnKeyPress) fn(*this, U'\r');
    });
    FrEdit->show();
  }
  // Deleted later: the field may go away inside its own Enter handler.
  ~TQtEdit() override {
    // The keys go back to the window, not to whatever comes next.
    if (FrEdit->hasFocus() && FrEdit->parentWidget()) FrEdit->parentWidget()->setFocus();
    FrEdit->hide();
    FrEdit->deleteLater();
  }
  void SetLeft(int32_t n) override { FrEdit->move(n, FrEdit->y()); }
  void SetTop(int32_t n) override { FrEdit->move(FrEdit->x(), n); }
  void SetWidth(int32_t n) override { FrEdit->resize(n, FrEdit->height()); }
  int32_t Left() const override { return FrEdit->x(); }
  int32_t Top() const override { return FrEdit->y(); }
  void SetText(const std::string& s) override { FrEdit->setText(QString::fromStdString(s)); }
  std::string Text() const override { return FrEdit->text().toStdString(); }
  void SetFocus() override { FrEdit->setFocus(); }
  void SetFontPixelSize(int32_t n) override { SetTextFieldFontPixelSize(*FrEdit, n); }

 private:
  QLineEdit* FrEdit;
};

}  // namespace

TMainForm::TMainForm(const TStartOptions& options, const QString& sExePath) : FsExePath(sExePath) {
  FClock.start();
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every frame paints the whole client area
  // Keys come here unless a text field holds them; a click on the movie never
  // takes the focus from an open field.
  setFocusPolicy(Qt::TabFocus);
  setFocus();
  setAcceptDrops(true);
  FbStripOn = ::ControlStripOn();
  FrStrip = new TControlStrip(this);
  FrStrip->hide();
  FrStrip->OnCommand = [this](TPSCommand c) {
    if (c == PSC_Play || c == PSC_Pause) TogglePause();
    else SlideCommand(c);
  };
  FrStrip->OnGoToSlide = [this](int32_t n) { GoToSlide(n); };
  FrStrip->OnSlideList = [this] { ShowSlideList(); };
  FrStrip->OnVolume = [this](double v) { SetVolume(v); };
  FrStrip->OnMute = [this](bool b) { SetMuted(b); };
  FrStrip->OnFullScreen = [this] { SetFullScreen(!FbFullScreen); };
  // The movie hears that the pointer left it, as when it leaves the window.
  FrStrip->OnPointerEnter = [this] { FrHost->MouseLeave(); };
  FrHScroll = new QScrollBar(Qt::Horizontal, this);
  FrHScroll->setObjectName(QStringLiteral("ScrollX"));
  FrVScroll = new QScrollBar(Qt::Vertical, this);
  FrVScroll->setObjectName(QStringLiteral("ScrollY"));
  for (QScrollBar* bar : {FrHScroll, FrVScroll}) {
    // The keys stay with the window; scrolling only moves the view.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this] { ApplyView(); });
  }
  FrOpenPage = new TOpenPage(this);
  FrOpenPage->hide();
  FrOpenPage->OnOpen = [this] { ChooseMovie(); };
  FrOpenPage->OnOpenFile = [this](const QString& file) {
    // Not from inside the page's own signal: opening rebuilds the page.
    QTimer::singleShot(0, this, [this, file] { OpenMovie(file); });
  };
  FrOpenPage->OnStripChanged = [this](bool on) { SetControlStripOn(on); };
  std::string why;
  if (auto sdl = TSdlAudioDevice::Open(why)) {
    FrSdlAudio = sdl.get();
    FrAudio = std::move(sdl);
  } else {
    std::fprintf(stderr, "tutorvane: warning: no sound device (%s); playing without sound\n", why.c_str());
    FrAudio = std::make_unique<TNullAudioDevice>();
  }
  FrAudioTimers = std::make_unique<TThreadAudioTimers>();
  const TViewSettings view = ViewSettings();
  FdChosenZoom = view.Zoom;
  FbHasPlace = view.HasPlace;
  FRememberedPlace = view.Place;
  FdVolume = view.Volume;
  FbMuted = view.Muted;
  FrAudio->SetMasterGain(FdVolume);
  FrAudio->SetMute(FbMuted);
  FrSessionView = std::make_unique<TSessionView>(*this, options.ResultsFile, [this] { ApplyView(); });
  FrSessionView->OnTryAgain = [this] { TryAgain(); };
  CreateHost();
  StartMovie(options);
}

void TMainForm::CreateHost() {
  FrHost = std::make_unique<TPlayerHost>(*this);
  FrHost->OnRepaintRequest = [this] { update(); };
  FrHost->OnRepaintRect = [this](const TRc& rc) { update(QRect(rc.Left, rc.Top, rc.Width, rc.Height)); };
  FrHost->OnCaptionChange = [this] { UpdateTitle(); };
  FrHost->OnSizeChange = [this] { ApplySize(); };
  FrHost->OnCursorShapeChange = [this](int32_t cr) { setCursor(cr == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor); };
  FrHost->OnCloseRequest = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
  FrHost->OnResumeOffer = [this] { FrSessionView->ShowOffer(); };
  FrHost->OnNotice = [this](const TPlayerNotice& n) {
    // Warnings may quote the movie: written out, never acted on by a terminal.
    if (n.Type == TPlayerNotice::Kind::Warning)
      std::fprintf(stderr, "tutorvane: warning: %s\n", EscapeForTerminal(n.Text).c_str());
    FrSessionView->Notice(n);
  };
  UpdateTitle();
  ApplySize();
}

// The tutorial's name first (its file's name without the extension: the
// movie's, or the program's it is packed in), then the player's caption.
void TMainForm::UpdateTitle() {
  QString caption = QString::fromStdString(FrHost->Caption());
  const QString file = QString::fromStdString(FrHost->MovieFile());
  if (FrHost->Player().Initialized() && !file.isEmpty()) {
    const QString name = QFileInfo(file).completeBaseName();
    if (!name.isEmpty()) caption = name + QStringLiteral(" - ") + caption;
  }
  setWindowTitle(FbFrozen ? caption + tr(" - Paused") : caption);
}

void TMainForm::StartMovie(const TStartOptions& options) {
  FLastStart = options;
  FsProblem = QString::fromStdString(FrHost->Start(FsExePath.toStdString(), options));
  FrSessionView->MovieStarted(*FrHost);
  UpdateTitle();
  const bool bPlays = FrHost->Player().Initialized();
  FdScale = options.Scale > 0 ? options.Scale : StartScale();
  // Nothing was asked for when no movie is named and none lies here: the
  // open page then says nothing of movie.udm.
  const bool bAsked = !options.MovieFile.empty() || QFileInfo::exists(QStringLiteral("movie.udm"));
  FrOpenPage->SetProblem(bAsked ? FsProblem : QString());
  FrOpenPage->SetRecentFiles(RecentFiles());
  FrOpenPage->SetStripOn(FbStripOn);
  if (bPlays && FsProblem.isEmpty() && !options.MovieFile.empty())
    AddRecentFile(QString::fromStdString(options.MovieFile));
  UpdateStrip();
  ApplyView();
  if (bPlays) setFocus();
  if (!FbFullScreen) {
    const QRect area = ScreenArea();
    if (std::exchange(FbHasPlace, false)) {
      // Where the learner left it, moved in as far as the screen needs.
      const QSize outer = size() + FrameExtra();
      setGeometry(QRect(
          QPoint(std::clamp(FRememberedPlace.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                 std::clamp(FRememberedPlace.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()))),
          size()));
    } else {
      // Centred, and on screen even when larger than it.
      move(std::max(area.left(), area.center().x() - width() / 2),
           std::max(area.top(), area.center().y() - height() / 2));
    }
  }
  if (options.FullScreen) SetFullScreen(true);
  if (!FsProblem.isEmpty()) {
    std::fprintf(stderr, "tutorvane: %s\n", EscapeForTerminal(FsProblem.toStdString()).c_str());
    // What could be played plays, and the learner hears what was not; with
    // nothing to play the open page says why.
    if (bPlays) QTimer::singleShot(0, this, [this] { QMessageBox::critical(this, windowTitle(), FsProblem); });
  }
}

void TMainForm::LeaveMovie(bool bAgain) {
  SetFrozen(false);
  FrSessionView->MovieLeft(bAgain);
  // The list shows the old movie's slides.
  if (FrSlideList) delete FrSlideList.data();
  // The old player goes first, with its fields, clips and timers.
  FrHost.reset();
  // The next movie's slides and stops may come at the old ones' addresses.
  FpWaitingMovie = nullptr;
  FpStopInView = nullptr;
  CreateHost();
}

void TMainForm::OpenMovie(const QString& sFile) {
  LeaveMovie(false);
  TStartOptions options;
  options.MovieFile = sFile.toStdString();
  options.RememberPlace = true;
  StartMovie(options);
}

void TMainForm::TryAgain() {
  if (!FrHost || !FrHost->Player().Initialized()) return;
  TStartOptions options = FLastStart;
  // From the first slide, at the zoom and in the place the learner has now.
  options.StartSlideGiven = false;
  options.IndexSlideStart = -1;
  options.Scale = FdScale;
  options.FullScreen = FbFullScreen;
  if (!FbFullScreen) {
    FbHasPlace = true;
    FRememberedPlace = geometry().topLeft();
  }
  LeaveMovie(true);
  StartMovie(options);
}

QString TMainForm::OpenFolder() const {
  const QString file = QString::fromStdString(FrHost->MovieFile());
  if (!FrHost->Player().Initialized() || file.isEmpty()) return {};
  return QFileInfo(file).absolutePath();
}

void TMainForm::ChooseMovie() {
  const QString file = QFileDialog::getOpenFileName(this, tr("Open a tutorial"), OpenFolder(),
                                                    tr("Tutorials (*.udm);;All files (*)"));
  if (!file.isEmpty()) OpenMovie(file);
}

QString TMainForm::DroppedMovie(const QMimeData* pData) {
  if (!pData || !pData->hasUrls() || pData->urls().size() != 1) return {};
  const QUrl url = pData->urls().first();
  if (!url.isLocalFile()) return {};
  const QString file = url.toLocalFile();
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return {};
  if (info.suffix().compare(QLatin1String("udm"), Qt::CaseInsensitive) == 0) return file;
  QFile f(file);
  if (f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("UDMF")) return file;
  // A packed tutorial: a program with the movie appended.
  TMovieLoader loader(nullptr);
  return loader.CheckForMovie(file.toStdString()) ? file : QString();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  FsDragMovie = DroppedMovie(e->mimeData());
  if (!FsDragMovie.isEmpty()) e->acceptProposedAction();
  update();
}

void TMainForm::dragLeaveEvent(QDragLeaveEvent*) {
  FsDragMovie.clear();
  update();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* e) {
  if (!FsDragMovie.isEmpty()) e->acceptProposedAction();
  else e->ignore();
}

void TMainForm::dropEvent(QDropEvent* e) {
  const QString file = DroppedMovie(e->mimeData());
  FsDragMovie.clear();
  update();
  if (file.isEmpty()) return;
  e->acceptProposedAction();
  // After the drop has finished: the movie playing goes, with what it holds.
  QTimer::singleShot(0, this, [this, file] { OpenMovie(file); });
}

QRect TMainForm::ScreenArea() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize TMainForm::FrameExtra() const {
  // A shown window knows its frame (none without a window manager).
  if (isVisible() && !FbFullScreen) return frameGeometry().size() - size();
  return QSize(kFrameWidth, kFrameHeight);
}

double TMainForm::FitToScreen() const {
  const QRect area = ScreenArea();
  const QSize frame = FrameExtra();
  const int32_t stripHeight = StripUnderMovie() ? TControlStrip::kHeight : 0;
  return FitScale(FrHost->PictureWidth(), FrHost->PictureHeight(), area.width() - frame.width(),
                  area.height() - frame.height() - stripHeight);
}

double TMainForm::StartScale() const {
  const double fit = FitToScreen();
  if (FdChosenZoom <= 0) return fit;
  const QRect area = ScreenArea();
  const QSize frame = FrameExtra();
  const int32_t stripHeight = StripUnderMovie() ? TControlStrip::kHeight : 0;
  const auto fits = [&](double f) {
    return std::lround(FrHost->PictureWidth() * f) <= area.width() - frame.width() &&
           std::lround(FrHost->PictureHeight() * f) + stripHeight <= area.height() - frame.height();
  };
  if (fits(FdChosenZoom)) return FdChosenZoom;
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < FdChosenZoom && *it > fit && fits(*it)) return *it;
  return fit;
}

void TMainForm::SaveView() {
  TViewSettings view = ViewSettings();
  view.Zoom = FdChosenZoom;
  view.Volume = FdVolume;
  view.Muted = FbMuted;
  if (isVisible() && FrHost->Player().Initialized()) {
    view.HasPlace = true;
    view.Place = FbFullScreen ? FNormalPlace : geometry().topLeft();
  }
  SetViewSettings(view);
}

bool TMainForm::StripUnderMovie() const {
  return FbStripOn && FrHost->Player().Initialized() && !FrHost->Player().PSPanel();
}

bool TMainForm::ControlStripShown() const {
  return FrHost->Player().Initialized() && (FbFullScreen || StripUnderMovie());
}

void TMainForm::SetControlStripOn(bool bOn) {
  if (bOn != FbStripOn) {
    FbStripOn = bOn;
    ::SetControlStripOn(bOn);
  }
  FrOpenPage->SetStripOn(bOn);
  // The window grows by the strip: the movie shrinks when it would no longer fit.
  if (!FbFullScreen && StripUnderMovie() &&
      std::lround(FrHost->PictureHeight() * FdScale) + TControlStrip::kHeight >
          ScreenArea().height() - FrameExtra().height())
    FdScale = std::min(FdScale, FitToScreen());
  UpdateStrip();
  ApplyView();
}

void TMainForm::PanelCommand(TPSCommand c) {
  TPlayer& player = FrHost->Player();
  if (player.Initialized() && player.Playing()) player.DoPSPanelAction(c, 0, std::string());
  UpdateStrip();
}

void TMainForm::TogglePause() {
  TPlayer& player = FrHost->Player();
  if (!player.Initialized() || !player.Playing()) return;
  if (FbFrozen) SetFrozen(false);
  else if (player.Paused()) PanelCommand(PSC_Play);
  else SetFrozen(true);
  UpdateStrip();
}

void TMainForm::SetFrozen(bool bFrozen) {
  if (bFrozen == FbFrozen) return;
  FbFrozen = bFrozen;
  if (bFrozen) {
    FnnFrozenSinceMs = FClock.elapsed();
    if (FrFrameClock) FrFrameClock->stop();
    for (auto& [id, timer] : FTimers)
      if (timer->isActive()) {
        FHeldTimers[id] = timer->isSingleShot() ? std::max(0, timer->remainingTime()) : timer->interval();
        timer->stop();
      }
    if (FrSdlAudio) FrSdlAudio->SetHeld(true);
  } else {
    FnnFrozenMs += FClock.elapsed() - FnnFrozenSinceMs;
    if (FrSdlAudio) FrSdlAudio->SetHeld(false);
    for (auto& [id, left] : FHeldTimers) {
      auto it = FTimers.find(id);
      if (it != FTimers.end()) it->second->start(left);
    }
    FHeldTimers.clear();
    if (FbClockWanted) StartClockTimer();
  }
  UpdateTitle();
  UpdateStrip();
}

int64_t TMainForm::NowMs() const {
  const int64_t now = FClock.elapsed();
  return now - FnnFrozenMs - (FbFrozen ? now - FnnFrozenSinceMs : 0);
}

void TMainForm::AfterGoing(bool bRunning) {
  TPlayer& player = FrHost->Player();
  if (bRunning) player.DoPSPanelAction(PSC_Play, 0, std::string());
  // Frozen, no tick comes to draw the slide: its picture is drawn now.
  if (FbFrozen) {
    FrHost->Paint();
    update();
  }
  UpdateStrip();
}

void TMainForm::SlideCommand(TPSCommand c) {
  TPlayer& player = FrHost->Player();
  if (!player.Initialized() || !player.Playing()) return;
  const bool running = !player.Paused();
  player.DoPSPanelAction(c, 0, std::string());
  AfterGoing(running);
}

void TMainForm::GoToSlide(int32_t nSlide) {
  TPlayer& player = FrHost->Player();
  if (!player.Initialized() || !player.Playing()) return;
  const bool running = !player.Paused();
  player.DoPSSliderBarStartDrag();
  player.DoPSPanelAction(PSC_Slider, nSlide, std::string());
  AfterGoing(running);
}

void TMainForm::UpdateStrip() {
  TPlayer& player = FrHost->Player();
  TStripState state;
  state.Slides = player.Movie() ? player.Movie()->SlidesCount() : 0;
  state.Slide = player.IndexOfVisibleSlide();
  state.Paused = player.Paused() || FbFrozen;
  state.Frozen = FbFrozen;
  state.Volume = FdVolume;
  state.Muted = FbMuted;
  state.FullScreen = FbFullScreen;
  state.Waiting = WaitingSlides();
  FrStrip->SetState(state);
}

void TMainForm::SetVolume(double dVolume) {
  FdVolume = std::clamp(dVolume, 0.0, 1.0);
  FrAudio->SetMasterGain(FdVolume);
  UpdateStrip();
}

void TMainForm::SetMuted(bool bMuted) {
  FbMuted = bMuted;
  FrAudio->SetMute(FbMuted);
  UpdateStrip();
}

const std::vector<bool>& TMainForm::WaitingSlides() {
  const TMovie* movie = FrHost->Player().Movie();
  if (movie != FpWaitingMovie) {
    FpWaitingMovie = movie;
    FWaitingSlides.clear();
    for (int32_t i = 0; movie && i < movie->SlidesCount(); ++i) {
      const TMovieSlide* slide = movie->GetSlide(i);
      FWaitingSlides.push_back(slide && std::any_of(slide->ListObjects().begin(), slide->ListObjects().end(),
                                                    [](const auto& o) {
                                                      return dynamic_cast<const TStopObjectState*>(o.get()) != nullptr;
                                                    }));
    }
  }
  return FWaitingSlides;
}

void TMainForm::ShowSlideList() {
  TPlayer& player = FrHost->Player();
  if (!player.Initialized() || !player.Movie() || player.PSPanel()) return;
  if (FrSlideList) {
    FrSlideList->raise();
    FrSlideList->activateWindow();
    return;
  }
  const TMovie& movie = *player.Movie();
  const int32_t w = int32_t(movie.Width()), h = int32_t(movie.Height());
  // Each slide's picture as the slide layer shows it when the slide starts.
  auto thumbnail = [this, w, h](int32_t i) -> QImage {
    TPlayer& p = FrHost->Player();
    TMovieSlide* slide = p.Movie() ? p.Movie()->GetSlide(i) : nullptr;
    if (!slide) return {};
    TGPBitmap picture(w, h, PixelFormat32bppRGB);
    if (!DrawSlidePicture(p, *slide, picture, w, h)) return {};
    return picture.Image().copy();
  };
  FrSlideList = new TSlideList(this, movie.SlidesCount(), player.IndexOfVisibleSlide(), double(w) / h, thumbnail);
  FrSlideList->OnChoose = [this](int32_t n) { GoToSlide(n); };
  const std::vector<bool>& waiting = WaitingSlides();
  for (size_t i = 0; i < waiting.size(); ++i)
    if (waiting[i]) FrSlideList->MarkWaiting(int32_t(i));
  FrSlideList->show();
}

void TMainForm::ShowShortcuts() {
  QString text;
  for (const TShortcut& s : kShortcuts)
    text += QStringLiteral("<tr><td><b>%1</b></td><td>&nbsp;&nbsp;%2</td></tr>").arg(s.Keys, s.Action);
  auto* box = new QMessageBox(QMessageBox::NoIcon, tr("Keys"),
                              QStringLiteral("<table>%1</table><p>%2</p>").arg(text, kShortcutsRule),
                              QMessageBox::Close, this);
  box->setObjectName(QStringLiteral("Shortcuts"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

bool TMainForm::KeyStopWaits() const {
  const TObjectRefList& list = FrHost->Player().ListActiveObjDecorSlide();
  return std::any_of(list.begin(), list.end(),
                     [](TMovieObjDecoration* o) { return dynamic_cast<TMovieObjKeyArea*>(o) != nullptr; });
}

bool TMainForm::TextEntryAhead() const {
  TPlayer& player = FrHost->Player();
  const TMovieSlide* slide = player.SlideActive();
  if (!player.Initialized() || !player.Playing() || player.Paused() || !slide) return false;
  const int32_t frame = std::max(0, player.IndexFrameActive());
  return std::any_of(slide->ListObjects().begin(), slide->ListObjects().end(), [frame](const auto& o) {
    return (dynamic_cast<const TMovieObjTextArea*>(o.get()) || dynamic_cast<const TMovieObjQuizTextArea*>(o.get())) &&
           !o->Active() && o->FrameFirst() >= frame;
  });
}

bool TMainForm::TypingKey(const QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = e->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

bool TMainForm::WindowKey(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier) return e->key() == Qt::Key_O;
  return mods == Qt::NoModifier && (e->key() == Qt::Key_F11 || e->key() == Qt::Key_Escape || e->key() == Qt::Key_F1);
}

// Only while no key area waits (the caller checks): the movie's own answers
// always come first.
bool TMainForm::PlayerKey(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const int key = e->key();
  if (mods & Qt::ControlModifier) {
    // Ctrl+Plus is Ctrl+Shift+= on many layouts.
    const bool shiftOnly = (mods & ~(Qt::ControlModifier | Qt::ShiftModifier)) == 0;
    if (!shiftOnly) return false;
    switch (key) {
      case Qt::Key_Plus:
      case Qt::Key_Equal: SetScale(ZoomStepIn(FdScale)); return true;
      case Qt::Key_Minus: SetScale(ZoomStepOut(FdScale)); return true;
      case Qt::Key_0: SetScale(1.0); return true;
      case Qt::Key_O: ChooseMovie(); return true;
      case Qt::Key_Q: close(); return true;
      default: return false;
    }
  }
  if (mods != Qt::NoModifier) return false;
  switch (key) {
    case Qt::Key_Space: TogglePause(); return true;
    case Qt::Key_Left: SlideCommand(PSC_PreviousSlide); return true;
    case Qt::Key_Right: SlideCommand(PSC_NextSlide); return true;
    case Qt::Key_Home: SlideCommand(PSC_FirstSlide); return true;
    case Qt::Key_F11: SetFullScreen(!FbFullScreen); return true;
    case Qt::Key_Escape:
      if (!FbFullScreen) return false;
      SetFullScreen(false);
      return true;
    case Qt::Key_M: SetMuted(!FbMuted); return true;
    case Qt::Key_Up:
    case Qt::Key_Down: SetVolume(FdVolume + (key == Qt::Key_Up ? kVolumeStep : -kVolumeStep)); return true;
    // A movie with a skin has its own controls; the key is then the movie's, as before.
    case Qt::Key_C:
      if (FrHost->Player().PSPanel()) return false;
      SetControlStripOn(!FbStripOn);
      return true;
    case Qt::Key_L:
      if (FrHost->Player().PSPanel()) return false;
      ShowSlideList();
      return true;
    case Qt::Key_F1: ShowShortcuts(); return true;
    default: return false;
  }
}

bool TMainForm::OffersMenuAt(const QPoint& pt) const {
  // The open page has its own buttons.
  if (!FrHost->Player().Initialized() || !rect().contains(pt)) return false;
  const TViewTransform& v = FrHost->View();
  const QRect picture = QRect(v.OffsetX, v.OffsetY, FrHost->ClientWidth(), FrHost->ClientHeight()) &
                        (FbFullScreen ? rect() : FrcViewport);
  return !picture.contains(pt);
}

// Right clicks on the strip come here too: the strip leaves them to the window.
void TMainForm::contextMenuEvent(QContextMenuEvent* e) {
  if (!OffersMenuAt(e->pos())) return e->ignore();
  e->accept();
  if (FrMenu) delete FrMenu.data();
  FrMenu = new QMenu(this);
  FrMenu->setObjectName(QStringLiteral("ContextMenu"));
  FrMenu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [this](const QString& text, const char* name, std::function<void()> fn) {
    QAction* a = FrMenu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    // After the menu has closed: opening a movie rebuilds the window.
    connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { QTimer::singleShot(0, this, fn); });
    return a;
  };
  add(tr("Open..."), "Open", [this] { ChooseMovie(); });
  FrMenu->addSeparator();
  add(tr("Zoom in"), "ZoomIn", [this] { SetScale(ZoomStepIn(FdScale)); })->setEnabled(!FbFullScreen);
  add(tr("Zoom out"), "ZoomOut", [this] { SetScale(ZoomStepOut(FdScale)); })->setEnabled(!FbFullScreen);
  add(tr("Actual size"), "ActualSize", [this] { SetScale(1.0); })->setEnabled(!FbFullScreen);
  QAction* full = add(tr("Fullscreen"), "FullScreen", [this] { SetFullScreen(!FbFullScreen); });
  full->setCheckable(true);
  full->setChecked(FbFullScreen);
  FrMenu->addSeparator();
  add(tr("Keys..."), "Keys", [this] { ShowShortcuts(); });
  FrMenu->popup(e->globalPos());
}

bool TMainForm::ResultsFailed() const { return FrSessionView->ResultsFailed(); }

TMainForm::~TMainForm() {
  SaveView();
  FrHost.reset();  // stops the player and frees it before the timers and the sound device go
  FrAudioTimers.reset();
  FrAudio.reset();
  for (auto& [id, timer] : FTimers) delete timer;
}

void TMainForm::ApplySize() { ApplyView(); }

void TMainForm::SetScale(double dScale) {
  FdScale = std::clamp(dScale, kScaleMin, kScaleMax);
  FdChosenZoom = FdScale;
  ApplyView();
}

void TMainForm::SetFullScreen(bool bFullScreen) {
  if (bFullScreen == FbFullScreen) return;
  FbFullScreen = bFullScreen;
  if (bFullScreen) {
    // Kept before anything moves: the geometry set below becomes what the
    // toolkit itself would give back.
    FNormalPlace = geometry().topLeft();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The whole screen, also where no window manager does it for the window.
    if (const QScreen* s = screen()) setGeometry(s->geometry());
    showFullScreen();
    UpdateStrip();
    ApplyView();
  } else {
    showNormal();
    UpdateStrip();
    ApplyView();
    // The client area's place: the frame's size is not known again yet.
    setGeometry(QRect(FNormalPlace, size()));
  }
}

// The view follows the window: at the chosen factor in a window of that size,
// or fullscreen as large as the screen allows, centred. The control strip
// lies under the picture, at its own size, and the window is as wide as the
// widest of its parts; the open page takes the window while nothing plays.
// The offer to continue, while it shows, takes a bar above the movie: the
// window grows by it, and fullscreen the movie fits between bar and strip.
// The window never grows past the screen's free area: the picture then
// scrolls in what the window holds, with scroll bars beside and below it.
void TMainForm::ApplyView() {
  const bool bPage = !FrHost->Player().Initialized();
  const bool bStrip = ControlStripShown();
  const int32_t stripHeight = bStrip ? TControlStrip::kHeight : 0;
  const int32_t w = FrHost->PictureWidth(), h = FrHost->PictureHeight();
  bool hScroll = false, vScroll = false;
  if (FbFullScreen) {
    const int32_t bar = FrSessionView->BarHeight(width());
    const int32_t room = std::max(1, height() - bar - stripHeight);
    const double f = std::clamp(std::min(double(width()) / w, double(room) / h), kScaleMin, kScaleMax);
    const int32_t cw = int32_t(std::lround(w * f)), ch = int32_t(std::lround(h * f));
    FrHost->SetView(TViewTransform{f, (width() - cw) / 2, bar + (room - ch) / 2});
    FrStrip->setGeometry(0, height() - stripHeight, width(), stripHeight);
    FrcViewport = QRect(0, bar, width(), room);
    if (bPage) FrOpenPage->setGeometry(rect());
  } else if (bPage) {
    FrHost->SetView(TViewTransform{1.0, 0, 0});
    const QSize size =
        FrOpenPage->sizeHint().expandedTo(QSize(TPlayerHost::kDefaultClientWidth, TPlayerHost::kDefaultClientHeight));
    setFixedSize(size);
    FrOpenPage->setGeometry(0, 0, size.width(), size.height());
    FrcViewport = rect();
  } else {
    const QRect area = ScreenArea();
    const QSize most = area.size() - FrameExtra();
    const int32_t cw = int32_t(std::lround(w * FdScale)), ch = int32_t(std::lround(h * FdScale));
    int32_t ww = std::max(cw, FrSessionView->BarMinimumWidth());
    if (bStrip) ww = std::max(ww, FrStrip->MinimumWidth());
    ww = std::max(1, std::min(ww, most.width()));
    const int32_t bar = FrSessionView->BarHeight(ww);
    // The picture's room, and the scroll bars it needs in it.
    const int32_t sbw = FrVScroll->sizeHint().width(), sbh = FrHScroll->sizeHint().height();
    const int32_t roomH = std::max(1, most.height() - bar - stripHeight);
    vScroll = ch > roomH;
    hScroll = cw > ww - (vScroll ? sbw : 0);
    if (hScroll && !vScroll) vScroll = ch > roomH - sbh;
    if (vScroll) ww = std::max(ww, std::min(cw + sbw, most.width()));
    const int32_t vw = std::max(1, ww - (vScroll ? sbw : 0));
    const int32_t vh = std::max(1, std::min(ch, roomH - (hScroll ? sbh : 0)));
    FrHScroll->setRange(0, std::max(0, cw - vw));
    FrHScroll->setPageStep(vw);
    FrHScroll->setSingleStep(std::max(1, vw / 20));
    FrVScroll->setRange(0, std::max(0, ch - vh));
    FrVScroll->setPageStep(vh);
    FrVScroll->setSingleStep(std::max(1, vh / 20));
    const int32_t x = hScroll ? -FrHScroll->value() : (vw - cw) / 2;
    const int32_t y = bar + (vScroll ? -FrVScroll->value() : 0);
    FrHost->SetView(TViewTransform{FdScale, x, y});
    FrcViewport = QRect(0, bar, vw, vh);
    FrHScroll->setGeometry(0, bar + vh, vw, sbh);
    FrVScroll->setGeometry(vw, bar, sbw, vh);
    const int32_t wh = bar + vh + (hScroll ? sbh : 0) + stripHeight;
    setFixedSize(ww, wh);
    FrStrip->setGeometry(0, wh - stripHeight, ww, stripHeight);
    // Grown, the window stays on the screen: its frame is moved in.
    if (isVisible()) {
      const QSize frame = FrameExtra();
      const QRect outer(pos(), size() + frame);
      const int32_t left = std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
      const int32_t top = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
      if (left != outer.left() || top != outer.top()) move(left, top);
    }
  }
  FrHScroll->setVisible(hScroll);
  FrVScroll->setVisible(vScroll);
  FrStrip->setVisible(bStrip);
  FrOpenPage->setVisible(bPage);
  FrSessionView->PlaceBar(QRect(0, 0, width(), FrSessionView->BarHeight(width())));
  RaiseControls();
  update();
}

void TMainForm::resizeEvent(QResizeEvent*) {
  if (FbFullScreen) ApplyView();
}

void TMainForm::StartFrameClock(int32_t nPeriodMs) {
  if (!FrFrameClock) {
    FrFrameClock = new QTimer(this);
    FrFrameClock->setTimerType(Qt::PreciseTimer);
    FrFrameClock->setSingleShot(true);
    connect(FrFrameClock, &QTimer::timeout, this, [this] { FrameClockFired(); });
  }
  FnClockPeriodMs = std::max(1, nPeriodMs);
  FnnClockStartMs = NowMs();
  FnnClockTick = 0;
  FbClockWanted = true;
  ArmFrameClock();
}

// Ticks fall due at fixed times from the start of the clock, so that slow
// frames do not make the clock drift; ticks that were missed while the
// window was busy are dropped, never queued.
void TMainForm::ArmFrameClock() {
  const int64_t now = NowMs();
  ++FnnClockTick;
  int64_t due = FnnClockStartMs + FnnClockTick * FnClockPeriodMs;
  if (due < now) {
    FnnClockTick = (now - FnnClockStartMs) / FnClockPeriodMs + 1;
    due = FnnClockStartMs + FnnClockTick * FnClockPeriodMs;
  }
  FnnClockDueMs = due;
  StartClockTimer();
}

// The clock's time stands still while frozen: the tick due then comes as
// long after the freeze as it was due before it.
void TMainForm::StartClockTimer() {
  if (!FrFrameClock || FbFrozen) return;
  FrFrameClock->start(int(std::max<int64_t>(0, FnnClockDueMs - NowMs())));
}

void TMainForm::FrameClockFired() {
  ++FnTicks;
  FrHost->FrameTick();
  UpdateStrip();
  ScrollStopIntoView();
  if (FrHost->Player().Playing()) ArmFrameClock();
}

void TMainForm::ScrollStopIntoView() {
  const TObjectRefList& list = FrHost->Player().ListActiveObjDecorSlide();
  const TMovieObjDecoration* stop = list.empty() ? nullptr : list.front();
  if (stop == FpStopInView) return;
  FpStopInView = stop;
  if (!stop || FbFullScreen) return;
  const TRc& rc = stop->RectAbsolute();
  if (rc.Width <= 0 || rc.Height <= 0) return;  // a key stop has no place of its own
  // The stop's span on one bar, at the picture's factor: in view whole, or
  // from its start when it is larger than the window.
  const auto bring = [this](QScrollBar* bar, int32_t from, int32_t length) {
    if (bar->isHidden()) return;
    const int32_t lo = int32_t(std::lround(from * FdScale)), hi = int32_t(std::lround((from + length) * FdScale));
    const int32_t v = bar->value(), page = bar->pageStep();
    if (lo < v) bar->setValue(lo);
    else if (hi > v + page) bar->setValue(std::min(lo, hi - page));
  };
  bring(FrHScroll, rc.Left, rc.Width);
  bring(FrVScroll, rc.Top, rc.Height);
}

void TMainForm::StopFrameClock() {
  FbClockWanted = false;
  if (FrFrameClock) FrFrameClock->stop();
}

int32_t TMainForm::SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) {
  const int32_t id = FnNextTimerId++;
  auto* timer = new QTimer;
  timer->setSingleShot(!bPeriodic);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, [this, id, bPeriodic, fn = std::move(onTimer)] {
    if (!bPeriodic) KillTimer(id);
    fn();
  });
  FTimers[id] = timer;
  if (FbFrozen) {
    timer->setInterval(nIntervalMs);
    FHeldTimers[id] = nIntervalMs;
  } else {
    timer->start(nIntervalMs);
  }
  return id;
}

void TMainForm::KillTimer(int32_t nId) {
  auto it = FTimers.find(nId);
  if (it == FTimers.end()) return;
  FHeldTimers.erase(nId);
  it->second->stop();
  it->second->deleteLater();
  FTimers.erase(it);
}

void TMainForm::OpenURL(const std::string& sURL) {
  // The desktop's handler is started on its own; the player does not wait.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(sURL), QUrl::TolerantMode));
}

std::unique_ptr<TEditControl> TMainForm::CreateEdit() {
  auto edit = std::make_unique<TQtEdit>(this, QStringLiteral("Ed%1").arg(FnEditCounter++));
  RaiseControls();
  return edit;
}

void TMainForm::RaiseControls() {
  FrHScroll->raise();
  FrVScroll->raise();
  FrStrip->raise();
  FrSessionView->RaiseBars();
}

// The clip objects draw the control's frames themselves; the control is
// windowless, so nothing of it is placed on the window.
std::unique_ptr<TFlashPlayerControl> TMainForm::CreateFlashPlayer() {
  return std::make_unique<TSwfFlashPlayerControl>("FPC" + std::to_string(FnFlashPlayerCounter++));
}

void TMainForm::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  painter.setClipRegion(e->region());
  // In the window the picture shows only in its viewport; the bars, the
  // strip and the scroll bars lie around it.
  if (!FbFullScreen && FrHost->Player().Initialized()) painter.setClipRect(FrcViewport, Qt::IntersectClip);
  const TViewTransform& v = FrHost->View();
  // The rest of the window (fullscreen, or beside a narrow movie above the
  // strip) in the movie's background colour.
  QRegion around(rect());
  around -= QRect(v.OffsetX, v.OffsetY, FrHost->ClientWidth(), FrHost->ClientHeight());
  for (const QRect& r : around) painter.fillRect(r, QColor::fromRgba(FrHost->BackgroundColor()));
  FrHost->DrawView(painter, devicePixelRatioF());
  if (DropMarked()) {
    // Over the whole window, the picture included: the drop replaces it.
    painter.setClipRegion(e->region());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2 * kDropFrame));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect());
  }
}

void TMainForm::mouseMoveEvent(QMouseEvent* e) {
  if (FbFrozen) return;
  FrHost->MouseMove(ShiftFromQt(e->modifiers(), e->buttons()), PointOf(e));
}

void TMainForm::mousePressEvent(QMouseEvent* e) {
  if (FbFrozen) {
    // The click ends the freeze and goes no further, nor does its release.
    SetFrozen(false);
    FbSwallowRelease = true;
    return;
  }
  TMouseButton b;
  if (ButtonFromQt(e->button(), b)) FrHost->MouseDown(b, ShiftFromQt(e->modifiers(), e->buttons()), PointOf(e));
}

// The host decides what a double click is; for it this is another press.
void TMainForm::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TMainForm::mouseReleaseEvent(QMouseEvent* e) {
  if (std::exchange(FbSwallowRelease, false) || FbFrozen) return;
  TMouseButton b;
  if (ButtonFromQt(e->button(), b)) FrHost->MouseUp(b, ShiftFromQt(e->modifiers(), e->buttons()), PointOf(e));
}

void TMainForm::leaveEvent(QEvent*) {
  if (!FbFrozen) FrHost->MouseLeave();
}

// The wheel scrolls a picture larger than the window (the movie takes no
// wheel input); with Shift, or without room to scroll up and down, across.
void TMainForm::wheelEvent(QWheelEvent* e) {
  const QPoint delta = e->angleDelta();
  const int steps = (delta.y() != 0 ? delta.y() : delta.x()) / 8 / 15;
  QScrollBar* bar =
      (e->modifiers() & Qt::ShiftModifier) || FrVScroll->isHidden() || delta.y() == 0 ? FrHScroll : FrVScroll;
  if (bar->isHidden() || steps == 0) return e->ignore();
  bar->setValue(bar->value() - steps * bar->singleStep() * 3);
  e->accept();
}

QPoint TMainForm::ScrollPosition() const {
  return QPoint(FrHScroll->isHidden() ? 0 : FrHScroll->value(), FrVScroll->isHidden() ? 0 : FrVScroll->value());
}

void TMainForm::ScrollTo(const QPoint& pt) {
  FrHScroll->setValue(pt.x());
  FrVScroll->setValue(pt.y());
}

// At a key stop every key is the movie's (fullscreen is left by the strip's
// button then). A text field that is open takes the typing itself; what it
// leaves comes here, and of that only the window's few keys are the
// player's. A field still to come on the slide keeps letters and Space from
// the player's keys, for a learner who starts typing early.
void TMainForm::keyPressEvent(QKeyEvent* e) {
  if (FbFrozen) {
    FrozenKey(e);
    return;
  }
  if (!KeyStopWaits()) {
    const bool textStop = FrHost->KeysAnswerMovie();
    if (textStop || (TypingKey(e) && TextEntryAhead())) {
      if (WindowKey(e) && PlayerKey(e)) return;
    } else if (PlayerKey(e)) {
      return;
    }
  }
  const uint16_t vk = VirtualKeyFromQt(e->key(), e->modifiers());
  if (vk != 0) FrHost->KeyDown(vk, ShiftFromQt(e->modifiers()));
}

// Frozen, the window's keys act as they would (Space ends the freeze, the
// slide keys go and stay frozen); any other key only ends the freeze.
bool TMainForm::FrozenKey(const QKeyEvent* e) {
  if (!KeyStopWaits()) {
    const bool textStop = FrHost->KeysAnswerMovie();
    if (textStop ? WindowKey(e) && PlayerKey(e) : PlayerKey(e)) return true;
  }
  switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return false;  // the first of a chord
    default: SetFrozen(false); return true;
  }
}

bool TMainForm::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (FbFrozen && qobject_cast<QLineEdit*>(pWatched)) {
    if (pEvent->type() == QEvent::KeyPress) return FrozenKey(static_cast<QKeyEvent*>(pEvent));
    if (pEvent->type() == QEvent::MouseButtonPress || pEvent->type() == QEvent::MouseButtonDblClick) {
      SetFrozen(false);
      return true;
    }
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  SaveView();  // still shown: its place is known
  FrSessionView->MovieLeft();
  FrHost->CloseQuery();
  e->accept();
}
