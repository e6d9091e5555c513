// The results of a scored movie, in a window of their own beside the player's:
// never drawn over the movie. It does not hold up the player (not modal) and
// shows the text the host builds from the movie's own scoring texts, the pass
// mark, and each stop point answered: its slide, right or wrong, and how many
// answers it took. Try again starts the tutorial afresh; Close closes it.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "player/USession.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;

// One stop point as the results list it: answers carry their slide and handle.
struct TStopResult {
  int32_t Slide = -1;  // 0-based; -1 when the answer did not name it
  uint32_t Handle = 0;
  bool Correct = false;  // answered right at least once
  int32_t Attempts = 0;  // answers given until the first right one (all when none was)
  bool operator==(const TStopResult&) const = default;
};
// The stop points in the order of their slides, and on one slide in the order
// first answered.
std::vector<TStopResult> StopResults(const std::vector<TSessionAnswer>& answers);

class TResultsDialog : public QDialog {
 public:
  explicit TResultsDialog(QWidget* rParent);
  // nPassMark < 0: the movie sets none.
  void SetResults(const TResultsText& text, int32_t nPassMark, const std::vector<TStopResult>& stops);
  // Shown beside the window w where the screen has room, else below or above
  // it; never larger than the screen's free area (the list scrolls).
  void ShowBeside(const QWidget& w);
  std::function<void()> OnTryAgain;

 private:
  QLabel* FrHeading;
  QLabel* FrBody;
  QTableWidget* FrStops;
  QPushButton* FrTryAgain;
  QPushButton* FrButton;
};
