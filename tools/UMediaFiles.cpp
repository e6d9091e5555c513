#include "tools/UMediaFiles.h"

#include <samplerate.h>
#include <sndfile.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "common/UFileRead.h"
#include "common/UFileWrite.h"

namespace tvsrc {

namespace {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// Frames read and converted at a time: memory stays small for long sounds.
constexpr sf_count_t kChunkFrames = 8192;

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// The samples of a WAV file a movie can hold as it is: PCM at 44100 Hz, 8 or
// 16 bits, 1 or 2 channels. False for anything else (which is converted).
bool TakeWavUnchanged(const Bytes& f, TSoundData& out) {
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) return false;
  bool bFormat = false;
  size_t pos = 12;
  while (pos + 8 <= f.size()) {
    const uint32_t nSize = Le32(f.data() + pos + 4);
    const uint8_t* body = f.data() + pos + 8;
    const size_t nAvail = std::min<size_t>(nSize, f.size() - pos - 8);
    if (std::memcmp(f.data() + pos, "fmt ", 4) == 0) {
      if (nAvail < 16) return false;
      uint16_t nTag = Le16(body);
      if (nTag == kWaveFormatExtensible && nAvail >= 26) nTag = Le16(body + 24);  // the sub-format's first two bytes
      const int nChannels = Le16(body + 2);
      const uint32_t nRate = Le32(body + 4);
      const int nBits = Le16(body + 14);
      if (nTag != kWaveFormatPcm || nRate != uint32_t(kMovieSampleRate) || (nBits != 8 && nBits != 16) ||
          (nChannels != 1 && nChannels != 2))
        return false;
      out.Channels = nChannels;
      out.Bits = nBits;
      bFormat = true;
    } else if (std::memcmp(f.data() + pos, "data", 4) == 0) {
      if (!bFormat) return false;
      out.Samples.assign(body, body + nAvail);
      out.Converted = false;
      return true;
    }
    pos += 8 + size_t(nSize) + (nSize & 1);  // chunks are word-aligned
  }
  return false;
}

struct TSndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct TSrcDeleter {
  void operator()(SRC_STATE* s) const { src_delete(s); }
};

void AppendShorts(Bytes& out, const float* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const float v = std::clamp(p[i], -1.0f, 1.0f);
    const int32_t s = int32_t(std::lrint(v * 32767.0f));
    out.push_back(uint8_t(s));
    out.push_back(uint8_t(uint32_t(s) >> 8));
  }
}

// A file read into memory, as libsndfile reads it: the sound is decoded from
// the very bytes that were checked, never from the name opened again.
struct TMemoryFile {
  const Bytes* Data;
  sf_count_t Pos = 0;
  sf_count_t Size() const { return sf_count_t(Data->size()); }
};

sf_count_t MemLength(void* user) { return static_cast<TMemoryFile*>(user)->Size(); }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<TMemoryFile*>(user);
  const sf_count_t base = whence == SEEK_CUR ? m->Pos : whence == SEEK_END ? m->Size() : 0;
  if (offset < -base || offset > m->Size() - base) return -1;
  m->Pos = base + offset;
  return m->Pos;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<TMemoryFile*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, m->Size() - m->Pos);
  if (n > 0) std::memcpy(ptr, m->Data->data() + m->Pos, size_t(n));
  m->Pos += n;
  return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<TMemoryFile*>(user)->Pos; }

bool ConvertWithSndfile(const Bytes& bytes, TSoundData& out, std::string& why) {
  SF_INFO info{};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  TMemoryFile mem{&bytes};
  std::unique_ptr<SNDFILE, TSndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &mem));
  if (!file) {
    why = std::string("not a sound file libsndfile reads: ") + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    why = "the sound has no channels or no sample rate";
    return false;
  }
  // Mono stays mono; more channels are mixed into two: even channels to the
  // left, odd ones to the right.
  const int nIn = info.channels;
  const int nOut = nIn == 1 ? 1 : 2;
  const double ratio = double(kMovieSampleRate) / double(info.samplerate);
  std::unique_ptr<SRC_STATE, TSrcDeleter> src;
  if (info.samplerate != kMovieSampleRate) {
    int err = 0;
    src.reset(src_new(SRC_SINC_MEDIUM_QUALITY, nOut, &err));
    if (!src) {
      why = std::string("cannot resample: ") + src_strerror(err);
      return false;
    }
  }
  std::vector<float> in(size_t(kChunkFrames) * size_t(nIn));
  std::vector<float> mixed(size_t(kChunkFrames) * size_t(nOut));
  std::vector<float> resampled(size_t(double(kChunkFrames) * ratio + 64) * size_t(nOut));
  out.Samples.clear();
  out.Channels = nOut;
  out.Bits = 16;
  out.Converted = true;
  for (;;) {
    const sf_count_t nRead = sf_readf_float(file.get(), in.data(), kChunkFrames);
    const bool bEnd = nRead < kChunkFrames;
    for (sf_count_t f = 0; f < nRead; ++f) {
      const float* frame = in.data() + size_t(f) * size_t(nIn);
      if (nOut == 1) {
        mixed[size_t(f)] = frame[0];
        continue;
      }
      float sum[2] = {0, 0};
      int count[2] = {0, 0};
      for (int c = 0; c < nIn; ++c) {
        sum[c & 1] += frame[c];
        ++count[c & 1];
      }
      mixed[size_t(f) * 2] = sum[0] / float(count[0]);
      mixed[size_t(f) * 2 + 1] = sum[1] / float(count[1]);
    }
    if (!src) {
      AppendShorts(out.Samples, mixed.data(), size_t(nRead) * size_t(nOut));
    } else {
      SRC_DATA d{};
      d.data_in = mixed.data();
      d.input_frames = long(nRead);
      d.src_ratio = ratio;
      d.end_of_input = bEnd ? 1 : 0;
      // The converter may keep input back; at the end it is drained.
      do {
        d.data_out = resampled.data();
        d.output_frames = long(resampled.size() / size_t(nOut));
        if (const int err = src_process(src.get(), &d)) {
          why = std::string("cannot resample: ") + src_strerror(err);
          return false;
        }
        AppendShorts(out.Samples, resampled.data(), size_t(d.output_frames_gen) * size_t(nOut));
        d.data_in += size_t(d.input_frames_used) * size_t(nOut);
        d.input_frames -= d.input_frames_used;
        if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
      } while (d.input_frames > 0 || (bEnd && d.output_frames_gen > 0));
    }
    if (bEnd) break;
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    why = std::string("cannot read the sound: ") + sf_strerror(file.get());
    return false;
  }
  return true;
}

}  // namespace

