#include "common/UFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tvfile {

namespace {

std::string DirOf(const std::string& sPath) {
  const size_t slash = sPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return sPath.substr(0, slash);
}

std::string BaseOf(const std::string& sPath) {
  const size_t slash = sPath.find_last_of('/');
  return slash == std::string::npos ? sPath : sPath.substr(slash + 1);
}

// The process's umask, read without changing it (changing it for a moment
// would race with other threads creating files).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Why a target that is not a regular file cannot be opened for writing.
std::string OpenFailure(int nErrno, mode_t nMode) {
  if (nErrno == ENXIO && S_ISFIFO(nMode)) return "a FIFO with nothing reading it";
  if (nErrno == ENXIO && S_ISSOCK(nMode)) return "a socket, not a file";
  return std::strerror(nErrno);
}

// Opens a target that is written into where it stands: without waiting (a
// FIFO nothing reads is refused at once), never truncated but appended to (a
// file that is this process's stdout keeps what was written to it before),
// never made the controlling terminal. Blocking again once open.
int OpenStream(const std::string& sTarget, mode_t nMode, std::string& why) {
  const int fd = ::open(sTarget.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = OpenFailure(errno, nMode);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// A temporary file beside sTarget, named after it: -1 with errno set.
int MakeTemp(const std::string& sTarget, std::string& sTemp) {
  std::string tmpl = DirOf(sTarget) + "/." + BaseOf(sTarget) + ".XXXXXX";
  const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd >= 0) sTemp = tmpl;
  return fd;
}

void SyncFolder(const std::string& sDir) {
  const int fd = ::open(sDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

// What is written, and how.
struct TTarget {
  std::string Path;     // the file replaced, or the one written into
  bool Exists = false;  // false also for a link that Replace puts a file in place of
  struct stat St {};
  bool Stream = false;  // written into where it stands, not replaced
};

bool Resolve(const std::string& sPath, ELink link, TTarget& t, std::string& why) {
  if (link == ELink::Replace) {
    t.Path = sPath;
    t.Exists = lstat(sPath.c_str(), &t.St) == 0 && !S_ISLNK(t.St.st_mode);
  } else {
    // The chain of links followed by hand, so that a link to a file not
    // there yet leads to where it is to be made.
    std::string p = sPath;
    bool bDescriptor = false;
    int hops = 0;
    for (;; ++hops) {
      struct stat st {};
      if (hops == 40) {
        why = std::strerror(ELOOP);
        return false;
      }
      if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
      // /dev/stdout, /dev/fd/N: a descriptor of this process, whose link
      // names no place a file could be put in; written into as it is open.
      if (char* dir = realpath(DirOf(p).c_str(), nullptr)) {
        if (std::strncmp(dir, "/proc/", 6) == 0) bDescriptor = true;
        std::free(dir);
      }
      std::string to(size_t(st.st_size > 0 ? st.st_size : 0) + 4096, '\0');
      const ssize_t n = readlink(p.c_str(), to.data(), to.size());
      if (n < 0) break;
      to.resize(size_t(n));
      p = !to.empty() && to[0] == '/' ? to : DirOf(p) + "/" + to;
    }
    if (bDescriptor) {
      if (stat(sPath.c_str(), &t.St) != 0) {
        why = std::strerror(errno);
        return false;
      }
      t.Path = sPath;
      t.Exists = true;
      t.Stream = !S_ISDIR(t.St.st_mode);
      return true;
    }
    t.Path = p;
    t.Exists = lstat(p.c_str(), &t.St) == 0;
  }
  t.Stream = t.Exists && !S_ISREG(t.St.st_mode) && !S_ISDIR(t.St.st_mode);
  return true;
}

}  // namespace

std::string FollowLinks(const std::string& sPath) {
  TTarget t;
  std::string why;
  return Resolve(sPath, ELink::Follow, t, why) ? t.Path : std::string();
}

bool WriteAll(int nFd, const void* pData, size_t nSize) {
  const char* p = static_cast<const char*>(pData);
  while (nSize > 0) {
    const ssize_t n = ::write(nFd, p, nSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    nSize -= size_t(n);
  }
  return true;
}

TFileWriter::~TFileWriter() { Abandon(); }

void TFileWriter::Abandon() {
  if (FpFile) std::fclose(FpFile);
  FpFile = nullptr;
  if (FnStreamFd >= 0) ::close(FnStreamFd);
  FnStreamFd = -1;
  if (!FsTemp.empty()) unlink(FsTemp.c_str());
  FsTemp.clear();
}

bool TFileWriter::Open(const std::string& sPath, ELink link, std::string& why, mode_t nNewMode) {
  Abandon();
  FbFailed = false;
  FnErrno = 0;
  // With Replace, a link standing in the target's place is not looked
  // through: the rename puts the new file where the link was.
  TTarget t;
  if (!Resolve(sPath, link, t, why)) return false;
  FsTarget = t.Path;
  const struct stat& st = t.St;
  const bool exists = t.Exists;
  if (exists && S_ISDIR(st.st_mode)) {
    why = "a folder, not a file";
    return false;
  }
  if (t.Stream) {
    FnStreamFd = OpenStream(FsTarget, st.st_mode, why);
    if (FnStreamFd < 0) return false;
    FpFile = std::tmpfile();
    if (!FpFile) {
      why = std::strerror(errno);
      Abandon();
      return false;
    }
    FsWritePath = FsTarget;
    return true;
  }
  const bool bRegular = exists && S_ISREG(st.st_mode);
  if (bRegular && access(FsTarget.c_str(), W_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  const int fd = MakeTemp(FsTarget, FsTemp);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  if (bRegular) {
    fchmod(fd, st.st_mode & 07777);
    if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) {
      // the file then belongs to root; its contents are what matters
    }
  } else {
    fchmod(fd, nNewMode & ~CurrentUmask() & 07777);
  }
  FpFile = fdopen(fd, "w+b");
  if (!FpFile) {
    why = std::strerror(errno);
    ::close(fd);
    Abandon();
    return false;
  }
  FsWritePath = FsTemp;
  return true;
}

bool TFileWriter::Write(const void* pData, size_t nSize) {
  if (!FpFile || FbFailed) return false;
  if (nSize > 0 && std::fwrite(pData, 1, nSize, FpFile) != nSize) {
    FbFailed = true;
    FnErrno = errno ? errno : EIO;
    return false;
  }
  return true;
}

bool TFileWriter::Commit(std::string& why) {
  if (!FpFile) {
    why = "not open";
    return false;
  }
  const auto fail = [&](int nErrno) {
    why = std::strerror(nErrno ? nErrno : EIO);
    Abandon();
    return false;
  };
  if (FbFailed) return fail(FnErrno);
  if (std::ferror(FpFile) || std::fflush(FpFile) != 0) return fail(errno);
  if (FnStreamFd >= 0) {
    // The gathered bytes go into the stream, then it is closed.
    if (std::fseek(FpFile, 0, SEEK_SET) != 0) return fail(errno);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, FpFile)) > 0)
      if (!WriteAll(FnStreamFd, buf, n)) return fail(errno);
    if (std::ferror(FpFile)) return fail(EIO);
    std::fclose(FpFile);
    FpFile = nullptr;
    const int fd = FnStreamFd;
    FnStreamFd = -1;
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    return true;
  }
  if (fsync(fileno(FpFile)) != 0) return fail(errno);
  const int closed = std::fclose(FpFile);
  FpFile = nullptr;
  if (closed != 0) return fail(errno);
  if (std::rename(FsTemp.c_str(), FsTarget.c_str()) != 0) return fail(errno);
  FsTemp.clear();
  SyncFolder(DirOf(FsTarget));
  return true;
}

bool WriteWholeFile(const std::string& sPath, const void* pData, size_t nSize, ELink link, std::string& why,
                    mode_t nNewMode) {
  TFileWriter w;
  if (!w.Open(sPath, link, why, nNewMode)) return false;
  w.Write(pData, nSize);
  return w.Commit(why);
}

bool ProbeWritable(const std::string& sPath, ELink link, std::string& why) {
  TTarget t;
  if (!Resolve(sPath, link, t, why)) return false;
  const std::string& target = t.Path;
  const struct stat& st = t.St;
  const bool exists = t.Exists;
  if (exists && S_ISDIR(st.st_mode)) {
    why = "a folder, not a file";
    return false;
  }
  if (exists && S_ISFIFO(st.st_mode)) {
    // Not opened: a reader would take the close for the end of what is written.
    if (access(target.c_str(), W_OK) != 0) {
      why = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (t.Stream) {
    const int fd = OpenStream(target, st.st_mode, why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  if (exists && S_ISREG(st.st_mode) && access(target.c_str(), W_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  std::string temp;
  const int fd = MakeTemp(target, temp);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  unlink(temp.c_str());
  return true;
}

}  // namespace tvfile
