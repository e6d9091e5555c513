// tutorvane-tool pack: the program it writes is the player followed by the
// movie after a 4-aligned sentinel, and info reads the same movie from it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sys/stat.h>

#include "loader/UMovieTags.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tools/UPack.h"

using tvtest::ReadAll;
using tvtest::Tool;
using tvtest::ToolRun;

namespace {

// info's JSON with the carrying file's size and the places of packed data
// taken out; the places, in order, into 'places'.
QJsonValue Unplaced(const QJsonValue& v, std::vector<int64_t>& places) {
  if (v.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : v.toArray()) out.append(Unplaced(item, places));
    return out;
  }
  if (!v.isObject()) return v;
  QJsonObject out;
  const QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (it.key().startsWith("PosData")) places.push_back(it.value().toInteger());
    else if (it.key() != "DataSize") out.insert(it.key(), Unplaced(it.value(), places));
  }
  return out;
}

struct Info {
  QJsonObject json;
  std::vector<int64_t> places;
};

Info InfoOf(const std::string& file) {
  const ToolRun r = Tool({"info", file});
  EXPECT_EQ(r.code, 0) << r.err;
  Info info;
  info.json = Unplaced(QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object(), info.places).toObject();
  EXPECT_FALSE(info.json.isEmpty());
  return info;
}

// The packed program describes the same movie, its data moved by the offset
// of the stream in the program.
void ExpectSameMovie(const std::string& program, const std::string& movie, int64_t offset) {
  const Info p = InfoOf(program), m = InfoOf(movie);
  EXPECT_EQ(p.json, m.json);
  ASSERT_EQ(p.places.size(), m.places.size());
  for (size_t i = 0; i < p.places.size(); ++i)
    EXPECT_EQ(p.places[i], m.places[i] < 0 ? m.places[i] : m.places[i] + offset) << i;
}

