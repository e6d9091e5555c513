// Pixel comparisons for the drawing and packed-image tests: colours print as
// 0xAARRGGBB, and blended results may differ from the exact value by a small
// per-channel tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tvtest {

inline std::string Hex(uint32_t argb) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08X", argb);
  return s;
}

// Every channel (alpha, red, green, blue) within `tolerance` of the expected one.
inline ::testing::AssertionResult ColorNear(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((actual >> shift) & 0xFF);
    const int e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance)
      return ::testing::AssertionFailure() << Hex(actual) << " is not within " << tolerance << " of " << Hex(expected);
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ColorIs(uint32_t actual, uint32_t expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Hex(actual) << " instead of " << Hex(expected);
}

}  // namespace tvtest
