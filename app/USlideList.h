// The list of a movie's slides to go to: each slide's number under a
// picture of its first frame, marked when the slide waits for an answer. The pictures are drawn one at a time after
// the list shows, so that a long movie opens its list at once.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class QListWidget;
class QTimer;

class TSlideList : public QDialog {
 public:
  // The width of a slide's picture in the list.
  static constexpr int kThumbnailWidth = 180;

  // nSlides slides, nCurrent (or -1) marked; thumbnail(i) draws slide i's
  // picture at any size (a null image when it cannot be drawn).
  TSlideList(QWidget* parent, int32_t nSlides, int32_t nCurrent, double dAspect,
             std::function<QImage(int32_t)> thumbnail);

  // A slide was chosen; the list closes.
  std::function<void(int32_t)> OnChoose;

  // Marks the slide as one that waits for an answer (a stop point or a quiz).
  void MarkWaiting(int32_t i);
  bool Waiting(int32_t i) const;

  // Draws the pictures not drawn yet at once (tests, and nothing else waits).
  void DrawAllThumbnails();
  int32_t Count() const;
  // Slide i's picture as the list shows it.
  QImage Thumbnail(int32_t i) const;

 private:
  void DrawNextThumbnail();
  void Choose(int32_t nSlide);

  QListWidget* FrList;
  QTimer* FrTimer;
  std::function<QImage(int32_t)> FThumbnail;
  int32_t FnNext = 0;
  QSize FThumbSize;
};
