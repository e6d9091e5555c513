// The loader's state machine, the in-memory rule, finding an appended movie,
// on-demand reads and what it does with damaged or hostile files.
#include <gtest/gtest.h>

#include "common/UErrors.h"
#include "media/UMovieObjSWFClip.h"
#include "media/UMovieObjSound.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjMouseCursorInfo.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "skin/UPSControls.h"
#include "tests/support/TestSupport.h"

using tvtest::Bytes;
using tvtest::Header;
using tvtest::LoadBytes;
using tvtest::LoadWriter;
using tvw::AppendToExecutable;
using tvw::PackedSolid32;
using tvw::SampleMovie;
using tvw::SolidPicture;
using tvw::TMovieWriter;
using tvw::WHeader;
using tvw::WObject;
using tvw::WSkin;
using tvw::WSkinItem;
using tvw::WSlide;

namespace {

WSlide EmptySlide(int32_t frames = 10) {
  WSlide s;
  s.CountFrames = frames;
  return s;
}

// Loading with a listener that counts what is handed on.
struct Counted {
  int movies = 0, slides = 0, cursors = 0, chkrads = 0, panels = 0;
};

Counted CountItems(const std::vector<uint8_t>& bytes, TMovieLoaderState* state = nullptr) {
  tvtest::TempFile f(bytes);
  TPlayer player;
  TMovieLoader loader(&player);
  Counted c;
  std::vector<std::unique_ptr<TBaseItem>> kept;
  loader.OnBaseItemAvailable = [&](TMovieLoader&, std::unique_ptr<TBaseItem> item) {
    if (dynamic_cast<TMovie*>(item.get())) ++c.movies;
    else if (dynamic_cast<TMovieSlide*>(item.get())) ++c.slides;
    else if (dynamic_cast<TMovieCursor*>(item.get())) ++c.cursors;
    else if (dynamic_cast<TMovieChkRadImage*>(item.get())) ++c.chkrads;
    else if (dynamic_cast<TPSPanel*>(item.get())) ++c.panels;
    kept.push_back(std::move(item));
  };
  loader.LoadMovie(f.Path());
  if (state) *state = loader.State();
  // The model goes before the loader.
  kept.clear();
  return c;
}

}  // namespace

TEST(Loader, StatesOfShortAndFailedStreams) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TMovieLoaderState state;
    int movies;
  };
  Bytes v2;
  v2.raw("UDMF").u32(2).zeros(24);
  Bytes badSig;
  badSig.raw("UDMX").zeros(28);
  Bytes complete = Header();
  complete.container(MTC_Slide,
                     Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1).i16(kNoCursorIndex).u16(MOT_EndOfList).i32(0));
  Bytes shortContainer = Header();
  shortContainer.u8(MTC_Slide).u32(100).zeros(10);
  const Bytes header = Header();
  const std::vector<uint8_t> header31(header.data().begin(), header.data().begin() + 31);
  Bytes partialContainerHeader = Header();
  partialContainerHeader.u8(MTC_Slide).u16(0);
  const std::vector<Case> cases = {
      {"empty file", {}, MLS_Finished, 0},
      {"one byte", {'U'}, MLS_BaseHeaderExpected, 0},
      {"31 bytes", header31, MLS_BaseHeaderExpected, 0},
      {"version 2", v2, MLS_UnsupportedMovieVersion, 0},
      {"bad signature", badSig, MLS_BadMovieSignature, 0},
      {"header only", Header(), MLS_HeaderOfContainerExpected, 1},
      {"complete", complete, MLS_HeaderOfContainerExpected, 1},
      {"container larger than the rest", shortContainer, MLS_DataOfContainerExpected, 1},
      {"incomplete container header", partialContainerHeader, MLS_HeaderOfContainerExpected, 1},
  };
  for (const Case& c : cases) {
    TMovieLoaderState state;
    Counted n = CountItems(c.bytes, &state);
    EXPECT_EQ(state, c.state) << c.name << ": " << MovieLoaderStateName(state);
    EXPECT_EQ(n.movies, c.movies) << c.name;
  }
}

