// What the window hands the player: click and double-click timing, the
// item under a still mouse, rollovers, cursor shapes, addresses, the command
// line.
#include <gtest/gtest.h>

#include "objects/UMovieObjShape.h"
#include "tests/support/PlayerSession.h"

using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSlide;

namespace {

WHeader Header64() {
  WHeader h;
  h.Width = 64;
  h.Height = 48;
  return h;
}

WObject Obj(uint16_t code, uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first = 0,
            int32_t count = 1000) {
  WObject o;
  o.Code = code;
  o.Handle = handle;
  o.Left = l, o.Top = t, o.Width = w, o.Height = h;
  o.FrameFirst = first, o.CountFrames = count;
  if (code == MOT_Note || code == MOT_Popup || code == MOT_Hyperlink) o.Image = tvw::PackedSolid32(w, h, 0xFF808080);
  return o;
}

// A slide that waits at a click area (frames 0-999) with a success and an
// error message.
TMovieWriter ClickMovie(uint8_t clickCount = 1, bool bMessages = true) {
  TMovieWriter w(Header64());
  WSlide sl;
  sl.CountFrames = 2000;
  WObject area = Obj(MOT_ClickArea, 1, 10, 10, 20, 20);
  area.ClickCount = clickCount;
  if (bMessages) {
    area.HandleSuccessMessage = 2;
    area.HandlesErrorMessages = {3};
  }
  area.MaxAttempts = 5;
  sl.Objects.push_back(area);
  WObject ok = Obj(MOT_SuccessMessage, 2, 0, 0, 4, 4, 0, 5);
  ok.HandleStopObject = 1;
  ok.Image = tvw::PackedSolid32(4, 4, 0xFF00FF00);
  WObject err = ok;
  err.Code = MOT_ErrorMessage, err.Handle = 3;
  sl.Objects.push_back(ok);
  sl.Objects.push_back(err);
  w.AddSlide(sl);
  return w;
}

std::vector<std::pair<int64_t, bool>> Answers(const PlayerSession& s) {
  std::vector<std::pair<int64_t, bool>> a;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::Answer) a.push_back({n.Tick, n.N.Correct});
  return a;
}

}  // namespace

TEST(Input, ALeftClickArrives300MsAfterItsReleaseAtThePressPoint) {
  PlayerSession s(ClickMovie());
  s.RunTo(2);
  s.Move(15, 15);
  s.Host.MouseDown(TMouseButton::mbLeft, {}, {15, 15});
  s.Host.MouseUp(TMouseButton::mbLeft, {}, {50, 40});  // released elsewhere: the press point counts
  s.Wait(299);
  EXPECT_TRUE(Answers(s).empty());
  s.Wait(1);
  ASSERT_EQ(Answers(s).size(), 1u);
  EXPECT_TRUE(Answers(s)[0].second);
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 2u);  // the success message plays
}

TEST(Input, TwoQuickClicksAreOneDoubleClickJudgedByCanvasAndPlayer) {
  // Without messages the answers leave the area waiting, so both see it.
  // The second press lands just off the area (the area ends at 29): the
  // player checks the point of the first press, on the area.
  PlayerSession s(ClickMovie(1, false));
  s.RunTo(2);
  s.Click(29, 29);
  s.Wait(200);
  s.Click(31, 31);
  s.Wait(1000);
  // A single-click area double-clicked: wrong for the canvas (count 2) and
  // wrong again for the player's own check; no single click follows.
  EXPECT_EQ(Answers(s), (std::vector<std::pair<int64_t, bool>>{{2, false}, {2, false}}));

  PlayerSession d(ClickMovie(2, false));
  d.RunTo(2);
  d.Click(15, 15);
  d.Click(15, 15);
  d.Wait(1000);
  // Right: without a success message play goes on past the area at once, so
  // the player's own check finds no area left to judge.
  EXPECT_EQ(Answers(d), (std::vector<std::pair<int64_t, bool>>{{2, true}}));
}

TEST(Input, RightClicksArriveAtOnceAndEmptyAreaClicksAreWrong) {
  PlayerSession s(ClickMovie());
  s.RunTo(2);
  s.Click(15, 15, TMouseButton::mbRight);
  ASSERT_EQ(Answers(s).size(), 1u);
  EXPECT_FALSE(Answers(s)[0].second);
  PlayerSession e(ClickMovie());
  e.RunTo(2);
  e.Click(50, 40);
  e.Wait(300);
  ASSERT_EQ(Answers(e).size(), 1u);
  EXPECT_FALSE(Answers(e)[0].second);
}

