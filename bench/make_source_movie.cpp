// Writes a movie source for the build and extract benchmark: SLIDES screen-like
// 1920x1080 slides as PNG files, each with a note, a click area and its
// success message, described by FOLDER/movie.json (docs/movie-source.md).
//
//   make_source_movie FOLDER [SLIDES]
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/UScreenPictures.h"
#include "tools/UMediaFiles.h"

namespace {

bool Png(const QImage& image, const std::string& path) {
  std::string why;
  if (tvsrc::WritePngFile(image, path, why)) return true;
  std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [SLIDES]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int slides = argc == 3 ? std::atoi(argv[2]) : 300;
  std::filesystem::create_directories(dir);
  QImage note(320, 90, QImage::Format_ARGB32);
  note.fill(0xF0FFF8C0);
  QImage message(240, 60, QImage::Format_ARGB32);
  message.fill(0xFF40A040);
  if (!Png(note, dir + "/note.png") || !Png(message, dir + "/right.png")) return 1;

  std::ofstream json(dir + "/movie.json");
  json << "{\n  \"movie\": {\"width\": 1920, \"height\": 1080, \"background\": \"#202020\"},\n  \"slides\": [\n";
  for (int i = 0; i < slides; ++i) {
    tvbench::TScreenLayout layout;
    layout.Seed = uint32_t(i + 1);
    const std::vector<uint8_t> px = tvbench::ScreenPixels24(layout);
    const std::string name = "slide-" + std::to_string(i + 1) + ".png";
    if (!Png(tvsrc::ImageFromPixels24(px.data(), layout.Width, layout.Height), dir + "/" + name)) return 1;
    json << "    {\"image\": \"" << name
         << "\", \"frames\": 100, \"event\": {\"action\": \"goto\", \"slide\": " << i + 1 << "}, \"objects\": [\n"
         << "      {\"kind\": \"note\", \"rect\": [100, 100], \"frames\": [0, 100], \"image\": \"note.png\"},\n"
         << "      {\"kind\": \"click-area\", \"name\": \"c\", \"rect\": [400, 300, 80, 30], \"frames\": [20, 80],"
         << " \"successMessage\": \"ok\"},\n"
         << "      {\"kind\": \"success-message\", \"name\": \"ok\", \"rect\": [500, 400], \"frames\": [0, 30],"
         << " \"image\": \"right.png\", \"stopObject\": \"c\"}]}" << (i + 1 < slides ? "," : "") << "\n";
  }
  json << "  ]\n}\n";
  return json ? 0 : 1;
}
