// Drawing only what changed must be invisible: the same movie and the same
// input played twice, once composing only the damaged parts of the picture
// and once composing the whole picture at every tick, give the same picture
// at every tick. And a frame in which nothing changed composes nothing.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>

#include "canvas/UMovieCanvas.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieObjShape.h"
#include "player/UPlayerHost.h"
#include "tests/support/TestSupport.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"
#include "tools/UVirtualPlatform.h"

namespace {

using namespace tvw;

// One host on its own virtual clock.
struct Playback {
  explicit Playback(const std::string& path, bool bDamage, int32_t nStartSlide = -1) : Host(Platform) {
    Host.SetDamageTracking(bDamage);
    Host.OnRepaintRect = [this](const TRc& rc) { Repainted.push_back(rc); };
    TStartOptions options;
    options.MovieFile = path;
    options.IndexSlideStart = nStartSlide;
    Problem = Host.Start(std::string(), options);
  }
  void Tick() {
    ++N;
    Platform.AdvanceTo(N * kFramePeriodMs);
    if (Platform.ClockRunning()) Host.FrameTick();
  }
  TVirtualPlatform Platform;
  TPlayerHost Host;
  std::string Problem;
  int64_t N = 0;
  std::vector<TRc> Repainted;  // what the window was asked to repaint
  std::vector<TRc> TakeRepainted() { return std::exchange(Repainted, {}); }
};

// Input for both runs alike, drawn from a seeded generator: moves, clicks,
// double clicks, keys, pauses. A targeted script also moves to and clicks
// on the objects that lie in the picture (answering stop points, opening
// popups, checking quiz answers) and types into an open text field, so that
// a scenario gets past its stop points and meets every kind.
class Script {
 public:
  Script(uint32_t seed, int32_t w, int32_t h, bool bTargeted = false)
      : FRandom(seed), FW(w), FH(h), FbTargeted(bTargeted) {}
  void Step(std::initializer_list<Playback*> runs) {
    if (FbTargeted && Pick(100) < 20) return Targeted(runs);
    const int r = Pick(100);
    if (r < 30) {
      // The pointer wanders a little, or jumps.
      if (Pick(4) == 0) FPt = TPt{Pick(FW), Pick(FH)};
      else FPt = TPt{std::clamp(FPt.X + Pick(41) - 20, 0, FW - 1), std::clamp(FPt.Y + Pick(41) - 20, 0, FH - 1)};
      for (Playback* run : runs) run->Host.MouseMove({}, FPt);
    } else if (r < 36) {
      const int clicks = Pick(3) == 0 ? 2 : 1;
      const TMouseButton button = Pick(5) == 0 ? TMouseButton::mbRight : TMouseButton::mbLeft;
      for (Playback* run : runs)
        for (int i = 0; i < clicks; ++i) {
          run->Host.MouseDown(button, {}, FPt);
          run->Host.MouseUp(button, {}, FPt);
        }
    } else if (r < 39) {
      static constexpr uint16_t kKeys[] = {13, 32, 65, 83, 37, 39};
      const uint16_t key = kKeys[Pick(6)];
      TShiftState shift;
      shift.Ctrl = Pick(3) == 0;
      for (Playback* run : runs) run->Host.KeyDown(key, shift);
    } else if (r < 40) {
      const bool bPause = Pick(2) == 0;
      for (Playback* run : runs) bPause ? run->Host.Player().Pause() : run->Host.Player().Continue();
    } else if (r < 41) {
      for (Playback* run : runs) run->Host.MouseLeave();
    }
  }

