// The timeline on the frame clock: slides start, step, finish and chain; the
// end of the movie pauses; fore objects live across slides; panel commands.
#include <gtest/gtest.h>

#include "objects/UMovieObjImgKinds.h"
#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSlide;

namespace {

WSlide Slide(int32_t frames, int32_t next, uint8_t kind = MSK_NoImage) {
  WSlide s;
  s.Kind = kind;
  s.CountFrames = frames;
  s.Event.Action = MEA_GoToSlide;
  s.Event.SlideIndex = next;
  return s;
}

WObject Note(uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first, int32_t count,
             uint32_t argb, uint16_t z = 0) {
  WObject o;
  o.Code = MOT_Note;
  o.Handle = handle;
  o.ZPos = z;
  o.Left = l, o.Top = t, o.Width = w, o.Height = h;
  o.FrameFirst = first, o.CountFrames = count;
  o.Image = tvw::PackedSolid32(w, h, argb);
  return o;
}

WHeader SmallHeader(uint32_t bk = 0xFFFFFF) {
  WHeader h;
  h.Width = 64;
  h.Height = 48;
  h.ColorBk = bk;
  return h;
}

}  // namespace

TEST(Timeline, ASlideOfNFramesTakesNPlusOneTicksAndTheNextStartsInTheSameTick) {
  TMovieWriter w(SmallHeader());
  WSlide s0 = Slide(38, 1);
  s0.Objects.push_back(Note(1, 0, 0, 4, 4, 30, 8, 0xFFFF0000));  // frames 30-37
  w.AddSlide(s0);
  w.AddSlide(Slide(5, 2));
  PlayerSession s(w);
  ASSERT_EQ(s.Problem, "");
  s.RunTo(1);
  EXPECT_EQ(s.P().IndexSlideActive(), 0);
  EXPECT_EQ(s.P().IndexFrameActive(), 0);
  s.RunTo(39);
  EXPECT_EQ(s.P().IndexSlideActive(), 0);
  EXPECT_EQ(s.P().IndexFrameActive(), 38);
  // On the extra frame the objects of the last frame are still shown.
  EXPECT_EQ(s.ActiveSlideHandles(), std::vector<uint32_t>{1});
  EXPECT_EQ(s.Pixel(1, 1), 0xFFFF0000u);
  s.RunTo(40);
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
  EXPECT_EQ(s.P().IndexFrameActive(), 0);
  EXPECT_TRUE(s.ActiveSlideHandles().empty());
  EXPECT_EQ(s.Pixel(1, 1), 0xFFFFFFFFu);
}

TEST(Timeline, TheEndOfTheMoviePausesOnTheLastSlideAndPlayReplaysIt) {
  TMovieWriter w(SmallHeader());
  WSlide first = Slide(2, 1, MSK_PackedImage);
  first.Image = tvw::PackedSolid24(64, 48, 0x0000FF);
  w.AddSlide(first);
  WSlide last = Slide(3, 2, MSK_PackedImage);  // go-to past the end
  last.Image = tvw::PackedSolid24(64, 48, 0x00FF00);
  w.AddSlide(last);
  PlayerSession s(w);
  s.RunTo(3);  // slide 0: frames 0, 1, 2
  s.RunTo(4);
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
  s.RunTo(7);  // slide 1: frames 0-3, then it finishes on tick 8
  EXPECT_FALSE(s.P().Paused());
  s.RunTo(8);
  EXPECT_TRUE(s.P().Paused());
  EXPECT_TRUE(s.P().Playing());
  EXPECT_EQ(s.P().IndexOfVisibleSlide(), 1);
  EXPECT_EQ(s.Pixel(10, 10), 0xFF00FF00u);
  s.RunTo(20);
  EXPECT_TRUE(s.P().Paused());
  s.P().DoPSPanelAction(PSC_Play, 0, "");
  s.RunTo(21);
  EXPECT_FALSE(s.P().Paused());
  EXPECT_EQ(s.P().IndexSlideActive(), 1);
  EXPECT_EQ(s.P().IndexFrameActive(), 0);
}

TEST(Timeline, AStartSlidePastTheEndPausesAtTheFirstTickWithNothingDrawn) {
  TMovieWriter w(SmallHeader(0xFF0000));
  w.AddSlide(Slide(3, 1));
  TStartOptions options;
  options.IndexSlideStart = 5;
  PlayerSession s(w, options);
  s.RunTo(1);
  EXPECT_TRUE(s.P().Paused());
  EXPECT_EQ(s.P().IndexSlideActive(), -1);
  EXPECT_EQ(s.Pixel(5, 5), 0xFF000000u);  // the background colour was never applied
}

