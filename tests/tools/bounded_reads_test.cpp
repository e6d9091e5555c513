// What the tools read is bounded by what it may be: movies and the media a
// source names must be regular files and are refused at once otherwise
// (never waiting on a FIFO); scripts and sources may come through pipes and
// are read up to their caps; build names every file it takes from outside
// the source's folder, and --confine refuses them. Every tool run here is
// bounded by a timeout, so a read that waits for ever fails (exit 124)
// instead of hanging the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/UFileRead.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tools/UMediaFiles.h"

namespace fs = std::filesystem;
using tvtest::ReadAll;
using tvtest::TempDir;
using tvtest::ToolRun;
using tvtest::WriteText;

namespace {

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The tool under a timeout, as a shell command word.
std::string ToolWord() { return "timeout 10 " + Quoted(TV_TOOL_PATH); }

// Runs a bash script (where the tool is ToolWord()) and collects what it
// printed.
ToolRun Shell(const std::string& script) {
  TempDir d;
  WriteText(d / "run.sh", script + "\n");
  const std::string cmd = "bash " + Quoted(d / "run.sh") + " >" + Quoted(d / "out") + " 2>" + Quoted(d / "err");
  const int status = std::system(cmd.c_str());
  ToolRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(d / "out");
  r.err = ReadAll(d / "err");
  return r;
}

ToolRun Bounded(const std::vector<std::string>& args) {
  std::string line = ToolWord();
  for (const std::string& a : args) line += " " + Quoted(a);
  return Shell(line);
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A source folder with a 4x4 picture, a short sound and a clip, and the
// sources built from them.
struct SourceFolder {
  TempDir Root;
  std::string Dir = Root / "src";

  SourceFolder() {
    fs::create_directories(Dir);
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(0xFF3060C0);
    EXPECT_TRUE(pic.save(QString::fromStdString(Dir + "/pic.png")));
    std::string why;
    const std::vector<uint8_t> samples(400, 0x40);
    EXPECT_TRUE(tvsrc::WriteWavFile(Dir + "/s.wav", samples.data(), samples.size(), 2, 16, why)) << why;
    WriteText(Dir + "/clip.swf", "FWS\x06 a clip's bytes, kept as they are");
  }
  std::string operator/(const std::string& name) const { return Dir + "/" + name; }

  // The source with the given slides (a JSON list's inside), written as NAME.
  std::string Source(const std::string& slides, const std::string& name = "movie.json") const {
    WriteText(*this / name, R"({"movie": {"width": 4, "height": 4}, "slides": [)" + slides + "]}");
    return *this / name;
  }
  // A slide with one object of the kind, its file field set to the JSON text.
  static std::string Object(const std::string& kind, const std::string& field, const std::string& value) {
    return R"({"objects": [{"kind": ")" + kind + R"(", "rect": [0, 0, 4, 4], "frames": [0, 1], ")" + field +
           R"(": )" + value + "}]}";
  }
  static std::string Slide(const std::string& image) { return R"({"image": )" + image + "}"; }
  static std::string Str(const std::string& s) { return "\"" + s + "\""; }
};

// The media slots of a source, each with a file name of the slot.
struct Slot {
  const char* name;
  std::string (*slides)(const std::string& file);
};
const std::vector<Slot>& MediaSlots() {
  static const std::vector<Slot> kSlots = {
      {"slide picture", [](const std::string& f) { return SourceFolder::Slide(SourceFolder::Str(f)); }},
      {"raw picture", [](const std::string& f) { return SourceFolder::Slide(R"({"raw": ")" + f + "\"}"); }},
      {"sound", [](const std::string& f) { return SourceFolder::Object("sound", "sound", SourceFolder::Str(f)); }},
      {"raw sound",
       [](const std::string& f) { return SourceFolder::Object("sound", "sound", R"({"raw": ")" + f + "\"}"); }},
      {"clip", [](const std::string& f) { return SourceFolder::Object("clip", "swf", SourceFolder::Str(f)); }},
  };
  return kSlots;
}

// Opens the FIFO's writing end once a reader has it open, writes the text
// and closes; gives up after a few seconds so that a reader that never
// comes leaves nothing waiting.
std::thread WriteToFifo(const std::string& fifo, std::string text) {
  return std::thread([fifo, text] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < until) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
      ::close(fd);
      return;
    }
  });
}

}  // namespace

