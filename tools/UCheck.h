// `tutorvane-tool check`: a lint for authors. It loads a movie as the player
// does and lists what would go wrong when a learner plays it.
#pragma once

#include <string>
#include <vector>

struct TLoadedMovie;

struct TCheckFinding {
  enum class TLevel { Error, Warning };
  TLevel Level = TLevel::Warning;
  std::string Kind;   // a stable name of the flaw, e.g. "goto-past-end"
  std::string What;   // one sentence for the author
  std::string Where;  // the item, as the source format's JSON path: "slides[2].objects[0]", "movie"
};

// Every finding of a loaded movie, in the order of the movie's items.
std::vector<TCheckFinding> CheckMovie(const TLoadedMovie& loaded);

// {"findings": [{"level": ..., "kind": ..., "what": ..., "where": ...}, ...]}
std::string CheckFindingsJson(const std::vector<TCheckFinding>& findings);
// One line a finding ("error: slides[2]: ..."), then a count.
std::string CheckFindingsText(const std::vector<TCheckFinding>& findings);

// Runs the command: 0 no error-level finding, 3 some, 1 the movie cannot be
// loaded (with one line on stderr).
int RunCheck(const std::string& sMovie, bool bJson);
