#include "app/UOpenPage.h"

#include <QCheckBox>
#include <QStyle>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TOpenPage::TOpenPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OpenPage"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  FrProblem = new QLabel(this);
  FrProblem->setObjectName(QStringLiteral("Problem"));
  FrProblem->setWordWrap(true);
  FrProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FrProblem->setStyleSheet(QStringLiteral("color: #a00000"));
  FrProblem->hide();
  layout->addWidget(FrProblem);
  auto* open = new QPushButton(tr("&Open a tutorial..."), this);
  open->setObjectName(QStringLiteral("Open"));
  open->setToolTip(tr("Ctrl+O"));
  layout->addWidget(open);
  auto* drop = new QLabel(tr("or drop a tutorial here"), this);
  drop->setObjectName(QStringLiteral("Drop"));
  drop->setAlignment(Qt::AlignCenter);
  drop->setMinimumHeight(40);
  drop->setStyleSheet(QStringLiteral("border: 2px dashed palette(mid); color: palette(dark)"));
  layout->addWidget(drop);
  FrRecentTitle = new QLabel(tr("Opened before:"), this);
  layout->addWidget(FrRecentTitle);
  FrRecent = new QListWidget(this);
  FrRecent->setObjectName(QStringLiteral("Recent"));
  FrRecent->setMaximumHeight(110);
  layout->addWidget(FrRecent);
  FrStrip = new QCheckBox(tr("Show the control strip under movies without their own controls (C)"), this);
  FrStrip->setObjectName(QStringLiteral("StripSetting"));
  layout->addWidget(FrStrip);
  layout->addStretch(1);

  connect(open, &QPushButton::clicked, this, [this] {
    if (OnOpen) OnOpen();
  });
  const auto openItem = [this](QListWidgetItem* item) {
    // A copy: opening replaces this page's contents.
    const QString file = item->data(Qt::UserRole).toString();
    if (OnOpenFile) OnOpenFile(file);
  };
  // Enter (and, where the style says so, a single click) activates an item;
  // a single click opens it in every style.
  connect(FrRecent, &QListWidget::itemActivated, this, openItem);
  connect(FrRecent, &QListWidget::itemClicked, this, [this, openItem](QListWidgetItem* item) {
    if (!FrRecent->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, FrRecent))
      openItem(item);
  });
  connect(FrStrip, &QCheckBox::toggled, this, [this](bool on) {
    if (OnStripChanged) OnStripChanged(on);
  });
  SetRecentFiles({});
}

void TOpenPage::SetProblem(const QString& sProblem) {
  FrProblem->setText(sProblem);
  FrProblem->setVisible(!sProblem.isEmpty());
}

QString TOpenPage::Problem() const { return FrProblem->text(); }

void TOpenPage::SetRecentFiles(const QStringList& files) {
  FrRecent->clear();
  for (const QString& file : files) {
    if (!QFileInfo(file).isFile()) continue;
    auto* item = new QListWidgetItem(QFileInfo(file).fileName(), FrRecent);
    item->setToolTip(file);
    item->setData(Qt::UserRole, file);
  }
  FrRecent->setVisible(FrRecent->count() > 0);
  FrRecentTitle->setVisible(FrRecent->count() > 0);
}

QStringList TOpenPage::RecentFiles() const {
  QStringList files;
  for (int i = 0; i < FrRecent->count(); ++i) files << FrRecent->item(i)->data(Qt::UserRole).toString();
  return files;
}

void TOpenPage::SetStripOn(bool bOn) {
  const QSignalBlocker block(FrStrip);
  FrStrip->setChecked(bOn);
}
