// tutorvane-tool build and extract, run as separate programs: every movie the
// project has, taken apart and built again, is the same movie with the same
// pictures and sounds; a broken source names its fault and writes nothing;
// sounds are kept as they are or converted.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <set>

#include "common/UInflate.h"
#include "media/UMovieObjSound.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"
#include "tools/UMediaFiles.h"
#include "tools/UMovieInfo.h"
#include "tools/USampleMovies.h"
#include "tools/USourceNames.h"

namespace fs = std::filesystem;
using tvtest::Tool;
using tvtest::ToolRun;

namespace {

using tvtest::TempDir;
using tvtest::WriteText;

// The info of a movie without what packing changes: the loader's state, the
// sizes and positions of packed data, the file size and where blocks are held.
QJsonValue WithoutPacking(const QJsonValue& v) {
  if (v.isArray()) {
    QJsonArray out;
    for (const QJsonValue& e : v.toArray()) out.append(WithoutPacking(e));
    return out;
  }
  if (!v.isObject()) return v;
  QJsonObject out;
  const QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString k = it.key();
    if (k == "state" || k == "DataSize" || k == "DataInMemory" || k.startsWith("Size") || k.startsWith("Pos")) continue;
    out[k] = WithoutPacking(it.value());
  }
  return out;
}

