// tutorvane-tool check: each flaw an author can make is found, alone, in a
// movie that is otherwise clean; the demo is clean; the exit codes say
// whether anything must be fixed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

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
  std::optional<tvw::WSkin> Skin;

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

  // Two rollovers (handles 10 and 11) on slide 1 with the popups they name,
  // the second rollover on the frames given; popup 12 answers to rollover 10
  // and popup 13 to rollover 11.
  void AddRollovers(uint32_t popupOfFirst, uint32_t popupOfSecond, std::pair<int32_t, int32_t> secondFrames) {
    tvw::WObject first = Placed(MOT_Rollover, 10);
    first.HandlePopup = popupOfFirst;
    tvw::WObject second = Placed(MOT_Rollover, 11);
    second.Left = 40;
    second.HandlePopup = popupOfSecond;
    second.FrameFirst = secondFrames.first, second.CountFrames = secondFrames.second;
    Slides[1].Objects.push_back(first);
    Slides[1].Objects.push_back(second);
    for (uint32_t popup : {12u, 13u}) {
      if (popup != popupOfFirst && popup != popupOfSecond) continue;
      tvw::WObject p = Placed(MOT_Popup, popup);
      p.Top = 30;
      p.Image = tvw::PackedSolid32(20, 10, 0xFFFFFF00);
      p.HandleRollover = popup == 12 ? 10 : 11;
      Slides[1].Objects.push_back(p);
    }
  }

  tvw::WObject& Obj(int slide, uint32_t handle) {
    for (tvw::WObject& o : Slides[size_t(slide)].Objects)
      if (o.Handle == handle) return o;
    throw std::logic_error("no such object");
  }

  // Slide 1 with a packed picture of the movie's size, its data intact or
  // with a bit of its checksum flipped, as damage on a disk or a download
  // leaves it.
  void AddSlidePicture(bool bDamaged) {
    Slides[0].Kind = MSK_PackedImage;
    Slides[0].Image = tvw::PackedSolid24(Header.Width, Header.Height, 0x3366CC);
    if (bDamaged) Slides[0].Image.back() ^= 0x01;
  }

  std::vector<uint8_t> Bytes() const {
    tvw::TMovieWriter w(Header);
    w.AddChkRadImages(Strips);
    if (Skin) w.AddSkin(*Skin);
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
    // A finding that cannot be kept apart from this one, where there is one.
    const char* also = nullptr;
  };
  const Case cases[] = {
      {"unreachable-slide", L::Warning, "slides[1]",
       [](TwoSlideMovie& m) { m.Slides[0].Event.SlideIndex = 2; }},
      {"goto-out-of-range", L::Error, "slides[1]", [](TwoSlideMovie& m) { m.Slides[1].Event.SlideIndex = 3; }},
      {"goto-out-of-range", L::Error, "slides[0].objects[1]",
       [](TwoSlideMovie& m) {
         m.Obj(0, 2).Event = tvw::WEvent{true, MEA_GoToSlide, -1, ""};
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
       [](TwoSlideMovie& m) { m.Obj(0, 2).Event = tvw::WEvent{true, MEA_OpenURL, 0, "http://"}; }},
      // A picture over the budget is larger than any movie area the player
      // can show, so it reaches outside the movie too.
      {"picture-over-budget", L::Error, "slides[1].objects[4]",
       [](TwoSlideMovie& m) {
         m.Header.Width = m.Header.Height = 8000;
         m.Obj(1, 8).Code = MOT_Picture, m.Obj(1, 8).Width = m.Obj(1, 8).Height = 9000;
       },
       "outside-movie"},
      {"movie-size", L::Error, "movie", [](TwoSlideMovie& m) { m.Header.Width = 0; }},
      {"movie-size", L::Error, "movie", [](TwoSlideMovie& m) { m.Header.Height = 0; }},
      {"movie-size", L::Error, "movie", [](TwoSlideMovie& m) { m.Header.Width = m.Header.Height = 65535; }},
      // The movie fits, its panel below makes the picture too large.
      {"movie-size", L::Error, "movie",
       [](TwoSlideMovie& m) {
         m.Header.Width = m.Header.Height = 8000;
         m.Skin = tvw::WSkin{};
         m.Skin->PanelViewKind = PSV_Below, m.Skin->PanelSize = 400;
       }},
      {"damaged-picture", L::Error, "slides[0]", [](TwoSlideMovie& m) { m.AddSlidePicture(true); }},
      {"damaged-picture", L::Error, "slides[1].objects[4]",
       [](TwoSlideMovie& m) {
         m.Obj(1, 8).Code = MOT_Picture;
         m.Obj(1, 8).Image = tvw::PackedSolid32(20, 10, 0xFF00FF00);
         m.Obj(1, 8).Image.back() ^= 0x01;
       }},
      {"damaged-picture", L::Error, "slides[1].objects[8]",
       [](TwoSlideMovie& m) {
         m.AddRollovers(12, 13, {2, 10});
         m.Obj(1, 12).Image[0] = 0;  // no zlib header
       }},
      {"loader-warning", L::Warning, "movie", [](TwoSlideMovie& m) { m.Slides[0].ScopeMasters.push_back({2, 99}); }},
      {"slide-count", L::Warning, "movie", [](TwoSlideMovie& m) {
         m.Header.SlidesTotal = 3;
         m.Slides[1].Event.SlideIndex = 3;
       }},
      // The slide itself halts; only the right answer's early go-to leaves it.
      {"slide-halts", L::Error, "slides[0]",
       [](TwoSlideMovie& m) {
         m.Slides[0].Event.Action = MEA_Empty;
         m.Obj(0, 2).Event = tvw::WEvent{true, MEA_GoToSlide, 1, ""};
       }},
      {"slide-halts", L::Error, "slides[0]",
       [](TwoSlideMovie& m) {
         m.Slides[0].Event = tvw::WEvent{false, MEA_OpenURL, 0, "https://example.com/"};
         m.Obj(0, 2).Event = tvw::WEvent{true, MEA_GoToSlide, 1, ""};
       }},
      {"duplicate-handle", L::Error, "slides[1].objects[5]", [](TwoSlideMovie& m) { m.Obj(1, 8).Handle = 9; }},
      {"message-handle-zero", L::Warning, "slides[0].objects[3]",
       [](TwoSlideMovie& m) { m.Slides[0].Objects.push_back(TwoSlideMovie::Message(MOT_SuccessMessage, 0, 1)); }},
      {"error-message-zero", L::Error, "slides[0].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(0, 1).HandlesErrorMessages = {3, 0}; }},
      {"message-event-ignored", L::Warning, "slides[0].objects[1]",
       [](TwoSlideMovie& m) { m.Obj(0, 2).Event = tvw::WEvent{false, MEA_GoToSlide, 1, ""}; }},
      {"message-event-ignored", L::Warning, "slides[1].objects[3]",
       [](TwoSlideMovie& m) { m.Obj(1, 7).Event = tvw::WEvent{false, MEA_Close, 0, ""}; }},
      {"shared-popup", L::Warning, "slides[1].objects[7]", [](TwoSlideMovie& m) { m.AddRollovers(12, 12, {2, 10}); }},
      {"shared-popup", L::Warning, "slides[1].objects[7]", [](TwoSlideMovie& m) { m.AddRollovers(12, 12, {11, 5}); }},
      {"quiz-without-right-answer", L::Error, "slides[1].objects[0]",
       [](TwoSlideMovie& m) { m.Obj(1, 5).Correct = false; }},
  };

  const std::vector<TCheckFinding> clean = Findings(TwoSlideMovie());
  EXPECT_TRUE(clean.empty()) << Describe(clean);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + c.where);
    TwoSlideMovie movie;
    c.flaw(movie);
    std::vector<TCheckFinding> found = Findings(movie);
    if (c.also) {
      const auto also = std::find_if(found.begin(), found.end(), [&](const TCheckFinding& f) { return f.Kind == c.also; });
      EXPECT_NE(also, found.end()) << Describe(found);
      if (also != found.end()) found.erase(also);
    }
    EXPECT_EQ(found.size(), 1u) << Describe(found);
    if (found.size() != 1) continue;  // the other cases still run
    EXPECT_EQ(found[0].Kind, c.kind) << Describe(found);
    EXPECT_EQ(found[0].Level, c.level);
    EXPECT_EQ(found[0].Where, c.where);
    EXPECT_FALSE(found[0].What.empty());
  }
}

