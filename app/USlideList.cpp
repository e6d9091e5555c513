#include "app/USlideList.h"

#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// How large the list opens: room for a few rows of pictures.
constexpr int kColumns = 4;
constexpr int kRows = 3;
}  // namespace

TSlideList::TSlideList(QWidget* parent, int32_t nSlides, int32_t nCurrent, double dAspect,
                       std::function<QImage(int32_t)> thumbnail)
    : QDialog(parent), FThumbnail(std::move(thumbnail)) {
  setObjectName(QStringLiteral("SlideList"));
  setWindowTitle(tr("Slides"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  const int h = std::clamp(int(std::lround(kThumbnailWidth / (dAspect > 0 ? dAspect : 4.0 / 3))), 8, 2 * kThumbnailWidth);
  FThumbSize = QSize(kThumbnailWidth, h);
  FrList = new QListWidget(this);
  FrList->setObjectName(QStringLiteral("Slides"));
  FrList->setViewMode(QListView::IconMode);
  FrList->setMovement(QListView::Static);
  FrList->setResizeMode(QListView::Adjust);
  FrList->setUniformItemSizes(true);
  FrList->setIconSize(FThumbSize);
  FrList->setSpacing(6);
  QPixmap blank(FThumbSize);
  blank.fill(palette().color(QPalette::Mid));
  for (int32_t i = 0; i < nSlides; ++i) {
    auto* item = new QListWidgetItem(QIcon(blank), QString::number(i + 1), FrList);
    item->setToolTip(tr("Slide %1").arg(i + 1));
  }
  if (nCurrent >= 0 && nCurrent < nSlides) FrList->setCurrentRow(nCurrent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(FrList);
  resize(kColumns * (kThumbnailWidth + 24) + 24, kRows * (h + 40) + 16);
  connect(FrList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Choose(FrList->row(item)); });
  connect(FrList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Choose(FrList->row(item)); });
  FrTimer = new QTimer(this);
  FrTimer->setSingleShot(true);
  connect(FrTimer, &QTimer::timeout, this, [this] { DrawNextThumbnail(); });
  FrTimer->start(0);
}

void TSlideList::DrawNextThumbnail() {
  if (FnNext >= FrList->count()) return;
  const QImage picture = FThumbnail(FnNext);
  if (!picture.isNull()) {
    const QPixmap small =
        QPixmap::fromImage(picture.scaled(FThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The same picture when chosen: the slide's number shows the choice.
    QIcon icon(small);
    icon.addPixmap(small, QIcon::Selected);
    FrList->item(FnNext)->setIcon(icon);
  }
  ++FnNext;
  if (FnNext < FrList->count()) FrTimer->start(0);
}

void TSlideList::DrawAllThumbnails() {
  FrTimer->stop();
  while (FnNext < FrList->count()) DrawNextThumbnail();
  FrTimer->stop();
}

int32_t TSlideList::Count() const { return FrList->count(); }

namespace {
constexpr int kWaitingRole = Qt::UserRole + 1;
}

void TSlideList::MarkWaiting(int32_t i) {
  QListWidgetItem* item = FrList->item(i);
  if (!item || item->data(kWaitingRole).toBool()) return;
  item->setData(kWaitingRole, true);
  // The number stays the slide's number, in bold and the highlight's colour.
  QFont font = item->font();
  font.setBold(true);
  item->setFont(font);
  item->setForeground(palette().color(QPalette::Highlight));
  item->setToolTip(tr("Slide %1, waits for an answer").arg(i + 1));
  item->setData(Qt::AccessibleTextRole, item->toolTip());
}

bool TSlideList::Waiting(int32_t i) const {
  const QListWidgetItem* item = FrList->item(i);
  return item && item->data(kWaitingRole).toBool();
}

QImage TSlideList::Thumbnail(int32_t i) const { return FrList->item(i)->icon().pixmap(FThumbSize).toImage(); }

void TSlideList::Choose(int32_t nSlide) {
  // A copy: whoever listens may close the window this list belongs to.
  if (auto fn = OnChoose) fn(nSlide);
  close();
}
