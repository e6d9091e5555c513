// Decoding the video of a SWF clip: one VideoFrame of the Sorenson H.263
// counter clip (176x128, tests/data/swf) decoded and converted to the 32-bit
// picture the renderer draws, as at every frame of a playing video.
//   BM_SwfVideoFrame     the clip's 15 frames in turn (one key frame, 14
//                        predicted ones), restarting with Reset() at the end;
//                        the time is per frame;
//   BM_SwfVideoKeyFrame  Reset() and the key frame alone, every time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "swf/USwfReader.h"
#include "swf/USwfVideo.h"

namespace {

struct TClip {
  uint8_t Codec = 0;
  int32_t Width = 0, Height = 0;
  std::vector<std::vector<uint8_t>> Frames;
};

[[noreturn]] void Fail(const std::string& s) {
  std::fprintf(stderr, "bench_swf_video: %s\n", s.c_str());
  std::exit(1);
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

const TClip& Clip() {
  static const TClip clip = [] {
    const std::string path = std::string(TV_SWF_DATA_DIR) + "/ffmpeg_flv1_counter_176x128.swf";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty()) Fail("cannot read " + path);
    const TSwfMovie movie = TSwfMovie::Read(file);
    TClip c;
    TSwfTagReader reader(movie.Data.data(), movie.FirstTagOffset, movie.Data.size());
    for (TSwfTag tag; reader.Next(tag);) {
      const uint8_t* b = movie.Data.data() + tag.Offset;
      if (tag.Code == 60 && tag.Length >= 10) {
        c.Width = U16(b + 4);
        c.Height = U16(b + 6);
        c.Codec = b[9];
      } else if (tag.Code == 61 && tag.Length > 4) {
        c.Frames.emplace_back(b + 4, b + tag.Length);
      }
    }
    if (c.Codec != 2 || c.Frames.size() != 15) Fail("unexpected video stream in " + path);
    // Every frame has to decode before anything is timed.
    TSwfVideoDecoder dec(c.Codec, c.Width, c.Height);
    for (const auto& f : c.Frames)
      if (!dec.Decode(f.data(), f.size())) Fail(dec.Problem());
    return c;
  }();
  return clip;
}

void BM_SwfVideoFrame(benchmark::State& state) {
  const TClip& c = Clip();
  TSwfVideoDecoder dec(c.Codec, c.Width, c.Height);
  size_t i = 0;
  for (auto _ : state) {
    if (i == c.Frames.size()) {
      dec.Reset();
      i = 0;
    }
    if (!dec.Decode(c.Frames[i].data(), c.Frames[i].size())) state.SkipWithError(dec.Problem().c_str());
    benchmark::DoNotOptimize(dec.Picture().constBits());
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SwfVideoKeyFrame(benchmark::State& state) {
  const TClip& c = Clip();
  TSwfVideoDecoder dec(c.Codec, c.Width, c.Height);
  for (auto _ : state) {
    dec.Reset();
    if (!dec.Decode(c.Frames[0].data(), c.Frames[0].size())) state.SkipWithError(dec.Problem().c_str());
    benchmark::DoNotOptimize(dec.Picture().constBits());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SwfVideoFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwfVideoKeyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
