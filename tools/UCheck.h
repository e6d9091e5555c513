// `tutorvane-tool check`: a lint for authors. It loads a movie as the player
// does and lists what would go wrong when a learner plays it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct TLoadedMovie;

struct TCheckFinding {
  enum class TLevel { Error, Warning };
  TLevel Level = TLevel::Warning;
  std::string Kind;   // a stable name of the flaw, e.g. "goto-past-end"
  std::string What;   // one sentence for the author
  std::string Where;  // the item, as the source format's JSON path: "slides[2].objects[0]", "movie"
  std::string File;   // the file checked, when several are; empty otherwise
};

// Every finding of a loaded movie, in the order of the movie's items.
std::vector<TCheckFinding> CheckMovie(const TLoadedMovie& loaded);

// {"findings": [{"level": ..., "kind": ..., "what": ..., "where": ...}, ...]};
// a finding with a file starts with "file".
std::string CheckFindingsJson(const std::vector<TCheckFinding>& findings);
// One line a finding ("error: slides[2]: ..."), then a count. A finding with
// a file starts with it ("movie.udm: error: ..."); with nFiles above 0 the
// count says how many files were checked.
std::string CheckFindingsText(const std::vector<TCheckFinding>& findings, size_t nFiles = 0);

// A source JSON built in memory: the movie's bytes and the names the source
// gives to its items, by their JSON path ("slides[1].objects[0]" -> "open").
struct TCheckSource {
  std::vector<uint8_t> Movie;
  std::map<std::string, std::string> Names;
};
// Builds a source for checking; false with one line saying where and why.
using TCheckSourceBuilder = std::function<bool(const std::string& sSource, TCheckSource& out, std::string& why)>;

struct TCheckOptions {
  // Movies (a .udm stream, or a program with a movie appended), source
  // JSON files (named *.json) and folders, whose *.udm and *.json files are
  // checked in the order of their names.
  std::vector<std::string> Inputs;
  bool Json = false;
  TCheckSourceBuilder BuildSource;  // without it a source cannot be checked
};

// Runs the command: 1 when any file cannot be used (one line on stderr for
// each), else 3 when any finding is an error, else 0. With one file given
// the output names no file; with several, or a folder, every finding does.
int RunCheck(const TCheckOptions& options);
