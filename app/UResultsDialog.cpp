#include "app/UResultsDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

TResultsDialog::TResultsDialog(QWidget* rParent)
    : QDialog(rParent), FrHeading(new QLabel(this)), FrBody(new QLabel(this)), FrButton(new QPushButton(this)) {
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
  FrButton->setDefault(true);
  connect(FrButton, &QPushButton::clicked, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FrHeading);
  layout->addWidget(FrBody);
  layout->addWidget(FrButton, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TResultsDialog::SetResults(const TResultsText& text) {
  setWindowTitle(QString::fromStdString(text.Title));
  FrHeading->setText(QString::fromStdString(text.Heading));
  QString body = QString::fromStdString(text.Score) + "\n";
  if (!text.Verdict.empty()) body += QString::fromStdString(text.Verdict) + "\n";
  body += QString::fromStdString(text.TimeSpent);
  FrBody->setText(body);
  FrButton->setText(QString::fromStdString(text.Button));
}

void TResultsDialog::ShowBeside(const QWidget& w) {
  adjustSize();
  const QRect main = w.frameGeometry();
  const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The frame of a window not yet shown is not known; a margin stands in for it.
  const int gap = 8, frame = 32;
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
