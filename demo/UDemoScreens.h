// The pictures of the demo tutorial, drawn in code: the screens of a made-up
// text editor, "Inkwell Writer", in the states it passes through while a new
// report is saved under a name, and the callouts, tooltip, logo and mouse
// pointer laid over them. Everything is drawn with QPainter into QImages; the
// caller needs a QGuiApplication (any platform, "offscreen" will do).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

namespace tvdemo {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// What the editor window shows.
struct TEditorState {
  QString DocumentName = "Untitled 1";
  bool Modified = true;      // an asterisk in front of the title
  bool FileMenuOpen = false;
  bool SaveDialog = false;   // the Save As dialog over the window
  QString TypedName;         // the text in the dialog's file-name field
  bool NameCaret = false;    // the caret after the typed name
  bool ExtraHighlight = false;  // a fourth item in the report's list of highlights
  bool Dimmed = false;       // everything darkened, as behind a card laid over the window
  QString StatusText = "Page 1 of 1    118 words";
};

// Where things are on the screens, in screen pixels.
struct TScreenLayout {
  QRect TitleCaption;  // the caption text of the title bar (of the saved document)
  QRect MenuFile;      // "File" on the menu bar
  QRect ToolSave;      // the Save button of the toolbar
  QRect FileMenu;      // the open File menu
  QRect ItemSaveAs;    // its "Save As..." item
  QRect Dialog;        // the Save As dialog
  QRect NameField;     // the dialog's file-name field
  QRect NameText;      // the part of the field the typed name is drawn into
  QRect ButtonSave;    // the dialog's Save button
  QRect StatusBar;
  QRect Page;          // the white page of the document
};

// Computed once from the fonts; valid after the QGuiApplication exists.
const TScreenLayout& Layout();

// A whole screen, opaque, kScreenWidth x kScreenHeight.
QImage DrawScreen(const TEditorState& state);

// A callout picture with straight alpha and the point in it that the callout
// is meant to sit at (the tip of a balloon's tail, the top-left of a note).
struct TCallout {
  QImage Image;
  QPoint Anchor;
};

// The colour of a note: plain yellow, or green and red for the answers to
// what the learner did.
enum class TNoteTone { Plain, Right, Wrong };

// A sticky note with a folded corner; the text wraps at textWidth.
TCallout DrawNote(const QString& text, int textWidth, TNoteTone tone = TNoteTone::Plain);
// A speech balloon whose tail ends at tipOffset, given relative to the
// balloon body's top-left corner (it lies outside the body).
TCallout DrawBalloon(const QString& text, int textWidth, QPoint tipOffset);
// The toolbar's tooltip.
QImage DrawTooltip(const QString& text);
// A push button of the tutorial itself (not of the editor), size x height.
QImage DrawTutorialButton(const QString& text, QSize size);

// The quiz card: a white card laid over the darkened screen, with its title.
QImage DrawQuizScreen(const TEditorState& state, QRect card, const QString& title);
// The question text on the card, transparent around it.
QImage DrawQuizQuestion(const QString& text, int width);
// One answer: room for its box at kQuizBoxAt, then the text.
QImage DrawQuizAnswer(const QString& text, int width);
constexpr QPoint kQuizBoxAt{10, 8};
constexpr int kQuizBoxSize = 18;
// The boxes of a quiz: eight kQuizBoxSize cells side by side, check box
// checked, checked under the mouse, unchecked, unchecked under the mouse,
// then the same four for the radio box.
QImage DrawChkRadStrip();

// The badge shown on every slide.
QImage DrawLogo();
// The arrow mouse pointer, 32 x 32, with its hotspot at kPointerHotspot.
QImage DrawPointer();
constexpr QPoint kPointerHotspot{1, 1};

}  // namespace tvdemo
