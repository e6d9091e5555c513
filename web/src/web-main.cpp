// The web player's module: the engine and its host over the browser's
// platform, driven by the page (page/player.js). The page fetches the movie,
// writes it into the module's file system and calls tv_start; from then on
// the browser's timers run the frame clock (or, in the page's test mode, the
// page steps a virtual clock with tv_step), the page hands its mouse and key
// events to tv_mouse and tv_key, and every tick copies what changed in the
// picture to the page's canvas, through the view the page chose (tv_layout).
// Everything runs on the page's one thread.
#include <emscripten.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/UMovieCanvas.h"
#include "common/UDamage.h"
#include "common/UGdiPlus.h"
#include "common/UGlobal.h"
#include "loader/UPSTags.h"
#include "model/UMovie.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "player/UPlayer.h"
#include "player/UPlayerHost.h"
#include "player/USession.h"
#include "web/src/UWebPlatform.h"

namespace {

std::unique_ptr<TWebPlatform> gPlatform;
std::unique_ptr<TPlayerHost> gHost;
std::string gProblem;
double gDpr = 1.0;            // device pixels per CSS pixel of the canvas
std::vector<TRc> gPending;    // client rectangles the host asked to repaint since the last copy
std::vector<uint8_t> gRgba;   // the canvas's pixels (RGBA), device size
std::vector<int32_t> gRects;  // the rectangles of one copy: x, y, w, h each
QImage gDevice;               // the scaled view in device pixels, when it is not the picture itself
int32_t gCanvasW = 0, gCanvasH = 0;
// Test mode: what the page did between two steps, done at the next step's
// tick as the headless renderer does a script's events.
std::vector<std::function<void()>> gQueue;
int64_t gTick = 0;  // test mode: the ticks stepped
size_t gAnswersSeen = 0;
bool gEnded = false;        // the movie reached its end since the page last asked
// The answers given by Enter in a text field (their index in the session),
// with the text typed: a quiz's typed answer is recorded for its button.
std::map<size_t, std::string> gTyped;
bool gFault = false;        // a fault stopped play; the page was told
std::string gOut;           // the text handed to the page last

// ---- the page's side ----

// The canvas becomes dw x dh device pixels, shown at cw x ch CSS pixels.
EM_JS(void, tv_js_size, (int dw, int dh, double cw, double ch), {
  if (Module.onPictureSize) Module.onPictureSize(dw, dh, cw, ch);
});

// Copies n rectangles (x, y, w, h at rects) of the RGBA picture of w x h at
// ptr to the canvas.
EM_JS(void, tv_js_present, (const uint8_t* ptr, int w, int h, const int32_t* rects, int n), {
  if (!Module.onPresent) return;
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4);
  const image = new ImageData(pixels, w, h);
  const r = new Int32Array(HEAP32.buffer, rects, n * 4);
  for (let i = 0; i < n; ++i) Module.onPresent(image, r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]);
});

EM_JS(void, tv_js_cursor, (int hand), {
  if (Module.onCursor) Module.onCursor(hand ? 'pointer' : 'default');
});

EM_JS(void, tv_js_close_request, (), {
  if (Module.onCloseRequest) Module.onCloseRequest();
});

EM_JS(void, tv_js_note, (const char* text), {
  if (Module.onNote) Module.onNote(UTF8ToString(text));
});

EM_JS(void, tv_js_resume_offer, (), {
  if (Module.onResumeOffer) Module.onResumeOffer();
});

EM_JS(void, tv_js_tick, (), {
  if (Module.onTick) Module.onTick();
});

EM_JS(void, tv_js_fault, (const char* text), {
  if (Module.onFault) Module.onFault(UTF8ToString(text));
});

// An exception escaped the engine: play stops where it is (no tick, no
// timer, no input, no sound any more: what the engine holds may be half
// done) and the page is told once. The session can still be left, so that
// the learner's place is kept.
void Fault(const char* what) {
  if (gPlatform) gPlatform->Halt();
  gQueue.clear();
  if (gFault) return;
  gFault = true;
  tv_js_fault(what);
}

// Runs fn, turning an exception that escapes it into a fault.
template <typename F>
void Guarded(F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Fault(e.what());
  } catch (...) {
    Fault("an unknown error");
  }
}

