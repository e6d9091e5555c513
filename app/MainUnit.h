// The desktop player's only window. It implements the platform the engine
// needs (timers, the frame clock, text fields, Flash controls, opening
// addresses) with Qt and hands everything else to the player host.
#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "media/UAudioDevice.h"
#include "player/UPlatform.h"
#include "player/UPlayerHost.h"

#include "app/UControlStrip.h"
#include "app/USlideList.h"

class QKeyEvent;

class QMimeData;
class QScrollBar;
class QTimer;
class TOpenPage;
class TSdlAudioDevice;
class TSessionView;

class TMainForm : public QWidget, public TPlatform {
 public:
  explicit TMainForm(const TStartOptions& options, const QString& sExePath);
  ~TMainForm() override;

  // Shows the picture at a factor of the zoom (the window fits it, as far
  // as the screen holds it; beyond that the picture scrolls), or fullscreen
  // with the picture as large as the screen allows. Leaving fullscreen gives
  // the window back the place and size it had.
  void SetScale(double dScale);
  double Scale() const { return FdScale; }
  void SetFullScreen(bool bFullScreen);
  bool FullScreen() const { return FbFullScreen; }
  // How far the picture is scrolled in the window (0, 0 when it fits).
  QPoint ScrollPosition() const;
  void ScrollTo(const QPoint& pt);

  // Plays another movie in this window, in place of the one playing.
  void OpenMovie(const QString& sFile);
  // Plays the movie again from its first slide with a fresh session, in the
  // window's place, zoom and fullscreen state (the results' Try again).
  void TryAgain();
  // The movie file a drop carries, or empty when it carries none: one local
  // file that is a .udm file, starts as a movie, or has one appended.
  static QString DroppedMovie(const QMimeData* pData);
  // A movie is dragged over the window: a frame round the window says the
  // drop will open it.
  bool DropMarked() const { return !FsDragMovie.isEmpty(); }

  // The learner's setting of the control strip, remembered between runs. It
  // shows under a movie without a skin, and in fullscreen always (it holds
  // the way out of fullscreen that is no key).
  void SetControlStripOn(bool bOn);
  bool ControlStripOn() const { return FbStripOn; }
  bool ControlStripShown() const;
  TControlStrip* ControlStrip() const { return FrStrip; }
  // Whether a right click at the point (in the window) opens the window's
  // menu: on the strip and around the picture, never on it (the movie's).
  bool OffersMenuAt(const QPoint& pt) const;
  // The menu shown last (open, zoom, fullscreen, the keys), while it shows.
  QMenu* ContextMenu() const { return FrMenu; }
  // Where the dialog of Ctrl+O starts: the folder of the tutorial playing,
  // or empty (the dialog's own choice) while none plays.
  QString OpenFolder() const;
  // The page shown while no movie plays (hidden otherwise).
  TOpenPage* OpenPage() const { return FrOpenPage; }
  // Why nothing (or not all) plays; empty when the movie loaded.
  const QString& Problem() const { return FsProblem; }
  // Opens the list of slides to go to (a movie without a skin only).
  void ShowSlideList();
  TSlideList* SlideList() const { return FrSlideList; }
  TPlayerHost& Host() const { return *FrHost; }
  // The sound's master volume (0 to 1) and mute, over the movie's own volumes.
  void SetVolume(double dVolume);
  void SetMuted(bool bMuted);
  double Volume() const { return FdVolume; }
  bool Muted() const { return FbMuted; }

  // The player's own pause: the frame clock, the movie's timers and the
  // sound stand still where they are, and the picture stays. The engine
  // gets nothing meanwhile (no tick, no input: a click or a key on the
  // movie only ends the freeze), and its clock does not count the time.
  void SetFrozen(bool bFrozen);
  bool Frozen() const { return FbFrozen; }
  // Space and the strip's button: the freeze on or off, or the skin's play
  // command while the movie itself is paused (by its skin, or at its end).
  void TogglePause();

  // Ticks counted since the window was created (for measuring the clock).
  int64_t TickCount() const { return FnTicks; }
  // True when the session could not be written to the --results file.
  bool ResultsFailed() const;

