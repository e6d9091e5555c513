#include "tools/UMovieSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/UFileRead.h"
#include "common/UFileWrite.h"
#include "common/UTextEscape.h"
#include "tools/UMediaFiles.h"
#include "tools/UMovieWriter.h"
#include "tools/USourceNames.h"

namespace tvsrc {

namespace {

namespace fs = std::filesystem;
using tvw::WEvent;
using tvw::WObject;
using tvw::WPicture;
using tvw::WSkinItem;

constexpr int64_t kI16Min = -32768, kI16Max = 32767, kU16Max = 65535, kU8Max = 255;
constexpr int64_t kI32Min = INT32_MIN, kI32Max = INT32_MAX, kU32Max = UINT32_MAX;
// Stream points (cursor paths, box locations) are 16 bits: a signed or an
// unsigned reading of them is taken.
constexpr int64_t kPointMin = kI16Min, kPointMax = kU16Max;
// The count fields of box locations and messages.
constexpr size_t kMaxBoxLocations = 255;
constexpr size_t kMaxI16Count = 32767;
// The most a source's JSON may hold: far above any hand-written or extracted
// source, and it bounds every text in it.
constexpr uint64_t kSourceFileCap = uint64_t(64) << 20;

[[noreturn]] void Throw(const std::string& sPath, std::string sMessage) {
  throw TSourceError{sPath, std::move(sMessage)};
}

std::string Describe(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
      return "null";
    case QJsonValue::Bool:
      return "true or false";
    case QJsonValue::Double:
      return "a number";
    case QJsonValue::String:
      return "a text";
    case QJsonValue::Array:
      return "a list";
    case QJsonValue::Object:
      return "an object";
    default:
      return "nothing";
  }
}

std::string Item(const std::string& sPath, size_t i) { return sPath + "[" + std::to_string(i) + "]"; }

int64_t AsInt(const QJsonValue& v, const std::string& sPath, int64_t lo, int64_t hi) {
  if (!v.isDouble()) Throw(sPath, "must be a whole number, not " + Describe(v));
  const double d = v.toDouble();
  if (d != std::floor(d) || d < double(lo) || d > double(hi))
    Throw(sPath, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return int64_t(d);
}

std::string AsText(const QJsonValue& v, const std::string& sPath) {
  if (!v.isString()) Throw(sPath, "must be a text, not " + Describe(v));
  return v.toString().toStdString();
}

bool AsBool(const QJsonValue& v, const std::string& sPath) {
  if (!v.isBool()) Throw(sPath, "must be true or false, not " + Describe(v));
  return v.toBool();
}

// "#RRGGBB"; "#XXRRGGBB" gives the whole 32-bit value; a number is taken as it is.
uint32_t AsColor(const QJsonValue& v, const std::string& sPath) {
  if (v.isDouble()) return uint32_t(AsInt(v, sPath, 0, kU32Max));
  const std::string s = v.isString() ? v.toString().toStdString() : std::string();
  const bool bHex = s.size() > 1 && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  if (!v.isString() || s[0] != '#' || !bHex || (s.size() != 7 && s.size() != 9))
    Throw(sPath, "must be a colour \"#RRGGBB\", not " + (v.isString() ? "\"" + s + "\"" : Describe(v)));
  return uint32_t(std::stoul(s.substr(1), nullptr, 16));
}

QJsonArray AsList(const QJsonValue& v, const std::string& sPath) {
  if (!v.isArray()) Throw(sPath, "must be a list, not " + Describe(v));
  return v.toArray();
}

// A list of exactly n whole numbers.
std::vector<int64_t> AsNumbers(const QJsonValue& v, const std::string& sPath, size_t n, int64_t lo, int64_t hi,
                               const char* what) {
  const QJsonArray a = AsList(v, sPath);
  if (size_t(a.size()) != n) Throw(sPath, std::string("must be ") + what);
  std::vector<int64_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(AsInt(a[qsizetype(i)], Item(sPath, i), lo, hi));
  return out;
}

std::pair<int64_t, int64_t> AsPoint(const QJsonValue& v, const std::string& sPath, int64_t lo, int64_t hi) {
  const auto p = AsNumbers(v, sPath, 2, lo, hi, "a point [x, y]");
  return {p[0], p[1]};
}

// One JSON object of the source: reads its fields by name and, at the end,
// rejects every field that nothing read, so that a misspelt name is found.
class TNode {
 public:
  TNode(const QJsonValue& v, std::string sPath) : FsPath(std::move(sPath)) {
    if (!v.isObject()) Throw(FsPath, "must be an object, not " + Describe(v));
    FObj = v.toObject();
  }
  const std::string& Path() const { return FsPath; }
  std::string At(const std::string& sKey) const { return FsPath.empty() ? sKey : FsPath + "." + sKey; }

  // True when the field is given and not null.
  bool Has(const char* sKey) {
    FUsed.insert(sKey);
    const QJsonValue v = FObj.value(QLatin1String(sKey));
    return !v.isUndefined() && !v.isNull();
  }
  QJsonValue Get(const char* sKey) {
    FUsed.insert(sKey);
    return FObj.value(QLatin1String(sKey));
  }
  QJsonValue Need(const char* sKey) {
    if (!Has(sKey)) Throw(At(sKey), "is missing");
    return Get(sKey);
  }
  int64_t Int(const char* sKey, int64_t def, int64_t lo, int64_t hi) {
    return Has(sKey) ? AsInt(Get(sKey), At(sKey), lo, hi) : def;
  }
  bool Bool(const char* sKey, bool def) { return Has(sKey) ? AsBool(Get(sKey), At(sKey)) : def; }
  std::string Text(const char* sKey, const std::string& def = {}) {
    return Has(sKey) ? AsText(Get(sKey), At(sKey)) : def;
  }
  uint32_t Color(const char* sKey, uint32_t def) { return Has(sKey) ? AsColor(Get(sKey), At(sKey)) : def; }

  void Finish() const {
    for (auto it = FObj.begin(); it != FObj.end(); ++it)
      if (!FUsed.count(it.key().toStdString())) Throw(At(it.key().toStdString()), "unknown field");
  }

 private:
  std::string FsPath;
  QJsonObject FObj;
  std::set<std::string> FUsed;
};

// Names given to items of one list, for references to them.
using TNames = std::map<std::string, int64_t>;

// A name of the list or a number taken as it is.
int64_t AsRef(const QJsonValue& v, const std::string& sPath, const TNames& names, const char* what, int64_t lo,
              int64_t hi) {
  if (v.isString()) {
    const std::string s = v.toString().toStdString();
    const auto it = names.find(s);
    if (it == names.end()) Throw(sPath, std::string("no ") + what + " is named '" + s + "'");
    return it->second;
  }
  if (!v.isDouble()) Throw(sPath, std::string("must name ") + what + " or give its number, not " + Describe(v));
  return AsInt(v, sPath, lo, hi);
}

struct TBuild {
  fs::path Dir;
  int32_t Width = 0, Height = 0;
  uint32_t Background = 0xFFFFFF;  // 0x00RRGGBB, under the transparent parts of slide pictures
  bool Scoring = false;
  TNames SlideNames, CursorNames, StripNames;
  std::map<std::string, std::string>* ItemNames = nullptr;  // the item paths' names, when asked for
  fs::path RealDir;  // Dir with its links followed
  std::string Source;
  TBuildOptions Options;
  mutable std::set<std::string> Warned;  // the outside files warned about, each once

  // The file a picture, sound or clip at sAt names, beside the source. A name
  // that leaves the source's folder (an absolute one, one going up out of it,
  // one through a link leading out) is warned about, or refused when the
  // build is confined to the folder: a shared source must not take in files
  // from elsewhere on its builder's machine unnoticed.
  std::string Resolve(const std::string& sFile, const std::string& sAt) const {
    if (sFile.find('\0') != std::string::npos) Throw(sAt, "the file name holds a NUL character");
    const fs::path name(sFile);
    const fs::path full = Dir / name;
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(full, ec);
    bool bOutside = name.is_absolute();
    if (!bOutside) {
      const fs::path norm = name.lexically_normal();
      bOutside = !norm.empty() && *norm.begin() == "..";
    }
    if (!bOutside && !ec) {
      const fs::path rel = real.lexically_relative(RealDir);
      bOutside = rel.empty() || *rel.begin() == "..";
    }
    if (!bOutside) return full.string();
    if (Options.Confine) Throw(sAt, sFile + " is outside the source's folder, which --confine refuses");
    const std::string sReal = ec ? full.lexically_normal().string() : real.string();
    if (Options.Warnings && Warned.insert(sReal).second)
      *Options.Warnings << "tutorvane-tool: warning: "
                        << EscapeForTerminal(Source + ": " + sAt + ": " + sFile +
                                             (sReal != sFile ? " (" + sReal + ")" : std::string()))
                        << " is outside the source's folder\n";
    return full.string();
  }
};

struct TPictureData {
  int32_t Width = 0, Height = 0;
  tvw::Bytes Packed;
};

// What a picture's size has to be: the object's or the movie's.
struct TNeed {
  int32_t Width, Height;
  const char* What;  // "the object", "the movie"
};

// Slide pictures are stored without alpha: a picture with transparency is
// laid over the movie's background colour, which a slide without a picture
// shows, each pixel as colour x alpha + background x (1 - alpha).
QImage OverBackground(const QImage& image, uint32_t nBackground) {
  if (!image.hasAlphaChannel()) return image;
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  QImage out(src.size(), QImage::Format_RGB32);
  const int bkR = int(nBackground >> 16 & 0xFF), bkG = int(nBackground >> 8 & 0xFF), bkB = int(nBackground & 0xFF);
  const auto over = [](int c, int bk, int a) { return (c * a + bk * (255 - a) + 127) / 255; };
  for (int y = 0; y < src.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      const int a = qAlpha(in[x]);
      row[x] = qRgb(over(qRed(in[x]), bkR, a), over(qGreen(in[x]), bkG, a), over(qBlue(in[x]), bkB, a));
    }
  }
  return out;
}

TPictureData PictureFromFile(const TBuild& b, const QJsonValue& v, const std::string& sPath, int nBytesPerPixel,
                             const std::optional<TNeed>& need) {
  const std::string sFile = AsText(v, sPath);
  QImage img;
  std::string why;
  if (!ReadPictureFile(b.Resolve(sFile, sPath), img, why)) Throw(sPath, "cannot read " + sFile + ": " + why);
  if (need && (img.width() != need->Width || img.height() != need->Height))
    Throw(sPath, sFile + " is " + std::to_string(img.width()) + "x" + std::to_string(img.height()) + " pixels, " +
                     need->What + " is " + std::to_string(need->Width) + "x" + std::to_string(need->Height));
  if (img.width() > kI16Max || img.height() > kI16Max)
    Throw(sPath, sFile + " is larger than " + std::to_string(kI16Max) + " pixels a side");
  TPictureData p;
  p.Width = img.width();
  p.Height = img.height();
  p.Packed =
      tvw::Pack(nBytesPerPixel == kSlideBytesPerPixel ? Pixels24(OverBackground(img, b.Background)) : Pixels32(img));
  return p;
}

// A file taken as it is: a raw block (sWhat "a raw block"), or a clip. At most
// nCap bytes, and never more than a record holds.
tvw::Bytes RawFile(const TBuild& b, TNode& n, const char* sKey, uint64_t nCap, const char* sWhat) {
  const std::string sFile = AsText(n.Get(sKey), n.At(sKey));
  tvw::Bytes bytes;
  std::string why;
  if (!ReadFileBytes(b.Resolve(sFile, n.At(sKey)), std::min<uint64_t>(nCap, uint64_t(kI32Max)), sWhat, bytes, why))
    Throw(n.At(sKey), "cannot read " + sFile + ": " + why);
  return bytes;
}

// A picture: a file name (PNG, JPEG, ...), {"file": NAME}, {"raw": NAME} with
// the packed block as the record stores it, or (where the record allows a
// picture without pixels) {"width": W, "height": H}. Without a need, raw and
// empty pictures give their size in "width" and "height" in [lo, hi].
TPictureData ReadPicture(const TBuild& b, const QJsonValue& v, const std::string& sPath, int nBytesPerPixel,
                         const std::optional<TNeed>& need, bool bMayBeEmpty = false, int64_t lo = kI16Min,
                         int64_t hi = kI16Max) {
  if (v.isString()) return PictureFromFile(b, v, sPath, nBytesPerPixel, need);
  if (!v.isObject())
    Throw(sPath, "must be a picture file name, {\"raw\": FILE} or {\"file\": FILE}, not " + Describe(v));
  TNode n(v, sPath);
  TPictureData p;
  if (n.Has("file")) {
    p = PictureFromFile(b, n.Get("file"), n.At("file"), nBytesPerPixel, need);
  } else {
    const bool bRaw = n.Has("raw");
    if (!bRaw && !bMayBeEmpty) Throw(sPath, "needs a \"file\" or a \"raw\" block");
    if (bRaw) p.Packed = RawFile(b, n, "raw", kPictureFileCap, "a raw picture block");
    if (need) {
      p.Width = need->Width;
      p.Height = need->Height;
    } else {
      p.Width = int32_t(AsInt(n.Need("width"), n.At("width"), lo, hi));
      p.Height = int32_t(AsInt(n.Need("height"), n.At("height"), lo, hi));
    }
  }
  n.Finish();
  return p;
}

WPicture SkinPicture(const TBuild& b, TNode& n, const char* sKey) {
  if (!n.Has(sKey)) Throw(n.At(sKey), "is missing");
  const TPictureData p = ReadPicture(b, n.Get(sKey), n.At(sKey), kPictureBytesPerPixel, std::nullopt, true);
  return WPicture{int16_t(p.Width), int16_t(p.Height), p.Packed};
}

WEvent ReadEvent(const TBuild& b, TNode& parent, const char* sKey) {
  WEvent e;
  if (!parent.Has(sKey)) return e;
  const QJsonValue v = parent.Get(sKey);
  const std::string sPath = parent.At(sKey);
  const auto action = [&](const QJsonValue& a, const std::string& sAt) -> uint8_t {
    if (a.isString()) {
      const auto code = CodeOfName(kEventActions, a.toString().toStdString());
      if (!code) Throw(sAt, "must be " + NamesList(kEventActions) + " or an action number");
      return uint8_t(*code);
    }
    return uint8_t(AsInt(a, sAt, 0, kU8Max));
  };
  if (v.isString()) {
    e.Action = action(v, sPath);
    if (e.Action == MEA_GoToSlide || e.Action == MEA_OpenURL)
      Throw(sPath, "a goto or url event is an object with its \"slide\" or \"url\"");
    return e;
  }
  TNode n(v, sPath);
  e.Action = action(n.Need("action"), n.At("action"));
  e.ExecuteEarly = n.Bool("early", false);
  if (e.Action == MEA_GoToSlide)
    e.SlideIndex = int32_t(AsRef(n.Need("slide"), n.At("slide"), b.SlideNames, "slide", kI32Min, kI32Max));
  if (e.Action == MEA_OpenURL) e.URL = AsText(n.Need("url"), n.At("url"));
  n.Finish();
  return e;
}

// The items of a list: the handles given or assigned, and their names.
struct TObjectList {
  std::string What;  // for messages: "object of this slide", ...
  TNames Names;
};

uint32_t Ref(TNode& n, const char* sKey, const TObjectList& list) {
  if (!n.Has(sKey)) return 0;
  return uint32_t(AsRef(n.Get(sKey), n.At(sKey), list.Names, list.What.c_str(), 0, kU32Max));
}

std::vector<uint32_t> Refs(TNode& n, const char* sKey, const TObjectList& list, size_t nMax) {
  std::vector<uint32_t> out;
  if (!n.Has(sKey)) return out;
  const QJsonArray a = AsList(n.Get(sKey), n.At(sKey));
  if (size_t(a.size()) > nMax) Throw(n.At(sKey), "holds more than " + std::to_string(nMax) + " entries");
  for (qsizetype i = 0; i < a.size(); ++i)
    out.push_back(uint32_t(AsRef(a[i], Item(n.At(sKey), size_t(i)), list.Names, list.What.c_str(), 0, kU32Max)));
  return out;
}

std::vector<std::pair<int16_t, int16_t>> Points16(TNode& n, const char* sKey, size_t nMax) {
  std::vector<std::pair<int16_t, int16_t>> out;
  if (!n.Has(sKey)) return out;
  const QJsonArray a = AsList(n.Get(sKey), n.At(sKey));
  if (size_t(a.size()) > nMax) Throw(n.At(sKey), "holds more than " + std::to_string(nMax) + " points");
  for (qsizetype i = 0; i < a.size(); ++i) {
    const auto [x, y] = AsPoint(a[i], Item(n.At(sKey), size_t(i)), kPointMin, kPointMax);
    out.emplace_back(int16_t(x), int16_t(y));
  }
  return out;
}

bool IsMessage(uint16_t nCode) { return nCode == MOT_SuccessMessage || nCode == MOT_ErrorMessage; }

void ReadStopBlock(TNode& n, WObject& o, const TObjectList& list) {
  o.Mode = uint8_t(n.Int("mode", MSM_Hold, 0, kU8Max));
  o.MaxAttempts = uint8_t(n.Int("maxAttempts", 1, 0, kU8Max));
  o.HandleSuccessMessage = Ref(n, "successMessage", list);
  o.HandlesErrorMessages = Refs(n, "errorMessages", list, kMaxI16Count);
}

void ReadWeight(const TBuild& b, TNode& n, WObject& o) {
  if (b.Scoring)
    o.Weight = int32_t(n.Int("weight", 0, kI32Min, kI32Max));
  else if (n.Has("weight"))
    Throw(n.At("weight"), "needs a movie with scoring (movie.scoring.type)");
}

// An object's picture, of the object's size. With only a position given,
// the picture file gives the size.
void ReadObjectImage(const TBuild& b, TNode& n, WObject& o, bool bSizeFromPicture, const char* sKey = "image") {
  if (!n.Has(sKey)) {
    if (bSizeFromPicture) Throw(n.At("rect"), "gives no size, and the object has no picture to take it from");
    return;
  }
  std::optional<TNeed> need;
  if (!bSizeFromPicture) need = TNeed{o.Width, o.Height, "the object"};
  const QJsonValue v = n.Get(sKey);
  if (bSizeFromPicture && !v.isString())
    Throw(n.At("rect"), "gives no size: give [left, top, width, height] with a raw picture");
  const TPictureData p = ReadPicture(b, v, n.At(sKey), kPictureBytesPerPixel, need);
  o.Width = int16_t(p.Width);
  o.Height = int16_t(p.Height);
  o.Image = p.Packed;
}

// The kind, the handle and the name of each object; the rest is read once
// every handle of the list is known.
struct TPendingObject {
  TNode Node;
  uint16_t Code = 0;
  uint32_t Handle = 0;
};

std::vector<TPendingObject> ReadObjectHeads(const QJsonValue& v, const std::string& sPath, TObjectList& list,
                                            std::map<std::string, std::string>* itemNames) {
  std::vector<TPendingObject> out;
  if (v.isUndefined() || v.isNull()) return out;
  const QJsonArray a = AsList(v, sPath);
  std::set<uint32_t> used;
  std::vector<size_t> unassigned;
  std::map<std::string, size_t> nameAt;
  for (qsizetype i = 0; i < a.size(); ++i) {
    TPendingObject p{TNode(a[i], Item(sPath, size_t(i)))};
    TNode& n = p.Node;
    const QJsonValue kind = n.Need("kind");
    const std::string sKind = kind.isString() ? kind.toString().toStdString() : std::string();
    const auto code = CodeOfName(kObjectKinds, sKind);
    if (!code) Throw(n.At("kind"), "must be one of " + NamesList(kObjectKinds));
    p.Code = uint16_t(*code);
    if (n.Has("handle")) {
      p.Handle = uint32_t(n.Int("handle", 0, 0, kU32Max));
      used.insert(p.Handle);
    } else {
      unassigned.push_back(out.size());
    }
    out.push_back(std::move(p));
  }
  // Handles not given are the lowest ones from 1 that no object has.
  uint32_t next = 1;
  for (size_t idx : unassigned) {
    while (used.count(next)) ++next;
    out[idx].Handle = next;
    used.insert(next);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    TNode& n = out[i].Node;
    if (!n.Has("name")) continue;
    const std::string sName = n.Text("name");
    if (auto it = nameAt.find(sName); it != nameAt.end())
      Throw(n.At("name"), "'" + sName + "' already names " + Item(sPath, it->second));
    nameAt[sName] = i;
    list.Names[sName] = out[i].Handle;
    if (itemNames) (*itemNames)[Item(sPath, i)] = sName;
  }
  return out;
}

WObject ReadObject(const TBuild& b, TPendingObject& p, size_t nIndex, const TObjectList& list, bool bInSlide,
                   std::vector<std::pair<uint32_t, uint32_t>>* scopeMasters) {
  TNode& n = p.Node;
  WObject o;
  o.Code = p.Code;
  o.Handle = p.Handle;
  o.ZPos = uint16_t(n.Int("z", int64_t(std::min<size_t>(nIndex, kU16Max)), 0, kU16Max));
  bool bSizeFromPicture = false;
  if (n.Has("rect")) {
    const QJsonValue r = n.Get("rect");
    const std::string sAt = n.At("rect");
    const QJsonArray a = AsList(r, sAt);
    if (a.size() == 2) {
      const auto [l, t] = AsPoint(r, sAt, kI16Min, kI16Max);
      o.Left = int16_t(l);
      o.Top = int16_t(t);
      bSizeFromPicture = true;
    } else {
      const auto v = AsNumbers(r, sAt, 4, kI16Min, kI16Max, "[left, top, width, height] or [left, top]");
      o.Left = int16_t(v[0]), o.Top = int16_t(v[1]), o.Width = int16_t(v[2]), o.Height = int16_t(v[3]);
    }
  }
  if (n.Has("frames")) {
    const QJsonValue f = n.Get("frames");
    if (f.isString()) {
      // "FIRST..LAST", both included.
      const std::string s = f.toString().toStdString();
      const size_t dots = s.find("..");
      char* end = nullptr;
      const long long first = dots == std::string::npos ? -1 : std::strtoll(s.c_str(), &end, 10);
      const bool bFirst = end == s.c_str() + dots;
      const long long last = bFirst ? std::strtoll(s.c_str() + dots + 2, &end, 10) : -1;
      if (!bFirst || *end != '\0' || dots == 0 || first < 0 || last < first || last >= kI32Max)
        Throw(n.At("frames"), "must be [first, count] or \"FIRST..LAST\"");
      o.FrameFirst = int32_t(first);
      o.CountFrames = int32_t(last - first + 1);
    } else {
      const auto v = AsNumbers(f, n.At("frames"), 2, kI32Min, kI32Max, "[first, count] or \"FIRST..LAST\"");
      o.FrameFirst = int32_t(v[0]);
      o.CountFrames = int32_t(v[1]);
    }
  }
  if (n.Has("scopeMaster")) {
    if (!bInSlide) Throw(n.At("scopeMaster"), "only objects of a slide have a scope master");
    scopeMasters->emplace_back(Ref(n, "scopeMaster", list), o.Handle);
  }
  if (!bInSlide && o.Code == MOT_MouseCursorInfo) Throw(n.At("kind"), "a pointer belongs to a slide");
  if (bSizeFromPicture && !IsMessage(o.Code)) {
    switch (o.Code) {
      case MOT_Note:
      case MOT_Balloon:
      case MOT_Picture:
      case MOT_TextObject:
      case MOT_DDSimulator:
      case MOT_Hyperlink:
      case MOT_PauseButton:
      case MOT_QuizQuestion:
      case MOT_QuizRatingHeader:
      case MOT_QuizButton:
      case MOT_QuizAnswer:
      case MOT_Popup:
        break;
      default:
        Throw(n.At("rect"), "must be [left, top, width, height]: this kind has no picture to size it");
    }
  }

  switch (o.Code) {
    case MOT_MouseCursorInfo:
      o.CountFramesEffect = int32_t(n.Int("effectFrames", 0, kI32Min, kI32Max));
      o.CountFramesWait = int32_t(n.Int("waitFrames", 0, kI32Min, kI32Max));
      break;
    case MOT_Note:
    case MOT_Balloon:
    case MOT_Picture:
    case MOT_TextObject:
    case MOT_DDSimulator:
      ReadObjectImage(b, n, o, bSizeFromPicture);
      break;
    case MOT_ClickArea:
      ReadStopBlock(n, o, list);
      o.MouseButton = uint8_t(n.Int("mouseButton", MMB_Left, 0, kU8Max));
      o.ClickCount = uint8_t(n.Int("clickCount", MCC_Click, 0, kU8Max));
      ReadWeight(b, n, o);
      break;
    case MOT_KeyArea:
      ReadStopBlock(n, o, list);
      o.KeyFlagAlt = n.Bool("alt", false);
      o.KeyFlagCtrl = n.Bool("ctrl", false);
      o.KeyFlagShift = n.Bool("shift", false);
      o.KeyCode = uint8_t(n.Int("keyCode", 0, 0, kU8Max));
      ReadWeight(b, n, o);
      break;
    case MOT_SuccessMessage:
    case MOT_ErrorMessage:
      o.Event = ReadEvent(b, n, "event");
      if (o.Event.ExecuteEarly) {
        if (n.Has("image")) Throw(n.At("image"), "a message whose event is early carries no picture");
        if (bSizeFromPicture) Throw(n.At("rect"), "must be [left, top, width, height]: the message has no picture");
      } else {
        ReadObjectImage(b, n, o, bSizeFromPicture);
      }
      o.HandleStopObject = Ref(n, "stopObject", list);
      break;
    case MOT_Hyperlink:
      ReadObjectImage(b, n, o, bSizeFromPicture);
      o.URL = n.Text("url");
      break;
    case MOT_PauseButton:
      o.Event = ReadEvent(b, n, "event");
      o.Mode = uint8_t(n.Int("mode", MSM_Hold, 0, kU8Max));
      ReadObjectImage(b, n, o, bSizeFromPicture);
      break;
    case MOT_TextArea:
      ReadStopBlock(n, o, list);
      o.Text = n.Text("text");
      o.CaseSensitive = n.Bool("caseSensitive", false);
      ReadWeight(b, n, o);
      break;
    case MOT_AtAttractor:
      o.Direction = uint8_t(n.Int("direction", MAD_FromLeft, 0, kU8Max));
      o.LinesCount = int32_t(n.Int("lines", 0, kI32Min, kI32Max));
      o.Thickness = int32_t(n.Int("thickness", 0, kI32Min, kI32Max));
      o.ColorBase = n.Color("colorBase", 0);
      o.ColorHighlight = n.Color("colorHighlight", 0);
      break;
    case MOT_Rubber:
      o.FigureForm = uint8_t(n.Int("figure", MFF_Ellipse, 0, kU8Max));
      o.Thickness = int32_t(n.Int("thickness", 0, kI32Min, kI32Max));
      o.Color = n.Color("color", 0);
      break;
    case MOT_Teletype: {
      o.ColorBk = n.Color("background", 0);
      o.FramesPerAnimationStep = int32_t(n.Int("framesPerStep", 1, kI32Min, kI32Max));
      if (n.Has("lines")) {
        const QJsonArray lines = AsList(n.Get("lines"), n.At("lines"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
          TNode line(lines[i], Item(n.At("lines"), size_t(i)));
          o.ListYsOfLines.push_back(int32_t(AsInt(line.Need("y"), line.At("y"), kI32Min, kI32Max)));
          std::vector<int32_t> marks;
          if (line.Has("marks")) {
            const QJsonArray m = AsList(line.Get("marks"), line.At("marks"));
            for (qsizetype k = 0; k < m.size(); ++k)
              marks.push_back(int32_t(AsInt(m[k], Item(line.At("marks"), size_t(k)), kI32Min, kI32Max)));
          }
          o.ListXsOfMarksOnLines.push_back(std::move(marks));
          line.Finish();
        }
      }
      break;
    }
    case MOT_TeletypeStub:
      o.ColorBk = n.Color("background", 0);
      break;
    case MOT_QuizQuestion:
    case MOT_QuizRatingHeader:
      ReadObjectImage(b, n, o, bSizeFromPicture);
      o.HandleMasterObject = Ref(n, "master", list);
      break;
    case MOT_QuizButton:
      ReadStopBlock(n, o, list);
      o.HandlesConnectionPartners = Refs(n, "partners", list, kMaxI16Count);
      ReadObjectImage(b, n, o, bSizeFromPicture);
      if (n.Has("ownBoxStrip")) {
        if (n.Has("boxStrip")) Throw(n.At("boxStrip"), "a button has either a boxStrip or an ownBoxStrip");
        const TPictureData p =
            ReadPicture(b, n.Get("ownBoxStrip"), n.At("ownBoxStrip"), kPictureBytesPerPixel, std::nullopt);
        o.OwnChkRadImage = true;
        o.ChkRadImageWidth = int16_t(p.Width);
        o.ChkRadImageHeight = int16_t(p.Height);
        o.ChkRadImage = p.Packed;
      } else if (n.Has("boxStrip")) {
        o.ChkRadImageIndex =
            int16_t(AsRef(n.Get("boxStrip"), n.At("boxStrip"), b.StripNames, "box strip", kI16Min, kI16Max));
      }
      o.QuizAnswerKind = uint8_t(n.Int("answerKind", MQK_CheckBoxes, 0, kU8Max));
      o.QuizType = uint8_t(n.Int("quizType", MQT_Choice, 0, kU8Max));
      ReadWeight(b, n, o);
      break;
    case MOT_QuizAnswer:
      ReadObjectImage(b, n, o, bSizeFromPicture);
      o.HandleMasterObject = Ref(n, "master", list);
      o.Correct = n.Bool("correct", false);
      o.ChkRadImageLocations = Points16(n, "boxes", kMaxBoxLocations);
      break;
    case MOT_SWFClip:
      if (n.Has("swf")) {
        o.Data = RawFile(b, n, "swf", kClipFileCap, "a clip");
        // No clip is empty: an empty file is a mistake, not a clip.
        if (o.Data.empty()) Throw(n.At("swf"), AsText(n.Get("swf"), n.At("swf")) + " is empty");
      }
      break;
    case MOT_Sound: {
      if (!n.Has("sound")) break;
      const QJsonValue v = n.Get("sound");
      const std::string sAt = n.At("sound");
      if (v.isString()) {
        const std::string sFile = v.toString().toStdString();
        TSoundData d;
        std::string why;
        if (!ReadSoundFile(b.Resolve(sFile, sAt), d, why)) Throw(sAt, "cannot read " + sFile + ": " + why);
        if (d.Samples.size() > size_t(kI32Max)) Throw(sAt, sFile + " is longer than a record holds");
        o.Data = std::move(d.Samples);
        o.NumChannels = uint8_t(d.Channels);
        o.BitsPerSample = uint8_t(d.Bits);
      } else {
        TNode s(v, sAt);
        if (!s.Has("raw")) Throw(sAt, "must be a sound file name or {\"raw\": FILE, \"channels\": C, \"bits\": B}");
        o.Data = RawFile(b, s, "raw", kSoundFileCap, "a raw sound block");
        o.NumChannels = uint8_t(s.Int("channels", 2, 0, kU8Max));
        o.BitsPerSample = uint8_t(s.Int("bits", 16, 0, kU8Max));
        s.Finish();
      }
      break;
    }
    case MOT_Shape: {
      o.Event = ReadEvent(b, n, "event");
      o.FigureForm = uint8_t(n.Int("figure", MFF_Ellipse, 0, kU8Max));
      const bool bBorder = ShapeHasBorder(o.FigureForm);
      const size_t nSpikes = size_t(ShapeSpikePoints(o.FigureForm));
      if (n.Has("border")) {
        if (!bBorder) Throw(n.At("border"), "only figures 2, 12, 13 and 14 have a border");
        const QJsonArray a = AsList(n.Get("border"), n.At("border"));
        for (qsizetype i = 0; i < a.size(); ++i) {
          const auto [x, y] = AsPoint(a[i], Item(n.At("border"), size_t(i)), kI32Min, kI32Max);
          o.Border.emplace_back(int32_t(x), int32_t(y));
        }
      }
      if (n.Has("spikes")) {
        if (nSpikes == 0) Throw(n.At("spikes"), "only figures 13 (2 points) and 14 (4 points) have spikes");
        const QJsonArray a = AsList(n.Get("spikes"), n.At("spikes"));
        if (size_t(a.size()) != nSpikes) Throw(n.At("spikes"), "must hold " + std::to_string(nSpikes) + " points");
        for (size_t i = 0; i < nSpikes; ++i) {
          const auto [x, y] = AsPoint(a[qsizetype(i)], Item(n.At("spikes"), i), kI32Min, kI32Max);
          o.Spikes[i] = {int32_t(x), int32_t(y)};
        }
      }
      o.ColorBk = n.Color("fill", 0);
      o.TransparencyBk = uint8_t(n.Int("fillTransparency", 0, 0, kU8Max));
      if (n.Has("outline")) {
        TNode line(n.Get("outline"), n.At("outline"));
        o.OutlineVisible = true;
        o.ColorOutline = line.Color("color", 0);
        o.ThicknessOutline = int32_t(line.Int("thickness", 1, kI32Min, kI32Max));
        line.Finish();
      }
      break;
    }
    case MOT_Rollover:
      o.HandlePopup = Ref(n, "popup", list);
      break;
    case MOT_Popup:
      ReadObjectImage(b, n, o, bSizeFromPicture);
      o.HandleRollover = Ref(n, "rollover", list);
      break;
    case MOT_QuizTextArea:
      o.HandleMasterObject = Ref(n, "master", list);
      if (n.Has("answers")) {
        const QJsonArray a = AsList(n.Get("answers"), n.At("answers"));
        for (qsizetype i = 0; i < a.size(); ++i) o.Texts.push_back(AsText(a[i], Item(n.At("answers"), size_t(i))));
      }
      o.CaseSensitive = n.Bool("caseSensitive", false);
      break;
    default:
      break;
  }
  n.Finish();
  return o;
}

std::vector<WObject> ReadObjects(const TBuild& b, const QJsonValue& v, const std::string& sPath, const char* sWhat,
                                 bool bInSlide, std::vector<std::pair<uint32_t, uint32_t>>* scopeMasters) {
  TObjectList list;
  list.What = sWhat;
  std::vector<TPendingObject> pending = ReadObjectHeads(v, sPath, list, b.ItemNames);
  std::vector<WObject> out;
  for (size_t i = 0; i < pending.size(); ++i) out.push_back(ReadObject(b, pending[i], i, list, bInSlide, scopeMasters));
  return out;
}

tvw::WSlide ReadSlide(const TBuild& b, const QJsonValue& v, const std::string& sPath) {
  TNode n(v, sPath);
  tvw::WSlide s;
  n.Text("name");  // read for references before
  if (n.Has("image")) {
    s.Kind = MSK_PackedImage;
    s.Image = ReadPicture(b, n.Get("image"), n.At("image"), kSlideBytesPerPixel, TNeed{b.Width, b.Height, "the movie"})
                  .Packed;
    if (n.Has("kind") && n.Int("kind", 0, 0, kU8Max) != MSK_PackedImage)
      Throw(n.At("kind"), "a slide with an image is of kind 1");
  } else {
    s.Kind = uint8_t(n.Int("kind", MSK_NoImage, 0, kU8Max));
    if (s.Kind == MSK_PackedImage) Throw(n.At("image"), "is missing: a slide of kind 1 has an image");
  }
  s.CountFrames = int32_t(n.Int("frames", 1, kI32Min, kI32Max));
  s.Event = ReadEvent(b, n, "event");
  if (n.Has("cursor")) {
    TNode c(n.Get("cursor"), n.At("cursor"));
    s.CursorIndex = int16_t(AsRef(c.Need("use"), c.At("use"), b.CursorNames, "cursor", kI16Min, kI16Max));
    if (s.CursorIndex == kNoCursorIndex) Throw(c.At("use"), "-1 is no cursor: leave the slide's cursor out");
    if (c.Has("position")) {
      const auto [x, y] = AsPoint(c.Get("position"), c.At("position"), kI16Min, kI16Max);
      s.CursorPosX = int16_t(x);
      s.CursorPosY = int16_t(y);
    }
    s.CursorPath = Points16(c, "path", kMaxI16Count);
    s.MouseClickType = uint8_t(c.Int("clickType", 0, 0, kU8Max));
    c.Finish();
  }
  s.Objects = ReadObjects(b, n.Get("objects"), n.At("objects"), "object of this slide", true, &s.ScopeMasters);
  n.Finish();
  return s;
}

WSkinItem ReadButton(const TBuild& b, TNode& n, uint16_t nCode) {
  WSkinItem it;
  it.Code = nCode;
  const auto [l, t] = AsPoint(n.Need("at"), n.At("at"), kI16Min, kI16Max);
  it.Left = int16_t(l), it.Top = int16_t(t);
  const QJsonValue c = n.Need("command");
  if (c.isString()) {
    const auto code = CodeOfName(kButtonCommands, c.toString().toStdString());
    if (!code) Throw(n.At("command"), "must be " + NamesList(kButtonCommands) + " or a number");
    it.Kind = uint8_t(*code);
  } else {
    it.Kind = uint8_t(AsInt(c, n.At("command"), 0, kU8Max));
  }
  it.ImageUp = SkinPicture(b, n, "up");
  it.ImageOver = SkinPicture(b, n, "over");
  it.ImageDown = SkinPicture(b, n, "down");
  return it;
}

std::array<int16_t, 4> Edges(TNode& n) {
  const auto v = AsNumbers(n.Need("edges"), n.At("edges"), 4, kI16Min, kI16Max, "[left, top, right, bottom]");
  return {int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])};
}

