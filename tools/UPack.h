// `tutorvane-tool pack`: a self-contained tutorial, a copy of the player with
// a movie appended after the sentinel at a 4-aligned offset, as the player
// looks for it in its own file.
#pragma once

#include <cstdint>
#include <string>

struct TPackOptions {
  std::string Movie;   // a movie file, or a program with a movie appended
  std::string Output;  // the program to write
  std::string Player;  // empty: the tutorvane beside this tool
};

// The player program beside the running tool.
std::string PlayerBesideTool();

// Whether two `info` descriptions describe the same movie, leaving aside
// where its packed data lies in its file and the file's size (DataSize,
// PosData*, DataInMemory), which differ between a movie and its copy
// appended to a program.
bool SameMovieInfo(const std::string& sInfoA, const std::string& sInfoB);

// Where the movie stream starts in a file: 0 for a movie of its own, the
// signature's offset for a program with a movie appended, -1 for neither.
int64_t MovieStreamStart(const std::string& file);

// The `info` description of a movie that loads completely and has slides, as
// a package must hold it; "" with why set ("not a playable movie (...)", "the
// file ends inside the movie's data", the loader's reason) otherwise.
std::string PackableMovieInfo(const std::string& file, std::string& why);

// Runs the command: 0, or 1 with one line on stderr naming the file and why.
int RunPack(const TPackOptions& options);
