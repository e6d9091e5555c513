/*
 * Turns the bytes of a SWF clip into a movie object: an unpacked copy of the clip, its header
 * fields, tag statistics and a list of warnings. Read checks the signature, unpacks the body
 * behind a copy of the stored header, and then has ReadHeader find where the tags begin before
 * ScanTags walks them. All offsets refer to that unpacked buffer. Input that gives no usable
 * header throws ESwfError, while damage further on becomes a warning and keeps what was read up to
 * it.
 */
#include "swf/USwfReader.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "swf/USwfTags.h"

namespace {

constexpr size_t kStoredHeaderSize = 8;  // signature, version, file length
// The sum is 8 + 4 + 5: the compressed length sits at offset 8, the properties at 12 and the LZMA
// data at 17.
constexpr size_t kLzmaPrefixSize = 17;   // ... + compressed length, 5 property bytes
constexpr size_t kOutChunk = 64 * 1024;

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened before shifting because a top byte of 0x80 or more, shifted by 24 as an
// int, would not fit its positive range.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string Hex(size_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%zx", v);
  return buf;
}

// How a decompression run ended.
struct TInflateResult {
  bool Complete = false;  // the compressed stream ended properly
  std::string Problem;    // why it stopped early, when it did
};

// Appends the output to 'out', never letting 'out' grow beyond 'cap'.
TInflateResult InflateZlib(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t cap) {
  TInflateResult r;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw ESwfError("cannot start zlib decompression");
  size_t consumed = 0;
  int rc = Z_OK;
  while (true) {
    // zlib counts its input in a uInt, which can be narrower than size_t, so the input is handed
    // over in slices and refilled only once the last slice is used up.
    if (zs.avail_in == 0 && consumed < inSize) {
      const size_t n = std::min<size_t>(inSize - consumed, std::numeric_limits<uInt>::max());
      zs.next_in = const_cast<Bytef*>(in + consumed);
      zs.avail_in = uInt(n);
      consumed += n;
    }
    if (out.size() >= cap) {
      r.Problem = "decompressed data exceeds the limit of " + std::to_string(cap >> 20) + " MiB";
      break;
    }
    const size_t room = std::min(kOutChunk, cap - out.size());
    const size_t before = out.size();
    out.resize(before + room);
    zs.next_out = out.data() + before;
    zs.avail_out = uInt(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    // The buffer was grown by the full room before the call, so the part inflate left unused is
    // cut off again. This also keeps partial output exact when the data turns out to be damaged.
    out.resize(before + (room - zs.avail_out));
    if (rc == Z_STREAM_END) {
      r.Complete = true;
      break;
    }
    // Z_BUF_ERROR only says that this call made no progress. It means a truncated stream just when
    // no input is left to supply; otherwise the loop goes round again with more input or fresh
    // output room.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && consumed >= inSize) {
      r.Problem = "the zlib data ends early";
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      r.Problem = std::string("the zlib data is damaged (") + (zs.msg ? zs.msg : "error " + std::to_string(rc)) + ")";
      break;
    }
  }
  inflateEnd(&zs);
  return r;
}

// Appends to 'out' under the same cap as InflateZlib. 'props' must point to 5 readable bytes.
// Failures while setting up throw; failures in the data are reported in the result, and the output
// so far stays in 'out'.
TInflateResult InflateLzma(const uint8_t* props, const uint8_t* in, size_t inSize, size_t sizeHint,
                           std::vector<uint8_t>& out, size_t cap) {
  TInflateResult r;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, props, 5) != LZMA_OK)
    throw ESwfError("the LZMA properties are invalid");
  auto* opt = static_cast<lzma_options_lzma*>(filters[0].options);
  // The dictionary never needs to be larger than the data it produces; a
  // hostile header must not make us reserve gigabytes.
  const size_t dictCap = std::min(cap, std::max<size_t>(sizeHint, 1 << 20));
  // With a hint of 3 MiB and a larger cap, a header asking for 1 GiB gets 3 MiB. A hint of 100 KiB
  // still allows 1 MiB. The cast cannot lose bits, since dictCap is below a 32-bit value here.
  if (opt->dict_size > dictCap) opt->dict_size = uint32_t(dictCap);
  if (opt->dict_size < LZMA_DICT_SIZE_MIN) opt->dict_size = LZMA_DICT_SIZE_MIN;
  lzma_stream ls = LZMA_STREAM_INIT;
  const lzma_ret initRc = lzma_raw_decoder(&ls, filters);
  // The options were allocated by lzma_properties_decode and belong to the caller. Freeing them
  // before the result is checked covers the throwing path too.
  free(filters[0].options);
  if (initRc != LZMA_OK) throw ESwfError("cannot start LZMA decompression");
  ls.next_in = in;
  ls.avail_in = inSize;
  while (true) {
    if (out.size() >= cap) {
      r.Problem = "decompressed data exceeds the limit of " + std::to_string(cap >> 20) + " MiB";
      break;
    }
    const size_t room = std::min(kOutChunk, cap - out.size());
    const size_t before = out.size();
    out.resize(before + room);
    ls.next_out = out.data() + before;
    ls.avail_out = room;
    // The whole input was set before the loop, so LZMA_FINISH is right from the first call; later
    // calls only provide more output room.
    const lzma_ret rc = lzma_code(&ls, LZMA_FINISH);
    out.resize(before + (room - ls.avail_out));
    if (rc == LZMA_STREAM_END) {
      r.Complete = true;
      break;
    }
    if (rc == LZMA_OK) continue;
    // Files without an end marker simply run out of input.
    if (rc == LZMA_BUF_ERROR && ls.avail_in == 0) {
      if (out.size() >= sizeHint) r.Complete = true;
      else r.Problem = "the LZMA data ends early";
      break;
    }
    if (rc == LZMA_MEM_ERROR) r.Problem = "not enough memory for LZMA decompression";
    else r.Problem = "the LZMA data is damaged";
    break;
  }
  lzma_end(&ls);
  return r;
}

