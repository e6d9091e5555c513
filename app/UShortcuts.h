// The player's own keys, listed once for --help and the F1 dialog.
#pragma once

#include <algorithm>
#include <string>

struct TShortcut {
  const char* Keys;
  const char* Action;
};

inline constexpr TShortcut kShortcuts[] = {
    {"Space", "pause or continue"},
    {"Left, Right", "previous or next slide"},
    {"Home", "first slide"},
    {"F11", "fullscreen on or off"},
    {"Esc", "leave fullscreen"},
    {"Ctrl+Plus, Ctrl+Minus", "zoom in or out"},
    {"Ctrl+0", "actual size"},
    {"M", "sound off or on"},
    {"Up, Down", "louder or softer"},
    {"C", "control strip on or off (movies without a skin)"},
    {"L", "list of slides to go to (movies without a skin)"},
    {"Ctrl+O", "open a tutorial"},
    {"Ctrl+Q", "quit"},
    {"F1", "this list of keys"},
};

inline constexpr const char* kShortcutsRule =
    "While the movie waits for a key or for typed text, every key is an answer to it.";

// The list as lines of text, each key column padded to the same width.
inline std::string ShortcutsText(const std::string& sIndent) {
  std::size_t width = 0;
  for (const TShortcut& s : kShortcuts) width = std::max(width, std::string(s.Keys).size());
  std::string text;
  for (const TShortcut& s : kShortcuts) {
    std::string keys = s.Keys;
    keys.resize(width + 2, ' ');
    text += sIndent + keys + s.Action + "\n";
  }
  return text;
}
