// The skin's controls: what each draws and where, the button's picture by
// state, and the slider's bar position, drag and slide index.
#include <gtest/gtest.h>

#include "tests/support/PixelAsserts.h"
#include "tests/skin/SkinSession.h"

using namespace skintest;
using tvtest::ColorIs;

namespace {

constexpr uint32_t kMovie = 0xFF000000u | kMovieBk;

// The track pixel at window x of the standard slider, whose track starts
// after the 3-pixel cap at x = 6.
uint32_t TrackAt(int x) { return TrackColumn((x - 6) % 4); }

std::unique_ptr<TPSPicture> Picture(int w, int h, uint32_t argb) {
  auto p = std::make_unique<TPSPicture>(nullptr, w, h, tvw::SolidPixels32(w, h, argb));
  p->Initialize();
  return p;
}

}  // namespace

TEST(SkinShow, StandardPanelDrawsEveryControlWhereItBelongs) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  ASSERT_EQ(s.Problem, "");
  struct Case {
    int X, Y;
    uint32_t Colour;
    const char* What;
  };
  const Case cases[] = {
      {0, 48, kPanelBk, "panel background at its corner"},
      {199, 107, kPanelBk, "panel background at its far corner"},
      {2, 50, kUp, "next button, up"},
      {11, 59, kUp, "next button's last pixel"},
      {12, 55, kPanelBk, "right of the next button"},
      {65, 66, kPanelBk, "where the hidden hint would be"},
      {25, 55, kUp, "information button"},
      {45, 55, kLogo, "logo"},
      {58, 55, kLogo, "logo without an address"},
      {75, 55, kDecorator, "decorator, the closed dialog draws nothing over it"},
      {85, 55, kUp, "pause button: the progress bar paints nothing over it"},
      {99, 66, kPanelBk, "inside the progress bar only"},
      {135, 55, kUp, "button of kind 9"},
      {3, 80, kCapBegin, "leading cap"},
      {4, 97, kCapBegin, "leading cap, bottom row"},
      {5, 80, kBar, "bar at slide 0: left edge"},
      {19, 73, kBar, "bar at slide 0: right edge"},
      {20, 80, TrackAt(20), "track right of the bar"},
      {21, 80, TrackAt(21), "track tiles start at the track's corner"},
      {22, 80, TrackAt(22), "track"},
      {157, 97, TrackAt(157), "last track column"},
      {158, 80, kCapEnd, "trailing cap"},
      {161, 97, kCapEnd, "trailing cap's last pixel"},
      {162, 80, kPanelBk, "right of the slider"},
      {100, 72, kPanelBk, "above the slider"},
      {100, 98, kPanelBk, "below the slider"},
      {0, 0, kMovie, "movie area"},
      {90, 45, kMovie, "movie area where the closed dialog lies"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(ColorIs(s.Pixel(c.X, c.Y), c.Colour)) << c.What << " at " << c.X << ", " << c.Y;

  // Where each control was drawn, in window coordinates.
  EXPECT_EQ(s.Item<TPSButton>(0).RectAbsolute(), (TRc{2, 50, 10, 10}));
  EXPECT_EQ(s.Item<TPSLogo>(2).RectAbsolute(), (TRc{40, 50, 10, 10}));
  EXPECT_EQ(s.Item<TPSDecorator>(4).RectAbsolute(), (TRc{70, 50, 10, 10}));
  EXPECT_EQ(s.Item<TPSProgressBar>(8).RectAbsolute(), (TRc{80, 48, 21, 21}));  // right and bottom inclusive
  EXPECT_EQ(s.Item<TPSSlider>(7).RectAbsolute(), (TRc{3, 73, 159, 25}));
  EXPECT_EQ(s.Item<TPSSlider>(7).RectAbsoluteBar(), (TRc{5, 73, 15, 25}));
  EXPECT_EQ(s.Item<TPSSlider>(7).RectAbsoluteBarArea(), (TRc{12, 73, 140, 25}));
  EXPECT_EQ(s.Dialog().RectAbsolute(), TRc{});  // never shown yet
}

TEST(SkinShow, ButtonIsDrawnAndHitWithThePictureOfItsState) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  auto& next = s.Item<TPSButton>(0);
  // (14, 62) lies inside the 14 x 14 over picture only.
  EXPECT_EQ(s.Canvas().ItemFromPoint({14, 62}), nullptr);

  s.Move(5, 55);
  EXPECT_EQ(next.PSBBS(), PSBBS_Over);
  s.Tick();
  EXPECT_TRUE(ColorIs(s.Pixel(5, 55), kOver));
  EXPECT_TRUE(ColorIs(s.Pixel(15, 63), kOver));
  EXPECT_EQ(next.RectAbsolute(), (TRc{2, 50, 14, 14}));
  EXPECT_EQ(s.Canvas().ItemFromPoint({14, 62}), &next);

  s.Down(5, 55);
  EXPECT_EQ(next.PSBBS(), PSBBS_Down);
  s.Tick();
  EXPECT_TRUE(ColorIs(s.Pixel(5, 55), kDown));
  EXPECT_TRUE(ColorIs(s.Pixel(14, 62), kPanelBk));
  EXPECT_EQ(next.RectAbsolute(), (TRc{2, 50, 10, 10}));

  s.Up(5, 55);
  EXPECT_EQ(next.PSBBS(), PSBBS_Over);
  s.Move(150, 60);  // off every control
  EXPECT_EQ(next.PSBBS(), PSBBS_Up);
  s.Tick();
  EXPECT_TRUE(ColorIs(s.Pixel(5, 55), kUp));
  EXPECT_EQ(s.Canvas().ItemFromPoint({14, 62}), nullptr);
}

