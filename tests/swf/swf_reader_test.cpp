// The SWF reader: header, decompression and tag stream, against files made by
// third-party programs (tests/data/swf/MANIFEST.md) and damaged inputs.
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "swf/USwfReader.h"
#include "swf/USwfTags.h"
#include "tests/support/ToolRun.h"

namespace {

using TBytes = std::vector<uint8_t>;

using tvtest::SwfPath;

TBytes ReadSwf(const std::string& name) {
  const std::string s = tvtest::ReadAll(SwfPath(name));
  return TBytes(s.begin(), s.end());
}

std::map<std::string, uint32_t> NamedCounts(const TSwfMovie& m) {
  std::map<std::string, uint32_t> r;
  for (size_t code = 0; code < m.TagCounts.size(); ++code)
    if (m.TagCounts[code] != 0) r[SwfTagDisplayName(uint16_t(code))] = m.TagCounts[code];
  return r;
}

bool HasWarning(const TSwfMovie& m, const std::string& part) {
  for (const std::string& w : m.Warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

// --- building small files -------------------------------------------------

void PutU16(TBytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutU32(TBytes& b, uint32_t v) {
  PutU16(b, v & 0xffff);
  PutU16(b, v >> 16);
}

TBytes Tag(uint16_t code, const TBytes& body, bool forceLong = false) {
  TBytes t;
  if (body.size() < 0x3f && !forceLong) {
    PutU16(t, uint32_t(code << 6) | uint32_t(body.size()));
  } else {
    PutU16(t, uint32_t(code << 6) | 0x3f);
    PutU32(t, uint32_t(body.size()));
  }
  t.insert(t.end(), body.begin(), body.end());
  return t;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes r;
  for (const TBytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// A RECT with 'nbits' bits a field.
TBytes Rect(int nbits, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  TBytes r;
  uint32_t acc = 0;
  int have = 0;
  auto put = [&](uint32_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc = (acc << 1) | ((v >> i) & 1u);
      if (++have == 8) {
        r.push_back(uint8_t(acc));
        acc = 0;
        have = 0;
      }
    }
  };
  put(uint32_t(nbits), 5);
  for (int32_t v : {xmin, xmax, ymin, ymax}) put(uint32_t(v), nbits);
  if (have) r.push_back(uint8_t(acc << (8 - have)));
  return r;
}

// An uncompressed file around 'tags', with a correct length unless told.
TBytes Fws(const TBytes& tags, uint16_t frames = 1, int64_t declaredLength = -1) {
  TBytes b = {'F', 'W', 'S', 8, 0, 0, 0, 0};
  const TBytes rect = Rect(15, 0, 6400, 0, 4800);
  b.insert(b.end(), rect.begin(), rect.end());
  PutU16(b, 0x1800);  // 24 fps
  PutU16(b, frames);
  b.insert(b.end(), tags.begin(), tags.end());
  const uint32_t len = declaredLength < 0 ? uint32_t(b.size()) : uint32_t(declaredLength);
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(len >> (8 * i));
  return b;
}

const TBytes kShowFrame = Tag(SWF_TAG_ShowFrame, {});
const TBytes kEnd = Tag(SWF_TAG_End, {});

TBytes ZlibCompress(const TBytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  TBytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// CWS from an uncompressed file.
TBytes ToCws(const TBytes& fws) {
  TBytes b(fws.begin(), fws.begin() + 8);
  b[0] = 'C';
  const TBytes z = ZlibCompress(TBytes(fws.begin() + 8, fws.end()));
  b.insert(b.end(), z.begin(), z.end());
  return b;
}

// ZWS from an uncompressed file: header, compressed length, the five LZMA
// property bytes, then the raw LZMA data.
TBytes ToZws(const TBytes& fws) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t props[5];
  EXPECT_EQ(lzma_properties_encode(&filters[0], props), LZMA_OK);
  lzma_stream ls = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&ls, filters), LZMA_OK);
  TBytes packed(fws.size() + 4096);
  ls.next_in = fws.data() + 8;
  ls.avail_in = fws.size() - 8;
  ls.next_out = packed.data();
  ls.avail_out = packed.size();
  EXPECT_EQ(lzma_code(&ls, LZMA_FINISH), LZMA_STREAM_END);
  packed.resize(packed.size() - ls.avail_out);
  lzma_end(&ls);
  TBytes b(fws.begin(), fws.begin() + 8);
  b[0] = 'Z';
  PutU32(b, uint32_t(packed.size()));
  b.insert(b.end(), props, props + 5);
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// --- files made by other programs -----------------------------------------

struct TCorpusCase {
  const char* File;
  uint8_t Version;
  TSwfCompression Compression;
  int32_t XMaxTwips, YMaxTwips;
  uint16_t Rate88;
  uint16_t HeaderFrames;
  uint32_t ShowFrames;
  uint32_t FileLength, UncompressedSize;
  std::map<std::string, uint32_t> Tags;
};

const std::vector<TCorpusCase>& Corpus() {
  static const std::vector<TCorpusCase> cases = {
      {"ffmpeg_flv1_counter_176x128.swf", 6, TSwfCompression::None, 3520, 2560, 0x0C80, 15, 15, 14588, 14588,
       {{"PlaceObject2", 15}, {"ShowFrame", 15}, {"VideoFrame", 15}, {"DefineVideoStream", 1}, {"End", 1}}},
      {"ffmpeg_audio_only_mp3.swf", 4, TSwfCompression::None, 6400, 4000, 0x0A00, 6000, 41, 104857600, 4806,
       {{"ShowFrame", 41}, {"SoundStreamBlock", 41}, {"End", 1}, {"SoundStreamHead2", 1}}},
      {"ffmpeg_avm2_mjpeg_160x120.swf", 9, TSwfCompression::None, 3200, 2400, 0x0A00, 0, 5, 27815, 27815,
       {{"DefineBitsJPEG2", 5}, {"PlaceObject", 5}, {"ShowFrame", 5}, {"FreeCharacter", 4}, {"RemoveObject", 4},
        {"DefineShape", 1}, {"End", 1}, {"FileAttributes", 1}}},
      {"freehep_scene_320x240.swf", 8, TSwfCompression::Zlib, 6400, 4800, 0x1400, 1, 1, 8685, 8684,
       {{"DefineShape4", 32}, {"PlaceObject2", 32}, {"DefineBitsLossless2", 2}, {"End", 1}, {"FileAttributes", 1},
        {"ShowFrame", 1}}},
      {"freehep_timeline_240x180.swf", 5, TSwfCompression::None, 4800, 3600, 0x0600, 12, 12, 1106, 1105,
       {{"PlaceObject2", 55}, {"ShowFrame", 16}, {"DefineShape", 3}, {"End", 2}, {"DefineBitsLossless", 1},
        {"DefineMorphShape", 1}, {"DefineShape2", 1}, {"DefineShape3", 1}, {"DefineSprite", 1},
        {"FileAttributes", 1}, {"FrameLabel", 1}, {"RemoveObject2", 1}, {"SetBackgroundColor", 1}}},
      {"freehep_test_paint_600x600.swf", 8, TSwfCompression::Zlib, 12000, 12000, 0x1400, 1, 1, 1780, 1780,
       {{"DefineShape4", 13}, {"PlaceObject2", 13}, {"DefineBitsLossless2", 4}, {"End", 1}, {"FileAttributes", 1},
        {"ShowFrame", 1}}},
      {"haxe_as3_160x120.swf", 10, TSwfCompression::Zlib, 3200, 2400, 0x0C00, 1, 1, 16102, 16102,
       {{"DefineBitsJPEG2", 1}, {"DefineBitsLossless2", 1}, {"DefineFont3", 1}, {"DefineSceneAndFrameLabelData", 1},
        {"DoABC", 1}, {"End", 1}, {"FileAttributes", 1}, {"SetBackgroundColor", 1}, {"ShowFrame", 1},
        {"SymbolClass", 1}}},
  };
  return cases;
}

TEST(SwfReaderCorpus, HeaderFramesAndTagCountsMatchTheManifest) {
  for (const TCorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.File);
    const TBytes bytes = ReadSwf(c.File);
    ASSERT_FALSE(bytes.empty());
    const TSwfMovie m = TSwfMovie::Read(bytes);
    EXPECT_EQ(m.Version, c.Version);
    EXPECT_EQ(m.Compression, c.Compression);
    EXPECT_EQ(m.FrameSize.XMin, 0);
    EXPECT_EQ(m.FrameSize.YMin, 0);
    EXPECT_EQ(m.FrameSize.XMax, c.XMaxTwips);
    EXPECT_EQ(m.FrameSize.YMax, c.YMaxTwips);
    EXPECT_EQ(m.StageWidth(), c.XMaxTwips / 20);
    EXPECT_EQ(m.StageHeight(), c.YMaxTwips / 20);
    EXPECT_EQ(m.FrameRate88, c.Rate88);
    EXPECT_DOUBLE_EQ(m.FrameRate(), c.Rate88 / 256.0);
    EXPECT_EQ(m.HeaderFrameCount, c.HeaderFrames);
    EXPECT_EQ(m.TotalFrames(), c.ShowFrames);
    EXPECT_EQ(m.FileLength, c.FileLength);
    EXPECT_EQ(m.Data.size(), c.UncompressedSize);
    EXPECT_EQ(NamedCounts(m), c.Tags);
    // The producers' wrong lengths and frame counts are reported, nothing else.
    EXPECT_EQ(HasWarning(m, "declares a length"), c.FileLength != c.UncompressedSize);
    EXPECT_EQ(HasWarning(m, "frames but the main timeline"), c.HeaderFrames != c.ShowFrames);
    EXPECT_EQ(m.Warnings.size(), size_t(c.FileLength != c.UncompressedSize) + size_t(c.HeaderFrames != c.ShowFrames));
  }
}

TEST(SwfReaderCorpus, ZlibAndLzmaCopiesReadLikeTheUncompressedFile) {
  for (const char* file : {"freehep_timeline_240x180.swf", "ffmpeg_avm2_mjpeg_160x120.swf"}) {
    SCOPED_TRACE(file);
    TBytes fws = ReadSwf(file);
    // Make the declared length right so that only the compression differs.
    for (int i = 0; i < 4; ++i) fws[4 + i] = uint8_t(fws.size() >> (8 * i));
    const TSwfMovie plain = TSwfMovie::Read(fws);
    for (const TBytes& packed : {ToCws(fws), ToZws(fws)}) {
      const TSwfMovie m = TSwfMovie::Read(packed);
      EXPECT_EQ(m.Compression, packed[0] == 'C' ? TSwfCompression::Zlib : TSwfCompression::Lzma);
      // The stored signature stays; everything after it is the same.
      EXPECT_EQ(TBytes(m.Data.begin() + 1, m.Data.end()), TBytes(plain.Data.begin() + 1, plain.Data.end()));
      EXPECT_EQ(m.TagCounts, plain.TagCounts);
      EXPECT_EQ(m.TotalFrames(), plain.TotalFrames());
      EXPECT_EQ(m.Warnings, plain.Warnings);
    }
  }
}

TEST(SwfReaderCorpus, SpriteTagsCountButOnlyMainTimelineFramesAreFrames) {
  // Built like the timeline file: a 4-frame sprite inside a 2-frame movie.
  const TBytes sprite = Cat({{7, 0, 4, 0}, kShowFrame, kShowFrame, kShowFrame, kShowFrame, kEnd});
  const TSwfMovie m = TSwfMovie::Read(Fws(Cat({Tag(SWF_TAG_DefineSprite, sprite), kShowFrame, kShowFrame, kEnd}), 2));
  EXPECT_EQ(m.TotalFrames(), 2u);
  EXPECT_EQ(m.TagCounts[SWF_TAG_ShowFrame], 6u);
  EXPECT_EQ(m.TagCounts[SWF_TAG_End], 2u);
  EXPECT_EQ(m.TagCounts[SWF_TAG_DefineSprite], 1u);
  EXPECT_TRUE(m.Warnings.empty());
}

TEST(SwfReaderCorpus, LongTagHeadersAndUnknownCodes) {
  const TSwfMovie m = TSwfMovie::Read(Fws(Cat({Tag(9, {1, 2, 3}, true), Tag(1000, TBytes(300, 0xAB)), kShowFrame, kEnd})));
  EXPECT_EQ(m.TagCounts[9], 1u);
  EXPECT_EQ(m.TagCounts[1000], 1u);
  EXPECT_EQ(m.TotalFrames(), 1u);
  EXPECT_TRUE(m.Warnings.empty());
  EXPECT_EQ(SwfTagDisplayName(1000), "Unknown1000");
  EXPECT_EQ(SwfTagName(1000), nullptr);
}

TEST(SwfTagNames, StandardCodesHaveTheirNames) {
  const std::map<uint16_t, std::string> expected = {
      {0, "End"},          {1, "ShowFrame"},          {2, "DefineShape"},         {3, "FreeCharacter"},
      {6, "DefineBits"},   {8, "JPEGTables"},         {12, "DoAction"},           {14, "DefineSound"},
      {26, "PlaceObject2"}, {37, "DefineEditText"},   {39, "DefineSprite"},       {48, "DefineFont2"},
      {70, "PlaceObject3"}, {82, "DoABC"},            {83, "DefineShape4"},       {84, "DefineMorphShape2"},
      {86, "DefineSceneAndFrameLabelData"},           {87, "DefineBinaryData"},   {90, "DefineBitsJPEG4"},
      {91, "DefineFont4"}, {93, "EnableTelemetry"}};
  for (const auto& [code, name] : expected) EXPECT_EQ(SwfTagDisplayName(code), name) << code;
  // Names are unique: they are the keys of the tool's JSON object.
  std::map<std::string, int> seen;
  for (uint16_t code = 0; code < 1024; ++code)
    if (const char* name = SwfTagName(code)) {
      EXPECT_EQ(++seen[name], 1) << name;
    }
}

// --- damaged and hostile inputs -------------------------------------------

struct TUnusableCase {
  const char* What;
  TBytes Bytes;
  const char* MessagePart;
};

TEST(SwfReaderDamaged, UnusableFilesThrowAClearError) {
  TBytes rect31 = {'F', 'W', 'S', 8, 30, 0, 0, 0};
  const TBytes r31 = Rect(31, 0, 6400, 0, 4800);
  rect31.insert(rect31.end(), r31.begin(), r31.begin() + 6);  // the fields run past the end
  const TBytes zlibGarbage = {'C', 'W', 'S', 8, 100, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
  TBytes lzmaGarbage = {'Z', 'W', 'S', 13, 100, 0, 0, 0, 20, 0, 0, 0, 0x5d, 0, 0, 1, 0};
  lzmaGarbage.insert(lzmaGarbage.end(), 20, 0xff);
  const std::vector<TUnusableCase> cases = {
      {"empty", {}, "only 0 bytes"},
      {"shorter than the header", {'F', 'W', 'S', 8}, "only 4 bytes"},
      {"wrong signature", {'G', 'W', 'S', 8, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "signature"},
      {"PNG file", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0}, "signature"},
      {"RECT with 31 bits a field, cut off", rect31, "stage rectangle"},
      {"no frame rate and count", Cat({{'F', 'W', 'S', 8, 12, 0, 0, 0}, Rect(1, 0, 0, 0, 0)}), "inside the header"},
      {"zlib garbage", zlibGarbage, "zlib"},
      {"zlib stream cut off at once", {'C', 'W', 'S', 8, 100, 0, 0, 0, 0x78}, "zlib"},
      {"LZMA garbage", lzmaGarbage, "LZMA"},
      {"LZMA header cut off", {'Z', 'W', 'S', 13, 100, 0, 0, 0, 20, 0, 0, 0, 0x5d}, "LZMA header"},
      {"invalid LZMA properties", Cat({{'Z', 'W', 'S', 13, 100, 0, 0, 0, 20, 0, 0, 0, 0xff, 0, 0, 1, 0}, TBytes(20, 0)}),
       "LZMA properties"},
  };
  for (const TUnusableCase& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      TSwfMovie::Read(c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const ESwfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << e.what();
    }
  }
}

struct TDamagedCase {
  const char* What;
  TBytes Bytes;
  const char* WarningPart;
  uint32_t Frames;  // what is still read
};

TEST(SwfReaderDamaged, DamageAfterTheHeaderIsAWarning) {
  TBytes tagPastEnd = Cat({kShowFrame, Tag(2, TBytes(100, 1))});
  tagPastEnd.resize(tagPastEnd.size() - 40);
  const TBytes hugeLength = Cat({kShowFrame, {0x3f, 0x00, 0xff, 0xff, 0xff, 0x7f}, TBytes(8, 0)});
  const TBytes badSprite = Cat({kShowFrame, Tag(SWF_TAG_DefineSprite, Cat({{1, 0, 1, 0}, {0xff, 0xff, 0xff}})), kEnd});
  TBytes cwsCut = ToCws(Fws(Cat({Tag(2, TBytes(3000, 7)), kShowFrame, kShowFrame, kEnd}), 2));
  cwsCut.resize(cwsCut.size() - 10);
  const std::vector<TDamagedCase> cases = {
      {"tag length past the end", Fws(tagPastEnd), "declares 100 bytes but only 60 remain", 1},
      {"long tag length of 2 GiB", Fws(hugeLength), "declares 2147483647 bytes", 1},
      {"long tag header cut off", Fws(Cat({kShowFrame, {0x3f, 0x00, 0x01}})), "long header", 1},
      {"one byte of a tag header", Fws(Cat({kShowFrame, {0x40}})), "tag header is cut off", 1},
      {"no End tag", Fws(Cat({kShowFrame, kShowFrame}), 2), "without an End tag", 2},
      {"damaged tag inside a sprite", Fws(badSprite), "in the sprite", 1},
      {"sprite too short for its header", Fws(Cat({Tag(SWF_TAG_DefineSprite, {1, 0}), kShowFrame, kEnd})),
       "too short", 1},
      {"declared length too large", Fws(Cat({kShowFrame, kEnd}), 1, 0x7fffffff), "declares a length", 1},
      {"zlib stream cut off", cwsCut, "zlib data ends early", 0},
      {"empty stage", Cat({{'F', 'W', 'S', 8, 15, 0, 0, 0}, Rect(0, 0, 0, 0, 0), {0, 12, 0, 0}, kEnd}), "is empty", 0},
      {"RECT with 31 bits a field, upside down", Cat({{'F', 'W', 'S', 8, 0, 0, 0, 0},
                                                       Rect(31, 0x3fffffff, -0x40000000, 5, 4), {0, 12, 1, 0}, kShowFrame, kEnd}),
       "is empty", 1},
  };
  for (const TDamagedCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TSwfMovie m = TSwfMovie::Read(c.Bytes);
    EXPECT_TRUE(HasWarning(m, c.WarningPart)) << (m.Warnings.empty() ? "no warnings" : m.Warnings[0]);
    EXPECT_EQ(m.TotalFrames(), c.Frames);
    EXPECT_GE(m.StageWidth(), 0);
    EXPECT_GE(m.StageHeight(), 0);
  }
}

TEST(SwfReaderDamaged, EveryTruncationOfRealFilesIsAnErrorOrAWarning) {
  // Below 'usableFrom' bytes the cut file has no complete header: for the
  // uncompressed file that is its first tag; zlib needs its code tables first.
  const std::vector<std::pair<const char*, size_t>> files = {{"freehep_timeline_240x180.swf", 20},
                                                             {"freehep_test_paint_600x600.swf", 160}};
  for (const auto& [file, usableFrom] : files) {
    SCOPED_TRACE(file);
    const TBytes whole = ReadSwf(file);
    const TSwfMovie complete = TSwfMovie::Read(whole);
    for (size_t n = 0; n < whole.size(); ++n) {
      const TBytes cut(whole.begin(), whole.begin() + n);
      try {
        const TSwfMovie m = TSwfMovie::Read(cut);
        // A cut file never gains frames and always says something is wrong.
        EXPECT_LE(m.TotalFrames(), complete.TotalFrames()) << n;
        EXPECT_GT(m.Warnings.size(), 0u) << n;
      } catch (const ESwfError&) {
        EXPECT_LT(n, usableFrom) << "a file cut after its header still gives what it has";
      }
    }
  }
}

TEST(SwfReaderDamaged, DeepSpriteNestingStopsAtTheLimit) {
  TBytes inner = Cat({kShowFrame, kEnd});
  for (int i = 0; i < 5000; ++i) inner = Tag(SWF_TAG_DefineSprite, Cat({{uint8_t(i), 0, 1, 0}, inner, kEnd}));
  const TSwfLimits limits;
  const TSwfMovie m = TSwfMovie::Read(Fws(Cat({inner, kShowFrame, kEnd})), limits);
  EXPECT_EQ(m.TagCounts[SWF_TAG_DefineSprite], uint32_t(limits.MaxSpriteDepth + 1));
  EXPECT_EQ(m.TotalFrames(), 1u);
  EXPECT_TRUE(HasWarning(m, "nested deeper than"));
  EXPECT_EQ(m.Warnings.size(), 1u);
}

TEST(SwfReaderDamaged, DecompressionStopsAtTheSizeLimit) {
  const TBytes fws = Fws(Cat({Tag(2, TBytes(3u << 20, 0)), kShowFrame, kEnd}));
  TSwfLimits limits;
  limits.MaxDecompressedSize = 1u << 20;
  for (const TBytes& packed : {ToCws(fws), ToZws(fws)}) {
    SCOPED_TRACE(char(packed[0]));
    const TSwfMovie m = TSwfMovie::Read(packed, limits);
    EXPECT_LE(m.Data.size(), limits.MaxDecompressedSize);
    EXPECT_TRUE(HasWarning(m, "exceeds the limit of 1 MiB"));
  }
  try {
    TSwfMovie::Read(fws, limits);
    ADD_FAILURE() << "an uncompressed file beyond the limit was read";
  } catch (const ESwfError& e) {
    EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos);
  }
}

TEST(SwfReaderDamaged, HostileLzmaDictionarySizeIsBounded) {
  TBytes zws = ToZws(Fws(Cat({kShowFrame, kEnd})));
  for (int i = 13; i < 17; ++i) zws[i] = 0xff;  // a 4 GiB dictionary
  const TSwfMovie m = TSwfMovie::Read(zws);
  EXPECT_EQ(m.TotalFrames(), 1u);
}

// --- the command line ------------------------------------------------------

TEST(SwfTool, PrintsTheHeaderAndTagCountsAsJson) {
  const tvtest::ToolRun r = tvtest::Tool({"swf", SwfPath("haxe_as3_160x120.swf")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"version\":10,\"compression\":\"zlib\",\"width\":160,\"height\":120,\"frameRate\":12.0,"
            "\"totalFrames\":1,\"tags\":{\"End\":1,\"ShowFrame\":1,\"SetBackgroundColor\":1,\"DefineBitsJPEG2\":1,"
            "\"DefineBitsLossless2\":1,\"FileAttributes\":1,\"DefineFont3\":1,\"SymbolClass\":1,\"DoABC\":1,"
            "\"DefineSceneAndFrameLabelData\":1},\"warnings\":[\"DoABC: scripts are not run\"]}\n");
  EXPECT_TRUE(r.err.empty());

  const tvtest::ToolRun j = tvtest::Tool({"swf", SwfPath("ffmpeg_audio_only_mp3.swf")});
  EXPECT_EQ(j.code, 0) << j.err;
  EXPECT_NE(j.out.find("\"width\":320,\"height\":200,\"frameRate\":10.0,\"totalFrames\":41,"), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("\"warnings\":[\"the header declares a length of 104857600 bytes"), std::string::npos) << j.out;
}

TEST(SwfTool, UnusableFilesAndBadArgumentsExitWithTheirCodes) {
  tvtest::TempFile garbage({'C', 'W', 'S', 8, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6}, "broken.swf");
  struct TCase {
    std::vector<std::string> Args;
    int Code;
    std::string ErrPart;
  };
  const std::vector<TCase> cases = {
      {{"swf", garbage.Path()}, 1, garbage.Path() + ": unusable SWF file: the zlib data is damaged"},
      {{"swf", garbage.Dir() + "/missing.swf"}, 1, garbage.Dir() + "/missing.swf: No such file or directory"},
      {{"swf"}, 2, "swf needs a FILE"},
      {{"swf", SwfPath("haxe_as3_160x120.swf"), "--bogus"}, 2, "unknown option '--bogus'"},
      {{"swf", SwfPath("haxe_as3_160x120.swf"), SwfPath("haxe_as3_160x120.swf")}, 2, "swf takes one FILE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const tvtest::ToolRun r = tvtest::Tool(c.Args);
    EXPECT_EQ(r.code, c.Code);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.ErrPart), std::string::npos) << r.err;
    if (c.Code == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_NE(r.err.find("Usage:"), std::string::npos);
    }
  }
}

}  // namespace
