// Feeds arbitrary bytes to the loader as a movie file, then exercises what a
// player does with what was loaded: the description, blocks read back from
// the file, slide and object pictures decoded.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "common/UErrors.h"
#include "common/UPackedImage.h"
#include "objects/UMovieObjDecoration.h"
#include "tools/UMovieInfo.h"

namespace {

// The budget of each run's decoded pictures: the one of the player would let
// every run zero-fill up to 256 MiB of pictures that a few bytes declare,
// which finds nothing a smaller budget does not and costs milliseconds of
// page faults a run. A loader that ignored its budget still passes the RSS
// limit of fuzz/run.sh at once.
constexpr uint64_t kFuzzPictureBudget = uint64_t(16) << 20;

// A slide bitmap as the canvas would hold it, kept from run to run while the
// size stays: a fresh one would be zero-filled every time.
TGPBitmap& SlideBitmap(int32_t w, int32_t h) {
  static std::unique_ptr<TGPBitmap> bitmap;
  if (!bitmap || bitmap->GetWidth() != w || bitmap->GetHeight() != h)
    bitmap = std::make_unique<TGPBitmap>(w, h, PixelFormat32bppRGB);
  return *bitmap;
}

void Exercise(TLoadedMovie& loaded) {
  (void)MovieInfoJson(loaded);
  TMovie* movie = loaded.Movie.get();
  if (!movie) return;
  // The slide pictures are decoded when the size is sane.
  const int32_t w = int32_t(movie->Width()), h = int32_t(movie->Height());
  TGPBitmap& slideBmp = SlideBitmap(w > 0 && w <= 512 ? w : 1, h > 0 && h <= 512 ? h : 1);
  for (const auto& slide : movie->ListSlides()) {
    if (slide->Kind() != 1) continue;
    try {
      std::vector<uint8_t> packed = slide->DataPacked();
      if (slide->PosDataPacked() >= 0) packed = loaded.Loader->LoadBuffer(slide->PosDataPacked(), slide->SizeDataPacked());
      if (w <= 512 && h <= 512) ApplyPacked24(slideBmp, w, h, packed.data(), packed.size());
    } catch (const EReadError&) {
    } catch (const EImageError&) {
    }
    for (const auto& obj : slide->ListObjects()) {
      if (obj->Width() > 256 || obj->Height() > 256) continue;  // keeps each run quick
      obj->Activate(kTargetSlide);
      obj->Deactivate();
    }
  }
  uint8_t buf[256];
  loaded.Loader->LoadDataIntoBuffer(int64_t(loaded.Loader->DataSize() % 4096), sizeof buf, buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("movie", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    auto loaded = LoadMovieFile(path, kFuzzPictureBudget);
    Exercise(*loaded);
  } catch (const EReadError&) {
  } catch (const EImageError&) {
  } catch (const EFOpenError&) {
  }
  close(fd);
  return 0;
}
