// The one writer of the files the programs write, on every kind of target:
// a new file, a regular file (replaced whole, its mode kept), a symlink
// (followed or replaced), a device (written into, never replaced), a FIFO
// (refused at once without a reader, written with one) and a write that
// fails (the old file kept, no temporary file left).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/UFileWrite.h"
#include "tests/support/ToolRun.h"

namespace {

using tvfile::ELink;
using tvtest::ReadAll;
using tvtest::TempDir;
using tvtest::WriteText;

// The names in a folder, for "nothing else is left behind".
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

bool Write(const std::string& path, const std::string& text, ELink link, std::string& why) {
  return tvfile::WriteWholeFile(path, text.data(), text.size(), link, why);
}

TEST(FileWrite, RegularFilesAreReplacedWholeKeepingTheirMode) {
  TempDir dir;
  const std::string fresh = dir.Path() + "/new.json", old = dir.Path() + "/old.json";
  WriteText(old, "an old text that is longer than the new one\n");
  ASSERT_EQ(chmod(old.c_str(), 0640), 0);
  const mode_t mask = umask(022);
  for (ELink link : {ELink::Follow, ELink::Replace}) {
    SCOPED_TRACE(link == ELink::Follow ? "follow" : "replace");
    std::string why;
    std::filesystem::remove(fresh);
    ASSERT_TRUE(Write(fresh, "new", link, why)) << why;
    EXPECT_EQ(ReadAll(fresh), "new");
    EXPECT_EQ(ModeOf(fresh) & 07777, 0644u) << "a new file: 0666 less the umask";
    // The new file is made while the old one still exists, so a rename shows
    // as another inode (compared each time: a freed number may come again).
    struct stat before {};
    ASSERT_EQ(stat(old.c_str(), &before), 0);
    ASSERT_TRUE(Write(old, "short", link, why)) << why;
    struct stat after {};
    ASSERT_EQ(stat(old.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "replaced by a rename, not written over in place";
    EXPECT_EQ(ReadAll(old), "short");
    EXPECT_EQ(ModeOf(old) & 07777, 0640u) << "the old file's mode is kept";
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"new.json", "old.json"})) << "no temporary file left";
  }
  umask(mask);
}

TEST(FileWrite, ALinkIsFollowedOrReplacedAsAsked) {
  struct Case {
    const char* name;
    ELink link;
    bool dangling;
    bool linkStays;
  };
  const Case cases[] = {
      {"followed", ELink::Follow, false, true},
      {"followed to a target not there yet", ELink::Follow, true, true},
      {"replaced", ELink::Replace, false, false},
      {"replaced, dangling", ELink::Replace, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    const std::string target = outside.Path() + "/target.ini", link = dir.Path() + "/link.ini";
    if (!c.dangling) {
      WriteText(target, "outside\n");
      ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    }
    // A relative link, read relative to its own folder.
    ASSERT_EQ(symlink(std::filesystem::relative(target, dir.Path()).c_str(), link.c_str()), 0);
    std::string why;
    ASSERT_TRUE(Write(link, "written", c.link, why)) << why;
    EXPECT_EQ(S_ISLNK(ModeOf(link)), c.linkStays);
    if (c.linkStays) {
      EXPECT_EQ(ReadAll(target), "written");
      if (!c.dangling) EXPECT_EQ(ModeOf(target) & 07777, 0600u);
      EXPECT_EQ(Names(outside.Path()), std::vector<std::string>{"target.ini"});
    } else {
      EXPECT_TRUE(S_ISREG(ModeOf(link)));
      EXPECT_EQ(ReadAll(link), "written");
      if (c.dangling) EXPECT_TRUE(Names(outside.Path()).empty()) << "nothing written outside the folder";
      else EXPECT_EQ(ReadAll(target), "outside\n") << "the link's target is left alone";
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"link.ini"});
  }
}

TEST(FileWrite, WhatCannotBeAFileIsRefusedWithItsReason) {
  TempDir dir;
  const std::string loop = dir.Path() + "/loop";
  ASSERT_EQ(symlink("loop", loop.c_str()), 0);
  struct Case {
    std::string path;
    std::string why;
  };
  const Case cases[] = {
      {dir.Path(), "a folder, not a file"},
      {dir.Path() + "/no/such/file", "No such file or directory"},
      {loop, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_FALSE(Write(c.path, "x", ELink::Follow, why));
    EXPECT_EQ(why, c.why);
    why.clear();
    EXPECT_FALSE(tvfile::ProbeWritable(c.path, ELink::Follow, why));
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"loop"});
}

