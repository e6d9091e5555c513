// What the window shows while no movie plays: why (when something was tried
// and could not be played), an Open button, the movies opened before, room
// to drop a tutorial on, and the setting of the control strip.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;

class TOpenPage : public QWidget {
 public:
  explicit TOpenPage(QWidget* parent);

  // The reason nothing plays; empty when nothing was tried.
  void SetProblem(const QString& sProblem);
  QString Problem() const;
  // The movies opened before, the latest first; those gone are left out.
  void SetRecentFiles(const QStringList& files);
  QStringList RecentFiles() const;
  void SetStripOn(bool bOn);

  std::function<void()> OnOpen;                  // the Open button
  std::function<void(const QString&)> OnOpenFile;  // a movie opened before
  std::function<void(bool)> OnStripChanged;

 private:
  QLabel* FrProblem;
  QListWidget* FrRecent;
  QLabel* FrRecentTitle;
  QCheckBox* FrStrip;
};
