// Drawing SWF frames as the Flash control does for a clip object.
//   BM_SwfVectorFrame/NAME  one full frame of a 600x600 vector test drawing
//                           (hundreds of shapes, gradients, clip layers,
//                           tiled pictures) into a 600x600 picture with alpha;
//                           the size alternates by one row so that every
//                           iteration draws instead of reusing the last frame;
//   BM_SwfTimelineStep      one step of the 12-frame timeline file (display
//                           list changes, a sprite, a morph shape) and its
//                           frame drawn, looping as a clip object does;
//   BM_SwfVideoStep         one step of the H.263 video clip and its frame
//                           drawn (decoding included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "swf/USwfPlayer.h"

namespace {

std::vector<uint8_t> Read(const std::string& name) {
  const std::string path = std::string(TV_SWF_DATA_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "bench_swf_render: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return bytes;
}

void BM_SwfVectorFrame(benchmark::State& state, const char* name) {
  const std::vector<uint8_t> bytes = Read(name);
  TSwfPlayer player;
  player.Load(bytes.data(), bytes.size());
  int flip = 0;
  for (auto _ : state) {
    QImage img = player.Render(600, 600 + flip);
    benchmark::DoNotOptimize(img.constBits());
    flip ^= 1;
  }
}
BENCHMARK_CAPTURE(BM_SwfVectorFrame, test_all, "freehep_test_all_600x600.swf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SwfVectorFrame, test_clip, "freehep_test_clip_600x600.swf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SwfVectorFrame, test_linestyles, "freehep_test_linestyles_600x600.swf")->Unit(benchmark::kMillisecond);

void Steps(benchmark::State& state, const char* name) {
  const std::vector<uint8_t> bytes = Read(name);
  TSwfPlayer player;
  player.Load(bytes.data(), bytes.size());
  const int w = player.Movie().StageWidth(), h = player.Movie().StageHeight();
  for (auto _ : state) {
    const int c = player.CurrentFrame();
    player.GotoFrame(c + 1 < player.TotalFrames() ? c + 1 : 0);
    QImage img = player.Render(w, h);
    benchmark::DoNotOptimize(img.constBits());
  }
}
void BM_SwfTimelineStep(benchmark::State& state) { Steps(state, "freehep_timeline_240x180.swf"); }
void BM_SwfVideoStep(benchmark::State& state) { Steps(state, "ffmpeg_flv1_counter_176x128.swf"); }
BENCHMARK(BM_SwfTimelineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwfVideoStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
