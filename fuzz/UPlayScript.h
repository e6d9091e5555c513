// The input of the playing fuzz target: a movie file, the bytes of a learner
// script, and the script's length in one last byte. Shared by the target,
// which reads it, and the seed writer, which writes it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Each script byte holds an operation in its high four bits and an argument
// in its low four; some operations read more bytes (a point: which target and
// where in it; a key code; typed characters).
enum class TPlayOp : uint8_t {
  Ticks,          // arg + 1 frame ticks
  Click,          // a left click at a point
  DoubleClick,    // two presses at two points, arg * 20 ms apart
  RightClick,     // a right click (a middle one on odd args) at a point
  Move,           // the mouse to a point
  Key,            // a key (the next byte) with Shift, Alt, Ctrl from arg's bits 0-2
  Type,           // arg + 1 characters typed into the open field
  Enter,          // Enter in the open field
  PauseContinue,  // pause, or continue when paused
  PanelCommand,   // the panel's command arg % 5
  Drag,           // press at a point, move to another and release; odd args tick between moves
  Leave,          // the mouse leaves the window
  Wait,           // (arg + 1) * 50 ms pass without a tick
  Zoom,           // a render through a zoomed view
  Backspace,      // Backspace in the open field
  Close,          // the window closes
};

// A run plays at most this many ticks (4.5 s of movie at 30 ms a tick),
// this many of them after the script's end.
constexpr int32_t kPlayMaxTicks = 150;
constexpr int32_t kPlayTailTicks = 20;

class TPlayScriptReader {
 public:
  TPlayScriptReader() = default;
  TPlayScriptReader(const uint8_t* p, size_t n) : FP(p), FN(n) {}
  bool AtEnd() const { return FPos >= FN; }
  // The next byte; zeros past the end.
  uint8_t Byte() { return AtEnd() ? 0 : FP[FPos++]; }

 private:
  const uint8_t* FP = nullptr;
  size_t FN = 0;
  size_t FPos = 0;
};

// Splits an input into the movie's bytes (the first movieSize) and the script.
inline bool SplitPlayInput(const uint8_t* data, size_t size, size_t& movieSize, TPlayScriptReader& script) {
  if (size < 1) return false;
  const size_t n = std::min<size_t>(data[size - 1], size - 1);
  movieSize = size - 1 - n;
  script = TPlayScriptReader(data + movieSize, n);
  return true;
}

inline uint8_t PlayOp(TPlayOp op, int arg = 0) { return uint8_t((uint8_t(op) << 4) | (arg & 15)); }

// An input of the movie and a script of at most 255 bytes.
inline std::vector<uint8_t> PlayInput(std::vector<uint8_t> movie, const std::vector<uint8_t>& script) {
  const size_t n = std::min<size_t>(script.size(), 255);
  movie.insert(movie.end(), script.begin(), script.begin() + std::ptrdiff_t(n));
  movie.push_back(uint8_t(n));
  return movie;
}
