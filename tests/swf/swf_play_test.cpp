// `tutorvane-tool swf FILE --play N`: the picture after N frames played as a
// movie's clip plays them, against `--frames`, which goes to a frame
// directly. Clips built here: a sprite that walks a box across the stage and
// stops, on a main timeline of one or of two frames.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "tests/support/PixelAsserts.h"
#include "tests/support/SwfBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"

namespace {

using namespace swfb;

constexpr int32_t P = 20;
constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

// A sprite (id 2) of three frames moving a red 20 x 20 box (id 1) from
// x = 0 to 40 and 80, stopping on its third frame; on the main timeline at
// (0, 0). With `twoMainFrames` the main timeline has a second frame that
// adds a blue box at the bottom.
TData WalkingBox(bool twoMainFrames) {
  TTags sprite;
  TPlace first;
  first.CharId = 1;
  first.Matrix = TMatrix::Translate(0, 0);
  sprite.Tag(kPlaceObject2, PlaceObject2Body(first)).ShowFrame();
  TPlace move;
  move.Move = true;
  move.Matrix = TMatrix::Translate(40 * P, 0);
  sprite.Tag(kPlaceObject2, PlaceObject2Body(move)).ShowFrame();
  move.Matrix = TMatrix::Translate(80 * P, 0);
  sprite.Tag(kPlaceObject2, PlaceObject2Body(move)).Tag(kDoAction, TActions().Stop().Body()).ShowFrame().End();
  TSwf swf;
  swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 20 * P, 20 * P), true)
      .Tag(kDefineShape3, SolidBoxBody(3, kBlue, 0, 0, 20 * P, 20 * P), true)
      .Tag(kDefineSprite, SpriteBody(2, sprite), true);
  TPlace p;
  p.CharId = 2;
  p.Matrix = TMatrix::Translate(0, 0);
  swf.Tags.Tag(kPlaceObject2, PlaceObject2Body(p)).ShowFrame();
  if (twoMainFrames) {
    TPlace blue;
    blue.Depth = 2;
    blue.CharId = 3;
    blue.Matrix = TMatrix::Translate(0, 60 * P);
    swf.Tags.Tag(kPlaceObject2, PlaceObject2Body(blue)).ShowFrame();
  }
  swf.Tags.End();
  return swf.Build();
}

// Which of the box's three places (0, 40, 80) holds it, -1 for none or more
// than one.
int BoxAt(const QImage& img) {
  int at = -1;
  for (int k = 0; k < 3; ++k)
    if (tvtest::ColorNear(img.pixel(40 * k + 10, 10), kRed, 4)) {
      if (at >= 0) return -1;
      at = k;
    }
  return at;
}

}  // namespace

// Played, the sprite moves on one frame per frame played and its stop
// action holds it. A main timeline of one frame can only be gone to at that
// frame, where the sprite starts; one of two frames loops back to its
// first, where the blue box of its second frame is gone again, and going to
// its second frame shows what playing two frames does.
TEST(SwfToolPlay, PlayedFramesMoveNestedSpritesAndHoldAtStops) {
  struct TCase {
    bool TwoMainFrames;
    std::vector<std::string> How;
    int Box;
    bool Blue;
  };
  const TCase cases[] = {
      {false, {"--play", "1"}, 0, false},   {false, {"--play", "2"}, 1, false},
      {false, {"--play", "3"}, 2, false},   {false, {"--play", "7"}, 2, false},
      {false, {"--frames", "0"}, 0, false}, {true, {"--play", "2"}, 1, true},
      {true, {"--play", "3"}, 2, false},    {true, {"--play", "4"}, 2, true},
      {true, {"--frames", "1"}, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.TwoMainFrames ? "two main frames, " : "one main frame, ") + c.How[0] + " " + c.How[1]);
    tvtest::TempFile swf(WalkingBox(c.TwoMainFrames), "walk.swf");
    std::vector<std::string> args = {"swf", swf.Path()};
    args.insert(args.end(), c.How.begin(), c.How.end());
    args.push_back("--out");
    args.push_back(swf.Dir() + "/f%d.png");
    const tvtest::ToolRun r = tvtest::Tool(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"totalFrames\":"), std::string::npos) << r.out;
    // --play N writes the frame as N - 1, the number --frames would give it.
    const int number = c.How[0] == "--play" ? std::stoi(c.How[1]) - 1 : std::stoi(c.How[1]);
    const QImage img = QImage(QString::fromStdString(swf.Dir() + "/f" + std::to_string(number) + ".png"))
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(BoxAt(img), c.Box);
    EXPECT_EQ(tvtest::ColorNear(img.pixel(10, 70), kBlue, 4), c.Blue);
  }
}

TEST(SwfToolPlay, RefusesCountsItCannotPlay) {
  tvtest::TempFile swf(WalkingBox(false), "walk.swf");
  struct TCase {
    std::vector<std::string> Args;
    std::string Says;
  };
  const TCase cases[] = {
      {{"--play", "0"}, "--play needs a number of frames from 1"},
      {{"--play", "-1"}, "--play needs a number of frames from 1"},
      {{"--play", "x"}, "--play needs a number of frames from 1"},
      {{"--play", "1000001"}, "--play needs a number of frames from 1 to 1000000"},
      {{"--play"}, "--play needs a number of frames from 1"},
      {{"--play", "2", "--frames", "0"}, "--play and --frames cannot be given together"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Says);
    std::vector<std::string> args = {"swf", swf.Path()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const tvtest::ToolRun r = tvtest::Tool(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.Says), std::string::npos) << r.err;
  }
}