// The shared reader: a cap is the most that is taken (a file of exactly the
// cap is whole, one byte more is refused), whatever the file system says
// about the size; a regular-only read refuses anything else at once; a
// pipe-ok read takes a FIFO's bytes from its writer, and gives up on a FIFO
// nothing writes to.
TEST(BoundedReads, TheSharedReaderKeepsToItsCapAndKind) {
  TempDir d;
  const std::string atCap(1024, 'a');
  WriteText(d / "at-cap", atCap);
  WriteText(d / "past-cap", atCap + "b");
  WriteText(d / "empty", "");
  const std::string fifo = d / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  using tvfile::EFileKind;
  struct Case {
    const char* name;
    std::string path;
    EFileKind kind;
    bool writer;  // a thread writes "through the pipe" into the FIFO
    bool ok;
    std::string result;  // the bytes, or the reason
  };
  const std::vector<Case> cases = {
      {"exactly the cap", d / "at-cap", EFileKind::Regular, false, true, atCap},
      {"one byte past the cap", d / "past-cap", EFileKind::Regular, false, false,
       "larger than 1 KiB, the most a test file may be"},
      {"empty", d / "empty", EFileKind::Regular, false, true, ""},
      {"a device that never ends", "/dev/zero", EFileKind::PipeOk, false, false,
       "larger than 1 KiB, the most a test file may be"},
      {"a device, regular only", "/dev/zero", EFileKind::Regular, false, false,
       "a character device, not a regular file"},
      {"a FIFO, regular only", fifo, EFileKind::Regular, false, false, "a FIFO, not a regular file"},
      {"a folder", d.Path(), EFileKind::PipeOk, false, false, "a folder, not a file or a pipe"},
      {"a FIFO with a writer", fifo, EFileKind::PipeOk, true, true, "through the pipe"},
      {"a FIFO without one", fifo, EFileKind::PipeOk, false, false, "a FIFO that nothing writes to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread writer;
    if (c.writer) writer = WriteToFifo(fifo, "through the pipe");
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes;
    std::string why;
    const bool ok = tvfile::ReadWholeFile(c.path, 1024, c.kind, bytes, why, "a test file");
    const auto taken = std::chrono::steady_clock::now() - start;
    if (writer.joinable()) writer.join();
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(ok ? std::string(bytes.begin(), bytes.end()) : why, c.result);
    if (!ok) EXPECT_TRUE(bytes.empty());
    EXPECT_LT(taken, std::chrono::seconds(5));
  }
}

// Every command that reads a movie refuses a FIFO, a device or a folder at
// once, in one line naming the file and what it is.
TEST(BoundedReads, EveryCommandRefusesANonRegularMovieAtOnce) {
  TempDir d;
  const std::string fifo = d / "movie.udm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(d / "folder.udm");
  struct Kind {
    std::string path, what;
  };
  const std::vector<Kind> kinds = {
      {fifo, "a FIFO"}, {"/dev/null", "a character device"}, {d / "folder.udm", "a folder"}};
  const std::vector<std::vector<std::string>> commands = {
      {"info"},
      {"check"},
      {"render", "--ticks", "1"},
      {"extract", "-o", d / "extracted"},
      {"pack", "-o", d / "program"},
      {"export", "-o", d / "video.mp4", "--ticks", "1"},
  };
  for (const Kind& k : kinds) {
    for (const std::vector<std::string>& command : commands) {
      // check takes a folder as the movies in it.
      if (command[0] == "check" && k.what == "a folder") continue;
      SCOPED_TRACE(command[0] + " on " + k.what);
      std::vector<std::string> args = {command[0], k.path};
      args.insert(args.end(), command.begin() + 1, command.end());
      const ToolRun r = Bounded(args);
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_EQ(CountOf(r.err, "\n"), 1) << r.err;
      EXPECT_NE(r.err.find(k.path + ": " + k.what + ", not a "), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(d / "program"));
  EXPECT_FALSE(fs::exists(d / "video.mp4"));
}

// A picture, sound, clip or raw block that is a FIFO, a folder or a device
// is refused at once, naming it and what it is; nothing is written.
TEST(BoundedReads, BuildRefusesMediaThatAreNotRegularFiles) {
  SourceFolder src;
  ASSERT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);
  fs::create_directories(src / "folder");
  struct Kind {
    std::string name, what;
  };
  const std::vector<Kind> kinds = {{"fifo", "a FIFO"}, {"folder", "a folder"}, {"/dev/zero", "a character device"}};
  const std::string movie = src.Root / "out.udm";
  for (const Slot& slot : MediaSlots()) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(slot.name) + " as " + k.what);
      const ToolRun r = Bounded({"build", src.Source(slot.slides(k.name)), "-o", movie});
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_NE(r.err.find(": cannot read " + k.name + ": " + k.what + ", not a regular file\n"), std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(movie));
    }
  }
}