std::pair<std::string, tvw::WRect> DialogLink(TNode& d, const char* sKey) {
  TNode n(d.Get(sKey), d.At(sKey));
  const std::string s = AsText(n.Need("text"), n.At("text"));
  const auto r = AsNumbers(n.Need("rect"), n.At("rect"), 4, kI16Min, kI16Max, "[left, top, width, height]");
  n.Finish();
  return {s, tvw::WRect{int16_t(r[0]), int16_t(r[1]), int16_t(r[2]), int16_t(r[3])}};
}

// The skin, and after how many of the nSlides slides it comes in the stream.
tvw::WSkin ReadSkin(const TBuild& b, const QJsonValue& v, const std::string& sPath, size_t nSlides,
                    size_t& nAfterSlides) {
  TNode n(v, sPath);
  tvw::WSkin skin;
  nAfterSlides = size_t(n.Int("afterSlides", 0, 0, int64_t(nSlides)));
  skin.PanelViewKind = uint8_t(n.Int("view", PSV_OverTopRight, 0, kU8Max));
  skin.PanelSize = int16_t(n.Int("panelSize", 0, kI16Min, kI16Max));
  skin.HintDelay = int32_t(n.Int("hintDelay", 100, kI32Min, kI32Max));
  skin.ImageBk = SkinPicture(b, n, "background");
  if (n.Has("items")) {
    const QJsonArray a = AsList(n.Get("items"), n.At("items"));
    for (qsizetype i = 0; i < a.size(); ++i) {
      TNode it(a[i], Item(n.At("items"), size_t(i)));
      const QJsonValue kind = it.Need("kind");
      const auto code = CodeOfName(kSkinItemKinds, kind.isString() ? kind.toString().toStdString() : std::string());
      if (!code) Throw(it.At("kind"), "must be one of " + NamesList(kSkinItemKinds));
      WSkinItem w;
      w.Code = uint16_t(*code);
      std::optional<WSkinItem> hint;
      switch (w.Code) {
        case PST_Button:
          w = ReadButton(b, it, PST_Button);
          if (it.Has("hint")) {
            TNode h(it.Get("hint"), it.At("hint"));
            WSkinItem hw;
            hw.Code = PST_Hint;
            const auto [l, t] = AsPoint(h.Need("at"), h.At("at"), kI16Min, kI16Max);
            hw.Left = int16_t(l), hw.Top = int16_t(t);
            hw.Image = SkinPicture(b, h, "image");
            h.Finish();
            hint = hw;
          }
          break;
        case PST_Logo:
        case PST_Decorator: {
          const auto [l, t] = AsPoint(it.Need("at"), it.At("at"), kI16Min, kI16Max);
          w.Left = int16_t(l), w.Top = int16_t(t);
          w.Image = SkinPicture(b, it, "image");
          if (w.Code == PST_Logo && it.Has("url")) {
            w.HasURL = true;
            w.URL = it.Text("url");
          }
          break;
        }
        case PST_ProgressBar: {
          const auto e = Edges(it);
          w.Left = e[0], w.Top = e[1], w.Right = e[2], w.Bottom = e[3];
          w.Color = it.Color("color", 0);
          w.Transparency = it.Bool("transparent", false) ? 1 : 0;
          break;
        }
        case PST_Slider: {
          const auto e = Edges(it);
          w.Left = e[0], w.Top = e[1], w.Right = e[2], w.Bottom = e[3];
          w.Orientation = uint8_t(it.Int("orientation", PSO_Horizontal, 0, kU8Max));
          w.ImageBeginning = SkinPicture(b, it, "beginning");
          w.ImageCentral = SkinPicture(b, it, "central");
          w.ImageEnding = SkinPicture(b, it, "ending");
          if (it.Has("gaps")) {
            const auto g = AsNumbers(it.Get("gaps"), it.At("gaps"), 2, kI16Min, kI16Max, "[beginning, ending]");
            w.GapBeginning = int16_t(g[0]), w.GapEnding = int16_t(g[1]);
          }
          w.ImageBar = SkinPicture(b, it, "bar");
          break;
        }
        default:
          break;
      }
      it.Finish();
      skin.Items.push_back(w);
      if (hint) skin.Items.push_back(*hint);
    }
  }
  if (n.Has("dialog")) {
    TNode d(n.Get("dialog"), n.At("dialog"));
    tvw::WInfoDlg dlg;
    const auto [l, t] = AsPoint(d.Need("at"), d.At("at"), kI16Min, kI16Max);
    dlg.Left = int16_t(l), dlg.Top = int16_t(t);
    dlg.Image = SkinPicture(b, d, "image");
    if (d.Has("buttons")) {
      const QJsonArray a = AsList(d.Get("buttons"), d.At("buttons"));
      for (qsizetype i = 0; i < a.size(); ++i) {
        TNode bn(a[i], Item(d.At("buttons"), size_t(i)));
        dlg.Buttons.push_back(ReadButton(b, bn, PST_DlgButton));
        bn.Finish();
      }
    }
    if (d.Has("url")) dlg.URL = DialogLink(d, "url");
    if (d.Has("email")) dlg.EMail = DialogLink(d, "email");
    d.Finish();
    skin.InfoDlg = dlg;
  }
  n.Finish();
  return skin;
}

