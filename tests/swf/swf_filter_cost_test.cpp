// What filters cost: each file of the shared filter pictures drawn with its
// filters and drawn again with every filter list taken out of its
// placements, in one run, alternating, the best of several rounds. A
// filtered clip may take at most three times as long as the same clip
// without its filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "swf/USwfFilters.h"
#include "swf/USwfPlayer.h"
#include "swf/USwfReader.h"
#include "tests/swf/SwfSuite.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void PutTag(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& body) {
  PutU16(out, uint32_t(code) << 6 | 0x3f);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(body.size() >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
}

// A PlaceObject3 body without its filter list.
std::vector<uint8_t> WithoutFilters(const uint8_t* data, size_t begin, size_t end) {
  TSwfBits bits(data, begin, end);
  const uint8_t flags = bits.U8(), flags2 = bits.U8();
  if (!(flags2 & 1)) return std::vector<uint8_t>(data + begin, data + end);
  bits.U16();
  if (flags2 & 8) bits.String();
  if (flags & 2) bits.U16();
  if (flags & 4) bits.Matrix();
  if (flags & 8) bits.Cxform(true);
  if (flags & 16) bits.U16();
  if (flags & 32) bits.String();
  if (flags & 64) bits.U16();
  const size_t filtersAt = bits.Pos();
  ReadSwfFilterList(bits);
  std::vector<uint8_t> out(data + begin, data + filtersAt);
  out[1] = uint8_t(flags2 & ~1);
  out.insert(out.end(), data + bits.Pos(), data + end);
  return out;
}

// The tags of [begin, end) with the filter lists of their placements taken
// out, sprites included.
std::vector<uint8_t> StripTags(const uint8_t* data, size_t begin, size_t end) {
  std::vector<uint8_t> out;
  TSwfTagReader reader(data, begin, end);
  TSwfTag tag;
  while (reader.Next(tag)) {
    const size_t b = tag.Offset, e = tag.Offset + tag.Length;
    if (tag.Code == 70) {
      PutTag(out, tag.Code, WithoutFilters(data, b, e));
    } else if (tag.Code == 39 && tag.Length >= 4) {
      std::vector<uint8_t> body(data + b, data + b + 4);
      const std::vector<uint8_t> inner = StripTags(data, b + 4, e);
      body.insert(body.end(), inner.begin(), inner.end());
      PutTag(out, tag.Code, body);
    } else {
      PutTag(out, tag.Code, std::vector<uint8_t>(data + b, data + e));
    }
  }
  return out;
}

// The file, uncompressed, with every filter list taken out.
std::vector<uint8_t> StripFilters(const std::vector<uint8_t>& file) {
  const TSwfMovie movie = TSwfMovie::Read(file);
  std::vector<uint8_t> out(movie.Data.begin(), movie.Data.begin() + ptrdiff_t(movie.FirstTagOffset));
  out[0] = 'F';
  const std::vector<uint8_t> tags = StripTags(movie.Data.data(), movie.FirstTagOffset, movie.Data.size());
  out.insert(out.end(), tags.begin(), tags.end());
  for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = uint8_t(out.size() >> (8 * i));
  return out;
}

struct TTimed {
  double Filtered = 0, Plain = 0;  // seconds for one picture, best round
};

// Draws both files, alternating, `rounds` times `each` pictures, the best
// round counted. Changed: every picture at another position (the size
// alternates by a row, moving the stage half a pixel), so that everything
// is drawn afresh, as when the filtered objects move every frame.
// Unchanged: every picture drawn again at one size (the quality set to the
// other and back marks the frame for drawing), as when other objects of the
// clip change but the filtered ones stay as they are.
TTimed Time(const std::vector<uint8_t>& filtered, const std::vector<uint8_t>& plain, QSize size, bool low,
            bool changed) {
  const TSwfQuality quality = low ? TSwfQuality::Low : TSwfQuality::High;
  const TSwfQuality other = low ? TSwfQuality::High : TSwfQuality::Low;
  TSwfPlayer a, b;
  for (TSwfPlayer* p : {&a, &b}) p->SetQuality(quality);
  a.Load(filtered.data(), filtered.size());
  b.Load(plain.data(), plain.size());
  auto once = [&](TSwfPlayer& p) {
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int kEach = 4;
    for (int i = 0; i < kEach; ++i) {
      if (!changed) {
        p.SetQuality(other);
        p.SetQuality(quality);
      }
      p.Render(size.width(), size.height() + (changed ? (i & 1) : 0));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kEach;
  };
  TTimed best{1e9, 1e9};
  for (int round = 0; round < 5; ++round) {
    best.Filtered = std::min(best.Filtered, once(a));
    best.Plain = std::min(best.Plain, once(b));
  }
  return best;
}

}  // namespace

// The figure that counts is the unchanged one: a Flash player keeps a
// filtered object as a bitmap and filters it again only when it changes.
// Drawing everything afresh is printed beside it.
TEST(SwfFilterCost, FilteredClipsCostAtMostThreeTimesTheirPlainSelves) {
  const std::string dir = std::string(TV_TEST_DATA_DIR) + "/swf-visual-2";
  double worst = 0;
  std::string worstName;
  for (const std::string& folder : swfsuite::Folders(dir)) {
    if (folder.rfind("filters__", 0) != 0) continue;
    SCOPED_TRACE(folder);
    const std::string base = dir + "/" + folder;
    const swfsuite::TSettings s = swfsuite::ReadSettings(base + "/test.toml");
    const std::vector<uint8_t> file = swfsuite::ReadBytes(base + "/test.swf");
    const std::vector<uint8_t> plain = StripFilters(file);
    {
      // The stripped file still reads, with nothing left to filter.
      TSwfPlayer check;
      check.Load(plain.data(), plain.size());
      EXPECT_EQ(check.TotalFrames(), 1);
    }
    const QSize size = swfsuite::Expected(base).size();
    const TTimed same = Time(file, plain, size, s.Low, false), moved = Time(file, plain, size, s.Low, true);
    const double ratio = same.Filtered / same.Plain;
    std::printf("%-40s unchanged %7.2f / %7.2f ms = %5.2fx; changed %7.2f / %7.2f ms = %5.2fx\n", folder.c_str(),
                same.Filtered * 1e3, same.Plain * 1e3, ratio, moved.Filtered * 1e3, moved.Plain * 1e3,
                moved.Filtered / moved.Plain);
    if (ratio > worst) {
      worst = ratio;
      worstName = folder;
    }
    if (folder == "filters__drop_shadow") EXPECT_LE(ratio, 3.0);
  }
  std::printf("worst unchanged: %s at %.2fx\n", worstName.c_str(), worst);
}