// Past its cap a script or a source is refused in one line naming it and
// the cap, and soon: a device that never ends is not read to its end, and a
// large regular file is refused by its size. Nothing is written.
TEST(BoundedReads, ScriptsAndSourcesPastTheirCapsAreRefused) {
  SourceFolder src;
  const std::string movie = src.Root / "movie.udm";
  ASSERT_EQ(Bounded({"build", src.Source(SourceFolder::Slide("\"pic.png\"")), "-o", movie}).code, 0);
  const std::string bigSource = src / "big.json", bigScript = src / "big.txt";
  // Sparse: the size says it all, nothing of it needs reading.
  WriteText(bigSource, "{");
  fs::resize_file(bigSource, (uint64_t(64) << 20) + 1);
  WriteText(bigScript, "@1 move 1 1\n");
  fs::resize_file(bigScript, (uint64_t(16) << 20) + 1);
  const std::string sourceCap = ": cannot read the source: larger than 64 MiB, the most a source may be\n";
  const std::string scriptCap = ": cannot read the script: larger than 16 MiB, the most a script may be\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string out = src.Root / "out.udm";
  const std::vector<Case> cases = {
      {"source from a device", {"build", "/dev/zero", "-o", out}, "tutorvane-tool: /dev/zero" + sourceCap},
      {"source too large", {"build", bigSource, "-o", out}, "tutorvane-tool: " + bigSource + sourceCap},
      {"script from a device", {"render", movie, "--script", "/dev/zero"}, "tutorvane-tool: /dev/zero" + scriptCap},
      {"script too large", {"render", movie, "--script", bigScript}, "tutorvane-tool: " + bigScript + scriptCap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const ToolRun r = Bounded(c.args);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out));
  }
}

// Scripts and sources may come through pipes: the standard input, a FIFO
// with a writer, a process's output. They give what the same file gives; a
// FIFO that nothing writes to is given up on with its reason.
TEST(BoundedReads, ScriptsAndSourcesMayComeThroughPipes) {
  SourceFolder src;
  const std::string source = src.Source(SourceFolder::Slide("\"pic.png\"") + ", " +
                                        SourceFolder::Object("sound", "sound", "\"s.wav\""));
  const std::string fifo = src / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string movie = src.Root / "movie.udm";
  ASSERT_EQ(Bounded({"build", source, "-o", movie}).code, 0);
  const std::string expected = ReadAll(movie);
  WriteText(src / "script.txt", "@1 move 2 2\n@2 click 1 1\n");
  const ToolRun fromFile = Bounded({"render", movie, "--script", src / "script.txt", "--ticks", "3"});
  ASSERT_EQ(fromFile.code, 0) << fromFile.err;
  const std::string tool = ToolWord();
  const std::string out = src.Root / "out.udm";
  // Writes the file into the FIFO in the background; a writer whose reader
  // never comes is stopped by the timeout.
  const auto feed = [&](const std::string& file) {
    return "timeout 10 sh -c " + Quoted("cat " + Quoted(file) + " >" + Quoted(fifo)) + " & ";
  };
  struct Case {
    const char* name;
    std::string script;  // the shell line
    bool build;          // else a render, compared with the one from the file
  };
  const std::vector<Case> cases = {
      {"source on stdin", "cd " + Quoted(src.Dir) + " && " + tool + " build - -o " + Quoted(out) + " <movie.json",
       true},
      {"source from a FIFO", feed(source) + tool + " build " + Quoted(fifo) + " -o " + Quoted(out), true},
      {"source from a process",
       "cd " + Quoted(src.Dir) + " && " + tool + " build <(cat movie.json) -o " + Quoted(out), true},
      {"script on stdin",
       "cat " + Quoted(src / "script.txt") + " | " + tool + " render " + Quoted(movie) + " --script - --ticks 3",
       false},
      {"script from a FIFO",
       feed(src / "script.txt") + tool + " render " + Quoted(movie) + " --script " + Quoted(fifo) + " --ticks 3",
       false},
      {"script from a process",
       tool + " render " + Quoted(movie) + " --script <(cat " + Quoted(src / "script.txt") + ") --ticks 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(out);
    const ToolRun r = Shell(c.script);
    EXPECT_EQ(r.code, 0) << r.err;
    if (c.build) EXPECT_EQ(ReadAll(out), expected);
    else EXPECT_EQ(r.out, fromFile.out);
  }
  const ToolRun none = Bounded({"build", fifo, "-o", out});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "tutorvane-tool: " + fifo + ": cannot read the source: a FIFO that nothing writes to\n");
}

