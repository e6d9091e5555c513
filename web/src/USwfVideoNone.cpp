// The SWF video decoder of a web build without FFmpeg: no codec is
// available, so the player shows a video stream's place empty and says why,
// exactly as a desktop build whose libavcodec lacks the decoder does.
#include <string>

#include "swf/USwfReader.h"
#include "swf/USwfVideo.h"

struct TSwfVideoDecoder::TImpl {};

bool TSwfVideoDecoder::Supported(uint8_t) { return false; }

TSwfVideoDecoder::TSwfVideoDecoder(uint8_t nCodecId, int32_t, int32_t) {
  throw ESwfError(std::string("no decoder for ") + CodecName(nCodecId) + " video in this build (no FFmpeg)");
}

TSwfVideoDecoder::~TSwfVideoDecoder() = default;

void TSwfVideoDecoder::Reset() {}

bool TSwfVideoDecoder::Decode(const uint8_t*, size_t) {
  FProblem = "no video decoder in this build";
  return false;
}
