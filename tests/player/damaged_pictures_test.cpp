// A slide picture whose packed data does not decode: the slide plays on
// without it, and the player says once for each such slide, for the learner,
// which slide's picture is damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;

namespace {

constexpr uint16_t kW = 40, kH = 30;

// Slides of three frames each in the colours given, the last going back to
// the first; the pictures of the slides marked damaged have one bit of their
// checksum flipped.
tvw::TMovieWriter LoopOfSlides(const std::vector<uint32_t>& colours, const std::vector<bool>& damaged) {
  tvw::WHeader header;
  header.Width = kW, header.Height = kH;
  tvw::TMovieWriter m(header);
  for (size_t i = 0; i < colours.size(); ++i) {
    tvw::WSlide s;
    s.CountFrames = 3;
    s.Kind = MSK_PackedImage;
    s.Image = tvw::PackedSolid24(kW, kH, colours[i]);
    if (damaged[i]) s.Image.back() ^= 0x01;
    s.Event.Action = MEA_GoToSlide;
    s.Event.SlideIndex = int32_t((i + 1) % colours.size());
    m.AddSlide(s);
  }
  return m;
}

struct Said {
  int32_t Slide;
  std::string Text;
};

std::vector<Said> LearnerWarnings(const PlayerSession& s) {
  std::vector<Said> out;
  for (const auto& n : s.Notices) {
    if (n.N.Type != TPlayerNotice::Kind::Warning) continue;
    EXPECT_TRUE(n.N.ForLearner) << n.N.Text;
    out.push_back({n.N.Slide, n.N.Text});
  }
  return out;
}

}  // namespace

TEST(DamagedPictures, EachDamagedSlideIsSaidOnceAndTheOthersShow) {
  PlayerSession s(LoopOfSlides({0xFF0000, 0x00FF00, 0x0000FF}, {true, false, true}));
  ASSERT_EQ(s.Problem, "");
  // Three rounds of the loop: every slide starts three times.
  bool bGreenSeen = false;
  for (int t = 0; t < 3 * 3 * 4; ++t) {
    s.Run(1);
    if (s.P().IndexSlideActive() == 1) bGreenSeen |= (s.Pixel(kW / 2, kH / 2) & 0xFFFFFF) == 0x00FF00;
  }
  EXPECT_TRUE(bGreenSeen) << "the intact slide shows its picture";
  const std::vector<Said> said = LearnerWarnings(s);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].Slide, 0);
  EXPECT_EQ(said[0].Text, "slide 1's picture is damaged");
  EXPECT_EQ(said[1].Slide, 2);
  EXPECT_EQ(said[1].Text, "slide 3's picture is damaged");
}

TEST(DamagedPictures, IntactPicturesSayNothing) {
  PlayerSession s(LoopOfSlides({0xFF0000, 0x00FF00}, {false, false}));
  s.Run(20);
  EXPECT_TRUE(LearnerWarnings(s).empty());
}
