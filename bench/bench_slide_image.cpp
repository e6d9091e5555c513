// Applying a 1920x1080 slide image: inflating the packed 24-bit block and
// writing it into the canvas's 32-bit slide bitmap, as at every slide change.
// The same block is also inflated with zlib's one-shot uncompress, side by
// side, and two interleaved benchmarks report zlib time / libdeflate time as
// the counter "zlib_over_libdeflate".
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/UScreenPictures.h"
#include "common/UGdiPlus.h"
#include "common/UInflate.h"
#include "common/UPackedImage.h"
#include "tools/UMovieWriter.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct TSlideImage {
  std::vector<uint8_t> Raw;  // 24-bit pixels
  tvw::Bytes Packed;         // zlib, default level, as movies store them
};

[[noreturn]] void Fail(const std::string& s) {
  std::fprintf(stderr, "bench_slide_image: %s\n", s.c_str());
  std::exit(1);
}

void ZlibInflateInto(const uint8_t* pPacked, size_t nSizePacked, uint8_t* pOut, size_t nSize) {
  uLongf len = uLongf(nSize);
  const int rc = uncompress(pOut, &len, pPacked, uLong(nSizePacked));
  if (rc != Z_OK || len != nSize) throw std::runtime_error("zlib uncompress failed: " + std::to_string(rc));
}

// ApplyPacked24 with zlib's uncompress in place of libdeflate: the same
// allocation, lock and copy, so that only the inflater differs.
bool ApplyPacked24Zlib(TGPBitmap& slideBmp, int32_t nWidth, int32_t nHeight, const uint8_t* pPacked,
                       size_t nSizePacked) {
  const size_t decodedSize = CheckedImageBytes(nWidth, nHeight, 3);
  std::vector<uint8_t> decoded(decodedSize);
  ZlibInflateInto(pPacked, nSizePacked, decoded.data(), decodedSize);
  TBitmapData data;
  if (slideBmp.LockBits(TGPRect{0, 0, nWidth, nHeight}, ImageLockModeWrite, PixelFormat24bppRGB, data) != Status::Ok)
    return false;
  const size_t row = size_t(nWidth) * 3;
  if (size_t(data.Stride) == row) {
    std::memcpy(data.Scan0, decoded.data(), decoded.size());
  } else {
    for (int32_t y = 0; y < nHeight; ++y) std::memcpy(data.Scan0 + size_t(y) * data.Stride, decoded.data() + size_t(y) * row, row);
  }
  slideBmp.UnlockBits(data);
  return true;
}

// Expected 32-bit pixel of the slide bitmap at (x, y).
uint32_t ExpectedPixel(const std::vector<uint8_t>& raw, int x, int y) {
  const uint8_t* p = &raw[(size_t(y) * kWidth + size_t(x)) * 3];
  return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

void CheckBitmap(const TGPBitmap& bmp, const std::vector<uint8_t>& raw, const char* what) {
  for (int y = 0; y < kHeight; y += 7)
    for (int x = 0; x < kWidth; x += 5)
      if (bmp.GetPixel(x, y) != ExpectedPixel(raw, x, y))
        Fail(std::string(what) + ": wrong pixel at " + std::to_string(x) + "," + std::to_string(y));
}

// Built once, checked once: both inflaters and both application paths must
// reproduce the picture before anything is timed.
const TSlideImage& Slide() {
  static const TSlideImage image = [] {
    TSlideImage s;
    s.Raw = tvbench::ScreenPixels24(tvbench::TScreenLayout{});
    s.Packed = tvw::Pack(s.Raw);
    if (s.Raw.size() != size_t(kWidth) * kHeight * 3) Fail("picture of the wrong size");
    if (InflateBlock(s.Packed.data(), s.Packed.size(), s.Raw.size()) != s.Raw) Fail("libdeflate result differs");
    std::vector<uint8_t> z(s.Raw.size());
    ZlibInflateInto(s.Packed.data(), s.Packed.size(), z.data(), z.size());
    if (z != s.Raw) Fail("zlib result differs");
    TGPBitmap a(kWidth, kHeight, PixelFormat32bppRGB), b(kWidth, kHeight, PixelFormat32bppRGB);
    if (!ApplyPacked24(a, kWidth, kHeight, s.Packed.data(), s.Packed.size())) Fail("slide bitmap lock failed");
    CheckBitmap(a, s.Raw, "ApplyPacked24");
    if (!ApplyPacked24Zlib(b, kWidth, kHeight, s.Packed.data(), s.Packed.size())) Fail("slide bitmap lock failed");
    CheckBitmap(b, s.Raw, "zlib application");
    return s;
  }();
  return image;
}

void ImageCounters(benchmark::State& state) {
  const TSlideImage& s = Slide();
  state.counters["packed_KiB"] = double(s.Packed.size()) / 1024.0;
  state.counters["pack_ratio"] = double(s.Raw.size()) / double(s.Packed.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.Raw.size()));
}

