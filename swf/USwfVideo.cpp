// Video streams of a SWF file decoded with libavcodec, one VideoFrame tag at a
// time, and converted with libswscale into a 32-bit picture of the size the
// DefineVideoStream tag declares.
//
// What a VideoFrame carries after StreamID and FrameNum depends on the codec:
//   2 Sorenson H.263   the H.263 picture itself (starts with the picture start
//                      code), exactly what the "flv" decoder takes;
//   3 Screen Video     the block header (block size, image size) and the
//                      zlib blocks, what the "flashsv" decoder takes;
//   4 VP6              the VP6 frame alone. Unlike VP6 in an FLV file there is
//                      no leading byte of right/bottom cropping, so nothing is
//                      stripped and no cropping extradata is given;
//   5 VP6 with alpha   a 24-bit offset to the alpha frame, the colour frame,
//                      then the alpha frame (a second VP6 frame whose luma is
//                      the opacity): the layout the "vp6a" decoder takes;
//   6 Screen Video 2   like 3 with the version 2 block format ("flashsv2").
// Some writers put the one-byte FLV video tag header (frame type, codec) in
// front of the H.263 and Screen Video payloads; it is recognised and skipped.
#include "swf/USwfVideo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "swf/USwfReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int32_t kMaxSide = 8192;
// No codec here codes pictures wider or higher than 4095 pixels except
// Sorenson H.263, whose header may claim up to 65535x65535; the decoder is
// not allowed to allocate more than this, whatever a frame says.
constexpr int64_t kMaxDecodedPixels = int64_t(4096) * 4096;
// A VideoFrame payload larger than this is not a video frame of any sane
// stream (a full 4095x4095 Screen Video key frame, stored, is under 51 MB).
constexpr size_t kMaxFrameBytes = size_t(64) << 20;

AVCodecID CodecFor(uint8_t id) {
  switch (id) {
    case 2: return AV_CODEC_ID_FLV1;
    case 3: return AV_CODEC_ID_FLASHSV;
    case 4: return AV_CODEC_ID_VP6F;
    case 5: return AV_CODEC_ID_VP6A;
    case 6: return AV_CODEC_ID_FLASHSV2;
    default: return AV_CODEC_ID_NONE;
  }
}

std::string AvError(int rc) {
  char s[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, s, sizeof s);
  return s;
}

// QImage::Format_ARGB32 is one native-endian 32-bit word per pixel.
constexpr AVPixelFormat kArgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t Le24(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Image width and height of a Screen Video (1 or 2) packet starting at p:
// 4 bits block width, 12 bits image width, 4 bits block height, 12 bits
// image height, big-endian.
void ScreenVideoSize(const uint8_t* p, int32_t& w, int32_t& h) {
  w = int32_t((uint32_t(p[0] & 0x0f) << 8) | p[1]);
  h = int32_t((uint32_t(p[2] & 0x0f) << 8) | p[3]);
}

// True when data starts with an FLV video tag header byte (frame type 1..5
// in the high nibble, this codec id in the low one) followed by a payload
// that only makes sense one byte later.
bool HasFlvHeaderByte(uint8_t codec, const uint8_t* p, size_t n, int32_t declaredW, int32_t declaredH) {
  if (n < 2) return false;
  const int frameType = p[0] >> 4;
  if ((p[0] & 0x0f) != codec || frameType < 1 || frameType > 5) return false;
  if (codec == 2) {
    // An H.263 picture starts with the 17-bit start code 0000 0000 0000 0000 1;
    // the header byte never is 0x00, so a match one byte later is unambiguous.
    return n >= 4 && p[1] == 0 && p[2] == 0 && (p[3] & 0x80) != 0;
  }
  // Screen Video: 0x13/0x23 (or 0x16/0x26) is also a possible first byte of
  // the block header, so the image size decides: it has to be the stream's.
  if (n < 5) return false;
  int32_t w0, h0, w1, h1;
  ScreenVideoSize(p, w0, h0);
  ScreenVideoSize(p + 1, w1, h1);
  return !(w0 == declaredW && h0 == declaredH) && w1 == declaredW && h1 == declaredH;
}

}  // namespace

void SwfExpandVideoRangeAlpha(QImage& picture) {
  uint8_t table[256];
  for (int a = 0; a < 256; ++a) table[a] = uint8_t(std::clamp((a - 16) * 255 / 219, 0, 255));
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = (row[x] & 0xffffffu) | uint32_t(table[row[x] >> 24]) << 24;
  }
}

