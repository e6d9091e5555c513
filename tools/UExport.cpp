#include "tools/UExport.h"

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "common/UFileWrite.h"
#include "common/UTextEscape.h"
#include "player/UPlayerHost.h"
#include "tools/URender.h"
#include "tools/UVirtualPlatform.h"

namespace {

constexpr int kSampleRate = 44100;
// Sample frames mixed in one 30 ms tick.
constexpr int kFramesPerTick = kSampleRate * kFramePeriodMs / 1000;

std::string AvError(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// An MP4 file with one H.264 stream of 30 ms frames and one AAC stream of
// 44100 Hz stereo. Every operation returns false with Error() set on failure.
class TMp4Writer {
 public:
  ~TMp4Writer() {
    avcodec_free_context(&FVideo);
    avcodec_free_context(&FAudio);
    av_frame_free(&FVideoFrame);
    av_frame_free(&FAudioFrame);
    av_packet_free(&FPacket);
    sws_freeContext(FScale);
    if (FFormat && FFormat->pb) avio_closep(&FFormat->pb);
    avformat_free_context(FFormat);
  }

  const std::string& Error() const { return FError; }

  bool Open(const std::string& path, int width, int height, bool bFullChroma) {
    if (avformat_alloc_output_context2(&FFormat, nullptr, "mp4", path.c_str()) < 0 || !FFormat)
      return Fail("cannot set up an MP4 file");
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return Fail("this system's libavcodec has no H.264 encoder (libx264)");
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) return Fail("this system's libavcodec has no AAC encoder");

    FVideoStream = avformat_new_stream(FFormat, nullptr);
    FVideo = avcodec_alloc_context3(h264);
    if (!FVideoStream || !FVideo) return Fail("not enough memory");
    FVideo->width = width;
    FVideo->height = height;
    // Full chroma keeps coloured text and thin lines as sharp as the
    // picture; half chroma plays on every device.
    FVideo->pix_fmt = bFullChroma ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    FVideo->time_base = AVRational{kFramePeriodMs, 1000};
    FVideo->framerate = AVRational{1000, kFramePeriodMs};
    FVideo->thread_count = 2;
    // The matrix the pictures are converted with, said in the stream so
    // that players convert back with the same.
    FVideo->color_range = AVCOL_RANGE_MPEG;
    FVideo->colorspace = AVCOL_SPC_SMPTE170M;
    FVideo->color_primaries = AVCOL_PRI_SMPTE170M;
    FVideo->color_trc = AVCOL_TRC_SMPTE170M;
    // Screen pictures with small text: a low constant rate factor keeps
    // letters sharp; still slides cost almost nothing at any rate.
    av_opt_set(FVideo->priv_data, "preset", "veryfast", 0);
    av_opt_set(FVideo->priv_data, "crf", "16", 0);
    if (FFormat->oformat->flags & AVFMT_GLOBALHEADER) FVideo->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int err = avcodec_open2(FVideo, h264, nullptr); err < 0) return Fail("cannot start the H.264 encoder: " + AvError(err));
    avcodec_parameters_from_context(FVideoStream->codecpar, FVideo);
    FVideoStream->time_base = FVideo->time_base;

    FAudioStream = avformat_new_stream(FFormat, nullptr);
    FAudio = avcodec_alloc_context3(aac);
    if (!FAudioStream || !FAudio) return Fail("not enough memory");
    FAudio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    FAudio->sample_rate = kSampleRate;
    av_channel_layout_default(&FAudio->ch_layout, 2);
    FAudio->bit_rate = 160000;
    FAudio->time_base = AVRational{1, kSampleRate};
    if (FFormat->oformat->flags & AVFMT_GLOBALHEADER) FAudio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int err = avcodec_open2(FAudio, aac, nullptr); err < 0) return Fail("cannot start the AAC encoder: " + AvError(err));
    avcodec_parameters_from_context(FAudioStream->codecpar, FAudio);
    FAudioStream->time_base = FAudio->time_base;