// The names of the items of a list, read before anything refers to them.
TNames ListNames(const QJsonValue& v, const std::string& sPath) {
  TNames names;
  if (!v.isArray()) return names;
  const QJsonArray a = v.toArray();
  for (qsizetype i = 0; i < a.size(); ++i) {
    const QJsonValue name = a[i].toObject().value("name");
    if (name.isUndefined() || name.isNull()) continue;
    const std::string sAt = Item(sPath, size_t(i)) + ".name";
    const std::string s = AsText(name, sAt);
    if (names.count(s)) Throw(sAt, "'" + s + "' already names " + Item(sPath, size_t(names[s])));
    names[s] = int64_t(i);
  }
  return names;
}

QJsonDocument ReadJson(const std::string& sSource) {
  // A source may come through a pipe ("-" for the standard input); whatever
  // it is, no more than its cap is read.
  tvw::Bytes bytes;
  std::string why;
  if (!tvfile::ReadWholeFile(sSource, kSourceFileCap, tvfile::EFileKind::PipeOk, bytes, why, "a source"))
    Throw("", "cannot read the source: " + why);
  // The bytes parsed where they are: no second copy of a large source.
  const QByteArray text =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    int line = 1, column = 1;
    // Qt's offset is just past the character at fault.
    for (int i = 0; i + 1 < error.offset && i < text.size(); ++i) {
      if (text[i] == '\n')
        ++line, column = 1;
      else
        ++column;
    }
    Throw("", "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                  error.errorString().toStdString());
  }
  if (!doc.isObject()) Throw("", "the source must be one JSON object");
  return doc;
}

