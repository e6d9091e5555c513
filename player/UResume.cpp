#include "player/UResume.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/UFileWrite.h"

TResumeStore::TResumeStore(std::string sFile) : FsFile(std::move(sFile)) {}

std::string TResumeStore::DefaultFile() {
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
  else base = QDir::homePath().toStdString() + "/.config";
  return base + "/tutorvane/resume.json";
}

namespace {

constexpr const char* kMovies = "movies";

// Far larger than kMaxMovies places ever take: anything bigger is not ours.
constexpr size_t kLargest = size_t(64) << 20;

// The settings as they stand; a missing or damaged file holds nothing. A
// file that is not ours to read (no regular file, or larger than any
// settings) holds nothing either, and sRefused says why: it is then left as
// it is. It is read in bounded chunks without blocking, whatever size the
// file system reports (a device reports none, a FIFO has no writer).
QJsonObject ReadMovies(const std::string& sFile, std::string* pRefused = nullptr) {
  const int fd = ::open(sFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // No file holds no places; one that cannot be read is not replaced.
    if (errno != ENOENT && pRefused) *pRefused = std::string("cannot be read: ") + std::strerror(errno);
    return QJsonObject();
  }
  auto refuse = [&](const std::string& why) {
    ::close(fd);
    if (pRefused) *pRefused = why;
    return QJsonObject();
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse(S_ISFIFO(st.st_mode)  ? "a FIFO, not a settings file"
                                          : S_ISDIR(st.st_mode) ? "a folder, not a settings file"
                                                                : "a device, not a settings file");
  QByteArray text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    if (size_t(text.size()) + size_t(n) > kLargest) return refuse("larger than 64 MiB, not a settings file");
    text.append(chunk, qsizetype(n));
  }
  ::close(fd);
  return QJsonDocument::fromJson(text).object()[kMovies].toObject();
}

bool WriteMovies(const std::string& sFile, const QJsonObject& movies, std::string& sError) {
  const QString name = QString::fromStdString(sFile);
  QJsonObject root;
  root["version"] = 1;
  root[kMovies] = movies;
  const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
  return tvfile::WriteWholeFile(sFile, text.constData(), size_t(text.size()), tvfile::ELink::Follow, sError);
}

// Held while the settings are read, changed and written back: two players
// leaving at once would otherwise each write what it read, and the place the
// first one kept would be lost. The lock is on a file of its own beside the
// settings, as these are replaced by renaming a new file over them.
class TSettingsLock {
 public:
  explicit TSettingsLock(const std::string& sFile) {
    const QString folder = QFileInfo(QString::fromStdString(sFile)).absolutePath();
    if (!QDir().mkpath(folder)) {
      FsError = "cannot create the folder " + folder.toStdString();
      return;
    }
    const std::string lockFile = sFile + ".lock";
    FnFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FnFd < 0) {
      FsError = "cannot open " + lockFile + ": " + std::strerror(errno);
      return;
    }
    int r;
    while ((r = ::flock(FnFd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      FsError = "cannot lock " + lockFile + ": " + std::strerror(errno);
      ::close(FnFd);
      FnFd = -1;
    }
  }
  ~TSettingsLock() {
    if (FnFd >= 0) ::close(FnFd);  // closing lets go of the lock
  }
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

  bool Held() const { return FnFd >= 0; }
  const std::string& Error() const { return FsError; }

 private:
  int FnFd = -1;
  std::string FsError;
};

// The newest nKeep places by the time they were saved (ties go by name), and
// always the one named sKeep. One pass to pick them, whatever the file held.
QJsonObject NewestMovies(const QJsonObject& movies, const QString& sKeep, qsizetype nKeep) {
  if (movies.size() <= nKeep) return movies;
  std::vector<std::pair<qint64, QString>> others;
  others.reserve(size_t(movies.size()));
  for (auto it = movies.begin(); it != movies.end(); ++it)
    if (it.key() != sKeep) others.emplace_back(it.value().toObject()["saved"].toInteger(), it.key());
  const size_t nOthers = size_t(std::max<qsizetype>(nKeep - (movies.contains(sKeep) ? 1 : 0), 0));
  const auto newer = [](const std::pair<qint64, QString>& a, const std::pair<qint64, QString>& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  if (others.size() > nOthers) {
    std::nth_element(others.begin(), others.begin() + std::ptrdiff_t(nOthers), others.end(), newer);
    others.resize(nOthers);
  }
  QJsonObject kept;
  if (movies.contains(sKeep)) kept[sKeep] = movies[sKeep];
  for (const auto& [saved, key] : others) kept[key] = movies[key];
  return kept;
}

}  // namespace

std::optional<TSessionPlace> TResumeStore::Find(const std::string& sKey) const {
  if (sKey.empty()) return std::nullopt;
  FsRefused.clear();
  const QJsonValue entry = ReadMovies(FsFile, &FsRefused)[QString::fromStdString(sKey)];
  if (!entry.isObject()) return std::nullopt;
  const QJsonObject o = entry.toObject();
  const double slide = o["slide"].toDouble(-1);
  if (!(slide >= 0 && slide <= INT32_MAX)) return std::nullopt;
  TSessionPlace place;
  place.IndexSlide = int32_t(slide);
  place.TimeSpentMs = std::clamp<qint64>(o["time_spent"].toInteger(), 0, kMaxTimeMs);
  const QJsonArray answers = o["answers"].toArray();
  for (qsizetype i = 0; i < answers.size() && i < kMaxAnswers; ++i) {
    const QJsonObject a = answers[i].toObject();
    const qint64 handle = a["handle"].toInteger(-1);
    if (handle < 0 || handle > qint64(UINT32_MAX)) continue;
    // Places stored before answers named their slide have none (-1).
    const qint64 slideOfAnswer = a["slide"].toInteger(-1);
    place.Answers.push_back(TSessionAnswer{uint32_t(handle), a["correct"].toBool(),
                                           std::clamp<qint64>(a["t"].toInteger(), 0, kMaxTimeMs),
                                           int32_t(std::clamp<qint64>(a["points"].toInteger(), 0, INT32_MAX)),
                                           int32_t(std::clamp<qint64>(slideOfAnswer, -1, INT32_MAX))});
  }
  return place;
}

bool TResumeStore::Change(const std::function<bool(QJsonObject&)>& change, std::string& sError) const {
  const TSettingsLock lock(FsFile);
  if (!lock.Held()) {
    sError = lock.Error();
    return false;
  }
  std::string refused;
  QJsonObject movies = ReadMovies(FsFile, &refused);
  // A file that is not ours was said when it was read, and is left as it is.
  if (!refused.empty() || !change(movies)) return true;
  return WriteMovies(FsFile, movies, sError);
}

bool TResumeStore::Remember(const std::string& sKey, const TSessionPlace& place, std::string& sError) {
  if (sKey.empty()) return true;
  return Change(
      [&](QJsonObject& movies) {
        QJsonObject o;
        o["slide"] = place.IndexSlide;
        o["time_spent"] = qint64(place.TimeSpentMs);
        o["saved"] = QDateTime::currentMSecsSinceEpoch();
        o["answers"] = AnswersJson(place.Answers, size_t(kMaxAnswers));
        const QString key = QString::fromStdString(sKey);
        movies[key] = o;
        // The settings stay small: the places left longest ago make room.
        movies = NewestMovies(movies, key, kMaxMovies);
        return true;
      },
      sError);
}

bool TResumeStore::Forget(const std::string& sKey, std::string& sError) {
  const QString key = QString::fromStdString(sKey);
  // Nothing to take out leaves the settings (and their folder) untouched.
  if (sKey.empty() || !ReadMovies(FsFile).contains(key)) return true;
  return Change(
      [&](QJsonObject& movies) {
        if (!movies.contains(key)) return false;  // another player took it out meanwhile
        movies.remove(key);
        return true;
      },
      sError);
}
