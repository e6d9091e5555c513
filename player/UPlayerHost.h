// Everything the main window does that is not the window itself: the command
// line, loading the movie and handing its items to the player, the frame tick,
// painting the client area, click and double-click timing, key filtering and
// preview mode. The desktop window and the headless renderer both drive the
// engine through it, so both behave alike.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/UDamage.h"
#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "player/UPlatform.h"
#include "player/UPlayer.h"
#include "player/USession.h"

class TMovieKeyJob;
class TMovieLoader;
class TResumeStore;
class QPainter;
class QImage;

// How the client area shows the movie: the whole picture (movie and skin
// panel) scaled by one factor and placed at an offset (fullscreen centres it).
struct TViewTransform {
  double Scale = 1.0;
  int32_t OffsetX = 0, OffsetY = 0;
  bool operator==(const TViewTransform&) const = default;
};

// The zoom steps of the view, smallest first.
inline constexpr double kZoomSteps[] = {0.5, 2.0 / 3.0, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr double kScaleMin = 0.25, kScaleMax = 4.0;
// The factor at which a picture of w x h is shown in an area of availW x
// availH: 1 when it fits, else the largest zoom step that fits, else the
// factor that just fits (never below kScaleMin).
double FitScale(int32_t w, int32_t h, int32_t availW, int32_t availH);
// The next zoom step above or below f (f itself at either end).
double ZoomStepIn(double f);
double ZoomStepOut(double f);

struct TStartOptions {
  int32_t IndexSlideStart = -1;  // 0-based; -1 when not given
  bool Preview = false;
  std::string MovieFile;  // a movie named on the command line; empty: the usual search
  double Scale = 0;       // the view's factor; 0: fit the screen
  bool FullScreen = false;
  bool StartSlideGiven = false;  // a SLIDE_INDEX= argument came, whatever its number
  // Keep where the learner leaves the movie before its end, and offer to
  // continue there when it is opened again. Never with a start slide, in
  // preview mode or with a results file.
  bool RememberPlace = false;
  // The session is written here as JSON (by the front end); a run that
  // reports to a script neither offers nor keeps places.
  std::string ResultsFile;
};

// Applies one command-line argument that is not an option: "SLIDE_INDEX=n"
// (any letter case, the key first) chooses the start slide, "PREVIEW" turns
// preview mode on, any other argument with an '=' is ignored, and the rest
// names the movie (the last one named wins).
void ApplyCommandLineArgument(const std::string& sArg, TStartOptions& options);

class TPlayerHost {
 public:
  static constexpr int32_t kDefaultClientWidth = 406;
  static constexpr int32_t kDefaultClientHeight = 233;
  static constexpr int32_t kDoubleClickMs = 300;
  static constexpr uint32_t kWindowColor = 0xFFF0F0F0;
  static constexpr const char* kCaption = "Tutorvane Player";
  // Device rows the view is drawn in at a time (see DrawView).
  static constexpr int32_t kPaintBandDeviceRows = 64;

  explicit TPlayerHost(TPlatform& rPlatform);
  ~TPlayerHost();
  TPlayerHost(const TPlayerHost&) = delete;
  TPlayerHost& operator=(const TPlayerHost&) = delete;

  // Loads the movie (named in the options, else appended to sExePath, else
  // "movie.udm" in the current folder) and starts play. A movie named in the
  // options is the only one tried. Returns an empty string, or a message
  // naming the file and the reason it cannot be played; the host then stays
  // usable as an empty window.
  std::string Start(const std::string& sExePath, const TStartOptions& options);

  // What the learner must know of a movie that plays: that it is damaged
  // (play stops before its end), or that it has no slide where play was
  // asked to start. Each is one line, without the file's name.
  const std::vector<std::string>& StartNotes() const { return FStartNotes; }

  TPlayer& Player() { return *FrPlayer; }
  TMovieLoader* Loader() const { return FrMovieLoader.get(); }
  // The picture's own size: the movie with its panel, or the empty window's.
  int32_t PictureWidth() const;
  int32_t PictureHeight() const;
  // The size of the scaled picture in the client area.
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;

  // The view: text fields follow it at once, input is mapped back through it.
  void SetView(const TViewTransform& view);
  const TViewTransform& View() const { return FView; }
  // The colour around the picture in fullscreen: the movie's background.
  uint32_t BackgroundColor() const;
  // The picture's point under a client point.
  TPt ToPicture(const TPt& ptClient) const;
  // Draws the picture through the view onto a painter of the client area:
  // by pixel repetition when the factor (times the device pixel ratio) is
  // whole, smoothly otherwise. The whole picture is drawn and the painter's
  // clip decides what changes, so a partial repaint equals a full one.
  void DrawView(QPainter& rPainter, double dDevicePixelRatio = 1.0);
  // The scaled picture alone, ClientWidth x ClientHeight, as the window shows it.
  QImage RenderView();
  // True while every key belongs to the movie: a key area waits in the
  // current slide list (it judges every key from the moment it is active,
  // before its hold), or a text field is open. The window's own keys rest then.
  bool KeysAnswerMovie() const;
  std::string Caption() const;
  bool PreviewMode() const { return FbPreviewMode; }
  void SetPreviewMode(bool bValue);
  bool PreviewBadgeVisible() const { return FbBadgeVisible; }

  // A frame-clock tick: one engine step, the picture composed, the last
  // mouse position replayed, then a repeat request. Painting the window
  // only presents the picture.
  void FrameTick();
  // Composes the picture now (for a picture that must show what input
  // changed since the last tick) and returns it.
  const TGPBitmap& Paint();
  // Whether composing draws only what changed (the default) or the whole
  // picture every time; both give the same pixels.
  void SetDamageTracking(bool bValue) { FbDamageTracking = bValue; }
  // The part of the picture composed since the last call, then forgotten.
  TDamage TakeDamage();
  // The client rectangle the window repaints for a damaged picture
  // rectangle: scaled through the view and grown by one picture pixel, so
  // that smooth scaling's reach past an edge is repainted too.
  TRc ClientRectOf(const TRc& rcPicture) const;
  // The picture composed last (composed now when there is none yet).
  const TGPBitmap& Picture();

  // Window input, in client coordinates.
  void MouseMove(const TShiftState& Shift, const TPt& pt);
  void MouseDown(TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void MouseUp(TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void MouseLeave();
  void KeyDown(uint16_t nKey, const TShiftState& Shift);
  // Stops the player before the window closes; the session ends there.
  void CloseQuery();
  // Keeps the learner's place now as leaving would keep it, and plays on:
  // for a front end that may be ended without being told (a browser page
  // that is hidden and then discarded). Leaving later still keeps the place
  // where the learner is then.
  void KeepPlace();

  // ---- The session: what the learner did, for results and to resume ----
  const TSession& Session() const { return FSession; }
  // The file the movie was loaded from (a program when it is appended to one).
  const std::string& MovieFile() const { return FsMovieFile; }
  // True while the player rests at the pause that ended the movie.
  bool AtMovieEnd() const;
  // The session's clock now: frozen at the end of the movie and when the
  // learner left.
  int64_t SessionNowMs() const;
  // The session as JSON for --results.
  std::string SessionResultsJson();
  // The results dialog's text (empty texts without a movie).
  TResultsText SessionResultsText() const;
  // The place the learner left this movie at, offered to continue there;
  // set by Start, gone once accepted or declined, or when the movie ends.
  const std::optional<TSessionPlace>& ResumeOffer() const { return FResumeOffer; }
  // Continues there: the slide chosen as the skin's slider chooses one and
  // played from its first frame, with the earlier answers and score.
  void AcceptResume();
  void DeclineResume() { FResumeOffer.reset(); }
  // Movies larger than this many bytes get their key (and so their offer to
  // continue) in the background, after the window has opened.
  void SetForegroundKeyLimit(int64_t nnBytes) { FnnForegroundKeyBytes = nnBytes; }
  // Waits until the movie's key is known; the next frame tick then offers
  // the place, if there is one.
  void WaitForMovieKey();

  // The whole client area must be painted again.
  std::function<void()> OnRepaintRequest;
  // Only this client rectangle must be painted again; when it is not set,
  // OnRepaintRequest is asked instead.
  std::function<void(const TRc& rcClient)> OnRepaintRect;
  std::function<void()> OnCaptionChange;
  std::function<void()> OnSizeChange;
  std::function<void(int32_t cr)> OnCursorShapeChange;
  std::function<void()> OnCloseRequest;
  std::function<void(const TPlayerNotice&)> OnNotice;
  // An offer to continue came after Start (the movie's key was worked out
  // in the background).
  std::function<void()> OnResumeOffer;

 private:
  class TViewPlatform;
  class TViewEdit;
  friend class TViewEdit;
  void ItemAvailable(std::unique_ptr<TBaseItem> rItem);
  void NoteWhatCannotPlay(const TStartOptions& options);
  void Compose();
  // Asks the window to repaint what was composed since it last did.
  void RequestRepaint();
  TPt ToMovie(const TPt& ptClient) const { return ToPicture(ptClient); }
  void DoubleClickTimerFired();
  void SessionNotice(const TPlayerNotice& notice);
  // The learner leaves: the place is kept (or forgotten, at the end) once.
  void LeaveSession();
  // The place at a slide and session time into the store (or forgotten).
  void StorePlace(bool bAtEnd, int32_t nIndexSlide, int64_t nnMs);
  // The slide the learner is on: before the first tick the one chosen.
  int32_t SlideNow() const;
  void OfferResume(const TStartOptions& options);
  // The key is known (or waited for): the stored place, if any, is offered.
  void OfferKnownPlace(bool bAnnounce);

  TPlatform& FrPlatform;
  TViewTransform FView;
  std::vector<TViewEdit*> FEdits;  // the live text fields, placed through the view
  std::unique_ptr<TViewPlatform> FrViewPlatform;  // what the player sees of the platform
  std::unique_ptr<TPlayer> FrPlayer;
  std::unique_ptr<TMovieLoader> FrMovieLoader;
  bool FbPreviewMode = false;
  bool FbBadgeVisible = false;
  int32_t FnTimerPreview = 0;
  int32_t FnTimerDoubleClick = 0;
  bool FbSwallowNextLeftRelease = false;
  TPt FptMouseDown;
  TMouseButton FnMouseButton = TMouseButton::mbLeft;
  std::unique_ptr<TGPBitmap> FrPicture;  // the empty window's picture
  const TGPBitmap* FrLastPicture = nullptr;
  std::unique_ptr<TGPBitmap> FrBadge;
  bool FbBadgeShown = false;
  bool FbDamageTracking = true;
  TDamage FDamage;  // composed, not yet repainted
  TSession FSession;
  std::string FsMovieFile;
  std::vector<std::string> FStartNotes;
  std::string FsMovieKey;  // the movie's content, once known
  bool FbAtEnd = false;
  int32_t FnIndexSlideAtEnd = -1;
  bool FbLeft = false;
  int32_t FnIndexSlideLeft = -1;
  int64_t FnnLeftMs = 0;
  std::unique_ptr<TResumeStore> FrResumeStore;  // when places are kept
  std::unique_ptr<TMovieKeyJob> FrKeyJob;
  int64_t FnnForegroundKeyBytes = int64_t(16) << 20;
  bool FbOfferPending = false;  // a place is to be offered once the key is known
  std::optional<TSessionPlace> FResumeOffer;
};

// The preview badge: a 128 x 32 green plate with the word PREVIEW and three dots.
std::unique_ptr<TGPBitmap> CreatePreviewBadge();
