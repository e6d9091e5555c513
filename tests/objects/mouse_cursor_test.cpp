// The animated pointer: resting, moving along the recorded path, the click
// effect, and where its picture lands in the frame.
#include <gtest/gtest.h>

#include <map>

#include "loader/UMovieTags.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMouseCursorInfo.h"
#include "tests/objects/ObjectTestSupport.h"

namespace {

using tvobj::Alpha;
using tvobj::ColorNear;
using tvobj::Hex;

// The cursor picture: 8 x 6, opaque red with a green top-left pixel and a blue
// bottom-right one, so that its placement shows to the pixel.
constexpr int32_t kCurW = 8, kCurH = 6;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
uint32_t CursorPixel(int x, int y) {
  if (x == 0 && y == 0) return kGreen;
  if (x == kCurW - 1 && y == kCurH - 1) return kBlue;
  return kRed;
}
constexpr uint32_t kEffectRGB = 0x0036AEFFu;

struct TSetup {
  uint32_t Delay = 1;
  std::optional<std::vector<TPt>> Path;
  int32_t HotspotX = 0, HotspotY = 0;
  int32_t Left = 100, Top = 50, Width = 20, Height = 20;
  int32_t FrameFirst = 0, CountFrames = 100;
  int32_t Wait = 0, Effect = 0;
  int32_t CursorIndex = 0;
};

// A movie with one cursor and one slide that holds the pointer object.
struct TScene {
  std::unique_ptr<TMovie> Movie;
  TMovieSlide* Slide = nullptr;
  TMovieObjMouseCursorInfo* Info = nullptr;

  explicit TScene(const TSetup& s) {
    Movie = std::make_unique<TMovie>(nullptr, 640, 480, 1, s.Delay, 0xFFFFFF, 0, 0, 0);
    Movie->AddCursor(std::make_unique<TMovieCursor>(nullptr, kCurW, kCurH, s.HotspotX, s.HotspotY,
                                                    tvobj::PackedPicture(kCurW, kCurH, CursorPixel)));
    auto slide = std::make_unique<TMovieSlide>(nullptr, Movie.get(), MSK_NoImage, std::vector<uint8_t>{}, 0, 0, nullptr,
                                               s.FrameFirst + s.CountFrames, s.CursorIndex);
    if (s.Path) {
      std::vector<uint32_t> packed;
      for (const TPt& p : *s.Path) packed.push_back(PackPoint(p.X, p.Y));
      slide->SetListCursorPath(std::move(packed));
    }
    auto info = std::make_unique<TMovieObjMouseCursorInfo>(1, nullptr, slide.get());
    info->SetCommonProps(0, s.Left, s.Top, s.Width, s.Height, s.FrameFirst, s.CountFrames);
    info->SetCountFramesWait(s.Wait);
    info->SetCountFramesEffect(s.Effect);
    info->ExtendToBeginOfSlide();
    Info = info.get();
    slide->AddObject(std::move(info));
    Slide = slide.get();
    Movie->AddSlide(std::move(slide));
  }

