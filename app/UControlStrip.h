// The control strip under a movie without a skin (and along the bottom of
// the screen in fullscreen, for every movie): play or pause, the previous
// and next slide, the slides as a bar to click or drag along, the list of
// slides, the sound, and fullscreen on or off. It only shows what the window tells it and
// hands every action back to the window, which gives the skin panel's
// commands to the player; mouse input on it never reaches the movie.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "loader/UPSTags.h"

class QSlider;
class QToolButton;
class TSlideBar;

// What the strip shows.
struct TStripState {
  int32_t Slides = 0;   // the slides of the movie
  int32_t Slide = -1;   // the slide shown (0-based), -1 for none
  bool Paused = false;  // play shows; otherwise pause
  bool Frozen = false;  // paused by the player itself: the button says so
  double Volume = 1.0;  // 0 to 1
  bool Muted = false;
  bool FullScreen = false;  // the fullscreen button leaves fullscreen
  std::vector<bool> Waiting;  // per slide: it waits for an answer (the bar marks it)
  bool operator==(const TStripState&) const = default;
};

class TControlStrip : public QWidget {
 public:
  // The strip's height; it is not scaled with the movie picture.
  static constexpr int kHeight = 32;
  // Its buttons are square and laid out from the left edge after the margin,
  // in the order previous, play/pause, next, slide list; the bar follows,
  // then the mute button, the volume and the fullscreen button.
  static constexpr int kMargin = 2;
  static constexpr int kButton = 28;

  explicit TControlStrip(QWidget* parent);

  void SetState(const TStripState& state);
  const TStripState& State() const { return FState; }
  // The narrowest the strip can be with every control usable.
  int MinimumWidth() const;

  std::function<void(TPSCommand)> OnCommand;  // previous, next; play or pause
  std::function<void(int32_t)> OnGoToSlide;      // the bar was clicked or dragged
  std::function<void()> OnSlideList;
  std::function<void(double)> OnVolume;
  std::function<void(bool)> OnMute;
  std::function<void()> OnFullScreen;  // on or off, as F11
  // The pointer came onto the strip from the movie.
  std::function<void()> OnPointerEnter;

 protected:
  // Everything the mouse does over the strip stays with it.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void enterEvent(QEnterEvent* e) override;

 private:
  QToolButton* AddButton(const char* sName, const QString& sTip);

  TStripState FState;
  QToolButton* FrPrevious;
  QToolButton* FrPlay;
  QToolButton* FrNext;
  QToolButton* FrList;
  TSlideBar* FrBar;
  QToolButton* FrMute;
  QSlider* FrVolume;
  QToolButton* FrFullScreen;
};

// The slides as a bar: the part up to the slide shown is filled, with the
// slide's number over it. A click or a drag goes to the slide under the
// pointer.
class TSlideBar : public QWidget {
 public:
  explicit TSlideBar(QWidget* parent);
  void SetSlides(int32_t nSlides, int32_t nSlide);
  // Per slide, whether it waits for an answer: marked over its part of the bar.
  void SetWaiting(const std::vector<bool>& waiting);
  const std::vector<bool>& Waiting() const { return FWaiting; }
  // Where the mark of slide i lies, in the bar's coordinates.
  QRect MarkRect(int32_t i) const;
  // The slide under x, in the bar's coordinates; -1 without slides.
  int32_t SlideAt(int x) const;
  std::function<void(int32_t)> OnGoToSlide;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void GoTo(int x);
  int32_t FnSlides = 0;
  int32_t FnSlide = -1;
  int32_t FnDragSlide = -1;  // the slide the drag went to last; -1 while not dragging
  std::vector<bool> FWaiting;
};
