// Writes the sample movie that `make run` describes: a few slides using
// every kind of record, built with the movie writer.
#include <cstdio>
#include <exception>

#include "tools/USampleMovies.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.udm\n", argv[0]);
    return 2;
  }
  try {
    tvw::SampleMovie().WriteFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
