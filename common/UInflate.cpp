#include "common/UInflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "common/UErrors.h"

size_t CheckedImageBytes(int64_t width, int64_t height, int bytesPerPixel) {
  if (width < 0 || height < 0)
    throw EImageError("picture with a negative size (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  // Each side on its own within the limit keeps the product from wrapping around 64 bits.
  const bool sideTooLong = static_cast<uint64_t>(width) > kMaxDecodedImageBytes ||
                           static_cast<uint64_t>(height) > kMaxDecodedImageBytes;
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerPixel;
  if (sideTooLong || bytes > kMaxDecodedImageBytes)
    throw EImageError("picture too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
  return static_cast<size_t>(bytes);
}

namespace {

struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() { libdeflate_free_decompressor(d); }
};

// One decompressor per thread: slides inflate on the main thread, but tests and
// tools may inflate from several threads.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local Decompressor dec;
  return dec.d;
}

// Streaming inflation that stops when the output is full: used only for blocks
// that decode to more bytes than the picture holds.
size_t InflateTruncating(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t decodedSize) {
  // Nothing to keep; zlib would also refuse the null buffer of an empty picture.
  if (decodedSize == 0) return 0;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EImageError("cannot start the zlib decoder");
  zs.next_in = const_cast<Bytef*>(packed);
  zs.avail_in = static_cast<uInt>(packedSize);
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(decodedSize);
  const int rc = inflate(&zs, Z_SYNC_FLUSH);
  const size_t produced = decodedSize - zs.avail_out;
  inflateEnd(&zs);
  if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced == decodedSize))
    throw EImageError("damaged packed image (zlib error " + std::to_string(rc) + ")");
  return produced;
}

}  // namespace

size_t InflateBlockInto(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t decodedSize) {
  if (packedSize > 0xFFFFFFFFu || decodedSize > 0xFFFFFFFFu) throw EImageError("packed image too large");
  size_t actual = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress(ThreadDecompressor(), packed, packedSize, out, decodedSize, &actual);
  if (r == LIBDEFLATE_SUCCESS) {
    if (actual < decodedSize) std::memset(out + actual, 0, decodedSize - actual);
    return actual;
  }
  if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return InflateTruncating(packed, packedSize, out, decodedSize);
  throw EImageError("damaged packed image (not a valid zlib block)");
}

std::vector<uint8_t> InflateBlock(const uint8_t* packed, size_t packedSize, size_t decodedSize) {
  std::vector<uint8_t> out(decodedSize);
  InflateBlockInto(packed, packedSize, out.data(), decodedSize);
  return out;
}
