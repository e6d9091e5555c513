#include "player/UMovieKey.h"

#include <QCryptographicHash>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "common/UFileRead.h"

std::string MovieKeyNow(const std::string& sFile, const std::atomic<bool>* pStop) {
  // Opened as the loader opens movies: a regular file only, so that a name
  // that has become a FIFO since never leaves the job waiting. Read with the
  // system's calls: no Qt object lives on the job's thread.
  std::string why;
  const int fd = tvfile::OpenForReading(sFile, tvfile::EFileKind::Regular, why);
  if (fd < 0) return std::string();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // A chunk at a time, so that a job asked to stop stops soon.
  std::vector<char> chunk(size_t(1) << 20);
  bool bDone = false;
  while (!bDone) {
    if (pStop && pStop->load(std::memory_order_relaxed)) break;
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) bDone = true;
    else hash.addData(QByteArrayView(chunk.data(), qsizetype(n)));
  }
  ::close(fd);
  return bDone ? hash.result().toHex().toStdString() : std::string();
}

TMovieKeyJob::TMovieKeyJob(std::string sFile, bool bInBackground) {
  if (!bInBackground) {
    FsKey = MovieKeyNow(sFile);
    FbReady.store(true, std::memory_order_release);
    return;
  }
  try {
    FThread = std::thread([this, file = sFile] { Run(file); });
  } catch (const std::system_error&) {
    // No thread to be had: the key is worked out now.
    FsKey = MovieKeyNow(sFile);
    FbReady.store(true, std::memory_order_release);
  }
}

TMovieKeyJob::~TMovieKeyJob() {
  FbStop.store(true, std::memory_order_relaxed);
  if (FThread.joinable()) FThread.join();
}

void TMovieKeyJob::Run(const std::string& sFile) {
  FsKey = MovieKeyNow(sFile, &FbStop);
  FbReady.store(true, std::memory_order_release);
}

const std::string& TMovieKeyJob::Wait() {
  if (FThread.joinable()) FThread.join();
  return FsKey;
}
