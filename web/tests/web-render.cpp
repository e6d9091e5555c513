// A headless run of a movie in the WebAssembly build, under node: the same
// engine and host as `tutorvane-tool render`, on a virtual clock of its own,
// so the two can be compared.
//
//   node --no-experimental-fetch web-render.js MOVIE TICKS [SCRIPT [PNG [RAW]]]
//
// Plays TICKS frame steps of 30 ms and prints one line: the player's state
// at the last tick, FNV-1a hashes of the last picture's pixels and of all the
// sound mixed, and the time the ticks took. PNG, when given, receives the
// last picture; RAW the mixed sound (16-bit stereo at 44100 Hz: the samples
// of render's --audio WAV without its header). SCRIPT ("-" for none) is
// learner input in render's --script format, of which the verbs move, click,
// key, type and enter are understood here.
//
// Paths are on the host's file system (node's file system is mounted at
// /host; relative paths are taken from node's working folder). The same
// source builds natively too, to compare the time a tick takes.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "media/UAudioDevice.h"
#include "media/UFlashPlayerControl.h"
#include "player/UPlatform.h"
#include "player/UPlayer.h"
#include "player/UPlayerHost.h"
#include "player/UVirtualClock.h"

namespace {

class TPlainEdit;
TPlainEdit* gFocused = nullptr;  // the field the keys go to

class TPlainEdit : public TEditControl {
 public:
  void SetLeft(int32_t n) override { FnLeft = n; }
  void SetTop(int32_t n) override { FnTop = n; }
  void SetWidth(int32_t) override {}
  int32_t Left() const override { return FnLeft; }
  int32_t Top() const override { return FnTop; }
  void SetText(const std::string& s) override { FsText = s; }
  std::string Text() const override { return FsText; }
  void SetFocus() override { gFocused = this; }
  ~TPlainEdit() override {
    if (gFocused == this) gFocused = nullptr;
  }

 private:
  int32_t FnLeft = 0, FnTop = 0;
  std::string FsText;
};

// Every timer on one virtual clock, the sound mixed sample exact as the clock
// moves (the headless renderer's clock: player/UVirtualClock.h).
class TNodePlatform : public TPlatform {
 public:
  void StartFrameClock(int32_t) override { FbClock = true; }
  void StopFrameClock() override { FbClock = false; }
  bool ClockRunning() const { return FbClock; }
  int32_t SetTimer(int32_t nIntervalMs, bool bPeriodic, std::function<void()> fn) override {
    return FClock.SetTimer(nIntervalMs, bPeriodic, std::move(fn));
  }
  void KillTimer(int32_t nId) override { FClock.KillTimer(nId); }
  int64_t NowMs() const override { return FClock.NowMs(); }
  void OpenURL(const std::string&) override {}
  std::unique_ptr<TEditControl> CreateEdit() override { return std::make_unique<TPlainEdit>(); }
  std::unique_ptr<TFlashPlayerControl> CreateFlashPlayer() override {
    return std::make_unique<TSwfFlashPlayerControl>("FPC" + std::to_string(++FnFlash));
  }
  TAudioDevice* AudioDevice() override { return &FClock.Audio(); }
  TAudioTimers* AudioTimers() override { return &FClock; }

  void AdvanceTo(int64_t t) { FClock.AdvanceTo(t); }
  TVirtualAudioDevice& Audio() { return FClock.Audio(); }

 private:
  TVirtualClock FClock;
  bool FbClock = false;
  int32_t FnFlash = 0;
};

struct TFnv {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
};

struct TEvent {
  int64_t Tick = 0;
  std::string Verb, Text;
  int32_t X = 0, Y = 0, Key = 0;
  TShiftState Shift;
};

bool LoadScript(const std::string& path, std::vector<TEvent>& events) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream ls(line.substr(start));
    std::string at;
    TEvent ev;
    ls >> at >> ev.Verb;
    if (at.size() < 2 || at[0] != '@') return false;
    ev.Tick = std::atoll(at.c_str() + 1);
    if (ev.Verb == "type") {
      const std::string rest = line.substr(start);
      const size_t pos = rest.find("type");
      ev.Text = pos + 4 < rest.size() ? rest.substr(pos + 5) : std::string();
    } else if (ev.Verb == "click" || ev.Verb == "move") {
      ls >> ev.X >> ev.Y;
    } else if (ev.Verb == "key") {
      ls >> ev.Key;
      for (std::string m; ls >> m;) {
        if (m == "shift") ev.Shift.Shift = true;
        if (m == "ctrl") ev.Shift.Ctrl = true;
        if (m == "alt") ev.Shift.Alt = true;
      }
    } else if (ev.Verb != "enter") {
      return false;
    }
    events.push_back(ev);
  }
  std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.Tick < b.Tick; });
  return true;
}

