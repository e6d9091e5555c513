// The movie file as the loader reads it: buffered little-endian reads with
// 64-bit positions, where running past the end raises EReadError.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class TMovieStream {
 public:
  // Opens the file for reading; throws EFOpenError naming the reason.
  explicit TMovieStream(const std::string& sFileName);
  ~TMovieStream();
  TMovieStream(const TMovieStream&) = delete;
  TMovieStream& operator=(const TMovieStream&) = delete;

  int64_t Size() const { return FnnSize; }
  int64_t Position() const { return FnnPos; }
  int64_t Remaining() const { return FnnSize - FnnPos; }
  void Seek(int64_t nnPos) { FnnPos = nnPos; }
  // Skips n bytes of data; a block that runs past the end raises EReadError.
  void SkipBlock(int64_t n);

  uint8_t ReadU8();
  uint16_t ReadU16();
  int16_t ReadI16() { return int16_t(ReadU16()); }
  uint32_t ReadU32();
  int32_t ReadI32() { return int32_t(ReadU32()); }
  uint64_t ReadU64();
  // n bytes; a negative n or one larger than what remains raises EReadError.
  std::vector<uint8_t> ReadBlock(int64_t n);
  // An int32 length and that many UTF-8 bytes. A negative length reads as the
  // empty string and sets bNegative.
  std::string ReadText(bool* bNegative = nullptr);
  void ReadExact(void* pBuf, int64_t n);
  // Raises EReadError unless count items of itemSize bytes can still follow.
  void RequireAvailable(int64_t count, int64_t itemSize, const char* what);

  // Reads at an absolute position without moving the stream; returns the
  // number of bytes read (short at the end of the file).
  int64_t ReadAt(int64_t nnPos, void* pBuf, int64_t n);

  // The end the part of the file being read declares for itself (its
  // container's end, say); none until one is set. A read that runs past the
  // end of the file within that end finds the file cut short; one that would
  // go on beyond it comes from a damaged record, and is reported as such.
  void SetDeclaredEnd(int64_t nnEnd) { FnnDeclaredEnd = nnEnd; }

  // Buffer refills stop at this position (but always cover the read that
  // needs them), so that data the loader may skip is never fetched.
  void SetReadAheadLimit(int64_t nnEnd) { FnnReadAheadEnd = nnEnd; }

  // Bytes fetched from the file so far (buffer fills and direct reads).
  uint64_t BytesReadFromFile() const { return FnnBytesRead; }
  const std::string& FileName() const { return FsFileName; }

 private:
  // bDeclared: n is a size the record gives, not a field of fixed size.
  [[noreturn]] void ThrowPastEnd(int64_t n, bool bDeclared) const;
  void Fill(int64_t n);

  std::string FsFileName;
  int FnFd = -1;
  int64_t FnnSize = 0;
  int64_t FnnPos = 0;
  // Read-ahead buffer covering [FnnBufPos, FnnBufPos + FBuf.size()).
  std::vector<uint8_t> FBuf;
  int64_t FnnBufPos = 0;
  int64_t FnnReadAheadEnd = std::numeric_limits<int64_t>::max();
  int64_t FnnDeclaredEnd = std::numeric_limits<int64_t>::max();
  uint64_t FnnBytesRead = 0;
};
