// What the tool's outputs do to what stands in their place: render's
// results follow a link and replace its target (the link stays), are written
// into a device (never replacing it), refuse a FIFO nothing reads at once,
// and go to stdout as "-"; extract's files and pack's program replace a link
// standing in their place instead of writing where it leads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>

#include "tests/support/ToolRun.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"

using tvtest::ReadAll;
using tvtest::TempDir;
using tvtest::Tool;
using tvtest::ToolRun;

namespace {

mode_t LinkMode(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

bool IsResults(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object()["movie"].toString().toStdString() ==
         TV_DEMO_MOVIE;
}

}  // namespace

TEST(FileTargets, RenderResultsOnEveryKindOfTarget) {
  TempDir dir;
  const std::string real = dir.Path() + "/real.json", link = dir.Path() + "/link.json";
  tvtest::WriteText(real, "old\n");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.json", link.c_str()), 0);
  {
    SCOPED_TRACE("a link: followed, its target replaced, the link kept");
    const ToolRun r = Tool({"render", TV_DEMO_MOVIE, "--ticks", "5", "--results", link});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(S_ISLNK(LinkMode(link)));
    EXPECT_TRUE(IsResults(ReadAll(real)));
    EXPECT_EQ(LinkMode(real) & 07777, 0640u);
  }
  {
    SCOPED_TRACE("-: stdout");
    const ToolRun r = Tool({"render", TV_DEMO_MOVIE, "--ticks", "5", "--results", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsResults(r.out)) << r.out;
    // /dev/stdout is stdout where it stands (here a file the shell opened),
    // not a file to put a new one in the place of.
    const ToolRun dev = Tool({"render", TV_DEMO_MOVIE, "--ticks", "5", "--results", "/dev/stdout"});
    ASSERT_EQ(dev.code, 0) << dev.err;
    EXPECT_TRUE(IsResults(dev.out)) << dev.out;
    const ToolRun both = Tool({"render", TV_DEMO_MOVIE, "--ticks", "5", "--results", "-", "--log", "-"});
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("--results - and --log - cannot both be stdout"), std::string::npos) << both.err;
    EXPECT_EQ(both.out, "");
  }
  {
    SCOPED_TRACE("a FIFO nothing reads: refused at once (bounded: a regression fails, not hangs)");
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string err = dir.Path() + "/err.txt";
    const std::string cmd = std::string("timeout 30 ") + TV_TOOL_PATH + " render '" + TV_DEMO_MOVIE +
                            "' --ticks 5 --results '" + fifo + "' 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << "124: it waited for a reader";
    EXPECT_NE(ReadAll(err).find(fifo + ": cannot write the results: a FIFO with nothing reading it"),
              std::string::npos)
        << ReadAll(err);
    EXPECT_TRUE(S_ISFIFO(LinkMode(fifo)));
  }
  {
    SCOPED_TRACE("a private null device: written into, still a device");
    struct stat st {};
    const std::string null = dir.Path() + "/null";
    if (stat("/dev/null", &st) != 0 || mknod(null.c_str(), S_IFCHR | 0666, st.st_rdev) != 0) {
      GTEST_SKIP() << "mknod is refused here";
    }
    const ToolRun r = Tool({"render", TV_DEMO_MOVIE, "--ticks", "5", "--results", null});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(S_ISCHR(LinkMode(null)));
    EXPECT_EQ(ReadAll(null), "");
  }
}

TEST(FileTargets, ExtractReplacesALinkInItsFolder) {
  TempDir dir, outside;
  const std::string first = dir.Path() + "/first", second = dir.Path() + "/second";
  ToolRun r = Tool({"extract", TV_DEMO_MOVIE, "-o", first});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string picture;
  for (const auto& e : std::filesystem::directory_iterator(first))
    if (e.path().extension() == ".png") picture = e.path().filename().string();
  ASSERT_FALSE(picture.empty());

  std::filesystem::create_directory(second);
  for (const std::string& name : {std::string("movie.json"), picture}) {
    tvtest::WriteText(outside.Path() + "/" + name, "private\n");
    ASSERT_EQ(symlink((outside.Path() + "/" + name).c_str(), (second + "/" + name).c_str()), 0);
  }
  r = Tool({"extract", TV_DEMO_MOVIE, "-o", second});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const std::string& name : {std::string("movie.json"), picture}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(S_ISREG(LinkMode(second + "/" + name))) << "the link is replaced by the file";
    EXPECT_EQ(ReadAll(second + "/" + name), ReadAll(first + "/" + name));
    EXPECT_EQ(ReadAll(outside.Path() + "/" + name), "private\n") << "nothing written outside the folder";
  }
}

