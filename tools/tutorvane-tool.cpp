// tutorvane-tool: the command-line companion of the player. It works without
// a display.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <exception>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <memory>

#include "common/UErrors.h"
#include "common/UFileRead.h"
#include "common/UGdiPlus.h"
#include "common/UTextEscape.h"
#include "media/UFlashPlayerControl.h"
#include "player/UPlayerHost.h"
#include "swf/USwfPlayer.h"
#include "swf/USwfReader.h"
#include "swf/USwfTags.h"
#include "tools/UCheck.h"
#include "tools/UExport.h"
#include "tools/UMovieExtract.h"
#include "tools/UMovieSource.h"
#include "tools/UJsonWriter.h"
#include "tools/UPack.h"
#include "tools/UWebPack.h"
#include "tools/UMovieInfo.h"
#include "tools/URender.h"

namespace {

// The largest side --size accepts.
constexpr int64_t kMaxSwfOutputSide = 8192;
// Frames `swf --play` steps through at most: over nine hours at 30 frames a
// second, and a bound on the work one command can be asked for.
constexpr int64_t kMaxSwfPlayFrames = 1000000;
// No start slide read yet: above every slide index an argument gives.
constexpr int32_t kNoSlide = INT32_MAX;

// Each command's own usage: shown by --help and under a usage error of that
// command.
constexpr const char* kUsageInfo =
    "Usage: tutorvane-tool info MOVIE\n"
    "  Load MOVIE (a .udm file, or an executable with a movie appended) as the\n"
    "  player does and print it as JSON.\n";

constexpr const char* kUsageRender =
    "Usage: tutorvane-tool render MOVIE [options]\n"
    "  Play MOVIE without a window in virtual time and write what the window\n"
    "  shows:\n"
    "    --ticks N        frame ticks to run, one every 30 ms (default 3000)\n"
    "    --script FILE    learner input, one '@TICK VERB ARGS' a line (below)\n"
    "    --frames DIR     write the window picture as DIR/tick-NNNNNN.png\n"
    "    --every K        with --frames: only ticks that are multiples of K\n"
    "    --at T1,T2,...   with --frames: only these ticks\n"
    "    --log FILE       JSON Lines state log, one line per tick ('-': stdout)\n"
    "    --audio FILE     the sound output as a WAV file\n"
    "    --slide N        start slide, 1-based (0 and below: the first)\n"
    "    --preview        preview mode\n"
    "    --scale F        draw the frames as the window shows them at factor F\n"
    "                     (0.25 to 4)\n"
    "    --results FILE   write the session as JSON at the end (- for stdout): the\n"
    "                     movie, every answer (handle, correct, t in virtual ms),\n"
    "                     the score (each stop object's first right answer once),\n"
    "                     passed (null when the movie does not score) and the times\n"
    "  Script lines ('@K' is the instant 30*K ms, before tick K; '#' starts a\n"
    "  comment; X Y are window client coordinates; BUTTON is left, right or\n"
    "  middle; MODS are any of shift, ctrl, alt):\n"
    "    @K move X Y                a mouse move\n"
    "    @K down BUTTON X Y [MODS]  a button press\n"
    "    @K up BUTTON X Y [MODS]    a button release\n"
    "    @K click X Y [BUTTON]      move, press and release (default: left)\n"
    "    @K dblclick X Y            a double click with the left button\n"
    "    @K key VK [MODS]           a key with Windows virtual-key code VK\n"
    "                               (decimal), to the focused text field if any\n"
    "    @K type TEXT               TEXT (the rest of the line) typed into the\n"
    "                               focused text field\n"
    "    @K enter                   Enter in the focused text field\n"
    "    @K leave                   the mouse leaves the window\n";

constexpr const char* kUsageSwf =
    "Usage: tutorvane-tool swf FILE [options]\n"
    "  Open the Flash (SWF) file FILE with the player's Flash control, print its\n"
    "  header and tag counts as JSON and render its frames:\n"
    "    --frames LIST    0-based frames, comma-separated, or 'all'; each is gone\n"
    "                     to directly (nested sprites stay on their first frame)\n"
    "    --play N         instead of --frames: the picture after N frames played\n"
    "                     from the start as a movie's clip plays them (N = 1 is\n"
    "                     the first frame; nested sprites move, stop actions\n"
    "                     hold), written through --out with %d = N - 1\n"
    "    --size WxH       the control's size (default: the stage size)\n"
    "    --quality Q      'high' (anti-aliased, the default) or 'low'\n"
    "    --out PATTERN    write each frame as a PNG with alpha, %d in PATTERN\n"
    "                     being the frame (default frames: all)\n";

constexpr const char* kUsageBuild =
    "Usage: tutorvane-tool build SOURCE.json -o MOVIE [--confine]\n"
    "  Write the movie that SOURCE.json ('-': the standard input) describes,\n"
    "  with the pictures (PNG, JPEG), sounds (WAV, FLAC, OGG) and Flash clips\n"
    "  (SWF) it names beside it (docs/movie-source.md). A source error is one\n"
    "  line naming the JSON path and the file, exit code 1, and nothing is\n"
    "  written. A file named from outside the source's folder (an absolute\n"
    "  name, '../', a link leading out) is warned about once on stderr.\n"
    "    -o MOVIE         the movie to write\n"
    "    --confine        refuse files from outside the source's folder\n";

constexpr const char* kUsageExtract =
    "Usage: tutorvane-tool extract MOVIE -o FOLDER\n"
    "  Take MOVIE apart into FOLDER/movie.json and its media: pictures as PNG,\n"
    "  sounds as WAV, clips as SWF, and raw blocks for what those cannot hold\n"
    "  exactly. 'build FOLDER/movie.json' gives the movie back. The loader's\n"
    "  warnings go to stderr.\n"
    "    -o FOLDER        the folder to write (made when missing)\n";

constexpr const char* kUsageCheck =
    "Usage: tutorvane-tool check MOVIE... [--json]\n"
    "  Lint movies for authors: unreachable slides, slides whose play halts,\n"
    "  go-tos past the end, stop objects without their messages, messages that\n"
    "  no answer shows or whose event never runs, dangling or repeated handles,\n"
    "  rollovers sharing a popup, quizzes without answers or without a right\n"
    "  one, cursors out of range, objects outside the movie or with empty frame\n"
    "  ranges, sounds longer than their frames, web addresses the player\n"
    "  refuses, pictures over the memory budget, loader warnings. A MOVIE may\n"
    "  also be a source (a file named *.json), built in memory and checked as\n"
    "  that movie, or a folder, whose *.udm and *.json files are checked in the\n"
    "  order of their names. One line a finding, or as JSON with --json; with\n"
    "  several files or a folder every finding names its file. Exit code 1 when\n"
    "  a file cannot be used, else 3 when any finding is an error.\n"
    "    --json           print {\"findings\": [{\"level\", \"kind\", \"what\",\n"
    "                     \"where\"}, ...]}, each with its \"file\" when it has one\n";

constexpr const char* kUsagePack =
    "Usage: tutorvane-tool pack MOVIE -o OUTPUT [--web [--single-file] | --scorm 1.2|2004]\n"
    "  Write OUTPUT: without --web or --scorm a program, a self-contained\n"
    "  tutorial (a copy of the player with MOVIE appended, which plays MOVIE\n"
    "  when started without arguments); with them the web player with MOVIE: a\n"
    "  folder any static web server serves (--web), one HTML file that plays\n"
    "  when opened from disk (--web --single-file) or a SCORM package, a zip\n"
    "  for a learning platform (--scorm). Every web package carries licences/,\n"
    "  the notices of the libraries in the player's module.\n"
    "    -o OUTPUT        the program (made executable), folder, HTML file or zip\n"
    "                     to write\n"
    "    --player PATH    the player to copy (default: the tutorvane beside\n"
    "                     tutorvane-tool)\n"
    "    --web            write a folder for a web server: index.html, the\n"
    "                     module, the movie as movie.udm. The folder is made\n"
    "                     when missing; one holding other files than an\n"
    "                     earlier pack --web wrote is refused\n"
    "    --single-file    with --web: one HTML file holding the page, the\n"
    "                     module and the movie, which plays from file://\n"
    "    --scorm EDITION  write a SCORM package (a zip) for a learning\n"
    "                     platform: '1.2' or '2004' (4th edition)\n"
    "    --title TEXT     with --scorm: the title the platform shows\n"
    "                     (default: MOVIE's file name without extension)\n"
    "    --module DIR     the web player's folder (default: web/ beside\n"
    "                     tutorvane-tool, then ../share/tutorvane/web, then\n"
    "                     ../web/page, where make web builds it)\n";

constexpr const char* kUsageExport =
    "Usage: tutorvane-tool export MOVIE -o FILE.mp4 [--script FILE] [--ticks N]\n"
    "  Play MOVIE without a window, as render does, and encode what the window\n"
    "  shows and the sound as an MP4 video (H.264 and AAC), one 30 ms frame a\n"
    "  tick, until the movie ends (it pauses, halts or closes) or the ticks run\n"
    "  out. Odd sides are padded to even with the movie's background colour.\n"
    "    -o FILE.mp4      the video to write\n"
    "    --script FILE    learner input, as render takes it (default: none)\n"
    "    --ticks N        at most N ticks (default 3000)\n"
    "    --chroma C       '444' (the default: colours as sharp as the picture)\n"
    "                     or '420' (half the colour resolution, for players\n"
    "                     that take nothing else)\n";

constexpr const char* kUsageGeneral =
    "Usage: tutorvane-tool COMMAND [ARGS]\n"
    "       tutorvane-tool --help | --version\n";

struct TCommandHelp {
  const char* Name;
  const char* Usage;
};

// The commands in the order --help lists them.
constexpr TCommandHelp kCommands[] = {
    {"info", kUsageInfo},
    {"render", kUsageRender},
    {"swf", kUsageSwf},
    {"build", kUsageBuild},
    {"extract", kUsageExtract},
    {"check", kUsageCheck},
    {"pack", kUsagePack},
    {"export", kUsageExport},
};

// The usage shown under a usage error: the command's, once main knows it.
const char* gUsage = kUsageGeneral;

void PrintHelp() {
  std::cout << kUsageGeneral << "\nCommands:\n";
  for (const TCommandHelp& c : kCommands) std::cout << "\n" << c.Usage;
  std::cout << "\n  --version        print the version\n"
               "  --help           show this text\n"
               "\nExit codes: 0 success, 1 an input file could not be used, 2 a usage error,\n"
               "3 (check) error-level findings.\n";
}

// The reason first, then the usage of the command at hand, then where the
// rest is said.
int UsageError(const std::string& message) {
  if (!message.empty()) std::cerr << "tutorvane-tool: " << EscapeForTerminal(message) << "\n";
  std::cerr << gUsage << "see tutorvane-tool --help\n";
  return 2;
}

// The file's name and the reason may quote the movie or the file system:
// written out, so that a terminal never acts on them.
int Fail(const std::string& file, const std::string& why) {
  std::cerr << "tutorvane-tool: " << EscapeForTerminal(file) << ": " << EscapeForTerminal(why) << "\n";
  return 1;
}

int CmdInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("info takes exactly one MOVIE");
  const std::string& file = args[0];
  std::string json;
  try {
    auto loaded = LoadMovieFile(file);
    json = MovieInfoJson(*loaded);
  } catch (...) {
    return Fail(file, WhyLoadingFailed());
  }
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool ParseCount(const std::string& s, int64_t& v) {
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  v = std::stoll(s);
  return true;
}

int CmdRender(const std::vector<std::string>& args) {
  TRenderOptions o;
  bool bMovie = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--ticks") {
      if (!value(v) || !ParseCount(v, o.Ticks)) return UsageError("--ticks needs a number");
    } else if (a == "--script") {
      if (!value(o.ScriptFile)) return UsageError("--script needs a file");
    } else if (a == "--frames") {
      if (!value(o.FramesDir)) return UsageError("--frames needs a folder");
    } else if (a == "--every") {
      if (!value(v) || !ParseCount(v, o.Every) || o.Every == 0) return UsageError("--every needs a positive number");
    } else if (a == "--at") {
      if (!value(v)) return UsageError("--at needs a list of ticks");
      size_t start = 0;
      while (start <= v.size()) {
        const size_t comma = v.find(',', start);
        const std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t t;
        if (!ParseCount(item, t)) return UsageError("--at needs ticks separated by commas");
        o.At.push_back(t);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--log") {
      if (!value(o.LogFile)) return UsageError("--log needs a file or -");
    } else if (a == "--audio") {
      if (!value(o.AudioFile)) return UsageError("--audio needs a file");
    } else if (a == "--slide") {
      // Read as the player reads SLIDE_INDEX=N: the same numbers, the same meaning.
      TStartOptions start;
      start.IndexSlideStart = kNoSlide;
      if (value(v)) ApplyCommandLineArgument("SLIDE_INDEX=" + v, start);
      if (start.IndexSlideStart == kNoSlide) return UsageError("--slide needs a whole number");
      o.Slide = start.IndexSlideStart + 1;
    } else if (a == "--results") {
      if (!value(o.ResultsFile) || o.ResultsFile.empty()) return UsageError("--results needs a file or -");
    } else if (a == "--preview") {
      o.Preview = true;
    } else if (a == "--scale") {
      char* end = nullptr;
      if (!value(v)) return UsageError("--scale needs a factor from 0.25 to 4");
      o.Scale = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(o.Scale >= 0.25 && o.Scale <= 4))
        return UsageError("--scale needs a factor from 0.25 to 4");
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("unknown option '" + a + "'");
    } else if (!bMovie) {
      o.Movie = a;
      bMovie = true;
    } else {
      return UsageError("render takes one MOVIE");
    }
  }
  if (!bMovie) return UsageError("render needs a MOVIE");
  if (o.ResultsFile == "-" && o.LogFile == "-") return UsageError("--results - and --log - cannot both be stdout");
  try {
    return RunRender(o);
  } catch (const std::bad_alloc&) {
    return Fail(o.Movie, "not enough memory");
  } catch (const std::exception& e) {
    return Fail(o.Movie, e.what());
  }
}

