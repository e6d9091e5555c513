// tutorvane-tool pack --web / --single-file / --scorm: what each package
// holds, read back as a web server, a browser and a learning platform would
// read it (the folder's files, the page's inline parts, the zip and its
// manifest), and how it refuses what it cannot pack.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "loader/UMovieTags.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tools/UWebPack.h"

using tvtest::ReadAll;
using tvtest::Tool;
using tvtest::ToolRun;
using tvtest::WriteText;

namespace fs = std::filesystem;

namespace {

// A web player folder of small stand-in files. Its texts hold what must
// not end up verbatim inside an inline script of the single page: script
// end tags, comment openings and the line separators JavaScript ends lines
// at.
struct FakeModule {
  std::string dir;
  std::map<std::string, std::string> files;  // relative name -> bytes, what a package must carry

  explicit FakeModule(const std::string& at) : dir(at) {
    fs::create_directories(dir + "/licences");
    files["index.html"] =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Player</title>\n"
        "<link rel=\"icon\" href=\"data:,\">\n<link rel=\"stylesheet\" href=\"player.css\">\n</head>\n<body>\n"
        "<canvas id=\"movie\"></canvas>\n<!-- tutorvane:hooks -->\n<script src=\"player.js\"></script>\n"
        "</body>\n</html>\n";
    files["player.js"] = "var end = '</script>'; var END = '</SCRIPT >'; /* <!-- <script> */ window.played = 1;\n";
    files["player.css"] = "body { background: #eee; } /* </style> */\n";
    files["scorm.js"] = "window.tutorvaneHooks = {};\n";
    files["tutorvane.js"] = std::string("var createTutorvane = function () { return \"</script><!--\\\" & \"; };\n") +
                            "// a line separator: \xe2\x80\xa8 and a paragraph separator: \xe2\x80\xa9\n";
    std::string wasm = std::string("\0asm\1\0\0\0", 8);
    for (int i = 0; i < 1000; ++i) wasm += char(i * 7);
    files["tutorvane.wasm"] = wasm;
    files["licences/README.txt"] = "What the module links: <Qt> & friends\n";
    files["licences/LGPL-3.0.txt"] = "GNU LESSER GENERAL PUBLIC LICENSE\n";
    for (const auto& [name, bytes] : files) WriteText(dir + "/" + name, bytes);
    // Beside the page in a web build, never part of a package.
    WriteText(dir + "/movie.udm", "the demo");
    WriteText(dir + "/.hidden", "x");
  }
  // The files of a package kind: the adapter only in a SCORM package.
  std::map<std::string, std::string> For(bool bScorm) const {
    std::map<std::string, std::string> out = files;
    if (!bScorm) out.erase("scorm.js");
    return out;
  }
};

// The regular files under a folder, by relative name.
std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = ReadAll(e.path().string());
  return out;
}

uint32_t Le(const std::string& s, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(s.at(at + size_t(i)));
  return v;
}

// A zip read as an unzipping program reads it: the end record, the central
// directory, each local header, the data inflated and checked against its
// CRC-32 and size. Entries in the order of the directory; an empty list
// with the fault in `why`.
struct ZipEntry {
  std::string name, data;
};
std::vector<ZipEntry> ReadZip(const std::string& zip, std::string& why) {
  std::vector<ZipEntry> out;
  if (zip.size() < 22 || Le(zip, zip.size() - 22, 4) != 0x06054b50) {
    why = "no end record at the end";
    return {};
  }
  const size_t end = zip.size() - 22;
  const uint32_t count = Le(zip, end + 10, 2), cdSize = Le(zip, end + 12, 4), cdAt = Le(zip, end + 16, 4);
  if (size_t(cdAt) + cdSize != end) {
    why = "the central directory does not end at the end record";
    return {};
  }
  size_t at = cdAt;
  for (uint32_t i = 0; i < count; ++i) {
    if (Le(zip, at, 4) != 0x02014b50) {
      why = "a central directory entry without its signature";
      return {};
    }
    const uint32_t method = Le(zip, at + 10, 2), crc = Le(zip, at + 16, 4), csize = Le(zip, at + 20, 4),
                   usize = Le(zip, at + 24, 4), nlen = Le(zip, at + 28, 2), xlen = Le(zip, at + 30, 2),
                   clen = Le(zip, at + 32, 2), local = Le(zip, at + 42, 4);
    ZipEntry e{zip.substr(at + 46, nlen), {}};
    at += 46 + nlen + xlen + clen;
    if (Le(zip, local, 4) != 0x04034b50 || zip.substr(local + 30, Le(zip, local + 26, 2)) != e.name ||
        Le(zip, local + 14, 4) != crc || Le(zip, local + 18, 4) != csize || Le(zip, local + 8, 2) != method) {
      why = e.name + ": the local header does not match the directory";
      return {};
    }
    const std::string body = zip.substr(local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2), csize);
    if (method == 0) {
      e.data = body;
    } else if (method == 8) {
      e.data.resize(usize);
      z_stream z{};
      inflateInit2(&z, -15);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
      z.avail_in = uInt(body.size());
      z.next_out = reinterpret_cast<Bytef*>(e.data.data());
      z.avail_out = uInt(e.data.size());
      const int rc = inflate(&z, Z_FINISH);
      const uLong total = z.total_out;
      inflateEnd(&z);
      if (rc != Z_STREAM_END || total != usize) {
        why = e.name + ": the deflated data does not inflate to its size";
        return {};
      }
    } else {
      why = e.name + ": method " + std::to_string(method);
      return {};
    }
    if (e.data.size() != usize ||
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()))) != crc) {
      why = e.name + ": size or CRC-32 does not match";
      return {};
    }
    out.push_back(std::move(e));
  }
  return out;
}

