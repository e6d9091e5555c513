// The movie source format: one JSON file describing a whole movie, with the
// pictures, sounds and clips beside it (docs/movie-source.md). `build` turns
// it into a movie through the movie writer.
#pragma once

#include <string>

#include "tools/UCheck.h"

namespace tvsrc {

// A fault of a source: where in the JSON it is ("slides[3].objects[2].image",
// empty for the file as a whole) and what is wrong.
struct TSourceError {
  std::string Path;
  std::string Message;
};

// Writes the movie that the source file describes to sOutput. The movie is
// streamed into a temporary file beside sOutput and renamed at the end, so
// that on any error nothing is written. Throws TSourceError for a fault of
// the source and std::runtime_error when the movie cannot be written.
void BuildMovie(const std::string& sSource, const std::string& sOutput);

// Builds the movie of the source in memory, for `check`: its bytes and the
// names the source gives to slides and objects, by their JSON paths. False
// with the fault, "JSON-PATH: what is wrong", as build reports it.
bool BuildSourceInMemory(const std::string& sSource, TCheckSource& out, std::string& why);

// `tutorvane-tool build`: 0, or 1 with one line on stderr naming the source
// file, the JSON path and what is wrong.
int RunBuild(const std::string& sSource, const std::string& sOutput);

}  // namespace tvsrc
