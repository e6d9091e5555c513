// The names of the SWF video codecs, for messages: apart from the decoder,
// so that a build without FFmpeg names them alike.
#include "swf/USwfVideo.h"

const char* TSwfVideoDecoder::CodecName(uint8_t nCodecId) {
  switch (nCodecId) {
    case 2: return "Sorenson H.263";
    case 3: return "Screen Video";
    case 4: return "VP6";
    case 5: return "VP6 with alpha";
    case 6: return "Screen Video 2";
    default: return "unknown";
  }
}
