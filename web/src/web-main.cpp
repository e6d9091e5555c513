// The web player's module: the engine and its host over the browser's
// platform, driven by the page (page/player.js). The page fetches the movie,
// writes it into the module's file system and calls tv_start; from then on
// the browser's timers run the frame clock, the page hands its mouse and key
// events to tv_mouse and tv_key, and every tick copies what changed in the
// picture to the page's canvas. Everything runs on the page's one thread.
#include <emscripten.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/UDamage.h"
#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "player/UPlayer.h"
#include "player/UPlayerHost.h"
#include "web/src/UWebPlatform.h"

namespace {

std::unique_ptr<TWebPlatform> gPlatform;
std::unique_ptr<TPlayerHost> gHost;
std::vector<uint8_t> gRgba;  // the picture as the canvas takes it (RGBA)
std::string gProblem;
std::vector<TRc> gPending;  // what the host asked to repaint since the last copy

// The canvas is made the picture's size and shows the whole buffer.
EM_JS(void, tv_js_size, (int w, int h), {
  if (Module.onPictureSize) Module.onPictureSize(w, h);
});

// Copies the rectangle (x, y, rw, rh) of the RGBA picture of w x h at ptr
// to the canvas.
EM_JS(void, tv_js_present, (const uint8_t* ptr, int w, int h, int x, int y, int rw, int rh), {
  if (!Module.onPresent) return;
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4);
  Module.onPresent(new ImageData(pixels, w, h), x, y, rw, rh);
});

EM_JS(void, tv_js_cursor, (int hand), {
  if (Module.onCursor) Module.onCursor(hand ? 'pointer' : 'default');
});

EM_JS(void, tv_js_close_request, (), {
  if (Module.onCloseRequest) Module.onCloseRequest();
});

// The rectangle's pixels into the RGBA buffer: the picture is opaque.
void Convert(const QImage& img, const TRc& rc) {
  const int w = img.width();
  for (int y = rc.Top; y < rc.Top + rc.Height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    uint8_t* dst = gRgba.data() + (size_t(y) * size_t(w) + size_t(rc.Left)) * 4;
    for (int x = rc.Left; x < rc.Left + rc.Width; ++x, dst += 4) {
      const uint32_t p = src[x];
      dst[0] = uint8_t(p >> 16);
      dst[1] = uint8_t(p >> 8);
      dst[2] = uint8_t(p);
      dst[3] = 255;
    }
  }
}

// Copies to the canvas what the host asked to repaint since the last call
// (everything when bAll, or when the picture's size changed).
void Present(bool bAll) {
  if (!gHost) return;
  QImage img = gHost->Picture().Image();
  if (img.depth() != 32) img = img.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  if (w <= 0 || h <= 0) return;
  if (gRgba.size() != size_t(w) * size_t(h) * 4) {
    gRgba.assign(size_t(w) * size_t(h) * 4, 0);
    tv_js_size(w, h);
    bAll = true;
  }
  // The host's rectangles overlap where they were grown; merged here so
  // that each pixel is copied once.
  TDamage damage(w, h);
  if (bAll) damage.Add(TRc{0, 0, w, h});
  else
    for (const TRc& rc : gPending) damage.Add(rc);
  gPending.clear();
  for (const TRc& rc0 : damage.Rects()) {
    const int l = std::max(0, rc0.Left), t = std::max(0, rc0.Top);
    const int r = std::min(w, rc0.Left + rc0.Width), b = std::min(h, rc0.Top + rc0.Height);
    if (l >= r || t >= b) continue;
    const TRc rc{l, t, r - l, b - t};
    Convert(img, rc);
    tv_js_present(gRgba.data(), w, h, rc.Left, rc.Top, rc.Width, rc.Height);
  }
}

TShiftState ShiftOf(int mods) {
  TShiftState s;
  s.Shift = (mods & 1) != 0;
  s.Ctrl = (mods & 2) != 0;
  s.Alt = (mods & 4) != 0;
  s.Left = (mods & 8) != 0;
  s.Right = (mods & 16) != 0;
  s.Middle = (mods & 32) != 0;
  return s;
}

bool ButtonOf(int button, TMouseButton& b) {
  // The DOM's numbering: 0 left, 1 middle, 2 right.
  switch (button) {
    case 0: b = TMouseButton::mbLeft; return true;
    case 1: b = TMouseButton::mbMiddle; return true;
    case 2: b = TMouseButton::mbRight; return true;
    default: return false;
  }
}

}  // namespace

