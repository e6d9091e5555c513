// Where learners left movies before their end, kept in the user's settings
// ($XDG_CONFIG_HOME/tutorvane/resume.json, else ~/.config/...), so that the
// player can offer to continue there. A movie is known by its bytes (the
// SHA-256 of its file): a changed file is another movie and starts afresh.
// Nothing is ever written into a movie.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "player/USession.h"

class QJsonObject;

// Places are kept by the movie's key (player/UMovieKey.h).
class TResumeStore {
 public:
  // The places of this many movies are kept; the oldest go first.
  static constexpr int kMaxMovies = 100;
  // At most this many answers of one movie are kept.
  static constexpr int kMaxAnswers = 10000;
  // Times kept (time spent, each answer's time) stop at a century of play:
  // more is damage, and the session adds its own time to them.
  static constexpr int64_t kMaxTimeMs = int64_t(100) * 366 * 24 * 3600 * 1000;

  explicit TResumeStore(std::string sFile = DefaultFile());
  // The settings file under XDG_CONFIG_HOME (or ~/.config when it is unset).
  static std::string DefaultFile();
  const std::string& File() const { return FsFile; }

  // The place a movie was left at, if it was.
  std::optional<TSessionPlace> Find(const std::string& sKey) const;
  // False with the reason when the settings cannot be written.
  bool Remember(const std::string& sKey, const TSessionPlace& place, std::string& sError);
  bool Forget(const std::string& sKey, std::string& sError);
  // Why the settings file was not read by the last Find (it is no regular
  // file, or far too large); empty when it was. Such a file is never
  // replaced: places are then neither offered nor kept.
  const std::string& Refused() const { return FsRefused; }

 private:
  // Reads the settings under the lock, lets change alter them and writes
  // them back when it says they changed.
  bool Change(const std::function<bool(QJsonObject&)>& change, std::string& sError) const;

  std::string FsFile;
  mutable std::string FsRefused;
};
