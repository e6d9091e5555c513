#include "common/UFileRead.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tvfile {

namespace {

// Bytes read at a time: memory grows with what the file holds, never ahead.
constexpr size_t kChunk = size_t(1) << 20;
// How long a FIFO without a writer is waited on: long enough for a writer
// started together with the reader to open its end.
constexpr int kWriterWaitMs = 2000;

bool Allowed(mode_t nMode, EFileKind kind) {
  if (S_ISREG(nMode)) return true;
  return kind == EFileKind::PipeOk && (S_ISFIFO(nMode) || S_ISCHR(nMode) || S_ISSOCK(nMode));
}

std::string Refusal(mode_t nMode, EFileKind kind) {
  return KindName(nMode) + (kind == EFileKind::Regular ? ", not a regular file" : ", not a file or a pipe");
}

struct TFdCloser {
  int Fd;
  ~TFdCloser() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Waits until fd can be read or its writer has gone; false when nothing came
// within nTimeoutMs (-1: no limit).
bool WaitReadable(int fd, int nTimeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, nTimeoutMs);
    if (r >= 0) return r > 0;
    if (errno != EINTR) return true;  // let the read report it
  }
}

}  // namespace

std::string KindName(mode_t nMode) {
  if (S_ISREG(nMode)) return "a regular file";
  if (S_ISDIR(nMode)) return "a folder";
  if (S_ISFIFO(nMode)) return "a FIFO";
  if (S_ISCHR(nMode)) return "a character device";
  if (S_ISBLK(nMode)) return "a block device";
  if (S_ISSOCK(nMode)) return "a socket";
  if (S_ISLNK(nMode)) return "a symbolic link";
  return "not a file";
}

std::string SizeText(uint64_t nBytes) {
  constexpr uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (nBytes >= kGiB && nBytes % kGiB == 0) return std::to_string(nBytes / kGiB) + " GiB";
  if (nBytes >= kMiB && nBytes % kMiB == 0) return std::to_string(nBytes / kMiB) + " MiB";
  if (nBytes >= kKiB && nBytes % kKiB == 0) return std::to_string(nBytes / kKiB) + " KiB";
  return std::to_string(nBytes) + (nBytes == 1 ? " byte" : " bytes");
}

int OpenForReading(const std::string& sPath, EFileKind kind, std::string& why, mode_t* pMode) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and
  // opening a device may do something to it.
  struct stat st {};
  if (::stat(sPath.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (!Allowed(st.st_mode, kind)) {
    why = Refusal(st.st_mode, kind);
    return -1;
  }
  // Without blocking all the same: the name may be given to a FIFO between
  // the look and the open.
  const int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!Allowed(st.st_mode, kind)) {
    why = Refusal(st.st_mode, kind);
    ::close(fd);
    return -1;
  }
  if (S_ISREG(st.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  if (pMode) *pMode = st.st_mode;
  return fd;
}

bool ReadWholeFile(const std::string& sPath, uint64_t nCap, EFileKind kind, std::vector<uint8_t>& out,
                   std::string& why, const char* sWhat) {
  out.clear();
  const bool bStdin = kind == EFileKind::PipeOk && sPath == "-";
  mode_t nMode = 0;
  int fd = -1;
  if (bStdin) {
    struct stat st {};
    fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      why = std::string("cannot read the standard input: ") + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
    nMode = st.st_mode;
  } else {
    fd = OpenForReading(sPath, kind, why, &nMode);
    if (fd < 0) return false;
  }
  TFdCloser closer{fd};
  const auto tooLarge = [&] {
    out.clear();
    out.shrink_to_fit();
    why = "larger than " + SizeText(nCap) + (sWhat ? std::string(", the most ") + sWhat + " may be" : "");
    return false;
  };
  if (S_ISREG(nMode)) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      if (uint64_t(st.st_size) > nCap) return tooLarge();
      out.reserve(size_t(st.st_size));
    }
  }
  // A FIFO opened without blocking reads as ended while no writer has its
  // other end open: one that none opens within a moment is given up on.
  bool bWriterSeen = bStdin || !S_ISFIFO(nMode);
  for (;;) {
    if (S_ISREG(nMode) && !out.empty() && out.size() == out.capacity()) {
      // The size the file reported is read: whether it holds more is asked
      // with one byte, so that a file of that size never grows the buffer.
      char extra;
      const ssize_t m = ::read(fd, &extra, 1);
      if (m == 0) break;
      if (m > 0) {
        out.push_back(extra);
        if (out.size() > nCap) return tooLarge();
        continue;
      }
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      out.clear();
      return false;
    }
    // One more than the cap shows the cap passed; saturated at the top.
    const uint64_t nRoom = nCap - std::min<uint64_t>(nCap, out.size()) + (nCap < UINT64_MAX ? 1 : 0);
    const size_t nWant = size_t(std::min<uint64_t>(kChunk, std::max<uint64_t>(nRoom, 1)));
    const size_t nOld = out.size();
    out.resize(nOld + nWant);
    const ssize_t n = ::read(fd, out.data() + nOld, nWant);
    out.resize(nOld + size_t(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      bWriterSeen = true;
      if (out.size() > nCap) return tooLarge();
      continue;
    }
    if (n == 0) {
      if (bWriterSeen) break;
      if (!WaitReadable(fd, kWriterWaitMs)) {
        why = "a FIFO that nothing writes to";
        out.clear();
        return false;
      }
      bWriterSeen = true;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A writer is there and has not written yet.
      bWriterSeen = true;
      WaitReadable(fd, -1);
      continue;
    }
    why = std::strerror(errno);
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tvfile
