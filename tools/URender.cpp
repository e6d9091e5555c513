#include "tools/URender.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <bit>
#include <climits>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

#include "common/UFileRead.h"
#include "common/UFileWrite.h"
#include "common/UTextEscape.h"
#include "objects/UMovieObjDecoration.h"
#include "player/UPlayerHost.h"
#include "player/USession.h"
#include "tools/UJsonWriter.h"
#include "tools/UVirtualPlatform.h"

namespace {

bool ParseInt(const std::string& s, int64_t& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseButton(const std::string& s, TMouseButton& b) {
  if (s == "left") b = TMouseButton::mbLeft;
  else if (s == "right") b = TMouseButton::mbRight;
  else if (s == "middle") b = TMouseButton::mbMiddle;
  else return false;
  return true;
}

bool ParseMods(const std::vector<std::string>& words, size_t from, TShiftState& shift) {
  for (size_t i = from; i < words.size(); ++i) {
    if (words[i] == "shift") shift.Shift = true;
    else if (words[i] == "ctrl") shift.Ctrl = true;
    else if (words[i] == "alt") shift.Alt = true;
    else return false;
  }
  return true;
}

}  // namespace

bool ParseRenderScript(const std::string& sText, std::vector<TScriptEvent>& events, std::string& sError) {
  std::istringstream in(sText);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    auto fail = [&](const std::string& why) {
      sError = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    std::istringstream ls(line.substr(start));
    std::string at, verb;
    ls >> at >> verb;
    TScriptEvent ev;
    ev.Line = lineNo;
    if (at.size() < 2 || at[0] != '@' || !ParseInt(at.substr(1), ev.Tick) || ev.Tick < 0)
      return fail("expected @TICK at the start, found '" + at + "'");
    ev.Verb = verb;
    if (verb == "type") {
      // The rest of the line after one separating blank, as typed.
      const std::string rest = line.substr(start);
      const size_t pos = rest.find("type");
      ev.Text = pos + 4 < rest.size() ? rest.substr(pos + 5) : std::string();
      events.push_back(ev);
      continue;
    }
    std::vector<std::string> words;
    for (std::string w; ls >> w;) words.push_back(w);
    auto xy = [&](size_t i) {
      int64_t x, y;
      if (words.size() < i + 2 || !ParseInt(words[i], x) || !ParseInt(words[i + 1], y)) return false;
      ev.X = int32_t(x);
      ev.Y = int32_t(y);
      return true;
    };
    if (verb == "move") {
      if (words.size() != 2 || !xy(0)) return fail("usage: @K move X Y");
    } else if (verb == "down" || verb == "up") {
      if (words.size() < 3 || !ParseButton(words[0], ev.Button) || !xy(1) || !ParseMods(words, 3, ev.Shift))
        return fail("usage: @K " + verb + " BUTTON X Y [shift] [ctrl] [alt]");
    } else if (verb == "click") {
      if (words.size() < 2 || words.size() > 3 || !xy(0) || (words.size() == 3 && !ParseButton(words[2], ev.Button)))
        return fail("usage: @K click X Y [BUTTON]");
    } else if (verb == "dblclick") {
      if (words.size() != 2 || !xy(0)) return fail("usage: @K dblclick X Y");
    } else if (verb == "key") {
      int64_t vk;
      if (words.empty() || !ParseInt(words[0], vk) || vk < 0 || vk > 255 || !ParseMods(words, 1, ev.Shift))
        return fail("usage: @K key VK [shift] [ctrl] [alt] (VK a virtual-key code 0-255)");
      ev.Key = int32_t(vk);
    } else if (verb == "enter" || verb == "leave") {
      if (!words.empty()) return fail("usage: @K " + verb);
    } else {
      return fail("unknown verb '" + verb + "'");
    }
    events.push_back(ev);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TScriptEvent& a, const TScriptEvent& b) { return a.Tick < b.Tick; });
  return true;
}

namespace {

// The mixed sound as a WAV file: 44100 Hz, 16-bit, stereo. The header is
// written first with the frame count the render will have (1323 a tick);
// the samples follow as the virtual clock mixes them.
class TWavFile {
 public:
  static_assert(std::endian::native == std::endian::little, "WAV samples are written as they lie in memory");

