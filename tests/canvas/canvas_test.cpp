// The movie canvas between the learner and the objects: where objects land
// when the panel pushes the movie aside, which layer the mouse finds first,
// and which waiting click area a click on empty movie area answers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "objects/UMovieStopObjectWithScore.h"
#include "tests/support/PixelAsserts.h"
#include "tests/support/PlayerSession.h"

using tvtest::ColorIs;
using tvtest::PlayerSession;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSlide;

namespace {

constexpr uint32_t kBackground = 0xFF204080;
constexpr uint32_t kPicture = 0xFFE02020;
constexpr uint32_t kPanel = 0xFF30A030;

WObject Obj(uint16_t code, uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first = 0,
            int32_t count = 1000) {
  WObject o;
  o.Code = code;
  o.Handle = handle;
  o.Left = l, o.Top = t, o.Width = w, o.Height = h;
  o.FrameFirst = first, o.CountFrames = count;
  return o;
}

WObject Picture(uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t count = 1000) {
  WObject o = Obj(12800, handle, l, t, w, h, 0, count);
  o.Image = tvw::PackedSolid32(w, h, kPicture);
  return o;
}

// A click area with its own success and error messages (handles +1, +2).
void AddClickArea(std::vector<WObject>& objects, uint32_t handle, int16_t l, int16_t t) {
  WObject area = Obj(13700, handle, l, t, 20, 20);
  area.HandleSuccessMessage = handle + 1;
  area.HandlesErrorMessages = {handle + 2};
  area.MaxAttempts = 9;
  objects.push_back(area);
  for (uint16_t code : {uint16_t(14100), uint16_t(14300)}) {
    WObject m = Obj(code, code == 14100 ? handle + 1 : handle + 2, 0, 0, 2, 2, 0, 5);
    m.HandleStopObject = handle;
    m.Image = tvw::PackedSolid32(2, 2, 0xFFFFFFFF);
    objects.push_back(m);
  }
}

// One slide of 2000 frames; the skin and the fore objects come first, as
// files hold them.
TMovieWriter Movie(std::vector<WObject> objects, const tvw::WSkin* skin = nullptr, std::vector<WObject> fore = {}) {
  WHeader h;
  h.Width = 64, h.Height = 48, h.ColorBk = kBackground & 0xFFFFFF;
  TMovieWriter w(h);
  if (skin) w.AddSkin(*skin);
  if (!fore.empty()) w.AddObjectsFore(fore);
  WSlide sl;
  sl.CountFrames = 2000;
  sl.Objects = std::move(objects);
  w.AddSlide(sl);
  return w;
}

struct Answer {
  uint32_t Handle;
  bool Correct;
  bool operator==(const Answer&) const = default;
  friend void PrintTo(const Answer& a, std::ostream* os) { *os << a.Handle << (a.Correct ? " right" : " wrong"); }
};

std::vector<Answer> Answers(const PlayerSession& s) {
  std::vector<Answer> a;
  for (const auto& n : s.Notices)
    if (n.N.Type == TPlayerNotice::Kind::Answer) a.push_back({n.N.Handle, n.N.Correct});
  return a;
}

void ClickAndWait(PlayerSession& s, int x, int y) {
  s.Click(x, y);
  s.Wait(TPlayerHost::kDoubleClickMs);
}

}  // namespace