std::string SwfInfoJson(const TSwfFlashPlayerControl& control) {
  const TSwfMovie& m = control.Player().Movie();
  TJsonWriter w;
  w.BeginObject();
  w.Field("version", uint32_t(m.Version));
  w.Field("compression", SwfCompressionName(m.Compression));
  w.Field("width", m.StageWidth());
  w.Field("height", m.StageHeight());
  w.Field("frameRate", m.FrameRate());
  w.Field("totalFrames", control.TotalFrames());
  w.Key("tags").BeginObject();
  for (size_t code = 0; code < m.TagCounts.size(); ++code)
    if (m.TagCounts[code] != 0) w.Field(SwfTagDisplayName(uint16_t(code)).c_str(), m.TagCounts[code]);
  w.EndObject();
  w.Key("warnings").BeginArray();
  for (const std::string& warning : control.Warnings()) w.Value(warning);
  w.EndArray();
  w.EndObject();
  return w.Str();
}

// "WxH" with both sides from 1 to 8192.
bool ParseSize(const std::string& s, int32_t& w, int32_t& h) {
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  int64_t ww, hh;
  if (!ParseCount(s.substr(0, x), ww) || !ParseCount(s.substr(x + 1), hh)) return false;
  if (ww < 1 || hh < 1 || ww > kMaxSwfOutputSide || hh > kMaxSwfOutputSide) return false;
  w = int32_t(ww);
  h = int32_t(hh);
  return true;
}