  // TPlatform
  void StartFrameClock(int32_t nPeriodMs) override;
  void StopFrameClock() override;
  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) override;
  void KillTimer(int32_t nId) override;
  // Milliseconds since the window was created, the frozen time left out.
  int64_t NowMs() const override;
  void OpenURL(const std::string& sURL) override;
  std::unique_ptr<TEditControl> CreateEdit() override;
  std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() override;
  TAudioDevice* AudioDevice() override { return FrAudio.get(); }
  TAudioTimers* AudioTimers() override { return FrAudioTimers.get(); }
  // The device's master gain and mute, over the movie's own volumes.
  TSoftwareAudioDevice* Audio() const { return FrAudio.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Input to the movie's text fields while frozen only ends the freeze.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  bool focusNextPrevChild(bool next) override { return false; }  // Tab reaches the player

 private:
  void CreateHost();
  void StartMovie(const TStartOptions& options);
  // The movie playing goes, with its host (bAgain: for another try of it).
  void LeaveMovie(bool bAgain);
  // The window's own keys; false when the key is not one of them.
  bool PlayerKey(const QKeyEvent* e);
  // The keys that act at a text stop too: F11, Esc (fullscreen), F1, Ctrl+O.
  static bool WindowKey(const QKeyEvent* e);
  // A key area waits: every key is an answer to it.
  bool KeyStopWaits() const;
  // While the movie runs, the slide shown holds a text-entry field (a text
  // area or a quiz's) that has not opened yet: the learner may be typing
  // its answer already, so letters and Space are never the player's keys.
  bool TextEntryAhead() const;
  static bool TypingKey(const QKeyEvent* e);
  void ShowShortcuts();
  // A command of the skin panel, given while the movie plays.
  void PanelCommand(TPSCommand c);
  // Goes to the slide as the skin's slider does, then plays on unless the
  // movie itself was paused (frozen, it stays so on the slide's picture).
  void GoToSlide(int32_t nSlide);
  // The skin's previous, next or first slide, then on as GoToSlide does.
  void SlideCommand(TPSCommand c);
  void AfterGoing(bool bRunning);
  // A key the freeze ends with, without it going anywhere else.
  bool FrozenKey(const QKeyEvent* e);
  void UpdateTitle();
  void UpdateStrip();
  // Per slide of the movie playing, whether it holds a stop point or a quiz
  // (worked out once a movie).
  const std::vector<bool>& WaitingSlides();
  void ChooseMovie();
  // Where the window may lie on the screen, and the factor at which the
  // picture (and the strip under it) fits there.
  QRect ScreenArea() const;
  // What the window manager's frame adds to the window (an estimate until
  // the window shows).
  QSize FrameExtra() const;
  double FitToScreen() const;
  // The factor a movie starts at: the zoom the learner chose last when the
  // movie fits the screen at it, else the largest zoom step below it that
  // fits, else what fits the screen.
  double StartScale() const;
  // The zoom, the sound and the window's place go to the learner's settings.
  void SaveView();
  // The strip under the picture in the window (not fullscreen).
  bool StripUnderMovie() const;
  // The bars, strip and scroll bars lie over any text field of the movie.
  void RaiseControls();
  void ApplySize();
  void ApplyView();
  void resizeEvent(QResizeEvent* event) override;
  void ArmFrameClock();
  // Starts the clock's timer for the tick due, unless frozen.
  void StartClockTimer();
  void FrameClockFired();
  // A stop that starts waiting where the picture is scrolled away is
  // brought into the window.
  void ScrollStopIntoView();

  QElapsedTimer FClock;
  // The sound device and its refill thread outlive the player.
  std::unique_ptr<TSoftwareAudioDevice> FrAudio;
  std::unique_ptr<TThreadAudioTimers> FrAudioTimers;
  std::unique_ptr<TPlayerHost> FrHost;
  std::unique_ptr<TSessionView> FrSessionView;  // the offer to continue, the results
  QTimer* FrFrameClock = nullptr;
  int32_t FnClockPeriodMs = 30;
  int64_t FnnClockStartMs = 0;
  int64_t FnnClockTick = 0;
  int64_t FnnClockDueMs = 0;
  bool FbClockWanted = false;  // the engine runs the clock (it may be held)
  bool FbFrozen = false;
  int64_t FnnFrozenSinceMs = 0;  // on the window's own clock
  int64_t FnnFrozenMs = 0;       // all the frozen time before
  std::map<int32_t, int> FHeldTimers;  // frozen timers and the time they had left
  bool FbSwallowRelease = false;  // the press that ended a freeze
  TSdlAudioDevice* FrSdlAudio = nullptr;  // the sound device, when there is one
  std::map<int32_t, QTimer*> FTimers;
  int32_t FnNextTimerId = 1;
  int32_t FnEditCounter = 1;
  int32_t FnFlashPlayerCounter = 1;
  int64_t FnTicks = 0;
  QString FsProblem;
  double FdScale = 1.0;
  double FdChosenZoom = 0;  // the learner's zoom (0: none chosen)
  bool FbHasPlace = false;  // a place remembered for the first movie
  QPoint FRememberedPlace;
  bool FbFullScreen = false;
  QPoint FNormalPlace;  // where the client area was before fullscreen
  QScrollBar* FrHScroll = nullptr;
  QScrollBar* FrVScroll = nullptr;
  QRect FrcViewport;  // the part of the window the picture shows in
  QString FsExePath;
  TStartOptions FLastStart;  // how the movie playing was started, for another try
  double FdVolume = 1.0;
  bool FbMuted = false;
  bool FbStripOn = false;
  TControlStrip* FrStrip = nullptr;
  TOpenPage* FrOpenPage = nullptr;
  QPointer<TSlideList> FrSlideList;
  QPointer<QMenu> FrMenu;
  const void* FpWaitingMovie = nullptr;
  std::vector<bool> FWaitingSlides;
  const void* FpStopInView = nullptr;  // the stop last brought into view
  QString FsDragMovie;  // the movie the drag over the window carries
};