TEST(Input, TheItemUnderAStillMouseFollowsTheFramesAndRolloversOpenAndClose) {
  TMovieWriter w(Header64());
  WSlide sl;
  sl.CountFrames = 100;
  sl.Objects.push_back(Obj(MOT_Hyperlink, 1, 0, 0, 20, 20, 5, 50));  // a hyperlink from frame 5
  WObject rollover = Obj(MOT_Rollover, 2, 30, 0, 20, 20);
  rollover.HandlePopup = 3;
  sl.Objects.push_back(rollover);
  WObject popup = Obj(MOT_Popup, 3, 30, 25, 20, 20);
  popup.HandleRollover = 2;
  sl.Objects.push_back(popup);
  w.AddSlide(sl);
  PlayerSession s(w);
  s.RunTo(2);
  s.Move(5, 5);
  EXPECT_EQ(s.Cursor, crArrow);
  s.RunTo(6);  // the link appears under the mouse that stands still
  EXPECT_EQ(s.Cursor, crHandPoint);
  ASSERT_NE(s.P().ItemUnderMouse(), nullptr);
  s.Host.MouseLeave();
  EXPECT_EQ(s.P().ItemUnderMouse(), nullptr);

  s.Move(35, 5);
  TMovieObjDecoration* pop = s.P().Movie()->GetSlide(0)->GetObjectByHandle(3);
  EXPECT_TRUE(pop->Active());
  s.Run(1);
  EXPECT_EQ(s.Pixel(35, 30), 0xFF808080u);
  s.Move(35, 22);
  EXPECT_FALSE(pop->Active());
  s.Move(35, 5);
  EXPECT_TRUE(pop->Active());
}

