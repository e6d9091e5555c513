// tutorvane-tool check: each flaw an author can make is found, alone, in a
// movie that is otherwise clean; the demo is clean; the exit codes say
// whether anything must be fixed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "loader/UMovieTags.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tools/UCheck.h"

namespace {

// A clean movie of two slides: a click area with its two messages, then a
// quiz with its answer and messages, a link and a short sound; the last
// slide's go-to to the slide count ends the movie.
struct TwoSlideMovie {
  tvw::WHeader Header;
  std::vector<tvw::WSlide> Slides;
  std::vector<tvw::WChkRadImage> Strips;

  TwoSlideMovie() {
    Header.Width = 80, Header.Height = 60;
    tvw::WSlide s0;
    s0.CountFrames = 20;
    s0.Event.Action = MEA_GoToSlide, s0.Event.SlideIndex = 1;
    s0.Objects.push_back(Stop(MOT_ClickArea, 1, 2, 3));
    s0.Objects.push_back(Message(MOT_SuccessMessage, 2, 1));
    s0.Objects.push_back(Message(MOT_ErrorMessage, 3, 1));
    s0.ScopeMasters = {{2, 2}, {3, 3}};
    Slides.push_back(s0);

    tvw::WSlide s1;
    s1.CountFrames = 20;
    s1.Event.Action = MEA_GoToSlide, s1.Event.SlideIndex = 2;
    tvw::WObject quiz = Stop(MOT_QuizButton, 4, 6, 7);
    quiz.HandlesConnectionPartners = {5};
    quiz.ChkRadImageIndex = 0;
    s1.Objects.push_back(quiz);
    tvw::WObject answer = Placed(MOT_QuizAnswer, 5);
    answer.HandleMasterObject = 4, answer.Correct = true;
    s1.Objects.push_back(answer);
    s1.Objects.push_back(Message(MOT_SuccessMessage, 6, 4));
    s1.Objects.push_back(Message(MOT_ErrorMessage, 7, 4));
    tvw::WObject link = Placed(MOT_Hyperlink, 8);
    link.URL = "https://example.com/help";
    s1.Objects.push_back(link);
    tvw::WObject sound = Placed(MOT_Sound, 9);
    sound.Width = 0, sound.Height = 0;
    sound.NumChannels = 1, sound.BitsPerSample = 16;
    sound.Data.assign(44100 * 2 / 5, 0);  // 200 ms, within its 10 frames
    s1.Objects.push_back(sound);
    s1.ScopeMasters = {{6, 6}, {7, 7}};
    Slides.push_back(s1);

    Strips.push_back(tvw::WChkRadImage{16, 16, tvw::PackedSolid32(16, 16, 0xFF000000)});
  }

  static tvw::WObject Placed(uint16_t code, uint32_t handle) {
    tvw::WObject o;
    o.Code = code, o.Handle = handle;
    o.Left = 10, o.Top = 10, o.Width = 20, o.Height = 10;
    o.FrameFirst = 2, o.CountFrames = 10;
    return o;
  }
  static tvw::WObject Stop(uint16_t code, uint32_t handle, uint32_t success, uint32_t error) {
    tvw::WObject o = Placed(code, handle);
    o.HandleSuccessMessage = success;
    o.HandlesErrorMessages = {error};
    return o;
  }
  static tvw::WObject Message(uint16_t code, uint32_t handle, uint32_t stop) {
    tvw::WObject o = Placed(code, handle);
    o.FrameFirst = 0;
    o.HandleStopObject = stop;
    return o;
  }

  tvw::WObject& Obj(int slide, uint32_t handle) {
    for (tvw::WObject& o : Slides[size_t(slide)].Objects)
      if (o.Handle == handle) return o;
    throw std::logic_error("no such object");
  }

  std::vector<uint8_t> Bytes() const {
    tvw::TMovieWriter w(Header);
    w.AddChkRadImages(Strips);
    for (const tvw::WSlide& s : Slides) w.AddSlide(s);
    return w.Finish();
  }
};

std::vector<TCheckFinding> Findings(const TwoSlideMovie& movie) {
  const tvtest::Loaded l = tvtest::LoadBytes(movie.Bytes());
  EXPECT_TRUE(l.M());
  return l.M() ? CheckMovie(*l.Movie) : std::vector<TCheckFinding>{};
}

std::string Describe(const std::vector<TCheckFinding>& findings) {
  std::string s;
  for (const TCheckFinding& f : findings) s += "  " + f.Kind + " at " + f.Where + ": " + f.What + "\n";
  return s;
}

}  // namespace