  // False when the file cannot be written or the sound is too long for a WAV file.
  bool Open(const std::string& path, int64_t nnTicks, std::string& sError) {
    FnnFrames = std::max<int64_t>(0, nnTicks) * 1323;
    const int64_t dataBytes = FnnFrames * 4;
    if (36 + dataBytes > int64_t(UINT32_MAX)) {
      sError = "the sound of " + std::to_string(nnTicks) + " ticks is too long for a WAV file";
      return false;
    }
    std::string why;
    if (!FOut.Open(path, tvfile::ELink::Follow, why)) {
      sError = "cannot write the sound: " + why;
      return false;
    }
    auto u32 = [&](uint32_t v) { FOut.Write(&v, 4); };
    auto u16 = [&](uint16_t v) { FOut.Write(&v, 2); };
    FOut.Write("RIFF", 4);
    u32(uint32_t(36 + dataBytes));
    FOut.Write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    FOut.Write("data", 4);
    u32(uint32_t(dataBytes));
    return true;
  }

  void Write(const int16_t* pFrames, uint32_t nFrames) {
    const int64_t n = std::min<int64_t>(nFrames, FnnFrames - FnnWritten);
    if (n <= 0) return;
    FOut.Write(pFrames, size_t(n) * 4);
    FnnWritten += n;
  }

  // Completes the file (a render cut short leaves silence to the end).
  bool Finish() {
    const std::vector<int16_t> silence(2 * 4096, 0);
    while (FnnWritten < FnnFrames) Write(silence.data(), 4096);
    std::string why;
    return FOut.Commit(why);
  }

 private:
  tvfile::TFileWriter FOut;  // the file takes its place only when it is complete
  int64_t FnnFrames = 0;
  int64_t FnnWritten = 0;
};

void HandlesJson(TJsonWriter& j, const TObjectRefList& list) {
  j.BeginArray();
  for (TMovieObjDecoration* o : list) j.Value(o->Handle());
  j.EndArray();
}

}  // namespace

namespace {
// The most a script may hold: some hundred thousand lines of learner input.
constexpr uint64_t kRenderScriptCap = uint64_t(16) << 20;
}  // namespace

bool LoadRenderScript(const std::string& sFile, std::vector<TScriptEvent>& events, std::string& sError) {
  // A script may come through a pipe (--script <(...), "-" for the standard
  // input); whatever it is, no more than its cap is read.
  std::vector<uint8_t> bytes;
  std::string why;
  if (!tvfile::ReadWholeFile(sFile, kRenderScriptCap, tvfile::EFileKind::PipeOk, bytes, why, "a script")) {
    sError = "cannot read the script: " + why;
    return false;
  }
  return ParseRenderScript(std::string(bytes.begin(), bytes.end()), events, sError);
}

void ApplyScriptEvent(TPlayerHost& host, TVirtualPlatform& platform, const TScriptEvent& ev) {
  const TPt pt{ev.X, ev.Y};
  if (ev.Verb == "move") {
    host.MouseMove(ev.Shift, pt);
  } else if (ev.Verb == "down") {
    host.MouseDown(ev.Button, ev.Shift, pt);
  } else if (ev.Verb == "up") {
    host.MouseUp(ev.Button, ev.Shift, pt);
  } else if (ev.Verb == "click" || ev.Verb == "dblclick") {
    host.MouseMove(TShiftState{}, pt);
    const int presses = ev.Verb == "click" ? 1 : 2;
    for (int i = 0; i < presses; ++i) {
      host.MouseDown(ev.Button, TShiftState{}, pt);
      host.MouseUp(ev.Button, TShiftState{}, pt);
    }
  } else if (ev.Verb == "leave") {
    host.MouseLeave();
  } else if (ev.Verb == "key") {
    if (TVirtualEdit* edit = platform.FocusedEdit()) {
      if (ev.Key == 13) {
        // A copy: judging may take the field away while it runs.
        if (auto fn = edit->OnKeyPress) fn(*edit, U'\r');
      } else if (ev.Key == 8) {
        std::string s = edit->Text();
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
        if (!s.empty()) s.pop_back();
        edit->SetText(s);
      }
    } else {
      host.KeyDown(uint16_t(ev.Key), ev.Shift);
    }
  } else if (ev.Verb == "type") {
    if (TVirtualEdit* edit = platform.FocusedEdit()) edit->SetText(edit->Text() + ev.Text);
  } else if (ev.Verb == "enter") {
    if (TVirtualEdit* edit = platform.FocusedEdit())
      if (auto fn = edit->OnKeyPress) fn(*edit, U'\r');
  }
}

