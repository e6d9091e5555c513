// The text fields in the headless picture: render's frames and export's video
// show each open field as the window's line edit shows it over the movie,
// with its frame, its font and the typed text, and nothing else changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <cmath>
#include <fstream>

#include "app/UTextField.h"
#include "loader/UMovieTags.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/ToolRun.h"
#include "tests/support/VideoDecode.h"
#include "tools/URender.h"

namespace {

constexpr uint32_t kSlideColor = 0xFF204080;
constexpr int kFieldLeft = 20, kFieldTop = 40, kFieldWidth = 120;

// One long slide of 200 x 120 in one colour with a text field at (20, 40),
// 120 wide, for its first nFieldFrames frames; with bTwo a second field at
// (20, 80), activated after the first, takes the keys.
tvw::TMovieWriter FieldMovie(int32_t nFieldFrames, bool bTwo = false) {
  tvw::WHeader h;
  h.Width = 200, h.Height = 120;
  tvw::TMovieWriter w(h);
  tvw::WSlide s;
  s.Kind = MSK_PackedImage;
  s.Image = tvw::PackedSolid24(200, 120, kSlideColor & 0xFFFFFF);
  s.CountFrames = 1000;
  for (int i = 0; i < (bTwo ? 2 : 1); ++i) {
    tvw::WObject text;
    text.Code = MOT_TextArea, text.Handle = uint32_t(1 + i), text.ZPos = uint16_t(1 + i);
    text.Left = kFieldLeft, text.Top = int16_t(kFieldTop + 40 * i), text.Width = kFieldWidth, text.Height = 14;
    text.FrameFirst = 0, text.CountFrames = nFieldFrames;
    text.Mode = MSM_NoHold;
    text.Text = "Hello";
    s.Objects.push_back(text);
  }
  w.AddSlide(s);
  return w;
}

// The field's rectangle in the client area at a factor of the view: placed
// and as wide as the host places it; as high as the window's line edit is
// made.
QRect FieldRect(double scale, int index = 0) {
  QLineEdit probe;
  SetUpTextField(probe);
  return QRect(int(std::lround(kFieldLeft * scale)), int(std::lround((kFieldTop + 40 * index) * scale)),
               int(std::lround(kFieldWidth * scale)), probe.height());
}

// Pixels where the two pictures differ, outside of `except`.
int DifferOutside(const QImage& a, const QImage& b, const QRect& except) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!except.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// Pixels as dark as typed text inside the rectangle.
int DarkPixels(const QImage& image, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 110) ++n;
    }
  return n;
}

void Type(tvtest::PlayerSession& s, const std::string& text) {
  TScriptEvent ev;
  ev.Verb = "type";
  ev.Text = text;
  ApplyScriptEvent(s.Host, s.Platform, ev);
}

// The fields are widgets: these tests run with the widget application the
// tool runs with, under the offscreen platform.
class RenderFields : public testing::Test {
 public:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "tv_tests";
    static char* argv[] = {arg0, nullptr};
    FrApp = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete FrApp;
    FrApp = nullptr;
  }

 private:
  static inline QApplication* FrApp = nullptr;
};

}  // namespace

TEST_F(RenderFields, TheFieldAndTheTypedTextAreDrawnWhereTheWindowPlacesThem) {
  for (double scale : {1.0, 2.0, 1.5}) {
    SCOPED_TRACE(scale);
    tvtest::PlayerSession s(FieldMovie(1000));
    ASSERT_EQ(s.Problem, "");
    s.Host.SetView(TViewTransform{scale, 0, 0});
    s.RunTo(2);
    ASSERT_EQ(s.Platform.Edits().size(), 1u);
    const QRect field = FieldRect(scale);
    const QRect inside = field.adjusted(3, 3, -3, -3);
    const QImage plain = scale == 1.0 ? s.Host.Picture().Image() : s.Host.RenderView();
    const QImage empty = WindowPicture(s.Host, s.Platform);
    Type(s, "Hello");
    s.RunTo(3);
    const QImage typed = WindowPicture(s.Host, s.Platform);
    ASSERT_EQ(typed.size(), plain.size());

    // The field and nothing else: the picture around it is the movie's.
    EXPECT_EQ(DifferOutside(empty, plain, field), 0);
    EXPECT_EQ(DifferOutside(typed, plain, field), 0);
    // Its frame on the slide, its white base inside, the text only once typed.
    const QPoint topEdge(field.center().x(), field.top());
    EXPECT_NE(typed.pixel(topEdge), kSlideColor);
    EXPECT_NE(typed.pixel(topEdge), 0xFFFFFFFFu);
    EXPECT_EQ(empty.pixel(inside.right(), inside.center().y()), 0xFFFFFFFFu);
    EXPECT_EQ(typed.pixel(inside.right(), inside.center().y()), 0xFFFFFFFFu);
    EXPECT_EQ(DarkPixels(empty, inside), 0);
    EXPECT_GT(DarkPixels(typed, inside), 20) << "the typed Hello";
    // The engine's own picture is left as it was drawn.
    EXPECT_EQ(DarkPixels(scale == 1.0 ? s.Host.Picture().Image() : s.Host.RenderView(), inside), 0);
  }
}

