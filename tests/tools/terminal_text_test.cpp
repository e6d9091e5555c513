// What the tools print as text never carries a terminal's controls from a
// movie or a file name; a damaged slide picture is said on render's stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/UTextEscape.h"
#include "loader/UMovieTags.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"

namespace {

// ESC ] 0 ; ... BEL sets a terminal's title, ESC [ 2 J clears it.
const std::string kTitleAndClear = "\x1b]0;owned\x07\x1b[2J";

bool HasTerminalControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto b = uint8_t(c);
    return (b < 0x20 && b != '\n') || b == 0x7F;
  });
}

// One slide of 40 x 30 with a hyperlink to the address given.
std::vector<uint8_t> MovieWithLink(const std::string& url) {
  tvw::WHeader header;
  header.Width = 40, header.Height = 30;
  tvw::TMovieWriter m(header);
  tvw::WSlide s;
  s.CountFrames = 10;
  s.Event.Action = MEA_GoToSlide, s.Event.SlideIndex = 1;
  tvw::WObject link;
  link.Code = MOT_Hyperlink, link.Handle = 1;
  link.Left = 5, link.Top = 5, link.Width = 20, link.Height = 10;
  link.FrameFirst = 0, link.CountFrames = 10;
  link.URL = url;
  s.Objects.push_back(link);
  m.AddSlide(s);
  return m.Finish();
}

}  // namespace

TEST(TerminalText, ControlsAreWrittenOut) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain https://example.com/a\\b", "plain https://example.com/a\\b"},
      {kTitleAndClear, "\\x1b]0;owned\\x07\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tnew\nline\rdel\x7f", "tab\\x09new\\x0aline\\x0ddel\\x7f"},
      // Well-formed UTF-8 stays; C1 controls (CSI as U+009B) are written out.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc2\x9b" "2J \xc2\x85", "\\u{9b}2J \\u{85}"},
      {"\xc2\xa0", "\xc2\xa0"},
      // Bytes outside well-formed UTF-8, one by one: a lone CSI byte, a cut
      // sequence, an overlong form, a surrogate, past U+10FFFF.
      {"\x9b" "2J", "\\x9b2J"},
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xc0\x9b", "\\xc0\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(EscapeForTerminal(c.in), c.out);
  }
}

TEST(TerminalText, CheckWritesOutTheMoviesText) {
  tvtest::TempFile movie(MovieWithLink("javascript:" + kTitleAndClear));
  tvtest::ToolRun r = tvtest::Tool({"check", movie.Path()});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_FALSE(HasTerminalControl(r.out)) << r.out;
  EXPECT_NE(r.out.find("\"javascript:\\x1b]0;owned\\x07\\x1b[2J\""), std::string::npos) << r.out;
  // JSON escapes as JSON does, and the address comes back whole.
  r = tvtest::Tool({"check", movie.Path(), "--json"});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.out.find("javascript:\\u001b]0;owned\\u0007\\u001b[2J"), std::string::npos) << r.out;
}

TEST(TerminalText, FileNamesInErrorLinesAreWrittenOut) {
  // A file that is no movie, named with a terminal's controls.
  tvtest::TempFile notMovie(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "x" + kTitleAndClear + ".udm");
  for (const char* command : {"check", "render"}) {
    SCOPED_TRACE(command);
    const tvtest::ToolRun r = tvtest::Tool({command, notMovie.Path()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_FALSE(HasTerminalControl(r.err)) << r.err;
    EXPECT_NE(r.err.find("x\\x1b]0;owned\\x07\\x1b[2J.udm"), std::string::npos) << r.err;
  }
}

TEST(TerminalText, RenderSaysEachDamagedSlidePictureOnce) {
  // Three slides, the first and the last damaged, the last going back to
  // the first: each damaged one is said once, however often it plays.
  tvw::WHeader header;
  header.Width = 40, header.Height = 30;
  tvw::TMovieWriter m(header);
  for (int i = 0; i < 3; ++i) {
    tvw::WSlide s;
    s.CountFrames = 3;
    s.Kind = MSK_PackedImage;
    s.Image = tvw::PackedSolid24(40, 30, 0x336699);
    if (i != 1) s.Image.back() ^= 0x01;
    s.Event.Action = MEA_GoToSlide, s.Event.SlideIndex = (i + 1) % 3;
    m.AddSlide(s);
  }
  tvtest::TempFile movie(m.Finish());
  const tvtest::ToolRun r = tvtest::Tool({"render", movie.Path(), "--ticks", "40"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "tutorvane-tool: warning: slide 1's picture is damaged\n"
            "tutorvane-tool: warning: slide 3's picture is damaged\n");
  // check names them, and only them.
  const tvtest::ToolRun c = tvtest::Tool({"check", movie.Path()});
  EXPECT_EQ(c.code, 3);
  EXPECT_NE(c.out.find("error: slides[0]: slide 1's picture cannot be decoded"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("error: slides[2]: slide 3's picture cannot be decoded"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("2 errors, 0 warnings"), std::string::npos) << c.out;
}
