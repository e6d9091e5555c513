// Reading a SWF file from memory: the header, decompression and the tag
// stream. Every size in the file is untrusted: nothing is read outside the
// buffer, decompressed data is bounded, and sprite nesting is bounded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The file cannot be used at all (no header, unknown signature, unreadable
// compressed data).
class ESwfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSwfCompression { None, Zlib, Lzma };

const char* SwfCompressionName(TSwfCompression c);  // "none", "zlib", "lzma"

struct TSwfRect {
  int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;  // twips
};

struct TSwfLimits {
  size_t MaxDecompressedSize = size_t(256) << 20;  // the whole file after decompression
  int MaxSpriteDepth = 8;                          // sprites inside sprites
  size_t MaxPictureBytes = size_t(256) << 20;      // decoded pictures kept at once
  // When set, asked for the bytes of each picture and video stream before
  // it is kept: a token held as long as the picture is, or nullptr to leave
  // it out. An embedding program counts a clip's pictures in a bound of its
  // own this way.
  std::function<std::shared_ptr<void>(size_t nBytes)> ReservePicture;
};

// One tag as it sits in the data: Offset is where its body starts.
struct TSwfTag {
  uint16_t Code = 0;
  size_t HeaderOffset = 0;
  size_t Offset = 0;
  uint32_t Length = 0;
};

// Walks a tag stream inside [begin, end) of a buffer. Next() returns false at
// the end of the range, at an End tag (which is returned first), or at a tag
// whose header or body does not fit; Problem() then says what was wrong.
class TSwfTagReader {
 public:
  TSwfTagReader(const uint8_t* data, size_t begin, size_t end);
  bool Next(TSwfTag& tag);
  const std::string& Problem() const { return FProblem; }
  bool SawEnd() const { return FSawEnd; }
  size_t Position() const { return FPos; }

 private:
  const uint8_t* FData;
  size_t FPos, FEnd;
  bool FDone = false;
  bool FSawEnd = false;
  std::string FProblem;
};

class TSwfMovie {
 public:
  // Reads a whole SWF file; throws ESwfError when it cannot be used at all.
  // Damage after the header becomes an entry in Warnings.
  static TSwfMovie Read(const uint8_t* data, size_t size, const TSwfLimits& limits = {});
  static TSwfMovie Read(const std::vector<uint8_t>& data, const TSwfLimits& limits = {}) {
    return Read(data.data(), data.size(), limits);
  }

  uint8_t Version = 0;
  TSwfCompression Compression = TSwfCompression::None;
  uint32_t FileLength = 0;      // as declared in the header
  TSwfRect FrameSize;           // the stage, in twips
  uint16_t FrameRate88 = 0;     // frames per second, 8.8 fixed point
  uint16_t HeaderFrameCount = 0;
  uint32_t ShowFrameCount = 0;  // ShowFrame tags of the main timeline

  double FrameRate() const { return FrameRate88 / 256.0; }
  // The frames of the main timeline; the header's count is not reliable.
  uint32_t TotalFrames() const { return ShowFrameCount; }
  // Stage size in whole pixels (20 twips each), never negative.
  int32_t StageWidth() const;
  int32_t StageHeight() const;

  // The uncompressed file, header included (the first 8 bytes as stored).
  std::vector<uint8_t> Data;
  size_t FirstTagOffset = 0;
  // Tags of every type at every nesting level, by code (codes have 10 bits).
  std::array<uint32_t, 1024> TagCounts{};
  std::vector<std::string> Warnings;

 private:
  void ReadHeader();
  void ScanTags(size_t begin, size_t end, int depth, const TSwfLimits& limits, bool& depthWarned);
};
