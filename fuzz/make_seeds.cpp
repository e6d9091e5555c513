// Writes the seed corpus of the loader's fuzz target: the sample movie, its
// slides one by one, each container alone and the large-movie variants.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/USampleMovies.h"

using namespace tvw;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  auto put = [&](const Bytes& b) { WriteBytes(dir + "/seed-" + std::to_string(n++) + ".udm", b); };
  try {
    const TMovieWriter sample = SampleMovie();
    put(sample.Finish());
    // The same movie as if its file were over 40 MiB: big blocks stay in the file.
    WHeader big;
    big.DataSize = 0x2800001;
    big.Width = 32, big.Height = 24;
    TMovieWriter large(big);
    WSlide s;
    s.Kind = 1;
    s.Image = PackedSolid24(32, 24, 0x808080);
    WObject sound;
    sound.Code = 20000, sound.Handle = 1, sound.CountFrames = 5;
    sound.Data.assign(64, 0x80);
    s.Objects.push_back(sound);
    large.AddSlide(s);
    put(large.Finish());
    // An executable with the movie appended.
    Bytes exe(1001, 0x90);
    put(AppendToExecutable(exe, large));
    // Minimal movies around each container kind.
    WHeader h;
    h.Width = 16, h.Height = 16;
    {
      TMovieWriter w(h);
      put(w.Finish());
    }
    {
      TMovieWriter w(h);
      w.AddScoringTexts(std::array<std::string, 7>{"a", "b", "c", "d", "e", "f", "g"});
      put(w.Finish());
    }
    {
      TMovieWriter w(h);
      w.AddCursors({WCursor{4, 4, 1, 1, PackedSolid32(4, 4, 0xFF000000)}});
      w.AddChkRadImages({WChkRadImage{16, 2, PackedSolid32(16, 2, 0xFF00FF00)}});
      put(w.Finish());
    }
    {
      TMovieWriter w(h);
      WSkin skin;
      skin.ImageBk = SolidPicture(4, 4, 0xFF000000);
      w.AddSkin(skin);
      put(w.Finish());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
