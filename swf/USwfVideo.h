// Decoding the frames of an embedded video stream (DefineVideoStream and
// VideoFrame tags) with libavcodec.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

class TSwfVideoDecoder {
 public:
  // Codec ids of DefineVideoStream: 2 Sorenson H.263, 3 Screen Video,
  // 4 VP6, 5 VP6 with alpha, 6 Screen Video 2.
  static bool Supported(uint8_t nCodecId);
  static const char* CodecName(uint8_t nCodecId);

  // nWidth x nHeight is the size the stream declares; frames are delivered
  // at that size. Throws ESwfError when the codec is not available.
  TSwfVideoDecoder(uint8_t nCodecId, int32_t nWidth, int32_t nHeight);
  ~TSwfVideoDecoder();
  TSwfVideoDecoder(const TSwfVideoDecoder&) = delete;
  TSwfVideoDecoder& operator=(const TSwfVideoDecoder&) = delete;

  // Decodes the VideoData of one VideoFrame tag (what follows StreamID and
  // FrameNum). On success Picture() is the decoded frame; false (with
  // Problem() saying why) leaves Picture() as it was.
  bool Decode(const uint8_t* pData, size_t nSize);
  // Forgets every earlier frame, so that decoding can start again from the
  // first frame of the stream.
  void Reset();
  // The last frame decoded, nWidth x nHeight, QImage::Format_ARGB32 (straight
  // alpha; opaque except for VP6 with alpha). Null before the first frame.
  const QImage& Picture() const { return FPicture; }
  const std::string& Problem() const { return FProblem; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  QImage FPicture;
  std::string FProblem;
};

// Brings the alpha of a Format_ARGB32 picture from video range (16 clear to
// 235 opaque) to full range, clamped: (A - 16) x 255 / 219.
void SwfExpandVideoRangeAlpha(QImage& picture);
