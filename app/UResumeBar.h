// The offer to continue a movie where the learner left it: a bar in the
// player's window, outside the movie (the window grows to hold it), that
// never stops play. Accepting continues there; Dismiss puts it away. Without
// an accept text the bar only tells (what is wrong with the movie) and has
// Dismiss alone.
#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

class TResumeBar : public QFrame {
 public:
  TResumeBar(QWidget* rParent, const QString& sText, const QString& sAccept);
  // The height the bar needs at a width.
  int HeightFor(int nWidth) const;

  std::function<void()> OnAccept;
  std::function<void()> OnDecline;

 private:
  QLabel* FrText;
  QPushButton* FrAccept;
  QPushButton* FrDecline;
};
