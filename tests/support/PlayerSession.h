// A player driven the way the window drives it, on the virtual clock: load a
// movie written by the movie writer, tick, move and click, look at the picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas/UMovieCanvas.h"
#include "model/UMovie.h"
#include "objects/UMovieObjDecoration.h"
#include "player/UPlayerHost.h"
#include "tests/support/TestSupport.h"
#include "tools/UVirtualPlatform.h"

namespace tvtest {

class PlayerSession {
 public:
  explicit PlayerSession(const tvw::TMovieWriter& movie, TStartOptions options = {})
      : File(movie.Finish()), Host(Platform) {
    Host.OnNotice = [this](const TPlayerNotice& n) { Notices.push_back({Tick, n}); };
    Host.OnCursorShapeChange = [this](int32_t cr) { Cursor = cr; };
    options.MovieFile = File.Path();
    Problem = Host.Start(std::string(), options);
  }

  TPlayer& P() { return Host.Player(); }
  int64_t Now() const { return Tick * kFramePeriodMs; }

  // Runs ticks up to and including tick k, as the window's clock does.
  void RunTo(int64_t k) {
    while (Tick < k) {
      ++Tick;
      Platform.AdvanceTo(Tick * kFramePeriodMs);
      if (Platform.ClockRunning()) Host.FrameTick();
    }
  }
  void Run(int64_t n) { RunTo(Tick + n); }
  // Lets virtual time pass between ticks (timers fire, no frame step).
  void Wait(int64_t ms) { Platform.AdvanceTo(Platform.NowMs() + ms); }

  void Move(int x, int y) { Host.MouseMove({}, {x, y}); }
  void Click(int x, int y, TMouseButton b = TMouseButton::mbLeft) {
    Move(x, y);
    Host.MouseDown(b, {}, {x, y});
    Host.MouseUp(b, {}, {x, y});
  }
  uint32_t Pixel(int x, int y) { return Host.Picture().GetPixel(x, y); }

  std::vector<uint32_t> ActiveSlideHandles() {
    std::vector<uint32_t> h;
    for (TMovieObjDecoration* o : P().ListActiveObjDecorSlide()) h.push_back(o->Handle());
    return h;
  }

  struct Stamped {
    int64_t Tick;
    TPlayerNotice N;
  };

  TempFile File;
  TVirtualPlatform Platform;
  TPlayerHost Host;
  std::string Problem;
  int64_t Tick = 0;
  int32_t Cursor = crArrow;
  std::vector<Stamped> Notices;
};

}  // namespace tvtest
