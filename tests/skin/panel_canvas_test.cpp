// The panel canvas: the hit test, the modal information dialog, mouse capture,
// hints on the virtual clock, cursor shapes, commands and the layout of the
// panel for each view kind.
#include <gtest/gtest.h>

#include <optional>

#include "canvas/UMovieCanvas.h"
#include "tests/support/PixelAsserts.h"
#include "tests/skin/SkinSession.h"

using namespace skintest;
using tvtest::ColorIs;

namespace {

constexpr uint32_t kMovie = 0xFF000000u | kMovieBk;

bool NoURLOpened(const SkinSession& s) {
  for (const TPlayerNotice& n : s.Notices)
    if (n.Type == TPlayerNotice::Kind::URL) return false;
  return true;
}

}  // namespace

TEST(PanelHitTest, FindsTheTopmostInteractiveControlAndReportsItsCursor) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  struct Case {
    int X, Y;
    int Item;  // index in the panel's list, -1 for none
    int32_t Cursor;
    const char* What;
  };
  const Case cases[] = {
      {5, 55, 0, crHandPoint, "button"},
      {45, 55, 2, crHandPoint, "logo with an address"},
      {58, 55, 3, crArrow, "logo without an address"},
      {75, 55, 4, crArrow, "decorator under the closed dialog: the closed dialog is not hit"},
      {85, 55, 5, crHandPoint, "button under the progress bar: the bar is never hit"},
      {99, 66, -1, crArrow, "progress bar alone"},
      {80, 48, -1, crArrow, "progress bar's corner"},
      {12, 85, 7, crHandPoint, "slider bar"},
      {100, 85, 7, crHandPoint, "slider track"},
      {4, 85, 7, crArrow, "slider's leading cap, left of the bar"},
      {155, 85, 7, crArrow, "slider's trailing gap"},
      {150, 100, -1, crArrow, "empty panel"},
      {100, 20, -1, crArrow, "movie area"},
      {65, 44, -1, crArrow, "the closed dialog's button"},
  };
  for (const Case& c : cases) {
    TPSItem* expected = c.Item < 0 ? nullptr : s.Panel().GetItem(c.Item);
    EXPECT_EQ(s.Canvas().ItemFromPoint({c.X, c.Y}), expected) << c.What;
    s.Move(150, 60);  // from an empty spot, so that the cursor is reported for every case
    s.Move(2, 50);
    s.Cursor = 0;
    s.Move(c.X, c.Y);
    EXPECT_EQ(s.Cursor, c.Cursor) << c.What;
    EXPECT_EQ(s.P().ItemUnderMouse(), expected) << c.What;
  }

  // A press and release where the progress bar covers the pause button act on the button.
  s.Click(85, 55);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_Pause, 0, ""}}));
  EXPECT_TRUE(s.P().Paused());
}

TEST(PanelDialog, InformationButtonOpensTheDialogAndIsLeftDrawnUp) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  auto& info = s.Item<TPSButton>(1);
  s.Click(25, 55);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_InfoDialog, 0, ""}}));
  EXPECT_TRUE(s.Dialog().Visible());
  EXPECT_FALSE(s.P().Paused()) << "the dialog is the canvas's own business";
  EXPECT_EQ(info.PSBBS(), PSBBS_Up) << "the dialog now covers the mouse's way to it";
  // The paint comes before the player's repeat of the mouse position.
  s.Paint();
  EXPECT_TRUE(ColorIs(s.Pixel(25, 55), kUp));
  EXPECT_TRUE(ColorIs(s.Pixel(75, 55), kDialog)) << "the dialog covers the panel's controls";
  EXPECT_TRUE(ColorIs(s.Pixel(90, 45), kDialog)) << "and the movie area";
  EXPECT_TRUE(ColorIs(s.Pixel(62, 41), kDlgUp));
  EXPECT_TRUE(ColorIs(s.Pixel(79, 48), kDlgUp));
  EXPECT_EQ(s.Dialog().RectAbsolute(), (TRc{60, 40, 60, 30}));
}

