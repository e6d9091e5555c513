// Plays a movie from the fuzz bytes through the headless host, as the window
// would, on the virtual clock: a bounded number of ticks with the learner's
// input read from the bytes (clicks, double clicks and drags on the objects
// and panel items on screen, keys, typing, pause and continue, the panel's
// commands, zoomed renders), the sound mixed by the virtual audio device as
// the clock moves on.
//
// Input: the movie file, then the script bytes, then one byte giving the
// script's length. The split is taken from the end, so that mutations inside
// the movie leave the script as it was.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/UOffscreenApp.h"
#include "fuzz/UPlayScript.h"
#include "objects/UMovieObjDecoration.h"
#include "player/UPlayerHost.h"
#include "skin/UPSControls.h"
#include "skin/UPSPanel.h"
#include "tools/URender.h"
#include "tools/UVirtualPlatform.h"

namespace {

// See fuzz_loader: the budget of each run's decoded pictures.
constexpr uint64_t kFuzzPictureBudget = uint64_t(16) << 20;
// Movies larger than this are loaded but not played: every tick would
// compose megapixels and find nothing a smaller movie does not.
constexpr int64_t kMaxPlayedPixels = int64_t(1024) * 768;

// Where input can land: the rectangles of what is on screen now (active
// objects, panel items, the slider's bar), then the whole picture.
std::vector<TRc> Targets(TPlayerHost& host) {
  std::vector<TRc> rects;
  TPlayer& p = host.Player();
  for (const TObjectRefList* list : {&p.ListActiveObjDecorSlide(), &p.ListActiveObjDecorFore(), &p.ListActiveObjDecorBack()})
    for (const TMovieObjDecoration* o : *list) rects.push_back(o->RectAbsolute());
  if (const TPSPanel* panel = p.PSPanel()) {
    for (const auto& item : panel->Items()) {
      if (const auto* slider = dynamic_cast<const TPSSlider*>(item.get())) rects.push_back(slider->RectAbsoluteBar());
      if (const auto* placed = dynamic_cast<const TPSPlacedItem*>(item.get())) rects.push_back(placed->RectAbsolute());
    }
  }
  rects.push_back(TRc{0, 0, host.PictureWidth(), host.PictureHeight()});
  return rects;
}

// A point in one of the targets: which one and where in it come from the bytes.
TPt PointFrom(TPlayerHost& host, TPlayScriptReader& in) {
  const std::vector<TRc> rects = Targets(host);
  const TRc& rc = rects[in.Byte() % rects.size()];
  const uint8_t where = in.Byte();
  const int64_t x = rc.Left + int64_t(where & 15) * std::max(0, rc.Width) / 16;
  const int64_t y = rc.Top + int64_t(where >> 4) * std::max(0, rc.Height) / 16;
  return TPt{ClampToInt32(x), ClampToInt32(y)};
}

class TPlayRun {
 public:
  explicit TPlayRun(const std::string& sPath, TPlayScriptReader& in) : FIn(in), FHost(FPlatform) {
    FHost.Player().SetPictureBudgetLimit(kFuzzPictureBudget);
    TStartOptions options;
    const uint8_t start = FIn.Byte();
    options.IndexSlideStart = int32_t(start & 7) - 1;
    options.Preview = (start & 8) != 0;
    options.MovieFile = sPath;
    (void)FHost.Start(std::string(), options);
  }

  void Play() {
    if (!FHost.Player().Initialized()) return;
    if (int64_t(FHost.PictureWidth()) * FHost.PictureHeight() > kMaxPlayedPixels) return;
    while (!FIn.AtEnd() && FnTick < kPlayMaxTicks && !FbClosed) Step(FIn.Byte());
    // The rest of the ticks, so that what the last input started plays out.
    Ticks(kPlayTailTicks);
    (void)FHost.Picture();
    FHost.CloseQuery();
  }

 private:
  void Ticks(int32_t n) {
    for (int32_t i = 0; i < n && FnTick < kPlayMaxTicks; ++i) {
      ++FnTick;
      FPlatform.AdvanceTo(FnTick * kFramePeriodMs);
      if (FPlatform.ClockRunning()) FHost.FrameTick();
    }
  }