TEST(ToolCheck, EachFlawIsFoundAloneWhereItIs) {
  using L = TCheckFinding::TLevel;
  struct Case {
    const char* kind;
    L level;
    const char* where;
    std::function<void(TwoSlideMovie&)> flaw;
  };
  const Case cases[] = {
      {"unreachable-slide", L::Warning, "slides[1]",
       [](TwoSlideMovie& m) { m.Slides[0].Event.SlideIndex = 2; }},
      {"goto-out-of-range", L::Error, "slides[1]", [](TwoSlideMovie& m) { m.Slides[1].Event.SlideIndex = 3; }},
      {"goto-out-of-range", L::Error, "slides[0].objects[1]",
       [](TwoSlideMovie& m) {
         m.Obj(0, 2).Event.Action = MEA_GoToSlide, m.Obj(0, 2).Event.SlideIndex = -1;
       }},
      {"no-success-message", L::Error, "slides[0].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(0, 1).HandleSuccessMessage = 0; }},
      {"no-error-message", L::Error, "slides[1].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(1, 4).HandlesErrorMessages.clear(); }},
      {"message-on-other-slide", L::Error, "slides[0].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(0, 1).HandlesErrorMessages = {7}; }},
      {"dangling-handle", L::Error, "slides[0].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(0, 1).HandleSuccessMessage = 99; }},
      {"dangling-handle", L::Error, "slides[1].objects[1]",
       [](TwoSlideMovie& m) { m.Obj(1, 5).HandleMasterObject = 98; }},
      {"quiz-without-partners", L::Error, "slides[1].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(1, 4).HandlesConnectionPartners.clear(); }},
      {"cursor-out-of-range", L::Error, "slides[0]", [](TwoSlideMovie& m) { m.Slides[0].CursorIndex = 0; }},
      {"box-strip-out-of-range", L::Error, "slides[1].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(1, 4).ChkRadImageIndex = 1; }},
      {"outside-movie", L::Warning, "slides[1].objects[4]", [](TwoSlideMovie& m) { m.Obj(1, 8).Left = 61; }},
      {"outside-movie", L::Warning, "slides[0].objects[0]", [](TwoSlideMovie& m) { m.Obj(0, 1).Top = -1; }},
      {"empty-frames", L::Warning, "slides[1].objects[4]", [](TwoSlideMovie& m) { m.Obj(1, 8).CountFrames = 0; }},
      {"empty-frames", L::Warning, "slides[1].objects[4]", [](TwoSlideMovie& m) { m.Obj(1, 8).FrameFirst = 21; }},
      {"sound-longer-than-frames", L::Warning, "slides[1].objects[5]",
       [](TwoSlideMovie& m) { m.Obj(1, 9).Data.assign(44100 * 2 * 2, 0); }},
      {"refused-url", L::Error, "slides[1].objects[4]",
       [](TwoSlideMovie& m) { m.Obj(1, 8).URL = "javascript:alert(1)"; }},
      {"refused-url", L::Error, "slides[0].objects[1]",
       [](TwoSlideMovie& m) { m.Obj(0, 2).Event.Action = MEA_OpenURL, m.Obj(0, 2).Event.URL = "http://"; }},
      {"picture-over-budget", L::Error, "slides[1].objects[4]",
       [](TwoSlideMovie& m) {
         m.Header.Width = m.Header.Height = 10000;
         m.Obj(1, 8).Code = MOT_Picture, m.Obj(1, 8).Width = m.Obj(1, 8).Height = 9000;
       }},
      {"loader-warning", L::Warning, "movie", [](TwoSlideMovie& m) { m.Slides[0].ScopeMasters.push_back({2, 99}); }},
      {"slide-count", L::Warning, "movie", [](TwoSlideMovie& m) {
         m.Header.SlidesTotal = 3;
         m.Slides[1].Event.SlideIndex = 3;
       }},
  };

  const std::vector<TCheckFinding> clean = Findings(TwoSlideMovie());
  EXPECT_TRUE(clean.empty()) << Describe(clean);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + c.where);
    TwoSlideMovie movie;
    c.flaw(movie);
    const std::vector<TCheckFinding> found = Findings(movie);
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].Kind, c.kind) << Describe(found);
    EXPECT_EQ(found[0].Level, c.level);
    EXPECT_EQ(found[0].Where, c.where);
    EXPECT_FALSE(found[0].What.empty());
  }
}

TEST(ToolCheck, ExitCodesAndJson) {
  // Clean: 0, and the JSON holds an empty list.
  tvtest::TempFile clean(TwoSlideMovie().Bytes());
  tvtest::ToolRun r = tvtest::Tool({"check", clean.Path(), "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  ASSERT_TRUE(j["findings"].isArray()) << r.out;
  EXPECT_TRUE(j["findings"].toArray().isEmpty());

  // A warning alone still exits 0; an error exits 3, in both forms.
  TwoSlideMovie warned;
  warned.Obj(1, 8).Left = 70;
  tvtest::TempFile warnedFile(warned.Bytes());
  r = tvtest::Tool({"check", warnedFile.Path()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("warning: slides[1].objects[4]: "), std::string::npos) << r.out;

  TwoSlideMovie flawed;
  flawed.Obj(0, 1).HandleSuccessMessage = 99;
  tvtest::TempFile flawedFile(flawed.Bytes());
  r = tvtest::Tool({"check", flawedFile.Path(), "--json"});
  EXPECT_EQ(r.code, 3) << r.err;
  j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  const QJsonArray findings = j["findings"].toArray();
  ASSERT_EQ(findings.size(), 1) << r.out;
  const QJsonObject f = findings[0].toObject();
  EXPECT_EQ(f["level"].toString(), "error");
  EXPECT_EQ(f["where"].toString(), "slides[0].objects[0]");
  EXPECT_NE(f["what"].toString().indexOf("99"), -1) << f["what"].toString().toStdString();
  r = tvtest::Tool({"check", flawedFile.Path()});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.out.find("error: slides[0].objects[0]: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 error, 0 warnings"), std::string::npos) << r.out;

  // A file that is no movie, a missing file: 1 with one line; usage: 2.
  tvtest::TempFile notMovie(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0});
  for (const std::string& path : {notMovie.Path(), std::string("/nonexistent/movie.udm")}) {
    r = tvtest::Tool({"check", path});
    EXPECT_EQ(r.code, 1) << path;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"check"}, {"check", clean.Path(), "--bogus"}, {"check", clean.Path(), clean.Path()}}) {
    r = tvtest::Tool(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Usage: tutorvane-tool check"), std::string::npos) << r.err;
  }
}

TEST(ToolCheck, TheDemoIsClean) {
  const tvtest::ToolRun r = tvtest::Tool({"check", TV_DEMO_MOVIE, "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_TRUE(j["findings"].isArray());
  EXPECT_TRUE(j["findings"].toArray().isEmpty()) << r.out;
}
