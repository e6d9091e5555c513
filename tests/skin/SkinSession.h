// Skinned movies written by the movie writer, and a player driven the way the
// window drives it on the virtual clock, with every panel command, cursor
// shape and platform timer recorded.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "player/UPlayerHost.h"
#include "skin/UPSControls.h"
#include "skin/UPSPanel.h"
#include "skin/UPSPanelCanvas.h"
#include "tests/support/TestSupport.h"
#include "tools/UVirtualPlatform.h"

namespace skintest {

// A picture whose pixel (x, y) has the colour fn(x, y) (0xAARRGGBB).
inline tvw::WPicture PatternPicture(int w, int h, const std::function<uint32_t(int, int)>& fn) {
  tvw::Bytes raw;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = fn(x, y);
      raw.push_back(uint8_t(c));
      raw.push_back(uint8_t(c >> 8));
      raw.push_back(uint8_t(c >> 16));
      raw.push_back(uint8_t(c >> 24));
    }
  return tvw::WPicture{int16_t(w), int16_t(h), tvw::Pack(raw)};
}

inline tvw::WPicture Solid(int w, int h, uint32_t argb) { return tvw::SolidPicture(w, h, argb); }

inline tvw::WSkinItem ButtonItem(int16_t l, int16_t t, uint8_t kind, tvw::WPicture up, tvw::WPicture over,
                                 tvw::WPicture down, uint16_t code = PST_Button) {
  tvw::WSkinItem b;
  b.Code = code;
  b.Left = l, b.Top = t, b.Kind = kind;
  b.ImageUp = std::move(up), b.ImageOver = std::move(over), b.ImageDown = std::move(down);
  return b;
}

inline tvw::WSkinItem ImageItem(uint16_t code, int16_t l, int16_t t, tvw::WPicture image) {
  tvw::WSkinItem it;
  it.Code = code;
  it.Left = l, it.Top = t;
  it.Image = std::move(image);
  return it;
}

// Colours of the standard skin.
constexpr uint32_t kMovieBk = 0x202020;
constexpr uint32_t kPanelBk = 0xFF505050;
constexpr uint32_t kUp = 0xFFC00000, kOver = 0xFF00C000, kDown = 0xFF0000C0;
constexpr uint32_t kHint = 0xFFFFFF00;
constexpr uint32_t kLogo = 0xFF808080, kDecorator = 0xFF404080;
constexpr uint32_t kCapBegin = 0xFF600000, kCapEnd = 0xFF000060, kBar = 0xFFF0F0F0;
// Column x of the slider's 4-pixel track tile.
inline uint32_t TrackColumn(int x) { return 0xFF006000u + uint32_t(x) * 0x20u; }
constexpr uint32_t kDialog = 0xFF00C0C0;
constexpr uint32_t kDlgUp = 0xFFA0A000, kDlgOver = 0xFF00A0A0, kDlgDown = 0xFFA000A0;

