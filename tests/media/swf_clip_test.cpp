// The Flash clip object on the frame clock: it takes a control from the
// player on activation, steps its clip one frame per movie frame (looping),
// copies each frame into its rectangle and gives the control back when it
// goes. Most tests give the player a scripted control that records what the
// clip asks of it; the last ones play a real clip through the real control.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/UPictureBudget.h"
#include "media/UFlashPlayerControl.h"
#include "media/UMovieObjSWFClip.h"
#include "model/UMovieSlide.h"
#include "tests/support/PixelAsserts.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/SwfBuilder.h"

using tvtest::ColorIs;
using tvtest::Hex;
using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSlide;

namespace {

constexpr uint32_t kSlideColor = 0xFF2040A0;  // opaque; the movie's background

// What one scripted control was asked, shared with the test so that it stays
// readable after the clip has freed the control.
struct FakeLog {
  int Id = 0;
  std::vector<std::string> Calls;  // the calls that change the control
  std::vector<uint8_t> Loaded;     // the bytes given to PutMovieFromMemory
  bool Destroyed = false;
  int32_t Current = 0;
};

// The picture a scripted control shows on frame f: every pixel differs, in
// colour and alpha, from its neighbours, from the slide and from other frames,
// so that a copy that blends, shifts or scales shows.
uint32_t FakePixel(int32_t f, int32_t x, int32_t y) {
  const uint32_t a = 0x10 + uint32_t((x * 7 + y * 3 + f * 29) % 0xE0);  // never 0 or opaque
  return (a << 24) | (uint32_t(f * 17 + 1) & 0xFF) << 16 | (uint32_t(x * 5) & 0xFF) << 8 | (uint32_t(y * 11) & 0xFF);
}

// A control with a clip of TotalFramesWhenLoaded frames once it has been given
// any bytes. Its frame bitmap has the control's size unless BitmapSize says
// otherwise for that call (cycled); a size of 0 gives an empty bitmap.
class FakeControl : public TFlashPlayerControl {
 public:
  FakeControl(std::shared_ptr<FakeLog> log, int32_t nFrames, std::vector<std::pair<int, int>> sizes)
      : FLog(std::move(log)), FnFrames(nFrames), FSizes(std::move(sizes)) {}
  ~FakeControl() override { FLog->Destroyed = true; }

  void SetTop(int32_t n) override { Log("SetTop " + std::to_string(n)); }
  void SetWidth(int32_t n) override {
    FnWidth = n;
    Log("SetWidth " + std::to_string(n));
  }
  void SetHeight(int32_t n) override {
    FnHeight = n;
    Log("SetHeight " + std::to_string(n));
  }
  bool PutMovieFromMemory(const uint8_t* p, size_t n) override {
    Log("Put " + std::to_string(n));
    FLog->Loaded.assign(p, p + n);
    FbLoaded = n > 0;
    return FbLoaded;
  }
  void GotoFrame(int32_t n) override {
    Log("Goto " + std::to_string(n));
    FLog->Current = std::clamp(n, 0, std::max(0, TotalFrames() - 1));
  }
  int32_t CurrentFrame() const override { return FLog->Current; }
  int32_t TotalFrames() const override { return FbLoaded ? FnFrames : 0; }
  std::unique_ptr<TGPBitmap> CreateFrameBitmap() override {
    Log("Frame");
    int w = FnWidth, h = FnHeight;
    if (!FSizes.empty()) std::tie(w, h) = FSizes[FnBitmaps % FSizes.size()];
    ++FnBitmaps;
    auto bmp = std::make_unique<TGPBitmap>(w, h, PixelFormat32bppARGB);
    if (bmp->IsValid() && FbLoaded)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp->Image().setPixel(x, y, FakePixel(FLog->Current, x, y));
    return bmp;
  }

 private:
  void Log(std::string s) { FLog->Calls.push_back(std::move(s)); }
  std::shared_ptr<FakeLog> FLog;
  int32_t FnFrames;
  std::vector<std::pair<int, int>> FSizes;
  size_t FnBitmaps = 0;
  int32_t FnWidth = 0, FnHeight = 0;
  bool FbLoaded = false;
};

// Hands scripted controls to the player and keeps the log of each.
struct FakeFactory {
  int32_t Frames = 10;
  std::vector<std::pair<int, int>> Sizes;
  bool None = false;  // the platform has no Flash
  std::vector<std::shared_ptr<FakeLog>> Logs;

