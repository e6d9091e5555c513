// The movie source format: one JSON file describing a whole movie, with the
// pictures, sounds and clips beside it (docs/movie-source.md). `build` turns
// it into a movie through the movie writer.
#pragma once

#include <iosfwd>
#include <string>

#include "tools/UCheck.h"

namespace tvsrc {

// A fault of a source: where in the JSON it is ("slides[3].objects[2].image",
// empty for the file as a whole) and what is wrong.
struct TSourceError {
  std::string Path;
  std::string Message;
};

// How a build treats the files a source names.
struct TBuildOptions {
  // Pictures, sounds and clips from outside the source's folder (by an
  // absolute name, a name going up out of it, or a link leading out) are
  // refused; else each is warned about once.
  bool Confine = false;
  // Where those warnings go, one line each; none when null.
  std::ostream* Warnings = nullptr;
};

// Writes the movie that the source file ("-": the standard input, its files
// named from the current folder) describes to sOutput. The movie is
// streamed into a temporary file beside sOutput and renamed at the end, so
// that on any error nothing is written. Throws TSourceError for a fault of
// the source and std::runtime_error when the movie cannot be written.
void BuildMovie(const std::string& sSource, const std::string& sOutput, const TBuildOptions& options = {});

// Builds the movie of the source in memory, for `check`: its bytes and the
// names the source gives to slides and objects, by their JSON paths. False
// with the fault, "JSON-PATH: what is wrong", as build reports it.
bool BuildSourceInMemory(const std::string& sSource, TCheckSource& out, std::string& why);

// `tutorvane-tool build`: 0, or 1 with one line on stderr naming the source
// file, the JSON path and what is wrong. Warnings, one line each, go to stderr
// too; bConfine refuses files from outside the source's folder.
int RunBuild(const std::string& sSource, const std::string& sOutput, bool bConfine = false);

}  // namespace tvsrc