    FVideoFrame = av_frame_alloc();
    FAudioFrame = av_frame_alloc();
    FPacket = av_packet_alloc();
    if (!FVideoFrame || !FAudioFrame || !FPacket) return Fail("not enough memory");
    FVideoFrame->format = FVideo->pix_fmt;
    FVideoFrame->width = width;
    FVideoFrame->height = height;
    if (av_frame_get_buffer(FVideoFrame, 0) < 0) return Fail("not enough memory");
    FScale = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, FVideo->pix_fmt,
                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!FScale) return Fail("cannot convert the pictures");

    if (int err = avio_open(&FFormat->pb, path.c_str(), AVIO_FLAG_WRITE); err < 0)
      return Fail("cannot write the file: " + AvError(err));
    if (int err = avformat_write_header(FFormat, nullptr); err < 0) return Fail("cannot write the file: " + AvError(err));
    return true;
  }

  // One frame: an RGB888 picture of the video's size.
  bool AddPicture(const QImage& picture) {
    if (av_frame_make_writable(FVideoFrame) < 0) return Fail("not enough memory");
    const uint8_t* src[1] = {picture.constBits()};
    const int stride[1] = {int(picture.bytesPerLine())};
    sws_scale(FScale, src, stride, 0, picture.height(), FVideoFrame->data, FVideoFrame->linesize);
    FVideoFrame->pts = FnnVideoFrames++;
    return Encode(FVideo, FVideoStream, FVideoFrame);
  }

  // Interleaved 16-bit stereo sample frames.
  bool AddSound(const int16_t* p, uint32_t n) {
    FPending.insert(FPending.end(), p, p + size_t(n) * 2);
    while (FPending.size() >= size_t(FAudio->frame_size) * 2)
      if (!EncodeSound(FAudio->frame_size)) return false;
    return true;
  }

  bool Finish() {
    if (!FPending.empty() && !EncodeSound(int(FPending.size() / 2))) return false;
    if (!Encode(FVideo, FVideoStream, nullptr) || !Encode(FAudio, FAudioStream, nullptr)) return false;
    if (int err = av_write_trailer(FFormat); err < 0) return Fail("cannot write the file: " + AvError(err));
    if (int err = avio_closep(&FFormat->pb); err < 0) return Fail("cannot write the file: " + AvError(err));
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    FError = why;
    return false;
  }

  bool EncodeSound(int n) {
    av_frame_unref(FAudioFrame);
    FAudioFrame->format = FAudio->sample_fmt;
    FAudioFrame->sample_rate = kSampleRate;
    FAudioFrame->nb_samples = n;
    av_channel_layout_copy(&FAudioFrame->ch_layout, &FAudio->ch_layout);
    if (av_frame_get_buffer(FAudioFrame, 0) < 0) return Fail("not enough memory");
    // Planar floats from interleaved 16-bit samples: exact, no resampling.
    auto* left = reinterpret_cast<float*>(FAudioFrame->data[0]);
    auto* right = reinterpret_cast<float*>(FAudioFrame->data[1]);
    for (int i = 0; i < n; ++i) {
      left[i] = float(FPending[size_t(i) * 2]) / 32768.0f;
      right[i] = float(FPending[size_t(i) * 2 + 1]) / 32768.0f;
    }
    FPending.erase(FPending.begin(), FPending.begin() + std::ptrdiff_t(n) * 2);
    FAudioFrame->pts = FnnAudioSamples;
    FnnAudioSamples += n;
    return Encode(FAudio, FAudioStream, FAudioFrame);
  }

  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (int err = avcodec_send_frame(codec, frame); err < 0) return Fail("cannot encode: " + AvError(err));
    for (;;) {
      const int err = avcodec_receive_packet(codec, FPacket);
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
      if (err < 0) return Fail("cannot encode: " + AvError(err));
      // A video frame lasts one tick, the last one too.
      if (codec == FVideo && FPacket->duration == 0) FPacket->duration = 1;
      av_packet_rescale_ts(FPacket, codec->time_base, stream->time_base);
      FPacket->stream_index = stream->index;
      if (int w = av_interleaved_write_frame(FFormat, FPacket); w < 0) return Fail("cannot write the file: " + AvError(w));
    }
  }

  AVFormatContext* FFormat = nullptr;
  AVCodecContext* FVideo = nullptr;
  AVCodecContext* FAudio = nullptr;
  AVStream* FVideoStream = nullptr;
  AVStream* FAudioStream = nullptr;
  AVFrame* FVideoFrame = nullptr;
  AVFrame* FAudioFrame = nullptr;
  AVPacket* FPacket = nullptr;
  SwsContext* FScale = nullptr;
  int64_t FnnVideoFrames = 0;
  int64_t FnnAudioSamples = 0;
  std::vector<int16_t> FPending;
  std::string FError;
};

// The picture as the video takes it: RGB888, each side padded to even with
// the background colour.
QImage VideoPicture(const QImage& picture, uint32_t background) {
  const int w = (picture.width() + 1) & ~1, h = (picture.height() + 1) & ~1;
  if (w == picture.width() && h == picture.height()) return picture.convertToFormat(QImage::Format_RGB888);
  QImage out(w, h, QImage::Format_RGB888);
  out.fill(QColor::fromRgb(background));
  QPainter painter(&out);
  painter.drawImage(0, 0, picture);
  painter.end();
  return out;
}

}  // namespace

