#include "tools/UWebPack.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "common/UFileRead.h"
#include "common/UFileWrite.h"
#include "common/UTextEscape.h"
#include "tools/UPack.h"

namespace {

// The most a movie packed for the web may hold: what a browser is asked to
// fetch, and a bound well inside the zip format's 4 GiB.
constexpr uint64_t kMaxWebMovie = uint64_t(1) << 30;
// The most one file of the web player's folder may hold (the module is
// about 10 MB).
constexpr uint64_t kMaxModuleFile = uint64_t(256) << 20;
// The offset of DataSize in the movie's base header.
constexpr size_t kDataSizeOffset = 20;
// The line of index.html where the SCORM adapter's script goes.
constexpr const char* kHooksLine = "<!-- tutorvane:hooks -->";
constexpr const char* kLicences = "licences";
constexpr const char* kMovieName = "movie.udm";

// The files a web player folder must hold.
constexpr const char* kRequired[] = {"index.html", "player.js", "tutorvane.js", "tutorvane.wasm"};

struct TFile {
  std::string Name;  // relative to the package's root, '/' between folders
  std::string Bytes;
};

bool IsScorm(EWebPack kind) { return kind == EWebPack::Scorm12 || kind == EWebPack::Scorm2004; }

int Fail(const std::string& file, const std::string& why) {
  std::cerr << "tutorvane-tool: " << EscapeForTerminal(file) << ": " << EscapeForTerminal(why) << "\n";
  return 1;
}

bool ReadFile(const std::string& path, std::string& out, std::string& why) {
  std::vector<uint8_t> bytes;
  if (!tvfile::ReadWholeFile(path, kMaxModuleFile, tvfile::EFileKind::Regular, bytes, why)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files directly inside a folder (links followed), by name;
// names starting with a dot are left out.
bool FilesIn(const std::string& dir, std::vector<std::string>& names, std::string& why) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code ecType;
    if (std::filesystem::is_regular_file(it->path(), ecType)) names.push_back(name);
  }
  if (ec) {
    why = ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

// Reads the web player's folder: its page files (the SCORM adapter only for
// a SCORM package; the demo movie never) and its licences. False with the
// file and the reason.
bool ReadModule(const std::string& dir, EWebPack kind, std::vector<TFile>& files, std::string& whyFile,
                std::string& why) {
  whyFile = dir;
  for (const char* name : kRequired)
    if (!std::filesystem::is_regular_file(dir + "/" + name)) {
      why = std::string("not a web player folder: it lacks ") + name + " (make web builds one)";
      return false;
    }
  if (IsScorm(kind) && !std::filesystem::is_regular_file(dir + "/scorm.js")) {
    why = "the web player here lacks scorm.js, the SCORM adapter";
    return false;
  }
  std::vector<std::string> names, licences;
  if (!FilesIn(dir, names, why)) return false;
  if (!IsFolder(dir + "/" + kLicences) || !FilesIn(dir + "/" + kLicences, licences, why) || licences.empty()) {
    why = "the web player here lacks licences/, the notices of the libraries its module links";
    return false;
  }
  for (const std::string& name : names) {
    if (name == kMovieName || name == "imsmanifest.xml") continue;
    if (name == "scorm.js" && !IsScorm(kind)) continue;
    TFile f{name, {}};
    if (!ReadFile(dir + "/" + name, f.Bytes, why)) {
      whyFile = dir + "/" + name;
      return false;
    }
    files.push_back(std::move(f));
  }
  for (const std::string& name : licences) {
    TFile f{std::string(kLicences) + "/" + name, {}};
    if (!ReadFile(dir + "/" + f.Name, f.Bytes, why)) {
      whyFile = dir + "/" + f.Name;
      return false;
    }
    files.push_back(std::move(f));
  }
  return true;
}

TFile* FindFile(std::vector<TFile>& files, const std::string& name) {
  for (TFile& f : files)
    if (f.Name == name) return &f;
  return nullptr;
}

// The movie stream as a file of its own: from its signature on, its
// DataSize (which counts the whole carrying file) set to its own length.
bool MovieBytes(const std::string& movie, int64_t start, std::string& out, std::string& why) {
  std::vector<uint8_t> bytes;
  if (!tvfile::ReadWholeFile(movie, kMaxWebMovie + uint64_t(start), tvfile::EFileKind::Regular, bytes, why,
                             "the movie of a web package"))
    return false;
  if (start < 0 || uint64_t(start) > bytes.size() || bytes.size() - uint64_t(start) > kMaxWebMovie) {
    why = "larger than " + tvfile::SizeText(kMaxWebMovie) + ", the most a web package holds";
    return false;
  }
  out.assign(bytes.begin() + start, bytes.end());
  if (start > 0 && out.size() >= kDataSizeOffset + 8)
    for (int i = 0; i < 8; ++i) out[kDataSizeOffset + size_t(i)] = char(uint8_t(uint64_t(out.size()) >> (8 * i)));
  return true;
}

// Whether the bytes load as the same movie as the original's description:
// the stream cut out of a program must play as it did there.
bool SameMovieFromBytes(const std::string& bytes, const std::string& originalInfo, std::string& why) {
  const int fd = ::memfd_create("tutorvane-web-movie", MFD_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot check the movie: ") + std::strerror(errno);
    return false;
  }
  const bool written = tvfile::WriteAll(fd, bytes.data(), bytes.size());
  std::string info;
  if (written) info = PackableMovieInfo("/proc/self/fd/" + std::to_string(fd), why);
  ::close(fd);
  if (!written) {
    why = std::string("cannot check the movie: ") + std::strerror(errno);
    return false;
  }
  if (info.empty() || !SameMovieInfo(originalInfo, info)) {
    why = "the movie taken out of the program does not load as the same movie" + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// ---- the single HTML file ----

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i < in.size()) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A JavaScript string literal holding s, safe inside an HTML <script>: no
// '<', '>' or '&' appears in it, nor the two line separators JavaScript
// ends lines at.
std::string JsString(const std::string& s) {
  std::string out = "\"";
  static const char hex[] = "0123456789abcdef";
  auto u = [&](unsigned v) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(v >> shift) & 15];
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = uint8_t(s[i]);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) u(c);
    else if (c == 0xe2 && i + 2 < s.size() && uint8_t(s[i + 1]) == 0x80 &&
             (uint8_t(s[i + 2]) == 0xa8 || uint8_t(s[i + 2]) == 0xa9)) {
      u(uint8_t(s[i + 2]) == 0xa8 ? 0x2028 : 0x2029);
      i += 2;
    } else out += char(c);
  }
  return out + "\"";
}

// Script or style text inlined into the page: the one sequence that would
// end the element early ("</script", "</style", any letter case) gets a
// backslash, which JavaScript strings, regular expressions and comments, and
// CSS, read as the same text; "<!--", which would change how the HTML parser
// looks for that end, likewise.
std::string InlineText(const std::string& text, const std::string& element) {
  const std::string closing = "</" + element;
  std::string out;
  out.reserve(text.size());
  const std::string lower = Lower(text);
  for (size_t i = 0; i < text.size();) {
    if (lower.compare(i, closing.size(), closing) == 0) {
      out += "<\\/";
      i += 2;
    } else if (text.compare(i, 4, "<!--") == 0) {
      out += "<\\!--";
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Text for HTML content.
std::string HtmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// The value of an attribute in a start tag's text (after the tag name), or
// "" when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string lower = Lower(tag);
  for (size_t at = 0; (at = lower.find(name, at)) != std::string::npos; at += name.size()) {
    if (at > 0 && !std::isspace(uint8_t(lower[at - 1]))) continue;
    size_t i = at + name.size();
    while (i < tag.size() && std::isspace(uint8_t(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(uint8_t(tag[i]))) ++i;
    if (i >= tag.size()) return std::string();
    if (tag[i] == '"' || tag[i] == '\'') {
      const size_t close = tag.find(tag[i], i + 1);
      return close == std::string::npos ? std::string() : tag.substr(i + 1, close - i - 1);
    }
    size_t e = i;
    while (e < tag.size() && !std::isspace(uint8_t(tag[e])) && tag[e] != '>') ++e;
    return tag.substr(i, e - i);
  }
  return std::string();
}

// The page with everything it loads inside it: the module, the wasm and the
// movie as window.tutorvaneEmbedded (where the hooks line stands, or before
// the first script), the page's own scripts and style sheets inlined, the
// module's script tag (if any) dropped, the licences as an inert template.
bool SingleFilePage(std::vector<TFile>& files, const std::string& movie, const std::string& movieName,
                    std::string& page, std::string& why) {
  const std::string html = FindFile(files, "index.html")->Bytes;
  const std::string embedded =
      "<script>\nwindow.tutorvaneEmbedded = (function () {\n"
      "  function bytes(s) {\n"
      "    var t = atob(s), a = new Uint8Array(t.length);\n"
      "    for (var i = 0; i < t.length; i++) a[i] = t.charCodeAt(i);\n"
      "    return a;\n"
      "  }\n"
      "  return {\n    module: " +
      JsString(FindFile(files, "tutorvane.js")->Bytes) + ",\n    wasm: bytes(\"" +
      Base64(FindFile(files, "tutorvane.wasm")->Bytes) + "\"),\n    movie: bytes(\"" + Base64(movie) +
      "\"),\n    movieName: " + JsString(movieName) + "\n  };\n})();\n</script>";
  std::string licences = "<template id=\"tutorvane-licences\">\n";
  for (const TFile& f : files)
    if (f.Name.rfind(std::string(kLicences) + "/", 0) == 0)
      licences += "<pre data-file=\"" + HtmlText(f.Name) + "\">" + HtmlText(f.Bytes) + "</pre>\n";
  licences += "</template>\n";

  const std::string lower = Lower(html);
  bool bEmbedded = false;
  page.clear();
  page.reserve(html.size() + embedded.size() + licences.size() + (8 << 10));
  size_t i = 0;
  while (i < html.size()) {
    if (html.compare(i, std::strlen(kHooksLine), kHooksLine) == 0 && !bEmbedded) {
      page += embedded;
      bEmbedded = true;
      i += std::strlen(kHooksLine);
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      const size_t end = html.find("-->", i + 4);
      const size_t stop = end == std::string::npos ? html.size() : end + 3;
      page.append(html, i, stop - i);
      i = stop;
      continue;
    }
    const bool bScript = lower.compare(i, 7, "<script") == 0 && i + 7 < html.size() &&
                         (std::isspace(uint8_t(html[i + 7])) || html[i + 7] == '>');
    const bool bLink = lower.compare(i, 5, "<link") == 0 && i + 5 < html.size() && std::isspace(uint8_t(html[i + 5]));
    const bool bBodyEnd = lower.compare(i, 7, "</body>") == 0;
    if (bBodyEnd) {
      page += licences;
      licences.clear();
    }
    if (!bScript && !bLink) {
      page += html[i++];
      continue;
    }
    const size_t tagEnd = html.find('>', i);
    if (tagEnd == std::string::npos) {
      why = "index.html ends inside a tag";
      return false;
    }
    const std::string tag = html.substr(i, tagEnd + 1 - i);
    if (bLink) {
      const std::string href = Attribute(tag, "href");
      const TFile* sheet = FindFile(files, href);
      if (Lower(Attribute(tag, "rel")) == "stylesheet" && sheet) {
        page += "<style>\n" + InlineText(sheet->Bytes, "style") + "\n</style>";
      } else {
        page += tag;
      }
      i = tagEnd + 1;
      continue;
    }
    const size_t close = lower.find("</script", tagEnd + 1);
    const size_t closeEnd = close == std::string::npos ? std::string::npos : html.find('>', close);
    if (closeEnd == std::string::npos) {
      why = "index.html has a script without its end tag";
      return false;
    }
    const std::string src = Attribute(tag, "src");
    const TFile* script = src.empty() ? nullptr : FindFile(files, src);
    if (!bEmbedded && !src.empty()) {
      page += embedded;
      bEmbedded = true;
    }
    if (src == "tutorvane.js") {
      // The module travels in tutorvaneEmbedded, which the page evaluates.
    } else if (script) {
      page += "<script>\n" + InlineText(script->Bytes, "script") + "\n</script>";
    } else {
      page.append(html, i, closeEnd + 1 - i);
    }
    i = closeEnd + 1;
  }
  if (!bEmbedded) {
    why = "index.html loads no script (it should load player.js)";
    return false;
  }
  page += licences;
  return true;
}

// ---- the SCORM package ----

// The page with the adapter's script, which reads the edition from its
// data-scorm attribute, in place of the hooks line.
bool HookScorm(std::string& html, EWebPack kind, std::string& why) {
  const size_t at = html.find(kHooksLine);
  if (at == std::string::npos) {
    why = std::string("index.html lacks the line ") + kHooksLine + ", where the SCORM adapter goes";
    return false;
  }
  html.replace(at, std::strlen(kHooksLine),
               std::string("<script src=\"scorm.js\" data-scorm=\"") + (kind == EWebPack::Scorm12 ? "1.2" : "2004") +
                   "\"></script>");
  return true;
}

void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xff);
  s += char((v >> 8) & 0xff);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xffff);
  Put16(s, v >> 16);
}

// A zip archive written entry by entry: each entry deflated (stored when
// that is not smaller), with its CRC-32, then the central directory.
class TZipWriter {
 public:
  bool Open(const std::string& path, std::string& why) {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    if (tm.tm_year < 80) tm = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
    FnTime = uint32_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    FnDate = uint32_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    return FWriter.Open(path, tvfile::ELink::Replace, why);
  }

  bool Add(const std::string& name, const std::string& data, std::string& why) {
    const uint32_t crc = uint32_t(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                                          uInt(data.size())));
    std::string packed;
    bool bDeflated = Deflate(data, packed);
    const std::string& body = bDeflated ? packed : data;
    if (FnnOffset + 30 + name.size() + body.size() > 0xffffffffull || FnCount == 0xffff) {
      why = "the package would pass the 4 GiB of a zip file";
      return false;
    }
    std::string head;
    Put32(head, 0x04034b50);
    Put16(head, 20);  // version needed: deflate
    Put16(head, 0);   // flags
    Put16(head, bDeflated ? 8 : 0);
    Put16(head, FnTime);
    Put16(head, FnDate);
    Put32(head, crc);
    Put32(head, uint32_t(body.size()));
    Put32(head, uint32_t(data.size()));
    Put16(head, uint32_t(name.size()));
    Put16(head, 0);
    head += name;

    Put32(FsCentral, 0x02014b50);
    Put16(FsCentral, 3 << 8 | 20);  // made by: Unix, zip 2.0
    Put16(FsCentral, 20);
    Put16(FsCentral, 0);
    Put16(FsCentral, bDeflated ? 8 : 0);
    Put16(FsCentral, FnTime);
    Put16(FsCentral, FnDate);
    Put32(FsCentral, crc);
    Put32(FsCentral, uint32_t(body.size()));
    Put32(FsCentral, uint32_t(data.size()));
    Put16(FsCentral, uint32_t(name.size()));
    Put16(FsCentral, 0);  // extra
    Put16(FsCentral, 0);  // comment
    Put16(FsCentral, 0);  // disk
    Put16(FsCentral, 0);  // internal attributes
    Put32(FsCentral, uint32_t(0100644) << 16);
    Put32(FsCentral, uint32_t(FnnOffset));
    FsCentral += name;
    ++FnCount;

    if (!FWriter.Write(head.data(), head.size()) || !FWriter.Write(body.data(), body.size())) {
      why = std::strerror(errno);
      return false;
    }
    FnnOffset += head.size() + body.size();
    return true;
  }

  bool Finish(std::string& why) {
    if (FnnOffset + FsCentral.size() > 0xffffffffull) {
      why = "the package would pass the 4 GiB of a zip file";
      return false;
    }
    std::string end;
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, FnCount);
    Put16(end, FnCount);
    Put32(end, uint32_t(FsCentral.size()));
    Put32(end, uint32_t(FnnOffset));
    Put16(end, 0);
    if (!FWriter.Write(FsCentral.data(), FsCentral.size()) || !FWriter.Write(end.data(), end.size())) {
      why = std::strerror(errno);
      return false;
    }
    return FWriter.Commit(why);
  }

