// A small JSON writer that keeps keys in the order they are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TJsonWriter {
 public:
  TJsonWriter& BeginObject();
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray();
  TJsonWriter& EndArray();
  TJsonWriter& Key(const char* key);

  TJsonWriter& Value(int64_t v);
  TJsonWriter& Value(uint64_t v);
  TJsonWriter& Value(int32_t v) { return Value(int64_t(v)); }
  TJsonWriter& Value(uint32_t v) { return Value(uint64_t(v)); }
  TJsonWriter& Value(bool v);
  // The shortest form that reads back exactly, with ".0" on whole numbers;
  // null for infinities and NaN.
  TJsonWriter& Value(double v);
  // Text is UTF-8; invalid sequences are written as U+FFFD.
  TJsonWriter& Value(const std::string& v);
  TJsonWriter& Value(const char* v) { return Value(std::string(v)); }
  TJsonWriter& Null();

  template <class T>
  TJsonWriter& Field(const char* key, const T& v) {
    Key(key);
    return Value(v);
  }

  const std::string& Str() const { return FOut; }

 private:
  void Separator();
  void WriteString(std::string_view v);
  std::string FOut;
  std::vector<char> FFirst;  // per open container: nothing written yet
  bool FAfterKey = false;
};