// pack's program takes the place of a link standing where it is to go, with
// the program's mode, and the link's target is left alone.
TEST(FileTargets, PackReplacesALinkInItsPlace) {
  TempDir dir, outside;
  const std::string movie = dir.Path() + "/movie.udm", player = dir.Path() + "/player",
                    program = dir.Path() + "/tutorial", victim = outside.Path() + "/victim";
  tvw::WriteBytes(movie, tvw::SampleMovie().Finish());
  tvw::WriteBytes(player, std::vector<uint8_t>(4096, 0x90));
  tvtest::WriteText(victim, "private\n");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(symlink(victim.c_str(), program.c_str()), 0);
  const ToolRun r = Tool({"pack", movie, "-o", program, "--player", player});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(S_ISREG(LinkMode(program)));
  EXPECT_EQ(LinkMode(program) & 07777, 0755u);
  EXPECT_EQ(ReadAll(program).substr(0, 4096), std::string(4096, char(0x90)));
  EXPECT_EQ(ReadAll(victim), "private\n");
  EXPECT_EQ(LinkMode(victim) & 07777, 0600u);
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++n;
  EXPECT_EQ(n, 3u) << "no temporary file left";
}

// A FIFO in the program's place is written into, and stays a FIFO: the
// packed program is checked before it goes anywhere, never removed after.
TEST(FileTargets, PackIntoAFifoKeepsTheFifo) {
  TempDir dir;
  const std::string movie = dir.Path() + "/movie.udm", player = dir.Path() + "/player",
                    fifo = dir.Path() + "/tutorial", got = dir.Path() + "/got";
  tvw::WriteBytes(movie, tvw::SampleMovie().Finish());
  tvw::WriteBytes(player, std::vector<uint8_t>(4096, 0x90));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string script = "timeout 20 cat '" + fifo + "' >'" + got + "' & timeout 20 '" + TV_TOOL_PATH +
                             "' pack '" + movie + "' -o '" + fifo + "' --player '" + player + "'; rc=$?; wait; exit $rc";
  const int status = std::system(("bash -c \"" + script + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(S_ISFIFO(LinkMode(fifo)));
  EXPECT_EQ(ReadAll(got).substr(0, 4096), std::string(4096, char(0x90)));
}

// Frames are files written into their folder: a link in a frame's place is
// replaced, what it pointed at stays as it was; a FIFO there is refused at
// once instead of waited on.
TEST(FileTargets, RenderFramesReplaceLinksAndRefuseFifos) {
  TempDir dir, outside;
  const std::string movie = dir.Path() + "/movie.udm", frames = dir.Path() + "/frames",
                    victim = outside.Path() + "/victim";
  tvw::WriteBytes(movie, tvw::SampleMovie().Finish());
  ASSERT_EQ(mkdir(frames.c_str(), 0700), 0);
  tvtest::WriteText(victim, "private\n");
  ASSERT_EQ(symlink(victim.c_str(), (frames + "/tick-000001.png").c_str()), 0);
  ASSERT_EQ(mkfifo((frames + "/tick-000002.png").c_str(), 0600), 0);
  const ToolRun r = Tool({"render", movie, "--ticks", "2", "--frames", frames});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("tick-000002.png: cannot write the frame: a FIFO with nothing reading it"), std::string::npos)
      << r.err;
  EXPECT_TRUE(S_ISREG(LinkMode(frames + "/tick-000001.png")));
  EXPECT_EQ(ReadAll(frames + "/tick-000001.png").substr(1, 3), "PNG");
  EXPECT_EQ(ReadAll(victim), "private\n");
}