TEST(Loader, BadContainerCodeKeepsWhatCameBefore) {
  for (uint8_t code : {uint8_t(0), uint8_t(8)}) {
    TMovieWriter w(WHeader{});
    w.AddSlide(EmptySlide());
    w.AddRawContainer(code, {1, 2, 3});
    w.AddSlide(EmptySlide());
    TMovieLoaderState state;
    Counted n = CountItems(w.Finish(), &state);
    EXPECT_EQ(state, MLS_BadContainerCode) << int(code);
    EXPECT_EQ(n.slides, 1) << int(code);
  }
}

TEST(Loader, ItemsArriveInStreamOrder) {
  tvtest::TempFile f(SampleMovie().Finish());
  TPlayer player;
  TMovieLoader loader(&player);
  std::string order;
  std::vector<std::unique_ptr<TBaseItem>> kept;
  loader.OnBaseItemAvailable = [&](TMovieLoader& sender, std::unique_ptr<TBaseItem> item) {
    EXPECT_EQ(&sender, &loader);
    EXPECT_EQ(item->PlayerCore(), &player);
    if (dynamic_cast<TMovie*>(item.get())) order += 'M';
    else if (dynamic_cast<TMovieSlide*>(item.get())) order += 'S';
    else if (dynamic_cast<TMovieCursor*>(item.get())) order += 'C';
    else if (dynamic_cast<TMovieChkRadImage*>(item.get())) order += 'R';
    else if (dynamic_cast<TPSPanel*>(item.get())) order += 'P';
    kept.push_back(std::move(item));
  };
  loader.LoadMovie(f.Path());
  // Scoring texts and fore/back objects go straight into the movie.
  EXPECT_EQ(order, "MPCCRSSS");
  auto* movie = dynamic_cast<TMovie*>(kept[0].get());
  EXPECT_EQ(movie->ListObjectsFore().size(), 1u);
  EXPECT_EQ(movie->ListObjectsBack().size(), 1u);
  EXPECT_EQ(movie->StrScoringTitle, "Quiz results");
  EXPECT_EQ(movie->SlidesCount(), 0);  // the receiver adds slides, not the loader
  kept.clear();
}

TEST(Loader, LoadsWithoutAListener) {
  tvtest::TempFile f(SampleMovie().Finish());
  TMovieLoader loader(nullptr);
  loader.LoadMovie(f.Path());
  EXPECT_EQ(loader.State(), MLS_HeaderOfContainerExpected);
  ASSERT_NE(loader.Movie(), nullptr);
  EXPECT_EQ(loader.Movie()->ListObjectsFore().size(), 1u);
}

TEST(Loader, MissingFileRaisesTheOpenError) {
  TMovieLoader loader(nullptr);
  EXPECT_THROW(loader.LoadMovie("/nonexistent/movie.udm"), EFOpenError);
}

TEST(Loader, InMemoryRuleForSlideImagesSoundsAndClips) {
  struct Case {
    uint64_t dataSize;
    size_t blockSize;
    bool held;
  };
  const Case cases[] = {
      {0x2800000, 0x20001, true},   // a carrying file of exactly 40 MiB holds everything
      {0x2800001, 0x20000, true},   // at the slide limit
      {0x2800001, 0x20001, false},  // one byte over
  };
  for (const Case& c : cases) {
    WHeader h;
    h.DataSize = c.dataSize;
    TMovieWriter w(h);
    WSlide s = EmptySlide();
    s.Kind = MSK_PackedImage;
    s.Image.assign(c.blockSize, 0xAB);
    w.AddSlide(s);
    auto l = LoadWriter(w);
    TMovieSlide* slide = l.Slide(0);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->SizeDataPacked(), int32_t(c.blockSize));
    if (c.held) {
      EXPECT_EQ(slide->PosDataPacked(), -1);
      EXPECT_EQ(slide->DataPacked().size(), c.blockSize);
    } else {
      EXPECT_TRUE(slide->DataPacked().empty());
      EXPECT_EQ(slide->PosDataPacked(), 32 + 5 + 1 + 4);  // right after the size field
      // Read on demand, the block is the one written, and the stream stays put.
      const int64_t before = l.L()->StreamPosition();
      EXPECT_EQ(l.L()->LoadBuffer(slide->PosDataPacked(), slide->SizeDataPacked()), s.Image);
      EXPECT_EQ(l.L()->StreamPosition(), before);
    }
  }

  for (size_t size : {size_t(0x80000), size_t(0x80001)}) {
    WHeader h;
    h.DataSize = 0x3000000;
    TMovieWriter w(h);
    WSlide s = EmptySlide();
    WObject clip;
    clip.Code = MOT_SWFClip, clip.Handle = 1;
    clip.Data.assign(size, 1);
    WObject sound;
    sound.Code = MOT_Sound, sound.Handle = 2;
    sound.Data.assign(size, 2);
    s.Objects = {clip, sound};
    w.AddSlide(s);
    auto l = LoadWriter(w);
    auto* c = dynamic_cast<TMovieObjSWFClip*>(l.Slide(0)->GetObject(0));
    auto* snd = dynamic_cast<TMovieObjSound*>(l.Slide(0)->GetObject(1));
    const bool held = size <= 0x80000;
    EXPECT_EQ(c->HasDataInMemory(), held);
    EXPECT_EQ(snd->HasDataInMemory(), held);
    EXPECT_EQ(c->SizeDataSWF(), int32_t(size));
    EXPECT_EQ(c->PosDataSWF(), 32 + 5 + 1 + 2 + 4 + 2 + (2 + 4 + 18 + 4));
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(l.L()->LoadDataIntoBuffer(snd->PosDataSamples(), 16, buf.data()), 16);
    EXPECT_EQ(buf, std::vector<uint8_t>(16, 2));
  }
}

