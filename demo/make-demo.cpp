// Writes the demo tutorial: five slides that show how to save a new report
// under a name of its own in "Inkwell Writer", a made-up text editor. The
// screens and callouts are drawn in code (demo/UDemoScreens.cpp); this file
// lays the timed objects over them and writes the movie.
//
//   tv-make-demo OUTPUT.udm [--png DIR]
//
// --png also writes every picture of the movie to DIR as a PNG file.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/UDemoScreens.h"
#include "tools/UMovieWriter.h"

namespace {

using tvdemo::Layout;
using tvdemo::TCallout;
using tvdemo::TEditorState;
using tvw::WObject;
using tvw::WSlide;

// Object kinds used here.
constexpr uint16_t kMouseCursorInfo = 10600, kNote = 12600, kBalloon = 12700, kAttractor = 16100, kRubber = 16500,
                   kTeletype = 16700, kTeletypeStub = 16850, kShape = 18100, kRollover = 18300, kPopup = 18500;
constexpr uint8_t kGoToSlide = 3;
constexpr int kSlideCount = 5;
constexpr uint16_t kPointerZPos = 500;
const QString kReportName = "Quarterly report.txt";

class TDemoBuilder {
 public:
  explicit TDemoBuilder(std::string pngDir) : FsPngDir(std::move(pngDir)) {}

  tvw::TMovieWriter Build();

 private:
  WSlide NewSlide(const TEditorState& screen, int frames);
  WObject& Add(WSlide& slide, uint16_t code, QRect rect, int first, int last);
  WObject& AddPicture(WSlide& slide, uint16_t code, const QImage& image, QPoint topLeft, int first, int last);
  WObject& AddCallout(WSlide& slide, uint16_t code, const TCallout& callout, QPoint anchorAt, int first, int last);
  void AddPointer(WSlide& slide, QPoint from, QPoint to, int wait, int travel, int clickFrames, double bow);
  void AddArrow(WSlide& slide, QPoint from, QPoint to, int first, int last);
  void Png(const QImage& image, const std::string& name) const;