// The standard skin: a 60-pixel panel below a 200 x 48 movie, so the panel
// rectangle is (0, 48, 200, 60) and an item at panel (x, y) lies at window
// (x, y + 48). Items, in list order, with their window rectangles:
//   0 next button (kind 4)      (2, 50) 10 x 10 up and down, 14 x 14 over;
//     its hint                  (58, 64) 20 x 6
//   1 information button (6)    (20, 50) 10 x 10
//   2 logo with an address      (40, 50) 10 x 10
//   3 logo without one          (54, 50) 10 x 10
//   4 decorator                 (70, 50) 10 x 10, under the dialog
//   5 pause button (kind 3)     (84, 50) 10 x 10, under the progress bar
//   6 button of kind 9          (130, 50) 10 x 10
//   7 slider (3, 25)-(161, 49)  (3, 73) 159 x 25, gaps 9 and 10, caps 3 and 4
//     wide, a track tile of 4 columns, a 15 x 25 bar
//   8 progress bar (80, 0)-(100, 20)  (80, 48) 21 x 21
//   9 information dialog        (60, 40) 60 x 30, with a close button (kind 0)
//     at (62, 41) and a button of kind 5 at (72, 41), both 8 x 8
inline tvw::WSkin StandardSkin() {
  tvw::WSkin skin;
  skin.PanelViewKind = PSV_Below;
  skin.PanelSize = 60;
  skin.HintDelay = 100;
  skin.ImageBk = Solid(4, 4, kPanelBk);
  skin.Items.push_back(ButtonItem(2, 2, PSC_NextSlide, Solid(10, 10, kUp), Solid(14, 14, kOver), Solid(10, 10, kDown)));
  skin.Items.push_back(ImageItem(PST_Hint, 58, 16, Solid(20, 6, kHint)));
  skin.Items.push_back(
      ButtonItem(20, 2, PSC_InfoDialog, Solid(10, 10, kUp), Solid(10, 10, kOver), Solid(10, 10, kDown)));
  tvw::WSkinItem logo = ImageItem(PST_Logo, 40, 2, Solid(10, 10, kLogo));
  logo.HasURL = true;
  logo.URL = "https://example.com/tutorvane";
  skin.Items.push_back(logo);
  skin.Items.push_back(ImageItem(PST_Logo, 54, 2, Solid(10, 10, kLogo)));
  skin.Items.push_back(ImageItem(PST_Decorator, 70, 2, Solid(10, 10, kDecorator)));
  skin.Items.push_back(ButtonItem(84, 2, PSC_Pause, Solid(10, 10, kUp), Solid(10, 10, kOver), Solid(10, 10, kDown)));
  skin.Items.push_back(ButtonItem(130, 2, 9, Solid(10, 10, kUp), Solid(10, 10, kOver), Solid(10, 10, kDown)));
  tvw::WSkinItem slider;
  slider.Code = PST_Slider;
  slider.Left = 3, slider.Top = 25, slider.Right = 161, slider.Bottom = 49;
  slider.ImageBeginning = Solid(3, 25, kCapBegin);
  slider.ImageCentral = PatternPicture(4, 25, [](int x, int) { return TrackColumn(x); });
  slider.ImageEnding = Solid(4, 25, kCapEnd);
  slider.ImageBar = Solid(15, 25, kBar);
  slider.GapBeginning = 9, slider.GapEnding = 10;
  skin.Items.push_back(slider);
  tvw::WSkinItem progress;
  progress.Code = PST_ProgressBar;
  progress.Left = 80, progress.Top = 0, progress.Right = 100, progress.Bottom = 20;
  progress.Color = 0xFF00FF;
  progress.Transparency = 0;
  skin.Items.push_back(progress);
  tvw::WInfoDlg dlg;
  dlg.Left = 60, dlg.Top = 40;
  dlg.Image = Solid(60, 30, kDialog);
  dlg.Buttons.push_back(
      ButtonItem(62, 41, PSD_OK, Solid(8, 8, kDlgUp), Solid(8, 8, kDlgOver), Solid(8, 8, kDlgDown)));
  dlg.Buttons.push_back(ButtonItem(72, 41, 5, Solid(8, 8, kDlgUp), Solid(8, 8, kDlgOver), Solid(8, 8, kDlgDown)));
  skin.InfoDlg = dlg;
  return skin;
}

// A movie of `slides` plain slides (1000 frames each, filled with kMovieBk)
// with the given skin.
inline tvw::TMovieWriter SkinnedMovie(const tvw::WSkin& skin, int slides = 44, uint16_t width = 200,
                                      uint16_t height = 48) {
  tvw::WHeader h;
  h.Width = width;
  h.Height = height;
  h.ColorBk = kMovieBk;
  tvw::TMovieWriter w(h);
  w.AddSkin(skin);
  for (int i = 0; i < slides; ++i) {
    tvw::WSlide sl;
    sl.CountFrames = 1000;
    w.AddSlide(sl);
  }
  return w;
}

