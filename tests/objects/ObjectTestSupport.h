// Helpers of the slide-object tests: pictures built pixel by pixel, a movie
// with cursors and a slide for the animated pointer, composing an object into
// a frame, and pixel masks that print as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/UGdiPlus.h"
#include "model/UMovie.h"
#include "model/UMovieCursor.h"
#include "model/UMovieSlide.h"
#include "objects/UMovieObjDecoration.h"
#include "tests/support/PixelAsserts.h"
#include "tools/UMovieWriter.h"

namespace tvobj {

inline uint8_t Alpha(uint32_t argb) { return uint8_t(argb >> 24); }

using tvtest::ColorNear;
using tvtest::Hex;

// A packed w x h picture whose pixel (x, y) is argb(x, y) (0xAARRGGBB).
inline std::vector<uint8_t> PackedPicture(int w, int h, const std::function<uint32_t(int, int)>& argb) {
  std::vector<uint8_t> raw;
  raw.reserve(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = argb(x, y);
      raw.push_back(uint8_t(c));
      raw.push_back(uint8_t(c >> 8));
      raw.push_back(uint8_t(c >> 16));
      raw.push_back(uint8_t(c >> 24));
    }
  return tvw::Pack(raw);
}

// One character a pixel, rows ending in a newline.
inline std::string Mask(const TGPBitmap& bmp, const std::function<char(uint32_t)>& classify) {
  std::string s;
  for (int32_t y = 0; y < bmp.GetHeight(); ++y) {
    for (int32_t x = 0; x < bmp.GetWidth(); ++x) s += classify(bmp.GetPixel(x, y));
    s += '\n';
  }
  return s;
}

inline std::string MaskOf(int32_t w, int32_t h, const std::function<char(int32_t, int32_t)>& expected) {
  std::string s;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) s += expected(x, y);
    s += '\n';
  }
  return s;
}

// Shows the object once on a transparent frame of w x h with the offset.
inline std::unique_ptr<TGPBitmap> Compose(TMovieObjDecoration& obj, int32_t w, int32_t h, int32_t nOffsetX = 0,
                                          int32_t nOffsetY = 0) {
  auto frame = std::make_unique<TGPBitmap>(w, h, PixelFormat32bppARGB);
  TGPGraphics g(*frame);
  obj.Show(g, nOffsetX, nOffsetY);
  return frame;
}

inline bool SameImage(const TGPBitmap& a, const TGPBitmap& b) { return a.Image() == b.Image(); }

}  // namespace tvobj