// A word for the shell, whatever it holds.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a tutorvane-tool (this build's, or a link to it elsewhere) with args
// of any text.
ToolRun RunToolAt(const std::string& tool, const std::vector<std::string>& args) {
  tvtest::TempDir io;
  std::string cmd = Quoted(tool);
  for (const std::string& a : args) cmd += " " + Quoted(a);
  cmd += " >" + io / "out" + " 2>" + io / "err";
  ToolRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(io / "out");
  r.err = ReadAll(io / "err");
  return r;
}
// The tool as installed somewhere else: a link to the same program under
// PREFIX/bin (a copy where a link cannot be made).
std::string InstallToolAt(const std::string& prefix) {
  fs::create_directories(prefix + "/bin");
  const std::string tool = prefix + "/bin/tutorvane-tool";
  if (::link(TV_TOOL_PATH, tool.c_str()) != 0) fs::copy_file(TV_TOOL_PATH, tool);
  return tool;
}

// The JavaScript string literal after `key: ` in the page, decoded (the
// tool writes JSON-compatible literals).
std::string JsStringAfter(const std::string& page, const std::string& key, bool& found) {
  const size_t at = page.find(key + ": \"");
  found = at != std::string::npos;
  if (!found) return std::string();
  const size_t start = at + key.size() + 2;
  size_t i = start + 1;
  while (i < page.size() && page[i] != '"') i += page[i] == '\\' ? 2 : 1;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString("[" + page.substr(start, i + 1 - start) + "]"));
  found = doc.isArray();
  return doc.array().at(0).toString().toStdString();
}

// The base64 text inside `key: bytes("...")`, decoded.
std::string BytesAfter(const std::string& page, const std::string& key, bool& found) {
  const std::string open = key + ": bytes(\"";
  const size_t at = page.find(open);
  found = at != std::string::npos;
  if (!found) return std::string();
  const size_t start = at + open.size();
  const size_t close = page.find('"', start);
  return QByteArray::fromBase64(QByteArray::fromStdString(page.substr(start, close - start))).toStdString();
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = 0; (at = hay.find(needle, at)) != std::string::npos; at += needle.size()) ++n;
  return n;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

}  // namespace

TEST(ToolWebPack, TheFolderHoldsThePageTheModuleTheLicencesAndTheMovie) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie);
  const std::string dir = movieFile.Dir();
  const FakeModule module(dir + "/module");

  const std::string out = dir + "/site";
  ToolRun r = Tool({"pack", movieFile.Path(), "--web", "-o", out, "--module", module.dir});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::map<std::string, std::string> expected = module.For(false);
  expected["movie.udm"] = std::string(movie.begin(), movie.end());
  std::map<std::string, std::string> got = FilesUnder(out);
  ASSERT_EQ(got.count(kWebPackMark), 1u);
  got.erase(kWebPackMark);
  EXPECT_EQ(got, expected);

  // Packing again into its own output replaces its files and leaves the
  // learner's (or the site's) others alone.
  WriteText(out + "/site-notes.txt", "kept");
  WriteText(out + "/player.js", "stale");
  r = Tool({"pack", movieFile.Path(), "--web", "-o", out, "--module", module.dir});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadAll(out + "/player.js"), module.files.at("player.js"));
  EXPECT_EQ(ReadAll(out + "/site-notes.txt"), "kept");

  // An empty folder is taken as it is.
  fs::create_directory(dir + "/empty");
  r = Tool({"pack", movieFile.Path(), "--web", "-o", dir + "/empty", "--module", module.dir});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadAll(dir + "/empty/movie.udm"), expected["movie.udm"]);
}