TEST(PanelDialog, OpenDialogIsModalAndItsCloseButtonClosesIt) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  s.Canvas().ExecuteCommand(PSC_InfoDialog, 0, "");
  s.TakeCommands();
  s.Tick();

  // None of the panel's own controls react, wherever they lie.
  const struct {
    int X, Y;
    const char* What;
  } blocked[] = {{5, 55, "next button"},  {45, 55, "logo"},        {12, 85, "slider bar"},
                 {100, 85, "slider track"}, {135, 55, "kind 9"}, {75, 55, "decorator under the dialog"},
                 {100, 60, "the dialog where it has no button"}};
  for (const auto& b : blocked) {
    EXPECT_EQ(s.Canvas().ItemFromPoint({b.X, b.Y}), nullptr) << b.What;
    s.Cursor = 0;
    s.Move(b.X, b.Y);
    EXPECT_NE(s.Cursor, crHandPoint) << b.What;
    EXPECT_EQ(s.P().ItemUnderMouse(), nullptr) << b.What << ": the movie area is reached instead";
    s.Down(b.X, b.Y);
    EXPECT_FALSE(s.Canvas().MouseCaptured()) << b.What;
    s.Up(b.X, b.Y);
    s.Wait(400);  // let the click go by
  }
  EXPECT_EQ(s.TakeCommands(), std::vector<Command>{});
  EXPECT_FALSE(s.P().Paused());
  EXPECT_TRUE(NoURLOpened(s));
  EXPECT_EQ(s.Item<TPSButton>(0).PSBBS(), PSBBS_Up);

  // A dialog button of another kind neither closes the dialog nor sends anything.
  auto& other = *dynamic_cast<TPSDlgButton*>(s.Dialog().Items()[1].get());
  s.Move(75, 44);
  EXPECT_EQ(s.Cursor, crHandPoint);
  EXPECT_EQ(other.PSBBS(), PSBBS_Over);
  s.Down(75, 44);
  EXPECT_EQ(other.PSBBS(), PSBBS_Down);
  s.Up(75, 44);
  EXPECT_TRUE(s.Dialog().Visible());
  EXPECT_EQ(other.PSBBS(), PSBBS_Up);
  EXPECT_FALSE(s.Canvas().MouseCaptured());

  // The close button: pressed, released over itself.
  auto& close = *dynamic_cast<TPSDlgButton*>(s.Dialog().Items()[0].get());
  s.Move(65, 44);
  s.Down(65, 44);
  EXPECT_TRUE(s.Canvas().MouseCaptured());
  s.Tick();
  EXPECT_TRUE(ColorIs(s.Pixel(65, 44), kDlgDown));
  s.Up(65, 44);
  EXPECT_FALSE(s.Dialog().Visible());
  EXPECT_EQ(close.PSBBS(), PSBBS_Up);
  EXPECT_FALSE(s.Canvas().MouseCaptured());
  EXPECT_EQ(s.TakeCommands(), std::vector<Command>{}) << "dialog buttons never send a command";

  // Closed, it draws nothing and no longer hides what lies under its last rectangle.
  s.Tick();
  EXPECT_TRUE(ColorIs(s.Pixel(75, 55), kDecorator));
  EXPECT_TRUE(ColorIs(s.Pixel(90, 45), kMovie));
  EXPECT_EQ(s.Dialog().RectAbsolute(), (TRc{60, 40, 60, 30}));
  EXPECT_EQ(s.Canvas().ItemFromPoint({75, 55}), s.Panel().GetItem(4));
  EXPECT_EQ(s.Canvas().ItemFromPoint({100, 60}), nullptr);
  s.Click(5, 55);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_NextSlide, 0, ""}}));
}

TEST(PanelDialog, ReleasingTheCloseButtonElsewhereKeepsTheDialogOpen) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  s.Canvas().ExecuteCommand(PSC_InfoDialog, 0, "");
  s.Tick();
  auto& close = *dynamic_cast<TPSDlgButton*>(s.Dialog().Items()[0].get());
  s.Move(65, 44);
  s.Down(65, 44);
  s.Move(100, 60);
  EXPECT_EQ(close.PSBBS(), PSBBS_Up);
  s.Up(100, 60);
  EXPECT_TRUE(s.Dialog().Visible());
  EXPECT_FALSE(s.Canvas().MouseCaptured());
}