// Near-flaws that play as meant: nothing to report.
TEST(ToolCheck, WhatPlaysAsMeantIsNotFlagged) {
  struct Case {
    const char* what;
    std::function<void(TwoSlideMovie&)> change;
  };
  const Case cases[] = {
      {"two rollovers with a popup each", [](TwoSlideMovie& m) { m.AddRollovers(12, 13, {2, 10}); }},
      {"two rollovers sharing a popup on frames apart", [](TwoSlideMovie& m) { m.AddRollovers(12, 12, {12, 5}); }},
      {"a quiz with no answer marked right that takes a typed answer",
       [](TwoSlideMovie& m) {
         m.Obj(1, 5).Correct = false;
         tvw::WObject typed = TwoSlideMovie::Placed(MOT_QuizTextArea, 10);
         typed.HandleMasterObject = 4;
         typed.Texts = {"yes"};
         m.Slides[1].Objects.push_back(typed);
       }},
      {"a rating quiz, where no answer is marked right",
       [](TwoSlideMovie& m) {
         m.Obj(1, 4).QuizType = MQT_Rating;
         m.Obj(1, 5).Correct = false;
       }},
      {"an early go-to of a message",
       [](TwoSlideMovie& m) { m.Obj(0, 2).Event = tvw::WEvent{true, MEA_GoToSlide, 1, ""}; }},
      {"a late empty event of a message",
       [](TwoSlideMovie& m) { m.Obj(0, 3).Event = tvw::WEvent{false, MEA_Empty, 0, ""}; }},
      {"the last slide halting", [](TwoSlideMovie& m) { m.Slides[1].Event.Action = MEA_Empty; }},
      {"a slide that closes the movie, the right answer going on",
       [](TwoSlideMovie& m) {
         m.Slides[0].Event.Action = MEA_Close;
         m.Obj(0, 2).Event = tvw::WEvent{true, MEA_GoToSlide, 1, ""};
       }},
      {"the same handle on two slides", [](TwoSlideMovie& m) { m.Obj(1, 8).Handle = 1; }},
      {"an error message named twice", [](TwoSlideMovie& m) { m.Obj(0, 1).HandlesErrorMessages = {3, 3}; }},
      {"a slide picture that decodes", [](TwoSlideMovie& m) { m.AddSlidePicture(false); }},
      {"a movie of 256 MiB of pixels, as large as the player shows", [](TwoSlideMovie& m) { m.Header.Width = m.Header.Height = 8192; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoSlideMovie movie;
    c.change(movie);
    const std::vector<TCheckFinding> found = Findings(movie);
    EXPECT_TRUE(found.empty()) << Describe(found);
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
           {"check"}, {"check", clean.Path(), "--bogus"}, {"check", "--json"}}) {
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

namespace {

namespace fs = std::filesystem;

using tvtest::TempDir;
using tvtest::WriteText;

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

QJsonArray FindingsOf(const tvtest::ToolRun& r) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["findings"].toArray();
}

// A source with two flaws on named items: the first slide halts (its right
// answer goes on by an early go-to, a wrong one after the attempts ends the
// slide), and the click area's second error message is handle 0.
constexpr const char* kFlawedSource = R"({
  "movie": {"width": 80, "height": 60},
  "slides": [
    {"name": "intro", "frames": 20, "objects": [
      {"kind": "click-area", "name": "open", "rect": [10, 10, 20, 10], "frames": [2, 10],
       "successMessage": "ok", "errorMessages": ["again", 0]},
      {"kind": "success-message", "name": "ok", "rect": [10, 10, 20, 10], "frames": [0, 10], "stopObject": "open",
       "event": {"action": "goto", "slide": "end", "early": true}},
      {"kind": "error-message", "name": "again", "rect": [10, 10, 20, 10], "frames": [0, 10], "stopObject": "open"}
    ]},
    {"name": "end", "frames": 5, "event": "close"}
  ]
})";

}  // namespace

