// The tool's own messages: its version, its help, and a usage error that says
// what was wrong before the usage of the command at hand.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/ToolRun.h"

using tvtest::Tool;
using tvtest::ToolRun;

TEST(ToolUsage, VersionAndHelp) {
  ToolRun r = Tool({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("tutorvane-tool [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
  EXPECT_EQ(r.err, "");

  r = Tool({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  for (const char* text : {"--version", "Usage: tutorvane-tool info", "Usage: tutorvane-tool render",
                           "Usage: tutorvane-tool swf", "Usage: tutorvane-tool build",
                           "Usage: tutorvane-tool extract", "Exit codes"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;

  // Every verb a render script takes is in render's help.
  const ToolRun render = Tool({"render", "--help"});
  EXPECT_EQ(render.code, 0);
  for (const char* verb : {"move X Y", "down BUTTON X Y", "up BUTTON X Y", "click X Y", "dblclick X Y", "key VK",
                           "type TEXT", "enter", "leave"})
    EXPECT_NE(render.out.find(verb), std::string::npos) << verb;
  EXPECT_NE(r.out.find(render.out), std::string::npos) << "the full help holds render's usage";
}

TEST(ToolUsage, AnErrorGivesItsReasonThenTheCommandsUsage) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
    const char* usage;
  };
  const Case cases[] = {
      {{}, "no command given", "Usage: tutorvane-tool COMMAND"},
      {{"frobnicate"}, "unknown command 'frobnicate'", "Usage: tutorvane-tool COMMAND"},
      {{"info"}, "info takes exactly one MOVIE", "Usage: tutorvane-tool info MOVIE"},
      {{"render", "m.udm", "--ticks", "x"}, "--ticks needs a number", "Usage: tutorvane-tool render MOVIE"},
      {{"render", "m.udm", "--bogus"}, "unknown option '--bogus'", "Usage: tutorvane-tool render MOVIE"},
      {{"swf"}, "swf needs a FILE", "Usage: tutorvane-tool swf FILE"},
      {{"build", "movie.json"}, "build needs -o MOVIE", "Usage: tutorvane-tool build SOURCE.json"},
      {{"build", "-o", "m.udm"}, "build needs a SOURCE.json", "Usage: tutorvane-tool build SOURCE.json"},
      {{"build", "a.json", "b.json", "-o", "m.udm"}, "build takes one SOURCE.json",
       "Usage: tutorvane-tool build SOURCE.json"},
      {{"extract", "m.udm", "-o"}, "-o needs the FOLDER", "Usage: tutorvane-tool extract MOVIE"},
      {{"extract", "m.udm", "--into", "x"}, "unknown option '--into'", "Usage: tutorvane-tool extract MOVIE"},
      {{"check", "--json"}, "check needs a MOVIE", "Usage: tutorvane-tool check MOVIE"},
      {{"check", "a.udm", "b.json", "--bogus"}, "unknown option '--bogus'", "Usage: tutorvane-tool check MOVIE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    const std::string first = "tutorvane-tool: " + std::string(c.reason) + "\n";
    EXPECT_EQ(r.err.substr(0, first.size()), first) << r.err;
    EXPECT_EQ(r.err.find(c.usage), first.size()) << r.err;
    const std::string last = "see tutorvane-tool --help\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
    // Only the command's own usage: no other command's.
    for (const char* other : {"Usage: tutorvane-tool info", "Usage: tutorvane-tool render", "Usage: tutorvane-tool swf"})
      if (std::string(c.usage).rfind(other, 0) != 0) EXPECT_EQ(r.err.find(other), std::string::npos) << other;
  }
}