// ---- Inflating alone, into a buffer allocated once ----

void BM_Inflate_libdeflate(benchmark::State& state) {
  const TSlideImage& s = Slide();
  std::vector<uint8_t> out(s.Raw.size());
  for (auto _ : state) {
    InflateBlockInto(s.Packed.data(), s.Packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  ImageCounters(state);
}

void BM_Inflate_zlib(benchmark::State& state) {
  const TSlideImage& s = Slide();
  std::vector<uint8_t> out(s.Raw.size());
  for (auto _ : state) {
    ZlibInflateInto(s.Packed.data(), s.Packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  ImageCounters(state);
}

// ---- The whole application to the slide bitmap ----

void BM_ApplySlide_libdeflate(benchmark::State& state) {
  const TSlideImage& s = Slide();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  for (auto _ : state) {
    if (!ApplyPacked24(bmp, kWidth, kHeight, s.Packed.data(), s.Packed.size())) state.SkipWithError("lock failed");
    benchmark::ClobberMemory();
  }
  ImageCounters(state);
}

void BM_ApplySlide_zlib(benchmark::State& state) {
  const TSlideImage& s = Slide();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  for (auto _ : state) {
    if (!ApplyPacked24Zlib(bmp, kWidth, kHeight, s.Packed.data(), s.Packed.size())) state.SkipWithError("lock failed");
    benchmark::ClobberMemory();
  }
  ImageCounters(state);
}

// The lower bound of the current design: inflating straight into the locked
// 24-bit rows (their stride equals Width x 3 at 1920 pixels), with no
// decoded buffer of its own and no copy out of it.
void BM_ApplySlide_inflateIntoLock(benchmark::State& state) {
  const TSlideImage& s = Slide();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  for (auto _ : state) {
    TBitmapData data;
    if (bmp.LockBits(TGPRect{0, 0, kWidth, kHeight}, ImageLockModeWrite, PixelFormat24bppRGB, data) != Status::Ok ||
        size_t(data.Stride) != size_t(kWidth) * 3) {
      state.SkipWithError("lock failed or padded rows");
      break;
    }
    InflateBlockInto(s.Packed.data(), s.Packed.size(), data.Scan0, s.Raw.size());
    bmp.UnlockBits(data);
    benchmark::ClobberMemory();
  }
  CheckBitmap(bmp, s.Raw, "inflating into the lock");
  ImageCounters(state);
}

// The 24-bit write alone (lock, one copy, conversion on unlock), for
// splitting the application into inflating and writing.
void BM_SlideBitmapWriteOnly(benchmark::State& state) {
  const TSlideImage& s = Slide();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  for (auto _ : state) {
    TBitmapData data;
    if (bmp.LockBits(TGPRect{0, 0, kWidth, kHeight}, ImageLockModeWrite, PixelFormat24bppRGB, data) != Status::Ok) {
      state.SkipWithError("lock failed");
      break;
    }
    std::memcpy(data.Scan0, s.Raw.data(), s.Raw.size());
    bmp.UnlockBits(data);
    benchmark::ClobberMemory();
  }
  ImageCounters(state);
}

// The 24-to-32-bit conversion alone, straight into the bitmap's rows: what
// the write costs without the lock's own buffer.
void BM_SlideBitmapConvertOnly(benchmark::State& state) {
  const TSlideImage& s = Slide();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* src = s.Raw.data() + size_t(y) * kWidth * 3;
      uint32_t* dst = reinterpret_cast<uint32_t*>(bmp.Image().scanLine(y));
      for (int x = 0; x < kWidth; ++x, src += 3)
        dst[x] = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
    }
    benchmark::ClobberMemory();
  }
  CheckBitmap(bmp, s.Raw, "conversion");
  ImageCounters(state);
}

// ---- Interleaved ratios ----
// Each iteration runs both inflaters, alternating which goes first, so that
// the ratio is taken under the same load of a shared machine.

template <class FLibdeflate, class FZlib>
void RunInterleaved(benchmark::State& state, FLibdeflate libdeflate, FZlib zlib) {
  using Clock = std::chrono::steady_clock;
  Clock::duration tLibdeflate{}, tZlib{};
  bool bZlibFirst = false;
  for (auto _ : state) {
    if (bZlibFirst) {
      const auto t0 = Clock::now();
      zlib();
      const auto t1 = Clock::now();
      libdeflate();
      tZlib += t1 - t0;
      tLibdeflate += Clock::now() - t1;
    } else {
      const auto t0 = Clock::now();
      libdeflate();
      const auto t1 = Clock::now();
      zlib();
      tLibdeflate += t1 - t0;
      tZlib += Clock::now() - t1;
    }
    bZlibFirst = !bZlibFirst;
  }
  const double n = double(state.iterations());
  const double msLibdeflate = std::chrono::duration<double, std::milli>(tLibdeflate).count() / n;
  const double msZlib = std::chrono::duration<double, std::milli>(tZlib).count() / n;
  state.counters["libdeflate_ms"] = msLibdeflate;
  state.counters["zlib_ms"] = msZlib;
  state.counters["zlib_over_libdeflate"] = msZlib / msLibdeflate;
}

void BM_Ratio_inflate(benchmark::State& state) {
  const TSlideImage& s = Slide();
  std::vector<uint8_t> out(s.Raw.size());
  RunInterleaved(
      state, [&] { InflateBlockInto(s.Packed.data(), s.Packed.size(), out.data(), out.size()); benchmark::ClobberMemory(); },
      [&] { ZlibInflateInto(s.Packed.data(), s.Packed.size(), out.data(), out.size()); benchmark::ClobberMemory(); });
}

void BM_Ratio_applySlide(benchmark::State& state) {
  const TSlideImage& s = Slide();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  RunInterleaved(
      state, [&] { ApplyPacked24(bmp, kWidth, kHeight, s.Packed.data(), s.Packed.size()); benchmark::ClobberMemory(); },
      [&] { ApplyPacked24Zlib(bmp, kWidth, kHeight, s.Packed.data(), s.Packed.size()); benchmark::ClobberMemory(); });
}

// Short runs: a few seconds for the whole program.
constexpr double kMinTime = 0.2;

BENCHMARK(BM_Inflate_libdeflate)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_Inflate_zlib)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_ApplySlide_libdeflate)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_ApplySlide_zlib)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_ApplySlide_inflateIntoLock)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_SlideBitmapWriteOnly)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_SlideBitmapConvertOnly)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_Ratio_inflate)->Unit(benchmark::kMillisecond)->MinTime(0.4);
BENCHMARK(BM_Ratio_applySlide)->Unit(benchmark::kMillisecond)->MinTime(0.4);

}  // namespace

BENCHMARK_MAIN();
