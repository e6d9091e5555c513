#include "player/USession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/UFileWrite.h"
#include "common/UGlobal.h"
#include "model/UMovie.h"

namespace {

uint64_t StopObjectKey(int32_t nSlide, uint32_t nELH) { return uint64_t(uint32_t(nSlide)) << 32 | nELH; }

}  // namespace

bool TSession::Credit(const TSessionAnswer& a) {
  // An answer kept before answers named their slide (slide -1) is the stop
  // object of that handle on whichever slide: it and an answer naming its
  // slide count once together.
  if (a.Slide < 0) {
    if (FCreditedHandles.count(a.Handle)) return false;
    FCreditedHandles.insert(a.Handle);
    FCredited.insert(StopObjectKey(-1, a.Handle));
    return true;
  }
  if (FCredited.count(StopObjectKey(-1, a.Handle)) || !FCredited.insert(StopObjectKey(a.Slide, a.Handle)).second)
    return false;
  FCreditedHandles.insert(a.Handle);
  return true;
}

int32_t TSessionPlace::Score() const {
  int64_t sum = 0;
  for (const TSessionAnswer& a : Answers) sum += a.Points;
  return ClampToInt32(sum);
}

void TSession::Begin(int64_t nnNowMs) {
  FnnStartMs = nnNowMs;
  FnnEndedMs = -1;
}

void TSession::Restore(const TSessionPlace& place) {
  // The earlier sitting comes first; anything answered since follows it.
  std::vector<TSessionAnswer> answers = place.Answers;
  const int64_t shift = std::max<int64_t>(0, place.TimeSpentMs);
  for (TSessionAnswer a : FAnswers) {
    a.T += shift;
    answers.push_back(a);
  }
  FAnswers.clear();
  FCredited.clear();
  FCreditedHandles.clear();
  FnScore = 0;
  FnnTimeBeforeMs += shift;
  // Credit is worked out again, so that a stop object answered in both
  // sittings still counts once.
  for (TSessionAnswer& a : answers) {
    const bool bFirstRight = a.Correct && Credit(a);
    if (!bFirstRight) a.Points = 0;
    FnScore = ClampToInt32(int64_t(FnScore) + a.Points);
  }
  FAnswers = std::move(answers);
  FnFurthestSlide = std::max(FnFurthestSlide, place.IndexSlide);
}

void TSession::Answer(int32_t nIndexSlide, uint32_t nELH, bool bCorrect, int32_t nWeight, int64_t nnNowMs) {
  TSessionAnswer a{nELH, bCorrect, TimeAt(nnNowMs), 0, nIndexSlide};
  if (bCorrect && Credit(a)) {
    a.Points = nWeight;
    FnScore = ClampToInt32(int64_t(FnScore) + nWeight);
  }
  FAnswers.push_back(a);
}

void TSession::MovieEnded(int64_t nnNowMs) { FnnEndedMs = nnNowMs; }

void TSession::SlideStarted(int32_t nIndex) { FnFurthestSlide = std::max(FnFurthestSlide, nIndex); }

int64_t TSession::TimeAt(int64_t nnNowMs) const { return FnnTimeBeforeMs + std::max<int64_t>(0, nnNowMs - FnnStartMs); }

TSessionPlace TSession::PlaceAt(int32_t nIndexSlide, int64_t nnNowMs) const {
  return TSessionPlace{nIndexSlide, FAnswers, TimeAt(nnNowMs)};
}

std::optional<bool> SessionPassed(const TMovie* rMovie, int32_t nScore) {
  if (!rMovie || rMovie->ScoringType() == 0) return std::nullopt;
  return nScore >= rMovie->ScoringWeightSuccess();
}

