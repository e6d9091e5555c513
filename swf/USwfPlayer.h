// A SWF clip loaded from memory that renders any of its frames into a
// picture: the engine behind the Flash player control. Going to a frame gives
// exactly the picture of playing from the first frame to it.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/USwfReader.h"

class TSwfTimeline;

// High draws edges anti-aliased and smooths pictures that ask for it; low
// does neither, as a Flash player at low quality.
enum class TSwfQuality { Low, High };

class TSwfPlayer {
 public:
  TSwfPlayer();
  ~TSwfPlayer();
  TSwfPlayer(const TSwfPlayer&) = delete;
  TSwfPlayer& operator=(const TSwfPlayer&) = delete;

  // Reads the clip; throws ESwfError when it cannot be used at all. Damage
  // after the header and content that is not drawn become warnings.
  void Load(const uint8_t* data, size_t size, const TSwfLimits& limits = {});
  bool Loaded() const { return FTimeline != nullptr; }

  const TSwfMovie& Movie() const { return FMovie; }
  // Frames of the main timeline (ShowFrame tags); 0 before a clip is loaded.
  int32_t TotalFrames() const;
  // 0-based number of the frame shown.
  int32_t CurrentFrame() const;
  // Selects a frame; numbers outside the clip are brought to its first or
  // last frame.
  void GotoFrame(int32_t nFrame);
  // Plays one frame as a running Flash player does: sprites on the stage
  // move on one frame each, and the main timeline goes to its next frame,
  // from the last back to the first. Objects that the first frame places
  // again stay across that loop, so their sprites keep playing where they
  // are instead of starting over.
  void PlayFrame();

  // Renders the current frame with the stage fitted into width x height
  // (uniform scale, centred). What the clip does not draw stays transparent;
  // the background colour is not painted, except under an object blended
  // onto the stage (multiply, screen and the like), which is blended with
  // it as a Flash player does. The result is 32-bit ARGB with straight
  // alpha (QImage::Format_ARGB32).
  QImage Render(int32_t nWidth, int32_t nHeight);
  // Kept across loads; high until set.
  void SetQuality(TSwfQuality quality);

  // The header's warnings, then what was skipped or damaged while reading
  // and drawing, each said once.
  std::vector<std::string> Warnings() const;

 private:
  TSwfMovie FMovie;
  TSwfQuality FQuality = TSwfQuality::High;
  std::unique_ptr<TSwfTimeline> FTimeline;
};
