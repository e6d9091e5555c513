#include "swf/USwfPlayer.h"

#include <algorithm>

// Placeholder until the display list lands: frames render transparent.
class TSwfTimeline {
 public:
  int32_t Current = 0;
};

TSwfPlayer::TSwfPlayer() = default;
TSwfPlayer::~TSwfPlayer() = default;

void TSwfPlayer::Load(const uint8_t* data, size_t size, const TSwfLimits& limits) {
  FTimeline.reset();
  FMovie = TSwfMovie::Read(data, size, limits);
  FTimeline = std::make_unique<TSwfTimeline>();
}

int32_t TSwfPlayer::TotalFrames() const { return FTimeline ? int32_t(FMovie.TotalFrames()) : 0; }
int32_t TSwfPlayer::CurrentFrame() const { return FTimeline ? FTimeline->Current : 0; }

void TSwfPlayer::GotoFrame(int32_t nFrame) {
  if (!FTimeline) return;
  FTimeline->Current = std::clamp(nFrame, 0, std::max(0, TotalFrames() - 1));
}

QImage TSwfPlayer::Render(int32_t nWidth, int32_t nHeight) {
  QImage img(std::max(0, nWidth), std::max(0, nHeight), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

std::vector<std::string> TSwfPlayer::Warnings() const { return FMovie.Warnings; }
