// Writes the seed corpora of the fuzz targets. The loader's: the sample
// movie, each container alone, the large-movie variants and a small file of
// huge cursors. The playing target's: the sample movies (every object kind,
// a skin, a sound) and clips of the SWF files named, each with learner
// scripts that click, type, press keys, pause, drag and zoom.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fuzz/UPlayScript.h"
#include "tools/USampleMovies.h"

using namespace tvw;

namespace {

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small movie around a Flash clip: the still movie's picture is too large
// a seed to mutate quickly.
Bytes SmallClipMovie(const Bytes& swf) {
  WHeader h;
  h.Width = 300, h.Height = 200;
  h.ColorBk = 0x406080;
  TMovieWriter mw(h);
  WSlide s;
  s.CountFrames = 200;
  WObject clip;
  clip.Code = MOT_SWFClip, clip.Handle = 1, clip.ZPos = 1;
  clip.Left = 10, clip.Top = 20, clip.Width = 280, clip.Height = 160;
  clip.FrameFirst = 0, clip.CountFrames = 200;
  clip.Data = swf;
  s.Objects.push_back(clip);
  mw.AddSlide(s);
  return mw.Finish();
}

// A 64 x 48 movie whose slide shows six rubber effects of 8000 x 8000
// pixels: a few hundred bytes whose active bitmaps would take 1.5 GB. Within
// the budget they are left out; a player that lost its budget passes the
// RSS limit on this seed at once.
Bytes HugeEffectsMovie() {
  WHeader h;
  h.Width = 64, h.Height = 48;
  TMovieWriter mw(h);
  WSlide s;
  s.CountFrames = 100;
  for (uint32_t i = 1; i <= 6; ++i) {
    WObject o;
    o.Code = MOT_Rubber, o.Handle = i, o.ZPos = uint16_t(i);
    o.Width = 8000, o.Height = 8000;
    o.FrameFirst = 0, o.CountFrames = 100;
    s.Objects.push_back(o);
  }
  mw.AddSlide(s);
  return mw.Finish();
}

// Movies at the edges of frame arithmetic and message scopes: a pause
// button whose range reaches the last 32-bit frame, and messages as long as
// their slide, behind a click area whose answers the scripts give.
Bytes EdgeMovie() {
  WHeader h;
  h.Width = 96, h.Height = 64;
  h.ScoringType = 1;
  TMovieWriter mw(h);
  auto obj = [](uint16_t code, uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t ht, int32_t first,
                int32_t count) {
    WObject o;
    o.Code = code, o.Handle = handle, o.ZPos = uint16_t(handle);
    o.Left = l, o.Top = t, o.Width = w, o.Height = ht;
    o.FrameFirst = first, o.CountFrames = count;
    if (code == 15300 || code == 14100 || code == 14300) o.Image = PackedSolid32(w, ht, 0xFF808080);
    return o;
  };
  WSlide pause;
  pause.CountFrames = 20;
  pause.Event.Action = MEA_GoToSlide, pause.Event.SlideIndex = 1;
  pause.Objects.push_back(obj(15300, 1, 10, 10, 30, 20, 1, 2147483647));
  mw.AddSlide(pause);
  WSlide stop;
  stop.CountFrames = 20;
  stop.Event.Action = MEA_GoToSlide, stop.Event.SlideIndex = 0;
  WObject area = obj(13700, 1, 10, 10, 30, 20, 0, 20);
  area.HandleSuccessMessage = 2;
  area.HandlesErrorMessages = {3};
  area.MaxAttempts = 3;
  area.Weight = 1;
  stop.Objects.push_back(area);
  for (uint32_t m = 2; m <= 3; ++m) {
    WObject msg = obj(m == 2 ? 14100 : 14300, m, 50, 10, 30, 20, 0, 20);
    msg.HandleStopObject = 1;
    stop.Objects.push_back(msg);
  }
  mw.AddSlide(stop);
  return mw.Finish();
}

// Scripts that reach what the sample movies wait for.
std::vector<Bytes> PlayScripts() {
  using O = TPlayOp;
  // A point in target t at its middle.
  auto at = [](int t) { return std::vector<uint8_t>{uint8_t(t), 0x88}; };
  std::vector<Bytes> scripts;
  // A few ticks, then a click on each of the first targets on screen.
  Bytes clicks{0, PlayOp(O::Ticks, 3)};
  for (int t = 0; t < 6; ++t) {
    clicks.push_back(PlayOp(O::Click));
    for (uint8_t b : at(t)) clicks.push_back(b);
    clicks.push_back(PlayOp(O::Ticks, 12));
  }
  scripts.push_back(clicks);
  clicks[0] = 3;  // the same from the third slide on (the sample movie's quiz)
  scripts.push_back(clicks);
  // Double clicks at two points, a right click, a drag over the panel.
  Bytes mouse{0, PlayOp(O::Ticks, 8), PlayOp(O::DoubleClick, 2)};
  for (uint8_t b : at(0)) mouse.push_back(b);
  for (uint8_t b : at(1)) mouse.push_back(b);
  mouse.push_back(PlayOp(O::Ticks, 12));
  mouse.push_back(PlayOp(O::RightClick));
  for (uint8_t b : at(1)) mouse.push_back(b);
  mouse.push_back(PlayOp(O::Drag, 1));
  for (uint8_t b : at(2)) mouse.push_back(b);
  for (uint8_t b : at(3)) mouse.push_back(b);
  mouse.push_back(PlayOp(O::Move));
  for (uint8_t b : at(4)) mouse.push_back(b);
  mouse.push_back(PlayOp(O::Ticks, 15));
  mouse.push_back(PlayOp(O::Leave));
  scripts.push_back(mouse);
  // From the second slide on: Space, Ctrl+S, bare Ctrl; typing "abc" into a
  // field, a mistake taken back, Enter.
  Bytes keys{2, PlayOp(O::Ticks, 10), PlayOp(O::Key), 32, PlayOp(O::Ticks, 15), PlayOp(O::Key, 4), 83,
             PlayOp(O::Key, 4), 17, PlayOp(O::Ticks, 15), PlayOp(O::Click)};
  for (uint8_t b : at(0)) keys.push_back(b);
  for (uint8_t b : {PlayOp(O::Type, 3), uint8_t('a'), uint8_t('b'), uint8_t('c'), uint8_t('x'),
                    PlayOp(O::Backspace), PlayOp(O::Enter), PlayOp(O::Ticks, 15)})
    keys.push_back(b);
  scripts.push_back(keys);
  // From the third slide on (the keys movie's text field): a wrong answer
  // typed, then the right one after a mistake taken back.
  scripts.push_back(Bytes{3, PlayOp(O::Ticks, 2), PlayOp(O::Type, 1), 'a', 'b', PlayOp(O::Enter), PlayOp(O::Ticks, 15),
                          PlayOp(O::Ticks, 15), PlayOp(O::Type, 2), 'a', 'b', 'x', PlayOp(O::Backspace),
                          PlayOp(O::Type, 0), 'c', PlayOp(O::Enter), PlayOp(O::Ticks, 15)});
  // Pause and continue, the panel's commands, a zoomed render, a wait, close.
  scripts.push_back(Bytes{2, PlayOp(O::Ticks, 5), PlayOp(O::PauseContinue), PlayOp(O::Ticks, 5),
                          PlayOp(O::PauseContinue), PlayOp(O::PanelCommand, 4), PlayOp(O::Ticks, 5),
                          PlayOp(O::PanelCommand, 1), PlayOp(O::Zoom, 0), PlayOp(O::Wait, 9), PlayOp(O::Ticks, 9),
                          PlayOp(O::Zoom, 4), PlayOp(O::Close)});
  return scripts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [PLAY_DIR [SWF...]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  auto put = [&](const Bytes& b) { WriteBytes(dir + "/seed-" + std::to_string(n++) + ".udm", b); };
  try {
    if (argc >= 3) {
      const std::string playDir = argv[2];
      // The sample movie holds every object kind, a skin and a sound.
      std::vector<Bytes> movies{SampleMovie().Finish(), ClickAnswerMovie().Finish(), KeysMovie().Finish(),
                                HugeEffectsMovie(), EdgeMovie()};
      for (int i = 3; i < argc; ++i) movies.push_back(SmallClipMovie(ReadFileBytes(argv[i])));
      int k = 0;
      const std::vector<Bytes> scripts = PlayScripts();
      for (const Bytes& movie : movies)
        for (const Bytes& script : scripts)
          WriteBytes(playDir + "/play-" + std::to_string(k++) + ".bin", PlayInput(movie, script));
    }
    const TMovieWriter sample = SampleMovie();
    put(sample.Finish());
    // The same movie as if its file were over 40 MiB: big blocks stay in the file.
    WHeader big;
    big.DataSize = 0x2800001;
    big.Width = 32, big.Height = 24;
    TMovieWriter large(big);
    WSlide s;
    s.Kind = MSK_PackedImage;
    s.Image = PackedSolid24(32, 24, 0x808080);
    WObject sound;
    sound.Code = MOT_Sound, sound.Handle = 1, sound.CountFrames = 5;
    sound.Data.assign(64, 0x80);
    s.Objects.push_back(sound);
    large.AddSlide(s);
    put(large.Finish());
    // An executable with the movie appended.
    Bytes exe(1001, 0x90);
    put(AppendToExecutable(exe, large));
    // Minimal movies around each container kind.
    WHeader h;
    h.Width = 16, h.Height = 16;
    {
      TMovieWriter w(h);
      put(w.Finish());
    }
    {
      TMovieWriter w(h);
      w.AddScoringTexts(std::array<std::string, 7>{"a", "b", "c", "d", "e", "f", "g"});
      put(w.Finish());
    }
    {
      TMovieWriter w(h);
      w.AddCursors({WCursor{4, 4, 1, 1, PackedSolid32(4, 4, 0xFF000000)}});
      w.AddChkRadImages({WChkRadImage{16, 2, PackedSolid32(16, 2, 0xFF00FF00)}});
      put(w.Finish());
    }
    {
      // 200 cursors of 4096 x 4096 pixels whose data is an empty zlib stream:
      // 4 KB asking for 12.8 GB. Within the budget only a few are decoded; a
      // loader that lost its budget passes the RSS limit on this seed at once.
      TMovieWriter w(h);
      const Bytes emptyZlib{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
      w.AddCursors(std::vector<WCursor>(200, WCursor{4096, 4096, 0, 0, emptyZlib}));
      WSlide s;
      s.CountFrames = 5;
      w.AddSlide(s);
      put(w.Finish());
    }
    {
      TMovieWriter w(h);
      WSkin skin;
      skin.ImageBk = SolidPicture(4, 4, 0xFF000000);
      w.AddSkin(skin);
      put(w.Finish());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
