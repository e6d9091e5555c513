// Everything the main window does that is not the window itself: the command
// line, loading the movie and handing its items to the player, the frame tick,
// painting the client area, click and double-click timing, key filtering and
// preview mode. The desktop window and the headless renderer both drive the
// engine through it, so both behave alike.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "player/UPlatform.h"
#include "player/UPlayer.h"

class TMovieLoader;

struct TStartOptions {
  int32_t IndexSlideStart = -1;  // 0-based; -1 when not given
  bool Preview = false;
  std::string MovieFile;  // a movie named on the command line; empty: the usual search
};

// Applies one command-line argument: "SLIDE_INDEX=n" (any letter case, the key
// first) chooses the start slide, "PREVIEW" turns preview mode on.
void ApplyCommandLineArgument(const std::string& sArg, TStartOptions& options);

class TPlayerHost {
 public:
  static constexpr int32_t kDefaultClientWidth = 406;
  static constexpr int32_t kDefaultClientHeight = 233;
  static constexpr int32_t kDoubleClickMs = 300;
  static constexpr uint32_t kWindowColor = 0xFFF0F0F0;
  static constexpr const char* kCaption = "Tutorvane Player";

  explicit TPlayerHost(TPlatform& rPlatform);
  ~TPlayerHost();
  TPlayerHost(const TPlayerHost&) = delete;
  TPlayerHost& operator=(const TPlayerHost&) = delete;

  // Loads the movie (named in the options, else appended to sExePath, else
  // "movie.udm" in the current folder) and starts play. Returns an empty
  // string, or a message naming the file and the reason it cannot be played;
  // the host then stays usable as an empty window.
  std::string Start(const std::string& sExePath, const TStartOptions& options);

  TPlayer& Player() { return *FrPlayer; }
  TMovieLoader* Loader() const { return FrMovieLoader.get(); }
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  std::string Caption() const;
  bool PreviewMode() const { return FbPreviewMode; }
  void SetPreviewMode(bool bValue);
  bool PreviewBadgeVisible() const { return FbBadgeVisible; }

  // A frame-clock tick: one engine step, then a repaint request.
  void FrameTick();
  // Paints the whole client area and returns it.
  const TGPBitmap& Paint();
  // The picture painted last (painted now when there is none yet).
  const TGPBitmap& Picture();

  // Window input, in client coordinates.
  void MouseMove(const TShiftState& Shift, const TPt& pt);
  void MouseDown(TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void MouseUp(TMouseButton Button, const TShiftState& Shift, const TPt& pt);
  void MouseLeave();
  void KeyDown(uint16_t nKey, const TShiftState& Shift);
  // Stops the player before the window closes.
  void CloseQuery();

  std::function<void()> OnRepaintRequest;
  std::function<void()> OnCaptionChange;
  std::function<void()> OnSizeChange;
  std::function<void(int32_t cr)> OnCursorShapeChange;
  std::function<void()> OnCloseRequest;
  std::function<void(const TPlayerNotice&)> OnNotice;

 private:
  void ItemAvailable(std::unique_ptr<TBaseItem> rItem);
  void DoubleClickTimerFired();

  TPlatform& FrPlatform;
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
};

// The preview badge: a 128 x 32 green plate with the word PREVIEW and three dots.
std::unique_ptr<TGPBitmap> CreatePreviewBadge();
