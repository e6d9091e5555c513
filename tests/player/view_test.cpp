// The host's view: the picture scaled and placed in the client area, input
// mapped back to the picture, text fields placed and sized through it.
#include <gtest/gtest.h>

#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;

TEST(View, ClientPointsMapToThePicturePixelUnderThem) {
  tvw::WHeader h;
  h.Width = 40, h.Height = 30;
  tvw::TMovieWriter w(h);
  tvw::WSlide slide;
  slide.CountFrames = 10;
  w.AddSlide(slide);
  PlayerSession s(w);
  struct Case {
    TViewTransform View;
    TPt Client, Picture;
  };
  const Case cases[] = {
      {{1.0, 0, 0}, {5, 7}, {5, 7}},       {{2.0, 0, 0}, {3, 3}, {1, 1}},     {{2.0, 0, 0}, {4, 5}, {2, 2}},
      {{1.5, 0, 0}, {2, 0}, {1, 0}},       {{1.5, 0, 0}, {59, 44}, {39, 29}}, {{0.5, 0, 0}, {3, 3}, {7, 7}},
      {{2.0, 100, 50}, {100, 50}, {0, 0}}, {{2.0, 100, 50}, {99, 50}, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.View.Scale) + " at " + std::to_string(c.Client.X) + "," + std::to_string(c.Client.Y));
    s.Host.SetView(c.View);
    EXPECT_EQ(s.Host.ToPicture(c.Client), c.Picture);
    EXPECT_EQ(s.Host.ClientWidth(), int32_t(std::lround(40 * c.View.Scale)));
  }
}

TEST(View, TextFieldsArePlacedSizedAndLetteredThroughTheView) {
  tvw::WHeader h;
  h.Width = 200, h.Height = 100;
  tvw::TMovieWriter w(h);
  tvw::WSlide slide;
  slide.CountFrames = 100;
  tvw::WObject area;
  area.Code = MOT_TextArea, area.Handle = 1, area.Left = 20, area.Top = 30, area.Width = 80, area.Height = 20;
  area.CountFrames = 100, area.Text = "abc";
  slide.Objects.push_back(area);
  w.AddSlide(slide);
  PlayerSession s(w);
  s.RunTo(2);
  TVirtualEdit* edit = s.Platform.FocusedEdit();
  ASSERT_TRUE(edit);
  EXPECT_EQ((std::vector<int32_t>{edit->Left(), edit->Top(), edit->Width(), edit->FontPixelSize()}),
            (std::vector<int32_t>{20, 30, 80, 11}));
  // A new view moves the open field at once.
  s.Host.SetView({1.5, 10, 5});
  EXPECT_EQ((std::vector<int32_t>{edit->Left(), edit->Top(), edit->Width(), edit->FontPixelSize()}),
            (std::vector<int32_t>{40, 50, 120, 17}));
  // Typed text and Enter still reach the movie through the field.
  edit->SetText("abc");
  edit->OnKeyPress(*edit, U'\r');
  s.Run(1);
  bool answered = false;
  for (const auto& n : s.Notices) answered |= n.N.Type == TPlayerNotice::Kind::Answer && n.N.Correct;
  EXPECT_TRUE(answered);
}
