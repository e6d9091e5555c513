// Feeds arbitrary bytes to the Flash control's renderer: the display list,
// every character kind, pictures and video, drawn small so that each run is
// quick.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/UOffscreenApp.h"
#include "swf/USwfPlayer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartOffscreenApp(*argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSwfLimits limits;
  limits.MaxDecompressedSize = size_t(16) << 20;
  TSwfPlayer player;
  try {
    player.Load(data, size, limits);
  } catch (const ESwfError&) {
    return 0;
  }
  const int32_t last = player.TotalFrames() - 1;
  // Forwards to the end, back to the start, and one step: every path
  // through the display list.
  for (int32_t frame : {last, 0, 1}) {
    player.GotoFrame(frame);
    (void)player.Render(40, 30);
  }
  (void)player.Warnings();
  return 0;
}
