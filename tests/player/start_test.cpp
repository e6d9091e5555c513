// Which movie plays: an argument names the only movie tried, and one that
// cannot be played is named in the message with the reason, whatever else
// lies in the current folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
  tvw::WriteBytes("short.txt", {'a', 'b', 'c'});  // shorter than a header, and no movie's start
  tvw::WriteBytes("short.udm", {'U', 'D', 'M'});  // the start of one, cut short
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
      {"three bytes of text", {"short.txt"}, "short.txt: not a movie (the signature is missing)", 0},
      {"three bytes of a movie", {"short.udm"}, "short.udm: the movie is cut short: the file ends inside its data", 0},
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

// A movie that plays but cannot play to its end says so before: cut short
// inside a slide, or announcing more slides than it holds. A start slide it
// does not have is said too; play then pauses at once, as always.
TEST(Start, WhatCannotPlayIsSaidBeforePlayStops) {
  auto slides = [](int n, std::optional<uint16_t> announced = std::nullopt) {
    tvw::WHeader header;
    header.Width = 64, header.Height = 48;
    header.SlidesTotal = announced;
    tvw::TMovieWriter m(header);
    for (int i = 0; i < n; ++i) {
      tvw::WSlide sl;
      sl.CountFrames = 3;
      sl.Event.Action = MEA_GoToSlide, sl.Event.SlideIndex = i + 1;
      sl.Kind = MSK_PackedImage;
      sl.Image = tvw::PackedSolid24(64, 48, 0x102030u * uint32_t(i + 1));
      m.AddSlide(sl);
    }
    return m.Finish();
  };
  tvw::Bytes cut = slides(7);
  const tvw::Bytes two = slides(2);
  cut.resize(two.size() + 20);  // inside the third slide
  const struct Case {
    const char* What;
    tvw::Bytes File;
    int32_t StartSlide;  // 0-based; -1 for none
    std::vector<std::string> Notes;
    int32_t LastSlidePlayed;
  } cases[] = {
      {"cut short inside slide 3", cut, -1, {"this movie is damaged: it ends after slide 2 of 7"}, 1},
      {"four slides announced, two held", slides(2, 4), -1, {"this movie is damaged: it ends after slide 2 of 4"}, 1},
      {"start slide 9 of 5", slides(5), 8, {"there is no slide 9: the movie has 5 slides"}, -1},
      {"a whole movie", slides(3), -1, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    tvtest::TempFile f(c.File);
    TVirtualPlatform platform;
    TPlayerHost host(platform);
    TStartOptions o;
    o.MovieFile = f.Path();
    o.IndexSlideStart = c.StartSlide;
    ASSERT_EQ(host.Start("", o), "");
    EXPECT_EQ(host.StartNotes(), c.Notes);
    int32_t last = -1;
    for (int tick = 1; tick <= 60 && !host.Player().Paused(); ++tick) {
      platform.AdvanceTo(tick * kFramePeriodMs);
      host.FrameTick();
      if (host.Player().IndexSlideActive() >= 0) last = host.Player().IndexSlideActive();
    }
    EXPECT_TRUE(host.Player().Paused()) << "play stops in a pause, not in a slide that never comes";
    EXPECT_EQ(last, c.LastSlidePlayed);
  }
}
