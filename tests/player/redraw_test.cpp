// The animated kinds draw a frame from what they drew before: an outline
// clears only where the last one lay, pictures are converted only where they
// changed, the window is repainted only where something did. A movie played
// twice, once so and once with every object's picture drawn again from
// nothing at every tick (its bitmap counted as changed all over) and the
// whole picture composed, gives the same pixels at every tick, in every
// object's bitmap and in the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjEffects.h"
#include "player/UPlayerHost.h"
#include "tests/support/TestSupport.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"
#include "tools/UVirtualPlatform.h"

namespace {

using namespace tvw;

struct Playback {
  Playback(const std::string& path, bool bIncremental) : Host(Platform), Incremental(bIncremental) {
    Host.SetDamageTracking(bIncremental);
    Host.OnRepaintRect = [this](const TRc& rc) { Repainted.push_back(rc); };
    TStartOptions options;
    options.MovieFile = path;
    Problem = Host.Start(std::string(), options);
  }
  std::vector<TMovieObjDecoration*> Objects() {
    std::vector<TMovieObjDecoration*> objects;
    TPlayer& player = Host.Player();
    for (const TObjectRefList* list :
         {&player.ListActiveObjDecorBack(), &player.ListActiveObjDecorSlide(), &player.ListActiveObjDecorFore()})
      for (TMovieObjDecoration* obj : *list)
        if (obj->Active() && obj->GPBmpActive()) objects.push_back(obj);
    return objects;
  }
  void Tick() {
    // Every picture counts as changed all over: nothing an object kept from
    // its last drawing may be relied on.
    if (!Incremental)
      for (TMovieObjDecoration* obj : Objects()) obj->GPBmpActive()->Touch();
    ++N;
    Platform.AdvanceTo(N * kFramePeriodMs);
    if (Platform.ClockRunning()) Host.FrameTick();
  }
  TVirtualPlatform Platform;
  TPlayerHost Host;
  bool Incremental;
  std::string Problem;
  int64_t N = 0;
  std::vector<TRc> Repainted;
};

WObject Obj(uint16_t code, uint32_t handle, int l, int t, int w, int h, int first, int count) {
  WObject o;
  o.Code = code, o.Handle = handle, o.ZPos = uint16_t(handle);
  o.Left = int16_t(l), o.Top = int16_t(t), o.Width = int16_t(w), o.Height = int16_t(h);
  o.FrameFirst = first, o.CountFrames = count;
  return o;
}

struct RubberCase {
  int Form, Thickness, L, T, W, H;
};

struct AttractorCase {
  int Direction, Lines, Thickness, L, T, W, H;
};

struct TeletypeCase {
  int L, T, W, H, FramesPerStep;
  std::vector<int32_t> Ys;
  std::vector<std::vector<int32_t>> Marks;
};

// One slide of the given size with every animated kind on it: rubbers of
// both forms in the given shapes, the attractor, the teletype, the pointer
// with its click effect and a picture it drags, a note coming and going.
TMovieWriter KindsMovie(int width, int height, const std::vector<RubberCase>& rubbers, int frames,
                        const std::vector<AttractorCase>& attractors = {},
                        const std::vector<TeletypeCase>& teletypes = {}) {
  WHeader header;
  header.Width = uint16_t(width), header.Height = uint16_t(height);
  TMovieWriter mw(header);
  mw.AddCursors({WCursor{32, 32, 2, 2, PackedSolid32(32, 32, 0xC0203040)}});
  WSlide slide;
  slide.Kind = MSK_PackedImage;
  slide.Image = PackedSolid24(width, height, 0x336699);
  slide.CountFrames = frames;
  slide.Event.Action = MEA_Close;
  slide.CursorIndex = 0;
  slide.CursorPosX = 10, slide.CursorPosY = 10;
  for (int i = 0; i < frames; ++i)
    slide.CursorPath.push_back({int16_t(10 + (i * 7) % (width - 20)), int16_t(10 + (i * 5) % (height - 20))});
  uint32_t handle = 1;
  for (const RubberCase& r : rubbers) {
    WObject o = Obj(MOT_Rubber, handle++, r.L, r.T, r.W, r.H, 0, frames);
    o.FigureForm = uint8_t(r.Form), o.Thickness = r.Thickness, o.Color = 0x12A456 + 0x1F0000 * handle;
    slide.Objects.push_back(o);
  }
  WObject attractor = Obj(MOT_AtAttractor, handle++, 20, 30, 90, 40, 0, frames);
  attractor.Direction = MAD_FromTop, attractor.LinesCount = 6, attractor.Thickness = 3;
  attractor.ColorBase = 0xFF8000, attractor.ColorHighlight = 0xFFFF00;
  slide.Objects.push_back(attractor);
  WObject tele = Obj(MOT_Teletype, handle++, 30, 120, 160, 40, 0, frames);
  tele.ColorBk = 0xFFFFFF, tele.FramesPerAnimationStep = 1;
  tele.ListYsOfLines = {20, 40};
  tele.ListXsOfMarksOnLines = {{20, 50, 90, 130}, {40, 100}};
  slide.Objects.push_back(tele);
  for (const AttractorCase& a : attractors) {
    WObject o = Obj(MOT_AtAttractor, handle++, a.L, a.T, a.W, a.H, 0, frames);
    o.Direction = uint8_t(a.Direction), o.LinesCount = a.Lines, o.Thickness = a.Thickness;
    o.ColorBase = 0x2040A0 + 0x130000 * handle, o.ColorHighlight = 0xF0E010;
    slide.Objects.push_back(o);
  }
  for (const TeletypeCase& tc : teletypes) {
    WObject o = Obj(MOT_Teletype, handle++, tc.L, tc.T, tc.W, tc.H, 0, frames);
    o.ColorBk = 0xE0E0D0, o.FramesPerAnimationStep = tc.FramesPerStep;
    o.ListYsOfLines = tc.Ys;
    o.ListXsOfMarksOnLines = tc.Marks;
    slide.Objects.push_back(o);
  }
  WObject note = Obj(MOT_Note, handle++, 60, 60, 80, 30, frames / 4, frames / 4);
  note.Image = PackedSolid32(80, 30, 0xC0FFFF80);
  slide.Objects.push_back(note);
  WObject cursor = Obj(MOT_MouseCursorInfo, handle++, 10, 10, 32, 32, 0, frames);
  cursor.CountFramesEffect = frames / 3;
  slide.Objects.push_back(cursor);
  WObject dragged = Obj(MOT_DDSimulator, handle++, 10, 10, 40, 30, 0, frames);
  dragged.Image = PackedSolid32(40, 30, 0xA0FF00FF);
  slide.Objects.push_back(dragged);
  mw.AddSlide(slide);
  return mw;
}

// Where two pictures differ first, for a failure's message.
std::string FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return "sizes or formats differ";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + QString::number(a.pixel(x, y), 16).toStdString() +
               " against " + QString::number(b.pixel(x, y), 16).toStdString();
  return "no pixel differs";
}