TEST(PanelCapture, PressedButtonHoldsTheMouseUntilTheLeftRelease) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  auto& next = s.Item<TPSButton>(0);
  auto& info = s.Item<TPSButton>(1);
  s.Move(5, 55);
  s.Down(5, 55);
  EXPECT_TRUE(s.Canvas().MouseCaptured());
  EXPECT_TRUE(s.Canvas().InsideItemWhichCapturesMouse());

  s.Up(5, 55, TMouseButton::mbRight);
  EXPECT_TRUE(s.Canvas().MouseCaptured()) << "a right release changes nothing";
  EXPECT_EQ(next.PSBBS(), PSBBS_Down);
  s.Up(5, 55, TMouseButton::mbMiddle);
  EXPECT_TRUE(s.Canvas().MouseCaptured());
  EXPECT_TRUE(s.Commands.empty());

  // Captured moves: down inside, up outside; other controls are not hovered.
  s.Cursor = 0;
  s.Move(25, 55);
  EXPECT_EQ(next.PSBBS(), PSBBS_Up);
  EXPECT_EQ(info.PSBBS(), PSBBS_Up);
  EXPECT_EQ(s.Cursor, 0) << "no cursor shape is reported while captured";
  s.Move(6, 56);
  EXPECT_EQ(next.PSBBS(), PSBBS_Down);

  s.Up(6, 56);
  EXPECT_FALSE(s.Canvas().MouseCaptured());
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_NextSlide, 0, ""}}));
  EXPECT_EQ(next.PSBBS(), PSBBS_Over);
  EXPECT_TRUE(s.P().Paused());
  EXPECT_EQ(s.P().IndexSlideToPlay(), 1);
}

TEST(PanelCapture, ReleaseOutsideThePressedButtonSendsNothing) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  auto& next = s.Item<TPSButton>(0);
  // With the captured moves in between, and with none.
  for (bool bMoves : {true, false}) {
    s.Move(5, 55);
    s.Down(5, 55);
    if (bMoves) {
      s.Move(150, 60);
      s.Move(5, 55);
      s.Move(150, 60);
    }
    s.Up(150, 60);
    EXPECT_FALSE(s.Canvas().MouseCaptured()) << bMoves;
    EXPECT_EQ(next.PSBBS(), PSBBS_Up) << bMoves;
    EXPECT_TRUE(s.Commands.empty()) << bMoves;
    s.Wait(400);
  }
  EXPECT_FALSE(s.P().Paused());
}

TEST(PanelHint, ShownAfterTheDelayOfTheLastRealMoveAndHiddenByMovesLeavingAndPresses) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  TPSHint& hint = *s.Item<TPSButton>(0).Hint();
  s.Move(5, 55);
  s.Wait(60);
  s.P().RepeatLastMouseMove();  // a repeat of the still mouse does not restart the delay
  s.Wait(39);
  EXPECT_FALSE(hint.Visible());
  s.Wait(1);
  EXPECT_TRUE(hint.Visible());
  s.Paint();
  EXPECT_TRUE(ColorIs(s.Pixel(65, 66), kHint));
  EXPECT_EQ(hint.RectAbsolute(), (TRc{58, 64, 20, 6}));
  s.Tick(20);  // frames with repeats keep it
  EXPECT_TRUE(hint.Visible());

  // A real move over the button hides it and starts the delay again.
  s.Move(6, 55);
  EXPECT_FALSE(hint.Visible());
  s.Wait(99);
  EXPECT_FALSE(hint.Visible());
  s.Wait(1);
  EXPECT_TRUE(hint.Visible());

  // Leaving the button hides it for good.
  s.Move(150, 60);
  EXPECT_FALSE(hint.Visible());
  s.Wait(1000);
  EXPECT_FALSE(hint.Visible());
  s.Paint();
  EXPECT_TRUE(ColorIs(s.Pixel(65, 66), kPanelBk));

  // Leaving before the delay: it never shows.
  s.Move(5, 55);
  s.Wait(50);
  s.Move(150, 60);
  s.Wait(1000);
  EXPECT_FALSE(hint.Visible());

  // A press hides it and stops the delay; captured moves do not start it again.
  s.Move(5, 55);
  s.Wait(150);
  ASSERT_TRUE(hint.Visible());
  s.Down(5, 55);
  EXPECT_FALSE(hint.Visible());
  s.Move(6, 56);
  s.Wait(1000);
  EXPECT_FALSE(hint.Visible());
  s.Up(6, 56);
  s.Wait(1000);
  EXPECT_FALSE(hint.Visible()) << "no real move over the button since the press";
  s.Move(5, 55);
  s.Wait(100);
  EXPECT_TRUE(hint.Visible());
}

TEST(PanelHint, OnlyAButtonWithAHintSetsTheTimer) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  const size_t before = s.Platform.LiveTimers();
  s.Move(25, 55);  // the information button has no hint
  s.Move(26, 55);
  EXPECT_EQ(s.Platform.LiveTimers(), before);
  s.Move(5, 55);
  EXPECT_EQ(s.Platform.LiveTimers(), before + 1);
  s.Move(6, 55);
  EXPECT_EQ(s.Platform.LiveTimers(), before + 1) << "a restart replaces the timer";
  s.Move(25, 55);
  EXPECT_EQ(s.Platform.LiveTimers(), before);
  s.Wait(1000);
  EXPECT_FALSE(s.Item<TPSButton>(0).Hint()->Visible());
}

