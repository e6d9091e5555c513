// Inflating packed image blocks and the size check that guards every decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/UErrors.h"
#include "common/UInflate.h"
#include "tools/UMovieWriter.h"

namespace {

using tvw::Bytes;

// Bytes that do not repeat in a short cycle, so that a shifted or partly
// zeroed result cannot match by accident.
Bytes Pattern(size_t n, uint32_t seed = 1) {
  Bytes b(n);
  uint32_t s = seed;
  for (uint8_t& v : b) {
    s = s * 1664525u + 1013904223u;
    v = uint8_t(s >> 24);
  }
  return b;
}

Bytes Inflate(const Bytes& packed, size_t decodedSize) {
  return InflateBlock(packed.data(), packed.size(), decodedSize);
}

}  // namespace

// The result always has exactly the asked size: longer data is cut, shorter
// data is followed by zeros.
TEST(Inflate, ResultHasExactlyTheDecodedSize) {
  const Bytes raw = Pattern(1000);
  const Bytes packed = tvw::Pack(raw);
  for (size_t size : {size_t(1000), size_t(999), size_t(600), size_t(1), size_t(1001), size_t(1500), size_t(4096)}) {
    Bytes expected(size, 0);
    std::copy_n(raw.begin(), std::min(size, raw.size()), expected.begin());
    EXPECT_EQ(Inflate(packed, size), expected) << "decoded size " << size;
  }
}

// A large stream spans many deflate blocks; cutting it in the middle of one
// must still give the leading bytes exactly.
TEST(Inflate, CutsALongMultiBlockStream) {
  const Bytes raw = Pattern(300000, 7);
  const Bytes packed = tvw::Pack(raw);
  for (size_t size : {size_t(1), size_t(65537), size_t(150003), size_t(299999)}) {
    const Bytes out = Inflate(packed, size);
    ASSERT_EQ(out.size(), size);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), raw.begin())) << "decoded size " << size;
  }
  // Highly compressible data: a tiny block that decodes to a megabyte.
  const Bytes zeros(1 << 20, 0x5A);
  const Bytes small = Inflate(tvw::Pack(zeros), 10);
  EXPECT_EQ(small, Bytes(10, 0x5A));
}

TEST(Inflate, NothingToDecode) {
  // A valid block of no data gives zeros of the asked size.
  EXPECT_EQ(Inflate(tvw::Pack({}), 16), Bytes(16, 0));
  EXPECT_TRUE(Inflate(tvw::Pack({}), 0).empty());
  // A picture of no bytes takes nothing from a block that holds some.
  EXPECT_TRUE(Inflate(tvw::Pack(Pattern(100)), 0).empty());
}

TEST(Inflate, IntoCallerBufferZeroesTheRestAndReportsTheCount) {
  const Bytes raw = Pattern(100, 3);
  const Bytes packed = tvw::Pack(raw);

  Bytes buf(150, 0xCC);
  EXPECT_EQ(InflateBlockInto(packed.data(), packed.size(), buf.data(), buf.size()), 100u);
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), buf.begin()));
  EXPECT_EQ(Bytes(buf.begin() + 100, buf.end()), Bytes(50, 0));

  Bytes cut(40 + 8, 0xCC);  // eight guard bytes after the 40 asked for
  EXPECT_EQ(InflateBlockInto(packed.data(), packed.size(), cut.data(), 40), 40u);
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 40, cut.begin()));
  EXPECT_EQ(Bytes(cut.begin() + 40, cut.end()), Bytes(8, 0xCC));
}

TEST(Inflate, DamagedBlocksRaiseImageError) {
  const Bytes raw = Pattern(5000, 11);
  const Bytes good = tvw::Pack(raw);
  ASSERT_EQ(good[0], 0x78);
  ASSERT_EQ(good[1], 0x9C);

  struct Case {
    std::string Name;
    Bytes Packed;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not zlib at all", Bytes{'n', 'o', 't', ' ', 'z', 'l', 'i', 'b', '!', '!'}});
  cases.push_back({"header only", Bytes(good.begin(), good.begin() + 2)});
  cases.push_back({"cut in half", Bytes(good.begin(), good.begin() + good.size() / 2)});
  cases.push_back({"missing checksum", Bytes(good.begin(), good.end() - 4)});
  Bytes badSum = good;
  badSum.back() ^= 0x01;
  cases.push_back({"wrong checksum", badSum});
  Bytes badCheck = good;
  badCheck[1] = 0x9D;  // header check bits no longer divide by 31
  cases.push_back({"wrong header check", badCheck});
  Bytes badMethod = good;
  badMethod[0] = 0x79;  // compression method 9 does not exist
  cases.push_back({"unknown method", badMethod});
  cases.push_back({"raw deflate without the zlib wrapper", Bytes(good.begin() + 2, good.end() - 4)});
  Bytes reservedBlock = good;
  reservedBlock[2] = 0x07;  // final block of the reserved type 3
  cases.push_back({"reserved block type", reservedBlock});

  for (const Case& c : cases) {
    for (size_t size : {raw.size(), raw.size() + 100}) {
      EXPECT_THROW(Inflate(c.Packed, size), EImageError) << c.Name << ", decoded size " << size;
      Bytes buf(size);
      EXPECT_THROW(InflateBlockInto(c.Packed.data(), c.Packed.size(), buf.data(), buf.size()), EImageError)
          << c.Name << ", decoded size " << size;
    }
  }
}

TEST(Inflate, CheckedImageBytesAcceptsPlausiblePictures) {
  struct Case {
    int64_t W, H;
    int Bpp;
    size_t Bytes;
  };
  const Case cases[] = {
      {0, 0, 4, 0},
      {0, 70000, 4, 0},
      {32, 32, 4, 4096},
      {1231, 7, 3, 25851},
      {1920, 1080, 3, 6220800},
      {1920, 1080, 4, 8294400},
      // Exactly the limit is still accepted.
      {8192, 8192, 4, size_t(kMaxDecodedImageBytes)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckedImageBytes(c.W, c.H, c.Bpp), c.Bytes) << c.W << " x " << c.H << " x " << c.Bpp;
}

// Sizes come straight from the movie; a hostile or damaged one must be refused
// before anything is allocated for it.
TEST(Inflate, CheckedImageBytesRefusesHostileSizes) {
  struct Case {
    int64_t W, H;
    int Bpp;
  };
  constexpr int64_t kBig32 = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {65535, 65535, 4},
      {65535, 65535, 3},
      {8192, 8193, 4},
      {kBig32, kBig32, 4},
      {kBig32, 1, 4},
      {-1, 10, 4},
      {10, -1, 4},
      {-1, -1, 4},
      {std::numeric_limits<int32_t>::min(), 1, 4},
      // Products that wrap around 64 bits must not come out small.
      {int64_t(1) << 32, int64_t(1) << 32, 4},
      {int64_t(1) << 62, 4, 4},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 4},
  };
  for (const Case& c : cases)
    EXPECT_THROW(CheckedImageBytes(c.W, c.H, c.Bpp), EImageError) << c.W << " x " << c.H << " x " << c.Bpp;
}