// The pattern with every "%d" replaced by the frame number.
std::string FramePath(const std::string& pattern, int32_t nFrame) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%d") == 0) {
      out += std::to_string(nFrame);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

int CmdSwf(const std::vector<std::string>& args) {
  std::string file, frames, size, out, quality = "high";
  bool bFile = false, bFrames = false, bSize = false, bOut = false, bPlay = false;
  int64_t nPlay = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (a == "--frames") {
      if (!value(frames) || frames.empty()) return UsageError("--frames needs a list of frames or 'all'");
      bFrames = true;
    } else if (a == "--play") {
      std::string v;
      if (!value(v) || !ParseCount(v, nPlay) || nPlay < 1 || nPlay > kMaxSwfPlayFrames)
        return UsageError("--play needs a number of frames from 1 to " + std::to_string(kMaxSwfPlayFrames));
      bPlay = true;
    } else if (a == "--size") {
      if (!value(size)) return UsageError("--size needs WIDTHxHEIGHT");
      bSize = true;
    } else if (a == "--quality") {
      if (!value(quality) || (quality != "high" && quality != "low"))
        return UsageError("--quality needs 'high' or 'low'");
    } else if (a == "--out") {
      if (!value(out) || out.empty()) return UsageError("--out needs a file pattern");
      bOut = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("unknown option '" + a + "'");
    } else if (bFile) {
      return UsageError("swf takes one FILE");
    } else {
      file = a;
      bFile = true;
    }
  }
  if (!bFile) return UsageError("swf needs a FILE");
  if (bPlay && bFrames) return UsageError("--play and --frames cannot be given together");
  int32_t nWidth = 0, nHeight = 0;
  if (bSize && !ParseSize(size, nWidth, nHeight))
    return UsageError("--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSwfOutputSide));
  // The list is checked for its form now and against the clip once it is read.
  bool bAll = !bFrames || frames == "all";
  std::vector<int64_t> list;
  if (!bAll) {
    size_t start = 0;
    for (;;) {
      const size_t comma = frames.find(',', start);
      int64_t n;
      if (!ParseCount(frames.substr(start, comma == std::string::npos ? std::string::npos : comma - start), n))
        return UsageError("--frames needs 0-based frame numbers separated by commas, or 'all'");
      list.push_back(n);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  // The clip goes through the same Flash control the player gives to clip
  // objects, so what is written here is what a clip object copies.
  const TSwfLimits limits;
  TSwfFlashPlayerControl control;
  control.SetQuality(quality == "low" ? TSwfQuality::Low : TSwfQuality::High);
  std::vector<int32_t> selected;
  try {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!tvfile::ReadWholeFile(file, limits.MaxDecompressedSize, tvfile::EFileKind::Regular, bytes, why, "a SWF file"))
      return Fail(file, why);
    if (!control.PutMovieFromMemory(bytes.data(), bytes.size())) {
      if (control.LoadFailedForMemory()) return Fail(file, "not enough memory to read the SWF file");
      return Fail(file, "unusable SWF file: " + control.LoadError());
    }
    const int32_t nTotal = control.TotalFrames();
    if (bPlay) {
      // Stepped below; only the last picture is written.
    } else if (bAll) {
      // Without --frames only --out asks for pictures: then every frame.
      if (bFrames || bOut)
        for (int32_t f = 0; f < nTotal; ++f) selected.push_back(f);
    } else {
      for (int64_t n : list) {
        if (n >= nTotal)
          return UsageError("frame " + std::to_string(n) + " is not in " + file + ", which has " +
                            std::to_string(nTotal) + (nTotal == 1 ? " frame" : " frames") +
                            (nTotal > 0 ? " (0 to " + std::to_string(nTotal - 1) + ")" : std::string()));
        selected.push_back(int32_t(n));
      }
    }
    if (bOut && selected.size() > 1 && out.find("%d") == std::string::npos)
      return UsageError("--out needs %d in its pattern to write more than one frame");
    if (!bSize) {
      nWidth = int32_t(control.Player().Movie().StageWidth());
      nHeight = int32_t(control.Player().Movie().StageHeight());
    }
    control.SetWidth(nWidth);
    control.SetHeight(nHeight);
    if (bPlay) {
      // As a clip object plays it: the first frame on activation, then one
      // step of the control per frame after it.
      control.GotoFrame(0);
      for (int64_t k = 1; k < nPlay; ++k) control.PlayFrame();
      const std::unique_ptr<TGPBitmap> bmp = control.CreateFrameBitmap();
      if (bOut) {
        const std::string path = FramePath(out, int32_t(nPlay - 1));
        if (!bmp->IsValid())
          return Fail(file, "the stage of " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                                " pixels cannot be drawn; give a --size");
        std::string why;
        if (!WritePngPicture(bmp->Image(), path, why)) return Fail(path, "cannot write the picture: " + why);
      }
    }
    for (int32_t f : selected) {
      control.GotoFrame(f);
      const std::unique_ptr<TGPBitmap> bmp = control.CreateFrameBitmap();
      if (!bOut) continue;
      const std::string path = FramePath(out, f);
      if (!bmp->IsValid())
        return Fail(file, "the stage of " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                              " pixels cannot be drawn; give a --size");
      std::string why;
      if (!WritePngPicture(bmp->Image(), path, why)) return Fail(path, "cannot write the picture: " + why);
    }
  } catch (const std::bad_alloc&) {
    return Fail(file, "not enough memory to read the SWF file");
  } catch (const std::exception& e) {
    return Fail(file, e.what());
  }
  const std::string json = SwfInfoJson(control);
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int CmdCheck(const std::vector<std::string>& args) {
  TCheckOptions o;
  for (const std::string& a : args) {
    if (a == "--json") o.Json = true;
    else if (!a.empty() && a[0] == '-' && a != "-") return UsageError("unknown option '" + a + "'");
    else o.Inputs.push_back(a);
  }
  if (o.Inputs.empty()) return UsageError("check needs a MOVIE");
  o.BuildSource = tvsrc::BuildSourceInMemory;
  return RunCheck(o);
}

// COMMAND INPUT -o OUTPUT, as build and extract take them.
int InputAndOutput(const std::vector<std::string>& args, const char* sCommand, const char* sInput,
                   const char* sOutput, std::string& input, std::string& output) {
  bool bInput = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(std::string("-o needs the ") + sOutput);
      output = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("unknown option '" + a + "'");
    } else if (bInput) {
      return UsageError(std::string(sCommand) + " takes one " + sInput);
    } else {
      input = a;
      bInput = true;
    }
  }
  if (!bInput) return UsageError(std::string(sCommand) + " needs a " + sInput);
  if (output.empty()) return UsageError(std::string(sCommand) + " needs -o " + sOutput);
  return 0;
}

