// The boxes of quiz answers as the learner sees them: which cell of which
// strip each box shows (check or radio, checked or not, under the mouse or
// not), from the button's own strip or the movie's shared one, with the
// mouse point taken inside the answer's rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/PixelAsserts.h"
#include "tests/support/PlayerSession.h"

using tvtest::ColorIs;
using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSlide;

namespace {

// Cells of 8 x 4 pixels, eight to a strip, each in its own colour.
constexpr int kCellW = 8, kCellH = 4;
constexpr uint32_t kAnswerColor = 0xFFFAFAFA;

uint32_t CellColor(int strip, int cell) { return 0xFF000000u | uint32_t(strip * 0x40 + 0x20) << 16 | uint32_t(cell * 0x1F) << 8 | 0x80; }

tvw::Bytes Strip(int strip) {
  tvw::Bytes px;
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < 8 * kCellW; ++x) {
      const uint32_t c = CellColor(strip, x / kCellW);
      px.insert(px.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    }
  return tvw::Pack(px);
}

// The answer lies at (30, 20), 60 x 20, with boxes at (4, 4) and (24, 4)
// inside it; its button (quiz type 1: a box is chosen by the point) at (0, 60).
constexpr int kAnswerX = 30, kAnswerY = 20;
constexpr int kBox0X = kAnswerX + 4, kBox1X = kAnswerX + 24, kBoxY = kAnswerY + 4;

enum class StripOf { Own, Shared0, Shared1 };
constexpr int kOwnStrip = 2;  // the colours of the button's own strip

TMovieWriter QuizMovie(StripOf strip, uint8_t answerKind, uint8_t quizType = 1) {
  WHeader h;
  h.Width = 120, h.Height = 80;
  TMovieWriter w(h);
  w.AddChkRadImages({tvw::WChkRadImage{8 * kCellW, kCellH, Strip(0)}, tvw::WChkRadImage{8 * kCellW, kCellH, Strip(1)}});
  WSlide sl;
  sl.CountFrames = 100;
  WObject a;
  a.Code = MOT_QuizAnswer, a.Handle = 10;
  a.Left = kAnswerX, a.Top = kAnswerY, a.Width = 60, a.Height = 20;
  a.FrameFirst = 0, a.CountFrames = 100;
  a.Image = tvw::PackedSolid32(60, 20, kAnswerColor);
  a.HandleMasterObject = 20;
  a.ChkRadImageLocations = {{4, 4}, {24, 4}};
  sl.Objects.push_back(a);
  WObject b;
  b.Code = MOT_QuizButton, b.Handle = 20;
  b.Left = 0, b.Top = 60, b.Width = 20, b.Height = 10;
  b.FrameFirst = 0, b.CountFrames = 100;
  b.Image = tvw::PackedSolid32(20, 10, 0xFFC0C0C0);
  b.HandlesConnectionPartners = {10};
  b.QuizAnswerKind = answerKind;
  b.QuizType = quizType;
  b.MaxAttempts = 3;
  if (strip == StripOf::Own) {
    b.OwnChkRadImage = true;
    b.ChkRadImageWidth = 8 * kCellW, b.ChkRadImageHeight = kCellH;
    b.ChkRadImage = Strip(kOwnStrip);
  } else {
    b.ChkRadImageIndex = strip == StripOf::Shared0 ? 0 : 1;
  }
  sl.Objects.push_back(b);
  w.AddSlide(sl);
  return w;
}

// The colour a box shows now, read from the middle of its cell.
uint32_t BoxColor(PlayerSession& s, int boxX) { return s.Host.Paint().GetPixel(boxX + kCellW / 2, kBoxY + kCellH / 2); }

}  // namespace

// Cells 0-3 are the check box's, 4-7 the radio button's: checked, checked
// under the mouse, not checked, not checked under the mouse.
TEST(QuizBoxes, EachBoxShowsTheCellOfItsKindFromTheButtonsStrip) {
  const struct {
    StripOf Strip;
    int StripColors;
    uint8_t Kind;
  } cases[] = {
      {StripOf::Own, kOwnStrip, 0}, {StripOf::Own, kOwnStrip, 1}, {StripOf::Shared0, 0, 0},
      {StripOf::Shared0, 0, 1},     {StripOf::Shared1, 1, 0},     {StripOf::Shared1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("strip " + std::to_string(c.StripColors) + ", kind " + std::to_string(c.Kind));
    PlayerSession s(QuizMovie(c.Strip, c.Kind));
    ASSERT_TRUE(s.Problem.empty()) << s.Problem;
    s.RunTo(2);
    const int base = c.Kind == 1 ? 4 : 0;
    EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(c.StripColors, base + 2)));
    EXPECT_TRUE(ColorIs(BoxColor(s, kBox1X), CellColor(c.StripColors, base + 2)));
    // Outside the boxes the answer's own picture shows.
    EXPECT_TRUE(ColorIs(s.Host.Paint().GetPixel(kAnswerX + 50, kAnswerY + 15), kAnswerColor));
  }
}

// The box under the mouse is the one whose cell holds the point taken inside
// the answer's rectangle (the answer lies away from the movie's corner, so a
// point left absolute would find no box, or the wrong one).
TEST(QuizBoxes, TheBoxUnderTheMouseIsHighlightedAndAClickChecksIt) {
  PlayerSession s(QuizMovie(StripOf::Shared0, 1));
  s.RunTo(2);
  const int radio = 4;
  s.Move(kBox1X + 2, kBoxY + 1);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox1X), CellColor(0, radio + 3)));  // not checked, under the mouse
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(0, radio + 2)));
  s.Click(kBox1X + 2, kBoxY + 1);
  s.Wait(300);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox1X), CellColor(0, radio + 1)));  // checked, under the mouse
  // Over the answer but between the boxes: no box is highlighted.
  s.Move(kAnswerX + 15, kAnswerY + 10);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox1X), CellColor(0, radio + 0)));  // checked
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(0, radio + 2)));
  // The other box: it takes the check and the highlight.
  s.Click(kBox0X + 1, kBoxY + 2);
  s.Wait(300);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(0, radio + 1)));
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox1X), CellColor(0, radio + 2)));
  // The mouse leaves the answer: nothing is highlighted.
  s.Move(100, 5);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(0, radio + 0)));
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox1X), CellColor(0, radio + 2)));
}

// With one box to an answer (quiz type 0) the whole answer is its handle:
// the box is highlighted wherever the mouse is over the answer, and a click
// anywhere on it checks and unchecks the box.
TEST(QuizBoxes, ASingleBoxAnswerIsHighlightedAndCheckedFromAnywhereOnIt) {
  PlayerSession s(QuizMovie(StripOf::Own, 0, 0));
  s.RunTo(2);
  s.Move(kAnswerX + 50, kAnswerY + 15);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(kOwnStrip, 3)));
  s.Click(kAnswerX + 50, kAnswerY + 15);
  s.Wait(300);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(kOwnStrip, 1)));
  s.Move(100, 5);
  EXPECT_TRUE(ColorIs(BoxColor(s, kBox0X), CellColor(kOwnStrip, 0)));
}