// A source is checked as the movie it builds, with its items' names; it is
// built in memory, so nothing is written beside it.
TEST(ToolCheck, ASourceIsCheckedAsItsMovieWithItsNames) {
  const TempDir t;
  WriteText(t / "movie.json", kFlawedSource);
  tvtest::ToolRun r = tvtest::Tool({"check", t / "movie.json", "--json"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FilesIn(t.Path()), std::set<std::string>{"movie.json"});
  const QJsonArray source = FindingsOf(r);
  ASSERT_EQ(source.size(), 2) << r.out;
  EXPECT_EQ(source[0]["kind"].toString(), "slide-halts");
  EXPECT_EQ(source[0]["where"].toString(), "slides[0] (intro)");
  EXPECT_EQ(source[1]["kind"].toString(), "error-message-zero");
  EXPECT_EQ(source[1]["where"].toString(), "slides[0].objects[0] (open)");
  EXPECT_FALSE(source[0].toObject().contains("file"));

  // The movie built from it: the same findings, the items by path alone.
  ASSERT_EQ(tvtest::Tool({"build", t / "movie.json", "-o", t / "movie.udm"}).code, 0);
  r = tvtest::Tool({"check", t / "movie.udm", "--json"});
  const QJsonArray movie = FindingsOf(r);
  ASSERT_EQ(movie.size(), source.size()) << r.out;
  for (qsizetype i = 0; i < movie.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(movie[i]["kind"], source[i]["kind"]);
    EXPECT_EQ(movie[i]["level"], source[i]["level"]);
    EXPECT_EQ(movie[i]["what"], source[i]["what"]);
    EXPECT_TRUE(source[i]["where"].toString().startsWith(movie[i]["where"].toString() + " ("));
  }

  // The text form names them too.
  r = tvtest::Tool({"check", t / "movie.json"});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.out.find("\nerror: slides[0].objects[0] (open): "), std::string::npos) << r.out;

  // A source that does not build cannot be checked: one line as build gives it.
  WriteText(t / "broken.json", R"({"movie": {"width": 8, "height": 8}, "slides": [{"image": "nope.png"}]})");
  r = tvtest::Tool({"check", t / "broken.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  const std::string expected = "tutorvane-tool: " + t / "broken.json" + ": slides[0].image: cannot read nope.png";
  EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(ToolCheck, TheDemosSourceIsClean) {
  const std::string source = (fs::path(TV_DEMO_MOVIE).parent_path() / "demo-source/movie.json").string();
  const tvtest::ToolRun r = tvtest::Tool({"check", source, "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(FindingsOf(r).isEmpty()) << r.out;
}

// Several files, or a folder: every finding names its file, in the order of
// the files; a file that cannot be used is said on stderr and makes the
// exit code 1, the others are still checked.
TEST(ToolCheck, SeveralFilesAndFoldersNameTheFileOfEachFinding) {
  const TempDir t;
  const std::string dir = t / "movies";
  fs::create_directories(dir + "/sub");
  TwoSlideMovie warned;
  warned.Obj(1, 8).Left = 70;
  TwoSlideMovie flawed;
  flawed.Obj(0, 1).HandleSuccessMessage = 99;
  tvw::WriteBytes(dir + "/a-clean.udm", TwoSlideMovie().Bytes());
  WriteText(dir + "/b-source.json", kFlawedSource);
  tvw::WriteBytes(dir + "/c-warned.UDM", warned.Bytes());
  // Not taken: hidden files, other names, sub-folders.
  tvw::WriteBytes(dir + "/.hidden.udm", flawed.Bytes());
  tvw::WriteBytes(dir + "/flawed.udm.bak", flawed.Bytes());
  tvw::WriteBytes(dir + "/sub/flawed.udm", flawed.Bytes());
  WriteText(dir + "/notes.txt", "not a movie");

  tvtest::ToolRun r = tvtest::Tool({"check", dir, "--json"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.err, "");
  QJsonArray found = FindingsOf(r);
  std::vector<std::string> files;
  for (const QJsonValue& f : found) files.push_back(f["file"].toString().toStdString());
  EXPECT_EQ(files, (std::vector<std::string>{dir + "/b-source.json", dir + "/b-source.json", dir + "/c-warned.UDM"}))
      << r.out;

  r = tvtest::Tool({"check", dir});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out.rfind(dir + "/b-source.json: error: slides[0] (intro): ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n" + dir + "/c-warned.UDM: warning: slides[1].objects[4]: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n2 errors, 1 warning in 3 files\n"), std::string::npos) << r.out;

  // Two files: the same naming; only warnings, so 0. One file: no names.
  r = tvtest::Tool({"check", dir + "/a-clean.udm", dir + "/c-warned.UDM", "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  found = FindingsOf(r);
  ASSERT_EQ(found.size(), 1) << r.out;
  EXPECT_EQ(found.at(0)["file"].toString().toStdString(), dir + "/c-warned.UDM");
  r = tvtest::Tool({"check", dir + "/a-clean.udm", dir + "/c-warned.UDM"});
  EXPECT_NE(r.out.find("0 errors, 1 warning in 2 files\n"), std::string::npos) << r.out;
  r = tvtest::Tool({"check", dir + "/c-warned.UDM", "--json"});
  EXPECT_FALSE(FindingsOf(r).first().toObject().contains("file")) << r.out;

  // A file that cannot be used outweighs errors found in the others.
  r = tvtest::Tool({"check", dir + "/notes.txt", dir + "/b-source.json", "/nonexistent/movie.udm", "--json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(FindingsOf(r).size(), 2) << r.out;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_EQ(r.err.rfind("tutorvane-tool: " + dir + "/notes.txt: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\ntutorvane-tool: /nonexistent/movie.udm: "), std::string::npos) << r.err;

  // A folder with nothing to check cannot be used.
  fs::create_directories(t / "empty");
  r = tvtest::Tool({"check", t / "empty"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tutorvane-tool: " + t / "empty" + ": the folder holds no .udm movie and no .json source\n");
}

// The pictures decoded when the movie loads (cursors, check/radio strips)
// stop the loading when damaged: check cannot use the movie, as the player
// cannot play it, and says why on one line.
TEST(ToolCheck, APictureDamagedAtLoadMakesTheMovieUnusable) {
  struct Case {
    const char* what;
    std::function<void(tvw::TMovieWriter&)> add;
  };
  auto damaged = [] {
    tvw::Bytes b = tvw::PackedSolid32(16, 16, 0xFF000000);
    b.back() ^= 0x01;
    return b;
  };
  const Case cases[] = {
      {"a cursor", [&](tvw::TMovieWriter& w) { w.AddCursors({tvw::WCursor{16, 16, 0, 0, damaged()}}); }},
      {"a check/radio strip", [&](tvw::TMovieWriter& w) { w.AddChkRadImages({tvw::WChkRadImage{16, 16, damaged()}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoSlideMovie movie;
    tvw::TMovieWriter w(movie.Header);
    c.add(w);
    for (const tvw::WSlide& s : movie.Slides) w.AddSlide(s);
    tvtest::TempFile file(w.Finish());
    const tvtest::ToolRun r = tvtest::Tool({"check", file.Path()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A large movie leaves its large slide pictures in the file: check reads
// them from there to decode them, as the player does.
TEST(ToolCheck, ASlidePictureLeftInTheFileIsDecodedFromThere) {
  for (const bool bDamaged : {false, true}) {
    SCOPED_TRACE(bDamaged ? "damaged" : "intact");
    const int w = 300, h = 200;
    tvw::Bytes pixels(size_t(w) * h * 3);
    uint32_t noise = 12345;
    for (uint8_t& b : pixels) {
      noise = noise * 1103515245u + 12345u;
      b = uint8_t(noise >> 16);
    }
    tvw::WHeader header;
    header.Width = w, header.Height = h;
    header.DataSize = 0x3000000;  // beyond what is held in memory
    tvw::TMovieWriter m(header);
    tvw::WSlide sl;
    sl.Kind = MSK_PackedImage;
    sl.Image = tvw::Pack(pixels);
    if (bDamaged) sl.Image[sl.Image.size() / 2] ^= 0x10;
    m.AddSlide(sl);
    const tvtest::Loaded l = tvtest::LoadBytes(m.Finish());
    ASSERT_TRUE(l.M());
    ASSERT_GE(l.Slide(0)->PosDataPacked(), 0);
    size_t nDamaged = 0;
    for (const TCheckFinding& f : CheckMovie(*l.Movie)) {
      if (f.Kind != "damaged-picture") continue;
      ++nDamaged;
      EXPECT_EQ(f.Where, "slides[0]");
    }
    EXPECT_EQ(nDamaged, bDamaged ? 1u : 0u);
  }
}
