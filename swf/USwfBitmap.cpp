#include "swf/USwfBitmap.h"

#include <jpeglib.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "swf/USwfBits.h"
#include "swf/USwfTags.h"

namespace {

struct TJpegErrors {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  longjmp(err->Jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

void CheckSize(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) throw ESwfParse("the picture has no pixels");
  if (w > kSwfMaxBitmapSide || h > kSwfMaxBitmapSide)
    throw ESwfParse("the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than " +
                    std::to_string(kSwfMaxBitmapSide) + "x" + std::to_string(kSwfMaxBitmapSide));
}

// Decodes with libjpeg into 'out'; returns an error message or an empty
// string. Kept free of C++ objects with destructors across the setjmp.
std::string JpegDecode(const uint8_t* data, size_t size, QImage& out) {
  jpeg_decompress_struct cinfo;
  TJpegErrors err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilence;
  err.Message[0] = 0;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.Message[0] ? err.Message : "the JPEG data is damaged";
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kSwfMaxBitmapSide ||
      cinfo.image_height > kSwfMaxBitmapSide) {
    jpeg_destroy_decompress(&cinfo);
    return "the JPEG picture is " + std::to_string(cinfo.image_width) + "x" + std::to_string(cinfo.image_height);
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    return "cmyk";
  }
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  // Opaque BGRA is valid premultiplied data as it stands.
  out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    jpeg_destroy_decompress(&cinfo);
    return "not enough memory for the picture";
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return std::string();
}

// Inflates exactly 'expected' bytes; missing bytes stay zero.
std::vector<uint8_t> InflateExactly(const uint8_t* data, size_t size, size_t expected, bool& complete) {
  std::vector<uint8_t> out(expected, 0);
  z_stream zs{};
  complete = false;
  if (inflateInit(&zs) != Z_OK) throw ESwfParse("cannot start zlib decompression");
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
  zs.next_out = out.data();
  zs.avail_out = uInt(expected);
  int rc = Z_OK;
  while (zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_NO_FLUSH);
  complete = zs.avail_out == 0;
  inflateEnd(&zs);
  return out;
}

bool StartsWith(const uint8_t* d, size_t n, const char* sig, size_t len) {
  return n >= len && std::memcmp(d, sig, len) == 0;
}

QImage DecodeWithQt(const uint8_t* data, size_t size) {
  QImage img;
  if (!img.loadFromData(data, int(std::min<size_t>(size, INT32_MAX))))
    throw ESwfParse("the picture data cannot be decoded");
  CheckSize(img.width(), img.height());
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage DecodeLossless(uint16_t code, const uint8_t* body, size_t size) {
  TSwfBits bits(body, 0, size);
  const uint8_t format = bits.U8();
  const int w = bits.U16(), h = bits.U16();
  CheckSize(w, h);
  const bool alpha = code == SWF_TAG_DefineBitsLossless2;
  size_t colors = 0;
  size_t rowBytes = 0, entry = alpha ? 4 : 3;
  switch (format) {
    case 3:
      colors = size_t(bits.U8()) + 1;
      rowBytes = (size_t(w) + 3) & ~size_t(3);
      break;
    case 4:
      rowBytes = (size_t(w) * 2 + 3) & ~size_t(3);
      break;
    case 5:
      rowBytes = size_t(w) * 4;
      break;
    default:
      throw ESwfParse("unknown lossless picture format " + std::to_string(format));
  }
  const size_t expected = colors * entry + rowBytes * size_t(h);
  // zlib never packs more than about 1032 bytes into one: a picture that
  // claims more than its data can hold is refused before anything is
  // reserved for it.
  const size_t compressed = size - bits.Pos();
  if (expected / 1032 > compressed + 64) throw ESwfParse("the compressed picture data is too short for its size");
  bool complete = false;
  const std::vector<uint8_t> raw = InflateExactly(body + bits.Pos(), compressed, expected, complete);
  if (!complete) throw ESwfParse("the compressed picture data ends early");
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) throw ESwfParse("not enough memory for the picture");
  // Premultiplied colours never exceed their alpha; damaged data is clamped
  // so that drawing stays well defined.
  auto premul = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
  };
  std::vector<uint32_t> palette(colors);
  for (size_t i = 0; i < colors; ++i) {
    const uint8_t* c = raw.data() + i * entry;
    palette[i] = alpha ? premul(c[3], c[0], c[1], c[2]) : 0xff000000u | uint32_t(c[0]) << 16 | c[1] << 8 | c[2];
  }
  const uint8_t* pixels = raw.data() + colors * entry;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = pixels + size_t(y) * rowBytes;
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (format == 3) {
        const size_t i = src[x];
        dst[x] = i < colors ? palette[i] : 0;
      } else if (format == 4) {
        const uint32_t v = uint32_t(src[2 * x]) << 8 | src[2 * x + 1];
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        dst[x] = 0xff000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
      } else {
        const uint8_t* p = src + 4 * x;
        dst[x] = alpha ? premul(p[0], p[1], p[2], p[3]) : 0xff000000u | uint32_t(p[1]) << 16 | p[2] << 8 | p[3];
      }
    }
  }
  return img;
}

}  // namespace

