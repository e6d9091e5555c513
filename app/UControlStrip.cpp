#include "app/UControlStrip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kBarMinWidth = 48;
constexpr int kVolumeWidth = 56;
constexpr int kVolumeSteps = 100;
}  // namespace

TControlStrip::TControlStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ControlStrip"));
  setAutoFillBackground(true);
  setMouseTracking(true);
  // The keys stay with the window (or with the movie's text field).
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(kHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(0);
  FrPrevious = AddButton("Previous", tr("Previous slide (Left)"));
  FrPrevious->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  FrPlay = AddButton("Play", tr("Pause or continue (Space)"));
  FrNext = AddButton("Next", tr("Next slide (Right)"));
  FrNext->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  FrList = AddButton("Slides", tr("Go to a slide (L)"));
  FrList->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  FrBar = new TSlideBar(this);
  layout->addWidget(FrBar, 1);
  FrMute = AddButton("Mute", tr("Sound off or on (M)"));
  FrVolume = new QSlider(Qt::Horizontal, this);
  FrVolume->setObjectName(QStringLiteral("Volume"));
  FrVolume->setToolTip(tr("Louder or softer (Up, Down)"));
  FrVolume->setFocusPolicy(Qt::NoFocus);
  FrVolume->setRange(0, kVolumeSteps);
  FrVolume->setFixedWidth(kVolumeWidth);
  layout->addWidget(FrVolume);
  FrFullScreen = AddButton("FullScreen", QString());

  connect(FrPrevious, &QToolButton::clicked, this, [this] {
    if (OnCommand) OnCommand(PSC_PreviousSlide);
  });
  connect(FrNext, &QToolButton::clicked, this, [this] {
    if (OnCommand) OnCommand(PSC_NextSlide);
  });
  connect(FrPlay, &QToolButton::clicked, this, [this] {
    if (OnCommand) OnCommand(FState.Paused ? PSC_Play : PSC_Pause);
  });
  connect(FrList, &QToolButton::clicked, this, [this] {
    if (OnSlideList) OnSlideList();
  });
  connect(FrMute, &QToolButton::clicked, this, [this] {
    if (OnMute) OnMute(!FState.Muted);
  });
  // Only what the learner moves; the window's own changes come through SetState.
  connect(FrVolume, &QSlider::actionTriggered, this, [this](int) {
    if (OnVolume) OnVolume(double(FrVolume->sliderPosition()) / kVolumeSteps);
  });
  connect(FrFullScreen, &QToolButton::clicked, this, [this] {
    if (OnFullScreen) OnFullScreen();
  });
  FrBar->OnGoToSlide = [this](int32_t n) {
    if (OnGoToSlide) OnGoToSlide(n);
  };
  // Everything drawn once for the first state.
  FState.Slides = -1;
  SetState(TStripState{});
}

QToolButton* TControlStrip::AddButton(const char* sName, const QString& sTip) {
  auto* b = new QToolButton(this);
  b->setObjectName(QString::fromLatin1(sName));
  b->setToolTip(sTip);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  b->setFixedSize(kButton, kButton);
  layout()->addWidget(b);
  return b;
}

int TControlStrip::MinimumWidth() const { return 2 * kMargin + 6 * kButton + kBarMinWidth + kVolumeWidth; }