TEST(SkinSlider, BarCentreFollowsTheVisibleSlide) {
  // The slider runs from x 3 over 159 pixels with gaps 9 and 10 (span 140)
  // and a 15-pixel bar; 44 slides. The bar's left edge is 3 + centre - 7.
  struct Case {
    int Slides, Slide, BarLeft;
  };
  const Case cases[] = {
      {44, 0, 5},      // centre 9, the leading gap
      {44, 21, 73},    // centre 9 + trunc(21 / 43 * 140) = 77
      {44, 43, 145},   // centre 149 = length - trailing gap
      {44, 100, 145},  // a slide to play past the last keeps the bar at the far end
      {1, 0, 5},       // one slide: n is taken as 1, no division by zero
      {1, 1, 145},
  };
  for (const Case& c : cases) {
    SkinSession s(SkinnedMovie(StandardSkin(), c.Slides));
    s.Canvas().ExecuteCommand(PSC_Pause, 0, "");
    s.Canvas().ExecuteCommand(PSC_Slider, c.Slide, "");
    ASSERT_EQ(s.P().IndexOfVisibleSlide(), c.Slide);
    s.Tick();
    auto& slider = s.Item<TPSSlider>(7);
    EXPECT_EQ(slider.RectAbsoluteBar(), (TRc{c.BarLeft, 73, 15, 25})) << c.Slides << " slides, slide " << c.Slide;
    EXPECT_TRUE(ColorIs(s.Pixel(c.BarLeft, 80), kBar)) << c.Slide;
    EXPECT_TRUE(ColorIs(s.Pixel(c.BarLeft + 14, 80), kBar)) << c.Slide;
    EXPECT_FALSE(ColorIs(s.Pixel(c.BarLeft + 15, 80), kBar)) << c.Slide;
  }

  // While playing, the bar follows the active slide.
  TStartOptions start;
  start.IndexSlideStart = 21;
  SkinSession playing(SkinnedMovie(StandardSkin()), start);
  ASSERT_FALSE(playing.P().Paused());
  EXPECT_EQ(playing.Item<TPSSlider>(7).RectAbsoluteBar().Left, 73);
}