// With the panel on the left or on top the movie area moves by the panel's
// size: an object is drawn there, and the mouse finds it there.
TEST(Canvas, WithThePanelBeforeTheMovieObjectsAreDrawnAndFoundWhereTheMovieLies) {
  const struct {
    uint8_t Kind;
    int16_t Size;
    int Dx, Dy;
  } cases[] = {{1, 30, 30, 0}, {2, 20, 0, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE("panel view kind " + std::to_string(c.Kind));
    std::vector<WObject> objects{Picture(1, 44, 30, 8, 8)};
    AddClickArea(objects, 10, 35, 10);
    tvw::WSkin skin;
    skin.PanelViewKind = c.Kind;
    skin.PanelSize = c.Size;
    skin.ImageBk = tvw::SolidPicture(4, 4, kPanel);
    PlayerSession s(Movie(objects, &skin));
    ASSERT_TRUE(s.Problem.empty()) << s.Problem;
    s.RunTo(2);
    EXPECT_EQ(s.Host.PictureWidth(), 64 + c.Dx);
    EXPECT_EQ(s.Host.PictureHeight(), 48 + c.Dy);
    EXPECT_TRUE(ColorIs(s.Pixel(c.Dx + 44, c.Dy + 30), kPicture));
    EXPECT_TRUE(ColorIs(s.Pixel(c.Dx + 51, c.Dy + 37), kPicture));
    EXPECT_TRUE(ColorIs(s.Pixel(c.Dx + 43, c.Dy + 30), kBackground));
    EXPECT_TRUE(ColorIs(s.Pixel(c.Dx + 44, c.Dy + 38), kBackground));
    // A click on the movie where the area would be without the panel misses
    // it; the area's movie point (37, 12) lies the panel's size further on.
    ClickAndWait(s, 37, c.Dy > 0 ? 22 : 12);
    EXPECT_EQ(Answers(s), (std::vector<Answer>{{10, false}}));
    s.Run(10);  // the error message plays out; the area waits again
    ClickAndWait(s, c.Dx + 37, c.Dy + 12);
    EXPECT_EQ(Answers(s), (std::vector<Answer>{{10, false}, {10, true}}));
  }
}

// The fore layer is searched first: a fore object over a click area takes
// the click, which is then neither right nor wrong; the part of the area it
// leaves free still answers.
TEST(Canvas, AForeObjectOverAClickAreaTakesTheClickAsNoAnswer) {
  std::vector<WObject> objects;
  AddClickArea(objects, 10, 10, 10);
  // Fore objects count their frames in slides: this one shows on slide 0.
  PlayerSession s(Movie(objects, nullptr, {Picture(1, 10, 10, 10, 10, 1)}));
  s.RunTo(2);
  EXPECT_TRUE(ColorIs(s.Pixel(12, 12), kPicture));  // drawn over the slide's layer
  ClickAndWait(s, 12, 12);
  EXPECT_TRUE(Answers(s).empty());
  ClickAndWait(s, 25, 25);
  EXPECT_EQ(Answers(s), (std::vector<Answer>{{10, true}}));
}

// Two click areas wait: a click on empty movie area is a wrong answer for the
// first of them in list order only; a click on the second answers it.
TEST(Canvas, AClickOnEmptyAreaWhileTwoClickAreasWaitIsWrongForTheFirst) {
  std::vector<WObject> objects;
  AddClickArea(objects, 10, 0, 0);
  AddClickArea(objects, 20, 40, 0);
  PlayerSession s(Movie(objects));
  s.RunTo(2);
  ClickAndWait(s, 30, 40);
  EXPECT_EQ(Answers(s), (std::vector<Answer>{{10, false}}));
  EXPECT_EQ(s.P().HandleScopeMasterActive(), 12u);  // the first area's error message
  auto attempts = [&](uint32_t h) {
    auto* area = dynamic_cast<TMovieObjClickArea*>(s.P().Movie()->GetSlide(0)->GetObjectByHandle(h));
    return area ? area->GetAttempts() : -1;
  };
  s.Run(10);  // the message plays out; both areas wait again
  EXPECT_EQ(attempts(10), 1);
  EXPECT_EQ(attempts(20), 0);
  ClickAndWait(s, 45, 5);
  EXPECT_EQ(Answers(s), (std::vector<Answer>{{10, false}, {20, true}}));
}

// Two rollovers name one popup: it shows while the mouse is over either of
// them and goes when it is over neither; deciding rollover by rollover
// opened and closed it in turn for ever.
TEST(Canvas, TwoRolloversNamingOnePopupShowItWhileEitherHoldsTheMouse) {
  WObject first = Obj(MOT_Rollover, 20, 0, 0, 20, 20), second = Obj(MOT_Rollover, 21, 40, 0, 20, 20);
  first.HandlePopup = second.HandlePopup = 22;
  WObject popup = Picture(22, 20, 30, 10, 10);
  popup.Code = MOT_Popup;
  popup.HandleRollover = 20;
  PlayerSession s(Movie({first, second, popup}));
  s.RunTo(2);
  TMovieObjDecoration* shown = s.P().Movie()->GetSlide(0)->GetObjectByHandle(22);
  ASSERT_NE(shown, nullptr);
  const struct {
    int X, Y;
    bool Open;
  } moves[] = {{5, 5, true}, {45, 5, true}, {30, 5, false}, {45, 5, true}, {5, 5, true}, {5, 40, false}};
  for (const auto& m : moves) {
    SCOPED_TRACE(testing::Message() << "mouse at " << m.X << ", " << m.Y);
    s.Move(m.X, m.Y);
    s.Run(1);
    EXPECT_EQ(shown->Active(), m.Open);
    EXPECT_EQ(ColorIs(s.Pixel(25, 35), kPicture), m.Open);
  }
}

// A left click waits for a possible second press; a press of another button
// within that time ends the wait: the left click reaches the movie first,
// with its own button and point, then the other button's click.
TEST(Canvas, AnotherButtonsPressDeliversTheWaitingLeftClickFirst) {
  std::vector<WObject> objects;
  AddClickArea(objects, 10, 0, 0);
  AddClickArea(objects, 20, 40, 0);
  objects[3].MouseButton = MMB_Right;
  PlayerSession s(Movie(objects));
  s.RunTo(2);
  s.Click(5, 5);
  s.Wait(100);
  s.Click(45, 5, TMouseButton::mbRight);
  s.Wait(TPlayerHost::kDoubleClickMs);
  EXPECT_EQ(Answers(s), (std::vector<Answer>{{10, true}, {20, true}}));
}