  void Apply(const char* verb, TPt pt = {}, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = {}) {
    TScriptEvent ev;
    ev.Verb = verb;
    ev.X = pt.X, ev.Y = pt.Y;
    ev.Button = button;
    ev.Shift = shift;
    ApplyScriptEvent(FHost, FPlatform, ev);
  }

  void Step(uint8_t b) {
    const int32_t arg = b & 15;
    switch (TPlayOp(b >> 4)) {
      case TPlayOp::Ticks: Ticks(arg + 1); break;
      case TPlayOp::Click: Apply("click", PointFrom(FHost, FIn)); break;
      case TPlayOp::DoubleClick: {
        // The second press lands elsewhere: the double click is reported at the first.
        const TPt a = PointFrom(FHost, FIn), c = PointFrom(FHost, FIn);
        Apply("move", a);
        Apply("down", a), Apply("up", a);
        FPlatform.AdvanceTo(FPlatform.NowMs() + arg * 20);
        Apply("down", c), Apply("up", c);
        break;
      }
      case TPlayOp::RightClick:
        Apply("click", PointFrom(FHost, FIn), arg & 1 ? TMouseButton::mbMiddle : TMouseButton::mbRight);
        break;
      case TPlayOp::Move: Apply("move", PointFrom(FHost, FIn)); break;
      case TPlayOp::Key: {
        TScriptEvent ev;
        ev.Verb = "key";
        ev.Key = FIn.Byte();
        ev.Shift = TShiftState{.Shift = (arg & 1) != 0, .Alt = (arg & 2) != 0, .Ctrl = (arg & 4) != 0};
        ApplyScriptEvent(FHost, FPlatform, ev);
        break;
      }
      case TPlayOp::Type: {
        TScriptEvent ev;
        ev.Verb = "type";
        for (int32_t i = 0; i <= arg && !FIn.AtEnd(); ++i) ev.Text += char(FIn.Byte());
        ApplyScriptEvent(FHost, FPlatform, ev);
        break;
      }
      case TPlayOp::Enter: Apply("enter"); break;
      case TPlayOp::PauseContinue:
        if (FHost.Player().Paused()) FHost.Player().Continue();
        else FHost.Player().Pause();
        break;
      case TPlayOp::PanelCommand:
        // The window's keys for the panel's commands: first, previous, play, pause, next.
        if (FHost.Player().Playing()) FHost.Player().DoPSPanelAction(arg % 5, 0, std::string());
        break;
      case TPlayOp::Drag: {
        const TPt a = PointFrom(FHost, FIn), c = PointFrom(FHost, FIn);
        Apply("move", a);
        Apply("down", a);
        for (int32_t i = 1; i <= 4; ++i) {
          Apply("move", TPt{a.X + (c.X - a.X) * i / 4, a.Y + (c.Y - a.Y) * i / 4});
          if (arg & 1) Ticks(1);
        }
        Apply("up", c);
        break;
      }
      case TPlayOp::Leave: Apply("leave"); break;
      case TPlayOp::Wait: FPlatform.AdvanceTo(FPlatform.NowMs() + (arg + 1) * 50); break;
      case TPlayOp::Zoom: {
        // A render through a zoomed view, as the window paints it.
        static constexpr double kScales[] = {0.5, 0.75, 1.0, 1.25, 1.5};
        FHost.SetView(TViewTransform{kScales[arg % 5], 0, 0});
        (void)FHost.RenderView();
        break;
      }
      case TPlayOp::Backspace: {
        TScriptEvent ev;
        ev.Verb = "key";
        ev.Key = 8;
        ApplyScriptEvent(FHost, FPlatform, ev);
        break;
      }
      case TPlayOp::Close:
        FHost.CloseQuery();
        FbClosed = true;
        break;
    }
  }

  TPlayScriptReader& FIn;
  TVirtualPlatform FPlatform;
  TPlayerHost FHost;
  int64_t FnTick = 0;
  bool FbClosed = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartOffscreenApp(*argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPlayScriptReader script;
  size_t movieSize = 0;
  if (!SplitPlayInput(data, size, movieSize, script)) return 0;
  const int fd = memfd_create("movie", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < movieSize) {
    const ssize_t n = write(fd, data + done, movieSize - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  {
    TPlayRun run("/proc/self/fd/" + std::to_string(fd), script);
    run.Play();
  }
  close(fd);
  return 0;
}
