// What the player remembers for the learner between runs, in the user's
// settings folder: $XDG_CONFIG_HOME/tutorvane/tutorvane.ini (~/.config
// without it). Nothing is ever written into a movie.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The learner's settings file, read and written through QSettings.
std::unique_ptr<QSettings> UserSettings();

// Whether the control strip shows under a movie without a skin (off unless
// the learner turned it on).
bool ControlStripOn();
void SetControlStripOn(bool bOn);

// Movies opened before, the latest first, as absolute paths.
QStringList RecentFiles();
// Puts the movie first in the list, keeping at most kRecentFilesMax.
void AddRecentFile(const QString& sFile);
inline constexpr int kRecentFilesMax = 8;