 private:
  void Targeted(std::initializer_list<Playback*> runs) {
    Playback& first = **runs.begin();
    if (TVirtualEdit* edit = first.Platform.FocusedEdit(); edit && Pick(3) == 0) {
      // The answer the sample movie expects, or a wrong one; then Enter.
      const std::string text = Pick(2) == 0 ? "Report" : "x";
      for (Playback* run : runs)
        if (TVirtualEdit* e = run->Platform.FocusedEdit()) {
          e->SetText(text);
          if (auto fn = e->OnKeyPress) fn(*e, U'\r');
        }
      return;
    }
    // A point inside an object that lies in the picture (all runs have the
    // same objects in the same places).
    std::vector<TRc> places;
    TPlayer& player = first.Host.Player();
    for (const TObjectRefList* list :
         {&player.ListActiveObjDecorBack(), &player.ListActiveObjDecorSlide(), &player.ListActiveObjDecorFore()})
      for (const TMovieObjDecoration* obj : *list)
        if (obj->Active() && obj->RectAbsolute().Width > 0 && obj->RectAbsolute().Height > 0)
          places.push_back(obj->RectAbsolute());
    if (places.empty()) return;
    const TRc& rc = places[size_t(Pick(int(places.size())))];
    FPt = TPt{std::clamp(rc.Left + Pick(rc.Width), 0, FW - 1), std::clamp(rc.Top + Pick(rc.Height), 0, FH - 1)};
    const int clicks = Pick(2);
    for (Playback* run : runs) {
      run->Host.MouseMove({}, FPt);
      for (int i = 0; i < clicks; ++i) {
        run->Host.MouseDown(TMouseButton::mbLeft, {}, FPt);
        run->Host.MouseUp(TMouseButton::mbLeft, {}, FPt);
      }
    }
  }

  int Pick(int n) { return int(FRandom() % uint32_t(n)); }
  std::mt19937 FRandom;
  int32_t FW, FH;
  bool FbTargeted;
  TPt FPt{0, 0};
};

// What a scenario met: the kinds of objects that painted something at a
// tick, and the states that only input brings about.
struct Coverage {
  std::set<std::string> Kinds;
  bool Hover = false;    // a popup shown by its rollover, or a quiz answer under the pointer
  bool Checked = false;  // a quiz answer checked by a click
  bool Moved = false;    // an object that changed its place
  std::map<const TMovieObjDecoration*, TRc> Places;

  void Note(TPlayer& player) {
    const TRc area = player.MovieCanvas()->Rc();
    for (const TObjectRefList* list :
         {&player.ListActiveObjDecorBack(), &player.ListActiveObjDecorSlide(), &player.ListActiveObjDecorFore()})
      for (TMovieObjDecoration* obj : *list) {
        if (!obj->Active()) continue;
        const TRc rc = obj->PaintedRect(area.Left, area.Top);
        if (rc.Width > 0 && rc.Height > 0) Kinds.insert(KindName(*obj));
        if (auto it = Places.find(obj); it != Places.end() && !(it->second == rc)) Moved = true;
        Places[obj] = rc;
        if (dynamic_cast<TMovieObjPopup*>(obj)) Hover = true;
        if (auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(obj)) {
          Hover = Hover || answer->IndexUnderMouse() >= 0;
          Checked = Checked || answer->IndexCheck() >= 0;
        }
      }
  }
  static std::string KindName(const TMovieObjDecoration& obj) {
    std::string name = typeid(obj).name();
    const size_t at = name.find("TMovieObj");
    return at == std::string::npos ? name : name.substr(at + 9);
  }
};

// Plays the movie in both ways with the same input and compares the
// pictures after every tick, also after input between ticks.
void ExpectSamePictures(const std::string& path, uint32_t seed, int ticks, Coverage* rCoverage = nullptr,
                        int32_t nStartSlide = -1) {
  Playback tracked(path, true, nStartSlide), full(path, false, nStartSlide);
  ASSERT_EQ(tracked.Problem, "");
  ASSERT_EQ(full.Problem, "");
  Script script(seed, tracked.Host.PictureWidth(), tracked.Host.PictureHeight(), true);
  for (int t = 0; t < ticks; ++t) {
    script.Step({&tracked, &full});
    tracked.Tick();
    full.Tick();
    const QImage& a = tracked.Host.Picture().Image();
    const QImage& b = full.Host.Picture().Image();
    ASSERT_EQ(a, b) << "tick " << t << " seed " << seed;
    if (rCoverage && tracked.Host.Player().MovieCanvas()) rCoverage->Note(tracked.Host.Player());
    if (t % 7 == 0) ASSERT_EQ(tracked.Host.Paint().Image(), full.Host.Paint().Image()) << "painted between ticks at " << t;
  }
}

WObject Img(uint16_t code, uint32_t handle, int l, int t, int w, int h, int first, int count, uint32_t argb) {
  WObject o;
  o.Code = code;
  o.Handle = handle;
  o.ZPos = uint16_t(handle);
  o.Left = int16_t(l), o.Top = int16_t(t), o.Width = int16_t(w), o.Height = int16_t(h);
  o.FrameFirst = first, o.CountFrames = count;
  // A picture with a gradient across it, so that a misplaced copy shows.
  Bytes pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      pixels.push_back(uint8_t(argb + x * 7));
      pixels.push_back(uint8_t((argb >> 8) + y * 5));
      pixels.push_back(uint8_t(argb >> 16));
      pixels.push_back(uint8_t(argb >> 24));
    }
  o.Image = Pack(pixels);
  return o;
}

