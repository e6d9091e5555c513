// One-shot inflation of the movie's packed (zlib) image blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest decoded picture the player accepts, in bytes. A 1920x1080 slide
// is about 6 MiB; this leaves room for very large screens while keeping a
// hostile width and height from allocating gigabytes.
constexpr uint64_t kMaxDecodedImageBytes = 256ull * 1024 * 1024;

// Bytes of a picture of the given size, or throws EImageError when the size is
// negative or larger than kMaxDecodedImageBytes.
size_t CheckedImageBytes(int64_t width, int64_t height, int bytesPerPixel);

// Inflates a complete zlib block into exactly `decodedSize` bytes. Decoded
// data longer than that is cut; shorter data leaves the rest zero. Throws
// EImageError when the block is not a valid zlib stream.
std::vector<uint8_t> InflateBlock(const uint8_t* packed, size_t packedSize, size_t decodedSize);

// The same into a caller's buffer; returns the number of decoded bytes placed
// there (at most `decodedSize`).
size_t InflateBlockInto(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t decodedSize);
