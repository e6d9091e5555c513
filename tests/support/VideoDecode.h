// A video file decoded back, for the tests of what export encodes: its
// pictures as RGB and its sound as interleaved stereo floats.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace tvtest {

// Everything a video file holds, decoded: its pictures as RGB and its sound
// as interleaved stereo floats.
struct Decoded {
  int width = 0, height = 0;
  double videoSeconds = 0;
  std::string videoProfile;
  std::vector<QImage> frames;
  int sampleRate = 0;
  std::vector<float> samples;
};

// Opens one decoder per stream, feeds it the packets in file order and collects what comes out in
// the returned struct. A file that cannot be opened records a test failure and gives back an empty
// result, so the caller's test goes on running.
inline Decoded DecodeVideo(const std::string& path) {
  Decoded d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return d;
  }
  avformat_find_stream_info(fmt, nullptr);
  struct Stream {
    AVCodecContext* codec = nullptr;
    int index = -1;
  } video, audio;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVStream* st = fmt->streams[i];
    // Every stream that is not video lands in the audio slot; a later stream of the same kind
    // would replace the earlier one.
    Stream& s = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? video : audio;
    s.index = int(i);
    s.codec = avcodec_alloc_context3(avcodec_find_decoder(st->codecpar->codec_id));
    avcodec_parameters_to_context(s.codec, st->codecpar);
    avcodec_open2(s.codec, nullptr, nullptr);
    if (&s == &video) {
      // The duration counts ticks of the stream's time base: 30720 ticks of 1/15360 s make 2.0
      // seconds.
      d.videoSeconds = double(st->duration) * av_q2d(st->time_base);
      // The name is null for a profile the library does not know, and a std::string must not be
      // assigned null.
      d.videoProfile = avcodec_profile_name(st->codecpar->codec_id, st->codecpar->profile)
                           ? avcodec_profile_name(st->codecpar->codec_id, st->codecpar->profile)
                           : "";
    }
  }
  EXPECT_GE(video.index, 0);
  EXPECT_GE(audio.index, 0);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](Stream& s) {
    // One packet can yield no frame or several, so this reads until the decoder wants more input
    // or has ended.
    while (avcodec_receive_frame(s.codec, frame) == 0) {
      if (&s == &video) {
        d.width = frame->width, d.height = frame->height;
        QImage img(frame->width, frame->height, QImage::Format_RGB888);
        SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                         frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                         nullptr, nullptr, nullptr);
        uint8_t* dst[1] = {img.bits()};
        // QImage pads each row to a multiple of 4 bytes: 5 RGB pixels take 15 bytes but the stride
        // is 16.
        const int stride[1] = {int(img.bytesPerLine())};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        sws_freeContext(sws);
        d.frames.push_back(img);
      } else {
        d.sampleRate = frame->sample_rate;
        EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
        EXPECT_EQ(frame->ch_layout.nb_channels, 2);
        // Planar float keeps each channel in its own plane; the loop weaves them into left, right
        // pairs.
        const auto* l = reinterpret_cast<const float*>(frame->data[0]);
        const auto* r = reinterpret_cast<const float*>(frame->data[1]);
        for (int i = 0; i < frame->nb_samples; ++i) {
          d.samples.push_back(l[i]);
          d.samples.push_back(r[i]);
        }
      }
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    Stream& s = pkt->stream_index == video.index ? video : audio;
    avcodec_send_packet(s.codec, pkt);
    drain(s);
    av_packet_unref(pkt);
  }
  for (Stream* s : {&video, &audio}) {
    // A null packet marks the end of input, making the decoder release frames it still holds back;
    // without it the last pictures could be missing.
    avcodec_send_packet(s->codec, nullptr);
    drain(*s);
    avcodec_free_context(&s->codec);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return d;
}

}  // namespace tvtest