// A rubber's outline as the painter strokes it into a clear bitmap of
// straight pixels, in a context of its own.
QImage PainterOutline(const TMovieObjRubber& r) {
  TGPBitmap bmp(r.Width(), r.Height(), PixelFormat32bppARGB);
  int32_t l = 0, t = 0, rr = 0, b = 0;
  FigureInsets(r.FigureForm(), r.Thickness(), l, t, rr, b);
  const int32_t s = r.StepNumber();
  const int32_t x = l + s, y = t + s, w = r.Width() - 2 * s - l - rr, h = r.Height() - 2 * s - t - b;
  TGPGraphics g(bmp);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(PixelOffsetModeNone);
  const TGPPen pen(ColorOpaque(r.Color()), OutlineWidth(r.Thickness()));
  if (r.FigureForm() == MFF_Ellipse) g.DrawEllipse(pen, x, y, w, h);
  else g.DrawRectangle(pen, x, y, w, h);
  return bmp.Image();
}

TEST(Redraw, EveryKindDrawsWhatAFullRedrawDraws) {
  struct Case {
    const char* Name;
    int Width, Height;
    std::vector<RubberCase> Rubbers;
    std::vector<AttractorCase> Attractors;
    std::vector<TeletypeCase> Teletypes;
    // Whether the bitmaps are read without counting as a change, so that
    // each tick draws from what the last one left. Otherwise every read
    // sends the next tick down the full path and only the first tick after
    // activation is compared drawn from what came before.
    bool ReadOnly;
  };
  const Case cases[] = {
      {"outlines of every width",
       320,
       240,
       {{MFF_Ellipse, 12, 10, 10, 300, 200},
        {MFF_Ellipse, 3, 40, 20, 181, 121},
        {MFF_Ellipse, 2, 150, 100, 90, 60},
        {MFF_Ellipse, 1, 5, 150, 120, 80},
        {MFF_Ellipse, 0, 200, 150, 100, 70},
        {MFF_Rectangle, 12, 0, 0, 320, 240},
        {MFF_Rectangle, 2, 60, 40, 150, 90},
        {MFF_Rectangle, 1, 100, 110, 70, 50},
        {MFF_Rectangle, 5, 220, 20, 61, 45}},
       {},
       {},
       false},
      {"outlines past the slide's edges, tiny ones and ones wider than their figure",
       200,
       150,
       {{MFF_Ellipse, 4, -40, -30, 260, 200},
        {MFF_Ellipse, 6, 150, 100, 120, 90},
        {MFF_Ellipse, 3, 20, 20, 7, 6},
        {MFF_Ellipse, 40, 30, 30, 100, 80},
        {MFF_Rectangle, 4, -20, 100, 90, 120},
        {MFF_Rectangle, 30, 90, 10, 80, 70}},
       {},
       {},
       false},
      {"bars from every side, thin, thick, cut by the edge, one alone; covers of odd lines",
       240,
       180,
       {},
       {{MAD_FromLeft, 7, 4, 5, 5, 60, 50},
        {MAD_FromRight, 5, 1, 70, 5, 40, 60},
        {MAD_FromBottom, 9, 6, 120, 5, 100, 45},
        {MAD_FromTop, 4, 2, 10, 70, 30, 3},
        {MAD_FromRight, 12, 9, 150, 60, 70, 60},
        {MAD_FromLeft, 1, 3, 60, 100, 40, 30},
        {MAD_FromBottom, 3, 5, -20, 140, 70, 60}},
       {{10, 60, 120, 50, 1, {10, 25, 40}, {{30, 60, 200}, {}, {-10, 5, 100}}},
        {130, 110, 90, 60, 2, {30, 15, 70}, {{80, 40}, {10, 50, 70}, {20}}},
        {0, 0, 240, 180, 1, {}, {}},
        {200, 140, 60, 50, 1, {20}, {{10, 20, 30, 40, 50}}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    constexpr int kFrames = 160;
    tvtest::TempFile file(KindsMovie(c.Width, c.Height, c.Rubbers, kFrames, c.Attractors, c.Teletypes).Finish());
    Playback incremental(file.Path(), true), full(file.Path(), false);
    ASSERT_EQ(incremental.Problem, "");
    ASSERT_EQ(full.Problem, "");
    for (int t = 0; t < kFrames - 5; ++t) {
      incremental.Tick();
      full.Tick();
      const std::vector<TMovieObjDecoration*> a = incremental.Objects(), b = full.Objects();
      ASSERT_EQ(a.size(), b.size()) << "tick " << t;
      for (size_t i = 0; i < a.size(); ++i) {
        // A const bitmap's picture is read without counting as a change.
        const QImage& image = c.ReadOnly ? std::as_const(*a[i]->GPBmpActive()).Image() : a[i]->GPBmpActive()->Image();
        const QImage& expected = std::as_const(*b[i]->GPBmpActive()).Image();
        ASSERT_TRUE(image == expected) << "tick " << t << ", object " << a[i]->Handle() << ", "
                                       << FirstDifference(image, expected);
        if (const auto* rubber = dynamic_cast<const TMovieObjRubber*>(a[i]))
          ASSERT_EQ(image, PainterOutline(*rubber))
              << "tick " << t << ", object " << a[i]->Handle() << ", step " << rubber->StepNumber();
      }
      const QImage& picture = incremental.Host.Picture().Image();
      ASSERT_TRUE(picture == full.Host.Picture().Image())
          << "tick " << t << ", " << FirstDifference(picture, full.Host.Picture().Image());
    }
  }
}

// Plays one object over a 640x480 slide of one colour and checks that at
// each of nTicks ticks (after the first two) something, and at most
// dMaxArea pixels, of the window are repainted.
void ExpectRepaintsWithin(const WObject& object, uint32_t nBackground, int nTicks, double dMaxArea) {
  WHeader header;
  header.Width = 640, header.Height = 480;
  TMovieWriter mw(header);
  WSlide slide;
  slide.Kind = MSK_PackedImage;
  slide.Image = PackedSolid24(640, 480, nBackground);
  slide.CountFrames = 60;
  slide.Event.Action = MEA_Close;
  slide.Objects.push_back(object);
  mw.AddSlide(slide);
  tvtest::TempFile file(mw.Finish());
  Playback run(file.Path(), true);
  ASSERT_EQ(run.Problem, "");
  run.Tick();
  run.Tick();
  for (int t = 0; t < nTicks; ++t) {
    run.Repainted.clear();
    run.Tick();
    int64_t area = 0;
    for (const TRc& rc : run.Repainted) area += int64_t(rc.Width) * rc.Height;
    EXPECT_GT(area, 0) << "tick " << t;
    EXPECT_LE(double(area), dMaxArea) << "tick " << t;
  }
}

// A pulsing ellipse changes only the pixels of its last and its new
// outline: the window is repainted around them, not over the whole figure.
TEST(Redraw, APulsingOutlineRepaintsOnlyAroundIt) {
  struct Case {
    const char* Name;
    RubberCase Rubber;
    double MaxShare;  // of the figure's area, repainted at a tick
  };
  const Case cases[] = {
      {"a large thick ellipse", {MFF_Ellipse, 12, 0, 0, 640, 480}, 0.3},
      {"a large thin ellipse", {MFF_Ellipse, 2, 0, 0, 640, 480}, 0.25},
      {"a large rectangle", {MFF_Rectangle, 4, 0, 0, 640, 480}, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WObject o = Obj(MOT_Rubber, 1, c.Rubber.L, c.Rubber.T, c.Rubber.W, c.Rubber.H, 0, 60);
    o.FigureForm = uint8_t(c.Rubber.Form), o.Thickness = c.Rubber.Thickness, o.Color = 0xFF0000;
    ExpectRepaintsWithin(o, 0xFFFFFF, 20, c.MaxShare * c.Rubber.W * c.Rubber.H);
  }
}

// The attractor changes two bars at a tick and the teletype the strip it
// uncovers: the window is repainted around those, not over the object.
TEST(Redraw, BarsAndCoversRepaintOnlyWhatChanges) {
  struct Case {
    const char* Name;
    WObject Object;
    double MaxShare;  // of the object's area, repainted at a tick
  };
  WObject columns = Obj(MOT_AtAttractor, 1, 0, 0, 640, 480, 0, 60);
  columns.Direction = MAD_FromLeft, columns.LinesCount = 30, columns.Thickness = 10;
  columns.ColorBase = 0x0000FF, columns.ColorHighlight = 0xFFFF00;
  WObject rows = columns;
  rows.Direction = MAD_FromBottom, rows.LinesCount = 12, rows.Thickness = 6;
  WObject cover = Obj(MOT_Teletype, 1, 0, 0, 640, 480, 0, 60);
  cover.ColorBk = 0xFFFFFF, cover.FramesPerAnimationStep = 1;
  for (int32_t line = 1; line <= 20; ++line) {
    cover.ListYsOfLines.push_back(line * 24);
    cover.ListXsOfMarksOnLines.push_back({100, 200, 300, 400, 500, 600});
  }
  const Case cases[] = {
      {"an attractor of columns", columns, 0.06},
      {"an attractor of rows", rows, 0.06},
      {"a teletype uncovering its lines", cover, 0.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectRepaintsWithin(c.Object, 0x404040, 40, c.MaxShare * c.Object.Width * c.Object.Height);
  }
}

}  // namespace