// Slides crowded with translucent, overlapping objects that come and go at
// random frames, a pointer moving on a random path dragging a picture along,
// effects, and fore and back objects over and under all of them.
TMovieWriter CrowdedMovie(uint32_t seed) {
  std::mt19937 rnd(seed);
  const auto pick = [&](int n) { return int(rnd() % uint32_t(n)); };
  WHeader header;
  header.Width = 320, header.Height = 240;
  TMovieWriter mw(header);
  mw.AddCursors({WCursor{32, 32, 4, 4, PackedSolid32(32, 32, 0xC0102030)}});
  mw.AddObjectsFore({Img(MOT_Note, 901, 200, 10, 80, 30, 0, 3, 0x80FFFF80)});
  mw.AddObjectsBack({Img(MOT_Picture, 902, 0, 150, 320, 60, 0, 3, 0xFF8080FF)});
  uint32_t handle = 1;
  for (int s = 0; s < 3; ++s) {
    WSlide slide;
    slide.Kind = s == 1 ? MSK_NoImage : MSK_PackedImage;
    if (slide.Kind == MSK_PackedImage) slide.Image = PackedSolid24(320, 240, 0x204060 + uint32_t(s) * 0x303030);
    slide.CountFrames = 45;
    slide.Event.Action = MEA_GoToSlide;
    slide.Event.SlideIndex = (s + 1) % 3;
    slide.CursorIndex = 0;
    slide.CursorPosX = int16_t(pick(300)), slide.CursorPosY = int16_t(pick(220));
    for (int i = 0; i < 12; ++i) slide.CursorPath.push_back({int16_t(pick(330) - 5), int16_t(pick(250) - 5)});
    WObject cursor;
    cursor.Code = MOT_MouseCursorInfo, cursor.Handle = handle++, cursor.ZPos = 60;
    cursor.Left = slide.CursorPosX, cursor.Top = slide.CursorPosY, cursor.Width = 32, cursor.Height = 32;
    cursor.FrameFirst = 2, cursor.CountFrames = 30, cursor.CountFramesEffect = 6, cursor.CountFramesWait = 3;
    slide.Objects.push_back(cursor);
    for (int i = 0; i < 14; ++i) {
      static constexpr uint16_t kCodes[] = {MOT_Note, MOT_Balloon, MOT_TextObject, MOT_QuizQuestion, MOT_DDSimulator};
      const int first = pick(40);
      const uint32_t alpha = uint32_t(0x40 + pick(0xC0)) << 24;
      slide.Objects.push_back(Img(kCodes[pick(5)], handle++, pick(300) - 20, pick(220) - 20, 20 + pick(120),
                                  10 + pick(90), first, 1 + pick(45 - first), alpha | (rnd() & 0xFFFFFF)));
    }
    WObject attractor;
    attractor.Code = MOT_AtAttractor, attractor.Handle = handle++, attractor.ZPos = 40;
    attractor.Left = int16_t(pick(250)), attractor.Top = int16_t(pick(200)), attractor.Width = 60, attractor.Height = 30;
    attractor.FrameFirst = pick(10), attractor.CountFrames = 30;
    attractor.Direction = MAD_FromTop, attractor.LinesCount = 5, attractor.Thickness = 3;
    attractor.ColorBase = 0xFF8000, attractor.ColorHighlight = 0xFFFF00;
    slide.Objects.push_back(attractor);
    WObject rubber;
    rubber.Code = MOT_Rubber, rubber.Handle = handle++, rubber.ZPos = 41;
    rubber.Left = int16_t(pick(200)), rubber.Top = int16_t(pick(150)), rubber.Width = 90, rubber.Height = 60;
    rubber.FrameFirst = pick(10), rubber.CountFrames = 30, rubber.FigureForm = uint8_t(pick(2)), rubber.Thickness = 3;
    rubber.Color = 0xFF0000;
    slide.Objects.push_back(rubber);
    WObject tele;
    tele.Code = MOT_Teletype, tele.Handle = handle++, tele.ZPos = 42;
    tele.Left = 20, tele.Top = int16_t(pick(200)), tele.Width = 200, tele.Height = 30;
    tele.FrameFirst = 0, tele.CountFrames = 45, tele.ColorBk = 0xFFFFFF, tele.FramesPerAnimationStep = 2;
    tele.ListYsOfLines = {15, 30};
    tele.ListXsOfMarksOnLines = {{20, 60, 120}, {40}};
    slide.Objects.push_back(tele);
    mw.AddSlide(slide);
  }
  return mw;
}

