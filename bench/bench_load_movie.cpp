// Loading a large movie: 200 slides of 1024x768 in a file over 40 MiB, so
// that the loader holds only small blocks in memory and leaves every slide
// image (each packed to more than 128 KiB) in the file. The movie is written
// once into a temporary file; the benchmarks then time LoadMovieFile and a
// slide change that reads its image from the file.
//
// Counters of BM_LoadMovie: bytes the loader read from the file, the file
// size and their ratio, the bytes of the file that loading has to read (all
// but the blocks left in the file) and how many bytes of the blocks left in
// the file were read anyway. The last should be 0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/UScreenPictures.h"
#include "common/UGdiPlus.h"
#include "common/UPackedImage.h"
#include "model/UMovie.h"
#include "model/UMovieSlide.h"
#include "tools/UMovieInfo.h"
#include "tools/UMovieWriter.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSlides = 200;
constexpr int kDistinctPictures = 20;
// Above this the loader leaves large blocks in the file.
constexpr uint64_t kInMemoryFileLimit = 0x2800000;
// Slide images packed larger than this are left in the file.
constexpr int64_t kSlideImageLimit = 0x20000;

[[noreturn]] void Fail(const std::string& s) {
  std::fprintf(stderr, "bench_load_movie: %s\n", s.c_str());
  std::exit(1);
}

tvbench::TScreenLayout SlideLayout(int i) {
  tvbench::TScreenLayout l;
  l.Width = kWidth;
  l.Height = kHeight;
  l.Seed = uint32_t(1000 + i);
  // A photo with coarse grain keeps each packed image well above the limit.
  l.PhotoWidth = 300;
  l.PhotoHeight = 260;
  l.PhotoNoise = 64;
  return l;
}

struct TMovieFile {
  std::string Path;
  uint64_t FileSize = 0;
  uint64_t LeftInFileBytes = 0;  // packed slide images the loader must skip
  int LeftInFileBlocks = 0;
  int64_t SmallestImage = 0;
  std::vector<uint8_t> FirstSlidePixels;

  ~TMovieFile() {
    if (!Path.empty()) {
      std::error_code ec;
      std::filesystem::remove(Path, ec);
    }
  }
};

TMovieFile& Movie() {
  static TMovieFile file = [] {
    TMovieFile f;
    f.Path = (std::filesystem::temp_directory_path() / ("tutorvane-bench-" + std::to_string(::getpid()) + ".udm")).string();

    tvw::WHeader header;
    header.Width = kWidth;
    header.Height = kHeight;
    header.ColorBk = 0x203040;
    tvw::TMovieWriter writer(header);
    writer.AddScoringTexts(std::nullopt);
    tvw::WCursor arrow;
    arrow.Width = arrow.Height = 32;
    arrow.Packed = tvw::Pack(tvw::SolidPixels32(32, 32, 0xFF000000));
    writer.AddCursors({arrow});

    // Packing takes most of the set-up time, so the slides take turns with
    // a smaller set of pictures; the loader sees 200 blocks all the same.
    std::vector<tvw::Bytes> pictures;
    for (int i = 0; i < kDistinctPictures; ++i) {
      std::vector<uint8_t> pixels = tvbench::ScreenPixels24(SlideLayout(i));
      pictures.push_back(tvw::Pack(pixels));
      if (i == 0) f.FirstSlidePixels = std::move(pixels);
    }
    f.SmallestImage = INT64_MAX;
    for (int i = 0; i < kSlides; ++i) {
      tvw::WSlide slide;
      slide.Kind = MSK_PackedImage;
      slide.Image = pictures[size_t(i % kDistinctPictures)];
      const int64_t n = int64_t(slide.Image.size());
      f.SmallestImage = std::min(f.SmallestImage, n);
      if (n > kSlideImageLimit) {
        f.LeftInFileBytes += uint64_t(n);
        ++f.LeftInFileBlocks;
      }
      slide.CountFrames = 90;
      slide.CursorIndex = 0;
      slide.CursorPosX = int16_t(100 + i);
      slide.CursorPosY = int16_t(200 + i);
      for (int k = 0; k < 24; ++k) slide.CursorPath.emplace_back(int16_t(100 + i + 20 * k), int16_t(200 + i + 9 * k));
      slide.MouseClickType = 1;
      writer.AddSlide(slide);
    }
    writer.WriteFile(f.Path);
    f.FileSize = std::filesystem::file_size(f.Path);
    std::string problem;
    if (f.FileSize <= kInMemoryFileLimit) problem = "the movie is not larger than 40 MiB: " + std::to_string(f.FileSize);
    else if (f.LeftInFileBlocks != kSlides)
      problem = "a slide image packs to 128 KiB or less (smallest " + std::to_string(f.SmallestImage) + " bytes)";
    if (!problem.empty()) {
      std::error_code ec;
      std::filesystem::remove(f.Path, ec);
      Fail(problem);
    }
    return f;
  }();
  return file;
}

