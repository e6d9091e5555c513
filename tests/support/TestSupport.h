// Shared helpers of the test suites: temporary files, loading a movie from
// bytes, and a byte builder for hand-assembled records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/UMovieInfo.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"

namespace tvtest {

// A file in a fresh temporary directory; the directory, with whatever else
// was written into it, is removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "movie.udm") {
    char dir[] = "/tmp/tutorvane-test-XXXXXX";
    FDir = mkdtemp(dir);
    FPath = FDir + "/" + name;
    tvw::WriteBytes(FPath, bytes);
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
  }
  const std::string& Path() const { return FPath; }
  const std::string& Dir() const { return FDir; }

 private:
  std::string FDir, FPath;
};

// A fresh temporary directory, removed with whatever was written into it.
class TempDir {
 public:
  TempDir() {
    char dir[] = "/tmp/tutorvane-test-XXXXXX";
    FPath = mkdtemp(dir);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A movie loaded from bytes through the same receiver the tool uses.
struct Loaded {
  std::unique_ptr<TempFile> File;
  std::unique_ptr<TLoadedMovie> Movie;
  TMovie* M() const { return Movie->Movie.get(); }
  TMovieLoader* L() const { return Movie->Loader.get(); }
  TMovieSlide* Slide(int i) const { return M() ? M()->GetSlide(i) : nullptr; }
};

inline Loaded LoadBytes(const std::vector<uint8_t>& bytes) {
  Loaded l;
  l.File = std::make_unique<TempFile>(bytes);
  l.Movie = LoadMovieFile(l.File->Path());
  return l;
}

inline Loaded LoadWriter(const tvw::TMovieWriter& w) { return LoadBytes(w.Finish()); }

// Hand-assembled little-endian bytes, written field by field in the order of
// the record tables, so that a fixture does not share the writer's reading
// of the format.
class Bytes {
 public:
  Bytes& u8(uint32_t v) { FB.push_back(uint8_t(v)); return *this; }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& i16(int32_t v) { return u16(uint32_t(v)); }
  Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
  Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
  Bytes& raw(const std::string& s) { FB.insert(FB.end(), s.begin(), s.end()); return *this; }
  Bytes& raw(const std::vector<uint8_t>& b) { FB.insert(FB.end(), b.begin(), b.end()); return *this; }
  Bytes& text(const std::string& s) { return i32(int32_t(s.size())).raw(s); }
  Bytes& zeros(size_t n) { FB.insert(FB.end(), n, 0); return *this; }
  // A container: code, uint32 size, body.
  Bytes& container(uint8_t code, const Bytes& body) { return u8(code).u32(uint32_t(body.size())).raw(body.FB); }
  size_t size() const { return FB.size(); }
  const std::vector<uint8_t>& data() const { return FB; }
  operator const std::vector<uint8_t>&() const { return FB; }

 private:
  std::vector<uint8_t> FB;
};

// A 32-byte base header (no weights) with the given data size and scoring.
inline Bytes Header(uint64_t dataSize = 0, uint8_t scoringType = 0, uint16_t width = 640, uint16_t height = 480) {
  Bytes b;
  b.raw("UDMF").u32(1).u16(width).u16(height).u32(0xFFFFFF).u16(1).u16(2).u64(dataSize).u8(scoringType).u16(0).u8(0);
  return b;
}

}  // namespace tvtest