// A source on the standard input or from a process (`<(...)`, /dev/fd/N)
// lies in no folder of its own: its file names are taken from the current
// folder. A FIFO elsewhere keeps its own folder.
bool NamesFromCurrentFolder(const std::string& sSource) {
  if (sSource == "-" || sSource == "/dev/stdin" || sSource.rfind("/dev/fd/", 0) == 0) return true;
  // /proc/self/fd/N or /proc/PID/fd/N
  if (sSource.rfind("/proc/", 0) != 0) return false;
  const fs::path p(sSource);
  return p.parent_path().filename() == "fd" && p.parent_path().parent_path().parent_path() == "/proc";
}

// A source read into its parts: the header first, then the containers into
// a writer made from it.
class TSourceReader {
 public:
  TSourceReader(const std::string& sSource, std::map<std::string, std::string>* itemNames,
                const TBuildOptions& options)
      : FDoc(ReadJson(sSource)), FRoot(FDoc.object(), "") {
    FBuild.Dir = NamesFromCurrentFolder(sSource) ? fs::path() : fs::path(sSource).parent_path();
    std::error_code ec;
    FBuild.RealDir = fs::canonical(FBuild.Dir.empty() ? fs::path(".") : FBuild.Dir, ec);
    if (ec) FBuild.RealDir = fs::absolute(FBuild.Dir.empty() ? fs::path(".") : FBuild.Dir, ec).lexically_normal();
    FBuild.Source = sSource;
    FBuild.Options = options;
    FBuild.ItemNames = itemNames;
    TNode m(FRoot.Need("movie"), "movie");
    FHeader.Width = uint16_t(AsInt(m.Need("width"), m.At("width"), 1, kU16Max));
    FHeader.Height = uint16_t(AsInt(m.Need("height"), m.At("height"), 1, kU16Max));
    FHeader.ColorBk = m.Color("background", 0xFFFFFF);
    FHeader.MouseDelayInFrames = uint16_t(m.Int("mouseDelay", 1, 0, kU16Max));
    FHeader.Version = uint32_t(m.Int("version", kMovieVersionMax, 0, kMovieVersionMax));
    if (m.Has("slidesTotal")) FHeader.SlidesTotal = uint16_t(m.Int("slidesTotal", 0, 0, kU16Max));
    if (m.Has("scoring")) {
      TNode s(m.Get("scoring"), m.At("scoring"));
      FHeader.ScoringType = uint8_t(s.Int("type", 1, 0, kU8Max));
      FHeader.Weights = s.Has("weightSuccess") || s.Has("weightTotal");
      FHeader.ScoringWeightSuccess = int32_t(s.Int("weightSuccess", 0, kI32Min, kI32Max));
      FHeader.ScoringWeightTotal = int32_t(s.Int("weightTotal", 0, kI32Min, kI32Max));
      s.Finish();
    }
    m.Finish();
    FBuild.Width = FHeader.Width;
    FBuild.Height = FHeader.Height;
    // The colour the player paints: the stored value's low 24 bits.
    FBuild.Background = FHeader.ColorBk & 0xFFFFFF;
    FBuild.Scoring = FHeader.ScoringType != 0;
    FBuild.SlideNames = ListNames(FRoot.Get("slides"), "slides");
    FBuild.CursorNames = ListNames(FRoot.Get("cursors"), "cursors");
    FBuild.StripNames = ListNames(FRoot.Get("boxStrips"), "boxStrips");
    if (itemNames)
      for (const auto& [name, index] : FBuild.SlideNames) (*itemNames)[Item("slides", size_t(index))] = name;
  }

