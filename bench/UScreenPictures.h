// Screen-like test pictures for the benchmarks: a desktop with a window,
// lines of text-like glyphs, toolbar icons and a photo with noise, so that
// the packed blocks compress like real recordings rather than like a solid
// colour.
#pragma once

#include <cstdint>
#include <vector>

namespace tvbench {

struct TScreenLayout {
  int Width = 1920;
  int Height = 1080;
  // Varies the text, the icons and the noise, so that slides differ.
  uint32_t Seed = 1;
  // The photo inside the window, in pixels; its noise is what compresses
  // worst, so its size steers the packed size.
  int PhotoWidth = 480;
  int PhotoHeight = 300;
  // Noise amplitude of the photo (0-255); 255 is pure noise.
  int PhotoNoise = 48;
};

// Raw 24-bit slide pixels: blue, green, red, Width x 3 bytes a row, top row
// first, no padding.
std::vector<uint8_t> ScreenPixels24(const TScreenLayout& layout);

}  // namespace tvbench
