#include "app/USettings.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/UFileRead.h"
#include "common/UFileWrite.h"

namespace {
constexpr const char* kStripKey = "view/controlStrip";
constexpr const char* kRecentKey = "recent/files";
constexpr const char* kZoomKey = "view/zoom";
constexpr const char* kVolumeKey = "sound/volume";
constexpr const char* kMutedKey = "sound/muted";
constexpr const char* kPlaceKey = "view/place";

// The settings file is read whole first; one larger than this is no settings
// file of ours.
constexpr uint64_t kSettingsCap = uint64_t(1) << 20;

// Warned about once a run: settings that cannot be used are ignored (and
// left as they are), not said again at every look.
bool gbWarned = false;

// The learner's settings file, whether or not it exists.
QString SettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/tutorvane/tutorvane.ini");
}

// A private copy of the settings file in a temporary folder, which QSettings
// reads and writes as it likes (its own save replaces the file it writes,
// which must not happen to the learner's: that may be a link, and what it
// leads to must stay what it is). The real file is read once through a
// bounded, regular-files-only read and written back through the one writer.
struct TPrivateCopy {
  TPrivateCopy() {
    FsReal = SettingsPath();
    FsCopy = FDir.isValid() ? FDir.filePath(QStringLiteral("tutorvane.ini")) : QString();
    const std::string real = FsReal.toStdString();
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 && errno == ENOENT) {
      FbWritable = FDir.isValid();
      return;
    }
    std::string why;
    if (!tvfile::ReadWholeFile(real, kSettingsCap, tvfile::EFileKind::Regular, FOld, why, "a settings file")) {
      if (!gbWarned)
        std::fprintf(stderr, "tutorvane: warning: %s: %s; the settings are not used\n", real.c_str(), why.c_str());
      gbWarned = true;
      return;
    }
    FbExisted = true;
    if (!FDir.isValid()) return;
    QFile copy(FsCopy);
    if (!copy.open(QIODevice::WriteOnly) ||
        copy.write(reinterpret_cast<const char*>(FOld.data()), qint64(FOld.size())) != qint64(FOld.size()))
      return;
    FbWritable = true;
  }

  // Puts the copy's bytes in the real file's place when they changed.
  void WriteBack() {
    if (!FbWritable) return;
    QFile copy(FsCopy);
    if (!copy.exists() || !copy.open(QIODevice::ReadOnly)) return;
    const QByteArray now = copy.readAll();
    if (FbExisted && now == QByteArray(reinterpret_cast<const char*>(FOld.data()), qsizetype(FOld.size()))) return;
    QDir().mkpath(QFileInfo(FsReal).absolutePath());
    std::string why;
    if (!tvfile::WriteWholeFile(FsReal.toStdString(), now.constData(), size_t(now.size()), tvfile::ELink::Follow,
                                why)) {
      if (!gbWarned)
        std::fprintf(stderr, "tutorvane: warning: %s: cannot write the settings: %s\n", qPrintable(FsReal),
                     why.c_str());
      gbWarned = true;
    }
  }

  QTemporaryDir FDir;
  QString FsReal, FsCopy;
  std::vector<uint8_t> FOld;
  bool FbExisted = false;
  bool FbWritable = false;  // false: the real file is left untouched
};

class TUserSettings : private TPrivateCopy, public QSettings {
 public:
  TUserSettings() : QSettings(FsCopy.isEmpty() ? QStringLiteral("/dev/null/tutorvane.ini") : FsCopy, IniFormat) {}
  ~TUserSettings() override {
    sync();
    if (status() == NoError) WriteBack();
  }
};

}  // namespace

std::unique_ptr<QSettings> UserSettings() { return std::make_unique<TUserSettings>(); }

bool ControlStripOn() { return UserSettings()->value(kStripKey, true).toBool(); }

void SetControlStripOn(bool bOn) { UserSettings()->setValue(kStripKey, bOn); }

QStringList RecentFiles() { return UserSettings()->value(kRecentKey).toStringList(); }

void AddRecentFile(const QString& sFile) {
  const QString path = QFileInfo(sFile).absoluteFilePath();
  QStringList list = RecentFiles();
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > kRecentFilesMax) list.removeLast();
  UserSettings()->setValue(kRecentKey, list);
}

// Values out of range (a hand-edited file) fall back to what a first run has.
TViewSettings ViewSettings() {
  const auto settings = UserSettings();
  TViewSettings view;
  bool ok = false;
  const double zoom = settings->value(kZoomKey).toDouble(&ok);
  if (ok && zoom >= 0.25 && zoom <= 4.0) view.Zoom = zoom;
  const double volume = settings->value(kVolumeKey).toDouble(&ok);
  if (ok && volume >= 0 && volume <= 1) view.Volume = volume;
  view.Muted = settings->value(kMutedKey, false).toBool();
  const QVariant place = settings->value(kPlaceKey);
  if (settings->contains(kPlaceKey) && place.canConvert<QPoint>()) {
    view.HasPlace = true;
    view.Place = place.toPoint();
  }
  return view;
}

void SetViewSettings(const TViewSettings& view) {
  const auto settings = UserSettings();
  if (view.Zoom > 0) settings->setValue(kZoomKey, view.Zoom);
  else settings->remove(kZoomKey);
  settings->setValue(kVolumeKey, view.Volume);
  settings->setValue(kMutedKey, view.Muted);
  if (view.HasPlace) settings->setValue(kPlaceKey, view.Place);
  else settings->remove(kPlaceKey);
}