TEST(Input, AddressesOnlyForTheWebAndMail) {
  struct Case {
    const char* url;
    const char* opened;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c", "https://example.com/a?b=c"},
      {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
      {"mailto:help@example.com", "mailto:help@example.com"},
      // Mail programs are asked for the address, the copies, the subject
      // and the text, nothing more: an attachment (a file of the learner's) goes.
      {"mailto:x@y?attach=/etc/passwd", "mailto:x@y"},
      {"mailto:x@y?Attach=/etc/passwd", "mailto:x@y"},
      {"mailto:x@y?%61ttach=/etc/passwd", "mailto:x@y"},
      {"mailto:x@y?attachment=/etc/passwd&subject=Hi", "mailto:x@y?subject=Hi"},
      {"MailTo:x@y?Subject=Hello%20there&attach=~/.ssh/id_rsa&CC=a@b&%62ody=Line%0A2&x=1&bcc=c@d&to=e@f",
       "MailTo:x@y?Subject=Hello%20there&CC=a@b&%62ody=Line%0A2&bcc=c@d&to=e@f"},
      {"mailto:x@y?subject=a=b&&body", "mailto:x@y?subject=a=b&body"},
      {"mailto:x@y", "mailto:x@y"},
      {"mailto:x@y?", "mailto:x@y"},
      {"mailto:x@y?subject=Hi#&attach=/etc/passwd", "mailto:x@y?subject=Hi"},
      {"mailto:x@y#frag?attach=/etc/passwd", "mailto:x@y"},
      {"mailto:?to=x@y&attach=/etc/passwd", "mailto:?to=x@y"},
      {"mailto:?attach=/etc/passwd", ""},
      {"www.example.com", "http://www.example.com"},
      {"  https://example.com  ", "https://example.com"},
      {"file:///etc/passwd", ""},
      {"/usr/bin/xterm", ""},
      {"calc.exe", ""},
      {"javascript:alert(1)", ""},
      {"https://", ""},
      {"https://example.com/\n; rm -rf /", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(URLToOpen(c.url), c.opened) << c.url;

  TMovieWriter w(Header64());
  WSlide sl;
  sl.CountFrames = 10;
  WObject link = Obj(MOT_Hyperlink, 1, 0, 0, 20, 20);
  link.URL = "file:///etc/passwd";
  sl.Objects.push_back(link);
  WObject good = Obj(MOT_Hyperlink, 2, 30, 0, 20, 20);
  good.URL = "www.example.com";
  sl.Objects.push_back(good);
  w.AddSlide(sl);
  PlayerSession s(w);
  s.RunTo(2);
  s.Click(5, 5);
  s.Wait(300);
  s.Click(35, 5);
  s.Wait(300);
  EXPECT_EQ(s.Platform.OpenedURLs(), std::vector<std::string>{"http://www.example.com"});
  std::vector<std::pair<std::string, bool>> urls;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::URL) urls.push_back({n.N.URL, n.N.Opened});
  EXPECT_EQ(urls, (std::vector<std::pair<std::string, bool>>{{"file:///etc/passwd", false}, {"www.example.com", true}}));
}

TEST(Input, CommandLineArguments) {
  struct Case {
    std::vector<std::string> args;
    int32_t slide;
    bool preview;
    std::string movie = "";
  };
  const Case cases[] = {
      {{"slide_index=3"}, 2, false},   {{"SLIDE_INDEX=0"}, -1, false}, {{"Slide_Index=-4"}, -5, false},
      {{"SLIDE_INDEX=abc"}, -1, false}, {{"/SLIDE_INDEX=3"}, -1, false}, {{"SLIDE_INDEX=2", "SLIDE_INDEX=5"}, 4, false},
      {{"preview"}, -1, true},          {{"PREVIEW=1"}, -1, false},     {{"SLIDE_INDEX="}, -1, false},
      {{"SLIDE_INDEX=-2147483648"}, INT32_MIN, false}, {{"SLIDE_INDEX=2147483647"}, INT32_MAX - 1, false},
      {{"SLIDE_INDEX=2147483648"}, -1, false},
      // Any other argument with no '=' names the movie, the last one named wins.
      {{"typo.udm", "Preview", "/SLIDE_INDEX=3"}, -1, true, "typo.udm"},
      {{"a b.udm", "KEY=value", "dir/", "PREVIEW=1"}, -1, false, "dir/"},
  };
  for (const Case& c : cases) {
    TStartOptions o;
    for (const std::string& a : c.args) ApplyCommandLineArgument(a, o);
    EXPECT_EQ(o.IndexSlideStart, c.slide) << c.args[0];
    EXPECT_EQ(o.Preview, c.preview) << c.args[0];
    EXPECT_EQ(o.MovieFile, c.movie) << c.args[0];
  }
}

TEST(Input, PreviewModeShowsTheBadgeEverySecond) {
  TMovieWriter w(Header64());
  WSlide sl;
  sl.CountFrames = 1000;
  w.AddSlide(sl);
  TStartOptions o;
  o.Preview = true;
  PlayerSession s(w, o);
  EXPECT_EQ(s.Host.Caption(), "Tutorvane Player - Preview");
  s.RunTo(30);  // 900 ms
  EXPECT_FALSE(s.Host.PreviewBadgeVisible());
  s.RunTo(34);  // 1020 ms
  EXPECT_TRUE(s.Host.PreviewBadgeVisible());
  EXPECT_EQ(s.Pixel(2, 2), 0xFF2E8B3Au);
  s.RunTo(67);  // 2010 ms
  EXPECT_FALSE(s.Host.PreviewBadgeVisible());
}

// A movie that cannot play says why: the size it asks for, a file cut short.
TEST(Input, AMovieThatCannotPlayNamesTheReason) {
  struct Case {
    const char* What;
    tvw::Bytes File;
    std::string Reason;
  };
  auto withSize = [](uint16_t w, uint16_t h) {
    WHeader header;
    header.Width = w, header.Height = h;
    TMovieWriter m(header);
    m.AddSlide(WSlide{});
    return m.Finish();
  };
  TMovieWriter full(Header64());
  WSlide sl;
  sl.CountFrames = 10;
  sl.Kind = MSK_PackedImage;
  sl.Image = tvw::PackedSolid24(64, 48, 0x102030);
  full.AddSlide(sl);
  tvw::Bytes cut = full.Finish();
  cut.resize(cut.size() - 10);
  const Case cases[] = {
      {"0 x 0", withSize(0, 0), "size (0 x 0 pixels) cannot be shown"},
      {"65535 x 65535", withSize(65535, 65535), "size (65535 x 65535 pixels) cannot be shown"},
      {"cut short", cut, "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    tvtest::TempFile f(c.File);
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    TStartOptions o;
    o.MovieFile = f.Path();
    const std::string problem = host.Start("", o);
    EXPECT_NE(problem.find(c.Reason), std::string::npos) << problem;
  }
}

TEST(Input, AMissingOrEmptyMovieLeavesAWorkingEmptyWindow) {
  tvtest::Bytes noSlides = tvtest::Header();
  tvtest::TempFile f(noSlides);
  for (const std::string& file : {std::string("/nonexistent/movie.udm"), f.Path()}) {
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    TStartOptions o;
    o.MovieFile = file;
    const std::string problem = host.Start("", o);
    EXPECT_NE(problem.find(file), std::string::npos) << problem;
    EXPECT_EQ(host.ClientWidth(), TPlayerHost::kDefaultClientWidth);
    for (int t = 1; t <= 5; ++t) {
      platform.AdvanceTo(t * 30);
      host.FrameTick();
      host.MouseMove({}, {10, 10});
      host.MouseDown(TMouseButton::mbLeft, {}, {10, 10});
      host.MouseUp(TMouseButton::mbLeft, {}, {10, 10});
      host.KeyDown(65, {});
      EXPECT_EQ(host.Paint().GetPixel(10, 10), TPlayerHost::kWindowColor);
    }
  }
}

// The window's own keys rest while a key area waits or a text field is open.
TEST(Input, KeysAnswerTheMovieWhileAKeyAreaWaitsOrAFieldIsOpen) {
  const bool expected[] = {false, true, true, false};  // playing, key stop, text field, last slide
  for (int32_t slide = 0; slide < 4; ++slide) {
    SCOPED_TRACE(slide);
    TStartOptions o;
    o.IndexSlideStart = slide;
    PlayerSession s(tvw::KeysMovie(), o);
    s.RunTo(2);
    ASSERT_EQ(s.P().IndexSlideActive(), slide);
    EXPECT_EQ(s.Host.KeysAnswerMovie(), expected[slide]);
  }
  // Answered, the key stop gives the keys back while its message plays.
  TStartOptions o;
  o.IndexSlideStart = 1;
  PlayerSession s(tvw::KeysMovie(), o);
  s.RunTo(2);
  s.Host.KeyDown(32, {});
  EXPECT_FALSE(s.Host.KeysAnswerMovie());
}