  const tvw::WHeader& Header() const { return FHeader; }

  // Every container, in the order the movie is written with: the scoring
  // texts, the skin, cursors, box strips, fore and back objects, then the
  // slides, with the skin among them when the source places it there.
  void AddContainers(tvw::TMovieWriter& mw) {
    const TBuild& b = FBuild;
    TNode& root = FRoot;
    if (root.Has("scoringTexts")) {
      TNode t(root.Get("scoringTexts"), "scoringTexts");
      mw.AddScoringTexts(std::array<std::string, 7>{t.Text("title"), t.Text("button"), t.Text("testResult"),
                                                    t.Text("passed"), t.Text("failed"), t.Text("score"),
                                                    t.Text("totalTimeSpent")});
      t.Finish();
    }
    const QJsonValue slides = root.Get("slides");
    const size_t nSlides = slides.isArray() ? size_t(slides.toArray().size()) : 0;
    std::optional<tvw::WSkin> skin;
    size_t nSkinAfter = 0;
    if (root.Has("skin")) {
      skin = ReadSkin(b, root.Get("skin"), "skin", nSlides, nSkinAfter);
      if (nSkinAfter == 0) {
        mw.AddSkin(*skin);
        skin.reset();
      }
    }
    if (root.Has("cursors")) {
      std::vector<tvw::WCursor> cursors;
      const QJsonArray a = AsList(root.Get("cursors"), "cursors");
      for (qsizetype i = 0; i < a.size(); ++i) {
        TNode c(a[i], Item("cursors", size_t(i)));
        c.Text("name");
        const TPictureData p =
            ReadPicture(b, c.Need("image"), c.At("image"), kPictureBytesPerPixel, std::nullopt, false, 0, kU16Max);
        tvw::WCursor w{uint16_t(p.Width), uint16_t(p.Height), 0, 0, p.Packed};
        if (c.Has("hotspot")) {
          const auto [x, y] = AsPoint(c.Get("hotspot"), c.At("hotspot"), 0, kU16Max);
          w.HotspotX = uint16_t(x), w.HotspotY = uint16_t(y);
        }
        c.Finish();
        cursors.push_back(std::move(w));
      }
      mw.AddCursors(cursors);
    }
    if (root.Has("boxStrips")) {
      std::vector<tvw::WChkRadImage> strips;
      const QJsonArray a = AsList(root.Get("boxStrips"), "boxStrips");
      for (qsizetype i = 0; i < a.size(); ++i) {
        TNode c(a[i], Item("boxStrips", size_t(i)));
        c.Text("name");
        const TPictureData p =
            ReadPicture(b, c.Need("image"), c.At("image"), kPictureBytesPerPixel, std::nullopt, false, 0, kU16Max);
        c.Finish();
        strips.push_back(tvw::WChkRadImage{uint16_t(p.Width), uint16_t(p.Height), p.Packed});
      }
      mw.AddChkRadImages(strips);
    }
    if (root.Has("fore")) mw.AddObjectsFore(ReadObjects(b, root.Get("fore"), "fore", "fore object", false, nullptr));
    if (root.Has("back")) mw.AddObjectsBack(ReadObjects(b, root.Get("back"), "back", "back object", false, nullptr));
    if (root.Has("slides")) {
      const QJsonArray a = AsList(slides, "slides");
      if (size_t(a.size()) > size_t(kU16Max)) Throw("slides", "holds more than 65535 slides");
      // One slide at a time: its pictures are packed, written and let go.
      for (qsizetype i = 0; i < a.size(); ++i) {
        mw.AddSlide(ReadSlide(b, a[i], Item("slides", size_t(i))));
        if (skin && size_t(i) + 1 == nSkinAfter) {
          mw.AddSkin(*skin);
          skin.reset();
        }
      }
    }
    root.Finish();
  }