// Reads bit fields, most significant bit first, without leaving the buffer.
class TBitReader {
 public:
  TBitReader(const uint8_t* data, size_t pos, size_t end) : FData(data), FPos(pos), FEnd(end) {}
  // Bits left over in a byte stay for the next call. Reading 5 bits from 0x78 (01111000) gives 15,
  // and the next field starts with the remaining three zeros. On false the input ran out and v
  // holds only the bits read so far.
  bool ReadUnsigned(int bits, uint32_t& v) {
    v = 0;
    for (int i = 0; i < bits; ++i) {
      if (FBit == 0) {
        if (FPos >= FEnd) return false;
        FCur = FData[FPos++];
        FBit = 8;
      }
      --FBit;
      v = (v << 1) | ((FCur >> FBit) & 1u);
    }
    return true;
  }
  bool ReadSigned(int bits, int32_t& v) {
    uint32_t u;
    if (!ReadUnsigned(bits, u)) return false;
    // Copies the sign bit into the upper bits. The 5-bit value 11110 is 30 unsigned; setting all
    // bits above the fifth makes it -2. Widths of 0 and 32 are left out because they need no
    // extension and would make a shift invalid.
    if (bits > 0 && bits < 32 && (u & (1u << (bits - 1)))) u |= ~((1u << bits) - 1);
    v = int32_t(u);
    return true;
  }
  size_t BytePos() const { return FPos; }  // the next whole byte after the bits read

 private:
  const uint8_t* FData;
  size_t FPos, FEnd;
  // FCur is the byte being read and FBit the number of its low bits still unread; 0 makes the next
  // read load a new byte.
  uint8_t FCur = 0;
  int FBit = 0;
};

}  // namespace

const char* SwfCompressionName(TSwfCompression c) {
  switch (c) {
    case TSwfCompression::None: return "none";
    case TSwfCompression::Zlib: return "zlib";
    case TSwfCompression::Lzma: return "lzma";
  }
  return "none";
}

// ---------------------------------------------------------------------------

TSwfTagReader::TSwfTagReader(const uint8_t* data, size_t begin, size_t end)
    : FData(data), FPos(begin), FEnd(end) {}

