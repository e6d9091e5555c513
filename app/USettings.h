// What the player remembers for the learner between runs, in the user's
// settings folder: $XDG_CONFIG_HOME/tutorvane/tutorvane.ini (~/.config
// without it). Nothing is ever written into a movie.
#pragma once

#include <QPoint>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The learner's settings file through QSettings, on a private copy: the real
// file (at most 1 MiB, a regular file or a link to one) is read once, and
// written back when the object goes, only if something changed; a link stays
// a link. A file that cannot be read is warned about once and left untouched.
std::unique_ptr<QSettings> UserSettings();

// Whether the control strip shows under a movie without a skin (on unless
// the learner turned it off).
bool ControlStripOn();
void SetControlStripOn(bool bOn);

// How the learner left the window, for every movie alike: the zoom chosen
// (0: none chosen, the picture fits the screen), the master volume and mute,
// and where the window's client area was (none: centred).
struct TViewSettings {
  double Zoom = 0;
  double Volume = 1;
  bool Muted = false;
  bool HasPlace = false;
  QPoint Place;
};
TViewSettings ViewSettings();
void SetViewSettings(const TViewSettings& view);

// Movies opened before, the latest first, as absolute paths.
QStringList RecentFiles();
// Puts the movie first in the list, keeping at most kRecentFilesMax.
void AddRecentFile(const QString& sFile);
inline constexpr int kRecentFilesMax = 8;