std::vector<uint8_t> Word(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A stand-in for the player: size bytes of code, with words placed at offsets.
std::vector<uint8_t> FakePlayer(size_t size, const std::vector<std::pair<size_t, uint32_t>>& words = {}) {
  std::vector<uint8_t> b(size, 0x90);
  for (const auto& [at, v] : words) {
    const std::vector<uint8_t> w = Word(v);
    std::copy(w.begin(), w.end(), b.begin() + std::ptrdiff_t(at));
  }
  return b;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

TEST(ToolPack, TheProgramIsThePlayerThenTheMovieAndGivesItBack) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie);
  const std::string dir = movieFile.Dir();
  // Player sizes on and off the 4-byte grid; a sentinel at an odd offset
  // followed by a signature does not count, nor a sentinel alone.
  struct Case {
    const char* name;
    std::vector<uint8_t> player;
  };
  const Case cases[] = {
      {"aligned", FakePlayer(4096)},
      {"unaligned", FakePlayer(4097)},
      {"sentinel off the grid", FakePlayer(4099, {{1001, MovieSentinel()}, {2000, kMovieSignature}})},
      {"sentinel alone", FakePlayer(4098, {{1000, MovieSentinel()}})},
      {"signature before the sentinel", FakePlayer(4096, {{1000, kMovieSignature}, {2000, MovieSentinel()}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string player = dir + "/player", program = dir + "/tutorial";
    tvw::WriteBytes(player, c.player);
    const ToolRun r = Tool({"pack", movieFile.Path(), "-o", program, "--player", player});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");

    const std::string bytes = ReadAll(program);
    const size_t at = (c.player.size() + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), at + 4 + movie.size());
    EXPECT_EQ(bytes.substr(0, c.player.size()), std::string(c.player.begin(), c.player.end()));
    EXPECT_EQ(bytes.substr(c.player.size(), at - c.player.size()), std::string(at - c.player.size(), '\0'));
    EXPECT_EQ(bytes.substr(at, 4), ">->>");
    EXPECT_EQ(bytes.substr(at + 4, 20), std::string(movie.begin(), movie.begin() + 20));
    // The stream is the movie's, but for DataSize: the whole program's size.
    uint64_t dataSize = 0;
    for (int i = 7; i >= 0; --i) dataSize = dataSize << 8 | uint8_t(bytes[at + 4 + 20 + size_t(i)]);
    EXPECT_EQ(dataSize, bytes.size());
    EXPECT_EQ(bytes.substr(at + 4 + 28), std::string(movie.begin() + 28, movie.end()));

    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0111u) << "executable";
    ExpectSameMovie(program, movieFile.Path(), int64_t(at) + 4);

    // A packed program packs again: its movie is taken out of it.
    const ToolRun again = Tool({"pack", program, "-o", dir + "/again", "--player", player});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(ReadAll(dir + "/again"), bytes);
  }
}

TEST(ToolPack, TheRealPlayerBesideTheToolIsTakenByDefault) {
  tvtest::TempFile movieFile(tvw::SampleMovie().Finish());
  const std::string program = movieFile.Dir() + "/tutorial";
  const ToolRun r = Tool({"pack", movieFile.Path(), "-o", program});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string player = std::filesystem::path(TV_TOOL_PATH).parent_path() / "tutorvane";
  const std::string playerBytes = ReadAll(player);
  ASSERT_FALSE(playerBytes.empty());
  EXPECT_EQ(ReadAll(program).substr(0, playerBytes.size()), playerBytes);
  ExpectSameMovie(program, movieFile.Path(), int64_t((playerBytes.size() + 3) / 4 * 4 + 4));
}

TEST(ToolPack, RefusesWhatWouldNotPlay) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie);
  const std::string dir = movieFile.Dir();
  const std::string player = dir + "/player", held = dir + "/held";
  tvw::WriteBytes(player, FakePlayer(4096));
  // A player that already holds a movie: the sentinel and, later, the
  // signature both on the 4-byte grid, adjacent or not.
  tvw::WriteBytes(held, FakePlayer(4096, {{1000, MovieSentinel()}, {3000, kMovieSignature}}));
  tvtest::Bytes noSlides = tvtest::Header(0, 0);
  const std::vector<uint8_t> cutShort(movie.begin(), movie.end() - 10);
  tvw::WriteBytes(dir + "/noslides.udm", noSlides);
  tvw::WriteBytes(dir + "/cut.udm", cutShort);
  tvw::WriteBytes(dir + "/text.udm", {'h', 'e', 'l', 'l', 'o'});

  struct Case {
    std::string movie, player, named;
  };
  const Case cases[] = {
      {movieFile.Path(), held, held},
      {movieFile.Path(), dir + "/none", dir + "/none"},
      {dir + "/noslides.udm", player, dir + "/noslides.udm"},
      {dir + "/cut.udm", player, dir + "/cut.udm"},
      {dir + "/text.udm", player, dir + "/text.udm"},
      {dir + "/missing.udm", player, dir + "/missing.udm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie + " with " + c.player);
    const ToolRun r = Tool({"pack", c.movie, "-o", dir + "/out", "--player", c.player});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(Exists(dir + "/out"));
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find(".out."), std::string::npos) << "a partial file is left";
  }

  for (const auto& args : std::vector<std::vector<std::string>>{
           {"pack"}, {"pack", movieFile.Path()}, {"pack", movieFile.Path(), "-o"}, {"pack", movieFile.Path(), "-o", dir + "/out", "--player"},
           {"pack", movieFile.Path(), "-o", dir + "/out", "--bogus"}}) {
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Usage: tutorvane-tool pack"), std::string::npos) << r.err;
  }
}

TEST(ToolPack, InfoComparisonLeavesOutOnlyWhereDataLies) {
  const std::string a = R"({"movie":{"Width":8,"DataSize":100},"slides":[{"PosDataPacked":-1,"Kind":1}]})";
  EXPECT_TRUE(SameMovieInfo(a, R"({"movie":{"Width":8,"DataSize":900},"slides":[{"PosDataPacked":5000,"Kind":1}]})"));
  EXPECT_FALSE(SameMovieInfo(a, R"({"movie":{"Width":9,"DataSize":100},"slides":[{"PosDataPacked":-1,"Kind":1}]})"));
  EXPECT_FALSE(SameMovieInfo(a, R"({"movie":{"Width":8,"DataSize":100},"slides":[{"PosDataPacked":-1,"Kind":0}]})"));
  EXPECT_FALSE(SameMovieInfo(a, "not json"));
}