// SHA-256 of the picture's pixels, row by row without the row padding.
std::string PictureDigest(const QImage& image) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (int y = 0; y < image.height(); ++y)
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4));
  return hash.result().toHex().toStdString();
}

// The pictures of crowded translucent slides, recorded when every object was
// drawn by the painter into a layer of its own and the layer then over the
// slide: a faster composition must keep every pixel.
TEST(Damage, CompositionKeepsTheRecordedPixels) {
  struct Case {
    const char* Name;
    std::function<Bytes()> Movie;
    uint32_t Seed;
    std::vector<std::pair<int, const char*>> Digests;  // after tick N
  };
  const Case cases[] = {
      {"crowded 11", [] { return CrowdedMovie(11).Finish(); }, 11,
       {{40, "3dccf03fafa6c666d7bf2a57432cf4035bdd448dec278465cfbdc65d08f0fb95"},
        {80, "6fac2212c8aa5e254ffc55bf4eec9ed4cea7c0bae27a61df9e70ba742562098b"},
        {120, "04263246df830011ffcb488705f47212e51791f4e3ba90a30cdeca9ced2598a6"}}},
      {"crowded 12", [] { return CrowdedMovie(12).Finish(); }, 12,
       {{40, "a6aee83ec95a6112f3a338a642a2e19d488cd21284daaa4e6891a76299ec5153"},
        {80, "ecaba87e631de0ea9b8f4418cc9ab7e5cb88f2ae7c504b160ba494a3cf506755"},
        {120, "1f98bfb27baa4950f5b573c539af0f7b40e91dc5b2b88107df97048b48fb7ad0"}}},
      {"crowded 14", [] { return CrowdedMovie(14).Finish(); }, 14,
       {{40, "9378d8d4b85ca5f440d5791e62ede1f8e64539ffe7af1fe917405b925a523c82"},
        {80, "8b677be15c61b28784c6da40dc5580c6f8a7f3c3d6844a7adb41dc44ef05406f"},
        {120, "831f451f5b73a64bf4b1a3987cdbe9880f152099c65f548e8300201789b3213e"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    tvtest::TempFile file(c.Movie());
    Playback run(file.Path(), true);
    ASSERT_EQ(run.Problem, "");
    Script script(c.Seed, run.Host.PictureWidth(), run.Host.PictureHeight());
    size_t next = 0;
    for (int t = 1; next < c.Digests.size(); ++t) {
      script.Step({&run});
      run.Tick();
      if (t == c.Digests[next].first) {
        EXPECT_EQ(PictureDigest(run.Host.Picture().Image()), c.Digests[next].second) << "tick " << t;
        ++next;
      }
    }
  }
}

// Whether the scenarios met each of these kinds, and moved or hovered.
void ExpectMet(const Coverage& c, std::initializer_list<const char*> kinds) {
  for (const char* kind : kinds) EXPECT_TRUE(c.Kinds.count(kind)) << "no scenario painted a " << kind;
}

TEST(Damage, InvisibleOnTheSampleMovieWithItsSkin) {
  // From each of its slides, so that a learner who never gets past a stop
  // point (or closes the player with the skin's button) still meets them all.
  tvtest::TempFile file(SampleMovie().Finish());
  Coverage c;
  for (int32_t start : {0, 1, 2})
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "from slide " << start << ", seed " << seed);
      ExpectSamePictures(file.Path(), seed, 260, &c, start);
    }
  ExpectMet(c, {"MouseCursorInfo", "Note", "Picture", "PauseButton", "AtAttractor", "TextObject", "Rubber", "Teletype",
                "TeletypeStub", "DDSimulator", "SWFClip", "Shape", "Popup", "QuizQuestion", "QuizRatingHeader",
                "QuizAnswer", "QuizButton"});
  EXPECT_TRUE(c.Hover);
  EXPECT_TRUE(c.Moved);
}

TEST(Damage, InvisibleOnCrowdedTranslucentSlides) {
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    tvtest::TempFile file(CrowdedMovie(seed).Finish());
    Coverage c;
    ExpectSamePictures(file.Path(), seed, 200, &c);
    ExpectMet(c, {"MouseCursorInfo", "Note", "Balloon", "Picture", "TextObject", "QuizQuestion", "DDSimulator",
                  "AtAttractor", "Rubber", "Teletype"});
    EXPECT_TRUE(c.Moved);
  }
}

