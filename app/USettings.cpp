#include "app/USettings.h"

#include <QFileInfo>

namespace {
constexpr const char* kStripKey = "view/controlStrip";
constexpr const char* kRecentKey = "recent/files";
}  // namespace

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tutorvane"),
                                     QStringLiteral("tutorvane"));
}

bool ControlStripOn() { return UserSettings()->value(kStripKey, false).toBool(); }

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