// In test mode what the page does waits for the next step; live it is done now.
void Input(std::function<void()> fn) {
  if (!gHost || gFault) return;
  if (gPlatform->Virtual()) gQueue.push_back(std::move(fn));
  else Guarded(fn);
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// The rectangle's pixels of img into the RGBA buffer of the same size: the
// picture is opaque.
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

// The view draws the picture as it is: one canvas pixel a picture pixel.
bool Direct() { return std::abs(gHost->View().Scale * gDpr - 1.0) < 1e-9; }

// Copies to the canvas what the host asked to repaint since the last call
// (everything when bAll, or when the canvas's size changed). At 1:1 the
// picture's pixels are copied; otherwise the host draws its view into a
// device-pixel image as the window's painter does (pixel repetition at whole
// factors, smooth scaling otherwise) and that is copied.
void Present(bool bAll) {
  if (!gHost) return;
  const bool direct = Direct();
  QImage picture = gHost->Picture().Image();
  if (picture.depth() != 32) picture = picture.convertToFormat(QImage::Format_RGB32);
  int w, h;
  if (direct) {
    w = picture.width();
    h = picture.height();
  } else {
    w = int(std::ceil(gHost->ClientWidth() * gDpr - 1e-6));
    h = int(std::ceil(gHost->ClientHeight() * gDpr - 1e-6));
  }
  if (w <= 0 || h <= 0) return;
  if (w != gCanvasW || h != gCanvasH || gRgba.size() != size_t(w) * size_t(h) * 4) {
    gCanvasW = w;
    gCanvasH = h;
    gRgba.assign(size_t(w) * size_t(h) * 4, 0);
    gDevice = QImage();
    tv_js_size(w, h, w / gDpr, h / gDpr);
    bAll = true;
  }
  // Client rectangles (CSS pixels) to device rectangles; the host's
  // rectangles overlap where they were grown, so they are merged here and
  // each pixel is copied once.
  TDamage damage(w, h);
  if (bAll) {
    damage.Add(TRc{0, 0, w, h});
  } else {
    for (const TRc& rc : gPending) {
      const int l = int(std::floor(rc.Left * gDpr)), t = int(std::floor(rc.Top * gDpr));
      const int r = int(std::ceil((rc.Left + rc.Width) * gDpr)), b = int(std::ceil((rc.Top + rc.Height) * gDpr));
      damage.Add(TRc{l, t, r - l, b - t});
    }
  }
  gPending.clear();
  gRects.clear();
  const QImage* source = &picture;
  if (!direct) {
    if (gDevice.width() != w || gDevice.height() != h) {
      gDevice = QImage(w, h, QImage::Format_RGB32);
      gDevice.fill(Qt::black);
    }
    gDevice.setDevicePixelRatio(gDpr);
    QPainter painter(&gDevice);
    QRegion clip;
    for (const TRc& rc : damage.Rects()) clip += QRect(rc.Left, rc.Top, rc.Width, rc.Height);
    // The painter's clip is in CSS pixels: the device rectangles scaled
    // back, grown to whole pixels.
    QRegion logical;
    for (const QRect& r : clip) {
      const int l = int(std::floor(r.left() / gDpr)), t = int(std::floor(r.top() / gDpr));
      const int rr = int(std::ceil((r.right() + 1) / gDpr)), b = int(std::ceil((r.bottom() + 1) / gDpr));
      logical += QRect(l, t, rr - l, b - t);
    }
    painter.setClipRegion(logical);
    gHost->DrawView(painter, gDpr);
    source = &gDevice;
  }
  for (const TRc& rc0 : damage.Rects()) {
    const int l = std::max(0, rc0.Left), t = std::max(0, rc0.Top);
    const int r = std::min(w, rc0.Left + rc0.Width), b = std::min(h, rc0.Top + rc0.Height);
    if (l >= r || t >= b) continue;
    const TRc rc{l, t, r - l, b - t};
    Convert(*source, rc);
    gRects.insert(gRects.end(), {rc.Left, rc.Top, rc.Width, rc.Height});
  }
  if (!gRects.empty()) tv_js_present(gRgba.data(), w, h, gRects.data(), int(gRects.size() / 4));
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

// The kind of stop object an answer was given to, as the page's hooks name it.
const char* KindOf(int32_t nSlide, uint32_t nHandle) {
  const TMovie* movie = gHost->Player().Movie();
  if (!movie) return "other";
  const TMovieObjDecoration* o = nullptr;
  if (const TMovieSlide* slide = movie->GetSlide(nSlide)) o = slide->GetObjectByHandle(nHandle);
  if (!o)
    for (const TObjectList* list : {&movie->ListObjectsFore(), &movie->ListObjectsBack()})
      for (const auto& p : *list)
        if (!o && p->Handle() == nHandle) o = p.get();
  if (dynamic_cast<const TMovieObjClickArea*>(o)) return "click";
  if (dynamic_cast<const TMovieObjKeyArea*>(o)) return "key";
  if (dynamic_cast<const TMovieObjTextArea*>(o)) return "text";
  if (dynamic_cast<const TMovieObjQuizButton*>(o)) return "choice";
  return "other";
}

void AfterTick() { tv_js_tick(); }

void DropHost() {
  gHost.reset();
  gPlatform.reset();
  gQueue.clear();
}

}  // namespace

extern "C" {

// Starts the movie at path (in the module's file system); virtual: the
// page's test mode. Returns an empty text, or why the movie cannot be
// played (the desktop's text).
EMSCRIPTEN_KEEPALIVE const char* tv_start(const char* path, int isVirtual) {
  DropHost();
  gRgba.clear();
  gPending.clear();
  gDevice = QImage();
  gCanvasW = gCanvasH = 0;
  gTick = 0;
  gAnswersSeen = 0;
  gEnded = false;
  gTyped.clear();
  gFault = false;
  gDpr = 1.0;
  // The learner's places are kept in the module's file system; the page
  // loads and saves that file's text.
  setenv("XDG_CONFIG_HOME", "/config", 1);
  // The module's C library starts with a umask of 0777 (it keeps the value
  // only to give it back): the files the engine writes, which take the
  // umask's permissions as a desktop's do, would be unreadable.
  umask(022);
  try {
    gPlatform = std::make_unique<TWebPlatform>(isVirtual != 0);
    gHost = std::make_unique<TPlayerHost>(*gPlatform);
    // No threads here: the movie's key is always worked out at once.
    gHost->SetForegroundKeyLimit(INT64_MAX);
    gPlatform->OnFrameTick = [] {
      gHost->FrameTick();
      Present(false);
      AfterTick();
    };
    gPlatform->OnFault = [](const std::string& what) { Fault(what.c_str()); };
    gHost->OnRepaintRect = [](const TRc& rc) { gPending.push_back(rc); };
    gHost->OnCursorShapeChange = [](int32_t cr) { tv_js_cursor(cr == crHandPoint ? 1 : 0); };
    gHost->OnCloseRequest = [] { tv_js_close_request(); };
    gHost->OnResumeOffer = [] { tv_js_resume_offer(); };
    gHost->OnNotice = [](const TPlayerNotice& n) {
      if (n.Type == TPlayerNotice::Kind::End) gEnded = true;
      else if (n.Type == TPlayerNotice::Kind::Warning && n.ForLearner) tv_js_note(n.Text.c_str());
      else if (n.Type == TPlayerNotice::Kind::Warning) emscripten_log(EM_LOG_WARN, "tutorvane: warning: %s", n.Text.c_str());
    };
    TStartOptions options;
    options.MovieFile = path;
    options.RememberPlace = true;
    gProblem = gHost->Start(std::string(), options);
    gHost->SetView(TViewTransform{1.0, 0, 0});
    if (!gProblem.empty() && !gHost->Player().Initialized()) {
      DropHost();
      return gProblem.c_str();
    }
    gProblem.clear();
    Present(true);
  } catch (const std::exception& e) {
    DropHost();
    gProblem = e.what();
  } catch (...) {
    DropHost();
    gProblem = "The player met an unknown error.";
  }
  return gProblem.c_str();
}

// One line of each note on a movie that plays (damaged, no such slide),
// joined by newlines.
EMSCRIPTEN_KEEPALIVE const char* tv_start_notes() {
  gOut.clear();
  if (gHost)
    for (const std::string& n : gHost->StartNotes()) gOut += n + "\n";
  return gOut.c_str();
}

// What the page shows of the movie: {slides, scoring, scoreMax, passMark,
// skin, width, height} (the picture's size with its skin).
EMSCRIPTEN_KEEPALIVE const char* tv_info() {
  gOut = "{}";
  if (!gHost) return gOut.c_str();
  TPlayer& p = gHost->Player();
  const TMovie* m = p.Movie();
  gOut = "{\"slides\":" + std::to_string(m ? m->SlidesTotal() : 0) +
         ",\"slidesHeld\":" + std::to_string(m ? m->SlidesCount() : 0) +
         ",\"scoring\":" + Bool(m && m->ScoringType() != 0) +
         ",\"scoreMax\":" + std::to_string(m ? m->ScoringWeightTotal() : 0) +
         ",\"passMark\":" + std::to_string(m ? m->ScoringWeightSuccess() : 0) + ",\"skin\":" + Bool(p.PSPanel()) +
         ",\"width\":" + std::to_string(gHost->PictureWidth()) +
         ",\"height\":" + std::to_string(gHost->PictureHeight()) +
         ",\"movieWidth\":" + std::to_string(m ? m->Width() : 0) +
         ",\"movieHeight\":" + std::to_string(m ? m->Height() : 0) +
         ",\"background\":" + std::to_string(gHost->BackgroundColor() & 0xFFFFFF) + "}";
  return gOut.c_str();
}

// Fits the view to an area of availW x availH CSS pixels at a device pixel
// ratio: as the window fits the screen (never larger than 1:1, a zoom step
// that fits, else the factor that just fits), or fullscreen as large as the
// area allows. Test mode keeps 1:1 at ratio 1. Returns the view as JSON:
// {scale, width, height} (the client size in CSS pixels).
EMSCRIPTEN_KEEPALIVE const char* tv_layout(int availW, int availH, int fullScreen, double dpr) {
  gOut = "{}";
  if (!gHost) return gOut.c_str();
  if (!gPlatform->Virtual()) {
    const int32_t w = gHost->PictureWidth(), h = gHost->PictureHeight();
    double f;
    if (fullScreen)
      f = std::clamp(std::min(double(std::max(1, availW)) / w, double(std::max(1, availH)) / h), kScaleMin, kScaleMax);
    else
      f = FitScale(w, h, std::max(1, availW), std::max(1, availH));
    const double ratio = dpr > 0 && std::isfinite(dpr) ? std::clamp(dpr, 0.25, 8.0) : 1.0;
    if (f != gHost->View().Scale || ratio != gDpr) {
      gDpr = ratio;
      Guarded([f] {
        gHost->SetView(TViewTransform{f, 0, 0});
        gPending.clear();
        Present(true);
      });
    }
  }
  // Exact: the page maps movie points through the scale (toPage).
  char text[160];
  std::snprintf(text, sizeof text, "{\"scale\":%.17g,\"width\":%d,\"height\":%d,\"dpr\":%.17g}", gHost->View().Scale,
                int(gHost->ClientWidth()), int(gHost->ClientHeight()), gDpr);
  gOut = text;
  return gOut.c_str();
}

// kind: 0 move, 1 down, 2 up, 3 leave; (x, y) the client point in CSS
// pixels from the canvas's corner.
EMSCRIPTEN_KEEPALIVE void tv_mouse(int kind, int button, int x, int y, int mods) {
  const TPt pt{x, y};
  const TShiftState shift = ShiftOf(mods);
  TMouseButton b;
  switch (kind) {
    case 0: Input([=] { gHost->MouseMove(shift, pt); }); break;
    case 1: if (ButtonOf(button, b)) Input([=] { gHost->MouseDown(b, shift, pt); }); break;
    case 2: if (ButtonOf(button, b)) Input([=] { gHost->MouseUp(b, shift, pt); }); break;
    default: Input([] { gHost->MouseLeave(); }); break;
  }
}

// Whether every key belongs to the movie now (the page's own keys rest then).
EMSCRIPTEN_KEEPALIVE int tv_keys_answer_movie() { return gHost && gHost->KeysAnswerMovie() ? 1 : 0; }

// A key pressed: keyCode is the browser's (Windows' virtual key codes).
// Returns 1 when the movie takes every key now, so that the page keeps the
// key from the browser (the demo's Ctrl+S).
EMSCRIPTEN_KEEPALIVE int tv_key(int keyCode, int mods) {
  if (!gHost) return 0;
  if (keyCode == 16 || keyCode == 17 || keyCode == 18) return 0;  // a modifier alone
  const bool answers = gHost->KeysAnswerMovie();
  const TShiftState shift = ShiftOf(mods);
  Input([=] { gHost->KeyDown(uint16_t(keyCode), shift); });
  return answers ? 1 : 0;
}

// The learner's text in field id, as it stands in the page's input.
EMSCRIPTEN_KEEPALIVE void tv_edit_text(int id, const char* text) {
  std::string s = text;
  Input([id, s] {
    if (TWebEdit* e = gPlatform->Edit(id)) e->SetTextFromPage(s);
  });
}

// Enter in field id.
EMSCRIPTEN_KEEPALIVE void tv_edit_enter(int id) {
  Input([id] {
    if (TWebEdit* e = gPlatform->Edit(id)) {
      const std::string text = e->Text();
      const size_t before = gHost->Session().Answers().size();
      e->Enter();
      if (!gHost) return;
      for (size_t i = before; i < gHost->Session().Answers().size(); ++i) gTyped[i] = text;
    }
  });
}

// The learner put the keyboard's focus into field id.
EMSCRIPTEN_KEEPALIVE void tv_edit_focused(int id) {
  Input([id] {
    if (TWebEdit* e = gPlatform->Edit(id)) gPlatform->Focus(e);
  });
}

// The learner's controls, as the window gives them: the skin panel's
// commands (PSC_*) while the movie plays, pause or continue, a slide.
EMSCRIPTEN_KEEPALIVE void tv_command(int command) {
  Input([command] {
    TPlayer& p = gHost->Player();
    if (p.Initialized() && p.Playing()) p.DoPSPanelAction(command, 0, std::string());
  });
}

EMSCRIPTEN_KEEPALIVE void tv_toggle_pause() {
  Input([] {
    TPlayer& p = gHost->Player();
    if (p.Initialized() && p.Playing()) p.DoPSPanelAction(p.Paused() ? PSC_Play : PSC_Pause, 0, std::string());
  });
}

EMSCRIPTEN_KEEPALIVE void tv_go_to_slide(int slide) {
  Input([slide] {
    TPlayer& p = gHost->Player();
    if (!p.Initialized() || !p.Playing()) return;
    p.DoPSSliderBarStartDrag();
    p.DoPSPanelAction(PSC_Slider, slide, std::string());
  });
}

// The listener's volume (0 to 1) and mute, over the mixed sound.
EMSCRIPTEN_KEEPALIVE void tv_set_volume(double v) {
  if (gPlatform) gPlatform->SetMasterGain(std::clamp(v, 0.0, 1.0));
}
EMSCRIPTEN_KEEPALIVE void tv_set_mute(int mute) {
  if (gPlatform) gPlatform->SetMute(mute != 0);
}

// Live: nFrames of the mixed sound (16-bit stereo, 44100 Hz) for Web Audio.
EMSCRIPTEN_KEEPALIVE const int16_t* tv_mix(int nFrames) {
  if (!gPlatform || gPlatform->Virtual() || nFrames <= 0 || gFault) return nullptr;
  const int16_t* mixed = nullptr;
  Guarded([&] { mixed = gPlatform->MixLive(uint32_t(nFrames)); });
  return mixed;
}
EMSCRIPTEN_KEEPALIVE int tv_sound_playing() { return gPlatform && gPlatform->SoundPlaying() ? 1 : 0; }

// Live: the movie's clock stands still (a hidden page) or goes on.
EMSCRIPTEN_KEEPALIVE void tv_suspend(int suspend) {
  if (gPlatform) gPlatform->Suspend(suspend != 0);
}
EMSCRIPTEN_KEEPALIVE int tv_suspended() { return gPlatform && gPlatform->Suspended() ? 1 : 0; }

// Test mode: n frame ticks on the virtual clock, exactly as the headless
// renderer runs them: the clock moved to the tick's time (timers fired and
// sound mixed on the way), what the page did since the last step, the frame
// step when the frame clock runs; then the picture copied to the canvas.
EMSCRIPTEN_KEEPALIVE void tv_step(int n) {
  if (!gHost || !gPlatform->Virtual() || gFault) return;
  Guarded([n] {
    for (int i = 0; i < n && gHost && !gFault; ++i) {
      ++gTick;
      gPlatform->AdvanceTo(gTick * kFramePeriodMs);
      std::vector<std::function<void()>> queue;
      queue.swap(gQueue);
      for (auto& fn : queue)
        if (gHost) fn();
      if (!gHost) break;
      if (gPlatform->ClockRunning()) gHost->FrameTick();
      gPlatform->CountTick();
      AfterTick();
    }
    Present(false);
  });
}

// Test mode: every sample mixed so far.
EMSCRIPTEN_KEEPALIVE const int16_t* tv_samples() {
  return gPlatform && !gPlatform->Samples().empty() ? gPlatform->Samples().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE double tv_samples_count() { return gPlatform ? double(gPlatform->Samples().size()) : 0; }

// The player's state: {slide, frame, score, sessionScore, playing, paused,
// atEnd, ticks, ticksDropped, visibleSlide, slides}.
EMSCRIPTEN_KEEPALIVE const char* tv_state() {
  if (!gHost) {
    gOut = "{\"slide\":-1,\"frame\":-1,\"score\":0,\"sessionScore\":0,\"playing\":false,\"paused\":false,"
           "\"atEnd\":false,\"ticks\":0,\"ticksDropped\":0,\"visibleSlide\":-1,\"slides\":0}";
    return gOut.c_str();
  }
  TPlayer& p = gHost->Player();
  const int64_t ticks = gPlatform->Virtual() ? gTick : gPlatform->TicksRun();
  gOut = "{\"slide\":" + std::to_string(p.IndexSlideActive()) + ",\"frame\":" + std::to_string(p.IndexFrameActive()) +
         ",\"score\":" + std::to_string(p.ScoreRaw()) + ",\"sessionScore\":" +
         std::to_string(gHost->Session().Score()) + ",\"playing\":" + Bool(p.Playing()) +
         ",\"paused\":" + Bool(p.Paused()) + ",\"atEnd\":" + Bool(gHost->AtMovieEnd()) +
         ",\"ticks\":" + std::to_string(ticks) + ",\"ticksDropped\":" + std::to_string(gPlatform->TicksDropped()) +
         ",\"visibleSlide\":" + std::to_string(p.IndexOfVisibleSlide()) +
         ",\"slides\":" + std::to_string(p.Movie() ? p.Movie()->SlidesCount() : 0) + "}";
  return gOut.c_str();
}

// The same state as numbers, read by the page after every tick without
// making text: slide, frame, score, sessionScore, playing, paused, atEnd,
// ticks, ticksDropped, visibleSlide, slides (booleans as 0 and 1; the tick
// counts stop at the 32-bit limit, far beyond a year of play).
EMSCRIPTEN_KEEPALIVE const int32_t* tv_state_numbers() {
  static int32_t numbers[11];
  const auto clamp32 = [](int64_t n) { return int32_t(std::min<int64_t>(n, INT32_MAX)); };
  if (!gHost) {
    const int32_t none[11] = {-1, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0};
    std::copy(std::begin(none), std::end(none), numbers);
    return numbers;
  }
  TPlayer& p = gHost->Player();
  const int64_t ticks = gPlatform->Virtual() ? gTick : gPlatform->TicksRun();
  const int32_t now[11] = {p.IndexSlideActive(), p.IndexFrameActive(), p.ScoreRaw(), gHost->Session().Score(),
                           int32_t(p.Playing()), int32_t(p.Paused()), int32_t(gHost->AtMovieEnd()), clamp32(ticks),
                           clamp32(gPlatform->TicksDropped()), p.IndexOfVisibleSlide(),
                           p.Movie() ? int32_t(p.Movie()->SlidesCount()) : 0};
  std::copy(std::begin(now), std::end(now), numbers);
  return numbers;
}

// How many answers the session recorded since the page last took them.
EMSCRIPTEN_KEEPALIVE int tv_new_answers_count() {
  if (!gHost) return 0;
  const size_t n = gHost->Session().Answers().size();
  if (gAnswersSeen > n) gAnswersSeen = n;  // as tv_new_answers does
  return int(n - gAnswersSeen);
}

// The answers the session recorded since the page last asked, as JSON:
// [{slide, handle, kind, correct, points, t, answer}].
EMSCRIPTEN_KEEPALIVE const char* tv_new_answers() {
  gOut = "[";
  if (gHost) {
    const auto& answers = gHost->Session().Answers();
    // A session restored from an earlier sitting starts with its answers:
    // those were reported then.
    if (gAnswersSeen > answers.size()) gAnswersSeen = answers.size();
    for (size_t i = gAnswersSeen; i < answers.size(); ++i) {
      const TSessionAnswer& a = answers[i];
      // An answer typed into a field is a text answer, whatever object it
      // was recorded for (a quiz's typed answer goes to the quiz's button).
      const auto typed = gTyped.find(i);
      const std::string kind = typed != gTyped.end() ? "text" : KindOf(a.Slide, a.Handle);
      if (gOut.size() > 1) gOut += ",";
      gOut += "{\"slide\":" + std::to_string(a.Slide) + ",\"handle\":" + std::to_string(a.Handle) +
              ",\"kind\":\"" + kind + "\",\"correct\":" + Bool(a.Correct) +
              ",\"points\":" + std::to_string(a.Points) + ",\"t\":" + std::to_string(a.T) +
              ",\"answer\":" + JsonString(typed != gTyped.end() ? typed->second : std::string()) + "}";
    }
    gAnswersSeen = answers.size();
  }
  gOut += "]";
  return gOut.c_str();
}

// 1 once after the movie reached its end (its last pause).
EMSCRIPTEN_KEEPALIVE int tv_take_end() {
  const bool ended = gEnded;
  gEnded = false;
  return ended ? 1 : 0;
}

// The session as the desktop's --results writes it.
EMSCRIPTEN_KEEPALIVE const char* tv_results_json() {
  gOut = gHost ? gHost->SessionResultsJson() : std::string("null");
  return gOut.c_str();
}

// The results page's texts: {title, heading, score, verdict, time, button}.
EMSCRIPTEN_KEEPALIVE const char* tv_results_text() {
  gOut = "{}";
  if (!gHost) return gOut.c_str();
  const TResultsText t = gHost->SessionResultsText();
  gOut = "{\"title\":" + JsonString(t.Title) + ",\"heading\":" + JsonString(t.Heading) +
         ",\"score\":" + JsonString(t.Score) + ",\"verdict\":" + JsonString(t.Verdict) +
         ",\"time\":" + JsonString(t.TimeSpent) + ",\"button\":" + JsonString(t.Button) + "}";
  return gOut.c_str();
}

// The offer to continue where the learner left: {text, accept}, or an
// empty text when there is none.
EMSCRIPTEN_KEEPALIVE const char* tv_resume_offer() {
  gOut.clear();
  if (!gHost || !gHost->ResumeOffer()) return gOut.c_str();
  const TSessionPlace& place = *gHost->ResumeOffer();
  const TMovie* movie = gHost->Player().Movie();
  gOut = "{\"text\":" + JsonString(ResumeOfferText(place, movie ? movie->SlidesTotal() : 0)) +
         ",\"accept\":" + JsonString(ResumeAcceptText(place)) + "}";
  return gOut.c_str();
}

// The learner accepted (1) or declined (0) the offer: at once, also in test
// mode (the renderer has no such event), so that the earlier answers are
// back when the page says so.
EMSCRIPTEN_KEEPALIVE void tv_resume(int accept) {
  if (!gHost || gFault) return;
  Guarded([accept] {
    if (accept) {
      gHost->AcceptResume();
      // The earlier sitting's answers were reported then; the session's
      // list starts again with them.
      gAnswersSeen = gHost->Session().Answers().size();
      gTyped.clear();
    } else {
      gHost->DeclineResume();
    }
  });
}

// Slide i's first picture, w x h, as RGBA (null when it cannot be drawn).
EMSCRIPTEN_KEEPALIVE const uint8_t* tv_thumbnail(int i, int w, int h) {
  static std::vector<uint8_t> rgba;
  if (!gHost || w <= 0 || h <= 0) return nullptr;
  TPlayer& p = gHost->Player();
  const TMovie* movie = p.Movie();
  const TMovieSlide* slide = movie ? movie->GetSlide(i) : nullptr;
  if (!slide) return nullptr;
  const int32_t mw = int32_t(movie->Width()), mh = int32_t(movie->Height());
  TGPBitmap picture(mw, mh, PixelFormat32bppRGB);
  if (!DrawSlidePicture(p, *slide, picture, mw, mh)) return nullptr;
  const QImage small =
      picture.Image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGBA8888);
  rgba.assign(small.constBits(), small.constBits() + size_t(w) * size_t(h) * 4);
  for (size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
  return rgba.data();
}

// The page is left (or the movie asked to close): the session ends there
// and the place is kept.
EMSCRIPTEN_KEEPALIVE void tv_close() {
  if (gHost) Guarded([] { gHost->CloseQuery(); });
}

// The page may be ended without being told (hidden, then discarded): the
// place is kept now and play goes on.
EMSCRIPTEN_KEEPALIVE void tv_keep_place() {
  if (gHost) Guarded([] { gHost->KeepPlace(); });
}

}  // extern "C"

// The page starts the movie (tv_start); the module stays alive after main.
int main() { return 0; }