TEST(SkinSlider, GrabbedBarPausesAndSendsTheSlideOnEveryChange) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  auto& slider = s.Item<TPSSlider>(7);
  auto& next = s.Item<TPSButton>(0);
  ASSERT_FALSE(s.P().Paused());

  // The bar's centre at slide 0 is window x 3 + 9.
  s.Move(12, 85);
  s.Down(12, 85);
  EXPECT_TRUE(s.P().Paused());
  EXPECT_TRUE(s.Canvas().MouseCaptured());
  EXPECT_TRUE(s.Commands.empty()) << "grabbing the bar sends nothing until it moves";

  const struct {
    int X, Y;
    std::vector<Command> Sent;
    const char* What;
  } moves[] = {
      {103, 85, {{PSC_Slider, 27, ""}}, "centre 100: trunc(43 * 91 / 140)"},
      {103, 90, {}, "a vertical move does not move a horizontal bar"},
      {104, 85, {{PSC_Slider, 28, ""}}, "centre 101"},
      {400, 85, {{PSC_Slider, 43, ""}}, "past the end: the centre stops at 149"},
      {500, 85, {}, "still clamped: no change, no command"},
      {-100, 85, {{PSC_Slider, 0, ""}}, "before the start: the centre stops at 9"},
      {5, 55, {}, "over the next button: still clamped at the start, and no hover"},
  };
  for (const auto& m : moves) {
    s.Move(m.X, m.Y);
    EXPECT_EQ(s.TakeCommands(), m.Sent) << m.What;
    if (m.X == 400) {
      s.Tick();  // the bar is drawn where it is dragged, and a repeated position sends nothing
      EXPECT_EQ(slider.RectAbsoluteBar().Left, 3 + 149 - 7);
      EXPECT_EQ(s.TakeCommands(), std::vector<Command>{});
      EXPECT_EQ(s.P().IndexSlideToPlay(), 43);
    }
    if (m.X == 5) {
      EXPECT_EQ(next.PSBBS(), PSBBS_Up) << "no hover while the slider holds the mouse";
    }
  }

  s.Up(5, 55);  // over the next button: the release belongs to the slider
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 0, ""}})) << "the release sends the slide once more";
  EXPECT_FALSE(s.Canvas().MouseCaptured());
  EXPECT_FALSE(slider.Dragging());
  EXPECT_EQ(slider.GetSlideIndexFromBarDragPos(), 0);
  EXPECT_TRUE(s.P().Paused());
  EXPECT_EQ(s.P().IndexSlideToPlay(), 0);
}

TEST(SkinSlider, TrackPressMovesTheBarAndSendsTheSlideAtOnce) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  auto& slider = s.Item<TPSSlider>(7);

  // The trailing gap and cap (window x 152 to 161) do nothing.
  for (int x : {152, 155, 161}) {
    s.Move(x, 85);
    EXPECT_EQ(s.Cursor, crArrow) << x;
    s.Down(x, 85);
    s.Up(x, 85);
    EXPECT_FALSE(s.P().Paused()) << x;
    EXPECT_TRUE(s.Commands.empty()) << x;
  }

  s.Move(103, 85);
  EXPECT_EQ(s.Cursor, crHandPoint);
  s.Down(103, 85);  // track position 100
  EXPECT_TRUE(s.P().Paused());
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 27, ""}}));
  EXPECT_EQ(s.P().IndexSlideToPlay(), 27);
  EXPECT_EQ(slider.PosDrag(), 100);
  s.Move(113, 85);  // from the pressed point on: centre 110
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 31, ""}}));
  s.Up(113, 85);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 31, ""}}));
  s.Tick();
  EXPECT_EQ(slider.RectAbsoluteBar().Left, 3 + (9 + 31 * 140 / 43) - 7);  // the bar now follows slide 31
}