// Fills 'tag' and moves past its body, so callers may read the body or ignore it. Once it has
// returned false it keeps doing so; Problem() is set only if the tags broke off, not when the
// range simply ended.
bool TSwfTagReader::Next(TSwfTag& tag) {
  if (FDone) return false;
  if (FPos >= FEnd) {
    FDone = true;
    return false;
  }
  const size_t headerOffset = FPos;
  if (FEnd - FPos < 2) {
    FProblem = "a tag header is cut off at offset " + Hex(headerOffset);
    FDone = true;
    return false;
  }
  const uint16_t codeAndLength = ReadU16(FData + FPos);
  // The upper 10 bits are the code and the lower 6 the length. 0x09FF gives code 39 and length 63,
  // and 63 is the mark for a 32-bit length that follows.
  const uint16_t code = codeAndLength >> 6;
  uint32_t length = codeAndLength & 0x3f;
  size_t body = FPos + 2;
  if (length == 0x3f) {
    if (FEnd - body < 4) {
      FProblem = "the long header of tag " + SwfTagDisplayName(code) + " is cut off at offset " + Hex(headerOffset);
      FDone = true;
      return false;
    }
    length = ReadU32(FData + body);
    body += 4;
  }
  // Comparing with the bytes remaining, instead of adding length to body, cannot overflow. Callers
  // rely on this check: a returned tag's body lies wholly inside the range.
  if (length > FEnd - body) {
    FProblem = "tag " + SwfTagDisplayName(code) + " at offset " + Hex(headerOffset) + " declares " +
               std::to_string(length) + " bytes but only " + std::to_string(FEnd - body) + " remain";
    FDone = true;
    return false;
  }
  tag.Code = code;
  tag.HeaderOffset = headerOffset;
  tag.Offset = body;
  tag.Length = length;
  FPos = body + length;
  if (code == SWF_TAG_End) {
    // The End tag itself is still returned to the caller; the next call returns false, and bytes
    // behind it are not looked at.
    FSawEnd = true;
    FDone = true;
  }
  return true;
}

// ---------------------------------------------------------------------------

int32_t TSwfMovie::StageWidth() const {
  // The subtraction is done in 64 bits because two extreme 32-bit edges could overflow. A pixel is
  // 20 twips and adding 10 rounds to nearest: 11009 twips give 550 pixels, 11010 give 551.
  const int64_t twips = int64_t(FrameSize.XMax) - FrameSize.XMin;
  return twips <= 0 ? 0 : int32_t((twips + 10) / 20);
}

int32_t TSwfMovie::StageHeight() const {
  const int64_t twips = int64_t(FrameSize.YMax) - FrameSize.YMin;
  return twips <= 0 ? 0 : int32_t((twips + 10) / 20);
}

TSwfMovie TSwfMovie::Read(const uint8_t* data, size_t size, const TSwfLimits& limits) {
  TSwfMovie m;
  if (size < kStoredHeaderSize) throw ESwfError("not a SWF file: only " + std::to_string(size) + " bytes");
  if (data[1] != 'W' || data[2] != 'S' || (data[0] != 'F' && data[0] != 'C' && data[0] != 'Z'))
    throw ESwfError("not a SWF file: the signature is not FWS, CWS or ZWS");
  m.Version = data[3];
  m.FileLength = ReadU32(data + 4);
  // The stored header is always kept, so the cap is never below its 8 bytes.
  const size_t cap = std::max(limits.MaxDecompressedSize, kStoredHeaderSize);

  if (data[0] == 'F') {
    m.Compression = TSwfCompression::None;
    if (size > cap)
      throw ESwfError("the file is larger than the limit of " + std::to_string(cap >> 20) + " MiB");
    m.Data.assign(data, data + size);
  } else {
    // Keeping the 8 header bytes in front gives compressed and plain clips the same offsets, so
    // the code after this branch need not tell them apart.
    m.Data.assign(data, data + kStoredHeaderSize);
    const size_t hint = m.FileLength > kStoredHeaderSize ? m.FileLength - kStoredHeaderSize : 0;
    // The declared length is unverified, so it reserves at most 16 MiB ahead; larger clips grow
    // the buffer as output really arrives.
    m.Data.reserve(kStoredHeaderSize + std::min<size_t>(hint, 16u << 20));
    TInflateResult r;
    if (data[0] == 'C') {
      m.Compression = TSwfCompression::Zlib;
      r = InflateZlib(data + kStoredHeaderSize, size - kStoredHeaderSize, m.Data, cap);
    } else {
      m.Compression = TSwfCompression::Lzma;
      if (size < kLzmaPrefixSize) throw ESwfError("the file ends inside the LZMA header");
      const uint32_t compressedLength = ReadU32(data + 8);
      const size_t available = size - kLzmaPrefixSize;
      if (compressedLength > available)
        m.Warnings.push_back("the header declares " + std::to_string(compressedLength) +
                             " bytes of LZMA data but the file holds " + std::to_string(available));
      r = InflateLzma(data + 12, data + kLzmaPrefixSize, available, hint, m.Data, cap);
    }
    if (!r.Complete) {
      // With nothing beyond the stored header there is no clip to show, so the problem becomes an
      // error. Any output at all is kept and read as far as it goes.
      if (m.Data.size() <= kStoredHeaderSize) throw ESwfError(r.Problem);
      m.Warnings.push_back(r.Problem + " after " + std::to_string(m.Data.size() - kStoredHeaderSize) +
                           " bytes of output");
    }
  }
  if (m.Data.size() != m.FileLength)
    m.Warnings.push_back("the header declares a length of " + std::to_string(m.FileLength) + " bytes but the " +
                         (m.Compression == TSwfCompression::None ? "file has " : "data decompresses to ") +
                         std::to_string(m.Data.size()));

  // Must come before the scans, because it sets FirstTagOffset.
  m.ReadHeader();
  bool depthWarned = false;
  m.ScanTags(m.FirstTagOffset, m.Data.size(), 0, limits, depthWarned);
  m.ShowFrameCount = 0;
  {
    // Only the frames of the main timeline count as the movie's frames.
    TSwfTagReader top(m.Data.data(), m.FirstTagOffset, m.Data.size());
    // A second pass is needed because TagCounts also includes the ShowFrame tags inside sprites.
    TSwfTag tag;
    while (top.Next(tag))
      if (tag.Code == SWF_TAG_ShowFrame) ++m.ShowFrameCount;
  }
  if (m.ShowFrameCount != m.HeaderFrameCount)
    m.Warnings.push_back("the header declares " + std::to_string(m.HeaderFrameCount) +
                         " frames but the main timeline has " + std::to_string(m.ShowFrameCount));
  return m;
}

