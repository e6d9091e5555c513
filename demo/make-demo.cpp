// Writes the demo tutorial: seven slides that show how to save a new report
// under a name of its own in "Inkwell Writer", a made-up text editor. The
// learner takes part: clicks the File menu, types the report's name, presses
// Ctrl+S and answers a short quiz at the end; each answer is met by a message.
// The screens and callouts are drawn in code (demo/UDemoScreens.cpp); this
// file lays the timed objects over them and writes the movie. Each slide
// speaks its instruction and each right answer chimes: the sounds are the WAV
// files of SOUNDS (demo/sounds).
//
//   tv-make-demo OUTPUT.udm SOUNDS [--png DIR]
//
// --png also writes every picture of the movie to DIR as a PNG file.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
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
using tvdemo::TNoteTone;
using tvw::WObject;
using tvw::WSlide;

// Object kinds used here.
constexpr uint16_t kMouseCursorInfo = 10600, kNote = 12600, kBalloon = 12700, kClickArea = 13700, kKeyArea = 13900,
                   kSuccessMessage = 14100, kErrorMessage = 14300, kPauseButton = 15300, kTextArea = 15700,
                   kAttractor = 16100, kRubber = 16500, kQuizQuestion = 16900, kQuizButton = 17100,
                   kQuizAnswer = 17500, kShape = 18100, kRollover = 18300, kPopup = 18500, kSound = 20000;
constexpr uint8_t kGoToSlide = 3;
constexpr int kSlideCount = 7;
constexpr uint16_t kPointerZPos = 500;
constexpr uint16_t kStopZPos = 400;      // click areas above the highlights drawn over their targets
constexpr int kMessageFrames = 40;       // how long an answer's message stays
constexpr uint8_t kQuizChoice = 0, kRadioBoxes = 1;
constexpr uint8_t kVkS = 83;
const QString kReportName = "Quarterly report.txt";
constexpr int kSampleRate = 44100;
constexpr int kSamplesPerFrame = kSampleRate * 30 / 1000;  // a frame lasts 30 ms

