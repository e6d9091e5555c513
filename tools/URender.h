// `tutorvane-tool render`: plays a movie without a window, in virtual time,
// through the same engine and host as the desktop player, and writes what the
// window would have shown.
#pragma once

#include <string>
#include <vector>

#include "common/UGlobal.h"

struct TRenderOptions {
  std::string Movie;
  int64_t Ticks = 3000;
  std::string ScriptFile;
  std::string FramesDir;
  int64_t Every = 0;             // with FramesDir: only multiples of this
  std::vector<int64_t> At;       // with FramesDir: only these ticks
  std::string LogFile;           // "-" is standard output
  std::string AudioFile;
  int32_t Slide = 0;             // 1-based start slide, 0 when not given
  bool Preview = false;
  double Scale = 1.0;            // the window's view factor the frames show
  std::string ResultsFile;       // the session as JSON, written at the end
};

// One line of a learner input script.
struct TScriptEvent {
  int64_t Tick = 0;
  std::string Verb;
  TMouseButton Button = TMouseButton::mbLeft;
  int32_t X = 0, Y = 0;
  int32_t Key = 0;
  TShiftState Shift;
  std::string Text;
  int Line = 0;
};

// Parses a script; on a malformed line returns false with a message naming
// the line.
bool ParseRenderScript(const std::string& sText, std::vector<TScriptEvent>& events, std::string& sError);

// Reads and parses a script file; false with a message otherwise.
bool LoadRenderScript(const std::string& sFile, std::vector<TScriptEvent>& events, std::string& sError);

class QImage;
class TPlayerHost;
class TVirtualPlatform;
// Gives one script event to the host as the window would receive it.
void ApplyScriptEvent(TPlayerHost& host, TVirtualPlatform& platform, const TScriptEvent& ev);

// What the window shows of the picture now, at the host's view and without
// its offset: the picture (scaled as the window scales it) with the text
// fields drawn over it as the window's line edits draw themselves. Frames
// and videos are this; without a field it is the picture itself.
QImage WindowPicture(TPlayerHost& host, TVirtualPlatform& platform);

// Writes a picture as a PNG file through the writer every file goes through
// (a link in its place is replaced, a FIFO without a reader refused); false
// with the reason.
bool WritePngPicture(const QImage& picture, const std::string& sPath, std::string& sWhy);

// Runs the render; returns the exit code (0, or 1 with a message on stderr).
int RunRender(const TRenderOptions& options);