QImage WindowPicture(TPlayerHost& host, TVirtualPlatform& platform) {
  const TViewTransform& view = host.View();
  QImage picture = view.Scale == 1.0 ? host.Picture().Image() : host.RenderView();
  if (platform.Edits().empty()) return picture;
  // A copy of its own: the engine's picture stays as the engine drew it.
  QPainter painter(&picture);
  platform.DrawEdits(painter, QPoint(-view.OffsetX, -view.OffsetY));
  return picture;
}

bool WritePngPicture(const QImage& picture, const std::string& sPath, std::string& sWhy) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
    sWhy = "cannot encode the picture";
    return false;
  }
  return tvfile::WriteWholeFile(sPath, png.constData(), size_t(png.size()), tvfile::ELink::Replace, sWhy);
}

int RunRender(const TRenderOptions& options) {
  auto fail = [](const std::string& file, const std::string& why) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(file) << ": " << EscapeForTerminal(why) << "\n";
    return 1;
  };

  std::vector<TScriptEvent> script;
  if (!options.ScriptFile.empty()) {
    std::string error;
    if (!LoadRenderScript(options.ScriptFile, script, error)) return fail(options.ScriptFile, error);
  }
  if (!options.FramesDir.empty()) {
    struct stat st {};
    if (::stat(options.FramesDir.c_str(), &st) != 0 && ::mkdir(options.FramesDir.c_str(), 0777) != 0)
      return fail(options.FramesDir, std::string("cannot create the folder: ") + std::strerror(errno));
  }
  // The log goes to stdout for "-", else through the writer every file goes
  // through: it takes its place when the render is complete.
  tvfile::TFileWriter logWriter;
  std::FILE* log = nullptr;
  if (options.LogFile == "-") {
    log = stdout;
  } else if (!options.LogFile.empty()) {
    std::string why;
    if (!logWriter.Open(options.LogFile, tvfile::ELink::Follow, why))
      return fail(options.LogFile, "cannot write the log: " + why);
    log = logWriter.File();
  }

  if (!options.ResultsFile.empty()) {
    std::string error;
    if (!ProbeWritable(options.ResultsFile, error))
      return fail(options.ResultsFile, "cannot write the results: " + error);
  }

  TVirtualPlatform platform;
  TWavFile wav;
  if (!options.AudioFile.empty()) {
    std::string error;
    if (!wav.Open(options.AudioFile, options.Ticks, error)) return fail(options.AudioFile, error);
    platform.Audio().OnOutput = [&wav](const int16_t* p, uint32_t n) { wav.Write(p, n); };
  }
  TPlayerHost host(platform);
  std::string cursor = "arrow";
  TJsonWriter pending;  // events since the last log line
  pending.BeginArray();
  host.OnCursorShapeChange = [&](int32_t cr) { cursor = cr == crHandPoint ? "hand" : "arrow"; };
  host.OnNotice = [&](const TPlayerNotice& n) {
    if (n.Type == TPlayerNotice::Kind::Warning) {
      std::cerr << "tutorvane-tool: warning: " << EscapeForTerminal(n.Text) << "\n";
      return;
    }
    if (n.Type == TPlayerNotice::Kind::End) return;  // the log shows the pause itself
    pending.BeginObject();
    switch (n.Type) {
      case TPlayerNotice::Kind::URL: pending.Field("type", "url").Field("url", n.URL).Field("opened", n.Opened); break;
      case TPlayerNotice::Kind::Close: pending.Field("type", "close"); break;
      case TPlayerNotice::Kind::Answer:
        pending.Field("type", "answer").Field("handle", n.Handle).Field("correct", n.Correct);
        break;
      case TPlayerNotice::Kind::Sound:
        pending.Field("type", "sound").Field("handle", n.Handle).Field("state", n.Started ? "start" : "stop");
        break;
      case TPlayerNotice::Kind::Warning:
      case TPlayerNotice::Kind::End: break;
    }
    pending.EndObject();
  };

  TStartOptions start;
  start.MovieFile = options.Movie;
  start.IndexSlideStart = options.Slide > 0 ? options.Slide - 1 : -1;
  start.Preview = options.Preview;
  const std::string problem = host.Start(std::string(), start);
  host.SetView(TViewTransform{options.Scale, 0, 0});
  if (!problem.empty()) {
    if (!host.Player().Initialized()) {
      std::cerr << "tutorvane-tool: " << EscapeForTerminal(problem) << "\n";
      return 1;
    }
    std::cerr << "tutorvane-tool: warning: " << EscapeForTerminal(problem) << "\n";
  }
  for (const std::string& note : host.StartNotes())
    std::cerr << "tutorvane-tool: warning: " << EscapeForTerminal(options.Movie) << ": " << EscapeForTerminal(note)
              << "\n";

  auto wantFrame = [&](int64_t tick) {
    if (options.FramesDir.empty()) return false;
    if (!options.At.empty()) return std::find(options.At.begin(), options.At.end(), tick) != options.At.end();
    return options.Every <= 0 || tick % options.Every == 0;
  };

  size_t nextEvent = 0;
  for (int64_t tick = 1; tick <= options.Ticks; ++tick) {
    const int64_t t = tick * kFramePeriodMs;
    platform.AdvanceTo(t);
    for (; nextEvent < script.size() && script[nextEvent].Tick <= tick; ++nextEvent)
      ApplyScriptEvent(host, platform, script[nextEvent]);
    if (platform.ClockRunning()) host.FrameTick();
    if (wantFrame(tick)) {
      char name[32];
      std::snprintf(name, sizeof name, "/tick-%06lld.png", static_cast<long long>(tick));
      const std::string path = options.FramesDir + name;
      std::string why;
      if (!WritePngPicture(WindowPicture(host, platform), path, why)) return fail(path, "cannot write the frame: " + why);
    }
    if (log) {
      TPlayer& p = host.Player();
      pending.EndArray();
      TJsonWriter j;
      j.BeginObject()
          .Field("tick", tick)
          .Field("t", t)
          .Field("playing", p.Playing())
          .Field("paused", p.Paused())
          .Field("slide", p.IndexSlideActive())
          .Field("visible_slide", p.IndexOfVisibleSlide())
          .Field("frame", p.IndexFrameActive())
          .Field("frames", p.CountFrames())
          .Field("scope", p.HandleScopeMasterActive())
          .Field("score", p.ScoreRaw())
          .Field("cursor", cursor);
      j.Key("active").BeginObject().Key("slide");
      HandlesJson(j, p.ListActiveObjDecorSlide());
      j.Key("fore");
      HandlesJson(j, p.ListActiveObjDecorFore());
      j.Key("back");
      HandlesJson(j, p.ListActiveObjDecorBack());
      j.EndObject();
      j.Key("events");
      std::string line = j.Str() + pending.Str() + "}\n";
      std::fwrite(line.data(), 1, line.size(), log);
      pending = TJsonWriter();
      pending.BeginArray();
    }
  }
  if (log == stdout && (std::fflush(stdout) != 0 || std::ferror(stdout))) return fail("-", "cannot write the log");
  if (log && log != stdout) {
    std::string why;
    if (!logWriter.Commit(why)) return fail(options.LogFile, "cannot write the log: " + why);
  }
  if (!options.AudioFile.empty() && !wav.Finish()) return fail(options.AudioFile, "cannot write the sound");
  if (!options.ResultsFile.empty()) {
    std::string error;
    if (!WriteWholeFile(options.ResultsFile, host.SessionResultsJson(), error))
      return fail(options.ResultsFile, "cannot write the results: " + error);
  }
  return 0;
}