  std::string FsPngDir;
  int FnSlide = 0;         // index of the slide being built
  uint32_t FnHandle = 1;   // next free object handle
  uint16_t FnZPos = 1;     // next z position within the slide
};

void TDemoBuilder::Png(const QImage& image, const std::string& name) const {
  if (FsPngDir.empty()) return;
  const std::string path = FsPngDir + "/" + name + ".png";
  if (!image.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("cannot write " + path);
}

WSlide TDemoBuilder::NewSlide(const TEditorState& screen, int frames) {
  const QImage picture = tvdemo::DrawScreen(screen);
  Png(picture, "slide-" + std::to_string(FnSlide));
  WSlide s;
  s.Kind = 1;
  s.Image = tvw::Pack(tvdemo::Pixels24(picture));
  s.CountFrames = frames;
  // Every slide goes on to the next one; the one after the last pauses the movie.
  s.Event.Action = kGoToSlide;
  s.Event.SlideIndex = FnSlide + 1;
  FnZPos = 1;
  return s;
}

// An object that lives on the frames first to last of its slide.
WObject& TDemoBuilder::Add(WSlide& slide, uint16_t code, QRect rect, int first, int last) {
  WObject o;
  o.Code = code;
  o.Handle = FnHandle++;
  o.ZPos = FnZPos++;
  o.Left = int16_t(rect.left());
  o.Top = int16_t(rect.top());
  o.Width = int16_t(rect.width());
  o.Height = int16_t(rect.height());
  o.FrameFirst = first;
  o.CountFrames = last - first + 1;
  slide.Objects.push_back(o);
  return slide.Objects.back();
}

WObject& TDemoBuilder::AddPicture(WSlide& slide, uint16_t code, const QImage& image, QPoint topLeft, int first,
                                  int last) {
  WObject& o = Add(slide, code, QRect(topLeft, image.size()), first, last);
  o.Image = tvw::Pack(tvdemo::Pixels32(image));
  Png(image, "object-" + std::to_string(FnSlide) + "-" + std::to_string(o.Handle));
  return o;
}

WObject& TDemoBuilder::AddCallout(WSlide& slide, uint16_t code, const TCallout& callout, QPoint anchorAt, int first,
                                  int last) {
  return AddPicture(slide, code, callout.Image, anchorAt - callout.Anchor, first, last);
}

// The recorded pointer: it rests with its hotspot at `from` for `wait` frames, travels to `to` in `travel` frames
// along a gentle curve (bow: how far the middle of the way swings aside, in pixels) and stays there; with
// clickFrames > 0 the last clickFrames frames of the slide show the click.
void TDemoBuilder::AddPointer(WSlide& slide, QPoint from, QPoint to, int wait, int travel, int clickFrames,
                              double bow) {
  const QPoint start = from - tvdemo::kPointerHotspot;
  const QPoint end = to - tvdemo::kPointerHotspot;
  const double dx = end.x() - start.x(), dy = end.y() - start.y();
  const double len = std::max(1.0, std::hypot(dx, dy));
  slide.CursorIndex = 0;
  slide.CursorPosX = int16_t(start.x());
  slide.CursorPosY = int16_t(start.y());
  slide.MouseClickType = clickFrames > 0 ? 1 : 0;
  slide.CursorPath.clear();
  // Point 0 is where the pointer rests; the pointer moves one point per frame from point 1 on.
  for (int k = 0; k <= travel; ++k) {
    const double t = double(k) / travel;
    const double e = t * t * (3 - 2 * t);
    const double swing = bow * std::sin(std::numbers::pi * t);
    const double x = start.x() + dx * e - dy / len * swing;
    const double y = start.y() + dy * e + dx / len * swing;
    slide.CursorPath.emplace_back(int16_t(std::lround(x)), int16_t(std::lround(y)));
  }
  if (wait + travel + clickFrames > slide.CountFrames) throw std::logic_error("the pointer needs a longer slide");
  const uint16_t zpos = FnZPos;
  WObject& o = Add(slide, kMouseCursorInfo, QRect(start, QSize(32, 32)), 0, slide.CountFrames - 1);
  o.ZPos = kPointerZPos;  // above everything else on the slide
  FnZPos = zpos;
  o.CountFramesWait = wait;
  o.CountFramesEffect = clickFrames;
}

// A red arrow from `from` to `to`, in screen pixels.
void TDemoBuilder::AddArrow(WSlide& slide, QPoint from, QPoint to, int first, int last) {
  const int thickness = 4, head = 16, pad = head + thickness;
  const QRect box = QRect(from, to).normalized().adjusted(-pad, -pad, pad, pad);
  WObject& o = Add(slide, kShape, box, first, last);
  o.FigureForm = 13;
  const QPoint p0 = from - box.topLeft(), p1 = to - box.topLeft();
  o.Border = {{p0.x(), p0.y()}, {p1.x(), p1.y()}};
  const double angle = std::atan2(double(p0.y() - p1.y()), double(p0.x() - p1.x()));
  const double spread = 28 * std::numbers::pi / 180;
  for (int i = 0; i < 2; ++i) {
    const double a = angle + (i == 0 ? spread : -spread);
    o.Spikes[size_t(i)] = {p1.x() + int32_t(std::lround(head * std::cos(a))),
                           p1.y() + int32_t(std::lround(head * std::sin(a)))};
  }
  o.ColorBk = 0xFFFFFF;
  o.TransparencyBk = 100;  // lines have no fill
  o.OutlineVisible = true;
  o.ColorOutline = 0xD92D20;
  o.ThicknessOutline = thickness;
}

tvw::TMovieWriter TDemoBuilder::Build() {
  const tvdemo::TScreenLayout& l = Layout();
  tvw::WHeader header;
  header.Width = tvdemo::kScreenWidth;
  header.Height = tvdemo::kScreenHeight;
  header.ColorBk = 0x2B2B2B;
  header.MouseDelayInFrames = 1;
  tvw::TMovieWriter mw(header);

  const QImage pointer = tvdemo::DrawPointer();
  Png(pointer, "pointer");
  mw.AddCursors({tvw::WCursor{32, 32, uint16_t(tvdemo::kPointerHotspot.x()), uint16_t(tvdemo::kPointerHotspot.y()),
                              tvw::Pack(tvdemo::Pixels32(pointer))}});

  // The badge in the lower right corner, over every slide.
  const QImage logo = tvdemo::DrawLogo();
  Png(logo, "logo");
  WObject badge;
  badge.Code = kNote;
  badge.Handle = 1000;
  badge.ZPos = 1;
  badge.Left = 674;
  badge.Top = 536;
  badge.Width = int16_t(logo.width());
  badge.Height = int16_t(logo.height());
  badge.FrameFirst = 0;  // fore objects count in slides
  badge.CountFrames = kSlideCount;
  badge.Image = tvw::Pack(tvdemo::Pixels32(logo));
  mw.AddObjectsFore({badge});

  const QPoint fileMenu = l.MenuFile.center();
  const QPoint saveAs(l.ItemSaveAs.left() + 64, l.ItemSaveAs.center().y());
  const QPoint aside(118, 330);
  const QPoint saveButton = l.ButtonSave.center();

  // 1. The report is written but has no name yet; the pointer goes to the File menu.
  {
    TEditorState screen;
    WSlide s = NewSlide(screen, 180);
    AddCallout(s, kNote,
               tvdemo::DrawNote("In this tutorial you save a new report under a name of your choice, in your "
                                "Documents folder.",
                                250),
               QPoint(360, 482), 5, 179);
    // Hovering over the toolbar's Save button shows its tooltip.
    const uint32_t rollover = Add(s, kRollover, l.ToolSave, 0, 179).Handle;
    WObject& popup = AddPicture(s, kPopup, tvdemo::DrawTooltip("Save (Ctrl+S)"),
                                QPoint(l.ToolSave.left() + 12, l.ToolSave.bottom() + 8), 0, 179);
    popup.HandleRollover = rollover;
    s.Objects[s.Objects.size() - 2].HandlePopup = popup.Handle;
    AddCallout(s, kBalloon, tvdemo::DrawBalloon("Click File to open the File menu.", 240, QPoint(6, -44)),
               QPoint(fileMenu.x(), l.MenuFile.bottom() + 3), 60, 179);
    WObject& rubber = Add(s, kRubber, l.MenuFile.adjusted(-4, -3, 4, 3), 60, 179);
    rubber.FigureForm = 1;
    rubber.Thickness = 3;
    rubber.Color = 0xD92D20;
    AddPointer(s, QPoint(430, 300), fileMenu, 70, 36, 24, 40);
    mw.AddSlide(s);
    ++FnSlide;
  }

  // 2. The File menu is open; the pointer goes to Save As.
  {
    TEditorState screen;
    screen.FileMenuOpen = true;
    WSlide s = NewSlide(screen, 120);
    const int attractorLeft = l.FileMenu.right() + 10;
    WObject& attractor = Add(s, kAttractor, QRect(attractorLeft, l.ItemSaveAs.center().y() - 18, 30, 36), 20, 119);
    attractor.Direction = 2;  // the bars grow from the right edge, so the stack points left at the item
    attractor.LinesCount = 6;
    attractor.Thickness = 4;
    attractor.ColorBase = 0xFFC233;
    attractor.ColorHighlight = 0xD92D20;
    AddCallout(s, kNote,
               tvdemo::DrawNote("Save As… lets you choose the file's name and the folder to keep it in.", 220),
               QPoint(attractorLeft + 40, l.ItemSaveAs.top() - 14), 10, 119);
    AddPointer(s, fileMenu, saveAs, 25, 26, 22, -18);
    mw.AddSlide(s);
    ++FnSlide;
  }

  // 3. The Save As dialog; the name is typed into the file-name field.
  {
    TEditorState screen;
    screen.SaveDialog = true;
    screen.TypedName = kReportName;  // uncovered letter by letter
    WSlide s = NewSlide(screen, 150);
    WObject& stub = Add(s, kTeletypeStub, l.NameText, 0, 29);
    stub.ColorBk = 0xFFFFFF;
    WObject& typing = Add(s, kTeletype, l.NameText, 30, 149);
    typing.ColorBk = 0xFFFFFF;
    typing.FramesPerAnimationStep = 3;
    typing.ListYsOfLines = {l.NameText.height()};
    typing.ListXsOfMarksOnLines = {tvdemo::TypingMarks(kReportName)};
    AddCallout(s, kBalloon,
               tvdemo::DrawBalloon("Type a name for the report. The dialog already shows your Documents folder.",
                                   300, QPoint(40, 76)),
               QPoint(l.NameField.left() + 20, l.NameField.top() - 2), 5, 149);
    AddPointer(s, saveAs, aside, 8, 24, 0, 12);
    mw.AddSlide(s);
    ++FnSlide;
  }

  // 4. The name is in; the pointer clicks Save.
  {
    TEditorState screen;
    screen.SaveDialog = true;
    screen.TypedName = kReportName;
    screen.NameCaret = true;
    WSlide s = NewSlide(screen, 120);
    WObject& frame = Add(s, kShape, l.ButtonSave.adjusted(-6, -6, 6, 6), 15, 119);
    frame.FigureForm = 1;
    frame.ColorBk = 0xFFD21F;
    frame.TransparencyBk = 65;
    frame.OutlineVisible = true;
    frame.ColorOutline = 0xF08C00;
    frame.ThicknessOutline = 2;
    const TCallout note =
        tvdemo::DrawNote("Click Save. The report is written to Documents as “Quarterly report.txt”.", 220);
    const QPoint notePos(404, 470);
    AddCallout(s, kNote, note, notePos, 15, 119);
    AddArrow(s, QPoint(notePos.x() + note.Image.width() - 30, notePos.y() - 4),
             QPoint(l.ButtonSave.right() - 12, l.ButtonSave.bottom() + 10), 15, 119);
    AddPointer(s, aside, saveButton, 20, 32, 24, 30);
    mw.AddSlide(s);
    ++FnSlide;
  }

  // 5. Saved: the title bar and the status bar show the new name.
  {
    TEditorState screen;
    screen.DocumentName = kReportName;
    screen.Modified = false;
    screen.StatusText = "Saved to Documents/" + kReportName;
    WSlide s = NewSlide(screen, 150);
    WObject& rubber = Add(s, kRubber, l.TitleCaption.adjusted(-18, 0, 18, 0), 20, 149);
    rubber.FigureForm = 0;
    rubber.Thickness = 2;
    rubber.Color = 0xFFC233;
    const QPoint tip(150, l.StatusBar.top() + 4);
    AddCallout(s, kBalloon,
               tvdemo::DrawBalloon("Done! The title bar now shows the report's name, and the status bar confirms "
                                   "where it was saved.",
                                   380, QPoint(-40, 80)),
               tip, 10, 149);
    AddPointer(s, saveButton, QPoint(610, 470), 15, 30, 0, -25);
    mw.AddSlide(s);
    ++FnSlide;
  }
  if (FnSlide != kSlideCount) throw std::logic_error("slide count out of step");
  return mw;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, pngDir;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc)
      pngDir = argv[++i];
    else if (output.empty() && !arg.starts_with("-"))
      output = arg;
    else
      usable = false;
  }
  if (!usable || output.empty()) {
    std::fprintf(stderr, "usage: %s OUTPUT.udm\n", argv[0]);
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
    if (!pngDir.empty()) std::filesystem::create_directories(pngDir);
    TDemoBuilder(pngDir).Build().WriteFile(output);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
