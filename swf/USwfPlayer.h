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

  // Renders the current frame with the stage fitted into width x height
  // (uniform scale, centred). What the clip does not draw stays transparent;
  // the background colour is not painted. The result is 32-bit ARGB with
  // straight alpha (QImage::Format_ARGB32).
  QImage Render(int32_t nWidth, int32_t nHeight);

  // The header's warnings, then what was skipped or damaged while reading
  // and drawing, each said once.
  std::vector<std::string> Warnings() const;

 private:
  TSwfMovie FMovie;
  std::unique_ptr<TSwfTimeline> FTimeline;
};