extern "C" {

// Starts the movie at path (in the module's file system). Returns an empty
// text, or why the movie cannot be played (the desktop's text).
EMSCRIPTEN_KEEPALIVE const char* tv_start(const char* path) {
  gHost.reset();
  gPlatform.reset();
  gRgba.clear();
  gPending.clear();
  try {
    gPlatform = std::make_unique<TWebPlatform>();
    gHost = std::make_unique<TPlayerHost>(*gPlatform);
    gPlatform->OnFrameTick = [] {
      gHost->FrameTick();
      Present(false);
    };
    // The view is 1:1, so the host's client rectangles are the picture's.
    gHost->OnRepaintRect = [](const TRc& rc) { gPending.push_back(rc); };
    gHost->OnCursorShapeChange = [](int32_t cr) { tv_js_cursor(cr == crHandPoint ? 1 : 0); };
    gHost->OnCloseRequest = [] { tv_js_close_request(); };
    gHost->OnSizeChange = [] { Present(true); };
    TStartOptions options;
    options.MovieFile = path;
    gProblem = gHost->Start(std::string(), options);
    if (!gProblem.empty() && !gHost->Player().Initialized()) {
      gHost.reset();
      gPlatform.reset();
      return gProblem.c_str();
    }
    gProblem.clear();
    Present(true);
  } catch (const std::exception& e) {
    gHost.reset();
    gPlatform.reset();
    gProblem = e.what();
  }
  return gProblem.c_str();
}

// One line of each note on a movie that plays (damaged, no such slide),
// joined by newlines.
EMSCRIPTEN_KEEPALIVE const char* tv_start_notes() {
  static std::string notes;
  notes.clear();
  if (gHost)
    for (const std::string& n : gHost->StartNotes()) notes += n + "\n";
  return notes.c_str();
}

// kind: 0 move, 1 down, 2 up, 3 leave; (x, y) in the canvas's pixels, which
// are the picture's (the view is 1:1).
EMSCRIPTEN_KEEPALIVE void tv_mouse(int kind, int button, int x, int y, int mods) {
  if (!gHost) return;
  const TPt pt{x, y};
  TMouseButton b;
  switch (kind) {
    case 0: gHost->MouseMove(ShiftOf(mods), pt); break;
    case 1: if (ButtonOf(button, b)) gHost->MouseDown(b, ShiftOf(mods), pt); break;
    case 2: if (ButtonOf(button, b)) gHost->MouseUp(b, ShiftOf(mods), pt); break;
    default: gHost->MouseLeave(); break;
  }
}

// A key pressed: keyCode is the browser's (Windows' virtual key codes),
// ch the character it types (0 for none). Returns 1 when the movie took the
// key, so that the page keeps it from the browser (the demo's Ctrl+S).
EMSCRIPTEN_KEEPALIVE int tv_key(int keyCode, int ch, int mods) {
  if (!gHost) return 0;
  if (gPlatform->EditKey(uint16_t(keyCode), char32_t(ch))) return 1;
  if (keyCode == 16 || keyCode == 17 || keyCode == 18) return 0;  // a modifier alone
  const bool answers = gHost->KeysAnswerMovie();
  gHost->KeyDown(uint16_t(keyCode), ShiftOf(mods));
  return answers ? 1 : 0;
}

// The player's state, for the page and its tests.
EMSCRIPTEN_KEEPALIVE int tv_slide() { return gHost ? gHost->Player().IndexSlideActive() : -1; }
EMSCRIPTEN_KEEPALIVE int tv_frame() { return gHost ? gHost->Player().IndexFrameActive() : -1; }
EMSCRIPTEN_KEEPALIVE int tv_score() { return gHost ? gHost->Player().ScoreRaw() : 0; }
EMSCRIPTEN_KEEPALIVE int tv_playing() { return gHost ? int(gHost->Player().Playing()) : 0; }
EMSCRIPTEN_KEEPALIVE int tv_paused() { return gHost ? int(gHost->Player().Paused()) : 0; }
EMSCRIPTEN_KEEPALIVE double tv_ticks() { return gPlatform ? double(gPlatform->TicksRun()) : 0; }
EMSCRIPTEN_KEEPALIVE double tv_ticks_dropped() { return gPlatform ? double(gPlatform->TicksDropped()) : 0; }

// The page is left: the session ends there.
EMSCRIPTEN_KEEPALIVE void tv_close() {
  if (gHost) gHost->CloseQuery();
}

}  // extern "C"

// The page starts the movie (tv_start); the module stays alive after main.
int main() { return 0; }
