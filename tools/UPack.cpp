#include "tools/UPack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/UErrors.h"
#include "common/UFileWrite.h"
#include "common/UTextEscape.h"
#include "loader/UMovieLoader.h"
#include "loader/UMovieTags.h"
#include "tools/UMovieInfo.h"

namespace {

// The offset of DataSize in the base header.
constexpr int64_t kDataSizeOffset = 20;
constexpr size_t kCopyBlock = 1 << 16;

// Keys of `info` that say where data lies in the carrying file or how big
// that file is: they change when the movie moves into a program.
bool PlaceKey(const QString& key) {
  return key == "DataSize" || key == "PosDataPacked" || key == "PosDataSamples" || key == "PosDataSWF" ||
         key == "DataInMemory";
}

QJsonValue WithoutPlaces(const QJsonValue& v) {
  if (v.isObject()) {
    QJsonObject out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!PlaceKey(it.key())) out.insert(it.key(), WithoutPlaces(it.value()));
    return out;
  }
  if (v.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : v.toArray()) out.append(WithoutPlaces(item));
    return out;
  }
  return v;
}

}  // namespace

int64_t MovieStreamStart(const std::string& file) {
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    uint8_t b[4] = {};
    const bool bPlain = std::fread(b, 1, 4, f) == 4 &&
                        (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) ==
                            kMovieSignature;
    std::fclose(f);
    if (bPlain) return 0;
  }
  TMovieLoader probe(nullptr);
  return probe.CheckForMovie(file) ? probe.StreamPosition() : -1;
}

namespace {

// Why the loaded movie cannot be played as it is, or "".
std::string Unplayable(const TLoadedMovie& loaded) {
  const TMovieLoader& loader = *loaded.Loader;
  if (!loaded.Movie)
    return std::string("not a playable movie (the loader stops in ") + MovieLoaderStateName(loader.State()) + ")";
  if (loader.State() == MLS_BadContainerCode) return "the movie holds an unknown container code";
  if (loader.CutShort()) return "the file ends inside the movie's data";
  if (loaded.Movie->SlidesCount() == 0) return "the movie holds no slide";
  return std::string();
}

}  // namespace

std::string PackableMovieInfo(const std::string& file, std::string& why) {
  try {
    const std::unique_ptr<TLoadedMovie> loaded = LoadMovieFile(file);
    why = Unplayable(*loaded);
    return why.empty() ? MovieInfoJson(*loaded) : std::string();
  } catch (...) {
    why = WhyLoadingFailed();
  }
  return std::string();
}

namespace {

// The program written as every output is (beside its final name, put in
// place whole, a link standing there replaced, not followed), so that a
// failure leaves nothing behind and the inputs (which may be the same file)
// are read to their end first. errno tells what failed.
class TOutputFile {
 public:
  explicit TOutputFile(const std::string& path) {
    FbOpened = FWriter.Open(path, tvfile::ELink::Replace, FsWhy, 0777);
    // A program, whatever stood in its place before.
    if (FbOpened && !FWriter.IntoStream()) ::fchmod(fileno(FWriter.File()), 0755);
  }
  bool Opened() const { return FbOpened; }
  // Why opening or finishing failed; empty for a failed write (errno tells).
  const std::string& Why() const { return FsWhy; }
  int64_t Size() const { return FnnSize; }

  bool Write(const void* p, size_t n) {
    if (!FWriter.Write(p, n)) return false;
    FnnSize += int64_t(n);
    return true;
  }
  bool WriteAt(int64_t pos, const void* p, size_t n) {
    return std::fflush(FWriter.File()) == 0 && ::pwrite(fileno(FWriter.File()), p, n, pos) == ssize_t(n);
  }

  // The bytes written so far, by a name the loader can open: the file being
  // written (a temporary one until Finish), empty when it cannot be flushed.
  std::string WrittenSoFar() const {
    if (std::fflush(FWriter.File()) != 0) return std::string();
    return "/proc/self/fd/" + std::to_string(fileno(FWriter.File()));
  }
  // Puts the file in place.
  bool Finish() { return FWriter.Commit(FsWhy); }