TEST(Loader, OnDemandReadsNearTheEnd) {
  TMovieWriter w(WHeader{});
  WSlide s = EmptySlide();
  s.Kind = MSK_PackedImage;
  s.Image.assign(8192, 7);
  w.AddSlide(s);
  auto l = LoadWriter(w);
  const int64_t size = int64_t(w.Finish().size());
  const int64_t before = l.L()->StreamPosition();
  std::vector<uint8_t> buf(4096);
  EXPECT_EQ(l.L()->LoadDataIntoBuffer(size - 100, 4096, buf.data()), 100);
  EXPECT_EQ(l.L()->LoadDataIntoBuffer(size, 4096, buf.data()), 0);
  EXPECT_EQ(l.L()->StreamPosition(), before);
  EXPECT_THROW(l.L()->LoadBuffer(size - 100, 4096), EReadError);
  EXPECT_THROW(l.L()->LoadBuffer(-1, 4), EReadError);
  EXPECT_EQ(l.L()->StreamPosition(), before);
  EXPECT_EQ(l.L()->LoadBuffer(0, 4), (std::vector<uint8_t>{'U', 'D', 'M', 'F'}));
}

TEST(Loader, FindsAMovieAppendedToAnExecutable) {
  TMovieWriter w(WHeader{});
  w.AddSlide(EmptySlide(7));
  const std::vector<uint8_t> stream = w.Finish();

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool found;
    int64_t signatureAt;
  };
  std::vector<Case> cases;
  // Sentinel and movie adjacent, at a 4-aligned offset after some code.
  std::vector<uint8_t> exe(1002, 0x90);
  cases.push_back({"appended", AppendToExecutable(exe, w), true, 1008});
  // A sentinel inside the code counts; the first 4-aligned "UDMF" after it wins.
  {
    Bytes b;
    b.zeros(8).raw(">->>").zeros(100).raw("UDMF").zeros(20).raw(stream);
    cases.push_back({"sentinel not adjacent", b, true, 112});
  }
  // A "UDMF" at an unaligned offset is not found.
  {
    Bytes b;
    b.raw(">->>").zeros(2).raw("UDMF").zeros(2);
    cases.push_back({"unaligned", b, false, 0});
  }
  // A "UDMF" before the sentinel does not count.
  {
    Bytes b;
    b.raw("UDMF").raw(">->>").zeros(4);
    cases.push_back({"signature before sentinel", b, false, 0});
  }
  cases.push_back({"nothing appended", std::vector<uint8_t>(70000, 0x90), false, 0});
  // The search crosses the 64 KB read blocks.
  {
    Bytes b;
    b.zeros(0x10000 - 4).raw(">->>").raw(stream);
    cases.push_back({"across blocks", b, true, 0x10000});
  }
  for (const Case& c : cases) {
    tvtest::TempFile f(c.file, "player");
    TMovieLoader loader(nullptr);
    EXPECT_EQ(loader.CheckForMovie(f.Path()), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(loader.StreamPosition(), c.signatureAt) << c.name;
  }
  TMovieLoader missing(nullptr);
  EXPECT_FALSE(missing.CheckForMovie("/nonexistent/player"));

  // An appended movie loads like a file of its own, at absolute positions.
  tvtest::TempFile f(AppendToExecutable(exe, w), "player");
  auto loaded = LoadMovieFile(f.Path());
  ASSERT_NE(loaded->Movie, nullptr);
  ASSERT_EQ(loaded->Movie->SlidesCount(), 1);
  EXPECT_EQ(loaded->Movie->GetSlide(0)->CountFrames(), 7);
  EXPECT_EQ(loaded->Loader->DataSize(), uint64_t(1008 + stream.size()));
}

