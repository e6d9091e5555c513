// Feeds arbitrary bytes to the SWF reader: header, decompression and the tag
// stream at every nesting level.
#include <cstddef>
#include <cstdint>

#include "swf/USwfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSwfLimits limits;
  limits.MaxDecompressedSize = size_t(16) << 20;  // keeps each run quick
  try {
    const TSwfMovie movie = TSwfMovie::Read(data, size, limits);
    (void)movie.TotalFrames();
  } catch (const ESwfError&) {
  }
  return 0;
}
