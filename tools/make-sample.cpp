// Writes the sample movie that `make run` describes: a few slides using
// every kind of record, built with the movie writer.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/USampleMovies.h"

int main(int argc, char** argv) {
  const std::string kind = argc == 3 ? argv[1] : "";
  if (argc != 2 && kind != "--still" && kind != "--click") {
    std::fprintf(stderr, "usage: %s [--still | --click] OUTPUT.udm\n", argv[0]);
    return 2;
  }
  try {
    if (kind == "--still") tvw::StillMovie().WriteFile(argv[2]);
    else if (kind == "--click") tvw::ClickAnswerMovie().WriteFile(argv[2]);
    else tvw::SampleMovie().WriteFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