TEST(Loader, RestoresReferencesWithinTheSlide) {
  WSlide s = EmptySlide();
  WObject click;
  click.Code = MOT_ClickArea, click.Handle = 1;
  click.HandleSuccessMessage = 2;
  click.HandlesErrorMessages = {3, 3, 4, 77};
  s.Objects.push_back(click);
  WObject ok;
  ok.Code = MOT_SuccessMessage, ok.Handle = 2, ok.HandleStopObject = 1;
  s.Objects.push_back(ok);
  WObject err;
  err.Code = MOT_ErrorMessage, err.Handle = 3, err.HandleStopObject = 1;
  s.Objects.push_back(err);
  WObject err2 = err;
  err2.Handle = 4;
  s.Objects.push_back(err2);
  s.ScopeMasters = {{3, 4}, {9, 55}};  // the second names no object
  TMovieWriter w(WHeader{});
  w.AddSlide(s);
  auto l = LoadWriter(w);
  TMovieSlide* slide = l.Slide(0);
  auto* stop = dynamic_cast<TMovieObjClickArea*>(slide->GetObject(0));
  EXPECT_EQ(stop->GetSuccessMessage(), slide->GetObject(1));
  ASSERT_EQ(stop->GetErrorMessagesCount(), 4);
  EXPECT_EQ(stop->GetErrorMessage(0), slide->GetObject(2));
  EXPECT_EQ(stop->GetErrorMessage(1), nullptr);  // a repeated handle resolves once
  EXPECT_EQ(stop->GetErrorMessage(2), slide->GetObject(3));
  EXPECT_EQ(stop->GetErrorMessage(3), nullptr);
  EXPECT_EQ(stop->GetErrorMessage(-1), nullptr);
  EXPECT_EQ(stop->GetErrorMessage(4), nullptr);
  EXPECT_EQ(dynamic_cast<TMovieObjMessage*>(slide->GetObject(1))->GetStopObject(), stop);
  EXPECT_EQ(slide->GetObject(3)->HandleScopeMaster(), 3u);  // the pair overrides the message's own
  ASSERT_EQ(l.L()->Warnings().size(), 1u);
  EXPECT_NE(l.L()->Warnings()[0].find("names no object"), std::string::npos);
}

TEST(Loader, ForeAndBackObjectsKeepTheirHandlesUnresolved) {
  WObject ok;
  ok.Code = MOT_SuccessMessage, ok.Handle = 2, ok.HandleStopObject = 1;
  WObject click;
  click.Code = MOT_ClickArea, click.Handle = 1, click.HandleSuccessMessage = 2;
  TMovieWriter w(WHeader{});
  w.AddObjectsFore({click, ok});
  w.AddObjectsBack({ok});
  auto l = LoadWriter(w);
  auto& fore = l.M()->ListObjectsFore();
  ASSERT_EQ(fore.size(), 2u);
  EXPECT_EQ(fore[0]->ParentSlide(), nullptr);
  EXPECT_EQ(dynamic_cast<TMovieObjClickArea*>(fore[0].get())->GetSuccessMessage(), nullptr);
  EXPECT_EQ(dynamic_cast<TMovieObjMessage*>(fore[1].get())->GetStopObject(), nullptr);
  EXPECT_EQ(l.M()->ListObjectsBack().size(), 1u);
}