 private:
  QJsonDocument FDoc;
  TNode FRoot;
  TBuild FBuild;
  tvw::WHeader FHeader;
};

}  // namespace

void BuildMovie(const std::string& sSource, const std::string& sOutput, const TBuildOptions& options) {
  TSourceReader source(sSource, nullptr, options);
  tvfile::TFileWriter out;
  std::string why;
  if (!out.Open(sOutput, tvfile::ELink::Follow, why)) throw std::runtime_error("cannot write " + sOutput + ": " + why);
  tvw::TMovieWriter mw(source.Header());
  mw.StreamTo(out.File());
  source.AddContainers(mw);
  mw.FinishStream();
  if (!out.Commit(why)) throw std::runtime_error("cannot write " + sOutput + ": " + why);
}

bool BuildSourceInMemory(const std::string& sSource, TCheckSource& out, std::string& why) {
  try {
    out.Names.clear();
    TSourceReader source(sSource, &out.Names, TBuildOptions{});
    tvw::TMovieWriter mw(source.Header());
    source.AddContainers(mw);
    out.Movie = mw.Finish();
    return true;
  } catch (const TSourceError& e) {
    why = (e.Path.empty() ? "" : e.Path + ": ") + e.Message;
  } catch (const std::bad_alloc&) {
    why = "not enough memory to build the movie";
  } catch (const std::exception& e) {
    why = e.what();
  }
  return false;
}

int RunBuild(const std::string& sSource, const std::string& sOutput, bool bConfine) {
  try {
    TBuildOptions options;
    options.Confine = bConfine;
    options.Warnings = &std::cerr;
    BuildMovie(sSource, sOutput, options);
    return 0;
  } catch (const TSourceError& e) {
    // File names from the source may hold what a terminal would act on.
    const std::string sWhere = e.Path.empty() ? "" : e.Path + ": ";
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(sSource + ": " + sWhere + e.Message) << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(sSource) << ": not enough memory to build the movie\n";
  } catch (const std::exception& e) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(e.what()) << "\n";
  }
  return 1;
}

}  // namespace tvsrc