 private:
  // Raw deflate; false when the result is not smaller than the data.
  static bool Deflate(const std::string& data, std::string& out) {
    z_stream z {};
    if (data.empty() || deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return false;
    out.resize(deflateBound(&z, uLong(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END && out.size() < data.size();
  }

  tvfile::TFileWriter FWriter;
  std::string FsCentral;
  uint64_t FnnOffset = 0;
  uint32_t FnCount = 0, FnTime = 0, FnDate = 0;
};

// ---- the folder ----

// Whether the output folder may be written: missing (it is made), empty, or
// an earlier output of pack --web (it holds the mark). Anything else is
// somebody's files, never written over.
bool PrepareFolder(const std::string& dir, std::string& why) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || ::mkdir(dir.c_str(), 0777) != 0) {
      why = std::string("cannot make the folder: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "not a folder (" + tvfile::KindName(st.st_mode) + "); --web writes a folder";
    return false;
  }
  std::error_code ec;
  const bool empty = std::filesystem::is_empty(dir, ec);
  if (ec) {
    why = "cannot read the folder: " + ec.message();
    return false;
  }
  struct stat mark {};
  if (!empty && (::lstat((dir + "/" + kWebPackMark).c_str(), &mark) != 0 || !S_ISREG(mark.st_mode))) {
    why = std::string("the folder holds other files; give a new or empty folder, or one an earlier pack --web "
                      "wrote (it holds ") +
          kWebPackMark + ")";
    return false;
  }
  return true;
}

bool WriteFolder(const std::string& dir, const std::vector<TFile>& files, std::string& whyFile, std::string& why) {
  whyFile = dir;
  if (!PrepareFolder(dir, why)) return false;
  std::string mark =
      "Written by tutorvane-tool pack --web. Packing into this folder again replaces these files:\n";
  for (const TFile& f : files) mark += f.Name + "\n";
  // The mark first: a pack that stops half way leaves a folder it may
  // write into again.
  if (!tvfile::WriteWholeFile(dir + "/" + kWebPackMark, mark.data(), mark.size(), tvfile::ELink::Replace, why)) {
    whyFile = dir + "/" + kWebPackMark;
    return false;
  }
  const std::string licences = dir + "/" + kLicences;
  struct stat st {};
  if (::lstat(licences.c_str(), &st) != 0) {
    if (::mkdir(licences.c_str(), 0777) != 0) {
      whyFile = licences;
      why = std::string("cannot make the folder: ") + std::strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    // A link here would lead the notices out of the folder.
    whyFile = licences;
    why = "not a folder (" + tvfile::KindName(st.st_mode) + "); the notices go into a folder of that name";
    return false;
  }
  for (const TFile& f : files) {
    const std::string path = dir + "/" + f.Name;
    if (!tvfile::WriteWholeFile(path, f.Bytes.data(), f.Bytes.size(), tvfile::ELink::Replace, why)) {
      whyFile = path;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ToolDir() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  const std::string self(buf.data(), size_t(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

std::vector<std::string> WebModulePlaces(const std::string& sToolDir) {
  return {sToolDir + "/web", sToolDir + "/../share/tutorvane/web", sToolDir + "/../web/page"};
}

std::string EscapeXml(const std::string& s) {
  const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '&') out += u"&amp;";
    else if (u == '<') out += u"&lt;";
    else if (u == '>') out += u"&gt;";
    else if (u == '"') out += u"&quot;";
    else if (u == '\'') out += u"&apos;";
    else if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff) out += u' ';
    else out += c;
  }
  return out.toStdString();
}

std::string DefaultPackTitle(const std::string& sMovie) {
  std::string name = sMovie;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string ScormManifest(EWebPack edition, const std::string& sTitle, const std::vector<std::string>& files) {
  const bool b12 = edition == EWebPack::Scorm12;
  const std::string title = EscapeXml(sTitle);
  const uint32_t crc = uint32_t(::crc32(0L, reinterpret_cast<const Bytef*>(sTitle.data()), uInt(sTitle.size())));
  char id[32];
  std::snprintf(id, sizeof id, "tutorvane-%08x", crc);
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += std::string("<manifest identifier=\"") + id + "\" version=\"1.0\"\n";
  if (b12) {
    x += "  xmlns=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2\"\n"
         "  xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_rootv1p2\"\n"
         "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
         "  xsi:schemaLocation=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd "
         "http://www.imsglobal.org/xsd/imsmd_rootv1p2p1 imsmd_rootv1p2p1.xsd "
         "http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd\">\n";
  } else {
    x += "  xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\"\n"
         "  xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_v1p3\"\n"
         "  xmlns:adlseq=\"http://www.adlnet.org/xsd/adlseq_v1p3\"\n"
         "  xmlns:adlnav=\"http://www.adlnet.org/xsd/adlnav_v1p3\"\n"
         "  xmlns:imsss=\"http://www.imsglobal.org/xsd/imsss\"\n"
         "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
         "  xsi:schemaLocation=\"http://www.imsglobal.org/xsd/imscp_v1p1 imscp_v1p1.xsd "
         "http://www.adlnet.org/xsd/adlcp_v1p3 adlcp_v1p3.xsd "
         "http://www.adlnet.org/xsd/adlseq_v1p3 adlseq_v1p3.xsd "
         "http://www.adlnet.org/xsd/adlnav_v1p3 adlnav_v1p3.xsd "
         "http://www.imsglobal.org/xsd/imsss imsss_v1p0.xsd\">\n";
  }
  x += "  <metadata>\n    <schema>ADL SCORM</schema>\n";
  x += std::string("    <schemaversion>") + (b12 ? "1.2" : "2004 4th Edition") + "</schemaversion>\n  </metadata>\n";
  x += "  <organizations default=\"tutorvane-organization\">\n"
       "    <organization identifier=\"tutorvane-organization\">\n"
       "      <title>" + title + "</title>\n"
       "      <item identifier=\"tutorvane-item\" identifierref=\"tutorvane-sco\" isvisible=\"true\">\n"
       "        <title>" + title + "</title>\n"
       "      </item>\n"
       "    </organization>\n"
       "  </organizations>\n"
       "  <resources>\n";
  x += std::string("    <resource identifier=\"tutorvane-sco\" type=\"webcontent\" ") +
       (b12 ? "adlcp:scormtype" : "adlcp:scormType") + "=\"sco\" href=\"index.html\">\n";
  for (const std::string& f : files) x += "      <file href=\"" + EscapeXml(f) + "\"/>\n";
  x += "    </resource>\n  </resources>\n</manifest>\n";
  return x;
}

int RunWebPack(const TWebPackOptions& options) {
  // The movie must play as it is, as for a program.
  std::string why;
  const std::string movieInfo = PackableMovieInfo(options.Movie, why);
  if (movieInfo.empty()) return Fail(options.Movie, "cannot be packed: " + why);
  const int64_t movieStart = MovieStreamStart(options.Movie);
  if (movieStart < 0) return Fail(options.Movie, "cannot be packed: no movie stream found in it");
  std::string movie;
  if (!MovieBytes(options.Movie, movieStart, movie, why)) return Fail(options.Movie, "cannot be packed: " + why);
  if (movieStart > 0 && !SameMovieFromBytes(movie, movieInfo, why))
    return Fail(options.Movie, "cannot be packed: " + why);

  std::string module = options.Module;
  if (module.empty()) {
    const std::vector<std::string> places = WebModulePlaces(ToolDir());
    for (const std::string& place : places)
      if (std::filesystem::is_regular_file(place + "/tutorvane.wasm")) {
        module = place;
        break;
      }
    if (module.empty())
      return Fail(places[0], "no web player here, nor in " + places[1] + " or " + places[2] +
                                 " (make web builds it; --module DIR names another)");
  } else if (!IsFolder(module)) {
    return Fail(module, "not a folder; --module names the web player's folder (make web builds build/web/page)");
  }
  std::vector<TFile> files;
  std::string whyFile;
  if (!ReadModule(module, options.Kind, files, whyFile, why)) return Fail(whyFile, why);

  if (options.Kind == EWebPack::SingleFile) {
    std::string name = options.Movie;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::string page;
    if (!SingleFilePage(files, movie, name, page, why)) return Fail(module + "/index.html", why);
    if (!tvfile::WriteWholeFile(options.Output, page.data(), page.size(), tvfile::ELink::Replace, why))
      return Fail(options.Output, "cannot write the page: " + why);
    return 0;
  }

  if (IsScorm(options.Kind) && !HookScorm(FindFile(files, "index.html")->Bytes, options.Kind, why))
    return Fail(module + "/index.html", why);
  files.push_back(TFile{kMovieName, std::move(movie)});

  if (options.Kind == EWebPack::Folder) {
    if (!WriteFolder(options.Output, files, whyFile, why)) return Fail(whyFile, why);
    return 0;
  }

  std::vector<std::string> names;
  for (const TFile& f : files) names.push_back(f.Name);
  const std::string title = options.Title.empty() ? DefaultPackTitle(options.Movie) : options.Title;
  TZipWriter zip;
  if (!zip.Open(options.Output, why)) return Fail(options.Output, "cannot write the package: " + why);
  if (!zip.Add("imsmanifest.xml", ScormManifest(options.Kind, title, names), why))
    return Fail(options.Output, "cannot write the package: " + why);
  for (const TFile& f : files)
    if (!zip.Add(f.Name, f.Bytes, why)) return Fail(options.Output, "cannot write the package: " + why);
  if (!zip.Finish(why)) return Fail(options.Output, "cannot write the package: " + why);
  return 0;
}