// The virtual platform, keeping count of the timers that are still set.
class CountingPlatform : public TVirtualPlatform {
 public:
  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> onTimer) override {
    auto id = std::make_shared<int32_t>(0);
    *id = TVirtualPlatform::SetTimer(nIntervalMs, bPeriodic, [this, id, bPeriodic, fn = std::move(onTimer)] {
      if (!bPeriodic) FLive.erase(*id);
      fn();
    });
    FLive.insert(*id);
    return *id;
  }
  void KillTimer(int32_t nId) override {
    FLive.erase(nId);
    TVirtualPlatform::KillTimer(nId);
  }
  size_t LiveTimers() const { return FLive.size(); }

 private:
  std::set<int32_t> FLive;
};

struct Command {
  int32_t Kind;
  int32_t Param;
  std::string Text;
  bool operator==(const Command&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Command& c) {
  return os << "{" << c.Kind << ", " << c.Param << ", \"" << c.Text << "\"}";
}

// A skinned movie played through the player host. Time passes only through
// Tick (one frame step and one paint, 30 ms) and Wait (timers only).
class SkinSession {
 public:
  explicit SkinSession(const tvw::TMovieWriter& movie, TStartOptions options = {})
      : File(movie.Finish()), Host(std::make_unique<TPlayerHost>(Platform)) {
    Host->OnNotice = [this](const TPlayerNotice& n) { Notices.push_back(n); };
    Host->OnCursorShapeChange = [this](int32_t cr) { Cursor = cr; };
    options.MovieFile = File.Path();
    Problem = Host->Start(std::string(), options);
    if (TPSPanelCanvas* canvas = P().PSPanelCanvas())
      canvas->OnExecuteCommand = [this](int32_t k, int32_t n, const std::string& s) {
        Commands.push_back({k, n, s});
      };
    Tick();  // the first slide starts and the panel is drawn
  }

  TPlayer& P() { return Host->Player(); }
  TPSPanel& Panel() { return *P().PSPanel(); }
  TPSPanelCanvas& Canvas() { return *P().PSPanelCanvas(); }
  template <class T>
  T& Item(int i) {
    auto* item = dynamic_cast<T*>(Panel().GetItem(i));
    if (!item) throw std::logic_error("panel item " + std::to_string(i) + " is not of the expected class");
    return *item;
  }
  TPSInfoDlg& Dialog() { return *Panel().PSInfoDlg(); }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Platform.AdvanceTo(Platform.NowMs() + kFramePeriodMs);
      if (Platform.ClockRunning()) Host->FrameTick();
      else Host->Paint();
    }
  }
  // Only the timers run: no frame step, no paint.
  void Wait(int64_t ms) { Platform.AdvanceTo(Platform.NowMs() + ms); }
  const TGPBitmap& Paint() { return Host->Paint(); }
  uint32_t Pixel(int x, int y) { return Host->Picture().GetPixel(x, y); }

  void Move(int x, int y) { Host->MouseMove({}, {x, y}); }
  void Down(int x, int y, TMouseButton b = TMouseButton::mbLeft) { Host->MouseDown(b, {}, {x, y}); }
  void Up(int x, int y, TMouseButton b = TMouseButton::mbLeft) { Host->MouseUp(b, {}, {x, y}); }
  // Moves there, presses and releases without moving.
  void Click(int x, int y) {
    Move(x, y);
    Down(x, y);
    Up(x, y);
  }
  std::vector<Command> TakeCommands() { return std::exchange(Commands, {}); }

  tvtest::TempFile File;
  CountingPlatform Platform;
  std::unique_ptr<TPlayerHost> Host;
  std::string Problem;
  int32_t Cursor = crArrow;
  std::vector<Command> Commands;
  std::vector<TPlayerNotice> Notices;
};

}  // namespace skintest