// A private device node with the numbers of /dev/null or /dev/full, made in
// a test folder (as root); empty where mknod is refused.
std::string MakeDevice(const TempDir& dir, const char* name, const char* like) {
  struct stat st {};
  if (stat(like, &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  const std::string path = dir.Path() + "/" + name;
  if (mknod(path.c_str(), S_IFCHR | 0666, st.st_rdev) != 0) return {};
  return path;
}

TEST(FileWrite, ADeviceIsWrittenIntoNeverReplaced) {
  TempDir dir;
  const std::string null = MakeDevice(dir, "null", "/dev/null"), full = MakeDevice(dir, "full", "/dev/full");
  if (null.empty() || full.empty()) GTEST_SKIP() << "mknod is refused here";
  const std::string linkToNull = dir.Path() + "/results.json";
  ASSERT_EQ(symlink("null", linkToNull.c_str()), 0);
  struct Case {
    std::string path;
    ELink link;
    bool ok;
    std::string why;
  };
  const Case cases[] = {
      {null, ELink::Follow, true, ""},
      {null, ELink::Replace, true, ""},
      {linkToNull, ELink::Follow, true, ""},
      {full, ELink::Follow, false, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_TRUE(tvfile::ProbeWritable(c.path, c.link, why)) << why;
    EXPECT_EQ(Write(c.path, std::string(100000, 'x'), c.link, why), c.ok);
    EXPECT_EQ(why, c.why);
  }
  EXPECT_TRUE(S_ISCHR(ModeOf(null)));
  EXPECT_TRUE(S_ISCHR(ModeOf(full)));
  EXPECT_TRUE(S_ISLNK(ModeOf(linkToNull)));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"full", "null", "results.json"}));
}

// /dev/fd/N (as /dev/stdout) names a descriptor of this process: written
// into where it stands, a file appended to and never replaced, a pipe fed.
TEST(FileWrite, ADescriptorOfThisProcessIsWrittenInto) {
  TempDir dir;
  const std::string file = dir.Path() + "/out.txt";
  WriteText(file, "before\n");
  const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  std::string why;
  const std::string viaFd = "/dev/fd/" + std::to_string(fd);
  EXPECT_TRUE(tvfile::ProbeWritable(viaFd, ELink::Follow, why)) << why;
  ASSERT_TRUE(Write(viaFd, "after\n", ELink::Follow, why)) << why;
  close(fd);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file stdout is open on is written into, not replaced";
  EXPECT_EQ(ReadAll(file), "before\nafter\n");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.txt"});

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_TRUE(Write("/dev/fd/" + std::to_string(fds[1]), "piped", ELink::Follow, why)) << why;
  close(fds[1]);
  char buf[16] = {};
  EXPECT_EQ(read(fds[0], buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf), "piped");
  close(fds[0]);
}

TEST(FileWrite, AFifoWithoutReaderIsRefusedAtOnceAndOneWithAReaderIsWritten) {
  TempDir dir;
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text(200000, 'y');  // more than a pipe holds: the writer must wait for the reader

  // Without a reader: at once (opened for writing without waiting, or this
  // would block for ever), and the FIFO is still a FIFO. The probe never
  // opens it: a reader would take the close for the end.
  std::string why;
  EXPECT_TRUE(tvfile::ProbeWritable(fifo, ELink::Follow, why)) << why;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Write(fifo, text, ELink::Follow, why));
  EXPECT_EQ(why, "a FIFO with nothing reading it");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

  // With a reader: all of it arrives, through a FIFO left a FIFO.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string got;
  std::thread drain([&] {
    const int fl = fcntl(reader, F_GETFL);
    fcntl(reader, F_SETFL, fl & ~O_NONBLOCK);
    char buf[4096];
    // Bounded by a deadline, so that a writer that never comes fails the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      const ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
      else if (n == 0 && got.size() >= text.size()) break;
      else if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      else break;
    }
  });
  EXPECT_TRUE(Write(fifo, text, ELink::Follow, why)) << why;
  drain.join();
  close(reader);
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"fifo"});
}

// A write that fails (here: past the file size limit, as on a full disk)
// keeps the old file and leaves no temporary file. Run in a child, which
// alone carries the limit.
TEST(FileWrite, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string file = dir.Path() + "/results.json";
  WriteText(file, "old\n");
  for (ELink link : {ELink::Follow, ELink::Replace}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::string why;
      const bool ok = Write(file, std::string(100000, 'z'), link, why);
      _exit(ok ? 1 : why == "File too large" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: another reason";
    EXPECT_EQ(ReadAll(file), "old\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"results.json"});
  }
}

// The streaming form: a file written in parts and rewritten at its start
// (as build writes a movie's header last), abandoned or committed.
TEST(FileWrite, AStreamIsCommittedWholeOrAbandoned) {
  TempDir dir;
  const std::string file = dir.Path() + "/movie.udm";
  WriteText(file, "old movie");
  {
    tvfile::TFileWriter w;
    std::string why;
    ASSERT_TRUE(w.Open(file, ELink::Follow, why)) << why;
    ASSERT_TRUE(w.Write("....body", 8));
    EXPECT_EQ(ReadAll(file), "old movie") << "nothing in place before the commit";
    // abandoned by going out of scope
  }
  EXPECT_EQ(ReadAll(file), "old movie");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"movie.udm"});

  tvfile::TFileWriter w;
  std::string why;
  ASSERT_TRUE(w.Open(file, ELink::Follow, why)) << why;
  ASSERT_TRUE(w.Write("....body", 8));
  ASSERT_EQ(std::fseek(w.File(), 0, SEEK_SET), 0);
  ASSERT_TRUE(w.Write("HEAD", 4));
  ASSERT_TRUE(w.Commit(why)) << why;
  EXPECT_EQ(ReadAll(file), "HEADbody");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"movie.udm"});
}

}  // namespace