void TControlStrip::SetState(const TStripState& state) {
  if (state == FState) return;
  FState = state;
  FrPlay->setIcon(style()->standardIcon(state.Paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
  FrPlay->setText(state.Paused ? tr("Paused") : tr("Pause"));
  FrPlay->setToolTip(state.Paused ? tr("Paused: continue (Space)") : tr("Pause (Space)"));
  FrPlay->setAccessibleName(state.Paused ? tr("Paused: continue") : tr("Pause"));
  FrMute->setIcon(style()->standardIcon(state.Muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
  FrFullScreen->setIcon(style()->standardIcon(state.FullScreen ? QStyle::SP_TitleBarNormalButton
                                                                : QStyle::SP_TitleBarMaxButton));
  FrFullScreen->setToolTip(state.FullScreen ? tr("Leave fullscreen (F11, Esc)") : tr("Fullscreen (F11)"));
  FrFullScreen->setAccessibleName(state.FullScreen ? tr("Leave fullscreen") : tr("Fullscreen"));
  const bool any = state.Slides > 0;
  for (QWidget* w : {static_cast<QWidget*>(FrPrevious), static_cast<QWidget*>(FrPlay),
                     static_cast<QWidget*>(FrNext), static_cast<QWidget*>(FrList)})
    w->setEnabled(any);
  FrBar->SetSlides(state.Slides, state.Slide);
  FrBar->SetWaiting(state.Waiting);
  if (!FrVolume->isSliderDown()) FrVolume->setValue(int(std::lround(state.Volume * kVolumeSteps)));
}

void TControlStrip::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TControlStrip::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void TControlStrip::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
void TControlStrip::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void TControlStrip::wheelEvent(QWheelEvent* e) { e->accept(); }

void TControlStrip::enterEvent(QEnterEvent*) {
  if (OnPointerEnter) OnPointerEnter();
}

// ---- The bar of slides ----

TSlideBar::TSlideBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Progress"));
  setFocusPolicy(Qt::NoFocus);
  setMinimumWidth(kBarMinWidth);
  setToolTip(tr("Click or drag to go to a slide"));
}

void TSlideBar::SetWaiting(const std::vector<bool>& waiting) {
  if (waiting == FWaiting) return;
  FWaiting = waiting;
  update();
}

// A small block at the top edge of the track, in the middle of the slide's part.
QRect TSlideBar::MarkRect(int32_t i) const {
  const QRect track = rect().adjusted(2, 6, -2, -6);
  if (FnSlides <= 0) return {};
  const int x = track.left() + int((int64_t(track.width()) * (2 * i + 1)) / (2 * FnSlides));
  return QRect(x - 2, track.top() - 4, 5, 4);
}

void TSlideBar::SetSlides(int32_t nSlides, int32_t nSlide) {
  if (nSlides == FnSlides && nSlide == FnSlide) return;
  FnSlides = nSlides;
  FnSlide = nSlide;
  update();
}

int32_t TSlideBar::SlideAt(int x) const {
  if (FnSlides <= 0) return -1;
  // The track lies 2 pixels in from either side.
  const int64_t w = std::max(1, width() - 4);
  return int32_t(std::clamp<int64_t>((int64_t(x) - 2) * FnSlides / w, 0, FnSlides - 1));
}

void TSlideBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect track = rect().adjusted(2, 6, -2, -6);
  p.fillRect(track, palette().color(QPalette::Base));
  if (FnSlides > 0 && FnSlide >= 0) {
    const int filled = int(int64_t(track.width()) * std::min(FnSlide + 1, FnSlides) / FnSlides);
    p.fillRect(QRect(track.left(), track.top(), filled, track.height()), palette().color(QPalette::Highlight));
  }
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(track.adjusted(0, 0, -1, -1));
  if (FnSlides > 0) {
    p.setPen(palette().color(QPalette::Text));
    // A start slide past the end shows no slide of its own.
    const QString text = FnSlide >= 0 && FnSlide < FnSlides ? QStringLiteral("%1 / %2").arg(FnSlide + 1).arg(FnSlides)
                                                            : QStringLiteral("%1").arg(FnSlides);
    p.drawText(track, Qt::AlignCenter, text);
  }
  // The slides that wait for an answer, above the track.
  for (int32_t i = 0; i < FnSlides && i < int32_t(FWaiting.size()); ++i)
    if (FWaiting[size_t(i)]) p.fillRect(MarkRect(i), palette().color(QPalette::Highlight));
}

void TSlideBar::GoTo(int x) {
  const int32_t n = SlideAt(x);
  if (n < 0 || n == FnDragSlide) return;
  FnDragSlide = n;
  if (OnGoToSlide) OnGoToSlide(n);
}

void TSlideBar::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  FnDragSlide = -1;
  GoTo(int(e->position().x()));
}

void TSlideBar::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (e->buttons() & Qt::LeftButton) GoTo(int(e->position().x()));
}

void TSlideBar::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::LeftButton) FnDragSlide = -1;
}