TEST(Timeline, ForeObjectsLiveAcrossTheSlidesOfTheirRange) {
  TMovieWriter w(SmallHeader());
  for (int i = 0; i < 7; ++i) w.AddSlide(Slide(1, i + 1));
  w.AddObjectsFore({Note(50, 0, 0, 2, 2, 2, 4, 0xFF0000FF)});  // slides 2-5
  w.AddObjectsBack({Note(60, 2, 0, 2, 2, 0, 1, 0xFF00FF00)});  // slide 0
  PlayerSession s(w);
  TMovieObjDecoration* fore = s.P().Movie()->ListObjectsFore()[0].get();
  s.RunTo(1);
  ASSERT_EQ(s.P().ListActiveObjDecorBack().size(), 1u);
  EXPECT_TRUE(s.P().ListActiveObjDecorFore().empty());
  TGPBitmap* bitmap = nullptr;
  for (int slide = 2; slide <= 5; ++slide) {
    s.RunTo(1 + 2 * slide);  // each slide of 1 frame takes 2 ticks
    ASSERT_EQ(s.P().IndexSlideActive(), slide);
    ASSERT_EQ(s.P().ListActiveObjDecorFore().size(), 1u) << slide;
    if (!bitmap) bitmap = fore->GPBmpActive();
    EXPECT_EQ(fore->GPBmpActive(), bitmap) << "kept, not activated again, on slide " << slide;
    EXPECT_EQ(s.Pixel(0, 0), 0xFF0000FFu);
  }
  EXPECT_TRUE(s.P().ListActiveObjDecorBack().empty());
  s.RunTo(13);
  EXPECT_EQ(s.P().IndexSlideActive(), 6);
  EXPECT_TRUE(s.P().ListActiveObjDecorFore().empty());
  EXPECT_FALSE(fore->Active());
}

TEST(Timeline, PausingEmptiesTheListsAndNavigationShowsTheChosenSlide) {
  TMovieWriter w(SmallHeader());
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    WSlide sl = Slide(10, i + 1, MSK_PackedImage);
    sl.Image = tvw::PackedSolid24(64, 48, colours[i]);
    w.AddSlide(sl);
  }
  w.AddObjectsFore({Note(50, 0, 0, 2, 2, 0, 3, 0xFF000000)});
  PlayerSession s(w);
  s.RunTo(3);
  s.P().DoPSPanelAction(PSC_PreviousSlide, 0, "");  // on the first slide: only pauses
  EXPECT_TRUE(s.P().Paused());
  EXPECT_EQ(s.P().IndexOfVisibleSlide(), 0);
  EXPECT_TRUE(s.P().ListActiveObjDecorFore().empty());
  s.P().DoPSPanelAction(PSC_LastSlide, 0, "");
  s.Run(1);
  EXPECT_EQ(s.P().IndexOfVisibleSlide(), 2);
  EXPECT_EQ(s.Pixel(30, 30), 0xFF0000FFu);
  s.P().DoPSPanelAction(PSC_NextSlide, 0, "");  // on the last slide
  EXPECT_EQ(s.P().IndexOfVisibleSlide(), 2);
  s.P().DoPSPanelAction(PSC_Slider, 1, "");
  s.Run(1);
  EXPECT_EQ(s.Pixel(30, 30), 0xFF00FF00u);
  s.P().DoPSPanelAction(PSC_Slider, 7, "");  // past the end: chosen, but no new picture
  s.Run(1);
  EXPECT_EQ(s.Pixel(30, 30), 0xFF00FF00u);
  s.P().DoPSPanelAction(PSC_Play, 0, "");
  s.Run(1);
  EXPECT_TRUE(s.P().Paused());  // pauses again at the next tick
  s.P().DoPSPanelAction(PSC_FirstSlide, 0, "");
  s.P().DoPSPanelAction(PSC_Play, 0, "");
  s.Run(1);
  EXPECT_EQ(s.P().IndexSlideActive(), 0);
  EXPECT_EQ(s.P().ListActiveObjDecorFore().size(), 1u);
}

TEST(Timeline, AnUnansweredStopObjectReplaysItsFrames) {
  TMovieWriter w(SmallHeader());
  WSlide sl = Slide(20, 1);
  WObject click;
  click.Code = MOT_ClickArea, click.Handle = 1, click.Width = 10, click.Height = 10;
  click.FrameFirst = 5, click.CountFrames = 3;  // frames 5-7
  sl.Objects.push_back(click);
  w.AddSlide(sl);
  PlayerSession s(w);
  std::vector<int32_t> frames;
  for (int i = 0; i < 12; ++i) {
    s.Run(1);
    frames.push_back(s.P().IndexFrameActive());
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 5}));
}