struct TSwfVideoDecoder::TImpl {
  uint8_t CodecId = 0;
  int32_t Width = 0, Height = 0;
  AVCodecContext* Ctx = nullptr;
  AVPacket* Packet = nullptr;
  AVFrame* Frame = nullptr;
  AVFrame* Spare = nullptr;  // receives any further picture of one packet
  // Packet bytes with libavcodec's zeroed padding; grows to the largest
  // frame seen and is then reused.
  AVBufferRef* Buffer = nullptr;
  SwsContext* Sws = nullptr;

  ~TImpl() {
    sws_freeContext(Sws);
    av_buffer_unref(&Buffer);
    av_frame_free(&Spare);
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avcodec_free_context(&Ctx);
  }

  // Points Packet at a private copy of n bytes (the decoder may read past the
  // end up to the padding, and VP6 alpha offsets may be rewritten).
  bool LoadPacket(const uint8_t* p, size_t n, std::string& problem) {
    const size_t need = n + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!Buffer || size_t(Buffer->size) < need || !av_buffer_is_writable(Buffer)) {
      av_buffer_unref(&Buffer);
      Buffer = av_buffer_alloc(need);
      if (!Buffer) {
        problem = "out of memory for a " + std::to_string(n) + "-byte video frame";
        return false;
      }
    }
    std::memcpy(Buffer->data, p, n);
    std::memset(Buffer->data + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_packet_unref(Packet);
    Packet->buf = av_buffer_ref(Buffer);
    if (!Packet->buf) {
      problem = "out of memory for a video packet";
      return false;
    }
    Packet->data = Buffer->data;
    Packet->size = int(n);
    return true;
  }
};

bool TSwfVideoDecoder::Supported(uint8_t nCodecId) {
  const AVCodecID id = CodecFor(nCodecId);
  return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr;
}

TSwfVideoDecoder::TSwfVideoDecoder(uint8_t nCodecId, int32_t nWidth, int32_t nHeight) : FImpl(new TImpl) {
  if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide)
    throw ESwfError("video stream of " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                    " pixels: the size has to be 1..8192 each way");
  const AVCodecID id = CodecFor(nCodecId);
  if (id == AV_CODEC_ID_NONE) throw ESwfError("video codec " + std::to_string(nCodecId) + " is not known");
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec)
    throw ESwfError(std::string("no decoder for ") + CodecName(nCodecId) + " video in this build of libavcodec");

  TImpl& d = *FImpl;
  d.CodecId = nCodecId;
  d.Width = nWidth;
  d.Height = nHeight;
  d.Ctx = avcodec_alloc_context3(codec);
  d.Packet = av_packet_alloc();
  d.Frame = av_frame_alloc();
  d.Spare = av_frame_alloc();
  if (!d.Ctx || !d.Packet || !d.Frame || !d.Spare) throw ESwfError("out of memory for a video decoder");
  // The coded size comes from each frame's own header; the decoder is not
  // told the declared size, which would make the H.263 decoder allocate its
  // tables for it at once, before a single frame has been seen.
  // One frame in, one frame out, decoded on the calling thread.
  d.Ctx->thread_count = 1;
  d.Ctx->max_pixels = std::max<int64_t>(kMaxDecodedPixels, int64_t(nWidth) * nHeight);
  // Damaged frames are reported through Problem(); the decoder's own
  // complaints are demoted from errors to verbose messages.
  d.Ctx->log_level_offset = AV_LOG_VERBOSE - AV_LOG_ERROR;
  const int rc = avcodec_open2(d.Ctx, codec, nullptr);
  if (rc < 0)
    throw ESwfError(std::string("cannot open the ") + CodecName(nCodecId) + " decoder: " + AvError(rc));
}

TSwfVideoDecoder::~TSwfVideoDecoder() = default;

// The picture goes too: until a frame decodes again there is nothing to show,
// rather than a frame of wherever the stream was before.
void TSwfVideoDecoder::Reset() {
  avcodec_flush_buffers(FImpl->Ctx);
  FPicture = QImage();
  FProblem.clear();
}