  // Activates the pointer on frame 0 and steps it through `last`, as the
  // player does: the frame of the activation is stepped too.
  void PlayThrough(int32_t last) {
    Info->Activate(kTargetSlide);
    for (int32_t f = 0; f <= last; ++f) Info->AdvanceToFrame(f);
  }
};

// Path point k lies at (200 + 10k, 300 + 3k); the start is (100, 50).
std::vector<TPt> Path(int n) {
  std::vector<TPt> path;
  for (int k = 0; k < n; ++k) path.push_back(TPt{200 + 10 * k, 300 + 3 * k});
  return path;
}
TPt P(int k) { return TPt{200 + 10 * k, 300 + 3 * k}; }
constexpr TPt kStart{100, 50};

// Where the pointer is on each frame, for a movement start at 953 with the
// recorded waiting time, and for the smallest delays. Path point 0 is never
// shown: the first move goes to point 1.
TEST(ObjMouseCursor, MovesOnePathPointPerDelayAfterWaiting) {
  struct Case {
    uint32_t Delay;
    int32_t FrameFirst, Wait;
    std::map<int32_t, TPt> Expected;  // frame -> position after its step
  };
  const Case cases[] = {
      {3, 900, 53, {{0, kStart}, {952, kStart}, {954, kStart}, {955, P(1)}, {957, P(1)}, {958, P(2)}, {978, P(8)},
                    {979, P(9)}, {990, P(9)}, {1099, P(9)}}},
      {0, 0, 5, {{4, kStart}, {5, P(1)}, {6, P(2)}, {13, P(9)}, {40, P(9)}}},
      {1, 0, 5, {{4, kStart}, {5, P(1)}, {6, P(2)}, {13, P(9)}, {40, P(9)}}},
      {2, 0, 5, {{5, kStart}, {6, P(1)}, {7, P(1)}, {8, P(2)}, {22, P(9)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.Delay));
    TSetup s;
    s.Delay = c.Delay;
    s.Path = Path(10);
    s.FrameFirst = c.FrameFirst;
    s.CountFrames = 200;
    s.Wait = c.Wait;
    TScene scene(s);
    EXPECT_EQ(scene.Info->FrameFirst(), 0);
    EXPECT_EQ(scene.Info->FrameLast(), c.FrameFirst + 199);
    EXPECT_EQ(scene.Info->FrameIndexMovementStart(), c.FrameFirst + c.Wait);

    scene.Info->Activate(kTargetSlide);
    const int32_t last = c.Expected.rbegin()->first;
    for (int32_t f = 0; f <= last; ++f) {
      scene.Info->AdvanceToFrame(f);
      EXPECT_NE(scene.Info->Position(), P(0)) << "frame " << f;
      if (auto it = c.Expected.find(f); it != c.Expected.end()) {
        EXPECT_EQ(scene.Info->Position(), it->second) << "frame " << f << ": at " << scene.Info->Position().X << ", "
                                                      << scene.Info->Position().Y;
      }
    }
  }
}

// Without a path, and with a delay too large to count to, the pointer rests
// at its start; the click effect plays all the same.
TEST(ObjMouseCursor, RestsWithoutPathOrWithEndlessDelay) {
  struct Case {
    const char* Name;
    uint32_t Delay;
    bool WithPath;
  };
  for (const Case& c : {Case{"no path", 1, false}, Case{"delay 0xFFFFFFFF", 0xFFFFFFFFu, true},
                        Case{"delay 0x80000000", 0x80000000u, true}}) {
    SCOPED_TRACE(c.Name);
    TSetup s;
    s.Delay = c.Delay;
    if (c.WithPath) s.Path = Path(5);
    s.CountFrames = 300;
    s.Effect = 10;
    TScene scene(s);
    scene.PlayThrough(250);
    EXPECT_EQ(scene.Info->Position(), kStart);
    EXPECT_FALSE(scene.Info->InEffect());
    for (int32_t f = 251; f <= 299; ++f) scene.Info->AdvanceToFrame(f);
    EXPECT_EQ(scene.Info->Position(), kStart);
    EXPECT_TRUE(scene.Info->InEffect());
  }
}

// The effect begins at FrameLast - CountFramesEffect and stops the pointer
// where it stands, even with path points left. Nothing changes in the picture
// on that frame, the circle is invisible on the next and first shows, with
// alpha 10 and radius 5, on the second.
TEST(ObjMouseCursor, ClickEffectStopsThePointerAndStartsInvisibly) {
  TSetup s;
  s.Path = Path(50);
  s.CountFrames = 40;  // frames 0 to 39
  s.Effect = 10;       // begins on frame 29
  s.HotspotX = 16;
  s.HotspotY = 16;
  TScene scene(s);
  scene.PlayThrough(28);
  EXPECT_FALSE(scene.Info->InEffect());
  EXPECT_EQ(scene.Info->Position(), P(29));  // one point a frame from frame 0
  TGPBitmap& bmp = *scene.Info->GPBmpActive();
  const QImage plain = bmp.Image().copy();

  scene.Info->AdvanceToFrame(29);
  EXPECT_TRUE(scene.Info->InEffect());
  EXPECT_EQ(scene.Info->Position(), P(29));
  EXPECT_TRUE(bmp.Image() == plain);

  scene.Info->AdvanceToFrame(30);  // rendered again, with a circle of alpha 0
  EXPECT_TRUE(bmp.Image() == plain);

  scene.Info->AdvanceToFrame(31);
  EXPECT_FALSE(bmp.Image() == plain);
  // The circle is centred on pixel (16, 16), the picture's top-left corner.
  EXPECT_EQ(Alpha(bmp.GetPixel(12, 16)), 10) << Hex(bmp.GetPixel(12, 16));
  EXPECT_EQ(Alpha(bmp.GetPixel(16, 12)), 10) << Hex(bmp.GetPixel(16, 12));
  EXPECT_EQ(Alpha(bmp.GetPixel(10, 16)), 0) << Hex(bmp.GetPixel(10, 16));
  EXPECT_EQ(Alpha(bmp.GetPixel(16, 10)), 0) << Hex(bmp.GetPixel(16, 10));
  EXPECT_EQ(bmp.GetPixel(16, 16), kGreen);  // the picture lies over the circle
  EXPECT_EQ(bmp.GetPixel(23, 21), kBlue);
  EXPECT_EQ(bmp.GetPixel(24, 22), 0u);  // below right of the picture: outside the circle

  for (int32_t f = 32; f <= 39; ++f) scene.Info->AdvanceToFrame(f);
  EXPECT_EQ(scene.Info->Position(), P(29));
}

// The circle after 2a effect frames: radius a + 4, transparency 100 - 4a
// percent (alpha Trunc(4a x 255 / 100)), opaque from a = 25 on. Pixels whose
// whole square lies inside the circle carry exactly that alpha.
TEST(ObjMouseCursor, ClickEffectCircleGrowsAndBecomesOpaque) {
  TSetup s;
  s.CountFrames = 200;
  s.Effect = 150;  // begins on frame 49
  s.HotspotX = 16;
  s.HotspotY = 16;
  for (int32_t a : {1, 2, 5, 10, 11, 24, 25, 30}) {
    SCOPED_TRACE("a = " + std::to_string(a));
    TScene scene(s);
    scene.PlayThrough(49 + 2 * a);
    ASSERT_TRUE(scene.Info->InEffect());
    const TGPBitmap& bmp = *scene.Info->GPBmpActive();
    const int32_t r = a + 4;
    const int expectedAlpha = a >= 25 ? 255 : 4 * a * 255 / 100;
    const uint32_t expected = (uint32_t(expectedAlpha) << 24) | kEffectRGB;
    const int tolerance = expectedAlpha >= 100 ? 2 : 1 + 255 / expectedAlpha;  // colour precision at low alpha
    // Inside, left of and above the centre (the picture covers the lower right).
    const int32_t in = std::min(r - 1, 16);
    for (TPt p : {TPt{16 - in, 16}, TPt{16, 16 - in}, TPt{15, 15}, TPt{16 - in / 2, 16 - in / 2}}) {
      const uint32_t px = bmp.GetPixel(p.X, p.Y);
      EXPECT_EQ(Alpha(px), expectedAlpha) << p.X << ", " << p.Y << ": " << Hex(px);
      EXPECT_TRUE(ColorNear(px, expected, tolerance)) << p.X << ", " << p.Y;
    }
    // Just outside the circle.
    if (r + 1 <= 16) {
      EXPECT_EQ(bmp.GetPixel(16 - r - 1, 16), 0u);
      EXPECT_EQ(bmp.GetPixel(16, 16 - r - 1), 0u);
      EXPECT_EQ(bmp.GetPixel(16 + r + 1, 16 + r + 1), 0u);
    }
    EXPECT_EQ(bmp.GetPixel(16, 16), kGreen);
  }
}

// The 64 x 64 bitmap is drawn so that the picture's top-left corner lands on
// the position, whatever the hotspot, and the circle is centred there.
TEST(ObjMouseCursor, PictureTopLeftLandsOnThePosition) {
  for (TPt hotspot : {TPt{0, 0}, TPt{16, 16}, TPt{5, 3}, TPt{20, 25}}) {
    SCOPED_TRACE(std::to_string(hotspot.X) + ", " + std::to_string(hotspot.Y));
    TSetup s;
    s.Path = Path(3);
    s.HotspotX = hotspot.X;
    s.HotspotY = hotspot.Y;
    s.Wait = 2;
    s.CountFrames = 30;
    s.Effect = 10;  // begins on frame 19
    TScene scene(s);
    scene.Info->Activate(kTargetSlide);
    EXPECT_EQ(scene.Info->GPBmpActive()->GetWidth(), 64);
    EXPECT_EQ(scene.Info->GPBmpActive()->GetHeight(), 64);
    constexpr int32_t ox = 7, oy = 11;

    // Outside the picture the frame stays transparent, until the effect's circle shows.
    auto checkAt = [&](TPt pos) {
      auto frame = tvobj::Compose(*scene.Info, 640, 480, ox, oy);
      const int32_t x = pos.X + ox, y = pos.Y + oy;
      EXPECT_EQ(frame->GetPixel(x, y), kGreen);
      EXPECT_EQ(frame->GetPixel(x + 1, y), kRed);
      EXPECT_EQ(frame->GetPixel(x + kCurW - 1, y + kCurH - 1), kBlue);
      if (!scene.Info->InEffect()) {
        EXPECT_EQ(frame->GetPixel(x - 1, y), 0u);
        EXPECT_EQ(frame->GetPixel(x, y - 1), 0u);
        EXPECT_EQ(frame->GetPixel(x + kCurW, y + kCurH - 1), 0u);
      }
      return frame;
    };
    scene.Info->AdvanceToFrame(0);
    checkAt(kStart);
    for (int32_t f = 1; f <= 3; ++f) scene.Info->AdvanceToFrame(f);
    checkAt(P(2));
    for (int32_t f = 4; f <= 29; ++f) scene.Info->AdvanceToFrame(f);  // 10 effect frames: radius 9, alpha 51
    auto frame = checkAt(P(2));
    const uint32_t left = frame->GetPixel(P(2).X + ox - 6, P(2).Y + oy);
    const uint32_t above = frame->GetPixel(P(2).X + ox, P(2).Y + oy - 6);
    EXPECT_EQ(Alpha(left), 51) << Hex(left);
    EXPECT_EQ(Alpha(above), 51) << Hex(above);
    EXPECT_EQ(frame->GetPixel(P(2).X + ox - 11, P(2).Y + oy), 0u);
    // The hit rectangle stays at the record's place.
    EXPECT_TRUE(scene.Info->ContainsPosition(TPt{kStart.X + ox, kStart.Y + oy}));
    EXPECT_FALSE(scene.Info->ContainsPosition(TPt{P(2).X + ox + 1, P(2).Y + oy + 1}));
  }
}

// A slide whose cursor index names no cursor shows nothing, but takes part in
// the frame and keeps animating.
TEST(ObjMouseCursor, UnknownCursorShowsNothing) {
  for (int32_t index : {1, -1, 1000}) {
    TSetup s;
    s.CursorIndex = index;
    s.Path = Path(4);
    s.CountFrames = 20;
    s.Effect = 5;
    TScene scene(s);
    scene.PlayThrough(19);
    EXPECT_EQ(scene.Info->Position(), P(3));
    EXPECT_TRUE(scene.Info->InEffect());
    auto frame = tvobj::Compose(*scene.Info, 640, 480);
    EXPECT_EQ(tvobj::Mask(*frame, [](uint32_t px) { return px ? '#' : '.'; }).find('#'), std::string::npos);
    EXPECT_TRUE(scene.Info->ContainsPosition(kStart));
  }
}

// Every activation starts over: start position, no effect, a new bitmap with
// only the picture; the movement start computed at load stays.
TEST(ObjMouseCursor, ActivationStartsOver) {
  TSetup s;
  s.Path = Path(10);
  s.Wait = 3;
  s.CountFrames = 20;
  s.Effect = 4;  // begins on frame 15
  TScene scene(s);
  scene.Info->Activate(kTargetSlide);
  const QImage first = scene.Info->GPBmpActive()->Image().copy();
  for (int32_t f = 0; f <= 19; ++f) scene.Info->AdvanceToFrame(f);
  EXPECT_TRUE(scene.Info->InEffect());
  EXPECT_EQ(scene.Info->Position(), P(9));
  scene.Info->Deactivate();
  EXPECT_EQ(scene.Info->GPBmpActive(), nullptr);

  scene.Info->Activate(kTargetSlide);
  EXPECT_EQ(scene.Info->Position(), kStart);
  EXPECT_FALSE(scene.Info->InEffect());
  EXPECT_FALSE(scene.Info->GetJustActivated());
  EXPECT_TRUE(scene.Info->GPBmpActive()->Image() == first);
  EXPECT_EQ(scene.Info->FrameIndexMovementStart(), 3);
  for (int32_t f = 0; f <= 3; ++f) scene.Info->AdvanceToFrame(f);
  EXPECT_EQ(scene.Info->Position(), P(1));
}

// The displacement that the drag-and-drop simulator follows: (0, 0) until the
// pointer's first move, then the position minus the start. A pointer that has
// never been active has not moved either, so a simulator on its slide stays
// at its own place instead of jumping by (-Left, -Top).
TEST(ObjMouseCursor, PositionDeltaMovesTheDragAndDropPicture) {
  TSetup s;
  s.Path = Path(4);
  s.Wait = 2;
  TScene scene(s);
  auto sim = std::make_unique<TMovieObjDDSimulator>(2, nullptr, scene.Slide);
  sim->SetCommonProps(1, 300, 200, 4, 4, 0, 100);
  sim->SetPackedData(tvobj::PackedPicture(4, 4, [](int, int) { return kBlue; }));
  TMovieObjDDSimulator* rSim = sim.get();
  scene.Slide->AddObject(std::move(sim));

  int32_t dx = -1, dy = -1;
  scene.Info->GetPositionDelta(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  rSim->Activate(kTargetSlide);
  EXPECT_EQ(tvobj::Compose(*rSim, 640, 480)->GetPixel(300, 200), kBlue);

  scene.Info->Activate(kTargetSlide);
  scene.Info->AdvanceToFrame(0);
  scene.Info->AdvanceToFrame(1);
  scene.Info->GetPositionDelta(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  scene.Info->AdvanceToFrame(2);
  scene.Info->GetPositionDelta(dx, dy);
  EXPECT_EQ(dx, P(1).X - kStart.X);
  EXPECT_EQ(dy, P(1).Y - kStart.Y);
  auto frame = tvobj::Compose(*rSim, 640, 480);
  EXPECT_EQ(frame->GetPixel(300 + dx, 200 + dy), kBlue);
  EXPECT_EQ(frame->GetPixel(300, 200), 0u);

  // After deactivation the last position is kept.
  scene.Info->Deactivate();
  scene.Info->GetPositionDelta(dx, dy);
  EXPECT_EQ(dx, P(1).X - kStart.X);
}

}  // namespace