bool ReadFileBytes(const std::string& sPath, uint64_t nCap, const char* sWhat, Bytes& out, std::string& why) {
  return tvfile::ReadWholeFile(sPath, nCap, tvfile::EFileKind::Regular, out, why, sWhat);
}

bool WriteFileBytes(const std::string& sPath, const uint8_t* p, size_t n, std::string& why) {
  return tvfile::WriteWholeFile(sPath, p, n, tvfile::ELink::Replace, why);
}

bool ReadPictureFile(const std::string& sPath, QImage& out, std::string& why) {
  Bytes bytes;
  if (!ReadFileBytes(sPath, kPictureFileCap, "a picture file", bytes, why)) return false;
  // Decoded from the bytes read: Qt opening the name itself would wait on a
  // FIFO and read a device without end.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  out = reader.read();
  if (out.isNull()) {
    why = reader.errorString().toStdString();
    return false;
  }
  return true;
}

bool WritePngFile(const QImage& image, const std::string& sPath, std::string& why) {
  // Encoded in memory, then written as every file is: Qt writing the name
  // itself would follow a link out of the folder.
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(image)) {
    why = writer.errorString().toStdString();
    return false;
  }
  return WriteFileBytes(sPath, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), why);
}

Bytes Pixels32(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  Bytes px(size_t(img.width()) * size_t(img.height()) * 4);
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* dst = px.data() + size_t(y) * size_t(img.width()) * 4;
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x];
      dst[x * 4] = uint8_t(qBlue(c));
      dst[x * 4 + 1] = uint8_t(qGreen(c));
      dst[x * 4 + 2] = uint8_t(qRed(c));
      dst[x * 4 + 3] = uint8_t(qAlpha(c));
    }
  }
  return px;
}

Bytes Pixels24(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  Bytes px(size_t(img.width()) * size_t(img.height()) * 3);
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* dst = px.data() + size_t(y) * size_t(img.width()) * 3;
    for (int x = 0; x < img.width(); ++x) {
      dst[x * 3] = uint8_t(qBlue(row[x]));
      dst[x * 3 + 1] = uint8_t(qGreen(row[x]));
      dst[x * 3 + 2] = uint8_t(qRed(row[x]));
    }
  }
  return px;
}

QImage ImageFromPixels32(const uint8_t* p, int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const uint8_t* src = p + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x) row[x] = qRgba(src[x * 4 + 2], src[x * 4 + 1], src[x * 4], src[x * 4 + 3]);
  }
  return img;
}

QImage ImageFromPixels24(const uint8_t* p, int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    const uint8_t* src = p + size_t(y) * size_t(w) * 3;
    for (int x = 0; x < w; ++x) {
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
  }
  return img;
}

bool ReadSoundFile(const std::string& sPath, TSoundData& out, std::string& why) {
  Bytes file;
  if (!ReadFileBytes(sPath, kSoundFileCap, "a sound file", file, why)) return false;
  if (file.empty()) {
    why = "the file is empty";
    return false;
  }
  if (TakeWavUnchanged(file, out)) return true;
  return ConvertWithSndfile(file, out, why);
}

bool WriteWavFile(const std::string& sPath, const uint8_t* pSamples, size_t nSize, int nChannels, int nBits,
                  std::string& why) {
  Bytes w;
  const uint32_t nBlockAlign = uint32_t(nChannels * (nBits / 8));
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  Put32(w, uint32_t(4 + 8 + 16 + 8 + nSize + (nSize & 1)));
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(w, 16);
  Put16(w, kWaveFormatPcm);
  Put16(w, uint32_t(nChannels));
  Put32(w, uint32_t(kMovieSampleRate));
  Put32(w, uint32_t(kMovieSampleRate) * nBlockAlign);
  Put16(w, nBlockAlign);
  Put16(w, uint32_t(nBits));
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, uint32_t(nSize));
  w.insert(w.end(), pSamples, pSamples + nSize);
  if (nSize & 1) w.push_back(0);
  return WriteFileBytes(sPath, w.data(), w.size(), why);
}

}  // namespace tvsrc
