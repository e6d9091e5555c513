/*
 * Reads little-endian numbers, length-prefixed texts and raw blocks from one open file, moving the
 * position FnnPos forward. Small reads are served from a read-ahead buffer that Fill loads, larger
 * ones go straight to ReadAt. A request beyond the end throws EReadError through ThrowPastEnd and
 * leaves the position where it was.
 */
#include "loader/UMovieStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/UErrors.h"
#include "common/UFileRead.h"

namespace {
constexpr int64_t kReadAhead = 0x10000;
}

TMovieStream::TMovieStream(const std::string& sFileName) : FsFileName(sFileName) {
  // A movie is a regular file: a FIFO, a device or a folder is refused at
  // once, without waiting for a writer.
  std::string why;
  FnFd = tvfile::OpenForReading(sFileName, tvfile::EFileKind::Regular, why);
  if (FnFd < 0) throw EFOpenError("cannot open " + sFileName + ": " + why);
  struct stat st {};
  if (::fstat(FnFd, &st) != 0) {
    // Saved first because close may overwrite errno. The descriptor must be closed here, since the
    // destructor does not run when a constructor throws.
    const int err = errno;
    ::close(FnFd);
    FnFd = -1;
    throw EFOpenError("cannot open " + sFileName + ": " + std::strerror(err));
  }
  FnnSize = st.st_size;
}

TMovieStream::~TMovieStream() {
  if (FnFd >= 0) ::close(FnFd);
}

void TMovieStream::ThrowPastEnd(int64_t n, bool bDeclared) const {
  const std::string at = std::to_string(FnnPos);
  const std::string left = std::to_string(FnnPos < FnnSize ? FnnSize - FnnPos : 0);
  // Within what its part declares, the data is simply missing: the file was
  // cut (a download that stopped). Beyond it the record itself is wrong, and
  // no longer file would hold it.
  if (n >= 0 && FnnPos <= FnnDeclaredEnd && n <= FnnDeclaredEnd - FnnPos)
    throw EReadError("the file is cut short: " + std::to_string(n) + " bytes needed at offset " + at + ", " + left +
                     " left");
  // bDeclared means that n is a length the caller passed as the size of a whole block or text, not
  // the size of a fixed field.
  if (bDeclared)
    throw EReadError("a record at offset " + at + " declares " + std::to_string(n) +
                     " bytes, more than the file holds (" + left + " bytes remain)");
  throw EReadError("a record at offset " + at + " runs past the end of the file (" + std::to_string(n) +
                   " bytes needed, " + left + " remain)");
}

void TMovieStream::SkipBlock(int64_t n) {
  if (n < 0) throw EReadError("negative data size " + std::to_string(n) + " at offset " + std::to_string(FnnPos));
  if (n > Remaining()) ThrowPastEnd(n, true);
  FnnPos += n;
}

void TMovieStream::Fill(int64_t n) {
  // Makes [FnnPos, FnnPos + n) available in the buffer; n is at most kReadAhead.
  if (FnnPos >= FnnBufPos && FnnPos + n <= FnnBufPos + int64_t(FBuf.size())) return;
  if (n > Remaining()) ThrowPastEnd(n, false);
  // With 500 bytes up to FnnReadAheadEnd, a 4-byte request loads 500; once the position has
  // reached that end, it loads just 4.
  const int64_t want =
      std::max(n, std::min({kReadAhead, FnnSize - FnnPos, FnnReadAheadEnd > FnnPos ? FnnReadAheadEnd - FnnPos : 0}));
  FBuf.resize(size_t(want));
  FnnBufPos = FnnPos;
  const int64_t got = ReadAt(FnnPos, FBuf.data(), want);
  // Trimmed to what arrived, so that the range test at the top never counts unread bytes as data.
  FBuf.resize(size_t(got));
  if (got < n) ThrowPastEnd(n, false);
}

void TMovieStream::ReadExact(void* pBuf, int64_t n) {
  if (n < 0 || n > Remaining()) ThrowPastEnd(n, false);
  if (n == 0) return;
  // Up to 16384 bytes go through the buffer, which keeps n within Fill's limit.
  if (n <= kReadAhead / 4) {
    Fill(n);
    std::memcpy(pBuf, FBuf.data() + (FnnPos - FnnBufPos), size_t(n));
  } else if (ReadAt(FnnPos, pBuf, n) != n) {
    ThrowPastEnd(n, false);
  }
  FnnPos += n;
}

uint8_t TMovieStream::ReadU8() {
  uint8_t b[1];
  ReadExact(b, 1);
  return b[0];
}

uint16_t TMovieStream::ReadU16() {
  uint8_t b[2];
  ReadExact(b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}

uint32_t TMovieStream::ReadU32() {
  uint8_t b[4];
  ReadExact(b, 4);
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
  // int.
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t TMovieStream::ReadU64() {
  // Separate statements fix the order: the low half comes first in the file.
  const uint64_t lo = ReadU32();
  const uint64_t hi = ReadU32();
  return lo | (hi << 32);
}

std::vector<uint8_t> TMovieStream::ReadBlock(int64_t n) {
  if (n < 0) throw EReadError("negative data size " + std::to_string(n) + " at offset " + std::to_string(FnnPos));
  // Checked before allocating, so a damaged length cannot request a huge block.
  if (n > Remaining()) ThrowPastEnd(n, true);
  std::vector<uint8_t> block(static_cast<size_t>(n));
  ReadExact(block.data(), n);
  return block;
}

std::string TMovieStream::ReadText(bool* bNegative) {
  const int32_t n = ReadI32();
  // Zero and negative lengths both give an empty text; this flag alone tells them apart.
  if (bNegative) *bNegative = n < 0;
  if (n <= 0) return std::string();
  if (n > Remaining()) ThrowPastEnd(n, true);
  std::string s(size_t(n), '\0');
  ReadExact(s.data(), n);
  return s;
}

void TMovieStream::RequireAvailable(int64_t count, int64_t itemSize, const char* what) {
  // Dividing avoids overflow in count * itemSize. With 100 bytes left and 8-byte items, 12 pass
  // and 13 throw. itemSize must not be zero.
  if (count > 0 && count > Remaining() / itemSize)
    throw EReadError(std::string("damaged record: ") + what + " count " + std::to_string(count) + " at offset " +
                     std::to_string(FnnPos) + " exceeds the rest of the file");
}

int64_t TMovieStream::ReadAt(int64_t nnPos, void* pBuf, int64_t n) {
  if (nnPos < 0 || n <= 0 || nnPos >= FnnSize) return 0;
  n = std::min(n, FnnSize - nnPos);
  int64_t done = 0;
  auto* out = static_cast<uint8_t*>(pBuf);
  while (done < n) {
    const ssize_t r = ::pread(FnFd, out + done, size_t(n - done), off_t(nnPos + done));
    // An interrupted call is retried; an error or end of file ends the loop, and the caller gets
    // the shorter count.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += r;
  }
  FnnBytesRead += uint64_t(done);
  return done;
}