TEST(Damage, InvisibleOnTheDemo) {
  Coverage c;
  ExpectSamePictures(TV_DEMO_MOVIE, 5, 400, &c);
  EXPECT_TRUE(c.Hover);
}

TEST(Damage, AStillFrameComposesNothing) {
  // A slide with a note and nothing moving: after the first picture no tick
  // damages anything until the slide ends.
  WHeader header;
  header.Width = 200, header.Height = 100;
  TMovieWriter mw(header);
  WSlide slide;
  slide.Kind = MSK_PackedImage;
  slide.Image = PackedSolid24(200, 100, 0x336699);
  slide.CountFrames = 30;
  slide.Event.Action = MEA_Close;  // stop at the end
  slide.Objects.push_back(Img(MOT_Note, 1, 10, 10, 50, 20, 0, 30, 0x80FFFFFF));
  mw.AddSlide(slide);
  tvtest::TempFile file(mw.Finish());
  Playback run(file.Path(), true);
  ASSERT_EQ(run.Problem, "");
  run.Tick();
  EXPECT_FALSE(run.TakeRepainted().empty());
  for (int t = 0; t < 20; ++t) {
    run.Tick();
    EXPECT_TRUE(run.TakeRepainted().empty()) << "tick " << t;
  }
  // Hovering over nothing that reacts changes nothing either.
  run.Host.MouseMove({}, {30, 20});
  run.Tick();
  EXPECT_TRUE(run.TakeRepainted().empty());
}

TEST(Damage, TheMovingPointerDamagesOnlyWhereItWasAndIs) {
  WHeader header;
  header.Width = 400, header.Height = 300;
  TMovieWriter mw(header);
  mw.AddCursors({WCursor{32, 32, 0, 0, PackedSolid32(32, 32, 0xFF000000)}});
  WSlide slide;
  slide.Kind = MSK_PackedImage;
  slide.Image = PackedSolid24(400, 300, 0xFFFFFF);
  slide.CountFrames = 40;
  slide.CursorIndex = 0;
  slide.CursorPosX = 10, slide.CursorPosY = 10;
  for (int16_t i = 0; i < 16; ++i) slide.CursorPath.push_back({int16_t(10 + 10 * i), int16_t(10 + 5 * i)});
  WObject cursor;
  cursor.Code = MOT_MouseCursorInfo, cursor.Handle = 1;
  cursor.Left = 10, cursor.Top = 10, cursor.Width = 32, cursor.Height = 32;
  cursor.FrameFirst = 0, cursor.CountFrames = 40;
  slide.Objects.push_back(cursor);
  mw.AddSlide(slide);
  tvtest::TempFile file(mw.Finish());
  Playback run(file.Path(), true);
  ASSERT_EQ(run.Problem, "");
  run.Tick();
  run.TakeRepainted();
  int moved = 0;
  for (int t = 0; t < 10; ++t) {
    run.Tick();
    const std::vector<TRc> rects = run.TakeRepainted();
    if (rects.empty()) continue;
    ++moved;
    // Where the pointer's bitmap was and where it is (each grown by a
    // pixel), never the whole slide.
    int64_t area = 0;
    for (const TRc& rc : rects) area += int64_t(rc.Width) * rc.Height;
    EXPECT_LE(area, 2 * 66 * 66) << "tick " << t;
  }
  EXPECT_GE(moved, 8);
}

}  // namespace