// Malformed records whose handling the format leaves open: each is kept to
// what can be trusted, and reported as a warning.
TEST(Loader, UnknownCodesSkipTheRestOfTheirContainer) {
  WSlide s = EmptySlide();
  WObject note;
  note.Code = MOT_Note, note.Handle = 1, note.Width = 1, note.Height = 1;
  note.Image = PackedSolid32(1, 1, 0xFFFFFFFF);
  WObject unknown;
  unknown.Code = 12345, unknown.Handle = 2;
  s.Objects = {note, unknown, note};
  s.ScopeMasters = {{5, 1}};
  TMovieWriter w(WHeader{});
  w.AddSlide(s);
  w.AddSlide(EmptySlide(3));
  WSkin skin;
  skin.ImageBk = SolidPicture(2, 2, 0xFF000000);
  WSkinItem deco;
  deco.Code = PST_Decorator, deco.Image = SolidPicture(1, 1, 0xFFFFFFFF);
  WSkinItem bogus;
  bogus.Code = 10999;
  skin.Items = {deco, bogus, deco};
  w.AddSkin(skin);
  auto l = LoadWriter(w);
  EXPECT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  ASSERT_EQ(l.M()->SlidesCount(), 2);
  EXPECT_EQ(l.Slide(0)->CountObjects(), 1);  // what came before the unknown code
  EXPECT_EQ(l.Slide(1)->CountFrames(), 3);   // the next container is read in step
  ASSERT_NE(l.Movie->Panel, nullptr);
  EXPECT_EQ(l.Movie->Panel->CountItems(), 1);
  const auto& warnings = l.L()->Warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("unknown object kind code 12345"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("unknown skin item code 10999"), std::string::npos) << warnings[1];
}

TEST(Loader, StrayRecordsAreDroppedWithAWarning) {
  WObject pointer;
  pointer.Code = MOT_MouseCursorInfo, pointer.Handle = 1;
  TMovieWriter w(WHeader{});
  w.AddObjectsFore({pointer});
  WSkin skin;
  skin.ImageBk = SolidPicture(2, 2, 0xFF000000);
  WSkinItem hint;
  hint.Code = PST_Hint, hint.Image = SolidPicture(1, 1, 0xFFFFFFFF);
  skin.Items = {hint};
  w.AddSkin(skin);
  // A text with a negative length reads as empty.
  Bytes texts;
  texts.u8(1).i32(-5).text("b").text("c").text("d").text("e").text("f").text("g");
  w.AddRawContainer(MTC_ScoringTexts, texts.data());
  auto l = LoadWriter(w);
  EXPECT_EQ(l.L()->State(), MLS_HeaderOfContainerExpected);
  EXPECT_TRUE(l.M()->ListObjectsFore().empty());
  EXPECT_EQ(l.Movie->Panel->CountItems(), 0);
  EXPECT_EQ(l.M()->StrScoringTitle, "");
  EXPECT_EQ(l.M()->StrScoringButton, "b");
  ASSERT_EQ(l.L()->Warnings().size(), 3u);
}

TEST(Loader, DamagedAndHostileRecordsRaiseAClearError) {
  struct Case {
    const char* name;
    Bytes body;
    uint8_t code;
  };
  const std::vector<uint8_t> tiny = PackedSolid32(1, 1, 0xFFFFFFFF);
  std::vector<Case> cases;
  // A record that runs past the end of a container that is all there.
  cases.push_back({"truncated slide", Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1), MTC_Slide});
  // Counts far larger than the file: refused before anything is allocated.
  cases.push_back(
      {"huge path", Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1).i16(0).i16(0).i16(0).i16(32767), MTC_Slide});
  cases.push_back({"huge pair count",
                   Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1).i16(kNoCursorIndex).u16(MOT_EndOfList).i32(0x7FFFFFFF),
                   MTC_Slide});
  cases.push_back({"huge text", Bytes().u8(1).i32(0x7FFFFFF0), MTC_ScoringTexts});
  cases.push_back({"negative block", Bytes().u16(1).u16(1).u16(1).u16(1).u16(0).i32(-4), MTC_Cursors});
  // A cursor of 65535 x 65535 would need 16 GiB: refused as a damaged picture.
  cases.push_back({"hostile cursor",
                   Bytes().u16(1).u16(65535).u16(65535).u16(0).u16(0).i32(int32_t(tiny.size())).raw(tiny),
                   MTC_Cursors});
  cases.push_back({"not zlib", Bytes().u16(1).u16(2).u16(2).u16(0).u16(0).i32(4).u32(0xDEADBEEF), MTC_Cursors});
  for (const Case& c : cases) {
    Bytes b = Header();
    // A good slide first.
    b.container(MTC_Slide,
                Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1).i16(kNoCursorIndex).u16(MOT_EndOfList).i32(0));
    b.container(c.code, c.body);
    tvtest::TempFile f(b);
    std::unique_ptr<TLoadedMovie> loaded;
    try {
      loaded = LoadMovieFile(f.Path());
      ADD_FAILURE() << c.name << ": loaded without an error";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()), "") << c.name;
    } catch (const EImageError& e) {
      EXPECT_NE(std::string(e.what()), "") << c.name;
    }
  }
}

