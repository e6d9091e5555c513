// Composing one 1920x1080 frame (the slide picture and 20 active objects of
// mixed kinds) against a plain copy of the frame's pixels, in the CPU time
// of the whole process (the painter may hand work to threads of its own);
// the painter's way of composing the same frame, which the player's way must
// match pixel for pixel; and the CPU a second of playback of the demo costs,
// headless.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "bench/UScreenPictures.h"
#include "player/UPlayerHost.h"
#include "tests/support/PainterFrame.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"
#include "tools/UVirtualPlatform.h"

namespace {

std::string WriteTemp(const tvw::Bytes& bytes, const char* name) {
  const std::string path = std::string("/tmp/tutorvane-bench-") + name + ".udm";
  tvw::WriteBytes(path, bytes);
  return path;
}

// A 1920x1080 slide with 20 objects: pictures with alpha, notes, shapes,
// highlight effects and a teletype cover, all active from the first frame.
tvw::TMovieWriter ComposeMovie() {
  tvw::WHeader h;
  h.Width = 1920;
  h.Height = 1080;
  tvw::TMovieWriter w(h);
  tvw::WSlide s;
  s.Kind = MSK_PackedImage;
  s.Image = tvw::Pack(tvbench::ScreenPixels24({}));
  s.CountFrames = 100000;
  for (uint32_t i = 0; i < 20; ++i) {
    tvw::WObject o;
    o.Handle = i + 1;
    o.ZPos = uint16_t(i);
    o.Left = int16_t(60 + 90 * i);
    o.Top = int16_t(40 + 45 * i);
    o.Width = 300;
    o.Height = 160;
    o.CountFrames = 100000;
    switch (i % 5) {
      case 0:
      case 1:
        o.Code = i % 5 ? 12700 : 12600;
        o.Image = tvw::PackedSolid32(300, 160, i % 5 ? 0xC0FFFFE0 : 0xFFFFFFC0);
        break;
      case 2:
        o.Code = MOT_Shape;
        o.FigureForm = MFF_Rectangle;
        o.ColorBk = 0x3060FF;
        o.TransparencyBk = 60;
        o.OutlineVisible = true;
        o.ColorOutline = 0x102040;
        o.ThicknessOutline = 3;
        break;
      case 3:
        o.Code = MOT_Rubber;
        o.FigureForm = MFF_Ellipse;
        o.Thickness = 4;
        o.Color = 0xFF0000;
        break;
      default:
        o.Code = MOT_AtAttractor;
        o.Direction = 0;
        o.LinesCount = 6;
        o.Thickness = 4;
        o.ColorBase = 0xFF8000;
        o.ColorHighlight = 0xFFFF00;
        break;
    }
    s.Objects.push_back(o);
  }
  w.AddSlide(s);
  return w;
}

struct Session {
  explicit Session(const std::string& path) : Host(Platform) {
    TStartOptions o;
    o.MovieFile = path;
    Host.Start("", o);
  }
  void Tick() {
    ++Ticks;
    Platform.AdvanceTo(Ticks * 30);
    Host.FrameTick();
    Host.Paint();
  }
  TVirtualPlatform Platform;
  TPlayerHost Host;
  int64_t Ticks = 0;
};

[[noreturn]] void Fail(const std::string& s) {
  std::fprintf(stderr, "bench_compose: %s\n", s.c_str());
  std::exit(1);
}

// The scene composed by the player, checked against the painter's frame once.
Session& ComposeScene() {
  static const std::string path = WriteTemp(ComposeMovie().Finish(), "compose");
  static Session s(path);
  static const bool checked = [] {
    s.Tick();
    s.Tick();
    TPlayer& player = s.Host.Player();
    if (player.ListActiveObjDecorSlide().size() != 20) Fail("objects not active");
    player.ShowFrame();
    const QImage expected = tvtest::PainterFrame(player);
    if (tvtest::ComposedFrame(player) != expected) Fail("the composed frame differs from the painter's");
    return true;
  }();
  (void)checked;
  return s;
}

void PlainCopy(std::vector<uint32_t>& to, const std::vector<uint32_t>& from) {
  std::memcpy(to.data(), from.data(), from.size() * 4);
  benchmark::DoNotOptimize(to.data());
  benchmark::ClobberMemory();
}

void BM_ComposeFrame(benchmark::State& state) {
  TPlayer& player = ComposeScene().Host.Player();
  for (auto _ : state) player.ShowFrame();
  state.SetItemsProcessed(state.iterations());
}

// The same frame as the painter composes it (a layer of the objects, then the layer over the slide).
void BM_ComposeFrame_Painter(benchmark::State& state) {
  TPlayer& player = ComposeScene().Host.Player();
  for (auto _ : state) benchmark::DoNotOptimize(tvtest::PainterFrame(player).constBits());
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainCopyOfTheFrame(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(1920) * 1080, 0xFF336699), to(from.size());
  for (auto _ : state) PlainCopy(to, from);
  state.SetItemsProcessed(state.iterations());
}

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A full composition and a plain copy of the frame in turn, each in the CPU
// time of all threads, so that the ratio is taken under the same load.
void BM_Ratio_composeOverCopy(benchmark::State& state) {
  TPlayer& player = ComposeScene().Host.Player();
  std::vector<uint32_t> from(size_t(1920) * 1080, 0xFF336699), to(from.size());
  double compose = 0, copy = 0;
  for (auto _ : state) {
    const double t0 = ProcessCpuMs();
    player.ShowFrame();
    const double t1 = ProcessCpuMs();
    PlainCopy(to, from);
    const double t2 = ProcessCpuMs();
    compose += t1 - t0;
    copy += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["compose_ms"] = compose / n;
  state.counters["copy_ms"] = copy / n;
  state.counters["compose_over_copy"] = copy > 0 ? compose / copy : 0;
}

// One second of playback: 33 ticks of 30 ms, each a step and a repaint.
void BM_PlaybackSecond(benchmark::State& state) {
  static const std::string path = WriteTemp(tvw::SampleMovie().Finish(), "sample");
  auto s = std::make_unique<Session>(path);
  for (auto _ : state) {
    for (int i = 0; i < 33; ++i) s->Tick();
    if (s->Ticks > 3000) {
      state.PauseTiming();
      s = std::make_unique<Session>(path);
      state.ResumeTiming();
    }
  }
}

}  // namespace

BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ComposeFrame_Painter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainCopyOfTheFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Ratio_composeOverCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlaybackSecond)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