TEST(PanelHint, DelayOfZeroOrLessShowsTheHintAtOnce) {
  for (int32_t delay : {0, -5}) {
    tvw::WSkin skin = StandardSkin();
    skin.HintDelay = delay;
    SkinSession s(SkinnedMovie(skin));
    s.Move(5, 55);
    s.Wait(1);
    EXPECT_TRUE(s.Item<TPSButton>(0).Hint()->Visible()) << delay;
  }
}

TEST(PanelHint, DestroyingThePlayerWithAHintPendingLeavesNoTimer) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  s.Move(5, 55);
  ASSERT_GT(s.Platform.LiveTimers(), 0u);
  s.Host.reset();
  EXPECT_EQ(s.Platform.LiveTimers(), 0u);
  s.Wait(1000);  // nothing may fire into the freed canvas
}

TEST(PanelLogo, PressOpensTheAddressOnlyWhenThereIsOne) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  s.Click(58, 55);
  s.Wait(400);
  EXPECT_TRUE(s.Commands.empty());
  EXPECT_TRUE(NoURLOpened(s));

  s.Move(45, 55);
  s.Down(45, 55);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{PSC_URL, 0, "https://example.com/tutorvane"}}));
  EXPECT_FALSE(s.Canvas().MouseCaptured()) << "the logo acts on the press and holds nothing";
  s.Up(45, 55);
  EXPECT_TRUE(s.Commands.empty());
  ASSERT_EQ(s.Platform.OpenedURLs().size(), 1u);
  EXPECT_EQ(s.Platform.OpenedURLs()[0], "https://example.com/tutorvane");
}

TEST(PanelCommands, NumbersWithoutAMeaningDoNothing) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  s.Tick(3);
  for (int32_t kind : {8, 9, 49, 52, 100, -1}) {
    s.Canvas().ExecuteCommand(kind, 3, "https://example.com/");
    EXPECT_TRUE(s.P().Playing()) << kind;
    EXPECT_FALSE(s.P().Paused()) << kind;
    EXPECT_EQ(s.P().IndexSlideActive(), 0) << kind;
    EXPECT_FALSE(s.Dialog().Visible()) << kind;
    EXPECT_TRUE(s.Notices.empty()) << kind;
  }
  // A button of kind 9 sends its kind, and nothing comes of it.
  s.TakeCommands();
  s.Click(135, 55);
  EXPECT_EQ(s.TakeCommands(), (std::vector<Command>{{9, 0, ""}}));
  EXPECT_FALSE(s.P().Paused());

  // Without a dialog, the information button does nothing either.
  tvw::WSkin skin = StandardSkin();
  skin.InfoDlg.reset();
  SkinSession bare(SkinnedMovie(skin));
  bare.Click(25, 55);
  EXPECT_EQ(bare.TakeCommands(), (std::vector<Command>{{PSC_InfoDialog, 0, ""}}));
  EXPECT_EQ(bare.Panel().PSInfoDlg(), nullptr);
  EXPECT_FALSE(bare.P().Paused());
  EXPECT_EQ(bare.Item<TPSButton>(1).PSBBS(), PSBBS_Over);
}

TEST(PanelCommands, CloseButtonAsksTheWindowToClose) {
  tvw::WSkin skin = StandardSkin();
  skin.Items[0].Kind = PSC_Close;
  SkinSession s(SkinnedMovie(skin));
  int closes = 0;
  s.Host->OnCloseRequest = [&] { ++closes; };
  s.Click(5, 55);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(s.P().Playing());
  EXPECT_FALSE(s.Canvas().MouseCaptured());
}

TEST(PanelShow, VisibleHintCoversTheOpenDialog) {
  SkinSession s(SkinnedMovie(StandardSkin()));
  s.Dialog().SetVisible(true);
  s.Item<TPSButton>(0).Hint()->SetVisible(true);
  s.Paint();
  EXPECT_TRUE(ColorIs(s.Pixel(65, 66), kHint));
  EXPECT_TRUE(ColorIs(s.Pixel(77, 69), kHint));
  EXPECT_TRUE(ColorIs(s.Pixel(78, 66), kDialog));
  EXPECT_TRUE(ColorIs(s.Pixel(65, 63), kDialog));
}

