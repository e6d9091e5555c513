// Composing one 1920x1080 frame (the slide picture and 20 active objects of
// mixed kinds) against a plain copy of the frame's pixels; and the CPU a
// second of playback of the demo costs, headless.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/UScreenPictures.h"
#include "player/UPlayerHost.h"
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
  s.Kind = 1;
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
        o.Code = 18100;
        o.FigureForm = 1;
        o.ColorBk = 0x3060FF;
        o.TransparencyBk = 60;
        o.OutlineVisible = true;
        o.ColorOutline = 0x102040;
        o.ThicknessOutline = 3;
        break;
      case 3:
        o.Code = 16500;
        o.FigureForm = 0;
        o.Thickness = 4;
        o.Color = 0xFF0000;
        break;
      default:
        o.Code = 16100;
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

void BM_ComposeFrame(benchmark::State& state) {
  static const std::string path = WriteTemp(ComposeMovie().Finish(), "compose");
  Session s(path);
  s.Tick();
  s.Tick();
  if (s.Host.Player().ListActiveObjDecorSlide().size() != 20) state.SkipWithError("objects not active");
  for (auto _ : state) s.Host.Player().ShowFrame();
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainCopyOfTheFrame(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(1920) * 1080, 0xFF336699), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations());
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

BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfTheFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackSecond)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