// A file from outside the source's folder, by an absolute name, by going up
// out of it, or through a link leading out, is warned about once (however
// often the source names it) and refused with --confine, which writes
// nothing; names that stay inside, links within the folder included, are
// taken silently either way.
TEST(BoundedReads, BuildNamesFilesFromOutsideTheSourceFolder) {
  SourceFolder src;
  const std::string outside = src.Root / "private";
  fs::create_directories(outside);
  fs::copy_file(src / "s.wav", outside + "/o.wav");
  fs::create_directories(src / "sub");
  fs::create_symlink("s.wav", src / "inlink.wav");
  fs::create_symlink("../private/o.wav", src / "outlink.wav");
  fs::create_symlink("../../private", src / "sub/away");
  fs::create_symlink("..", src / "sub/back");
  struct Case {
    std::string name;
    bool outside;
  };
  const std::vector<Case> cases = {
      {"s.wav", false},
      {"sub/../s.wav", false},
      {"inlink.wav", false},
      {"sub/back/s.wav", false},
      {"../private/o.wav", true},
      {outside + "/o.wav", true},
      {"outlink.wav", true},
      {"sub/away/o.wav", true},
      {"sub/back/../private/o.wav", true},
  };
  const std::string movie = src.Root / "out.udm";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string object = SourceFolder::Object("sound", "sound", SourceFolder::Str(c.name));
    const std::string source = src.Source(object + ", " + object);
    fs::remove(movie);
    const ToolRun warned = Bounded({"build", source, "-o", movie});
    EXPECT_EQ(warned.code, 0) << warned.err;
    EXPECT_TRUE(fs::exists(movie));
    if (c.outside) {
      EXPECT_EQ(CountOf(warned.err, "\n"), 1) << warned.err;
      EXPECT_EQ(warned.err.rfind("tutorvane-tool: warning: " + source + ": slides[0].objects[0].sound: " + c.name, 0),
                0u)
          << warned.err;
      EXPECT_NE(warned.err.find(" is outside the source's folder\n"), std::string::npos) << warned.err;
    } else {
      EXPECT_EQ(warned.err, "");
    }
    fs::remove(movie);
    const ToolRun confined = Bounded({"build", source, "-o", movie, "--confine"});
    if (c.outside) {
      EXPECT_EQ(confined.code, 1);
      EXPECT_EQ(confined.err, "tutorvane-tool: " + source + ": slides[0].objects[0].sound: " + c.name +
                                  " is outside the source's folder, which --confine refuses\n");
      EXPECT_FALSE(fs::exists(movie));
    } else {
      EXPECT_EQ(confined.code, 0) << confined.err;
      EXPECT_EQ(confined.err, "");
    }
  }
}

// A file name holding a NUL would be cut at it by the system, reading
// another file than the one named: it is refused. A sound or clip file that
// is empty is a mistake, not a silent or blank object. Names are printed
// with what a terminal would act on written out.
TEST(BoundedReads, BuildRefusesNulNamesAndEmptySoundsAndClips) {
  SourceFolder src;
  WriteText(src / "empty.wav", "");
  WriteText(src / "empty.swf", "");
  struct Case {
    const char* name;
    std::string slides, error;
  };
  const std::vector<Case> cases = {
      {"NUL in a picture's name", SourceFolder::Slide(R"("pic.png\u0000.txt")"),
       "slides[0].image: the file name holds a NUL character"},
      {"NUL in a sound's name", SourceFolder::Object("sound", "sound", R"("s.wav\u0000")"),
       "slides[0].objects[0].sound: the file name holds a NUL character"},
      // Said with the name's control characters written out, not acted on.
      {"terminal controls in a name", SourceFolder::Slide(R"("\u001b[2Jpic.png")"),
       "slides[0].image: cannot read \\x1b[2Jpic.png: No such file or directory"},
      {"empty sound", SourceFolder::Object("sound", "sound", R"("empty.wav")"),
       "slides[0].objects[0].sound: cannot read empty.wav: the file is empty"},
      {"empty clip", SourceFolder::Object("clip", "swf", R"("empty.swf")"),
       "slides[0].objects[0].swf: empty.swf is empty"},
  };
  const std::string movie = src.Root / "out.udm";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = src.Source(c.slides);
    const ToolRun r = Bounded({"build", source, "-o", movie});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "tutorvane-tool: " + source + ": " + c.error + "\n");
    EXPECT_FALSE(fs::exists(movie));
  }
}

// Only a source on the standard input or from a process takes its names
// from the current folder; a source file anywhere else, under /dev/shm too,
// takes them from its own folder.
TEST(BoundedReads, ASourceFileUnderDevTakesNamesFromItsOwnFolder) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  char tmpl[] = "/dev/shm/tutorvane-src-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  QImage pic(4, 4, QImage::Format_RGB32);
  pic.fill(0xFF3060C0);
  ASSERT_TRUE(pic.save(QString::fromStdString(dir + "/pic.png")));
  WriteText(dir + "/movie.json", R"({"movie": {"width": 4, "height": 4}, "slides": [{"image": "pic.png"}]})");
  TempDir out;
  const ToolRun r = Shell("cd / && " + ToolWord() + " build " + Quoted(dir + "/movie.json") + " -o " +
                          Quoted(out / "m.udm"));
  EXPECT_EQ(r.code, 0) << r.err;
  fs::remove_all(dir);
}