int CmdBuild(const std::vector<std::string>& args) {
  std::string source, movie;
  bool bConfine = false;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--confine") {
      bConfine = true;
      continue;
    }
    rest.push_back(args[i]);
    if (args[i] == "-o" && i + 1 < args.size()) rest.push_back(args[++i]);
  }
  if (const int code = InputAndOutput(rest, "build", "SOURCE.json", "MOVIE", source, movie)) return code;
  return tvsrc::RunBuild(source, movie, bConfine);
}

int CmdExtract(const std::vector<std::string>& args) {
  std::string movie, folder;
  if (const int code = InputAndOutput(args, "extract", "MOVIE", "FOLDER", movie, folder)) return code;
  return tvsrc::RunExtract(movie, folder);
}

int CmdPack(const std::vector<std::string>& args) {
  TPackOptions o;
  TWebPackOptions web;
  bool bMovie = false, bWeb = false, bSingle = false, bScorm = false, bPlayer = false, bModule = false,
       bTitle = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      out = args[++i];
      return true;
    };
    if (a == "-o") {
      if (!value(o.Output)) return UsageError("-o needs the OUTPUT to write");
    } else if (a == "--player") {
      if (!value(o.Player)) return UsageError("--player needs a PATH");
      bPlayer = true;
    } else if (a == "--web") {
      bWeb = true;
    } else if (a == "--single-file") {
      bSingle = true;
    } else if (a == "--scorm") {
      std::string v;
      if (!value(v) || (v != "1.2" && v != "2004")) return UsageError("--scorm needs '1.2' or '2004'");
      web.Kind = v == "1.2" ? EWebPack::Scorm12 : EWebPack::Scorm2004;
      bScorm = true;
    } else if (a == "--title") {
      if (!value(web.Title)) return UsageError("--title needs a TEXT");
      bTitle = true;
    } else if (a == "--module") {
      if (!value(web.Module)) return UsageError("--module needs a DIR");
      bModule = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("unknown option '" + a + "'");
    } else if (bMovie) {
      return UsageError("pack takes one MOVIE");
    } else {
      o.Movie = a;
      bMovie = true;
    }
  }
  if (!bMovie) return UsageError("pack needs a MOVIE");
  if (bWeb && bScorm) return UsageError("--web and --scorm cannot be given together");
  if (bSingle && !bWeb) return UsageError("--single-file goes with --web");
  if (bTitle && !bScorm) return UsageError("--title goes with --scorm");
  if (bModule && !bWeb && !bScorm) return UsageError("--module goes with --web or --scorm");
  if (bPlayer && (bWeb || bScorm)) return UsageError("--player makes a program; it does not go with --web or --scorm");
  if (!bWeb && !bScorm) {
    if (o.Output.empty()) return UsageError("pack needs -o PROGRAM");
    return RunPack(o);
  }
  if (o.Output.empty())
    return UsageError(bScorm ? "pack --scorm needs -o FILE.zip" : bSingle ? "pack --single-file needs -o FILE.html"
                                                                           : "pack --web needs -o FOLDER");
  if (bWeb) web.Kind = bSingle ? EWebPack::SingleFile : EWebPack::Folder;
  web.Movie = o.Movie;
  web.Output = o.Output;
  try {
    return RunWebPack(web);
  } catch (const std::bad_alloc&) {
    return Fail(o.Movie, "not enough memory");
  } catch (const std::exception& e) {
    return Fail(o.Movie, e.what());
  }
}