QJsonObject Info(const std::string& movie) {
  const ToolRun r = Tool({"info", movie});
  EXPECT_EQ(r.code, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Two extracted folders hold the same files: the same JSON, pictures of the
// same pixels and every other file byte for byte.
void ExpectSameSource(const std::string& a, const std::string& b) {
  ASSERT_EQ(FilesIn(a), FilesIn(b));
  for (const std::string& name : FilesIn(a)) {
    SCOPED_TRACE(name);
    if (name.ends_with(".png")) {
      const QImage ia = QImage(QString::fromStdString(a + "/" + name)).convertToFormat(QImage::Format_ARGB32);
      const QImage ib = QImage(QString::fromStdString(b + "/" + name)).convertToFormat(QImage::Format_ARGB32);
      EXPECT_FALSE(ia.isNull());
      EXPECT_TRUE(ia == ib);
    } else {
      EXPECT_EQ(tvtest::ReadAll(a + "/" + name), tvtest::ReadAll(b + "/" + name));
    }
  }
}

// extract, build, and compare: the same info (packing aside), and taking the
// new movie apart gives the same source again, pixel for pixel and sample
// for sample. Extract writes nothing but its folder.
void ExpectRoundTrip(const std::string& movie, const TempDir& t) {
  ToolRun r = Tool({"extract", movie, "-o", t / "src"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = Tool({"build", t / "src/movie.json", "-o", t / "again.udm"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const QJsonObject before = Info(movie), after = Info(t / "again.udm");
  EXPECT_EQ(WithoutPacking(before), WithoutPacking(after))
      << QJsonDocument(WithoutPacking(before).toObject()).toJson().toStdString() << "\n----\n"
      << QJsonDocument(WithoutPacking(after).toObject()).toJson().toStdString();
  EXPECT_EQ(after["state"].toString(), "MLS_HeaderOfContainerExpected");
  r = Tool({"extract", t / "again.udm", "-o", t / "src2"});
  ASSERT_EQ(r.code, 0) << r.err;
  ExpectSameSource(t / "src", t / "src2");
}

tvw::Bytes Le16Samples(const std::vector<int16_t>& s) {
  tvw::Bytes b;
  for (int16_t v : s) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return b;
}

// A movie with what PNG and WAV cannot hold and every corner of the records:
// pictures without pixels or of negative size, damaged and short blocks,
// transparent pixels with colour, sounds of three channels and of odd length,
// early messages, a slide of kind 2, box strips of a button's own, scope
// masters, teletype lines without marks. One slide is assembled byte by byte.
tvw::Bytes CornerMovie() {
  using namespace tvw;
  WHeader h;
  h.Version = 0;
  h.Width = 40, h.Height = 30;
  h.ColorBk = 0x01020304;  // a value beyond 24 bits is kept
  h.ScoringType = 1;
  h.Weights = true;
  h.ScoringWeightSuccess = -5;
  h.SlidesTotal = 9;
  TMovieWriter mw(h);
  mw.AddScoringTexts(std::nullopt);
  WSkin skin;
  skin.PanelViewKind = PSV_Above;
  skin.PanelSize = -7;
  skin.ImageBk = WPicture{16, 4, {}};  // no pixels
  WSkinItem button;
  button.Code = PST_Button;
  button.Kind = 9;                                                      // a command the panel does not know
  button.ImageUp = SolidPicture(3, 3, 0x00FFFFFF);                      // transparent white
  button.ImageOver = WPicture{-3, 5, PackedSolid32(3, 5, 0xFF00FF00)};  // a negative width: no pixels
  button.ImageDown = SolidPicture(3, 3, 0x80102030);
  skin.Items.push_back(button);
  WSkinItem hint;
  hint.Code = PST_Hint;
  hint.Left = -4;
  hint.Image = SolidPicture(5, 2, 0xFFABCDEF);
  skin.Items.push_back(hint);
  WSkinItem logo;
  logo.Code = PST_Logo;
  logo.Image = SolidPicture(2, 2, 0xFF000000);
  skin.Items.push_back(logo);
  WInfoDlg dlg;
  dlg.Image = WPicture{0, 0, {}};
  dlg.URL = std::make_pair(std::string(), WRect{1, 2, 3, 4});
  skin.InfoDlg = dlg;
  mw.AddSkin(skin);
  // A cursor with colour under full transparency, and a box strip.
  Bytes cursorPx = SolidPixels32(2, 2, 0x00123456);
  cursorPx[3] = 0xFF;
  mw.AddCursors({WCursor{2, 2, 1, 1, Pack(cursorPx)}});
  mw.AddChkRadImages({WChkRadImage{16, 2, PackedSolid32(16, 2, 0xFF445566)}});

  WObject damaged;
  damaged.Code = MOT_Note, damaged.Handle = 3, damaged.Width = 4, damaged.Height = 4, damaged.CountFrames = 5;
  damaged.Image = {1, 2, 3, 4, 5};  // not a zlib block
  WObject shortBlock = damaged;
  shortBlock.Handle = 4;
  shortBlock.Image = PackedSolid32(4, 3, 0xFF0000FF);  // a row short
  mw.AddObjectsFore({damaged, shortBlock});
  WObject teletype;
  teletype.Code = MOT_Teletype, teletype.Handle = 7, teletype.ColorBk = 0xFFEEDD;
  teletype.ListYsOfLines = {3, 9, 12};
  teletype.ListXsOfMarksOnLines = {{1, 2}, {}, {-5}};
  WObject foreMessage;
  foreMessage.Code = MOT_SuccessMessage, foreMessage.Handle = 8;
  foreMessage.Event = WEvent{true, MEA_Close, 0, ""};
  mw.AddObjectsBack({teletype, foreMessage});

  WSlide kind2;
  kind2.Kind = 2;
  kind2.CountFrames = -3;
  kind2.Event = WEvent{true, MEA_GoToSlide, 5, ""};
  kind2.CursorIndex = 0;
  kind2.CursorPosX = -2;
  kind2.MouseClickType = 200;
  mw.AddSlide(kind2);

  WSlide s;
  s.Kind = MSK_PackedImage;
  Bytes slidePx = SolidPixels24(40, 30, 0x112233);
  slidePx[5] = 0x99;
  s.Image = Pack(slidePx);
  s.CountFrames = 50;
  s.Event = WEvent{false, MEA_OpenURL, 0, "https://example.org/?a=\"b\""};
  s.CursorIndex = 3;
  s.CursorPath = {{1, 2}, {300, -1}};
  WObject click;
  click.Code = MOT_ClickArea, click.Handle = 1;
  click.Left = -10, click.Width = 5, click.Height = 5, click.CountFrames = 10;
  click.HandleSuccessMessage = 2, click.HandlesErrorMessages = {99, 2}, click.Weight = -1, click.MouseButton = 2;
  click.ClickCount = 0;
  WObject early;
  early.Code = MOT_ErrorMessage, early.Handle = 2, early.CountFrames = 1, early.HandleStopObject = 1;
  early.Event = WEvent{true, MEA_Empty, 0, ""};
  WObject threeChannels;
  threeChannels.Code = MOT_Sound, threeChannels.Handle = 5, threeChannels.CountFrames = 4;
  threeChannels.NumChannels = 3, threeChannels.BitsPerSample = 24;
  threeChannels.Data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  WObject oddMono;
  oddMono.Code = MOT_Sound, oddMono.Handle = 6, oddMono.CountFrames = 4;
  oddMono.NumChannels = 1, oddMono.BitsPerSample = 8;
  oddMono.Data = {0x80, 0x90, 0x70};
  WObject ownStrip;
  ownStrip.Code = MOT_QuizButton, ownStrip.Handle = 9;
  ownStrip.Width = 2, ownStrip.Height = 2, ownStrip.CountFrames = 9;
  ownStrip.Image = PackedSolid32(2, 2, 0xFF0000FF);
  ownStrip.OwnChkRadImage = true, ownStrip.ChkRadImageWidth = 8, ownStrip.ChkRadImageHeight = 1;
  ownStrip.ChkRadImage = PackedSolid32(8, 1, 0x7F00FF00);
  ownStrip.HandlesConnectionPartners = {10};
  ownStrip.QuizType = 3;
  WObject answer;
  answer.Code = MOT_QuizAnswer, answer.Handle = 10, answer.HandleMasterObject = 9, answer.Correct = true;
  answer.ChkRadImageLocations = {{0, -1}, {-32768, 5}};
  WObject textArea;
  textArea.Code = MOT_QuizTextArea, textArea.Handle = 11, textArea.Texts = {"", "zwei", "drei ünd"};
  WObject spikes;
  spikes.Code = MOT_Shape, spikes.Handle = 12, spikes.FigureForm = MFF_DoubleArrow;
  spikes.Border = {{1, 1}, {-2, 3}};
  spikes.Spikes = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
  spikes.OutlineVisible = true, spikes.ThicknessOutline = -2, spikes.TransparencyBk = 255;
  WObject noBorder;
  noBorder.Code = MOT_Shape, noBorder.Handle = 13, noBorder.FigureForm = MFF_Polygon;
  WObject pointer;
  pointer.Code = MOT_MouseCursorInfo, pointer.Handle = 14, pointer.FrameFirst = 7, pointer.CountFrames = 20;
  pointer.CountFramesWait = 3, pointer.CountFramesEffect = 2;
  WObject twin = click;  // a second object with the same handle
  twin.Left = 30;
  s.Objects = {click, early, threeChannels, oddMono, ownStrip, answer, textArea, spikes, noBorder, pointer, twin};
  s.ScopeMasters = {{2, 1}, {0, 2}};
  mw.AddSlide(s);

  // A slide container written byte by byte: a cut picture block, a rollover
  // and its popup, and a hyperlink without a picture.
  TByteWriter b;
  b.U8(MSK_PackedImage);
  b.I32(3);
  b.U8(0x78), b.U8(0x9C), b.U8(0x01);  // a cut zlib block
  b.U8(0), b.U8(MEA_Empty);            // event: late, empty
  b.I32(12);                           // frames
  b.I16(kNoCursorIndex);               // no cursor
  b.U16(MOT_Rollover), b.U32(21);      // rollover
  b.U16(1), b.I16(0), b.I16(0), b.I16(6), b.I16(6), b.I32(0), b.I32(12);
  b.U32(22);
  b.U16(MOT_Popup), b.U32(22);  // popup
  b.U16(2), b.I16(1), b.I16(1), b.I16(2), b.I16(1), b.I32(2), b.I32(3);
  const Bytes popupImage = PackedSolid32(2, 1, 0xFFFFFF00);
  b.I32(int32_t(popupImage.size()));
  b.Append(popupImage);
  b.U32(21);
  b.U16(MOT_Hyperlink), b.U32(23);  // hyperlink without a picture
  b.U16(3), b.I16(0), b.I16(0), b.I16(0), b.I16(0), b.I32(0), b.I32(1);
  b.I32(0);
  b.Text("mailto:someone@example.org");
  b.U16(MOT_EndOfList);
  b.I32(0);  // no scope masters
  mw.AddRawContainer(MTC_Slide, b.Data());
  return mw.Finish();
}

}  // namespace

TEST(ToolAuthor, EveryMovieOfTheProjectComesBackFromItsSource) {
  const tvw::Bytes swf = [] {
    std::string s = tvtest::ReadAll(tvtest::SwfPath("freehep_scene_320x240.swf"));
    return tvw::Bytes(s.begin(), s.end());
  }();
  const std::vector<std::pair<const char*, tvw::Bytes>> movies = {
      {"sample", tvw::SampleMovie().Finish()},
      {"still", tvw::StillMovie().Finish()},
      {"clip", tvw::ClipMovie(swf).Finish()},
      {"sound left in the file", tvw::SoundMovie(1).Finish()},
      {"large", tvw::LargeMovie().Finish()},
      {"click answer", tvw::ClickAnswerMovie().Finish()},
      {"keys", tvw::KeysMovie().Finish()},
      {"corners", CornerMovie()},
      {"appended to a program", tvw::AppendToExecutable(tvw::Bytes(1001, 0x3E), tvw::SampleMovie())},
  };
  for (const auto& [name, bytes] : movies) {
    SCOPED_TRACE(name);
    const TempDir t;
    tvw::WriteBytes(t / "movie.udm", bytes);
    ExpectRoundTrip(t / "movie.udm", t);
    // Nothing beside the folders and movies of this test.
    EXPECT_EQ(FilesIn(t.Path()), (std::set<std::string>{"movie.udm", "src", "again.udm", "src2"}));
  }
  SCOPED_TRACE("demo");
  const TempDir t;
  ExpectRoundTrip(TV_DEMO_MOVIE, t);
  // A movie our writer made comes back byte for byte where the player keeps
  // every value of its records, as it does for the demo's.
  EXPECT_TRUE(tvtest::ReadAll(TV_DEMO_MOVIE) == tvtest::ReadAll(t / "again.udm"));
}

// What extract writes is what the player holds: the pixels of a cursor with
// colour under transparent pixels, a slide's pixels, raw blocks byte for
// byte, odd sounds raw with their channels and bits.
TEST(ToolAuthor, ExtractKeepsWhatPngAndWavCannotHoldAsRawBlocks) {
  const TempDir t;
  tvw::WriteBytes(t / "movie.udm", CornerMovie());
  ToolRun r = Tool({"extract", t / "movie.udm", "-o", t / "src"});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject src =
      QJsonDocument::fromJson(QByteArray::fromStdString(tvtest::ReadAll(t / "src/movie.json"))).object();

  const QImage cursor = QImage(QString::fromStdString(t / "src/cursor00.png")).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(cursor.size(), QSize(2, 2));
  EXPECT_EQ(cursor.pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(cursor.pixel(1, 0), 0x00123456u) << "colour under a transparent pixel is kept";
  const QImage slide = QImage(QString::fromStdString(t / "src/slide001.png"));
  EXPECT_EQ(slide.pixel(1, 0), 0xFF992233u);
  EXPECT_EQ(slide.pixel(2, 0), 0xFF112233u);

  const QJsonArray fore = src["fore"].toArray();
  EXPECT_EQ(fore[0].toObject()["image"].toObject()["raw"].toString(), "fore-object000.bin");
  EXPECT_EQ(tvtest::ReadAll(t / "src/fore-object000.bin"), std::string("\1\2\3\4\5"));
  EXPECT_EQ(fore[1].toObject()["image"].toObject()["raw"].toString(), "fore-object001.bin");
  const QJsonArray objects = src["slides"][1]["objects"].toArray();
  const QJsonObject three = objects[2].toObject()["sound"].toObject();
  EXPECT_EQ(three["channels"].toInt(), 3);
  EXPECT_EQ(three["bits"].toInt(), 24);
  EXPECT_EQ(tvtest::ReadAll(t / "src/" + three["raw"].toString().toStdString()).size(), 9u);
  EXPECT_EQ(objects[3].toObject()["sound"].toString(), "slide001-object003.wav");
  EXPECT_EQ(src["slides"][2]["image"].toObject()["raw"].toString(), "slide002.bin");
  EXPECT_EQ(src["slides"][0]["kind"].toInt(), 2);
  EXPECT_EQ(src["movie"]["background"].toString(), "#01020304");
  EXPECT_EQ(src["skin"]["background"].toObject(), (QJsonObject{{"width", 16}, {"height", 4}}));
  // The pointer's frames are the record's, not the ones the loader stretched.
  EXPECT_EQ(objects[9].toObject()["frames"].toArray(), (QJsonArray{7, 20}));
  // Every handle written out.
  for (const QJsonValue& o : objects) EXPECT_TRUE(o.toObject().contains("handle"));

  // A file that is no movie: one line, exit 1, and the folder is not made.
  WriteText(t / "text.udm", "hello");
  r = Tool({"extract", t / "text.udm", "-o", t / "none"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not a movie"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t / "none"));
}

TEST(ToolAuthor, ABrokenSourceNamesItsJsonPathAndWritesNothing) {
  const TempDir t;
  QImage small(10, 10, QImage::Format_ARGB32);
  small.fill(0xFF00FF00);
  std::string why;
  ASSERT_TRUE(tvsrc::WritePngFile(small, t / "small.png", why));
  WriteText(t / "not-a-sound.wav", "plain text");
  const std::string head = R"({"movie": {"width": 64, "height": 48}, )";
  struct Case {
    const char* what;
    std::string json;
    const char* message;  // after "SOURCE: "
  };
  const Case cases[] = {
      {"missing file", head + R"("slides": [{"image": "nope.png"}]})", "slides[0].image: cannot read nope.png: "},
      {"wrong type", R"({"movie": {"width": "64", "height": 48}})", "movie.width: must be a whole number, not a text"},
      {"unknown field", head + R"("slides": [{"objects": [{"kind": "note", "colour": "#FFFFFF"}]}]})",
       "slides[0].objects[0].colour: unknown field"},
      {"unknown top-level field after the slides", head + R"("slides": [{}, {}], "extra": 1})", "extra: unknown field"},
      {"dangling reference",
       head + R"("slides": [{}, {"objects": [{"kind": "click-area", "successMessage": "nobody"}]}]})",
       "slides[1].objects[0].successMessage: no object of this slide is named 'nobody'"},
      {"reference to another slide's object",
       head + R"("slides": [{"objects": [{"kind": "success-message", "name": "ok", "event": "none"}]},
                  {"objects": [{"kind": "click-area", "successMessage": "ok"}]}]})",
       "slides[1].objects[0].successMessage: no object of this slide is named 'ok'"},
      {"out-of-range value", head + R"("slides": [{"objects": [{"kind": "note", "z": 70000}]}]})",
       "slides[0].objects[0].z: must be a whole number from 0 to 65535"},
      {"fraction", head + R"("slides": [{"frames": 2.5}]})", "slides[0].frames: must be a whole number"},
      {"wrong picture size",
       head + R"("slides": [{"objects": [{"kind": "note", "rect": [0, 0, 20, 20], "image": "small.png"}]}]})",
       "slides[0].objects[0].image: small.png is 10x10 pixels, the object is 20x20"},
      {"wrong slide picture size", head + R"("slides": [{}, {"image": "small.png"}]})",
       "slides[1].image: small.png is 10x10 pixels, the movie is 64x48"},
      {"not a sound", head + R"("slides": [{"objects": [{"kind": "sound", "sound": "not-a-sound.wav"}]}]})",
       "slides[0].objects[0].sound: cannot read not-a-sound.wav: not a sound file libsndfile reads"},
      {"unknown kind", head + R"("slides": [{"objects": [{"kind": "balloon-ish"}]}]})",
       "slides[0].objects[0].kind: must be one of pointer, note, "},
      {"goto an unknown slide", head + R"("slides": [{"event": {"action": "goto", "slide": "end"}}]})",
       "slides[0].event.slide: no slide is named 'end'"},
      {"bad colour", R"({"movie": {"width": 64, "height": 48, "background": "red"}})",
       "movie.background: must be a colour \"#RRGGBB\", not \"red\""},
      {"weight without scoring", head + R"("slides": [{"objects": [{"kind": "click-area", "weight": 3}]}]})",
       "slides[0].objects[0].weight: needs a movie with scoring"},
      {"same name twice",
       head + R"("slides": [{"objects": [{"kind": "note", "name": "a"}, {"kind": "note", "name": "a"}]}]})",
       "slides[0].objects[1].name: 'a' already names slides[0].objects[0]"},
      {"no movie", R"({"slides": []})", "movie: is missing"},
      {"not JSON", "{\"movie\": {\n  \"width\": 64,,\n}}", "not valid JSON at line 2, column 15"},
      {"missing source", "", "cannot read the source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = c.json.empty() ? t / "absent.json" : t / "movie.json";
    if (!c.json.empty()) WriteText(source, c.json);
    const std::set<std::string> before = FilesIn(t.Path());
    const ToolRun r = Tool({"build", source, "-o", t / "out.udm"});
    EXPECT_EQ(r.code, 1);
    const std::string expected = "tutorvane-tool: " + source + ": " + c.message;
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(FilesIn(t.Path()), before) << "nothing written, no temporary file left";
  }
  // An existing movie stays as it was when a build fails.
  WriteText(t / "out.udm", "old");
  WriteText(t / "movie.json", head + R"("slides": [{"image": "nope.png"}]})");
  EXPECT_EQ(Tool({"build", t / "movie.json", "-o", t / "out.udm"}).code, 1);
  EXPECT_EQ(tvtest::ReadAll(t / "out.udm"), "old");
}

namespace {

void WriteSound(const std::string& path, int format, int rate, int channels, const std::vector<float>& frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(sf_writef_float(f, frames.data(), sf_count_t(frames.size() / size_t(channels))),
            sf_count_t(frames.size() / size_t(channels)));
  sf_close(f);
}

// The sound object of the one-slide movie built from a source with one sound.
struct TBuiltSound {
  int channels = 0, bits = 0;
  std::vector<uint8_t> data;
};

TBuiltSound BuildWithSound(const TempDir& t, const std::string& file) {
  WriteText(t / "movie.json", R"({"movie": {"width": 8, "height": 8}, "slides": [{"frames": 300, "objects": [
                              {"kind": "sound", "frames": [0, 300], "sound": ")" +
                                  file + R"("}]}]})");
  const ToolRun r = Tool({"build", t / "movie.json", "-o", t / "m.udm"});
  EXPECT_EQ(r.code, 0) << r.err;
  auto loaded = LoadMovieFile(t / "m.udm");
  TBuiltSound out;
  if (!loaded->Movie || loaded->Movie->SlidesCount() != 1) return out;
  auto* s = dynamic_cast<TMovieObjSound*>(loaded->Movie->GetSlide(0)->GetObject(0));
  if (!s) return out;
  out.channels = s->NumChannels();
  out.bits = s->BitsPerSample();
  out.data = s->DataSamples();
  return out;
}

std::vector<int16_t> Shorts(const std::vector<uint8_t>& d) {
  std::vector<int16_t> s;
  for (size_t i = 0; i + 1 < d.size(); i += 2) s.push_back(int16_t(d[i] | d[i + 1] << 8));
  return s;
}

double Rms(const std::vector<int16_t>& s, int channels, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(channel); i < s.size(); i += size_t(channels), ++n) sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / double(n)) : 0;
}

// Crossings of zero upwards on one channel: the tone's pitch.
int Crossings(const std::vector<int16_t>& s, int channels, int channel) {
  int n = 0;
  for (size_t i = size_t(channel) + size_t(channels); i < s.size(); i += size_t(channels))
    if (s[i - size_t(channels)] < 0 && s[i] >= 0) ++n;
  return n;
}

}  // namespace

