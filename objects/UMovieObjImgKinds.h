// The plain picture kinds, the invisible hyperlink area and the picture that
// travels with the animated pointer.
#pragma once

#include <string>

#include "objects/UMovieObjDecoration.h"

class TMovieObjNote : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
};

class TMovieObjBalloon : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
};

class TMovieObjPicture : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
};

class TMovieObjTextObject : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
};

// An invisible clickable rectangle that opens its address.
class TMovieObjHyperlink : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  uint64_t ActiveBitmapBytes() const override { return 0; }  // paints nothing
  const std::string& URL() const { return FsURL; }
  void SetURL(std::string s) { FsURL = std::move(s); }
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override { return true; }

 private:
  std::string FsURL;
};

// A picture drawn displaced by how far the slide's animated pointer has moved.
class TMovieObjDDSimulator : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  TRc PaintedRect(int32_t nOffsetX, int32_t nOffsetY) const override;
};