bool TSwfVideoDecoder::Decode(const uint8_t* pData, size_t nSize) {
  TImpl& d = *FImpl;
  const char* name = CodecName(d.CodecId);
  auto fail = [&](const std::string& why) {
    av_packet_unref(d.Packet);
    FProblem = std::string(name) + " frame: " + why;
    return false;
  };
  if (!pData || nSize == 0) return fail("no video data");
  if (nSize > kMaxFrameBytes) return fail(std::to_string(nSize) + " bytes is too large for a video frame");

  const uint8_t* p = pData;
  size_t n = nSize;
  if ((d.CodecId == 2 || d.CodecId == 3 || d.CodecId == 6) && HasFlvHeaderByte(d.CodecId, p, n, d.Width, d.Height)) {
    ++p;
    --n;
  }
  if (!d.LoadPacket(p, n, FProblem)) return false;

  if (d.CodecId == 5) {
    // The offset is big-endian as in FLV files; SWF integers are otherwise
    // little-endian, so a file written that way is accepted when only that
    // reading fits inside the frame.
    if (n < 3) return fail("too short for the alpha offset");
    const size_t rest = n - 3;
    uint8_t* q = d.Packet->data;
    if (Be24(q) > rest) {
      const uint32_t le = Le24(q);
      if (le > rest)
        return fail("the alpha data offset " + std::to_string(Be24(q)) + " lies past the end of the " +
                    std::to_string(rest) + "-byte frame");
      q[0] = uint8_t(le >> 16);
      q[1] = uint8_t(le >> 8);
      q[2] = uint8_t(le);
    }
  }

  int rc = avcodec_send_packet(d.Ctx, d.Packet);
  if (rc == AVERROR(EAGAIN)) {
    // A picture of an earlier frame was never collected; drop it.
    while (avcodec_receive_frame(d.Ctx, d.Spare) >= 0) av_frame_unref(d.Spare);
    rc = avcodec_send_packet(d.Ctx, d.Packet);
  }
  av_packet_unref(d.Packet);
  if (rc < 0) return fail("cannot be decoded: " + AvError(rc));

  rc = avcodec_receive_frame(d.Ctx, d.Frame);
  if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return fail("the decoder gave no picture");
  if (rc < 0) return fail("cannot be decoded: " + AvError(rc));
  // One packet gives one picture with these codecs; should a decoder give
  // more, the newest is kept and nothing stays queued inside it.
  while (avcodec_receive_frame(d.Ctx, d.Spare) >= 0) std::swap(d.Frame, d.Spare);
  av_frame_unref(d.Spare);

  const AVFrame& f = *d.Frame;
  auto done = [&](bool ok) {
    av_frame_unref(d.Frame);
    return ok;
  };
  const AVPixelFormat fmt = AVPixelFormat(f.format);
  if (f.width <= 0 || f.height <= 0 || !sws_isSupportedInput(fmt)) {
    const char* fmtName = av_get_pix_fmt_name(fmt);
    return done(fail("the decoder gave an unusable " + std::to_string(f.width) + "x" + std::to_string(f.height) + " " +
                     (fmtName ? fmtName : "?") + " picture"));
  }

  // A coded picture at most 15 pixels larger than the stream (VP6 codes whole
  // 16x16 macroblocks) is cropped at the right and bottom; any other size is
  // scaled to the stream's size.
  int32_t srcW = f.width, srcH = f.height;
  if (srcW >= d.Width && srcW < d.Width + 16 && srcH >= d.Height && srcH < d.Height + 16) {
    srcW = d.Width;
    srcH = d.Height;
  }
  d.Sws = sws_getCachedContext(d.Sws, srcW, srcH, fmt, d.Width, d.Height, kArgb32, SWS_BILINEAR, nullptr, nullptr,
                               nullptr);
  if (!d.Sws) return done(fail("no conversion from " + std::string(av_get_pix_fmt_name(fmt)) + " to 32-bit RGB"));

  if (FPicture.isNull() || FPicture.width() != d.Width || FPicture.height() != d.Height ||
      FPicture.format() != QImage::Format_ARGB32) {
    QImage picture(d.Width, d.Height, QImage::Format_ARGB32);
    if (picture.isNull()) return done(fail("out of memory for the picture"));
    FPicture = std::move(picture);
  }
  uint8_t* dst[4] = {FPicture.bits(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(FPicture.bytesPerLine()), 0, 0, 0};
  const int rows = sws_scale(d.Sws, f.data, f.linesize, 0, srcH, dst, dstStride);
  if (rows != d.Height) return done(fail("the conversion to 32-bit RGB failed"));
  // The alpha frame of VP6 with alpha is a second picture's luma, in video
  // range like any luma; the conversion copies it as it is.
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(fmt);
  if (d.CodecId == 5 && desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) SwfExpandVideoRangeAlpha(FPicture);
  FProblem.clear();
  return done(true);
}