TEST(SkinSlider, SingleSlideNeverNamesASlidePastTheLast) {
  SkinSession s(SkinnedMovie(StandardSkin(), 1));
  auto& slider = s.Item<TPSSlider>(7);
  EXPECT_EQ(slider.RectAbsoluteBar().Left, 5);  // resting at the leading gap

  s.Move(151, 85);  // the last track position before the far end
  s.Down(151, 85);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 0, ""}}));
  s.Move(400, 85);  // the far end itself would be slide 1
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 0, ""}}));
  s.Up(400, 85);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Slider, 0, ""}}));
  EXPECT_EQ(s.P().IndexSlideToPlay(), 0);
  s.Tick();
  EXPECT_EQ(slider.RectAbsoluteBar().Left, 5);
}

TEST(SkinSlider, GapsThatLeaveNoSpanPinTheBarWithoutDividingByZero) {
  struct Case {
    int GapBeginning, GapEnding, Centre;
  };
  // A 20-pixel slider; gaps filling it exactly or overlapping.
  const Case cases[] = {{10, 10, 10}, {15, 15, 15}, {0, 20, 0}, {25, 0, 25}};
  for (const Case& c : cases) {
    TPSSlider slider(nullptr, 0, 0, 19, 9);
    slider.SetGapBeginning(c.GapBeginning);
    slider.SetGapEnding(c.GapEnding);
    slider.SetImageBar(Picture(4, 10, kBar));
    TGPBitmap bmp(40, 20, PixelFormat32bppARGB);
    TGPGraphics g(bmp);
    slider.Show(g, 0, 0);
    EXPECT_EQ(slider.RectAbsoluteBar().Left, c.Centre - 2) << c.GapBeginning << "/" << c.GapEnding;
    EXPECT_EQ(slider.RectAbsoluteBarArea().Width, 0);
    EXPECT_EQ(slider.GetSlideIndexFromBarDragPos(), 0);
    slider.StartDrag({c.Centre, 5}, false);
    EXPECT_EQ(slider.PosDrag(), c.Centre);
    EXPECT_FALSE(slider.DragTo({c.Centre + 7, 5}));
    EXPECT_FALSE(slider.DragTo({c.Centre - 7, 5}));
    EXPECT_EQ(slider.GetSlideIndexFromBarDragPos(), 0);
    slider.StopDrag();
  }
}

TEST(SkinSlider, VerticalSliderDrawsAndDragsAlongItsHeight) {
  // 10 x 100 at panel (0, 0), shown at (10, 20); caps 4 high, gaps 5, a 6-pixel bar.
  constexpr uint32_t kBegin = 0xFF112233, kEnd = 0xFF332211, kMid = 0xFF00AA00;
  TPSSlider slider(nullptr, 0, 0, 9, 99);
  slider.SetOrientation(PSO_Vertical);
  slider.SetImageBeginning(Picture(10, 4, kBegin));
  slider.SetImageCentral(Picture(10, 2, kMid));
  slider.SetImageEnding(Picture(10, 4, kEnd));
  slider.SetImageBar(Picture(10, 6, kBar));
  slider.SetGapBeginning(5);
  slider.SetGapEnding(5);
  TGPBitmap bmp(40, 140, PixelFormat32bppARGB);
  {
    TGPGraphics g(bmp);
    slider.Show(g, 10, 20);
  }
  EXPECT_EQ(slider.RectAbsolute(), (TRc{10, 20, 10, 100}));
  EXPECT_EQ(slider.RectAbsoluteBar(), (TRc{10, 22, 10, 6}));  // centre 5, top 20 + 5 - 3
  EXPECT_EQ(slider.RectAbsoluteBarArea(), (TRc{10, 25, 10, 90}));
  const struct {
    int Y;
    uint32_t Colour;
  } column[] = {{19, 0}, {20, kBegin}, {21, kBegin}, {22, kBar}, {27, kBar}, {28, kMid},
                {115, kMid}, {116, kEnd}, {119, kEnd}, {120, 0}};
  for (const auto& p : column) EXPECT_TRUE(ColorIs(bmp.GetPixel(15, p.Y), p.Colour)) << "y " << p.Y;
  EXPECT_TRUE(ColorIs(bmp.GetPixel(9, 60), 0));
  EXPECT_TRUE(ColorIs(bmp.GetPixel(19, 60), kMid));
  EXPECT_TRUE(ColorIs(bmp.GetPixel(20, 60), 0));

  slider.StartDrag({15, 25}, false);
  EXPECT_TRUE(slider.DragTo({15, 75}));
  EXPECT_EQ(slider.PosDrag(), 55);
  EXPECT_FALSE(slider.DragTo({99, 75}));  // a sideways move changes nothing
  EXPECT_TRUE(slider.DragTo({15, 500}));
  EXPECT_EQ(slider.PosDrag(), 95);  // length - trailing gap
  {
    TGPGraphics g(bmp);
    slider.Show(g, 10, 20);
  }
  EXPECT_EQ(slider.RectAbsoluteBar().Top, 20 + 95 - 3);
  slider.StopDrag();

  slider.StartDrag({12, 70}, true);  // a track press takes the pressed row
  EXPECT_EQ(slider.PosDrag(), 50);
}