QImage DecodeSwfJpeg(const uint8_t* data, size_t size) {
  std::vector<uint8_t> clean;
  clean.reserve(size);
  size_t i = 0;
  // An empty start/end pair in front of the real stream.
  while (size - i >= 4 && data[i] == 0xff && data[i + 1] == 0xd8 && data[i + 2] == 0xff && data[i + 3] == 0xd9) i += 4;
  for (; i < size; ++i) {
    // An end marker followed by a start marker joins two streams (tables
    // and image) into one.
    if (size - i >= 4 && data[i] == 0xff && data[i + 1] == 0xd9 && data[i + 2] == 0xff && data[i + 3] == 0xd8) {
      i += 3;
      continue;
    }
    clean.push_back(data[i]);
  }
  QImage img;
  const std::string problem = JpegDecode(clean.data(), clean.size(), img);
  if (problem == "cmyk") return DecodeWithQt(clean.data(), clean.size());
  if (!problem.empty()) throw ESwfParse("JPEG: " + problem);
  return img;
}

QImage DecodeSwfBitmap(uint16_t code, const uint8_t* body, size_t size, const uint8_t* tables, size_t tablesSize) {
  switch (code) {
    case SWF_TAG_DefineBitsLossless:
    case SWF_TAG_DefineBitsLossless2:
      return DecodeLossless(code, body, size);
    case SWF_TAG_DefineBits: {
      std::vector<uint8_t> joined(tables, tables + tablesSize);
      joined.insert(joined.end(), body, body + size);
      return DecodeSwfJpeg(joined.data(), joined.size());
    }
    case SWF_TAG_DefineBitsJPEG2:
    case SWF_TAG_DefineBitsJPEG3:
    case SWF_TAG_DefineBitsJPEG4: {
      TSwfBits bits(body, 0, size);
      size_t imageSize = size;
      if (code != SWF_TAG_DefineBitsJPEG2) {
        const uint32_t alphaOffset = bits.U32();
        if (code == SWF_TAG_DefineBitsJPEG4) bits.U16();  // deblocking strength
        if (alphaOffset > bits.Remaining()) throw ESwfParse("the alpha data offset lies outside the tag");
        imageSize = alphaOffset;
      } 
      const uint8_t* image = body + bits.Pos();
      const size_t rest = size - bits.Pos();
      if (code == 21) imageSize = rest;
      if (StartsWith(image, imageSize, "\x89PNG", 4) || StartsWith(image, imageSize, "GIF8", 4))
        return DecodeWithQt(image, imageSize);
      QImage img = DecodeSwfJpeg(image, imageSize);
      const size_t alphaSize = rest - imageSize;
      const size_t n = size_t(img.width()) * size_t(img.height());
      if (code != 21 && alphaSize > 0 && n / 1032 <= alphaSize + 64) {
        bool complete = false;
        const std::vector<uint8_t> alpha = InflateExactly(image + imageSize, alphaSize, n, complete);
        if (complete) {
          for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
            const uint8_t* a = alpha.data() + size_t(y) * size_t(img.width());
            for (int x = 0; x < img.width(); ++x) {
              const uint32_t c = row[x], al = a[x];
              const uint32_t r = ((c >> 16) & 255) * al / 255, g = ((c >> 8) & 255) * al / 255,
                             b = (c & 255) * al / 255;
              row[x] = al << 24 | r << 16 | g << 8 | b;
            }
          }
        }
      }
      return img;
    }
    default:
      throw ESwfParse("not a picture tag");
  }
}