// As the headless renderer applies its script's input.
void Apply(TPlayerHost& host, const TEvent& ev) {
  const TPt pt{ev.X, ev.Y};
  if (ev.Verb == "move") {
    host.MouseMove(TShiftState{}, pt);
  } else if (ev.Verb == "click") {
    host.MouseMove(TShiftState{}, pt);
    host.MouseDown(TMouseButton::mbLeft, TShiftState{}, pt);
    host.MouseUp(TMouseButton::mbLeft, TShiftState{}, pt);
  } else if (ev.Verb == "key") {
    if (gFocused) {
      if (ev.Key == 13)
        if (auto fn = gFocused->OnKeyPress) fn(*gFocused, U'\r');
    } else {
      host.KeyDown(uint16_t(ev.Key), ev.Shift);
    }
  } else if (ev.Verb == "type") {
    if (gFocused) gFocused->SetText(gFocused->Text() + ev.Text);
  } else if (ev.Verb == "enter") {
    if (gFocused)
      if (auto fn = gFocused->OnKeyPress) fn(*gFocused, U'\r');
  }
}

}  // namespace

int Run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: web-render MOVIE TICKS [SCRIPT [PNG [RAW]]]\n");
    return 2;
  }
#ifdef __EMSCRIPTEN__
  EM_ASM(FS.mkdir('/host'); FS.mount(NODEFS, {root : '/'}, '/host'););
  const std::string cwd = emscripten_run_script_string("process.cwd()");
  auto host_path = [&cwd](const char* p) { return "/host" + (p[0] == '/' ? std::string(p) : cwd + "/" + p); };
#else
  // Built natively (for a comparison of speed), the paths are as given.
  auto host_path = [](const char* p) { return std::string(p); };
#endif
  const int64_t ticks = std::atoll(argv[2]);

  TNodePlatform platform;
  TFnv sound;
  std::vector<TEvent> script;
  if (argc > 3 && std::string(argv[3]) != "-" && !LoadScript(host_path(argv[3]), script)) {
    std::fprintf(stderr, "web-render: cannot read the script %s\n", argv[3]);
    return 1;
  }
  const char* pngFile = argc > 4 ? argv[4] : nullptr;
  std::FILE* raw = argc > 5 ? std::fopen(host_path(argv[5]).c_str(), "wb") : nullptr;
  platform.Audio().OnOutput = [&](const int16_t* p, uint32_t n) {
    sound.Add(p, size_t(n) * 4);
    if (raw) std::fwrite(p, 4, n, raw);
  };
  TPlayerHost host(platform);
  TStartOptions start;
  start.MovieFile = host_path(argv[1]);
  const std::string problem = host.Start(std::string(), start);
  if (!problem.empty() && !host.Player().Initialized()) {
    std::fprintf(stderr, "web-render: %s\n", problem.c_str());
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  size_t nextEvent = 0;
  for (int64_t tick = 1; tick <= ticks; ++tick) {
    platform.AdvanceTo(tick * kFramePeriodMs);
    for (; nextEvent < script.size() && script[nextEvent].Tick <= tick; ++nextEvent) Apply(host, script[nextEvent]);
    if (platform.ClockRunning()) host.FrameTick();
  }
  const QImage& picture = host.Picture().Image();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  TFnv pixels;
  for (int y = 0; y < picture.height(); ++y)
    pixels.Add(picture.constScanLine(y), size_t(picture.width()) * 4);
  TPlayer& p = host.Player();
  std::printf("tick %lld slide %d frame %d playing %d paused %d score %d picture %dx%d %016llx sound %016llx"
              " (%.3f s, %.1f us a tick)\n",
              static_cast<long long>(ticks), int(p.IndexSlideActive()), int(p.IndexFrameActive()), int(p.Playing()),
              int(p.Paused()), int(p.ScoreRaw()), picture.width(), picture.height(),
              static_cast<unsigned long long>(pixels.h), static_cast<unsigned long long>(sound.h), secs,
              secs * 1e6 / double(ticks));
  if (raw) std::fclose(raw);
  if (pngFile && !picture.save(QString::fromStdString(host_path(pngFile)), "PNG")) {
    std::fprintf(stderr, "web-render: cannot write %s\n", pngFile);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web-render: %s\n", e.what());
    return 1;
  }
}
