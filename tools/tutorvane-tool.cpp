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

namespace {

constexpr const char* kUsage =
    "Usage: tutorvane-tool COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  info MOVIE     load MOVIE (a .udm file, or an executable with a movie\n"
    "                 appended) as the player does and print it as JSON\n"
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "info") return CmdInfo(args);
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    std::cout << kUsage;
    return 0;
  }
  return UsageError("unknown command '" + cmd + "'");
}
