// What a learner did in one session with a movie: every answer with the
// moment it was given, the session's score and the time spent. The host keeps
// it for both front ends. The player's raw score restarts whenever play
// pauses or continues; the session's score does not: it counts each stop
// object's first right answer once, however often it is answered again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class TMovie;

struct TSessionAnswer {
  uint32_t Handle = 0;  // the stop object answered (a quiz's button for a quiz)
  bool Correct = false;
  int64_t T = 0;        // session time in ms when it was given
  int32_t Points = 0;   // what it added to the session's score
  // The slide it lies on (0-based): handles are numbered per slide, so a
  // stop object is its slide and its handle. -1 in places stored before
  // answers named their slide.
  int32_t Slide = -1;
  bool operator==(const TSessionAnswer&) const = default;
};

// Where a learner left a movie, to continue there later.
struct TSessionPlace {
  int32_t IndexSlide = 0;  // 0-based
  std::vector<TSessionAnswer> Answers;
  int64_t TimeSpentMs = 0;
  int32_t Score() const;
};

class TSession {
 public:
  // Play starts; times are the platform clock's milliseconds.
  void Begin(int64_t nnNowMs);
  // Continues an earlier sitting: its answers, score and time come first.
  void Restore(const TSessionPlace& place);
  // A stop object of slide nIndexSlide was answered; nWeight is what a right
  // answer of it is worth.
  void Answer(int32_t nIndexSlide, uint32_t nELH, bool bCorrect, int32_t nWeight, int64_t nnNowMs);
  // The movie reached its end (the pause after its last slide).
  void MovieEnded(int64_t nnNowMs);
  void SlideStarted(int32_t nIndex);

  // Session time at a moment of the platform clock: the time of the earlier
  // sittings plus the time since play started.
  int64_t TimeAt(int64_t nnNowMs) const;
  int64_t StartMs() const { return FnnStartMs; }
  int64_t EndedMs() const { return FnnEndedMs; }
  bool Ended() const { return FnnEndedMs >= 0; }
  int32_t Score() const { return FnScore; }
  const std::vector<TSessionAnswer>& Answers() const { return FAnswers; }
  int64_t TimeSpentBeforeMs() const { return FnnTimeBeforeMs; }
  int32_t FurthestSlide() const { return FnFurthestSlide; }
  // Where a learner who leaves at nnNowMs on slide nIndexSlide left.
  TSessionPlace PlaceAt(int32_t nIndexSlide, int64_t nnNowMs) const;

 private:
  int64_t FnnStartMs = 0;
  int64_t FnnEndedMs = -1;
  int64_t FnnTimeBeforeMs = 0;
  int32_t FnScore = 0;
  int32_t FnFurthestSlide = -1;
  std::vector<TSessionAnswer> FAnswers;
  // Stop objects (slide and handle) whose right answer has counted.
  std::unordered_set<uint64_t> FCredited;
  std::unordered_set<uint32_t> FCreditedHandles;  // on any slide
  // Whether a right answer is its stop object's first, noting it.
  bool Credit(const TSessionAnswer& a);
};

// Passed or failed: the score reaches the movie's ScoringWeightSuccess.
// Nothing when the movie does not score (ScoringType 0) or there is none.
std::optional<bool> SessionPassed(const TMovie* rMovie, int32_t nScore);

// A duration as m:ss, or h:mm:ss from an hour on.
std::string FormatDuration(int64_t nnMs);

// The results as the window shows them, in the movie's own scoring texts
// (English ones where the movie leaves a text empty).
struct TResultsText {
  std::string Title;      // the dialog's caption
  std::string Heading;    // the test result
  std::string Score;      // score against ScoringWeightTotal
  std::string Verdict;    // passed or failed
  std::string TimeSpent;  // total time spent
  std::string Button;     // the button that closes the dialog
  // Heading, score, verdict and time, one a line.
  std::string Body() const;
};
TResultsText ResultsText(const TMovie& movie, int32_t nScore, int64_t nnTimeSpentMs);

// What the player offers to a learner who comes back to a movie left before its end.
std::string ResumeOfferText(const TSessionPlace& place, uint32_t nSlidesTotal);
std::string ResumeAcceptText(const TSessionPlace& place);

// The session as JSON for a script or a learning system: the movie, its
// scoring, the times, the slides reached and every answer.
struct TResultsFacts {
  std::string MovieFile;
  std::string MovieSha256;     // empty when the file could not be read
  const TMovie* Movie = nullptr;
  int32_t IndexSlide = -1;     // the slide shown when the session was written (0-based)
  int64_t NowMs = 0;           // the platform clock then (or when the movie ended)
  bool Left = false;           // the learner closed the movie
};
std::string ResultsJson(const TSession& session, const TResultsFacts& facts);

// Answers as the results file and the resume settings both write them:
// {"slide", "handle", "correct", "t", "points"}, at most nMost of them.
class QJsonArray;
QJsonArray AnswersJson(const std::vector<TSessionAnswer>& answers, size_t nMost = SIZE_MAX);

// Whether a results file can be written, without leaving one behind (nor
// opening a FIFO); false with the reason otherwise. "-" is stdout.
bool ProbeWritable(const std::string& sFile, std::string& sError);
// Writes a results file whole: "-" is stdout; a regular file (or one a
// symlink leads to) is replaced only when the new one is complete and on
// disk; a device, terminal or pipe is written into, never replaced; a FIFO
// nothing reads is refused at once. False with the reason otherwise.
bool WriteWholeFile(const std::string& sFile, const std::string& sText, std::string& sError);