// Loads the movie and checks that it came out whole, with every slide image
// left in the file.
std::unique_ptr<TLoadedMovie> LoadChecked(const TMovieFile& f) {
  std::unique_ptr<TLoadedMovie> loaded = LoadMovieFile(f.Path);
  if (!loaded->Movie || loaded->Movie->SlidesCount() != kSlides)
    Fail("the movie did not load with " + std::to_string(kSlides) + " slides");
  return loaded;
}

void CheckLeftInFile(const TLoadedMovie& loaded) {
  for (const auto& s : loaded.Movie->ListSlides())
    if (s->PosDataPacked() < 0 || !s->DataPacked().empty()) Fail("a large slide image was held in memory");
}

struct TLoadFigures {
  uint64_t BytesRead = 0;
};
TLoadFigures gLoadFigures;

void BM_LoadMovie(benchmark::State& state) {
  const TMovieFile& f = Movie();
  CheckLeftInFile(*LoadChecked(f));
  uint64_t bytesRead = 0;
  for (auto _ : state) {
    std::unique_ptr<TLoadedMovie> loaded = LoadMovieFile(f.Path);
    bytesRead = loaded->Loader->BytesReadFromFile();
    benchmark::DoNotOptimize(loaded.get());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  const uint64_t mustRead = f.FileSize - f.LeftInFileBytes;
  using benchmark::Counter;
  state.counters["bytes_read"] = Counter(double(bytesRead), Counter::kDefaults, Counter::kIs1024);
  state.counters["file_size"] = Counter(double(f.FileSize), Counter::kDefaults, Counter::kIs1024);
  state.counters["read_over_file"] = double(bytesRead) / double(f.FileSize);
  state.counters["must_read"] = Counter(double(mustRead), Counter::kDefaults, Counter::kIs1024);
  state.counters["skipped_blocks_read"] =
      Counter(double(bytesRead > mustRead ? bytesRead - mustRead : 0), Counter::kDefaults, Counter::kIs1024);
  gLoadFigures.BytesRead = bytesRead;
}

// A slide change in a large movie: read the packed image from the file, then
// inflate it into the slide bitmap. Walks through all slides in turn.
void BM_SlideChangeFromFile(benchmark::State& state) {
  const TMovieFile& f = Movie();
  std::unique_ptr<TLoadedMovie> loaded = LoadChecked(f);
  CheckLeftInFile(*loaded);
  const auto& slides = loaded->Movie->ListSlides();
  TGPBitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);

  // The first slide must decode to the picture that was written.
  {
    const TMovieSlide& s = *slides[0];
    const std::vector<uint8_t> packed = loaded->Loader->LoadBuffer(s.PosDataPacked(), s.SizeDataPacked());
    ApplyPacked24(bmp, kWidth, kHeight, packed.data(), packed.size());
    for (int y = 0; y < kHeight; y += 3)
      for (int x = 0; x < kWidth; x += 3) {
        const uint8_t* p = &f.FirstSlidePixels[(size_t(y) * kWidth + size_t(x)) * 3];
        if (bmp.GetPixel(x, y) != (0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]))
          Fail("a slide read from the file decodes to other pixels");
      }
  }

  size_t next = 0;
  uint64_t packedBytes = 0;
  for (auto _ : state) {
    const TMovieSlide& s = *slides[next];
    next = (next + 1) % slides.size();
    const std::vector<uint8_t> packed = loaded->Loader->LoadBuffer(s.PosDataPacked(), s.SizeDataPacked());
    if (!ApplyPacked24(bmp, kWidth, kHeight, packed.data(), packed.size())) state.SkipWithError("lock failed");
    packedBytes += packed.size();
    benchmark::ClobberMemory();
  }
  state.counters["packed_KiB_per_slide"] = double(packedBytes) / double(state.iterations()) / 1024.0;
}

BENCHMARK(BM_LoadMovie)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SlideChangeFromFile)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const size_t ran = benchmark::RunSpecifiedBenchmarks();
  if (ran > 0 && gLoadFigures.BytesRead > 0) {
    const TMovieFile& f = Movie();
    const uint64_t mustRead = f.FileSize - f.LeftInFileBytes;
    std::printf(
        "\nMovie: %d slides of %dx%d, file %llu bytes; %d slide images (%llu bytes, smallest %lld) left in the file.\n"
        "Loading read %llu bytes = %.3f of the file; it had to read %llu bytes, so %llu bytes of blocks left in "
        "the file were read anyway.\n",
        kSlides, kWidth, kHeight, (unsigned long long)f.FileSize, f.LeftInFileBlocks,
        (unsigned long long)f.LeftInFileBytes, (long long)f.SmallestImage, (unsigned long long)gLoadFigures.BytesRead,
        double(gLoadFigures.BytesRead) / double(f.FileSize), (unsigned long long)mustRead,
        (unsigned long long)(gLoadFigures.BytesRead > mustRead ? gLoadFigures.BytesRead - mustRead : 0));
  }
  benchmark::Shutdown();
  return 0;
}
