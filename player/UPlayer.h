// The player engine. It owns the movie and everything that plays it.
#pragma once

#include "model/UBaseItem.h"

class TMovieLoader;

class TPlayer : public TPlayerCore {
 public:
  TPlayer() = default;
  ~TPlayer() override = default;

  // The loader that reads blocks left in the movie file; not owned.
  TMovieLoader* MovieLoader() const { return FrMovieLoader; }
  void SetMovieLoader(TMovieLoader* rLoader) { FrMovieLoader = rLoader; }

 private:
  TMovieLoader* FrMovieLoader = nullptr;
};
