// Feeds arbitrary bytes to the loader as a movie file, then exercises what a
// player does with what was loaded: the description, blocks read back from
// the file, slide and object pictures decoded.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <string>

#include "common/UErrors.h"
#include "common/UPackedImage.h"
#include "objects/UMovieObjDecoration.h"
#include "tools/UMovieInfo.h"

namespace {

void Exercise(TLoadedMovie& loaded) {
  (void)MovieInfoJson(loaded);
  TMovie* movie = loaded.Movie.get();
  if (!movie) return;
  // A slide bitmap as the canvas would hold it, when the size is sane.
  const int32_t w = int32_t(movie->Width()), h = int32_t(movie->Height());
  TGPBitmap slideBmp(w > 0 && w <= 512 ? w : 1, h > 0 && h <= 512 ? h : 1, PixelFormat32bppRGB);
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
    auto loaded = LoadMovieFile(path);
    Exercise(*loaded);
  } catch (const EReadError&) {
  } catch (const EImageError&) {
  } catch (const EFOpenError&) {
  }
  close(fd);
  return 0;
}
