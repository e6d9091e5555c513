#include "app/UResumeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TResumeBar::TResumeBar(QWidget* rParent, const QString& sText, const QString& sAccept)
    : QFrame(rParent), FrText(new QLabel(sText, this)), FrAccept(new QPushButton(sAccept, this)),
      FrDecline(new QPushButton(QStringLiteral("Dismiss"), this)) {
  setObjectName(QStringLiteral("ResumeBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  FrText->setWordWrap(true);
  FrText->setTextFormat(Qt::PlainText);
  FrAccept->setObjectName(QStringLiteral("ResumeAccept"));
  FrDecline->setObjectName(QStringLiteral("ResumeDecline"));
  FrAccept->setVisible(!sAccept.isEmpty());
  // The bar's buttons take no keys: keys belong to the movie and the player.
  FrAccept->setFocusPolicy(Qt::NoFocus);
  FrDecline->setFocusPolicy(Qt::NoFocus);
  connect(FrAccept, &QPushButton::clicked, this, [this] {
    if (auto fn = OnAccept) fn();
  });
  connect(FrDecline, &QPushButton::clicked, this, [this] {
    if (auto fn = OnDecline) fn();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FrAccept);
  buttons->addWidget(FrDecline);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addWidget(FrText);
  layout->addLayout(buttons);
}

int TResumeBar::HeightFor(int nWidth) const {
  return std::max(layout()->totalHeightForWidth(nWidth), layout()->totalMinimumSize().height());
}
