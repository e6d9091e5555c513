// The media files beside a movie source: pictures read and written with Qt,
// sounds read as WAV (kept as they are) or through libsndfile and
// libsamplerate (converted), and WAV files written.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace tvsrc {

using Bytes = std::vector<uint8_t>;

// The rate every sound of a movie plays at.
constexpr int kMovieSampleRate = 44100;

// The most a file named by a source may hold, by what it is: pictures as
// they come from an editor, sounds of an hour and more, and clips up to what
// a movie record holds.
constexpr uint64_t kPictureFileCap = uint64_t(256) << 20;
constexpr uint64_t kSoundFileCap = uint64_t(1) << 30;
constexpr uint64_t kClipFileCap = 0x7FFFFFFF;

// A whole regular file of at most nCap bytes (sWhat, "a sound file", names
// it in the reason); false with a reason.
bool ReadFileBytes(const std::string& sPath, uint64_t nCap, const char* sWhat, Bytes& out, std::string& why);
// Writes a file into a folder whole, atomically; a link standing in its place
// is replaced by the new file, never followed out of the folder.
bool WriteFileBytes(const std::string& sPath, const uint8_t* p, size_t n, std::string& why);

// A picture file Qt reads (PNG, JPEG, ...) of at most kPictureFileCap bytes;
// false with a reason.
bool ReadPictureFile(const std::string& sPath, QImage& out, std::string& why);
bool WritePngFile(const QImage& image, const std::string& sPath, std::string& why);

// The movie's pixel layouts: 32-bit blue, green, red, straight alpha; 24-bit
// blue, green, red (slides). Rows from the top, no padding.
Bytes Pixels32(const QImage& image);
Bytes Pixels24(const QImage& image);
QImage ImageFromPixels32(const uint8_t* p, int w, int h);
QImage ImageFromPixels24(const uint8_t* p, int w, int h);

// Sample data as a sound object holds it: raw PCM at 44100 Hz.
struct TSoundData {
  Bytes Samples;
  int Channels = 2;
  int Bits = 16;
  bool Converted = false;  // false: the file's own samples, unchanged
};

// A WAV file at 44100 Hz with 8 or 16 bits and 1 or 2 channels gives its
// samples unchanged; any other sound file libsndfile reads (WAV, FLAC, OGG,
// ...) is converted to 44100 Hz 16-bit, mono staying mono and everything
// else made stereo. At most kSoundFileCap bytes; an empty file is refused.
// False with a reason.
bool ReadSoundFile(const std::string& sPath, TSoundData& out, std::string& why);

// A PCM WAV file at 44100 Hz.
bool WriteWavFile(const std::string& sPath, const uint8_t* pSamples, size_t nSize, int nChannels, int nBits,
                  std::string& why);

}  // namespace tvsrc
