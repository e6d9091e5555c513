// The results of a scored movie, in a window of their own beside the player's:
// never drawn over the movie. It does not hold up the player (not modal) and
// shows the text the host builds from the movie's own scoring texts.
#pragma once

#include <QDialog>

#include "player/USession.h"

class QLabel;
class QPushButton;

class TResultsDialog : public QDialog {
 public:
  explicit TResultsDialog(QWidget* rParent);
  void SetResults(const TResultsText& text);
  // Shown beside the window w where the screen has room, else below or above it.
  void ShowBeside(const QWidget& w);

 private:
  QLabel* FrHeading;
  QLabel* FrBody;
  QPushButton* FrButton;
};
