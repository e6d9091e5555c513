// What the window shows of the session the host keeps: the offer to continue
// a movie left before its end (a bar above the movie, the window growing to
// hold it), the results of a scored movie at its end (a window of their own
// beside the player's), and the --results file written when the movie is
// left. The window lays the bar out and passes on the host's notices.
#pragma once

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <string>

#include "player/UPlayer.h"

class QWidget;
class TPlayerHost;
class TResultsDialog;
class TResumeBar;

class TSessionView {
 public:
  // rWindow is the player's window; onLayout is called when the bar comes or goes.
  TSessionView(QWidget& rWindow, std::string sResultsFile, std::function<void()> onLayout);
  ~TSessionView();
  TSessionView(const TSessionView&) = delete;
  TSessionView& operator=(const TSessionView&) = delete;

  // A movie started in rHost: its offer to continue shows, if it has one.
  void MovieStarted(TPlayerHost& rHost);
  // The host's offer to continue, when it has one (at start, or when the
  // movie's key was worked out later): the bar above the movie.
  void ShowOffer();
  // A notice of the host: a warning for the learner joins the bar of notes;
  // at the end of the movie the offer goes and a scored movie's results show.
  void Notice(const TPlayerNotice& notice);
  // The learner leaves the movie (the window closes or another movie opens):
  // the host keeps the place, the results file is written (once: it speaks
  // of the movie named at start), the bar and the results window go.
  // With bAgain the learner tries the movie again in this window: the file
  // is written when the last try is left, with the number of tries.
  void MovieLeft(bool bAgain = false);
  // Called when the learner asks the results window for another try (after
  // the click, from the event loop).
  std::function<void()> OnTryAgain;
  int32_t Tries() const { return FnTries; }
  // True when the results file could not be written.
  bool ResultsFailed() const { return FbResultsFailed; }

  // The bars' room above the movie at a width (0 without an offer or a
  // note), the narrowest they can be, and their place: the notes on what
  // cannot play above the offer.
  int32_t BarHeight(int32_t nWidth) const;
  int32_t BarMinimumWidth() const;
  void PlaceBar(const QRect& rc);
  // The bars over anything else in the window (the movie's text fields).
  void RaiseBars();

 private:
  void ShowResults();
  void CloseOffer();
  void CloseNotes();
  void CloseBar(TResumeBar*& rBar);
  // One line more in the bar of notes (made when there is none): the note
  // with a capital and a full stop.
  void AddNote(const std::string& sNote);

  QWidget& FrWindow;
  std::string FsResultsFile;
  std::function<void()> FOnLayout;
  TPlayerHost* FrHost = nullptr;  // the movie's host while it plays
  bool FbResultsFailed = false;
  int32_t FnTries = 1;  // sessions with the movie in this window, this one included
  QPointer<TResultsDialog> FrResultsDialog;
  TResumeBar* FrResumeBar = nullptr;
  TResumeBar* FrNotesBar = nullptr;  // what the host says cannot play
  QStringList FNoteLines;            // the bar's lines
};