TEST(ToolWebPack, AFolderOfOtherFilesOrALinkInsideIsNeverWrittenOver) {
  tvtest::TempFile movieFile(tvw::SampleMovie().Finish());
  const std::string dir = movieFile.Dir();
  const FakeModule module(dir + "/module");

  // Somebody's folder: refused, not a byte changed.
  fs::create_directory(dir + "/theirs");
  WriteText(dir + "/theirs/index.html", "their page");
  // An earlier output whose licences/ was turned into a link out of it.
  fs::create_directory(dir + "/outside");
  ASSERT_EQ(Tool({"pack", movieFile.Path(), "--web", "-o", dir + "/linked", "--module", module.dir}).code, 0);
  fs::remove_all(dir + "/linked/licences");
  fs::create_directory_symlink(dir + "/outside", dir + "/linked/licences");
  // A file where the folder should be.
  WriteText(dir + "/afile", "a file");

  struct Case {
    std::string out, named, why;
  };
  const Case cases[] = {
      {dir + "/theirs", dir + "/theirs", "holds other files"},
      {dir + "/linked", dir + "/linked/licences", "not a folder"},
      {dir + "/afile", dir + "/afile", "not a folder"},
      {dir + "/missing/site", dir + "/missing/site", "cannot make the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun r = Tool({"pack", movieFile.Path(), "--web", "-o", c.out, "--module", module.dir});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.named + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(FilesUnder(dir + "/theirs"), (std::map<std::string, std::string>{{"index.html", "their page"}}));
  EXPECT_TRUE(fs::is_empty(dir + "/outside"));
  EXPECT_EQ(ReadAll(dir + "/afile"), "a file");
  EXPECT_FALSE(fs::exists(dir + "/missing"));
}

TEST(ToolWebPack, AMovieInsideAProgramIsPackedAsAMovieOfItsOwn) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie);
  const std::string dir = movieFile.Dir();
  const FakeModule module(dir + "/module");
  // A program: some bytes of player, the sentinel, the movie with DataSize
  // counting the whole program.
  tvw::WriteBytes(dir + "/player", std::vector<uint8_t>(4097, 0x90));
  ASSERT_EQ(Tool({"pack", movieFile.Path(), "-o", dir + "/program", "--player", dir + "/player"}).code, 0);

  const ToolRun r = Tool({"pack", dir + "/program", "--web", "-o", dir + "/site", "--module", module.dir});
  ASSERT_EQ(r.code, 0) << r.err;
  // The stream taken out, its DataSize its own length again: the movie as
  // it was before it went into the program.
  EXPECT_EQ(ReadAll(dir + "/site/movie.udm"), std::string(movie.begin(), movie.end()));
}