std::string FormatDuration(int64_t nnMs) {
  const int64_t s = std::max<int64_t>(0, nnMs) / 1000;
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

namespace {

const std::string& Or(const std::string& sText, const std::string& sDefault) {
  return sText.empty() ? sDefault : sText;
}

// "Score" and "5 / 5" as "Score: 5 / 5"; a label that ends in a colon keeps its own.
std::string Labelled(std::string sLabel, const std::string& sValue) {
  while (!sLabel.empty() && sLabel.back() == ' ') sLabel.pop_back();
  return sLabel + (!sLabel.empty() && sLabel.back() == ':' ? " " : ": ") + sValue;
}

}  // namespace

std::string TResultsText::Body() const {
  std::string text = Heading + "\n" + Score + "\n";
  if (!Verdict.empty()) text += Verdict + "\n";
  return text + TimeSpent + "\n";
}

TResultsText ResultsText(const TMovie& movie, int32_t nScore, int64_t nnTimeSpentMs) {
  static const std::string kTitle = "Results", kButton = "Close", kTestResult = "Test result", kPassed = "Passed",
                           kFailed = "Failed", kScore = "Score", kTimeSpent = "Total time spent";
  TResultsText t;
  t.Title = Or(movie.StrScoringTitle, kTitle);
  t.Button = Or(movie.StrScoringButton, kButton);
  t.Heading = Or(movie.StrScoringTestResult, kTestResult);
  std::string score = std::to_string(nScore);
  if (movie.ScoringWeightTotal() > 0) score += " / " + std::to_string(movie.ScoringWeightTotal());
  t.Score = Labelled(Or(movie.StrScoringScore, kScore), score);
  if (const std::optional<bool> passed = SessionPassed(&movie, nScore))
    t.Verdict = *passed ? Or(movie.StrScoringPassed, kPassed) : Or(movie.StrScoringFailed, kFailed);
  t.TimeSpent = Labelled(Or(movie.StrScoringTotalTimeSpent, kTimeSpent), FormatDuration(nnTimeSpentMs));
  return t;
}

std::string ResumeOfferText(const TSessionPlace& place, uint32_t nSlidesTotal) {
  std::string text = "You left this tutorial on slide " + std::to_string(place.IndexSlide + 1);
  if (nSlidesTotal > 0) text += " of " + std::to_string(nSlidesTotal);
  if (!place.Answers.empty()) text += ", with a score of " + std::to_string(place.Score());
  return text + ".";
}

std::string ResumeAcceptText(const TSessionPlace& place) {
  return "Continue on slide " + std::to_string(place.IndexSlide + 1);
}

std::string ResultsJson(const TSession& session, const TResultsFacts& facts) {
  QJsonObject o;
  o["movie"] = QString::fromStdString(facts.MovieFile);
  o["sha256"] = facts.MovieSha256.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(facts.MovieSha256));
  const TMovie* movie = facts.Movie;
  o["slides_total"] = movie ? qint64(movie->SlidesTotal()) : 0;
  o["scoring_type"] = movie ? qint64(movie->ScoringType()) : 0;
  o["score"] = session.Score();
  o["score_total"] = movie ? movie->ScoringWeightTotal() : 0;
  o["score_to_pass"] = movie ? movie->ScoringWeightSuccess() : 0;
  const std::optional<bool> passed = SessionPassed(movie, session.Score());
  o["passed"] = passed ? QJsonValue(*passed) : QJsonValue();
  o["finished"] = session.Ended();
  o["left"] = facts.Left;
  o["slide"] = facts.IndexSlide;
  o["furthest_slide"] = session.FurthestSlide();
  // Times in ms of the platform clock: virtual time in render, time since
  // the window opened in the player. time_spent counts earlier sittings too.
  o["start"] = qint64(session.StartMs());
  o["end"] = qint64(facts.NowMs);
  o["time_spent"] = qint64(session.TimeAt(facts.NowMs));
  o["time_spent_before"] = qint64(session.TimeSpentBeforeMs());
  o["answers"] = AnswersJson(session.Answers());
  return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

bool ProbeWritable(const std::string& sFile, std::string& sError) {
  if (sFile == "-") return true;
  return tvfile::ProbeWritable(sFile, tvfile::ELink::Follow, sError);
}

bool WriteWholeFile(const std::string& sFile, const std::string& sText, std::string& sError) {
  if (sFile == "-") {
    if (tvfile::WriteAll(STDOUT_FILENO, sText.data(), sText.size())) return true;
    sError = std::strerror(errno);
    return false;
  }
  return tvfile::WriteWholeFile(sFile, sText.data(), sText.size(), tvfile::ELink::Follow, sError);
}

QJsonArray AnswersJson(const std::vector<TSessionAnswer>& answers, size_t nMost) {
  QJsonArray out;
  for (size_t i = 0; i < answers.size() && i < nMost; ++i) {
    const TSessionAnswer& a = answers[i];
    QJsonObject j;
    j["slide"] = a.Slide >= 0 ? QJsonValue(a.Slide) : QJsonValue();
    j["handle"] = qint64(a.Handle);
    j["correct"] = a.Correct;
    j["t"] = qint64(a.T);
    j["points"] = a.Points;
    out.append(j);
  }
  return out;
}