  void InstallIn(PlayerSession& s) {
    s.Platform.FlashPlayerFactory = [this]() -> std::unique_ptr<TFlashPlayerControl> {
      if (None) return nullptr;
      Logs.push_back(std::make_shared<FakeLog>());
      Logs.back()->Id = int(Logs.size());
      return std::make_unique<FakeControl>(Logs.back(), Frames, Sizes);
    };
  }
};

WHeader SmallHeader() {
  WHeader h;
  h.Width = 64;
  h.Height = 48;
  h.ColorBk = kSlideColor & 0xFFFFFF;
  return h;
}

WObject Clip(uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first, int32_t count,
             tvw::Bytes data = tvw::Bytes{'F', 'W', 'S', 5, 1, 2, 3}) {
  WObject o;
  o.Code = MOT_SWFClip;
  o.Handle = handle;
  o.Left = l, o.Top = t, o.Width = w, o.Height = h;
  o.FrameFirst = first, o.CountFrames = count;
  o.Data = std::move(data);
  return o;
}

WSlide Slide(int32_t frames, std::vector<WObject> objects, int32_t next = 1) {
  WSlide s;
  s.CountFrames = frames;
  s.Event.Action = MEA_GoToSlide;
  s.Event.SlideIndex = next;
  s.Objects = std::move(objects);
  return s;
}

TMovieObjSWFClip* ClipOf(PlayerSession& s, int32_t slide, int32_t index) {
  return dynamic_cast<TMovieObjSWFClip*>(s.P().Movie()->GetSlide(slide)->GetObject(index));
}

// Every pixel of the bitmap is fully transparent.
::testing::AssertionResult AllTransparent(const TGPBitmap* bmp) {
  if (!bmp) return ::testing::AssertionFailure() << "no bitmap";
  for (int y = 0; y < bmp->GetHeight(); ++y)
    for (int x = 0; x < bmp->GetWidth(); ++x)
      if (bmp->GetPixel(x, y) >> 24 != 0)
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << Hex(bmp->GetPixel(x, y));
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(SwfClip, ActivationSetsUpTheControlAndEachMovieFrameShowsTheNextClipFrameLooping) {
  FakeFactory fake;
  TMovieWriter w(SmallHeader());
  const WObject clip = Clip(1, 10, 6, 20, 12, 0, 30);
  w.AddSlide(Slide(30, {clip}));
  PlayerSession s(w);
  fake.InstallIn(s);
  ASSERT_EQ(s.Problem, "");

  s.RunTo(1);
  ASSERT_EQ(fake.Logs.size(), 1u);
  // The control is placed above the object (it is windowless), sized, given
  // the clip and set to its first frame before anything is copied; the
  // activation frame then steps it once.
  EXPECT_EQ(fake.Logs[0]->Calls, (std::vector<std::string>{"SetTop -12", "SetWidth 20", "SetHeight 12", "Put 7",
                                                            "Goto 0", "Goto 1", "Frame"}));
  EXPECT_EQ(fake.Logs[0]->Loaded, clip.Data);

  // A 10-frame clip shows 1, 2, ..., 9, 0, 1, ... on successive ticks, one
  // frame bitmap per tick, drawn at the object's place.
  const std::vector<int32_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3};
  for (size_t k = 0; k < expected.size(); ++k) {
    s.RunTo(int64_t(k) + 1);
    ASSERT_EQ(fake.Logs[0]->Current, expected[k]) << "tick " << k + 1;
    TMovieObjSWFClip* c = ClipOf(s, 0, 0);
    EXPECT_TRUE(ColorIs(c->GPBmpActive()->GetPixel(3, 2), FakePixel(expected[k], 3, 2))) << "tick " << k + 1;
  }
  size_t frames = 0;
  for (const std::string& call : fake.Logs[0]->Calls) frames += call == "Frame";
  EXPECT_EQ(frames, expected.size());
  EXPECT_EQ(fake.Logs.size(), 1u);  // one control for the whole stay

  // In the window: the clip's semi-transparent pixels over the slide inside
  // the rectangle, the slide alone outside it.
  EXPECT_TRUE(ColorIs(s.Pixel(9, 6), kSlideColor));
  EXPECT_TRUE(ColorIs(s.Pixel(30, 6), kSlideColor));
  EXPECT_TRUE(ColorIs(s.Pixel(10, 18), kSlideColor));
  EXPECT_FALSE(ColorIs(s.Pixel(10, 6), kSlideColor));
  EXPECT_FALSE(ColorIs(s.Pixel(29, 17), kSlideColor));
}

TEST(SwfClip, FramesAreCopiedExactlyAtTheTopLeftAndTheRestIsCleared) {
  constexpr int W = 20, H = 12;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // the frame bitmaps of ticks 1, 2
  };
  const Case cases[] = {
      {"same size", {{W, H}}},
      {"smaller after a full frame", {{W, H}, {7, 5}}},
      {"larger, cut off", {{W, H}, {W + 9, H + 4}}},
      {"wider but shorter", {{W, H}, {W + 3, 4}}},
      {"empty after a full frame", {{W, H}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFactory fake;
    fake.Sizes = c.sizes;
    TMovieWriter w(SmallHeader());
    w.AddSlide(Slide(30, {Clip(1, 10, 6, W, H, 0, 30)}));
    PlayerSession s(w);
    fake.InstallIn(s);
    s.RunTo(int64_t(c.sizes.size()));
    const TGPBitmap* bmp = ClipOf(s, 0, 0)->GPBmpActive();
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->GetWidth(), W);
    ASSERT_EQ(bmp->GetHeight(), H);
    const auto [fw, fh] = c.sizes.back();
    const int32_t f = fake.Logs[0]->Current;
    // Straight alpha, each pixel as the control gave it: no blending, no
    // scaling, no shift; nothing left of the frame before.
    int bad = 0;
    for (int y = 0; y < H && bad < 3; ++y)
      for (int x = 0; x < W && bad < 3; ++x) {
        const uint32_t want = x < fw && y < fh ? FakePixel(f, x, y) : 0u;
        const uint32_t got = bmp->GetPixel(x, y);
        if (got != want && (want >> 24 != 0 || got >> 24 != 0)) {
          ADD_FAILURE() << "(" << x << ", " << y << "): " << Hex(got) << " instead of " << Hex(want);
          ++bad;
        }
      }
  }
}

TEST(SwfClip, LeavingFreesTheControlAndComingBackStartsAgainWithANewOne) {
  FakeFactory fake;
  TMovieWriter w(SmallHeader());
  // Slide 0 (clip on frames 0-3) -> slide 1 -> slide 0 again.
  w.AddSlide(Slide(4, {Clip(1, 0, 0, 8, 8, 0, 4)}, 1));
  w.AddSlide(Slide(2, {}, 0));
  PlayerSession s(w);
  fake.InstallIn(s);
  s.RunTo(3);
  ASSERT_EQ(fake.Logs.size(), 1u);
  EXPECT_EQ(fake.Logs[0]->Current, 3);
  EXPECT_FALSE(fake.Logs[0]->Destroyed);

  // Run to the first tick of slide 1: the clip is gone and so is its control.
  while (s.P().IndexSlideActive() != 1 && s.Tick < 20) s.Run(1);
  ASSERT_EQ(s.P().IndexSlideActive(), 1);
  TMovieObjSWFClip* c = ClipOf(s, 0, 0);
  EXPECT_FALSE(c->Active());
  EXPECT_EQ(c->FlashPlayer(), nullptr);
  EXPECT_EQ(c->GPBmpActive(), nullptr);
  EXPECT_TRUE(fake.Logs[0]->Destroyed);

  // Back on slide 0: a second control, loaded afresh, showing frame 1 again.
  while (s.P().IndexSlideActive() != 0 && s.Tick < 40) s.Run(1);
  ASSERT_EQ(s.P().IndexSlideActive(), 0);
  ASSERT_EQ(fake.Logs.size(), 2u);
  EXPECT_EQ(fake.Logs[1]->Calls, (std::vector<std::string>{"SetTop -8", "SetWidth 8", "SetHeight 8", "Put 7",
                                                            "Goto 0", "Goto 1", "Frame"}));
  EXPECT_EQ(fake.Logs[1]->Current, 1);
  EXPECT_TRUE(c->Active());
  EXPECT_NE(c->FlashPlayer(), nullptr);
}

TEST(SwfClip, TwoClipsShownTogetherEachStepTheirOwnControl) {
  FakeFactory fake;
  TMovieWriter w(SmallHeader());
  // The second clip comes two frames later; it must not follow the first.
  w.AddSlide(Slide(30, {Clip(1, 0, 0, 10, 10, 0, 30), Clip(2, 20, 0, 10, 10, 2, 28)}));
  PlayerSession s(w);
  fake.InstallIn(s);
  s.RunTo(5);  // frames 0-4
  ASSERT_EQ(fake.Logs.size(), 2u);
  TMovieObjSWFClip* a = ClipOf(s, 0, 0);
  TMovieObjSWFClip* b = ClipOf(s, 0, 1);
  EXPECT_NE(a->FlashPlayer(), b->FlashPlayer());
  EXPECT_EQ(a->FlashPlayer()->CurrentFrame(), 5);
  EXPECT_EQ(fake.Logs[0]->Current, 5);
  EXPECT_EQ(fake.Logs[1]->Current, 3);
  EXPECT_TRUE(ColorIs(a->GPBmpActive()->GetPixel(1, 1), FakePixel(5, 1, 1)));
  EXPECT_TRUE(ColorIs(b->GPBmpActive()->GetPixel(1, 1), FakePixel(3, 1, 1)));
}

TEST(SwfClip, AClipNotYetShownHoldsNothingAndDrawsNothing) {
  FakeFactory fake;
  TMovieWriter w(SmallHeader());
  w.AddSlide(Slide(30, {Clip(1, 0, 0, 16, 16, 10, 5)}));
  PlayerSession s(w);
  fake.InstallIn(s);
  s.RunTo(5);
  TMovieObjSWFClip* c = ClipOf(s, 0, 0);
  EXPECT_FALSE(c->Active());
  EXPECT_EQ(c->FlashPlayer(), nullptr);
  EXPECT_EQ(c->GPBmpActive(), nullptr);
  EXPECT_TRUE(fake.Logs.empty());
  EXPECT_EQ(s.Platform.FlashPlayersCreated(), 0);
  EXPECT_TRUE(ColorIs(s.Pixel(4, 4), kSlideColor));
}

TEST(SwfClip, WithoutAControlTheClipIsShownTransparent) {
  FakeFactory fake;
  fake.None = true;
  TMovieWriter w(SmallHeader());
  w.AddSlide(Slide(30, {Clip(1, 0, 0, 16, 16, 0, 30)}));
  PlayerSession s(w);
  fake.InstallIn(s);
  s.RunTo(4);
  TMovieObjSWFClip* c = ClipOf(s, 0, 0);
  EXPECT_EQ(s.Platform.FlashPlayersCreated(), 1);  // asked once, on activation
  EXPECT_TRUE(c->Active());
  EXPECT_EQ(c->FlashPlayer(), nullptr);
  EXPECT_TRUE(AllTransparent(c->GPBmpActive()));
  EXPECT_TRUE(ColorIs(s.Pixel(4, 4), kSlideColor));
}

TEST(SwfClip, AClipLeftInTheMovieFileIsReadFromItOnActivation) {
  // A carrying file over 40 MiB leaves Flash blocks over 512 KiB in the file;
  // the declared size makes the loader apply that rule to a small file.
  for (size_t size : {size_t(0x80000), size_t(0x80001)}) {
    SCOPED_TRACE(size);
    WHeader h = SmallHeader();
    h.DataSize = 0x3000000;
    TMovieWriter w(h);
    tvw::Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 131 + (i >> 9));
    w.AddSlide(Slide(30, {Clip(1, 0, 0, 8, 8, 0, 30, data)}));
    FakeFactory fake;
    PlayerSession s(w);
    fake.InstallIn(s);
    ASSERT_EQ(s.P().MovieLoader(), s.Host.Loader()) << "the host wires its loader to the player";
    ASSERT_EQ(ClipOf(s, 0, 0)->HasDataInMemory(), size <= 0x80000);
    s.RunTo(2);
    ASSERT_EQ(fake.Logs.size(), 1u);
    EXPECT_TRUE(fake.Logs[0]->Loaded == data) << "the control got other bytes than the clip's";
    EXPECT_EQ(fake.Logs[0]->Current, 2);
  }
}

