// tutorvane-tool: the command-line companion of the player. It works without
// a display.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/UErrors.h"
#include "tools/UMovieInfo.h"
#include "tools/URender.h"

namespace {

constexpr const char* kUsage =
    "Usage: tutorvane-tool COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  info MOVIE     load MOVIE (a .udm file, or an executable with a movie\n"
    "                 appended) as the player does and print it as JSON\n"
    "  render MOVIE [options]\n"
    "                 play MOVIE without a window in virtual time and write\n"
    "                 what the window shows:\n"
    "      --ticks N        frame ticks to run (default 3000)\n"
    "      --script FILE    learner input, one '@TICK VERB ARGS' a line\n"
    "      --frames DIR     write the window picture as DIR/tick-NNNNNN.png\n"
    "      --every K        with --frames: only ticks that are multiples of K\n"
    "      --at T1,T2,...   with --frames: only these ticks\n"
    "      --log FILE       JSON Lines state log, one line per tick ('-': stdout)\n"
    "      --audio FILE     the sound output as a WAV file\n"
    "      --slide N        start slide, 1-based\n"
    "      --preview        preview mode\n"
    "  help           show this text\n"
    "\n"
    "Exit codes: 0 success, 1 an input file could not be used, 2 usage error.\n";

int UsageError(const std::string& message) {
  if (!message.empty()) std::cerr << "tutorvane-tool: " << message << "\n";
  std::cerr << kUsage;
  return 2;
}

int Fail(const std::string& file, const std::string& why) {
  std::cerr << "tutorvane-tool: " << file << ": " << why << "\n";
  return 1;
}

int CmdInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("info takes exactly one MOVIE");
  const std::string& file = args[0];
  std::string json;
  try {
    auto loaded = LoadMovieFile(file);
    json = MovieInfoJson(*loaded);
  } catch (const EFOpenError& e) {
    return Fail(file, e.what());
  } catch (const EReadError& e) {
    return Fail(file, std::string("damaged movie: ") + e.what());
  } catch (const EImageError& e) {
    return Fail(file, std::string("damaged movie: ") + e.what());
  } catch (const std::bad_alloc&) {
    return Fail(file, "not enough memory to load the movie");
  } catch (const std::exception& e) {
    return Fail(file, e.what());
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
      int64_t n;
      if (!value(v) || !ParseCount(v, n) || n < 1 || n > 65535) return UsageError("--slide needs a slide number from 1");
      o.Slide = int32_t(n);
    } else if (a == "--preview") {
      o.Preview = true;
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
  try {
    return RunRender(o);
  } catch (const std::bad_alloc&) {
    return Fail(o.Movie, "not enough memory");
  } catch (const std::exception& e) {
    return Fail(o.Movie, e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "info") return CmdInfo(args);
  if (cmd == "render") return CmdRender(args);
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    std::cout << kUsage;
    return 0;
  }
  return UsageError("unknown command '" + cmd + "'");
}
