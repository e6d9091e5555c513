// Mixing sound: the CPU of mixing eight playing 16-bit stereo streams for one
// second of output, against a plain copy of the same samples. Streams at
// volume 0 take the exact path; at -6 dB every sample is scaled.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "media/UAudioDevice.h"

namespace {

constexpr uint32_t kSecond = 44100;
constexpr uint32_t kChunk = 1024;  // what the desktop device asks for at a time
constexpr int kStreams = 8;

void FillNoise(TAudioBuffer& buffer, uint32_t nBytes) {
  std::mt19937 rng(7);
  TAudioRegion r1, r2;
  buffer.Lock(0, nBytes, r1, r2);
  for (uint32_t i = 0; i < r1.Size; ++i) r1.Data[i] = uint8_t(rng() >> 24);
  buffer.Unlock(r1, r2);
}

void MixStreams(benchmark::State& state) {
  const int32_t volume = int32_t(state.range(0));
  TSoftwareAudioDevice device;
  std::vector<std::unique_ptr<TAudioBuffer>> buffers;
  const TPcmFormat fmt{44100, 16, 2};
  for (int i = 0; i < kStreams; ++i) {
    buffers.push_back(device.CreateSoundBuffer(fmt, 2 * fmt.AvgBytesPerSec()));
    FillNoise(*buffers.back(), 2 * fmt.AvgBytesPerSec());
    buffers.back()->SetVolume(volume);
    buffers.back()->Play();
  }
  std::vector<int16_t> out(2 * kChunk);
  for (auto _ : state) {
    for (uint32_t done = 0; done < kSecond; done += kChunk) device.Mix(out.data(), kChunk, true);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(MixStreams)->Arg(0)->Arg(-600)->Unit(benchmark::kMicrosecond);

void CopySamples(benchmark::State& state) {
  // The same bytes moved without mixing: eight seconds of 16-bit stereo.
  std::vector<uint8_t> in(size_t(kStreams) * kSecond * 4, 1), out(kChunk * 4);
  for (auto _ : state) {
    for (size_t at = 0; at + out.size() <= in.size(); at += out.size()) {
      std::memcpy(out.data(), in.data() + at, out.size());
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(CopySamples)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
