#include "tools/UJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

void TJsonWriter::Separator() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FFirst.empty()) {
    if (!FFirst.back()) FOut += ',';
    FFirst.back() = false;
  }
}

TJsonWriter& TJsonWriter::BeginObject() {
  Separator();
  FOut += '{';
  FFirst.push_back(true);
  return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
  FOut += '}';
  FFirst.pop_back();
  return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
  Separator();
  FOut += '[';
  FFirst.push_back(true);
  return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
  FOut += ']';
  FFirst.pop_back();
  return *this;
}

TJsonWriter& TJsonWriter::Key(const char* key) {
  Separator();
  WriteString(key);
  FOut += ':';
  FAfterKey = true;  // the value that follows adds no separator
  return *this;
}

namespace {

template <class T>
void AppendInteger(std::string& out, T v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, size_t(res.ptr - buf));
}

}  // namespace

TJsonWriter& TJsonWriter::Value(int64_t v) {
  Separator();
  AppendInteger(FOut, v);
  return *this;
}

TJsonWriter& TJsonWriter::Value(uint64_t v) {
  Separator();
  AppendInteger(FOut, v);
  return *this;
}

TJsonWriter& TJsonWriter::Value(bool v) {
  Separator();
  FOut += v ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Value(double v) {
  Separator();
  if (!std::isfinite(v)) {
    FOut += "null";
    return *this;
  }
  // The shortest text that reads back as the same number, and always with a
  // fraction or an exponent so that readers see a real number: 20 is "20.0".
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  const std::string_view text(buf, size_t(res.ptr - buf));
  FOut += text;
  if (text.find_first_of(".e") == std::string_view::npos) FOut += ".0";
  return *this;
}

TJsonWriter& TJsonWriter::Null() {
  Separator();
  FOut += "null";
  return *this;
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

TJsonWriter& TJsonWriter::Value(const std::string& v) {
  Separator();
  WriteString(v);
  return *this;
}

void TJsonWriter::WriteString(std::string_view v) {
  FOut += '"';
  for (size_t i = 0; i < v.size();) {
    // A run of printable ASCII that needs no escape goes in whole.
    const char* p = v.data();
    size_t end = i;
    while (end < v.size()) {
      const unsigned char ch = static_cast<unsigned char>(p[end]);
      if (ch < 0x20 || ch >= 0x7F || ch == '"' || ch == '\\') break;
      ++end;
    }
    if (end > i) {
      FOut.append(v.substr(i, end - i));
      i = end;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(v[i]);
    const size_t n = Utf8SequenceLength(v, i);
    if (n == 0) {
      FOut += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (n > 1) {
      FOut.append(v.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"': FOut += "\\\""; break;
      case '\\': FOut += "\\\\"; break;
      case '\n': FOut += "\\n"; break;
      case '\r': FOut += "\\r"; break;
      case '\t': FOut += "\\t"; break;
      case '\b': FOut += "\\b"; break;
      case '\f': FOut += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          FOut += buf;
        } else {
          FOut += char(c);
        }
    }
    ++i;
  }
  FOut += '"';
}