uint32_t ReadU32(const tvw::Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t ReadU16(const tvw::Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The samples of a WAV file, which must hold 16-bit PCM mono at 44100 Hz, the one format the demo's sounds have.
tvw::Bytes ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const tvw::Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto tag = [&](size_t at, const char* name) { return std::equal(name, name + 4, file.begin() + long(at)); };
  if (file.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) throw std::runtime_error(path + ": not a WAV file");
  bool formatRight = false;
  // Chunks: a four-letter name, a 32-bit size and the body, padded to an even size.
  for (size_t at = 12; at + 8 <= file.size();) {
    const size_t size = ReadU32(file, at + 4), body = at + 8;
    if (size > file.size() - body) throw std::runtime_error(path + ": a chunk runs past the end of the file");
    if (tag(at, "fmt ")) {
      if (size < 16) throw std::runtime_error(path + ": the format chunk is too short");
      const int kind = ReadU16(file, body), channels = ReadU16(file, body + 2), bits = ReadU16(file, body + 14);
      const uint32_t rate = ReadU32(file, body + 4);
      if (kind != 1 || channels != 1 || bits != 16 || rate != kSampleRate)
        throw std::runtime_error(path + ": needs 16-bit PCM mono at 44100 Hz, has format " + std::to_string(kind) +
                                 ", " + std::to_string(channels) + " channel(s), " + std::to_string(bits) +
                                 " bits at " + std::to_string(rate) + " Hz");
      formatRight = true;
    } else if (tag(at, "data")) {
      if (!formatRight) throw std::runtime_error(path + ": no format chunk before the samples");
      return tvw::Bytes(file.begin() + long(body), file.begin() + long(body + size));
    }
    at = body + size + size % 2;
  }
  throw std::runtime_error(path + ": no samples");
}

class TDemoBuilder {
 public:
  TDemoBuilder(std::string soundDir, std::string pngDir)
      : FsSoundDir(std::move(soundDir)), FsPngDir(std::move(pngDir)) {}

  tvw::TMovieWriter Build();

 private:
  WSlide NewSlide(const TEditorState& screen, int frames);
  WObject& Add(WSlide& slide, uint16_t code, QRect rect, int first, int last);
  WObject& AddPicture(WSlide& slide, uint16_t code, const QImage& image, QPoint topLeft, int first, int last);
  WObject& AddCallout(WSlide& slide, uint16_t code, const TCallout& callout, QPoint anchorAt, int first, int last);
  void AddPointer(WSlide& slide, QPoint from, QPoint to, int wait, int travel, int clickFrames, double bow,
                  int last = -1);
  uint32_t AddMessage(WSlide& slide, uint16_t code, uint32_t stop, const QString& text, int textWidth, QPoint at);
  void AddMessages(WSlide& slide, uint32_t stop, const QString& right, const std::vector<QString>& wrong,
                   int textWidth, QPoint at);
  static WObject& Find(WSlide& slide, uint32_t handle);
  void AddArrow(WSlide& slide, QPoint from, QPoint to, int first, int last);
  void AddSounds(std::vector<WSlide>& slides, uint32_t handle) const;
  void Png(const QImage& image, const std::string& name) const;

  std::string FsSoundDir;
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

WObject& TDemoBuilder::Find(WSlide& slide, uint32_t handle) {
  for (WObject& o : slide.Objects)
    if (o.Handle == handle) return o;
  throw std::logic_error("no object with handle " + std::to_string(handle));
}

// A message that answers the stop object `stop`: a note at `at`, shown on its own for kMessageFrames frames.
uint32_t TDemoBuilder::AddMessage(WSlide& slide, uint16_t code, uint32_t stop, const QString& text, int textWidth,
                                  QPoint at) {
  const TCallout note =
      tvdemo::DrawNote(text, textWidth, code == kSuccessMessage ? TNoteTone::Right : TNoteTone::Wrong);
  WObject& o = AddPicture(slide, code, note.Image, at, 0, kMessageFrames - 1);
  o.HandleStopObject = stop;
  return o.Handle;
}

// The success message and the error messages of a stop object; the first wrong answer shows the first error
// message, later ones the next, and the last one repeats.
void TDemoBuilder::AddMessages(WSlide& slide, uint32_t stop, const QString& right, const std::vector<QString>& wrong,
                               int textWidth, QPoint at) {
  const uint32_t success = AddMessage(slide, kSuccessMessage, stop, right, textWidth, at);
  std::vector<uint32_t> errors;
  for (const QString& text : wrong) errors.push_back(AddMessage(slide, kErrorMessage, stop, text, textWidth, at));
  WObject& o = Find(slide, stop);
  o.HandleSuccessMessage = success;
  o.HandlesErrorMessages = errors;
}

// The recorded pointer: it rests with its hotspot at `from` for `wait` frames, travels to `to` in `travel` frames
// along a gentle curve (bow: how far the middle of the way swings aside, in pixels) and stays there; with
// clickFrames > 0 the last clickFrames frames of its life show the click. It lives up to the frame `last`, by
// default the slide's last frame; where the learner acts next it leaves before, so that only the learner's own
// pointer is on the screen while the movie waits.
void TDemoBuilder::AddPointer(WSlide& slide, QPoint from, QPoint to, int wait, int travel, int clickFrames,
                              double bow, int last) {
  if (last < 0) last = slide.CountFrames - 1;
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
  if (wait + travel + clickFrames > last + 1) throw std::logic_error("the pointer needs a longer slide");
  const uint16_t zpos = FnZPos;
  WObject& o = Add(slide, kMouseCursorInfo, QRect(start, QSize(32, 32)), 0, last);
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

// Each slide speaks its instruction (slide-N.wav) from its first frame, and each right answer chimes (right.wav)
// as its message shows. A sound lives to the end of its slide or message: one that ended inside a range where
// the movie waits for the learner would start again each time the wait goes back to the range's first frame.
// The sounds take the handles after all the others, and they draw nothing, so that the movie looks as without them.
void TDemoBuilder::AddSounds(std::vector<WSlide>& slides, uint32_t handle) const {
  const tvw::Bytes chime = ReadWav(FsSoundDir + "/right.wav");
  auto sound = [&](const tvw::Bytes& samples, int frames, const std::string& what) {
    if (int(samples.size() / 2) > frames * kSamplesPerFrame)
      throw std::runtime_error("the sound of " + what + " lasts longer than its " + std::to_string(frames) + " frames");
    WObject o;
    o.Code = kSound;
    o.Handle = handle++;
    o.FrameFirst = 0;
    o.CountFrames = frames;
    o.NumChannels = 1;
    o.BitsPerSample = 16;
    o.Data = samples;
    return o;
  };
  for (size_t i = 0; i < slides.size(); ++i) {
    WSlide& s = slides[i];
    const std::string name = "slide-" + std::to_string(i + 1);
    std::vector<WObject> sounds{sound(ReadWav(FsSoundDir + "/" + name + ".wav"), s.CountFrames, name)};
    for (const WObject& o : s.Objects)
      if (o.Code == kSuccessMessage) {
        sounds.push_back(sound(chime, o.CountFrames, "the message " + std::to_string(o.Handle)));
        s.ScopeMasters.emplace_back(o.Handle, sounds.back().Handle);
      }
    uint16_t zpos = 0;
    for (const WObject& o : s.Objects) zpos = std::max(zpos, o.ZPos);
    for (WObject& o : sounds) o.ZPos = ++zpos;
    s.Objects.insert(s.Objects.end(), sounds.begin(), sounds.end());
  }
}

tvw::TMovieWriter TDemoBuilder::Build() {
  const tvdemo::TScreenLayout& l = Layout();
  tvw::WHeader header;
  header.Width = tvdemo::kScreenWidth;
  header.Height = tvdemo::kScreenHeight;
  header.ColorBk = 0x2B2B2B;
  header.MouseDelayInFrames = 1;
  // Every right answer scores: one point for each step, two for the quiz; four of five pass.
  header.ScoringType = 1;
  header.Weights = true;
  header.ScoringWeightSuccess = 4;
  header.ScoringWeightTotal = 5;
  tvw::TMovieWriter mw(header);
  // The results the player shows at the end, in the tutorial's own words:
  // title, button, test result, passed, failed, score, total time spent.
  mw.AddScoringTexts(std::array<std::string, 7>{
      "Saving a report: your results", "Close", "How you did", "Passed - well done!",
      "Not passed yet - take the tutorial again to practise the steps.", "Points", "Time taken"});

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
  const QString typedName = "Quarterly report";  // the editor adds ".txt"
  std::vector<WSlide> slides;

  // 1. The report is written but has no name yet; the pointer shows the File menu, then the learner clicks it.
  {
    TEditorState screen;
    WSlide s = NewSlide(screen, 180);
    const int holdFirst = 140, holdLast = 179;
    AddCallout(s, kNote,
               tvdemo::DrawNote("In this tutorial you save a new report under a name of your choice, in your "
                                "Documents folder. You will try each step yourself.",
                                250),
               QPoint(360, 482), 5, 179);
    // Hovering over the toolbar's Save button shows its tooltip.
    const uint32_t rollover = Add(s, kRollover, l.ToolSave, 0, 179).Handle;
    WObject& popup = AddPicture(s, kPopup, tvdemo::DrawTooltip("Save (Ctrl+S)"),
                                QPoint(l.ToolSave.left() + 12, l.ToolSave.bottom() + 8), 0, 179);
    popup.HandleRollover = rollover;
    Find(s, rollover).HandlePopup = popup.Handle;
    AddCallout(s, kBalloon, tvdemo::DrawBalloon("Click File to open the File menu.", 240, QPoint(6, -44)),
               QPoint(fileMenu.x(), l.MenuFile.bottom() + 3), 60, 179);
    WObject& rubber = Add(s, kRubber, l.MenuFile.adjusted(-4, -3, 4, 3), 60, 179);
    rubber.FigureForm = 1;
    rubber.Thickness = 3;
    rubber.Color = 0xD92D20;
    AddPointer(s, QPoint(430, 300), fileMenu, 70, 36, 0, 40, holdFirst - 1);
    // The movie waits here until File is clicked.
    WObject& click = Add(s, kClickArea, l.MenuFile, holdFirst, holdLast);
    click.ZPos = kStopZPos;
    click.Mode = 0;
    click.MaxAttempts = 3;
    click.MouseButton = 0;
    click.ClickCount = 1;
    click.Weight = 1;
    const uint32_t stop = click.Handle;
    AddMessages(s, stop, "Right! The File menu opens.",
                {"Not quite — click the File menu, at the left end of the menu bar.",
                 "Not quite — click the word File in the upper left corner."},
                230, QPoint(150, 120));
    // While an error message shows, the File menu is ringed once more.
    for (uint32_t error : Find(s, stop).HandlesErrorMessages) {
      WObject& ring = Add(s, kRubber, l.MenuFile.adjusted(-4, -3, 4, 3), 0, kMessageFrames - 1);
      ring.FigureForm = 1;
      ring.Thickness = 3;
      ring.Color = 0xD92D20;
      s.ScopeMasters.emplace_back(error, ring.Handle);
    }
    slides.push_back(std::move(s));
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
    slides.push_back(std::move(s));
    ++FnSlide;
  }

  // 3. The Save As dialog; the learner types the name into the file-name field and presses Enter.
  {
    TEditorState screen;
    screen.SaveDialog = true;
    WSlide s = NewSlide(screen, 90);
    const int holdFirst = 40, holdLast = 89;
    AddCallout(s, kBalloon,
               tvdemo::DrawBalloon("Type Quarterly report as the report's name and press Enter. The dialog already "
                                   "shows your Documents folder.",
                                   300, QPoint(40, 76)),
               QPoint(l.NameField.left() + 20, l.NameField.top() - 2), 5, 89);
    AddPointer(s, saveAs, aside, 8, 24, 0, 12, holdFirst - 1);
    // The entry field lies over the dialog's own name box, inside its focus frame.
    WObject& text = Add(s, kTextArea, l.NameField.adjusted(2, 2, -2, -2), holdFirst, holdLast);
    text.Mode = 0;
    text.MaxAttempts = 3;
    text.Text = typedName.toStdString();
    text.CaseSensitive = false;
    text.Weight = 1;
    AddMessages(s, text.Handle, "Right! That is the report's new name.",
                {"Not quite — type Quarterly report, then press Enter."}, 250,
                QPoint(l.NameField.left() + 20, l.NameField.bottom() + 50));
    slides.push_back(std::move(s));
    ++FnSlide;
  }

  // 4. The name is in; the pointer clicks Save.
  {
    TEditorState screen;
    screen.SaveDialog = true;
    screen.TypedName = typedName;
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
    slides.push_back(std::move(s));
    ++FnSlide;
  }

  // 5. Saved: the title bar and the status bar show the new name. Continue goes on to the practice.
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
    AddPointer(s, saveButton, QPoint(610, 470), 15, 30, 0, -25, 59);
    const QImage button = tvdemo::DrawTutorialButton("Continue", QSize(124, 38));
    WObject& pause = AddPicture(s, kPauseButton, button, QPoint(620, 470), 60, 149);
    pause.Mode = 0;
    // The button's event takes the place of the slide's own when it is clicked: it must name the next slide.
    pause.Event = s.Event;
    slides.push_back(std::move(s));
    ++FnSlide;
  }

  // 6. A change after saving: the learner saves it with Ctrl+S.
  {
    TEditorState screen;
    screen.DocumentName = kReportName;
    screen.ExtraHighlight = true;
    screen.StatusText = "Page 1 of 1    125 words";
    WSlide s = NewSlide(screen, 100);
    const int holdFirst = 40, holdLast = 99;
    WObject& rubber = Add(s, kRubber, QRect(l.TitleCaption.left() - 5, 4, 17, 22), 10, 99);
    rubber.FigureForm = 1;
    rubber.Thickness = 2;
    rubber.Color = 0xFFC233;
    AddCallout(s, kNote,
               tvdemo::DrawNote("You added a fourth highlight. The asterisk in the title bar means the change is "
                                "not saved yet. The report has a name now, so Save stores it at once: press Ctrl+S.",
                                250),
               QPoint(470, 150), 10, 99);
    WObject& key = Add(s, kKeyArea, QRect(), holdFirst, holdLast);
    key.Mode = 0;
    key.MaxAttempts = 3;
    key.KeyCode = kVkS;
    key.KeyFlagCtrl = true;
    key.Weight = 1;
    AddMessages(s, key.Handle, "Right! Ctrl+S saved the change under the same name.",
                {"Not quite — hold down Ctrl, then press S."}, 270, QPoint(470, 330));
    slides.push_back(std::move(s));
    ++FnSlide;
  }

  // 7. A quick check: one question, three answers, one of them right.
  {
    TEditorState screen;
    screen.DocumentName = kReportName;
    screen.Modified = false;
    screen.ExtraHighlight = true;
    screen.StatusText = "Saved to Documents/" + kReportName;
    const QRect card(150, 120, 500, 330);
    const QImage backdrop = tvdemo::DrawQuizScreen(screen, card, "Quick check");
    Png(backdrop, "slide-" + std::to_string(FnSlide));
    WSlide s;
    s.Kind = 1;
    s.Image = tvw::Pack(tvdemo::Pixels24(backdrop));
    s.CountFrames = 130;
    s.Event.Action = kGoToSlide;  // past the last slide: the movie pauses there
    s.Event.SlideIndex = FnSlide + 1;
    FnZPos = 1;
    const int first = 5, holdLast = 69;
    const int inner = card.width() - 48;
    const QPoint origin(card.left() + 24, card.top() + 60);
    // The button is the master of the quiz; the others name it.
    const QImage check = tvdemo::DrawTutorialButton("Check", QSize(110, 38));
    WObject& button =
        AddPicture(s, kQuizButton, check, QPoint(card.right() - 24 - check.width(), card.bottom() - 58), first,
                   holdLast);
    button.Mode = 0;
    button.MaxAttempts = 2;
    button.QuizType = kQuizChoice;
    button.QuizAnswerKind = kRadioBoxes;
    const QImage strip = tvdemo::DrawChkRadStrip();
    Png(strip, "object-" + std::to_string(FnSlide) + "-" + std::to_string(button.Handle) + "-boxes");
    button.OwnChkRadImage = true;
    button.ChkRadImageWidth = int16_t(strip.width());
    button.ChkRadImageHeight = int16_t(strip.height());
    button.ChkRadImage = tvw::Pack(tvdemo::Pixels32(strip));
    button.Weight = 2;
    const uint32_t master = button.Handle;
    const QImage question = tvdemo::DrawQuizQuestion(
        "The report already has a name. How do you save it under a different name?", inner);
    AddPicture(s, kQuizQuestion, question, origin, first, holdLast).HandleMasterObject = master;
    struct TAnswer {
      QString Text;
      bool Correct;
    };
    const TAnswer answers[] = {{"Press Ctrl+S", false},
                               {"Choose File › Save As… and type the new name", true},
                               {"Click Save on the toolbar", false}};
    int y = origin.y() + question.height() + 14;
    std::vector<uint32_t> partners;
    for (const TAnswer& a : answers) {
      const QImage picture = tvdemo::DrawQuizAnswer(a.Text, inner);
      WObject& o = AddPicture(s, kQuizAnswer, picture, QPoint(origin.x(), y), first, holdLast);
      o.HandleMasterObject = master;
      o.Correct = a.Correct;
      o.ChkRadImageLocations = {{int16_t(tvdemo::kQuizBoxAt.x()), int16_t(tvdemo::kQuizBoxAt.y())}};
      partners.push_back(o.Handle);
      y += picture.height() + 8;
    }
    Find(s, master).HandlesConnectionPartners = partners;
    AddMessages(s, master, "Right! Save As… asks for a name; Ctrl+S and Save keep the one the report has.",
                {"Not quite — Ctrl+S and the toolbar's Save keep the report's current name."}, 260,
                QPoint(card.left() + 24, card.bottom() - 70));
    AddCallout(s, kNote,
               tvdemo::DrawNote("Well done! You can now save a report under a name of your own, and save your "
                                "changes with Ctrl+S.",
                                260),
               QPoint(card.left() + 100, card.top() + 120), holdLast + 1, 129);
    slides.push_back(std::move(s));
    ++FnSlide;
  }
  if (FnSlide != kSlideCount) throw std::logic_error("slide count out of step");
  uint32_t lastHandle = badge.Handle;
  for (const WSlide& s : slides)
    for (const WObject& o : s.Objects) lastHandle = std::max(lastHandle, o.Handle);
  AddSounds(slides, lastHandle + 1);
  for (const WSlide& s : slides) mw.AddSlide(s);
  return mw;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, soundDir, pngDir;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc)
      pngDir = argv[++i];
    else if (output.empty() && !arg.starts_with("-"))
      output = arg;
    else if (soundDir.empty() && !arg.starts_with("-"))
      soundDir = arg;
    else
      usable = false;
  }
  if (!usable || soundDir.empty()) {
    std::fprintf(stderr, "usage: %s OUTPUT.udm SOUNDS [--png DIR]\n", argv[0]);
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
    TDemoBuilder(soundDir, pngDir).Build().WriteFile(output);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