TEST(Timeline, ObjectsStackByZPosAndTheEarlierOfEqualsIsHit) {
  TMovieWriter w(SmallHeader());
  WSlide sl = Slide(10, 1);
  sl.Objects = {Note(1, 0, 0, 10, 10, 0, 10, 0xFFFF0000, 5), Note(2, 0, 0, 10, 10, 0, 10, 0xFF00FF00, 5),
                Note(3, 20, 0, 10, 10, 0, 10, 0xFF0000FF, 9), Note(4, 20, 0, 10, 10, 0, 10, 0xFFFFFF00, 1)};
  w.AddSlide(sl);
  PlayerSession s(w);
  s.RunTo(1);
  EXPECT_EQ(s.ActiveSlideHandles(), (std::vector<uint32_t>{4, 1, 2, 3}));
  EXPECT_EQ(s.Pixel(5, 5), 0xFF00FF00u);   // the later of two equals is drawn on top
  EXPECT_EQ(s.Pixel(25, 5), 0xFF0000FFu);  // the higher ZPos is on top
  EXPECT_EQ(s.P().MovieCanvas()->ItemFromPoint({5, 5})->Handle(), 1u);  // but the earlier is hit
  EXPECT_EQ(s.P().MovieCanvas()->ItemFromPoint({25, 5})->Handle(), 3u);
  EXPECT_EQ(s.P().MovieCanvas()->ItemFromPoint({15, 5}), nullptr);
}

// An animated object steps on its activation frame whether it lies on the
// slide or over every slide: the same pulsing frame looks the same, tick by
// tick, in both places.
TEST(Timeline, AnimatedForeAndBackObjectsKeepStepWithTheSameObjectOnASlide) {
  WObject rubber;
  rubber.Code = MOT_Rubber;
  rubber.Handle = 9;
  rubber.Left = 4, rubber.Top = 4, rubber.Width = 40, rubber.Height = 30;
  rubber.FrameFirst = 0, rubber.CountFrames = 30;
  rubber.FigureForm = MFF_Rectangle, rubber.Thickness = 3, rubber.Color = 0xC81E3C;
  TMovieWriter onSlide(SmallHeader());
  WSlide s = Slide(30, 1);
  s.Objects = {rubber};
  onSlide.AddSlide(s);
  rubber.CountFrames = 1;  // fore and back objects count slides
  TMovieWriter fore(SmallHeader()), back(SmallHeader());
  fore.AddSlide(Slide(30, 1));
  fore.AddObjectsFore({rubber});
  back.AddSlide(Slide(30, 1));
  back.AddObjectsBack({rubber});
  PlayerSession a(onSlide), b(fore), c(back);
  for (int tick = 1; tick <= 12; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    a.RunTo(tick), b.RunTo(tick), c.RunTo(tick);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << "fore at " << x << "," << y;
        ASSERT_EQ(a.Pixel(x, y), c.Pixel(x, y)) << "back at " << x << "," << y;
      }
  }
}

// At the end of the movie (the last slide's go-to points past it) and at a
// slide that was announced but never loaded, the pause empties the fore and
// back lists: a movie-wide sound stops, and after Play the objects show
// again.
TEST(Timeline, ThePauseAtTheEndOrAtAMissingSlideDeactivatesMovieWideObjects) {
  for (const bool bMissing : {false, true}) {
    SCOPED_TRACE(bMissing ? "a slide announced but never loaded" : "the end of the movie");
    WHeader h = SmallHeader();
    if (bMissing) h.SlidesTotal = 4;
    TMovieWriter w(h);
    w.AddSlide(Slide(3, 1));
    w.AddSlide(Slide(3, 2));
    // Both lie on slides 0-3: past the end of what plays.
    w.AddObjectsFore({Note(50, 0, 0, 2, 2, 0, 4, 0xFF0000FF)});
    WObject sound;
    sound.Code = MOT_Sound, sound.Handle = 51, sound.FrameFirst = 0, sound.CountFrames = 4;
    sound.NumChannels = 1, sound.BitsPerSample = 8;
    sound.Data.assign(44100, 0x90);
    w.AddObjectsBack({sound});
    PlayerSession s(w);
    TMovieObjDecoration* note = s.P().Movie()->ListObjectsFore()[0].get();
    TMovieObjDecoration* back = s.P().Movie()->ListObjectsBack()[0].get();
    s.RunTo(9);  // two slides of 3 frames, 4 ticks each; the pause comes in tick 9
    ASSERT_TRUE(s.P().Paused());
    EXPECT_TRUE(s.P().ListActiveObjDecorFore().empty());
    EXPECT_TRUE(s.P().ListActiveObjDecorBack().empty());
    EXPECT_FALSE(note->Active());
    EXPECT_FALSE(back->Active());
    int starts = 0, stops = 0;
    for (const auto& n : s.Notices)
      if (n.N.Type == TPlayerNotice::Kind::Sound) (n.N.Started ? starts : stops)++;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1) << "the movie-wide sound stops with the pause";
    // Play again: the last slide shown plays, with its movie-wide objects.
    s.P().DoPSPanelAction(PSC_Play, 0, "");
    s.Run(1);
    EXPECT_EQ(s.P().IndexSlideActive(), 1);
    EXPECT_EQ(s.P().ListActiveObjDecorFore().size(), 1u);
    EXPECT_TRUE(note->Active());
    EXPECT_EQ(s.Pixel(0, 0), 0xFF0000FFu);
  }
}
