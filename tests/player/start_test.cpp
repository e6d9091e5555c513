// Which movie plays: an argument names the only movie tried, and one that
// cannot be played is named in the message with the reason, whatever else
// lies in the current folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/PlayerSession.h"

namespace {

tvw::TMovieWriter MovieOfSize(int16_t w, int16_t h) {
  tvw::WHeader header;
  header.Width = w, header.Height = h;
  tvw::TMovieWriter m(header);
  tvw::WSlide sl;
  sl.CountFrames = 100;
  sl.Kind = MSK_PackedImage;
  sl.Image = tvw::PackedSolid24(w, h, 0x102030);
  m.AddSlide(sl);
  return m;
}

// Runs in a folder of its own, which also holds a movie.udm that must never
// play when an argument names another file.
class InFolder {
 public:
  InFolder() : FDecoy(MovieOfSize(77, 55).Finish()), FKept(std::filesystem::current_path()) {
    std::filesystem::current_path(FDecoy.Dir());
  }
  ~InFolder() { std::filesystem::current_path(FKept); }

 private:
  tvtest::TempFile FDecoy;
  std::filesystem::path FKept;
};

}  // namespace

TEST(Start, AnArgumentIsTheOnlyMovieTried) {
  InFolder folder;
  tvw::WriteBytes("good.udm", MovieOfSize(64, 48).Finish());
  std::filesystem::create_directory("folder");
  {
    std::ofstream notes("notes.txt");
    for (int i = 0; i < 20; ++i) notes << "line " << i << " of a text that is no movie\n";
  }
  tvw::Bytes cut = MovieOfSize(64, 48).Finish();
  cut.resize(cut.size() - 10);
  tvw::WriteBytes("cut.udm", cut);
  tvw::WriteBytes("locked.udm", MovieOfSize(64, 48).Finish());
  tvw::WriteBytes("empty.udm", {});
  tvw::WriteBytes("lesson", tvw::AppendToExecutable(tvw::Bytes(1002, 0x90), MovieOfSize(90, 30)));
  ::chmod("locked.udm", 0);
  const bool bRoot = ::geteuid() == 0;  // reads whatever the mode says

  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Message;  // empty: the movie plays
    int32_t Width;        // the width of the movie that plays
  };
  const Case cases[] = {
      {"missing", {"typo.udm"}, "cannot open typo.udm: No such file or directory", 0},
      {"a folder", {"folder"}, "folder: a folder, not a movie file", 0},
      {"unreadable", {"locked.udm"}, "cannot open locked.udm: Permission denied", 0},
      {"not a movie", {"notes.txt"}, "notes.txt: not a movie (the signature is missing)", 0},
      {"damaged", {"cut.udm"}, "cut.udm: the movie is cut short: the file ends inside its data", 0},
      {"empty", {"empty.udm"}, "empty.udm: the file is empty", 0},
      {"good", {"PREVIEW=1", "good.udm", "/SLIDE_INDEX=3"}, "", 64},
      {"a packed tutorial", {"lesson"}, "", 90},
      // No argument names a movie: the one in the current folder plays.
      {"none", {"PREVIEW=1", "/SLIDE_INDEX=3"}, "", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (bRoot && std::string(c.What) == "unreadable") continue;
    TStartOptions o;
    for (const std::string& a : c.Args) ApplyCommandLineArgument(a, o);
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    EXPECT_EQ(host.Start("", o), c.Message);
    if (c.Width == 0) {
      EXPECT_FALSE(host.Player().Initialized());
      EXPECT_EQ(host.PictureWidth(), TPlayerHost::kDefaultClientWidth);
    } else {
      EXPECT_TRUE(host.Player().Playing());
      EXPECT_EQ(host.PictureWidth(), c.Width);
    }
  }
}
