// Draws the pictures of the demo tutorial: seven screens of "Inkwell Writer",
// a made-up text editor, and the notes, balloons, messages, buttons and quiz
// parts laid over them, as PNG files named as demo/movie.json names them.
// The movie itself is described by demo/movie.json (the source format of
// docs/movie-source.md) with the sounds of demo/sounds, and written by
// `tutorvane-tool build`. The screens are drawn in code (demo/UDemoScreens.cpp)
// so that their text stays sharp and easy to change.
//
//   tv-make-demo FOLDER
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "demo/UDemoScreens.h"

namespace {

using tvdemo::TEditorState;
using tvdemo::TNoteTone;

const QString kReportName = "Quarterly report.txt";

class TDrawer {
 public:
  explicit TDrawer(std::string dir) : FsDir(std::move(dir)) {}
  void Png(const std::string& name, const QImage& image) const {
    const std::string path = FsDir + "/" + name + ".png";
    if (!image.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("cannot write " + path);
  }
  void Draw() const;

 private:
  std::string FsDir;
};

void TDrawer::Draw() const {
  Png("pointer", tvdemo::DrawPointer());
  Png("logo", tvdemo::DrawLogo());

  // 1. The report is written but has no name yet; the learner opens the File menu.
  Png("screen-1", tvdemo::DrawScreen(TEditorState{}));
  Png("intro-note", tvdemo::DrawNote("In this tutorial you save a new report under a name of your choice, in your "
                                     "Documents folder. You will try each step yourself.",
                                     250)
                        .Image);
  Png("save-tooltip", tvdemo::DrawTooltip("Save (Ctrl+S)"));
  Png("file-menu-balloon", tvdemo::DrawBalloon("Click File to open the File menu.", 240, QPoint(6, -44)).Image);
  Png("file-menu-right", tvdemo::DrawNote("Right! The File menu opens.", 230, TNoteTone::Right).Image);
  Png("file-menu-wrong-1",
      tvdemo::DrawNote("Not quite — click the File menu, at the left end of the menu bar.", 230, TNoteTone::Wrong)
          .Image);
  Png("file-menu-wrong-2",
      tvdemo::DrawNote("Not quite — click the word File in the upper left corner.", 230, TNoteTone::Wrong).Image);

  // 2. The File menu is open; the pointer goes to Save As.
  {
    TEditorState screen;
    screen.FileMenuOpen = true;
    Png("screen-2", tvdemo::DrawScreen(screen));
  }
  Png("save-as-note",
      tvdemo::DrawNote("Save As… lets you choose the file's name and the folder to keep it in.", 220).Image);

  // 3. The Save As dialog; the learner types the name.
  {
    TEditorState screen;
    screen.SaveDialog = true;
    Png("screen-3", tvdemo::DrawScreen(screen));
  }
  Png("name-balloon", tvdemo::DrawBalloon("Type Quarterly report as the report's name and press Enter. The dialog "
                                          "already shows your Documents folder.",
                                          300, QPoint(40, 76))
                          .Image);
  Png("name-right", tvdemo::DrawNote("Right! That is the report's new name.", 250, TNoteTone::Right).Image);
  Png("name-wrong",
      tvdemo::DrawNote("Not quite — type Quarterly report, then press Enter.", 250, TNoteTone::Wrong).Image);

  // 4. The name is in; the pointer clicks Save.
  {
    TEditorState screen;
    screen.SaveDialog = true;
    screen.TypedName = "Quarterly report";  // the editor adds ".txt"
    screen.NameCaret = true;
    Png("screen-4", tvdemo::DrawScreen(screen));
  }
  Png("save-note",
      tvdemo::DrawNote("Click Save. The report is written to Documents as “Quarterly report.txt”.", 220).Image);

  // 5. Saved: the title bar and the status bar show the new name.
  {
    TEditorState screen;
    screen.DocumentName = kReportName;
    screen.Modified = false;
    screen.StatusText = "Saved to Documents/" + kReportName;
    Png("screen-5", tvdemo::DrawScreen(screen));
  }
  Png("done-balloon", tvdemo::DrawBalloon("Done! The title bar now shows the report's name, and the status bar "
                                          "confirms where it was saved.",
                                          380, QPoint(-40, 80))
                          .Image);
  Png("continue-button", tvdemo::DrawTutorialButton("Continue", QSize(124, 38)));

  // 6. A change after saving: the learner saves it with Ctrl+S.
  {
    TEditorState screen;
    screen.DocumentName = kReportName;
    screen.ExtraHighlight = true;
    screen.StatusText = "Page 1 of 1    125 words";
    Png("screen-6", tvdemo::DrawScreen(screen));
  }
  Png("change-note",
      tvdemo::DrawNote("You added a fourth highlight. The asterisk in the title bar means the change is not saved "
                       "yet. The report has a name now, so Save stores it at once: press Ctrl+S.",
                       250)
          .Image);
  Png("ctrl-s-right",
      tvdemo::DrawNote("Right! Ctrl+S saved the change under the same name.", 270, TNoteTone::Right).Image);
  Png("ctrl-s-wrong", tvdemo::DrawNote("Not quite — hold down Ctrl, then press S.", 270, TNoteTone::Wrong).Image);

  // 7. A quick check: one question, three answers, one of them right.
  {
    TEditorState screen;
    screen.DocumentName = kReportName;
    screen.Modified = false;
    screen.ExtraHighlight = true;
    screen.StatusText = "Saved to Documents/" + kReportName;
    const QRect card(150, 120, 500, 330);
    Png("screen-7", tvdemo::DrawQuizScreen(screen, card, "Quick check"));
    const int inner = card.width() - 48;
    Png("check-button", tvdemo::DrawTutorialButton("Check", QSize(110, 38)));
    Png("quiz-boxes", tvdemo::DrawChkRadStrip());
    Png("quiz-question",
        tvdemo::DrawQuizQuestion("The report already has a name. How do you save it under a different name?", inner));
    Png("quiz-answer-1", tvdemo::DrawQuizAnswer("Press Ctrl+S", inner));
    Png("quiz-answer-2", tvdemo::DrawQuizAnswer("Choose File › Save As… and type the new name", inner));
    Png("quiz-answer-3", tvdemo::DrawQuizAnswer("Click Save on the toolbar", inner));
  }
  Png("quiz-right", tvdemo::DrawNote("Right! Save As… asks for a name; Ctrl+S and Save keep the one the report has.",
                                     260, TNoteTone::Right)
                        .Image);
  Png("quiz-wrong", tvdemo::DrawNote("Not quite — Ctrl+S and the toolbar's Save keep the report's current name.", 260,
                                     TNoteTone::Wrong)
                        .Image);
  Png("well-done-note", tvdemo::DrawNote("Well done! You can now save a report under a name of your own, and save "
                                         "your changes with Ctrl+S.",
                                         260)
                            .Image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // No display is needed: the screens are painted into images. Qt's remarks
  // about the session it runs in are of no interest here.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith("QStandardPaths:")) return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  if (!QFontDatabase::families().contains("DejaVu Sans"))
    std::fprintf(stderr, "%s: warning: the font DejaVu Sans is missing; the demo is drawn with another\n", argv[0]);
  try {
    std::filesystem::create_directories(argv[1]);
    TDrawer(argv[1]).Draw();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