TEST(ToolAuthor, AWavTheMovieCanPlayIsStoredUnchangedAndOtherSoundsAreConverted) {
  const TempDir t;
  // 16-bit stereo and 8-bit mono WAV at 44100 Hz: their data chunks as they are.
  std::vector<int16_t> stereo;
  for (int i = 0; i < 4410; ++i) stereo.push_back(int16_t(i * 7)), stereo.push_back(int16_t(-i * 3));
  const tvw::Bytes stereoBytes = Le16Samples(stereo);
  std::string why;
  ASSERT_TRUE(tvsrc::WriteWavFile(t / "stereo.wav", stereoBytes.data(), stereoBytes.size(), 2, 16, why));
  TBuiltSound s = BuildWithSound(t, "stereo.wav");
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.bits, 16);
  EXPECT_EQ(s.data, stereoBytes);
  const tvw::Bytes mono8 = {0x80, 0x00, 0xFF, 0x81, 0x7F};
  ASSERT_TRUE(tvsrc::WriteWavFile(t / "mono8.wav", mono8.data(), mono8.size(), 1, 8, why));
  s = BuildWithSound(t, "mono8.wav");
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.bits, 8);
  EXPECT_EQ(s.data, mono8);

  // A 441 Hz tone of one second, at other rates, in other files, with more channels.
  struct Case {
    const char* file;
    int format, rate, channels, expectChannels;
  };
  const Case cases[] = {
      {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 1},
      {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 2},
      {"tone-48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 1},
      {"tone-24bit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 2},
      {"tone-6ch.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<float> frames;
    for (int i = 0; i < c.rate; ++i) {
      const float v = 0.5f * float(std::sin(2 * std::numbers::pi * 441.0 * i / c.rate));
      // Channels alternate the tone and its mirror: left and right stay apart when mixed.
      for (int ch = 0; ch < c.channels; ++ch) frames.push_back(ch % 2 ? -v * 0.5f : v);
    }
    WriteSound(t / c.file, c.format, c.rate, c.channels, frames);
    s = BuildWithSound(t, c.file);
    EXPECT_EQ(s.channels, c.expectChannels);
    EXPECT_EQ(s.bits, 16);
    const std::vector<int16_t> samples = Shorts(s.data);
    const size_t nFrames = samples.size() / size_t(c.expectChannels);
    EXPECT_NEAR(double(nFrames), 44100.0, 44.0);
    EXPECT_NEAR(Rms(samples, c.expectChannels, 0), 0.5 * 32767 / std::sqrt(2.0), 600);
    EXPECT_NEAR(Crossings(samples, c.expectChannels, 0), 441, 2);
    if (c.expectChannels == 2) EXPECT_NEAR(Rms(samples, 2, 1), 0.25 * 32767 / std::sqrt(2.0), 600);
  }
}

// The complete example of docs/movie-source.md builds, with media made here.
TEST(ToolAuthor, TheDocumentedExampleBuilds) {
  const std::string doc = tvtest::ReadAll(std::string(TV_DEMO_DIR) + "/../docs/movie-source.md");
  const size_t start = doc.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = doc.find("```", start + 8);
  const std::string json = doc.substr(start + 8, end - start - 8);
  const TempDir t;
  WriteText(t / "movie.json", json);
  const std::map<std::string, QSize> sizes = {
      {"start.png", {640, 480}},    {"editor.png", {640, 480}},   {"note-open.png", {200, 60}},
      {"well-done.png", {160, 40}}, {"try-again.png", {160, 40}}, {"boxes.png", {64, 8}},
      {"popup.png", {80, 30}},
  };
  const std::regex file("\"([A-Za-z0-9-]+\\.(png|flac|swf|bin))\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), file); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    std::string why;
    if (name.ends_with(".png")) {
      QImage img(sizes.count(name) ? sizes.at(name) : QSize(12, 12), QImage::Format_ARGB32);
      img.fill(0xFF336699);
      ASSERT_TRUE(tvsrc::WritePngFile(img, t / name, why)) << why;
    } else if (name.ends_with(".flac")) {
      WriteSound(t / name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, std::vector<float>(22050, 0.25f));
    } else if (name.ends_with(".swf")) {
      fs::copy_file(tvtest::SwfPath("freehep_scene_320x240.swf"), t / name);
    } else {
      tvw::WriteBytes(t / name, tvw::PackedSolid32(100, 20, 0xFF000000));
    }
  }
  const ToolRun r = Tool({"build", t / "movie.json", "-o", t / "m.udm"});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject info = Info(t / "m.udm");
  EXPECT_EQ(info["warnings"].toArray().size(), 0);
  EXPECT_EQ(info["slides"].toArray().size(), 3);
  const QJsonArray objects = info["slides"][1]["objects"].toArray();
  EXPECT_EQ(objects.size(), 26);
  // Every object kind is in the example.
  std::set<int> codes;
  for (const QJsonArray& list : {info["slides"][0]["objects"].toArray(), objects, info["fore"].toArray()})
    for (const QJsonValue& o : list) codes.insert(o.toObject()["code"].toInt());
  EXPECT_EQ(codes.size(), std::size(tvsrc::kObjectKinds));
  // References by name became handles; the note took its size from its picture.
  EXPECT_EQ(objects[2].toObject()["HandleSuccessMessage"], objects[3].toObject()["Handle"]);
  EXPECT_EQ(objects[1].toObject()["Width"].toInt(), 200);
  EXPECT_EQ(info["slides"][0]["Event"]["SlideIndex"].toInt(), 1);
  EXPECT_EQ(info["skin"]["items"].toArray().size(), 7) << "six items and the dialog";
}

// Extract makes every file name itself; a link in the folder under one of its
// names is replaced, not followed out of the folder.
TEST(ToolAuthor, ExtractWritesOnlyInsideItsFolder) {
  const TempDir t;
  tvw::WriteBytes(t / "movie.udm", tvw::SampleMovie().Finish());
  WriteText(t / "outside.txt", "keep");
  fs::create_directories(t / "src");
  fs::create_symlink(t / "outside.txt", t / "src/movie.json");
  fs::create_symlink(t / "outside.txt", t / "src/slide000.png");
  const ToolRun r = Tool({"extract", t / "movie.udm", "-o", t / "src"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(tvtest::ReadAll(t / "outside.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(t / "src/movie.json"));
  EXPECT_FALSE(QImage(QString::fromStdString(t / "src/slide000.png")).isNull());
  EXPECT_EQ(FilesIn(t.Path()), (std::set<std::string>{"movie.udm", "outside.txt", "src"}));
}

// The loader's warnings reach stderr, one line each; the movie is taken apart
// as the player holds it.
TEST(ToolAuthor, ExtractPrintsTheLoadersWarnings) {
  tvw::TMovieWriter w(tvw::WHeader{});
  tvw::WSkin skin;
  skin.ImageBk = tvw::SolidPicture(4, 4, 0xFF000000);
  tvw::WSkinItem hint;
  hint.Code = PST_Hint;  // a hint before any button: dropped
  hint.Image = tvw::SolidPicture(2, 2, 0xFFFFFFFF);
  skin.Items.push_back(hint);
  w.AddSkin(skin);
  w.AddSlide(tvw::WSlide{});
  const TempDir t;
  tvw::WriteBytes(t / "movie.udm", w.Finish());
  const ToolRun r = Tool({"extract", t / "movie.udm", "-o", t / "src"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.err, std::regex("tutorvane-tool: .*movie\\.udm: warning: hint at offset [0-9]+ "
                                                 "comes before any button; dropped\n")))
      << r.err;
  EXPECT_EQ(Tool({"build", t / "src/movie.json", "-o", t / "again.udm"}).code, 0);
  EXPECT_TRUE(Info(t / "again.udm")["warnings"].toArray().isEmpty());

  // A file cut short inside a container, and one stopped by an unknown container code.
  tvw::Bytes bytes = w.Finish();
  tvw::WriteBytes(t / "short.udm", tvw::Bytes(bytes.begin(), bytes.end() - 3));
  ToolRun cut = Tool({"extract", t / "short.udm", "-o", t / "short"});
  EXPECT_EQ(cut.code, 0) << cut.err;
  EXPECT_NE(cut.err.find("warning: the file ends inside a container, which is left out"), std::string::npos)
      << cut.err;
  w.AddRawContainer(9, {1, 2, 3});
  tvw::WriteBytes(t / "unknown.udm", w.Finish());
  cut = Tool({"extract", t / "unknown.udm", "-o", t / "unknown"});
  EXPECT_EQ(cut.code, 0) << cut.err;
  EXPECT_NE(cut.err.find("warning: an unknown container code stops the loading"), std::string::npos) << cut.err;
}

namespace {

// Two slides and a skin with a panel above the movie, the skin before the
// first slide or between the two: where it comes decides whether the
// window is laid out with its panel.
tvw::Bytes SkinPlacedMovie(bool bAfterFirstSlide) {
  tvw::WHeader h;
  h.Width = 40, h.Height = 30;
  tvw::TMovieWriter w(h);
  tvw::WSkin skin;
  skin.PanelViewKind = PSV_Above;
  skin.PanelSize = 20;
  skin.ImageBk = tvw::SolidPicture(8, 20, 0xFF336699);
  tvw::WSkinItem next;
  next.Code = PST_Button;
  next.Kind = PSC_NextSlide;
  next.Left = 2, next.Top = 2;
  next.ImageUp = next.ImageOver = next.ImageDown = tvw::SolidPicture(4, 4, 0xFFFFFFFF);
  skin.Items.push_back(next);
  tvw::WSlide first, second;
  first.CountFrames = second.CountFrames = 3;
  first.Event = tvw::WEvent{false, MEA_GoToSlide, 1, ""};
  second.Event = tvw::WEvent{false, MEA_GoToSlide, 2, ""};
  if (!bAfterFirstSlide) w.AddSkin(skin);
  w.AddSlide(first);
  if (bAfterFirstSlide) w.AddSkin(skin);
  w.AddSlide(second);
  return w.Finish();
}

}  // namespace

// The skin's place in the stream is part of the source where it is not the
// usual one, so a skin that came after the first slide (and is not laid
// out) comes back there; a skin before the slides is written as before.
TEST(ToolAuthor, TheSkinComesBackWhereItStandsInTheStream) {
  for (const bool bAfter : {true, false}) {
    SCOPED_TRACE(bAfter ? "after the first slide" : "before the slides");
    const TempDir t;
    const tvw::Bytes movie = SkinPlacedMovie(bAfter);
    tvw::WriteBytes(t / "movie.udm", movie);
    ToolRun r = Tool({"extract", t / "movie.udm", "-o", t / "src"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject skin = QJsonDocument::fromJson(QByteArray::fromStdString(tvtest::ReadAll(t / "src/movie.json")))
                                 .object()["skin"]
                                 .toObject();
    if (bAfter)
      EXPECT_EQ(skin["afterSlides"], QJsonValue(1));
    else
      EXPECT_FALSE(skin.contains("afterSlides"));
    r = Tool({"build", t / "src/movie.json", "-o", t / "again.udm"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(tvtest::ReadAll(t / "again.udm") == std::string(movie.begin(), movie.end()));
  }
  // The place is one of the slides' gaps: from 0 to their number.
  const TempDir t;
  WriteText(t / "movie.json", R"({"movie": {"width": 8, "height": 8}, "slides": [{}, {}],
                                  "skin": {"background": {"width": 1, "height": 1}, "afterSlides": 3}})");
  const ToolRun r = Tool({"build", t / "movie.json", "-o", t / "m.udm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(": skin.afterSlides: must be a whole number from 0 to 2\n"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t / "m.udm"));
}

// A slide is stored without alpha: a picture with transparency is laid over
// the movie's background colour, as the slide area shows where no picture
// is, and an opaque pixel stays as it is.
TEST(ToolAuthor, ASlidePictureWithTransparencyLiesOverTheBackground) {
  const TempDir t;
  QImage picture(4, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, 0xFFFF0000);  // opaque red
  picture.setPixel(1, 0, 0x0000FF00);  // transparent, with green under it
  picture.setPixel(2, 0, 0x80FF0000);  // half red
  picture.setPixel(3, 0, 0x40FFFFFF);  // a quarter of white
  std::string why;
  ASSERT_TRUE(tvsrc::WritePngFile(picture, t / "slide.png", why)) << why;
  WriteText(t / "movie.json", R"({"movie": {"width": 4, "height": 1, "background": "#FF204060"},
                                  "slides": [{"image": "slide.png"}]})");
  const ToolRun r = Tool({"build", t / "movie.json", "-o", t / "m.udm"});
  ASSERT_EQ(r.code, 0) << r.err;

  const auto loaded = LoadMovieFile(t / "m.udm");
  ASSERT_TRUE(loaded->Movie && loaded->Movie->SlidesCount() == 1);
  const TMovieSlide& slide = *loaded->Movie->GetSlide(0);
  ASSERT_EQ(slide.Kind(), MSK_PackedImage);
  const std::vector<uint8_t> px = InflateBlock(slide.DataPacked().data(), slide.DataPacked().size(), 4 * 3);
  // Blue, green, red per pixel; the background is 0x204060 (the stored
  // value's top byte is no colour).
  struct Expected {
    int b, g, r;
  };
  const Expected expected[] = {{0x00, 0x00, 0xFF}, {0x60, 0x40, 0x20}, {0x30, 0x20, 0x8F}, {0x88, 0x70, 0x58}};
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(px[size_t(x) * 3], expected[x].b, 1);
    EXPECT_NEAR(px[size_t(x) * 3 + 1], expected[x].g, 1);
    EXPECT_NEAR(px[size_t(x) * 3 + 2], expected[x].r, 1);
  }
}