TEST(ToolWebPack, TheSingleFileHoldsEverythingAndReferencesNothing) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie, "lesson one.udm");
  const std::string dir = movieFile.Dir();
  const FakeModule module(dir + "/module");
  const std::string out = dir + "/lesson.html";
  const ToolRun r = Tool({"pack", movieFile.Path(), "--web", "--single-file", "-o", out, "--module", module.dir});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = ReadAll(out);
  const std::string lower = Lower(page);

  // No address but data: the page loads nothing from beside it.
  for (const char* attr : {"src=", "href="}) {
    SCOPED_TRACE(attr);
    for (size_t at = 0; (at = lower.find(attr, at)) != std::string::npos; at += 4)
      EXPECT_EQ(page.substr(at + std::strlen(attr), 6), "\"data:") << page.substr(at, 60);
  }
  // Two script elements (the embedded parts, player.js) and one style
  // element, each ended by its own end tag only: no inlined text holds an
  // end tag that would close one early.
  EXPECT_EQ(Count(lower, "</script"), 2u);
  EXPECT_EQ(Count(lower, "</style"), 1u);
  // Inside scripts there is no comment opening (it changes where the HTML
  // parser looks for the end tag) and no line separator in a literal.
  const size_t scriptsFrom = lower.find("<script"), scriptsTo = lower.rfind("</script");
  EXPECT_EQ(page.substr(scriptsFrom, scriptsTo - scriptsFrom).find("<!--"), std::string::npos);
  EXPECT_EQ(page.find("\xe2\x80\xa8"), std::string::npos);

  // The embedded parts, decoded, are the module, the wasm and the movie.
  bool found = false;
  EXPECT_EQ(JsStringAfter(page, "module", found), module.files.at("tutorvane.js"));
  EXPECT_TRUE(found);
  EXPECT_EQ(BytesAfter(page, "wasm", found), module.files.at("tutorvane.wasm"));
  EXPECT_TRUE(found);
  EXPECT_EQ(BytesAfter(page, "movie", found), std::string(movie.begin(), movie.end()));
  EXPECT_TRUE(found);
  EXPECT_EQ(JsStringAfter(page, "movieName", found), "lesson one.udm");
  EXPECT_TRUE(found);
  // They come before the page's script, which reads them.
  EXPECT_LT(page.find("window.tutorvaneEmbedded"), page.find("window.played"));
  // The page's own script and style sheet, inline, their text kept.
  EXPECT_NE(page.find("var end = '<\\/script>'; var END = '<\\/SCRIPT >'; /* <\\!-- <script> */ window.played = 1;"),
            std::string::npos);
  EXPECT_NE(page.find("<style>\nbody { background: #eee; } /* <\\/style> */"), std::string::npos);
  // The notices come along, as inert text.
  EXPECT_NE(page.find("<template id=\"tutorvane-licences\">"), std::string::npos);
  EXPECT_NE(page.find("What the module links: &lt;Qt&gt; &amp; friends"), std::string::npos);
  EXPECT_NE(page.find("data-file=\"licences/LGPL-3.0.txt\""), std::string::npos);
}

TEST(ToolWebPack, TheScormPackageIsAZipWithItsManifestAndTheHookedPage) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie, "Lesson 2.final.udm");
  const std::string dir = movieFile.Dir();
  const FakeModule module(dir + "/module");

  struct Case {
    const char* edition;
    std::string title;      // given with --title, or none
    std::string shown;      // what the manifest's titles must read
    const char* version;    // schemaversion
    const char* typeAttr;   // the SCO's type attribute, in the namespace adlcp
    const char* xmlns;
    const char* adlcp;
  };
  const Case cases[] = {
      {"1.2", "Tom & Jerry's <first> \"lesson\" \xc3\xa9t\xc3\xa9",
       "Tom & Jerry's <first> \"lesson\" \xc3\xa9t\xc3\xa9",
       "1.2", "scormtype", "http://www.imsproject.org/xsd/imscp_rootv1p1p2",
       "http://www.adlnet.org/xsd/adlcp_rootv1p2"},
      {"2004", "", "Lesson 2.final", "2004 4th Edition", "scormType", "http://www.imsglobal.org/xsd/imscp_v1p1",
       "http://www.adlnet.org/xsd/adlcp_v1p3"},
      // Bytes that are not UTF-8 and a control character: still a
      // well-formed manifest.
      {"2004", std::string("bad \xff byte\x01"), "bad \xef\xbf\xbd byte ", "2004 4th Edition", "scormType",
       "http://www.imsglobal.org/xsd/imscp_v1p1", "http://www.adlnet.org/xsd/adlcp_v1p3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edition) + " " + c.title);
    const std::string out = dir + "/package.zip";
    std::vector<std::string> args = {"pack", movieFile.Path(), "--scorm", c.edition, "-o", out, "--module", module.dir};
    if (!c.title.empty()) args.insert(args.end(), {"--title", c.title});
    const ToolRun r = RunToolAt(TV_TOOL_PATH, args);
    ASSERT_EQ(r.code, 0) << r.err;

    std::string why;
    const std::vector<ZipEntry> entries = ReadZip(ReadAll(out), why);
    ASSERT_FALSE(entries.empty()) << why;
    EXPECT_EQ(entries[0].name, "imsmanifest.xml") << "the manifest at the root";
    std::map<std::string, std::string> got;
    for (const ZipEntry& e : entries) got[e.name] = e.data;
    ASSERT_EQ(got.size(), entries.size()) << "a name twice";
    std::map<std::string, std::string> expected = module.For(true);
    const std::string hook = std::string("<script src=\"scorm.js\" data-scorm=\"") + c.edition + "\"></script>";
    std::string& index = expected["index.html"];
    index.replace(index.find("<!-- tutorvane:hooks -->"), std::strlen("<!-- tutorvane:hooks -->"), hook);
    expected["movie.udm"] = std::string(movie.begin(), movie.end());
    expected["imsmanifest.xml"] = got["imsmanifest.xml"];
    EXPECT_EQ(got, expected);

    // The manifest, read as XML: its schema, its titles, one SCO that
    // starts at index.html and lists every file of the package.
    QXmlStreamReader xml(QByteArray::fromStdString(got["imsmanifest.xml"]));
    std::vector<std::string> titles, listed, scos;
    std::string version, ns;
    int organizations = 0, items = 0, resources = 0;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      const QString name = xml.name().toString();
      if (name == "manifest") ns = xml.namespaceUri().toString().toStdString();
      else if (name == "schemaversion") version = xml.readElementText().toStdString();
      else if (name == "title") titles.push_back(xml.readElementText().toStdString());
      else if (name == "organization") ++organizations;
      else if (name == "item") ++items;
      else if (name == "file") listed.push_back(xml.attributes().value("href").toString().toStdString());
      else if (name == "resource") {
        ++resources;
        scos.push_back(xml.attributes().value(c.adlcp, c.typeAttr).toString().toStdString() + " " +
                       xml.attributes().value("href").toString().toStdString());
      }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << got["imsmanifest.xml"];
    EXPECT_EQ(ns, c.xmlns);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(titles, (std::vector<std::string>{c.shown, c.shown}));
    EXPECT_EQ(organizations, 1);
    EXPECT_EQ(items, 1);
    EXPECT_EQ(resources, 1);
    EXPECT_EQ(scos, std::vector<std::string>{"sco index.html"});
    std::vector<std::string> names;
    for (const auto& [name, data] : got)
      if (name != "imsmanifest.xml") names.push_back(name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);
  }
}