// A length that runs past the end of the file is told apart from a file that
// ends early. Containers are read only when all their bytes are there, so a
// record in one reaching past the end of the file is damaged (a wrong length,
// or records longer than their container); the header, read before any size
// is known, can only be cut short.
TEST(Loader, DamagedLengthsAreNotTakenForACutFile) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  };
  const Bytes goodSlide = Header().container(
      MTC_Slide, Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1).i16(kNoCursorIndex).u16(MOT_EndOfList).i32(0));
  // A second container after the good slide; its body starts after its code and size.
  const auto then = [&](uint8_t code, const Bytes& body) { return Bytes(goodSlide).container(code, body); };
  const auto at = [&](int64_t n) { return std::to_string(int64_t(goodSlide.size()) + 5 + n); };
  std::vector<Case> cases;
  // Four letters of a text read as the size of a picture.
  cases.push_back({"picture size", then(MTC_Slide, Bytes().u8(MSK_PackedImage).raw("Savi").raw("ng")),
                   "a record at offset " + at(5) +
                       " declares 1769365843 bytes, more than the file holds (2 bytes remain)"});
  cases.push_back({"text length", then(MTC_ScoringTexts, Bytes().u8(1).i32(0x7FFFFFF0).raw("abc")),
                   "a record at offset " + at(5) +
                       " declares 2147483632 bytes, more than the file holds (3 bytes remain)"});
  cases.push_back({"records longer than the container",
                   then(MTC_Slide, Bytes().u8(MSK_NoImage).u8(0).u8(MEA_Empty).i32(1)),
                   "a record at offset " + at(7) + " runs past the end of the file (2 bytes needed, 0 remain)"});
  // The header announces the scoring weights, and the file ends inside them.
  Bytes weights;
  weights.raw("UDMF").u32(1).u16(640).u16(480).u32(0xFFFFFF).u16(1).u16(2).u64(0).u8(1).u16(0).u8(1);
  weights.i32(5).i32(10).zeros(4);
  cases.push_back(
      {"header cut inside the weights", weights, "the file is cut short: 24 bytes needed at offset 40, 4 left"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tvtest::TempFile f(c.bytes);
    try {
      LoadMovieFile(f.Path());
      ADD_FAILURE() << "loaded without an error";
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A movie is a regular file: a FIFO, a device or a folder is refused at once
// with what it is, through both ways of opening one. A reader stuck opening
// the FIFO (waiting for a writer) is let go by the watchdog opening the
// other end, so that a regression fails on the time taken instead of
// hanging.
TEST(Loader, NonRegularFilesAreRefusedAtOnce) {
  tvtest::TempDir dir;
  const std::string fifo = dir / "movie.udm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, kind;
  };
  const std::vector<Case> cases = {{fifo, "a FIFO"}, {"/dev/null", "a character device"}, {dir.Path(), "a folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::mutex m;
    std::condition_variable cv;
    bool bDone = false;
    std::thread watchdog([&] {
      std::unique_lock lock(m);
      if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return bDone; })) return;
      // Each open that waits is let go, until the loader is through.
      while (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return bDone; })) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    });
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    try {
      LoadMovieFile(c.path);
    } catch (const EFOpenError& e) {
      error = e.what();
    } catch (const std::exception& e) {
      error = std::string("not an open error: ") + e.what();
    }
    TMovieLoader probe(nullptr);
    EXPECT_FALSE(probe.CheckForMovie(c.path));
    const auto taken = std::chrono::steady_clock::now() - start;
    {
      std::lock_guard lock(m);
      bDone = true;
    }
    cv.notify_all();
    watchdog.join();
    EXPECT_EQ(error, "cannot open " + c.path + ": " + c.kind + ", not a regular file");
    EXPECT_LT(taken, std::chrono::seconds(3));
  }
}
