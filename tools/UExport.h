// `tutorvane-tool export`: the movie played headless, as `render` plays it,
// and encoded with its sound as an MP4 video (H.264 and AAC).
#pragma once

#include <cstdint>
#include <string>

struct TExportOptions {
  std::string Movie;
  std::string Output;      // the .mp4 file
  std::string ScriptFile;  // learner input; empty: unanswered
  int64_t Ticks = 3000;    // at most this many frames
  bool FullChroma = true;  // 4:4:4 colour; false: 4:2:0, which every player takes
};

// Plays the movie tick by tick from its start and encodes each tick's
// picture as one 30 ms frame, with the sound mixed from the same instant on,
// until the movie ends (it pauses, halts with nothing to play, or asks to
// close) or the ticks run out. A side of odd length is padded to even with
// the movie's background colour. Returns 0, or 1 with a message on stderr.
int RunExport(const TExportOptions& options);
