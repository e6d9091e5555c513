// Writes the playback benchmark's tutorial: 1920x1080, eight still
// screen-like slides of 3 s each, the pointer moving on every frame, a note
// and a highlight on each slide; the last slide goes back to the first, so
// that it plays as long as it is measured. With --stop the first slide
// waits at a click area from its 40th frame on: the pointer has stopped and
// the highlight (a pulsing frame, which would go on pulsing while the slide
// waits) has gone at frame 30, so nothing moves.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "bench/UScreenPictures.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"

int main(int argc, char** argv) {
  const bool bStop = argc == 3 && std::string(argv[1]) == "--stop";
  if (argc != 2 && !bStop) {
    std::fprintf(stderr, "usage: %s [--stop] OUTPUT.udm\n", argv[0]);
    return 2;
  }
  try {
    constexpr int kSlides = 8, kFrames = 100;
    tvw::WHeader h;
    h.Width = 1920, h.Height = 1080;
    tvw::TMovieWriter mw(h);
    // A 32x32 arrow-like pointer: a black triangle with a white edge.
    tvw::Bytes arrow;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool inside = x <= y / 2 && y < 24;
        const bool edge = inside && (x == 0 || x == y / 2 || y == 23);
        const uint32_t c = !inside ? 0 : edge ? 0xFFFFFFFF : 0xFF000000;
        for (int k = 0; k < 4; ++k) arrow.push_back(uint8_t(c >> (8 * k)));
      }
    mw.AddCursors({tvw::WCursor{32, 32, 0, 0, tvw::Pack(arrow)}});
    for (int i = 0; i < kSlides; ++i) {
      tvw::WSlide s;
      s.Kind = MSK_PackedImage;
      tvbench::TScreenLayout layout;
      layout.Seed = uint32_t(i + 1);
      s.Image = tvw::Pack(tvbench::ScreenPixels24(layout));
      s.CountFrames = kFrames;
      s.Event.Action = MEA_GoToSlide;
      s.Event.SlideIndex = (i + 1) % kSlides;
      s.CursorIndex = 0;
      // A new point every frame, along a wide arc over the screen.
      for (int f = 0; f < kFrames; ++f) {
        const double a = (f + 10.0 * i) / kFrames * 3.14159;
        s.CursorPath.push_back({int16_t(960 + 700 * std::cos(a)), int16_t(540 + 300 * std::sin(2 * a))});
      }
      s.CursorPosX = s.CursorPath[0].first, s.CursorPosY = s.CursorPath[0].second;
      tvw::WObject cursor;
      cursor.Code = MOT_MouseCursorInfo, cursor.Handle = 1, cursor.ZPos = 3;
      cursor.Left = s.CursorPosX, cursor.Top = s.CursorPosY, cursor.Width = 32, cursor.Height = 32;
      cursor.FrameFirst = 0, cursor.CountFrames = kFrames;
      s.Objects.push_back(cursor);
      tvw::WObject note;
      note.Code = MOT_Note, note.Handle = 2, note.ZPos = 1;
      note.Left = int16_t(200 + 100 * i), note.Top = 700, note.Width = 360, note.Height = 120;
      note.FrameFirst = 0, note.CountFrames = kFrames;
      note.Image = tvw::PackedSolid32(360, 120, 0xE0FFFFC0);
      s.Objects.push_back(note);
      tvw::WObject highlight;
      highlight.Code = MOT_Rubber, highlight.Handle = 3, highlight.ZPos = 2;
      highlight.Left = int16_t(900 - 50 * i), highlight.Top = 300, highlight.Width = 400, highlight.Height = 200;
      highlight.FrameFirst = 0, highlight.CountFrames = bStop && i == 0 ? 30 : kFrames;
      highlight.FigureForm = MFF_Rectangle, highlight.Thickness = 4, highlight.Color = 0xFF0000;
      s.Objects.push_back(highlight);
      if (bStop && i == 0) {
        tvw::WObject area;
        area.Code = MOT_ClickArea, area.Handle = 4, area.ZPos = 4;
        area.Left = 100, area.Top = 100, area.Width = 200, area.Height = 100;
        area.FrameFirst = 40, area.CountFrames = 10, area.MaxAttempts = 1;
        s.Objects.push_back(area);
      }
      mw.AddSlide(s);
    }
    mw.WriteFile(argv[argc - 1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