int RunExport(const TExportOptions& options) {
  auto fail = [](const std::string& file, const std::string& why) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(file) << ": " << EscapeForTerminal(why) << "\n";
    return 1;
  };
  std::vector<TScriptEvent> script;
  if (!options.ScriptFile.empty()) {
    std::string error;
    if (!LoadRenderScript(options.ScriptFile, script, error)) return fail(options.ScriptFile, error);
  }

  // The libraries' own chatter is not ours to report: stderr carries only
  // this tool's lines.
  av_log_set_level(AV_LOG_QUIET);
  TVirtualPlatform platform;
  // The muxer writes a temporary file beside the target (or into a target
  // that is no regular file), put in place only when the video is complete.
  // Declared first, so that the muxer has closed it before it is removed.
  tvfile::TFileWriter out;
  TMp4Writer mp4;
  bool bOpen = false, bSoundFailed = false;
  // The sound mixed before the first tick is dropped: the video starts
  // with the first tick's picture, and the sound with the same instant.
  int64_t nnSkip = kFramesPerTick;
  platform.Audio().OnOutput = [&](const int16_t* p, uint32_t n) {
    const int64_t skip = std::min<int64_t>(nnSkip, n);
    nnSkip -= skip;
    if (bOpen && !bSoundFailed && n > skip && !mp4.AddSound(p + skip * 2, uint32_t(n - skip))) bSoundFailed = true;
  };
  TPlayerHost host(platform);
  bool bClosed = false;
  host.OnNotice = [&](const TPlayerNotice& n) {
    if (n.Type == TPlayerNotice::Kind::Warning) std::cerr << "tutorvane-tool: warning: " << EscapeForTerminal(n.Text) << "\n";
    if (n.Type == TPlayerNotice::Kind::Close) bClosed = true;
  };
  TStartOptions start;
  start.MovieFile = options.Movie;
  const std::string problem = host.Start(std::string(), start);
  if (!problem.empty()) {
    if (!host.Player().Initialized()) {
      std::cerr << "tutorvane-tool: " << EscapeForTerminal(problem) << "\n";
      return 1;
    }
    std::cerr << "tutorvane-tool: warning: " << EscapeForTerminal(problem) << "\n";
  }
  const int width = (host.PictureWidth() + 1) & ~1, height = (host.PictureHeight() + 1) & ~1;
  std::string why;
  if (!out.Open(options.Output, tvfile::ELink::Follow, why)) return fail(options.Output, "cannot write the file: " + why);
  if (!mp4.Open(out.WritePath(), width, height, options.FullChroma)) return fail(options.Output, mp4.Error());
  bOpen = true;

  const bool bProgress = ::isatty(STDERR_FILENO);
  const uint32_t background = host.BackgroundColor();
  TPlayer& player = host.Player();
  size_t nextEvent = 0;
  int64_t tick = 1;
  for (; tick <= options.Ticks; ++tick) {
    platform.AdvanceTo(tick * kFramePeriodMs);
    if (bSoundFailed) return fail(options.Output, mp4.Error());
    for (; nextEvent < script.size() && script[nextEvent].Tick <= tick; ++nextEvent)
      ApplyScriptEvent(host, platform, script[nextEvent]);
    if (platform.ClockRunning()) host.FrameTick();
    if (!mp4.AddPicture(VideoPicture(WindowPicture(host, platform), background)))
      return fail(options.Output, mp4.Error());
    if (bProgress && (tick % 10 == 0 || tick == options.Ticks))
      std::fprintf(stderr, "\rexporting %s: tick %lld of at most %lld", options.Output.c_str(),
                   static_cast<long long>(tick), static_cast<long long>(options.Ticks));
    // The end of the movie: paused (its last go-to), halted with nothing
    // to play, stopped or asked to close.
    const bool bHalted = player.IndexSlideActive() == -1 && player.IndexSlideToPlay() == -1;
    if (bClosed || !player.Playing() || player.Paused() || bHalted) break;
  }
  const int64_t frames = std::min(tick, options.Ticks);
  // The sound of the last frame's 30 ms.
  platform.AdvanceTo((frames + 1) * kFramePeriodMs);
  if (bProgress) std::fprintf(stderr, "\rexported %s: %lld frames%*s\n", options.Output.c_str(),
                              static_cast<long long>(frames), 20, "");
  if (bSoundFailed || !mp4.Finish()) return fail(options.Output, mp4.Error());
  if (!out.Commit(why)) return fail(options.Output, "cannot write the file: " + why);
  return 0;
}
