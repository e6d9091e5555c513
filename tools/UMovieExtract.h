// Taking a movie apart into its source: the JSON of docs/movie-source.md and
// the media files beside it, such that `build` gives the movie back.
#pragma once

#include <string>

namespace tvsrc {

// Loads the movie as the player does and writes sFolder/movie.json and its
// media. Every file name is made here (the movie names none), so nothing is
// written outside sFolder. The loader's warnings go to stderr. Throws
// std::runtime_error when a file cannot be written, and the loader's errors
// when the movie cannot be read.
void ExtractMovie(const std::string& sMovie, const std::string& sFolder);

// `tutorvane-tool extract`: 0, or 1 with one line on stderr.
int RunExtract(const std::string& sMovie, const std::string& sFolder);

}  // namespace tvsrc
