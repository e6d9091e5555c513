// The picture tags: DefineBits with JPEGTables, DefineBitsJPEG2-4 (JPEG with
// an optional alpha plane, or PNG and GIF data) and DefineBitsLossless 1-2.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

constexpr int32_t kSwfMaxBitmapSide = 8192;

// Decodes a picture tag's body after the character id; 'tables' is the
// file's JPEGTables body for DefineBits. The result is premultiplied ARGB;
// throws ESwfParse with the reason when the picture cannot be decoded.
QImage DecodeSwfBitmap(uint16_t tagCode, const uint8_t* body, size_t size, const uint8_t* tables,
                       size_t tablesSize);

// The JPEG decoder alone (exposed for tests): strips the empty start/end
// marker pair some producers put in front and joins table and image
// streams, then decodes to opaque ARGB.
QImage DecodeSwfJpeg(const uint8_t* data, size_t size);
