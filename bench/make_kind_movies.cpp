// Writes the benchmark movies of the animated kinds, one movie a kind:
// 1920x1080, one screen-like slide of 10 s that plays again and again, with
// one effect running for the whole slide (or, for "all", every one of them
// at once). kinds_cpu.sh plays each in the desktop player.
//
//   make_kind_movies --list              the kinds, one a line
//   make_kind_movies KIND OUTPUT.udm     one movie
//   make_kind_movies --script KIND TICKS the mouse moves a learner makes in
//                                        that movie (render's script), if any
//
// The rollover kind needs the mouse moving over it: its popup toggles as the
// mouse goes in and out. --script prints those moves for render, and
// kinds_cpu.sh moves the real pointer along the same line under Xvfb.
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/UScreenPictures.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"

#ifndef TV_SWF_DATA_DIR
#define TV_SWF_DATA_DIR "tests/data/swf"
#endif

namespace {

using namespace tvw;

constexpr int kW = 1920, kH = 1080, kFrames = 300;

// The rollover's area and the line the mouse runs along, across it.
constexpr int kRollL = 700, kRollT = 500, kRollW = 300, kRollH = 120;
constexpr int kMouseY = kRollT + kRollH / 2;

// Where the mouse is at tick t: back and forth across the rollover, in and
// out of it every 20 ticks or so.
int MouseX(int t) {
  const int period = 80, span = 2 * kRollW;
  const int p = t % period;
  const int d = p < period / 2 ? p : period - p;  // 0 .. period/2
  return kRollL - kRollW / 2 + d * span / (period / 2);
}

WObject Obj(uint16_t code, uint32_t handle, int l, int t, int w, int h, int first = 0, int count = kFrames) {
  WObject o;
  o.Code = code, o.Handle = handle, o.ZPos = uint16_t(handle);
  o.Left = int16_t(l), o.Top = int16_t(t), o.Width = int16_t(w), o.Height = int16_t(h);
  o.FrameFirst = first, o.CountFrames = count;
  return o;
}

// A picture with a soft gradient and a frame, like a screenshot of a dialog.
Bytes Picture32(int w, int h, uint32_t argb) {
  Bytes px;
  px.reserve(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const uint32_t c = edge ? 0xFF404040u : argb;
      const int shade = (x + y) * 24 / (w + h);
      px.push_back(uint8_t(std::max(0, int(c & 0xFF) - shade)));
      px.push_back(uint8_t(std::max(0, int((c >> 8) & 0xFF) - shade)));
      px.push_back(uint8_t((c >> 16) & 0xFF));
      px.push_back(uint8_t(c >> 24));
    }
  return Pack(px);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The slide every movie starts from: a screen-like picture, the pointer
// path (a wide arc, a point every frame) and the slide playing itself again.
struct TScene {
  WSlide Slide;
  uint32_t NextHandle = 1;
  TScene() {
    Slide.Kind = MSK_PackedImage;
    tvbench::TScreenLayout layout;
    Slide.Image = Pack(tvbench::ScreenPixels24(layout));
    Slide.CountFrames = kFrames;
    Slide.Event.Action = MEA_GoToSlide;
    Slide.Event.SlideIndex = 0;
    Slide.CursorIndex = 0;
    for (int f = 0; f < kFrames; ++f) {
      const double a = 2 * 3.14159265 * f / kFrames;
      Slide.CursorPath.push_back({int16_t(960 + 760 * std::cos(a)), int16_t(540 + 400 * std::sin(2 * a))});
    }
    Slide.CursorPosX = Slide.CursorPath[0].first, Slide.CursorPosY = Slide.CursorPath[0].second;
  }
  WObject& Add(WObject o) {
    o.Handle = NextHandle++;
    o.ZPos = uint16_t(o.Handle);
    Slide.Objects.push_back(std::move(o));
    return Slide.Objects.back();
  }
  // The pointer on its path for the whole slide.
  void Pointer() { Add(Obj(MOT_MouseCursorInfo, 0, Slide.CursorPosX, Slide.CursorPosY, 32, 32)); }
};

void Rubber(TScene& s, int form, int thickness, int l, int t, int w, int h) {
  WObject o = Obj(MOT_Rubber, 0, l, t, w, h);
  o.FigureForm = uint8_t(form), o.Thickness = thickness, o.Color = 0xFF0000;
  s.Add(o);
}

void Attractor(TScene& s) {
  WObject o = Obj(MOT_AtAttractor, 0, 1200, 150, 600, 200);
  o.Direction = MAD_FromLeft, o.LinesCount = 12, o.Thickness = 6;
  o.ColorBase = 0xFF8000, o.ColorHighlight = 0xFFFF00;
  s.Add(o);
}

void Teletype(TScene& s) {
  // Ten lines of 30 marks, a mark a frame: the cover moves on every frame.
  WObject o = Obj(MOT_Teletype, 0, 240, 200, 900, 400);
  o.ColorBk = 0xFFFFFF, o.FramesPerAnimationStep = 1;
  for (int line = 0; line < 10; ++line) {
    o.ListYsOfLines.push_back(40 * (line + 1));
    std::vector<int32_t> marks;
    for (int m = 1; m <= 30; ++m) marks.push_back(30 * m);
    o.ListXsOfMarksOnLines.push_back(marks);
  }
  s.Add(o);
}

void ClickEffect(TScene& s) {
  // A click every 30 frames: the pointer waits and its circle grows for 24.
  for (int first = 0; first < kFrames; first += 30) {
    WObject o = Obj(MOT_MouseCursorInfo, 0, s.Slide.CursorPath[size_t(first)].first,
                    s.Slide.CursorPath[size_t(first)].second, 32, 32, first, 30);
    o.CountFramesEffect = 24;
    s.Add(o);
  }
}

void DragDrop(TScene& s) {
  s.Pointer();
  s.Add(Obj(MOT_DDSimulator, 0, s.Slide.CursorPosX, s.Slide.CursorPosY, 240, 160)).Image =
      Picture32(240, 160, 0xFFE0E8F0);
}

void Notes(TScene& s) {
  // A note every 15 frames, each shown for 30 at its own place.
  for (int first = 0, i = 0; first < kFrames; first += 15, ++i) {
    WObject& o = s.Add(Obj(MOT_Note, 0, 100 + (i * 173) % 1400, 80 + (i * 311) % 800, 360, 120, first, 30));
    o.Image = Picture32(360, 120, 0xE0FFFFC0);
  }
}

void FlashClip(TScene& s) {
  WObject o = Obj(MOT_SWFClip, 0, 1100, 560, 720, 540);
  o.Data = ReadFile(std::string(TV_SWF_DATA_DIR) + "/freehep_timeline_240x180.swf");
  s.Add(o);
}

void RolloverPopup(TScene& s) {
  WObject& roll = s.Add(Obj(MOT_Rollover, 0, kRollL, kRollT, kRollW, kRollH));
  WObject popup = Obj(MOT_Popup, 0, kRollL - 50, kRollT + kRollH + 10, 400, 260);
  popup.Image = Picture32(400, 260, 0xF0FFFFE0);
  roll.HandlePopup = s.NextHandle;
  popup.HandleRollover = roll.Handle;
  s.Add(popup);
}

using TBuild = std::function<void(TScene&)>;

std::vector<std::pair<std::string, TBuild>> Kinds() {
  std::vector<std::pair<std::string, TBuild>> kinds;
  struct Size {
    const char* Name;
    int L, T, W, H;
  };
  const Size sizes[] = {{"small", 860, 460, 200, 120}, {"half", 480, 270, 960, 540}, {"full", 0, 0, kW, kH}};
  for (const auto& [formName, form] : {std::pair{"rect", int(MFF_Rectangle)}, std::pair{"ellipse", int(MFF_Ellipse)}})
    for (const auto& [thickName, thickness] : {std::pair{"thin", 2}, std::pair{"thick", 12}})
      for (const Size& z : sizes)
        kinds.emplace_back(std::string("rubber-") + formName + "-" + thickName + "-" + z.Name,
                           [form, thickness, z](TScene& s) { Rubber(s, form, thickness, z.L, z.T, z.W, z.H); });
  kinds.emplace_back("attractor", Attractor);
  kinds.emplace_back("teletype", Teletype);
  kinds.emplace_back("click-effect", ClickEffect);
  kinds.emplace_back("pointer", [](TScene& s) { s.Pointer(); });
  kinds.emplace_back("drag-drop", DragDrop);
  kinds.emplace_back("note", Notes);
  kinds.emplace_back("flash-clip", FlashClip);
  kinds.emplace_back("rollover", RolloverPopup);
  kinds.emplace_back("all", [](TScene& s) {
    Rubber(s, MFF_Rectangle, 4, 100, 100, 500, 300);
    Rubber(s, MFF_Ellipse, 4, 1300, 650, 500, 300);
    Attractor(s);
    Teletype(s);
    Notes(s);
    FlashClip(s);
    RolloverPopup(s);
    DragDrop(s);  // the pointer and the picture it drags, over the rest
  });
  return kinds;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const auto kinds = Kinds();
    if (argc == 2 && std::string(argv[1]) == "--list") {
      for (const auto& k : kinds) std::printf("%s\n", k.first.c_str());
      return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--script") {
      if (std::string(argv[2]) == "rollover" || std::string(argv[2]) == "all")
        for (int t = 1, n = std::stoi(argv[3]); t <= n; ++t) std::printf("@%d move %d %d\n", t, MouseX(t), kMouseY);
      return 0;
    }
    if (argc != 3) {
      std::fprintf(stderr, "usage: %s --list | KIND OUTPUT.udm | --script KIND TICKS\n", argv[0]);
      return 2;
    }
    for (const auto& [name, build] : kinds) {
      if (name != argv[1]) continue;
      WHeader h;
      h.Width = kW, h.Height = kH;
      TMovieWriter mw(h);
      // A 32x32 arrow-like pointer: a black triangle with a white edge.
      Bytes arrow;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const bool inside = x <= y / 2 && y < 24;
          const bool edge = inside && (x == 0 || x == y / 2 || y == 23);
          const uint32_t c = !inside ? 0 : edge ? 0xFFFFFFFF : 0xFF000000;
          for (int k = 0; k < 4; ++k) arrow.push_back(uint8_t(c >> (8 * k)));
        }
      mw.AddCursors({WCursor{32, 32, 0, 0, Pack(arrow)}});
      TScene scene;
      build(scene);
      mw.AddSlide(scene.Slide);
      mw.WriteFile(argv[2]);
      return 0;
    }
    std::fprintf(stderr, "%s: no kind %s (--list names them)\n", argv[0], argv[1]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
