#include "app/UResultsDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

std::vector<TStopResult> StopResults(const std::vector<TSessionAnswer>& answers) {
  std::vector<TStopResult> stops;
  std::map<std::pair<int32_t, uint32_t>, size_t> at;  // slide and handle -> index in stops
  for (const TSessionAnswer& a : answers) {
    auto [it, fresh] = at.try_emplace({a.Slide, a.Handle}, stops.size());
    if (fresh) stops.push_back(TStopResult{a.Slide, a.Handle, false, 0});
    TStopResult& s = stops[it->second];
    // Answers after the first right one do not change what it took.
    if (s.Correct) continue;
    ++s.Attempts;
    s.Correct = a.Correct;
  }
  std::stable_sort(stops.begin(), stops.end(), [](const TStopResult& a, const TStopResult& b) { return a.Slide < b.Slide; });
  return stops;
}

TResultsDialog::TResultsDialog(QWidget* rParent)
    : QDialog(rParent),
      FrHeading(new QLabel(this)),
      FrBody(new QLabel(this)),
      FrStops(new QTableWidget(this)),
      FrTryAgain(new QPushButton(tr("&Try again"), this)),
      FrButton(new QPushButton(this)) {
  setObjectName(QStringLiteral("Results"));
  setModal(false);
  QFont bold = FrHeading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  FrHeading->setFont(bold);
  FrBody->setObjectName(QStringLiteral("ResultsBody"));
  // The movie's texts as they stand, never read as rich text; long ones wrap.
  constexpr int kWidestText = 480;
  for (QLabel* label : {FrHeading, FrBody}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(kWidestText);
  }
  FrStops->setObjectName(QStringLiteral("ResultsStops"));
  FrStops->setColumnCount(3);
  FrStops->setHorizontalHeaderLabels({tr("Slide"), tr("Answer"), tr("Attempts")});
  FrStops->verticalHeader()->hide();
  FrStops->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FrStops->setSelectionMode(QAbstractItemView::NoSelection);
  FrStops->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FrStops->horizontalHeader()->setStretchLastSection(true);
  FrTryAgain->setObjectName(QStringLiteral("TryAgain"));
  FrButton->setObjectName(QStringLiteral("Close"));
  FrButton->setDefault(true);
  connect(FrButton, &QPushButton::clicked, this, &QDialog::close);
  connect(FrTryAgain, &QPushButton::clicked, this, [this] {
    close();
    if (OnTryAgain) OnTryAgain();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FrTryAgain);
  buttons->addWidget(FrButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FrHeading);
  layout->addWidget(FrBody);
  layout->addWidget(FrStops, 1);
  layout->addLayout(buttons);
}

void TResultsDialog::SetResults(const TResultsText& text, int32_t nPassMark, const std::vector<TStopResult>& stops) {
  setWindowTitle(QString::fromStdString(text.Title));
  FrHeading->setText(QString::fromStdString(text.Heading));
  QString body = QString::fromStdString(text.Score) + "\n";
  if (nPassMark >= 0) body += tr("Pass mark: %1").arg(nPassMark) + "\n";
  if (!text.Verdict.empty()) body += QString::fromStdString(text.Verdict) + "\n";
  body += QString::fromStdString(text.TimeSpent);
  FrBody->setText(body);
  FrButton->setText(QString::fromStdString(text.Button));
  FrStops->setRowCount(int(stops.size()));
  for (int row = 0; row < int(stops.size()); ++row) {
    const TStopResult& s = stops[size_t(row)];
    const QString cells[] = {s.Slide >= 0 ? QString::number(s.Slide + 1) : QStringLiteral("?"),
                             s.Correct ? tr("Right") : tr("Wrong"), QString::number(s.Attempts)};
    for (int col = 0; col < 3; ++col) FrStops->setItem(row, col, new QTableWidgetItem(cells[col]));
  }
  FrStops->setVisible(!stops.empty());
  // As tall as its rows, up to a dozen; more scroll.
  FrStops->resizeRowsToContents();
  const int rows = std::min<int>(int(stops.size()), 12);
  const int rowHeight = stops.empty() ? 0 : FrStops->rowHeight(0);
  FrStops->setMinimumHeight(std::min(FrStops->horizontalHeader()->sizeHint().height() + rows * rowHeight +
                                         2 * FrStops->frameWidth() + 2,
                                     200));
}

void TResultsDialog::ShowBeside(const QWidget& w) {
  const QRect main = w.frameGeometry();
  const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The frame of a window not yet shown is not known; a margin stands in for it.
  const int gap = 8, frame = 32;
  // Never taller or wider than the free area with its frame: the list gives way.
  setMaximumSize(std::max(1, area.width() - frame), std::max(1, area.height() - frame));
  FrStops->setMinimumHeight(std::min(FrStops->minimumHeight(), std::max(0, area.height() / 3)));
  adjustSize();
  resize(sizeHint().boundedTo(maximumSize()).expandedTo(minimumSizeHint().boundedTo(maximumSize())));
  const QSize size(width() + frame, height() + frame);
  const int top = std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() - size.height()));
  const int left = std::clamp(main.left(), area.left(), std::max(area.left(), area.right() - size.width()));
  QPoint at;
  if (main.right() + gap + size.width() <= area.right())
    at = QPoint(main.right() + gap, top);
  else if (main.left() - gap - size.width() >= area.left())
    at = QPoint(main.left() - gap - size.width(), top);
  else if (main.bottom() + gap + size.height() <= area.bottom())
    at = QPoint(left, main.bottom() + gap);
  else if (main.top() - gap - size.height() >= area.top())
    at = QPoint(left, main.top() - gap - size.height());
  else
    at = QPoint(area.right() - size.width(), area.top());  // no room anywhere: a screen corner
  move(at);
  show();
  raise();
}