TEST_F(RenderFields, TheFieldWithTheKeysHasTheFocusFrame) {
  tvtest::PlayerSession s(FieldMovie(1000, true));
  s.RunTo(2);
  ASSERT_EQ(s.Platform.Edits().size(), 2u);
  ASSERT_EQ(s.Platform.FocusedEdit(), s.Platform.Edits()[1]);
  const QImage frame = WindowPicture(s.Host, s.Platform);
  const QRgb unfocused = frame.pixel(FieldRect(1, 0).center().x(), FieldRect(1, 0).top());
  const QRgb focused = frame.pixel(FieldRect(1, 1).center().x(), FieldRect(1, 1).top());
  // The style's plain frame is grey; the focused one takes the highlight's blue.
  EXPECT_LE(std::abs(qRed(unfocused) - qBlue(unfocused)), 16) << std::hex << unfocused;
  EXPECT_GT(qBlue(focused), qRed(focused) + 40) << std::hex << focused;
}

TEST_F(RenderFields, WithoutAFieldTheFrameIsThePictureItself) {
  tvtest::PlayerSession s(FieldMovie(5));
  s.RunTo(2);
  ASSERT_EQ(s.Platform.Edits().size(), 1u);
  EXPECT_NE(WindowPicture(s.Host, s.Platform), s.Host.Picture().Image());
  // The field's frames are over: it is gone, and so is its picture.
  s.RunTo(10);
  ASSERT_TRUE(s.Platform.Edits().empty());
  EXPECT_EQ(WindowPicture(s.Host, s.Platform), s.Host.Picture().Image());
}

// The tool itself: the frame render writes and the video export encodes
// show the typed answer in its field.
TEST(ToolRenderFields, RenderAndExportShowTheTypedAnswer) {
  tvtest::TempFile movie(FieldMovie(1000).Finish());
  const std::string dir = movie.Dir();
  {
    std::ofstream script(dir + "/script.txt");
    script << "@2 type Hello\n";
  }
  tvtest::ToolRun r = tvtest::Tool({"render", movie.Path(), "--ticks", "4", "--script", dir + "/script.txt",
                                    "--frames", dir + "/frames", "--at", "1,4"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = tvtest::Tool({"export", movie.Path(), "-o", dir + "/movie.mp4", "--script", dir + "/script.txt", "--ticks", "4"});
  ASSERT_EQ(r.code, 0) << r.err;

  // Inside the field's frame, whatever height the style gives it.
  const QRect inside(kFieldLeft + 3, kFieldTop + 3, kFieldWidth - 6, 14);
  const QImage before(QString::fromStdString(dir + "/frames/tick-000001.png"));
  const QImage after(QString::fromStdString(dir + "/frames/tick-000004.png"));
  ASSERT_FALSE(before.isNull());
  ASSERT_FALSE(after.isNull());
  EXPECT_EQ(before.pixel(inside.right(), inside.center().y()), 0xFFFFFFFFu) << "the empty field";
  EXPECT_EQ(DarkPixels(before, inside), 0);
  EXPECT_GT(DarkPixels(after, inside), 20) << "the typed Hello";

  const std::vector<QImage> video = tvtest::DecodeVideo(dir + "/movie.mp4").frames;
  ASSERT_EQ(video.size(), 4u);
  EXPECT_GT(DarkPixels(video[3], inside), 20) << "the typed Hello in the video";
  EXPECT_EQ(DarkPixels(video[0], inside), 0);
}