 private:
  tvfile::TFileWriter FWriter;
  std::string FsWhy;
  bool FbOpened = false;
  int64_t FnnSize = 0;
};

// Appends the bytes of the file from the offset on; false with why set.
// A read error sets why; a write error leaves it empty.
bool CopyFrom(const std::string& file, int64_t from, TOutputFile& out, std::string& why) {
  why.clear();
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f || ::fseeko(f, off_t(from), SEEK_SET) != 0) {
    why = std::string("cannot read the file: ") + std::strerror(errno);
    if (f) std::fclose(f);
    return false;
  }
  std::vector<uint8_t> block(kCopyBlock);
  size_t n;
  bool ok = true;
  while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
    if (!out.Write(block.data(), n)) {
      ok = false;
      break;
    }
  if (std::ferror(f)) why = "cannot read the file";
  std::fclose(f);
  return ok && why.empty();
}

}  // namespace

std::string PlayerBesideTool() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "tutorvane";
  std::string self(buf.data(), size_t(n));
  const size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "tutorvane";
}

bool SameMovieInfo(const std::string& sInfoA, const std::string& sInfoB) {
  const QJsonDocument a = QJsonDocument::fromJson(QByteArray::fromStdString(sInfoA));
  const QJsonDocument b = QJsonDocument::fromJson(QByteArray::fromStdString(sInfoB));
  if (!a.isObject() || !b.isObject()) return false;
  return WithoutPlaces(a.object()) == WithoutPlaces(b.object());
}

int RunPack(const TPackOptions& options) {
  auto fail = [](const std::string& file, const std::string& why) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(file) << ": " << EscapeForTerminal(why) << "\n";
    return 1;
  };
  const std::string player = options.Player.empty() ? PlayerBesideTool() : options.Player;

  // The movie must play as it is: a copy that does not would be a broken
  // tutorial that only shows its fault to the learner.
  std::string why;
  const std::string movieInfo = PackableMovieInfo(options.Movie, why);
  if (movieInfo.empty()) return fail(options.Movie, "cannot be packed: " + why);
  const int64_t movieStart = MovieStreamStart(options.Movie);
  if (movieStart < 0) return fail(options.Movie, "cannot be packed: no movie stream found in it");

  struct stat st {};
  if (::stat(player.c_str(), &st) != 0)
    return fail(player, std::string("no player program here: ") + std::strerror(errno) +
                            (options.Player.empty() ? " (give one with --player PATH)" : ""));
  if (!S_ISREG(st.st_mode)) return fail(player, "the player is not a regular file");
  // The player finds its movie as the first signature after the first
  // 4-aligned sentinel in its file: a player that already holds one would
  // play that movie, not the one appended.
  if (MovieStreamStart(player) >= 0)
    return fail(player, "the player already holds a movie (a 4-aligned sentinel followed by the signature); "
                        "give a player without one");

  TOutputFile out(options.Output);
  if (!out.Opened()) return fail(options.Output, "cannot write the program: " + out.Why());
  auto writeFail = [&]() {
    return fail(options.Output, "cannot write the program: " + (out.Why().empty() ? std::strerror(errno) : out.Why()));
  };
  if (!CopyFrom(player, 0, out, why)) return why.empty() ? writeFail() : fail(player, why);
  static const uint8_t zeros[4] = {};
  if (!out.Write(zeros, size_t((4 - out.Size() % 4) % 4))) return writeFail();
  const uint8_t sentinel[4] = {uint8_t(MovieSentinel()), uint8_t(MovieSentinel() >> 8), uint8_t(MovieSentinel() >> 16),
                               uint8_t(MovieSentinel() >> 24)};
  if (!out.Write(sentinel, 4)) return writeFail();
  const int64_t signatureAt = out.Size();
  if (!CopyFrom(options.Movie, movieStart, out, why)) return why.empty() ? writeFail() : fail(options.Movie, why);
  // DataSize is the size of the whole file that carries the movie.
  uint8_t size[8];
  for (int i = 0; i < 8; ++i) size[i] = uint8_t(uint64_t(out.Size()) >> (8 * i));
  if (!out.WriteAt(signatureAt + kDataSizeOffset, size, 8)) return writeFail();

  // What the program's player will find in its own file, checked before the
  // file takes its place: a program that does not give the movie back
  // leaves whatever stood there as it was.
  const std::string written = out.WrittenSoFar();
  if (written.empty()) return writeFail();
  const std::string packedInfo = PackableMovieInfo(written, why);
  if (packedInfo.empty() || !SameMovieInfo(movieInfo, packedInfo))
    return fail(options.Output, "the packed program does not give back the movie" +
                                    (why.empty() ? std::string() : ": " + why) + "; nothing is written");
  if (!out.Finish()) return writeFail();
  return 0;
}
