#include "app/USessionView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "app/UResultsDialog.h"
#include "app/UResumeBar.h"
#include "common/UTextEscape.h"
#include "model/UMovie.h"
#include "player/UPlayerHost.h"
#include "player/USession.h"

TSessionView::TSessionView(QWidget& rWindow, std::string sResultsFile, std::function<void()> onLayout)
    : FrWindow(rWindow), FsResultsFile(std::move(sResultsFile)), FOnLayout(std::move(onLayout)) {}

TSessionView::~TSessionView() {
  delete FrResumeBar;
  delete FrNotesBar;
}

void TSessionView::MovieStarted(TPlayerHost& rHost) {
  FrHost = &rHost;
  for (const std::string& note : rHost.StartNotes()) {
    std::fprintf(stderr, "tutorvane: warning: %s: %s\n", EscapeForTerminal(rHost.MovieFile()).c_str(),
                 EscapeForTerminal(note).c_str());
    AddNote(note);
  }
  ShowOffer();
}

void TSessionView::ShowOffer() {
  if (!FrHost || !FrHost->ResumeOffer() || FrResumeBar) return;
  TPlayerHost& rHost = *FrHost;
  const TSessionPlace& place = *rHost.ResumeOffer();
  const TMovie* movie = rHost.Player().Movie();
  FrResumeBar = new TResumeBar(&FrWindow,
                               QString::fromStdString(ResumeOfferText(place, movie ? movie->SlidesTotal() : 0)),
                               QString::fromStdString(ResumeAcceptText(place)));
  FrResumeBar->OnAccept = [this] {
    if (FrHost) FrHost->AcceptResume();
    CloseOffer();
  };
  FrResumeBar->OnDecline = [this] {
    if (FrHost) FrHost->DeclineResume();
    CloseOffer();
  };
  FrResumeBar->show();
  if (FOnLayout) FOnLayout();
}

void TSessionView::AddNote(const std::string& sNote) {
  if (sNote.empty()) return;
  QString line = QString::fromStdString(sNote);
  line[0] = line[0].toUpper();
  FNoteLines << line + QLatin1Char('.');
  const QString text = FNoteLines.join(QLatin1Char('\n'));
  if (FrNotesBar) {
    if (auto* label = FrNotesBar->findChild<QLabel*>()) label->setText(text);
  } else {
    FrNotesBar = new TResumeBar(&FrWindow, text, QString());
    FrNotesBar->setObjectName(QStringLiteral("NotesBar"));
    FrNotesBar->OnDecline = [this] { CloseNotes(); };
    FrNotesBar->show();
  }
  if (FOnLayout) FOnLayout();
}

void TSessionView::Notice(const TPlayerNotice& notice) {
  // What the learner must know of the movie as it plays joins the notes
  // said at its start.
  if (notice.Type == TPlayerNotice::Kind::Warning && notice.ForLearner) AddNote(notice.Text);
  if (notice.Type != TPlayerNotice::Kind::End) return;
  // After the engine's step: the host has taken the offer back by then.
  QTimer::singleShot(0, &FrWindow, [this] {
    if (!FrHost) return;
    if (!FrHost->ResumeOffer()) CloseOffer();
    const TMovie* movie = FrHost->Player().Movie();
    if (movie && movie->ScoringType() != 0) ShowResults();
  });
}

void TSessionView::ShowResults() {
  if (!FrResultsDialog) FrResultsDialog = new TResultsDialog(&FrWindow);
  const TMovie* movie = FrHost->Player().Movie();
  const int32_t passMark = movie && movie->ScoringType() != 0 ? movie->ScoringWeightSuccess() : -1;
  FrResultsDialog->SetResults(FrHost->SessionResultsText(), passMark, StopResults(FrHost->Session().Answers()));
  FrResultsDialog->OnTryAgain = [this] {
    QTimer::singleShot(0, &FrWindow, [this] {
      if (OnTryAgain) OnTryAgain();
    });
  };
  FrResultsDialog->ShowBeside(FrWindow);
}

void TSessionView::MovieLeft(bool bAgain) {
  if (!FrHost) return;
  FrHost->CloseQuery();
  if (bAgain) {
    ++FnTries;
  } else if (!FsResultsFile.empty()) {
    std::string error;
    // The host's session, with how many tries the learner took.
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(FrHost->SessionResultsJson())).object();
    o["tries"] = FnTries;
    const std::string json = QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
    if (!WriteWholeFile(FsResultsFile, json, error)) {
      std::fprintf(stderr, "tutorvane: %s: cannot write the results: %s\n", EscapeForTerminal(FsResultsFile).c_str(),
                   EscapeForTerminal(error).c_str());
      FbResultsFailed = true;
    }
    FsResultsFile.clear();
  }
  FrHost = nullptr;
  CloseOffer();
  CloseNotes();
  if (FrResultsDialog) FrResultsDialog->close();
}

void TSessionView::CloseBar(TResumeBar*& rBar) {
  if (!rBar) return;
  rBar->hide();
  rBar->deleteLater();
  rBar = nullptr;
  // Keys come back to the window, never to a button that is going.
  FrWindow.setFocus();
  if (FOnLayout) FOnLayout();
}

void TSessionView::CloseOffer() { CloseBar(FrResumeBar); }

void TSessionView::CloseNotes() {
  FNoteLines.clear();
  CloseBar(FrNotesBar);
}

int32_t TSessionView::BarHeight(int32_t nWidth) const {
  const int32_t w = std::max(nWidth, BarMinimumWidth());
  return (FrNotesBar ? FrNotesBar->HeightFor(w) : 0) + (FrResumeBar ? FrResumeBar->HeightFor(w) : 0);
}

int32_t TSessionView::BarMinimumWidth() const {
  return std::max(FrNotesBar ? FrNotesBar->minimumSizeHint().width() : 0,
                  FrResumeBar ? FrResumeBar->minimumSizeHint().width() : 0);
}

void TSessionView::PlaceBar(const QRect& rc) {
  const int32_t notes = FrNotesBar ? FrNotesBar->HeightFor(rc.width()) : 0;
  if (FrNotesBar) FrNotesBar->setGeometry(rc.left(), rc.top(), rc.width(), notes);
  if (FrResumeBar) FrResumeBar->setGeometry(rc.left(), rc.top() + notes, rc.width(), rc.height() - notes);
}

void TSessionView::RaiseBars() {
  if (FrNotesBar) FrNotesBar->raise();
  if (FrResumeBar) FrResumeBar->raise();
}