TEST(SwfClip, ClipDataThatCannotBeUsedLeavesTheClipShownTransparent) {
  // Each case runs with the real control, as the player has it.
  struct Case {
    const char* name;
    tvw::Bytes data;
    std::function<void(PlayerSession&, TMovieObjSWFClip&)> spoil;  // after loading, before the first tick
  };
  const tvw::Bytes damaged = {'C', 'W', 'S', 8, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  const Case cases[] = {
      {"damaged clip", damaged, nullptr},
      {"not a clip at all", tvw::Bytes(300, 0xAB), nullptr},
      {"no bytes", {}, nullptr},
      {"left in the file with a negative size",
       damaged,
       [](PlayerSession&, TMovieObjSWFClip& c) { c.SetSWFData(std::nullopt, -5); }},
      {"left in the file past its end",
       damaged,
       [](PlayerSession&, TMovieObjSWFClip& c) {
         c.SetPosDataSWF(1 << 30);
         c.SetSWFData(std::nullopt, 4096);
       }},
      {"left in a file cut short since",
       tvw::Bytes(2048, 7),
       [](PlayerSession& s, TMovieObjSWFClip& c) {
         c.SetSWFData(std::nullopt, c.SizeDataSWF());
         ASSERT_EQ(truncate(s.File.Path().c_str(), off_t(c.PosDataSWF() + 100)), 0);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TMovieWriter w(SmallHeader());
    w.AddSlide(Slide(30, {Clip(1, 4, 4, 16, 16, 0, 30, k.data)}));
    PlayerSession s(w);
    ASSERT_EQ(s.Problem, "");
    TMovieObjSWFClip* c = ClipOf(s, 0, 0);
    if (k.spoil) k.spoil(s, *c);
    s.RunTo(3);
    EXPECT_TRUE(c->Active());
    ASSERT_NE(c->FlashPlayer(), nullptr);
    EXPECT_EQ(c->FlashPlayer()->TotalFrames(), 0);  // the control holds no clip
    EXPECT_TRUE(AllTransparent(c->GPBmpActive()));
    EXPECT_TRUE(ColorIs(s.Pixel(8, 8), kSlideColor));
  }
}

// ---- the real control ------------------------------------------------------

namespace {

tvw::Bytes CorpusClip(const std::string& name) {
  std::ifstream in(std::string(TV_TEST_DATA_DIR) + "/swf/" + name, std::ios::binary);
  return tvw::Bytes(std::istreambuf_iterator<char>(in), {});
}

bool Blueish(uint32_t c) {
  return (c >> 24) == 0xFF && (c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
}
bool Greenish(uint32_t c) {
  return (c >> 24) == 0xFF && ((c >> 8) & 0xFF) > 110 && (c & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80;
}

}  // namespace

TEST(SwfClip, TheRealControlLoadsTheClipAndStepsItWithTheMovie) {
  const tvw::Bytes swf = CorpusClip("freehep_timeline_240x180.swf");
  ASSERT_EQ(swf.size(), 1105u);
  WHeader h;
  h.Width = 320, h.Height = 240, h.ColorBk = 0xC01010;
  TMovieWriter w(h);
  w.AddSlide(Slide(100, {Clip(1, 40, 30, 240, 180, 0, 100, swf)}));
  PlayerSession s(w);
  s.RunTo(1);
  TMovieObjSWFClip* c = ClipOf(s, 0, 0);
  ASSERT_NE(c->FlashPlayer(), nullptr);
  auto* control = dynamic_cast<TSwfFlashPlayerControl*>(c->FlashPlayer());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Name(), "FPC1");
  EXPECT_EQ(control->Width(), 240);
  EXPECT_EQ(control->Height(), 180);
  EXPECT_EQ(control->Top(), -180);
  EXPECT_EQ(control->TotalFrames(), 12);
  for (int64_t tick = 1; tick <= 14; ++tick) {
    s.RunTo(tick);
    EXPECT_EQ(control->CurrentFrame(), int32_t(tick % 12)) << "tick " << tick;
  }
}

// Every control is named in the order the objects ask for one: the slide's
// objects at the slide's first frame step, then the fore objects, then the
// back ones; Flash controls FPC1, FPC2, ..., text fields Ed1, Ed2, ...
TEST(SwfClip, EveryFlashControlAndTextFieldIsNamedInTheOrderItIsAskedFor) {
  auto text = [](uint32_t handle, int16_t l, int16_t t) {
    WObject o;
    o.Code = MOT_TextArea, o.Handle = handle;
    o.Left = l, o.Top = t, o.Width = 12, o.Height = 8;
    o.FrameFirst = 0, o.CountFrames = 20;
    o.Text = "x";
    o.MaxAttempts = 3;
    return o;
  };
  // Fore and back objects count their frames in slides: both show on slide 0.
  TMovieWriter w(SmallHeader());
  w.AddObjectsFore({Clip(10, 0, 24, 8, 8, 0, 1), text(11, 40, 24)});
  w.AddObjectsBack({Clip(20, 10, 24, 8, 8, 0, 1), text(21, 40, 36)});
  w.AddSlide(Slide(20, {Clip(1, 0, 0, 8, 8, 0, 20), text(2, 20, 0), Clip(3, 10, 0, 8, 8, 0, 20), text(4, 34, 0)}));
  PlayerSession s(w);
  s.RunTo(1);
  auto clipNamed = [&](TMovieObjDecoration* o) -> std::string {
    auto* clip = dynamic_cast<TMovieObjSWFClip*>(o);
    auto* control = clip ? dynamic_cast<TSwfFlashPlayerControl*>(clip->FlashPlayer()) : nullptr;
    return control ? control->Name() : "no control";
  };
  TMovieSlide* slide = s.P().Movie()->GetSlide(0);
  EXPECT_EQ(clipNamed(slide->GetObjectByHandle(1)), "FPC1");
  EXPECT_EQ(clipNamed(slide->GetObjectByHandle(3)), "FPC2");
  EXPECT_EQ(clipNamed(s.P().Movie()->ListObjectsFore()[0].get()), "FPC3");
  EXPECT_EQ(clipNamed(s.P().Movie()->ListObjectsBack()[0].get()), "FPC4");
  // The fields, found by where they stand.
  std::vector<std::pair<int32_t, int32_t>> fields;
  std::vector<std::string> names;
  for (const TVirtualEdit* e : s.Platform.Edits()) {
    fields.push_back({e->Left(), e->Top()});
    names.push_back(e->Name());
  }
  EXPECT_EQ(fields, (std::vector<std::pair<int32_t, int32_t>>{{20, 0}, {34, 0}, {40, 24}, {40, 36}}));
  EXPECT_EQ(names, (std::vector<std::string>{"Ed1", "Ed2", "Ed3", "Ed4"}));
}

// The pictures a clip decodes count in the movie's picture budget, as every
// other decoded picture does: with room for the clip's own bitmap but not
// for its picture, the picture is left out with one warning and the slide
// shows through; with room for both the picture is drawn. What the clip took
// is given back when it goes.
TEST(SwfClip, TheClipsPicturesCountInTheMoviesPictureBudget) {
  using namespace swfb;
  constexpr int32_t kTwips = 20;
  constexpr uint32_t kGreen = 0xFF00FF00;
  // A 2 x 2 green picture, each pixel 10 x 10 stage pixels: the 20 x 20 stage.
  TBytes pixels;
  for (int i = 0; i < 4; ++i) pixels.u8(0).rgb(kGreen);
  TShapeWriter shape(1, 0);
  shape.Polygon(Box(0, 0, 20 * kTwips, 20 * kTwips), -1, 1);
  TSwf swf;
  swf.Stage = {0, 20 * kTwips, 0, 20 * kTwips};
  TPlace place;
  place.CharId = 2;
  swf.Tags.Tag(kDefineBitsLossless, LosslessBody(1, 5, 2, 2, pixels))
      .Tag(kDefineShape3, DefineShapeBody(2, {0, 20 * kTwips, 0, 20 * kTwips},
                                          {BitmapFill(kFillBitmapClippedHard, 1, TMatrix::Scale(10 * kTwips, 10 * kTwips))},
                                          LineStyles({}, true), shape.Finish()))
      .Tag(kPlaceObject2, PlaceObject2Body(place))
      .ShowFrame()
      .End();
  const TData file = swf.Build();
  constexpr uint64_t kClipBitmap = 20 * 20 * 4, kPicture = 2 * 2 * 4;
  for (const bool bRoom : {true, false}) {
    SCOPED_TRACE(bRoom ? "room for the picture" : "no room for the picture");
    TMovieWriter w(SmallHeader());
    w.AddSlide(Slide(5, {Clip(1, 10, 6, 20, 20, 0, 5, tvw::Bytes(file.begin(), file.end()))}));
    w.AddSlide(Slide(100, {}));
    PlayerSession s(w);
    // The rest of the budget is taken before the clip shows.
    const std::shared_ptr<TPictureBudget> budget = s.P().PictureBudget();
    ASSERT_NE(budget, nullptr);
    const uint64_t room = kClipBitmap + kPicture - (bRoom ? 0 : 1);
    TPictureShare rest(budget, budget->Limit() - budget->Used() - room);
    ASSERT_TRUE(rest.Granted());
    const uint64_t before = budget->Used();
    s.RunTo(2);
    EXPECT_TRUE(ColorIs(s.Pixel(20, 16), bRoom ? kGreen : kSlideColor));
    EXPECT_EQ(budget->Used(), before + (bRoom ? kClipBitmap + kPicture : kClipBitmap));
    s.RunTo(4);
    int leftOut = 0;
    for (const auto& n : s.Notices)
      leftOut += n.N.Type == TPlayerNotice::Kind::Warning && n.N.Text.find("Flash clip of object 1") != std::string::npos;
    EXPECT_EQ(leftOut, bRoom ? 0 : 1);
    s.RunTo(8);  // the next slide: the clip is gone
    EXPECT_EQ(s.P().IndexSlideActive(), 1);
    EXPECT_EQ(budget->Used(), before);
  }
}

// Needs the renderer: pixels of the clip's frames over the slide.
TEST(SwfClip, TheRealClipPlaysAtTheMovieFrameRateLoopingAndTransparentWhereItDrawsNothing) {
  const tvw::Bytes swf = CorpusClip("freehep_timeline_240x180.swf");
  const uint32_t kRed = 0xFFC01010;
  WHeader h;
  h.Width = 320, h.Height = 240, h.ColorBk = kRed & 0xFFFFFF;
  TMovieWriter w(h);
  constexpr int X0 = 40, Y0 = 30;  // the clip's rectangle in the window, the stage at scale 1
  w.AddSlide(Slide(100, {Clip(1, X0, Y0, 240, 180, 0, 100, swf)}));
  PlayerSession s(w);
  for (int64_t tick = 1; tick <= 26; ++tick) {
    s.RunTo(tick);
    SCOPED_TRACE("tick " + std::to_string(tick));
    const int f = int(tick % 12) + 1;  // the clip's frame, 1-based as its pictures are described
    // The blue square, centre x = 30 + 12 (f - 1), y = 30.
    EXPECT_TRUE(Blueish(s.Pixel(X0 + 30 + 12 * (f - 1), Y0 + 30))) << Hex(s.Pixel(X0 + 30 + 12 * (f - 1), Y0 + 30));
    if (f > 2) {
      EXPECT_FALSE(Blueish(s.Pixel(X0 + 30 + 12 * (f - 3), Y0 + 30)));
    }
    // f green squares along the bottom: the f-th is there, the next is not.
    EXPECT_TRUE(Greenish(s.Pixel(X0 + 4 + 12 * (f - 1) + 4, Y0 + 168 + 4)));
    EXPECT_TRUE(ColorIs(s.Pixel(X0 + 4 + 12 * f + 4, Y0 + 168 + 4), kRed));
    // The cream background is not painted: the slide shows through.
    EXPECT_TRUE(ColorIs(s.Pixel(X0 + 1, Y0 + 1), kRed));
    EXPECT_TRUE(ColorIs(s.Pixel(X0 + 238, Y0 + 1), kRed));
    EXPECT_TRUE(ColorIs(s.Pixel(X0 - 1, Y0 + 30), kRed));
  }
}

// A sprite of three frames (red, green, blue) on a main timeline of one or
// two frames plays on at every movie frame, across the main timeline's loop
// too, instead of starting over with it.
TEST(SwfClip, SpritesInTheClipKeepPlayingAcrossItsLoop) {
  using namespace swfb;
  constexpr uint32_t kColors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  auto place = [](uint16_t id) {
    TPlace p;
    p.CharId = id;
    return PlaceObject2Body(p);
  };
  for (const int mainFrames : {1, 2}) {
    SCOPED_TRACE(std::to_string(mainFrames) + "-frame main timeline");
    TTags sprite;
    for (uint16_t id = 1; id <= 3; ++id) sprite.Tag(kPlaceObject2, place(id)).ShowFrame();
    sprite.End();
    TSwf swf;
    for (uint16_t id = 1; id <= 3; ++id) swf.Tags.Tag(kDefineShape3, SolidBoxBody(id, kColors[id - 1], 0, 0, 2000, 2000));
    swf.Tags.Tag(kDefineSprite, SpriteBody(4, sprite)).Tag(kPlaceObject2, place(4)).ShowFrame();
    if (mainFrames == 2) swf.Tags.ShowFrame();
    swf.Tags.End();
    const TData file = swf.Build();
    TMovieWriter w(SmallHeader());
    w.AddSlide(Slide(30, {Clip(1, 10, 6, 20, 20, 0, 30, tvw::Bytes(file.begin(), file.end()))}));
    PlayerSession s(w);
    for (int64_t tick = 1; tick <= 7; ++tick) {
      s.RunTo(tick);
      EXPECT_TRUE(ColorIs(s.Pixel(20, 16), kColors[tick % 3])) << "tick " << tick << ": " << Hex(s.Pixel(20, 16));
      EXPECT_EQ(ClipOf(s, 0, 0)->FlashPlayer()->CurrentFrame(), int32_t(tick % mainFrames)) << "tick " << tick;
    }
  }
}

// A sprite whose third frame stops it, in a clip of two frames: the movie
// shows its frames red, green, blue, then blue for good, while the clip's
// main timeline goes on looping.
TEST(SwfClip, ASpriteStoppedByItsOwnActionStaysStoppedInTheMovie) {
  using namespace swfb;
  constexpr uint32_t kColors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  TTags sprite;
  for (uint16_t id = 1; id <= 3; ++id) {
    TPlace p;
    p.CharId = id;
    sprite.Tag(kPlaceObject2, PlaceObject2Body(p));
    if (id == 3) sprite.Tag(kDoAction, TActions().Stop().Body());
    sprite.ShowFrame();
  }
  sprite.End();
  TSwf swf;
  for (uint16_t id = 1; id <= 3; ++id) swf.Tags.Tag(kDefineShape3, SolidBoxBody(id, kColors[id - 1], 0, 0, 2000, 2000));
  TPlace holder;
  holder.CharId = 4;
  swf.Tags.Tag(kDefineSprite, SpriteBody(4, sprite)).Tag(kPlaceObject2, PlaceObject2Body(holder)).ShowFrame().ShowFrame().End();
  const TData file = swf.Build();
  TMovieWriter w(SmallHeader());
  w.AddSlide(Slide(30, {Clip(1, 10, 6, 20, 20, 0, 30, tvw::Bytes(file.begin(), file.end()))}));
  PlayerSession s(w);
  for (int64_t tick = 1; tick <= 7; ++tick) {
    s.RunTo(tick);
    EXPECT_TRUE(ColorIs(s.Pixel(20, 16), kColors[std::min<int64_t>(tick, 2)])) << "tick " << tick << ": " << Hex(s.Pixel(20, 16));
    EXPECT_EQ(ClipOf(s, 0, 0)->FlashPlayer()->CurrentFrame(), int32_t(tick % 2)) << "tick " << tick;
  }
}
