// The movie area as the painter composes it, for comparing the player's own
// composition with: every active object drawn into a cleared layer of
// straight pixels, in drawing order, and the layer drawn over the slide.
#pragma once

#include <QImage>
#include <QPainter>
#include <utility>

#include "canvas/UMovieCanvas.h"
#include "objects/UMovieObjDecoration.h"
#include "player/UPlayer.h"

namespace tvtest {

inline QImage PainterFrame(TPlayer& player) {
  const TMovieCanvas& canvas = *player.MovieCanvas();
  const TRc rc = canvas.Rc();
  TGPBitmap layer(rc.Width, rc.Height, PixelFormat32bppARGB);
  {
    TGPGraphics g(layer);
    g.TranslateTransform(float(-rc.Left), float(-rc.Top));
    for (const TObjectRefList* list :
         {&player.ListActiveObjDecorBack(), &player.ListActiveObjDecorSlide(), &player.ListActiveObjDecorFore()})
      for (TMovieObjDecoration* obj : *list)
        if (obj->Active()) obj->DrawActiveBitmap(g, rc.Left, rc.Top);
  }
  QImage frame = std::as_const(*canvas.GPBmpSlide()).Image().copy();
  QPainter(&frame).drawImage(0, 0, std::as_const(layer).Image());
  return frame;
}

// The movie area of the player's back buffer.
inline QImage ComposedFrame(TPlayer& player) {
  const TRc rc = player.MovieCanvas()->Rc();
  return std::as_const(*player.GPBmpBackBuf()).Image().copy(rc.Left, rc.Top, rc.Width, rc.Height);
}

}  // namespace tvtest
