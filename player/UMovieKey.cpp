#include "player/UMovieKey.h"

#include <QCryptographicHash>
#include <QFile>
#include <utility>

#include <unistd.h>

#include "common/UFileRead.h"

std::string MovieKeyNow(const std::string& sFile, const std::atomic<bool>* pStop) {
  // Opened as the loader opens movies: a regular file only, so that a name
  // that has become a FIFO since never leaves the job waiting.
  std::string why;
  const int fd = tvfile::OpenForReading(sFile, tvfile::EFileKind::Regular, why);
  if (fd < 0) return std::string();
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::string();
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // A chunk at a time, so that a job asked to stop stops soon.
  constexpr qint64 kChunk = qint64(1) << 20;
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    if (pStop && pStop->load(std::memory_order_relaxed)) return std::string();
    const qint64 n = file.read(chunk.data(), kChunk);
    if (n < 0) return std::string();
    if (n == 0) break;
    hash.addData(QByteArrayView(chunk.constData(), n));
  }
  return hash.result().toHex().toStdString();
}

TMovieKeyJob::TMovieKeyJob(std::string sFile) : FThread([this, file = std::move(sFile)] { Run(file); }) {}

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
