// Loading a movie the way the player does, and describing it as JSON.
#pragma once

#include <memory>
#include <string>

#include "loader/UMovieLoader.h"
#include "model/UMovie.h"
#include "player/UPlayer.h"
#include "skin/UPSPanel.h"

// What a receiver of the loader's items ends up holding.
struct TLoadedMovie {
  std::unique_ptr<TPlayer> Player = std::make_unique<TPlayer>();
  std::unique_ptr<TMovie> Movie;
  std::unique_ptr<TPSPanel> Panel;
  std::unique_ptr<TMovieLoader> Loader;

  ~TLoadedMovie() {
    // The model first, then the loader that reads blocks for it.
    Movie.reset();
    Panel.reset();
    Loader.reset();
  }
};

// Loads a movie file or an executable with a movie appended: a file that
// starts with the signature is a movie of its own; otherwise an appended
// movie is searched for, and failing that the file is read as a movie (the
// loader then reports a bad signature). Loader exceptions pass through.
// The movie's decoded pictures share a budget of nnPictureBudget bytes.
std::unique_ptr<TLoadedMovie> LoadMovieFile(const std::string& sFileName,
                                            uint64_t nnPictureBudget = kPictureBudgetBytes);

// Called inside a catch (...) around loading a movie: the reason, in the one
// line every command says it in. Exceptions of other kinds pass on.
std::string WhyLoadingFailed();

// The description printed by `tutorvane-tool info`.
std::string MovieInfoJson(const TLoadedMovie& loaded);
