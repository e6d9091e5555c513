#include "player/UResume.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

std::string MovieContentKey(const std::string& sFile) {
  QFile file(QString::fromStdString(sFile));
  if (!file.open(QIODevice::ReadOnly)) return std::string();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return std::string();
  return hash.result().toHex().toStdString();
}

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

// The settings as they stand; a missing or damaged file holds nothing.
QJsonObject ReadMovies(const std::string& sFile) {
  QFile file(QString::fromStdString(sFile));
  // Far larger than kMaxMovies places ever take: anything bigger is not ours.
  constexpr qint64 kLargest = 64 << 20;
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargest) return QJsonObject();
  return QJsonDocument::fromJson(file.readAll()).object()[kMovies].toObject();
}

bool WriteMovies(const std::string& sFile, const QJsonObject& movies, std::string& sError) {
  const QString name = QString::fromStdString(sFile);
  if (!QDir().mkpath(QFileInfo(name).absolutePath())) {
    sError = "cannot create the folder " + QFileInfo(name).absolutePath().toStdString();
    return false;
  }
  QJsonObject root;
  root["version"] = 1;
  root[kMovies] = movies;
  const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    sError = file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace

std::optional<TSessionPlace> TResumeStore::Find(const std::string& sKey) const {
  if (sKey.empty()) return std::nullopt;
  const QJsonValue entry = ReadMovies(FsFile)[QString::fromStdString(sKey)];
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

bool TResumeStore::Remember(const std::string& sKey, const TSessionPlace& place, std::string& sError) {
  if (sKey.empty()) return true;
  QJsonObject movies = ReadMovies(FsFile);
  QJsonObject o;
  o["slide"] = place.IndexSlide;
  o["time_spent"] = qint64(place.TimeSpentMs);
  o["saved"] = QDateTime::currentMSecsSinceEpoch();
  o["answers"] = AnswersJson(place.Answers, size_t(kMaxAnswers));
  movies[QString::fromStdString(sKey)] = o;
  // The settings stay small: the places left longest ago make room.
  while (movies.size() > kMaxMovies) {
    QString oldest;
    qint64 oldestSaved = 0;
    for (auto it = movies.begin(); it != movies.end(); ++it) {
      const qint64 saved = it.value().toObject()["saved"].toInteger();
      if (oldest.isEmpty() || saved < oldestSaved) oldest = it.key(), oldestSaved = saved;
    }
    movies.remove(oldest);
  }
  return WriteMovies(FsFile, movies, sError);
}

bool TResumeStore::Forget(const std::string& sKey, std::string& sError) {
  QJsonObject movies = ReadMovies(FsFile);
  if (sKey.empty() || !movies.contains(QString::fromStdString(sKey))) return true;
  movies.remove(QString::fromStdString(sKey));
  return WriteMovies(FsFile, movies, sError);
}