int CmdExport(const std::vector<std::string>& args) {
  TExportOptions o;
  bool bMovie = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-o") {
      if (!value(o.Output)) return UsageError("-o needs the FILE.mp4 to write");
    } else if (a == "--script") {
      if (!value(o.ScriptFile)) return UsageError("--script needs a file");
    } else if (a == "--ticks") {
      if (!value(v) || !ParseCount(v, o.Ticks) || o.Ticks == 0) return UsageError("--ticks needs a positive number");
    } else if (a == "--chroma") {
      if (!value(v) || (v != "444" && v != "420")) return UsageError("--chroma needs '444' or '420'");
      o.FullChroma = v == "444";
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("unknown option '" + a + "'");
    } else if (bMovie) {
      return UsageError("export takes one MOVIE");
    } else {
      o.Movie = a;
      bMovie = true;
    }
  }
  if (!bMovie) return UsageError("export needs a MOVIE");
  if (o.Output.empty()) return UsageError("export needs -o FILE.mp4");
  try {
    return RunExport(o);
  } catch (const std::bad_alloc&) {
    return Fail(o.Movie, "not enough memory");
  } catch (const std::exception& e) {
    return Fail(o.Movie, e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (a closed pipe for --log -, a FIFO) is a write
  // error said in one line, not a silent end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    PrintHelp();
    return 0;
  }
  if (cmd == "--version") {
    std::cout << "tutorvane-tool " << TUTORVANE_VERSION << "\n";
    return 0;
  }
  for (const TCommandHelp& c : kCommands)
    if (cmd == c.Name) {
      gUsage = c.Usage;
      // "COMMAND --help" shows that command's usage alone.
      if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::cout << c.Usage;
        return 0;
      }
    }
  if (cmd == "info") return CmdInfo(args);
  if (cmd == "check") return CmdCheck(args);
  if (cmd == "pack") return CmdPack(args);
  // Text in Flash clips is laid out with the system's fonts, which needs a
  // GUI application object; no window is ever shown.
  std::unique_ptr<QGuiApplication> gui;
  if (cmd == "render" || cmd == "swf" || cmd == "export" || cmd == "build" || cmd == "extract") {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own chatter (a missing runtime directory...) is not ours to
    // report: stderr carries only this tool's one-line errors.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int guiArgc = 1;
    // render and export draw the text fields with the window's own line
    // edit, a widget, which needs the widget application.
    if (cmd == "render" || cmd == "export") gui = std::make_unique<QApplication>(guiArgc, argv);
    else gui = std::make_unique<QGuiApplication>(guiArgc, argv);
  }
  if (cmd == "render") return CmdRender(args);
  if (cmd == "swf") return CmdSwf(args);
  if (cmd == "export") return CmdExport(args);
  if (cmd == "build") return CmdBuild(args);
  if (cmd == "extract") return CmdExtract(args);
  return UsageError("unknown command '" + cmd + "'");
}