TEST(PanelShow, ViewKindsPlaceAndPaintThePanel) {
  // Background pixel (x, y) of the patterned pictures: red and green encode
  // the position, so a misplaced tile origin shows.
  auto bkColour = [](int x, int y) { return 0xFF000090u | uint32_t(x * 5 + 10) << 16 | uint32_t(y * 20 + 10) << 8; };
  constexpr int W = 41, H = 31, P = 10;
  struct Case {
    uint8_t Kind;
    int BkW, BkH;
    std::optional<TRc> Panel;  // unset: not part of the layout rules
    TRc Movie;
    int TotalW, TotalH;
  };
  const Case cases[] = {
      {PSV_Below, 4, 3, TRc{0, H, W, P}, TRc{0, 0, W, H}, W, H + P},
      {PSV_Left, 4, 3, TRc{0, 0, P, H}, TRc{P, 0, W, H}, W + P, H},
      {PSV_Above, 4, 3, TRc{0, 0, W, P}, TRc{0, P, W, H}, W, H + P},
      {PSV_Right, 4, 3, TRc{W, 0, P, H}, TRc{0, 0, W, H}, W + P, H},
      {PSV_OverTopRight, 12, 8, TRc{W - 12, 0, 12, 8}, TRc{0, 0, W, H}, W, H},
      {PSV_OverTopRight, 50, 8, TRc{0, 0, 50, 8}, TRc{0, 0, W, H}, W, H},  // wider than the movie
      {7, 12, 8, std::nullopt, TRc{0, 0, W, H}, W, H},
  };
  for (const Case& c : cases) {
    tvw::WSkin skin;
    skin.PanelViewKind = c.Kind;
    skin.PanelSize = P;
    skin.ImageBk = PatternPicture(c.BkW, c.BkH, bkColour);
    // A decorator at panel (1, 1) lands at the panel's corner plus (1, 1).
    skin.Items.push_back(ImageItem(PST_Decorator, 1, 1, Solid(1, 1, kDecorator)));
    SkinSession s(SkinnedMovie(skin, 1, W, H));
    const std::string what = "view kind " + std::to_string(c.Kind) + ", background " + std::to_string(c.BkW);
    EXPECT_EQ(s.P().WidthTotal(), c.TotalW) << what;
    EXPECT_EQ(s.P().HeightTotal(), c.TotalH) << what;
    const TRc rc = s.Canvas().Rc();
    if (c.Panel) {
      EXPECT_EQ(rc, *c.Panel) << what;
    }
    EXPECT_EQ(s.P().MovieCanvas()->Rc(), c.Movie) << what;

    EXPECT_TRUE(ColorIs(s.Pixel(c.Movie.Left, c.Movie.Top + c.Movie.Height - 1), kMovie)) << what;
    EXPECT_TRUE(ColorIs(s.Pixel(c.Movie.Left + c.Movie.Width - 1, c.Movie.Top + c.Movie.Height - 1), kMovie)) << what;
    EXPECT_EQ(s.Item<TPSDecorator>(0).RectAbsolute(), (TRc{rc.Left + 1, rc.Top + 1, 1, 1})) << what;
    if (c.Kind <= PSV_Right) {
      // Tiled over the whole panel from its corner.
      for (int y = 0; y < rc.Height; ++y)
        for (int x = 0; x < rc.Width; ++x) {
          if (x == 1 && y == 1) continue;  // the decorator
          ASSERT_TRUE(ColorIs(s.Pixel(rc.Left + x, rc.Top + y), bkColour(x % c.BkW, y % c.BkH)))
              << what << " at panel " << x << ", " << y;
        }
    } else {
      // Drawn once, its bottom-right corner on the panel's; clipped by the window.
      const int x0 = rc.Left + rc.Width - c.BkW, y0 = rc.Top + rc.Height - c.BkH;
      for (int y = 0; y < c.BkH; ++y)
        for (int x = 0; x < c.BkW && x0 + x < W; ++x) {
          if (x0 + x == rc.Left + 1 && y0 + y == rc.Top + 1) continue;
          ASSERT_TRUE(ColorIs(s.Pixel(x0 + x, y0 + y), bkColour(x, y))) << what << " at picture " << x << ", " << y;
        }
      EXPECT_TRUE(ColorIs(s.Pixel(0, c.BkH), kMovie)) << what << ": the movie shows below the panel";
    }
  }
}
