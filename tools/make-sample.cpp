// Writes the sample movie that `make run` describes: a few slides using
// every kind of record, built with the movie writer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <iterator>
#include <string>

#include "tools/USampleMovies.h"

int main(int argc, char** argv) {
  const std::string kind = argc >= 3 ? argv[1] : "";
  const bool ok = (argc == 2) ||
                  (argc == 3 && (kind == "--still" || kind == "--click" || kind == "--answers" || kind == "--keys" ||
                                 kind == "--large" || kind == "--scored")) ||
                  (argc == 4 && (kind == "--clip" || kind == "--sound"));
  if (!ok) {
    std::fprintf(stderr, "usage: %s [--still | --click | --answers | --keys | --large | --scored | --clip SWF | --sound SECONDS] OUTPUT.udm\n", argv[0]);
    return 2;
  }
  try {
    if (kind == "--clip") {
      std::ifstream in(argv[2], std::ios::binary);
      const tvw::Bytes swf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in && swf.empty()) throw std::runtime_error(std::string("cannot read ") + argv[2]);
      tvw::ClipMovie(swf).WriteFile(argv[3]);
    } else if (kind == "--sound") {
      tvw::SoundMovie(std::max(1, std::min(3600, std::atoi(argv[2])))).WriteFile(argv[3]);
    } else if (kind == "--still") tvw::StillMovie().WriteFile(argv[2]);
    else if (kind == "--click") tvw::ClickAnswerMovie().WriteFile(argv[2]);
    else if (kind == "--answers") tvw::AnswersMovie().WriteFile(argv[2]);
    else if (kind == "--keys") tvw::KeysMovie().WriteFile(argv[2]);
    else if (kind == "--large") tvw::LargeMovie().WriteFile(argv[2]);
    else if (kind == "--scored") tvw::ScoredEndMovie().WriteFile(argv[2]);
    else tvw::SampleMovie().WriteFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