TEST(ToolWebPack, TheModuleIsFoundBesideTheToolInstalledOrInTheBuildTree) {
  EXPECT_EQ(WebModulePlaces("/opt/tv/bin"),
            (std::vector<std::string>{"/opt/tv/bin/web", "/opt/tv/bin/../share/tutorvane/web", "/opt/tv/bin/../web/page"}));
  tvtest::TempFile movieFile(tvw::SampleMovie().Finish());
  const std::string dir = movieFile.Dir();
  const std::string tool = InstallToolAt(dir + "/prefix");

  // Nowhere: one line that says where it looked and what builds one.
  ToolRun r = RunToolAt(tool, {"pack", movieFile.Path(), "--web", "-o", dir + "/site"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  for (const std::string& place : WebModulePlaces(dir + "/prefix/bin"))
    EXPECT_NE(r.err.find(place), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("make web"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/site"));

  // Each place alone is found; beside the tool comes before the installed one.
  struct Case {
    std::vector<std::string> modules;  // relative to the prefix
    std::string used;
  };
  const Case cases[] = {
      {{"share/tutorvane/web"}, "share/tutorvane/web"},
      {{"web/page"}, "web/page"},
      {{"bin/web", "share/tutorvane/web"}, "bin/web"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    for (const std::string& m : c.modules) {
      const FakeModule module(dir + "/prefix/" + m);
      WriteText(module.dir + "/player.js", "// from " + m + "\n");
    }
    fs::remove_all(dir + "/site");
    r = RunToolAt(tool, {"pack", movieFile.Path(), "--web", "-o", dir + "/site"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(dir + "/site/player.js"), "// from " + c.used + "\n");
    for (const std::string& m : c.modules) fs::remove_all(dir + "/prefix/" + m);
  }
}

TEST(ToolWebPack, RefusesWhatItCannotPack) {
  const std::vector<uint8_t> movie = tvw::SampleMovie().Finish();
  tvtest::TempFile movieFile(movie);
  const std::string dir = movieFile.Dir();
  const FakeModule module(dir + "/module");
  tvw::WriteBytes(dir + "/cut.udm", std::vector<uint8_t>(movie.begin(), movie.end() - 10));
  WriteText(dir + "/text.udm", "hello");
  // Web player folders that lack a part.
  const FakeModule noWasm(dir + "/no-wasm");
  fs::remove(noWasm.dir + "/tutorvane.wasm");
  const FakeModule noAdapter(dir + "/no-adapter");
  fs::remove(noAdapter.dir + "/scorm.js");
  const FakeModule noLicences(dir + "/no-licences");
  fs::remove_all(noLicences.dir + "/licences");
  const FakeModule noHooks(dir + "/no-hooks");
  WriteText(noHooks.dir + "/index.html", "<html><body><script src=\"player.js\"></script></body></html>\n");
  fs::create_directory(dir + "/a-folder.zip");

  struct Case {
    std::vector<std::string> args;
    std::string named, why;
  };
  const std::string m = movieFile.Path(), zip = dir + "/out.zip";
  const Case cases[] = {
      {{"pack", dir + "/cut.udm", "--web", "-o", dir + "/site", "--module", module.dir}, dir + "/cut.udm",
       "ends inside the movie's data"},
      {{"pack", dir + "/text.udm", "--scorm", "1.2", "-o", zip, "--module", module.dir}, dir + "/text.udm",
       "cannot be packed"},
      {{"pack", dir + "/missing.udm", "--web", "--single-file", "-o", dir + "/a.html", "--module", module.dir},
       dir + "/missing.udm", "cannot be packed"},
      {{"pack", m, "--web", "-o", dir + "/site", "--module", noWasm.dir}, noWasm.dir, "lacks tutorvane.wasm"},
      {{"pack", m, "--scorm", "2004", "-o", zip, "--module", noAdapter.dir}, noAdapter.dir, "lacks scorm.js"},
      {{"pack", m, "--web", "-o", dir + "/site", "--module", noLicences.dir}, noLicences.dir, "lacks licences/"},
      {{"pack", m, "--scorm", "1.2", "-o", zip, "--module", noHooks.dir}, noHooks.dir + "/index.html",
       "<!-- tutorvane:hooks -->"},
      {{"pack", m, "--web", "-o", dir + "/site", "--module", dir + "/nowhere"}, dir + "/nowhere", "not a folder"},
      {{"pack", m, "--scorm", "2004", "-o", dir + "/no/such/dir/p.zip", "--module", module.dir},
       dir + "/no/such/dir/p.zip", "cannot write the package"},
      {{"pack", m, "--scorm", "2004", "-o", dir + "/a-folder.zip", "--module", module.dir}, dir + "/a-folder.zip",
       "cannot write the package"},
      {{"pack", m, "--web", "--single-file", "-o", dir + "/no/such/dir/a.html", "--module", module.dir},
       dir + "/no/such/dir/a.html", "cannot write the page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[c.args.size() - 1]);
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("tutorvane-tool: " + c.named + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/site"));
    EXPECT_FALSE(fs::exists(zip));
  }
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".out.zip."), std::string::npos) << "a partial file is left";

  struct Usage {
    std::vector<std::string> args;
    std::string why;
  };
  const Usage usages[] = {
      {{"pack", m, "--scorm", "2003", "-o", zip}, "--scorm needs '1.2' or '2004'"},
      {{"pack", m, "--scorm"}, "--scorm needs '1.2' or '2004'"},
      {{"pack", m, "--web", "-o", dir + "/site", "--zip"}, "unknown option '--zip'"},
      {{"pack", m, "--single-file", "-o", dir + "/a.html"}, "--single-file goes with --web"},
      {{"pack", m, "--web", "--scorm", "1.2", "-o", zip}, "--web and --scorm cannot be given together"},
      {{"pack", m, "--web", "-o", dir + "/site", "--title", "T"}, "--title goes with --scorm"},
      {{"pack", m, "-o", dir + "/program", "--module", module.dir}, "--module goes with --web or --scorm"},
      {{"pack", m, "--scorm", "1.2", "-o", zip, "--player", dir + "/p"}, "does not go with --web or --scorm"},
      {{"pack", m, "--scorm", "1.2"}, "needs -o FILE.zip"},
      {{"pack", m, "--web", "--single-file"}, "needs -o FILE.html"},
      {{"pack", m, "--web"}, "needs -o FOLDER"},
      {{"pack", m, "--scorm", "1.2", "-o", zip, "--title"}, "--title needs a TEXT"},
      {{"pack", m, "--web", "-o", dir + "/site", "--module"}, "--module needs a DIR"},
  };
  for (const Usage& u : usages) {
    SCOPED_TRACE(u.why);
    const ToolRun r = Tool(u.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(u.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: tutorvane-tool pack"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(zip));
  }
}

TEST(ToolWebPack, XmlTextAndTitles) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
      {"tab\tnew\nline\x02", "tab\tnew\nline "},
      {"\xc3(", "\xef\xbf\xbd("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EscapeXml(c.in), c.out);
  }
  EXPECT_EQ(DefaultPackTitle("/a/b/My lesson.v2.udm"), "My lesson.v2");
  EXPECT_EQ(DefaultPackTitle("lesson"), "lesson");
  EXPECT_EQ(DefaultPackTitle("dir.d/.hidden"), ".hidden");
}