void TSwfMovie::ReadHeader() {
  TBitReader bits(Data.data(), kStoredHeaderSize, Data.size());
  uint32_t nbits;
  // The first 5 bits give the width of the four fields after them, so the order of these reads
  // matters. At 15 bits a field the rectangle takes 65 bits, or 9 bytes with padding, and ends at
  // offset 17.
  if (!bits.ReadUnsigned(5, nbits) || !bits.ReadSigned(int(nbits), FrameSize.XMin) ||
      !bits.ReadSigned(int(nbits), FrameSize.XMax) || !bits.ReadSigned(int(nbits), FrameSize.YMin) ||
      !bits.ReadSigned(int(nbits), FrameSize.YMax))
    throw ESwfError("the file ends inside the stage rectangle (" + std::to_string(nbits) + " bits a field)");
  size_t pos = bits.BytePos();
  // pos never passes the end of the data, so the subtraction cannot wrap. The 4 bytes are the
  // frame rate and the frame count.
  if (Data.size() - pos < 4) throw ESwfError("the file ends inside the header");
  FrameRate88 = ReadU16(Data.data() + pos);
  HeaderFrameCount = ReadU16(Data.data() + pos + 2);
  FirstTagOffset = pos + 4;
  if (FrameSize.XMax <= FrameSize.XMin || FrameSize.YMax <= FrameSize.YMin)
    Warnings.push_back("the stage rectangle (" + std::to_string(FrameSize.XMin) + ", " +
                       std::to_string(FrameSize.XMax) + ", " + std::to_string(FrameSize.YMin) + ", " +
                       std::to_string(FrameSize.YMax) + " twips) is empty");
}

// Counts the tags in one range and calls itself for each sprite's own tags; depth 0 is the main
// timeline. depthWarned is shared by all levels so that the nesting warning appears once per clip.
void TSwfMovie::ScanTags(size_t begin, size_t end, int depth, const TSwfLimits& limits, bool& depthWarned) {
  TSwfTagReader reader(Data.data(), begin, end);
  TSwfTag tag;
  const std::string where = depth == 0 ? std::string() : " in the sprite starting at offset " + Hex(begin);
  while (reader.Next(tag)) {
    ++TagCounts[tag.Code];
    if (tag.Code != SWF_TAG_DefineSprite) continue;
    if (tag.Length < 4) {
      Warnings.push_back("DefineSprite at offset " + Hex(tag.HeaderOffset) + " is too short (" +
                         std::to_string(tag.Length) + " bytes)");
      continue;
    }
    // With a limit of 1, sprites on the main timeline are scanned; a sprite inside one of them is
    // counted, but its contents are not.
    if (depth + 1 > limits.MaxSpriteDepth) {
      if (!depthWarned)
        Warnings.push_back("sprites are nested deeper than " + std::to_string(limits.MaxSpriteDepth) +
                           " levels; the tags inside the deepest ones are not read");
      depthWarned = true;
      continue;
    }
    // A sprite's body starts with 4 bytes of id and frame count, and its tags follow. The range
    // ends with the sprite's tag, so damage inside it cannot disturb the reading of the tags after
    // it.
    ScanTags(tag.Offset + 4, tag.Offset + tag.Length, depth + 1, limits, depthWarned);
  }
  if (!reader.Problem().empty())
    Warnings.push_back(reader.Problem() + where + "; the tags after it are ignored");
  else if (!reader.SawEnd())
    Warnings.push_back("the tag stream" + where + " ends without an End tag");
}