TEST(SkinInfoDlg, DrawsOnlyWhenOpenAndFindsItsButtonsInListOrder) {
  constexpr uint32_t kFirst = 0xFF0000FF, kSecond = 0xFFFF0000;
  TPSInfoDlg dlg(nullptr, 5, 5, Picture(10, 10, kDialog));
  auto first = std::make_unique<TPSDlgButton>(nullptr, 6, 6, PSD_OK);
  auto second = std::make_unique<TPSDlgButton>(nullptr, 7, 7, 5);  // overlaps the first
  for (auto* b : {first.get(), second.get()}) {
    const uint32_t c = b == first.get() ? kFirst : kSecond;
    b->SetImageUp(Picture(3, 3, c));
    b->SetImageOver(Picture(3, 3, c));
    b->SetImageDown(Picture(3, 3, c));
  }
  TPSDlgButton* rFirst = first.get();
  TPSDlgButton* rSecond = second.get();
  dlg.AddItem(std::move(first));
  dlg.AddItem(std::move(second));
  TPSDlgButton stranger(nullptr, 0, 0, 0);
  EXPECT_TRUE(dlg.Contains(rFirst));
  EXPECT_TRUE(dlg.Contains(rSecond));
  EXPECT_FALSE(dlg.Contains(&stranger));
  EXPECT_FALSE(dlg.Contains(&dlg));

  TGPBitmap bmp(20, 20, PixelFormat32bppARGB);
  auto show = [&] {
    TGPGraphics g(bmp);
    g.Clear(0);
    dlg.Show(g, 0, 0);
  };
  show();
  EXPECT_TRUE(ColorIs(bmp.GetPixel(5, 5), 0)) << "closed: nothing drawn";
  EXPECT_EQ(dlg.RectAbsolute(), TRc{});

  dlg.SetVisible(true);
  show();
  EXPECT_TRUE(ColorIs(bmp.GetPixel(5, 5), kDialog));
  EXPECT_TRUE(ColorIs(bmp.GetPixel(6, 6), kFirst));
  EXPECT_TRUE(ColorIs(bmp.GetPixel(8, 8), kSecond)) << "own items are drawn in list order over the picture";
  EXPECT_EQ(dlg.RectAbsolute(), (TRc{5, 5, 10, 10}));
  EXPECT_EQ(dlg.ItemFromPoint({8, 8}), rFirst) << "the first item in list order wins";
  EXPECT_EQ(dlg.ItemFromPoint({9, 9}), rSecond);
  EXPECT_EQ(dlg.ItemFromPoint({10, 10}), nullptr) << "right and bottom edges are outside";
  EXPECT_EQ(dlg.ItemFromPoint({12, 12}), nullptr) << "the dialog's own picture is not an item";

  dlg.SetVisible(false);
  show();
  EXPECT_TRUE(ColorIs(bmp.GetPixel(5, 5), 0));
  EXPECT_EQ(dlg.RectAbsolute(), (TRc{5, 5, 10, 10})) << "closed, it keeps its last rectangle";
}
