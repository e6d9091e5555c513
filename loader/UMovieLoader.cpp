#include "loader/UMovieLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/UErrors.h"
#include "common/UInflate.h"
#include "common/UPictureBudget.h"
#include "loader/UMovieStream.h"
#include "loader/UMovieTags.h"
#include "loader/UPSTags.h"
#include "media/UMovieObjSWFClip.h"
#include "media/UMovieObjSound.h"
#include "model/UMovie.h"
#include "objects/UMovieObjEffects.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjMouseCursorInfo.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieObjShape.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "player/UPlatform.h"
#include "skin/UPSControls.h"
#include "skin/UPSPanel.h"

const char* MovieLoaderStateName(TMovieLoaderState nState) {
  switch (nState) {
    case MLS_BaseHeaderExpected: return "MLS_BaseHeaderExpected";
    case MLS_HeaderOfContainerExpected: return "MLS_HeaderOfContainerExpected";
    case MLS_DataOfContainerExpected: return "MLS_DataOfContainerExpected";
    case MLS_Finished: return "MLS_Finished";
    case MLS_UnsupportedMovieVersion: return "MLS_UnsupportedMovieVersion";
    case MLS_BadMovieSignature: return "MLS_BadMovieSignature";
    case MLS_BadContainerCode: return "MLS_BadContainerCode";
    case MLS_Failed: return "MLS_Failed";
  }
  return "MLS_Failed";
}

TMovieLoader::TMovieLoader(TPlayerCore* rPlayerCore) : TBaseItem(rPlayerCore) {}

// The player is destroyed before the loader, so the loader leaves it alone.
TMovieLoader::~TMovieLoader() = default;

int64_t TMovieLoader::StreamPosition() const { return FrStream ? FrStream->Position() : 0; }

uint64_t TMovieLoader::BytesReadFromFile() const {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  return FrStream ? FrStream->BytesReadFromFile() : 0;
}

void TMovieLoader::Warn(std::string sText) {
  // A hostile file could repeat the same fault endlessly; a hundred say enough.
  if (FWarnings.size() < 100) FWarnings.push_back(std::move(sText));
  else if (FWarnings.size() == 100) FWarnings.push_back("further warnings omitted");
}

// ---- Finding and opening the movie ----

namespace {

// The sentinel as the scan compares it, kept out of the program's own code:
// a player whose code held those four bytes at a 4-aligned offset, with the
// signature somewhere after them, would find a movie in itself. The compiler
// cannot fold the mask of a volatile back into an immediate.
uint32_t ScannedSentinel() {
  static volatile const uint32_t kMasked = kMovieSentinelMasked;
  return ~kMasked;
}

}  // namespace

bool TMovieLoader::CheckForMovie(const std::string& sFullName) {
  struct stat st {};
  if (::stat(sFullName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::unique_ptr<TMovieStream> stream;
  try {
    stream = std::make_unique<TMovieStream>(sFullName);
  } catch (const EFOpenError&) {
    return false;
  }
  std::vector<uint8_t> block(0x10000);
  const uint32_t nSentinel = ScannedSentinel();
  bool bSentinelSeen = false;
  int64_t nnBlockStart = 0;
  for (;;) {
    const int64_t got = stream->ReadAt(nnBlockStart, block.data(), int64_t(block.size()));
    if (got < 4) break;
    for (int64_t off = 0; off + 4 <= got; off += 4) {
      const uint32_t v = uint32_t(block[size_t(off)]) | (uint32_t(block[size_t(off) + 1]) << 8) |
                         (uint32_t(block[size_t(off) + 2]) << 16) | (uint32_t(block[size_t(off) + 3]) << 24);
      if (!bSentinelSeen) {
        bSentinelSeen = v == nSentinel;
      } else if (v == kMovieSignature) {
        stream->Seek(nnBlockStart + off);
        FrStream = std::move(stream);
        FsFileName = sFullName;
        return true;
      }
    }
    nnBlockStart += got;
  }
  return false;
}

void TMovieLoader::LoadMovie(const std::string& sFullName) {
  FrStream = std::make_unique<TMovieStream>(sFullName);
  FsFileName = sFullName;
  LoadMovie();
}

void TMovieLoader::LoadMovieFromFile(const std::string& sFullName) {
  // Opened through the stream, which refuses what is not a regular file
  // (a FIFO would hold a plain open for ever), before the first bytes are
  // looked at.
  auto stream = std::make_unique<TMovieStream>(sFullName);
  unsigned char sig[4] = {0, 0, 0, 0};
  const bool bPlain =
      stream->ReadAt(0, sig, 4) == 4 && sig[0] == 'U' && sig[1] == 'D' && sig[2] == 'M' && sig[3] == 'F';
  if (!bPlain && CheckForMovie(sFullName)) {
    LoadMovie();
    return;
  }
  FrStream = std::move(stream);
  FsFileName = sFullName;
  LoadMovie();
}

void TMovieLoader::LoadMovie() {
  if (!FrStream) throw EFOpenError("no movie stream is open");
  FnState = MLS_BaseHeaderExpected;
  RunLoadLoop();
}

bool TMovieLoader::CutShort() const {
  switch (FnState) {
    case MLS_BaseHeaderExpected:
    case MLS_DataOfContainerExpected: return FrStream != nullptr;
    case MLS_HeaderOfContainerExpected: return FrStream && FrStream->Remaining() > 0;
    default: return false;
  }
}

void TMovieLoader::RunLoadLoop() {
  for (;;) {
    const int64_t remaining = FrStream->Remaining();
    switch (FnState) {
      case MLS_BaseHeaderExpected:
        FrStream->SetReadAheadLimit(FrStream->Position() + 32);
        if (remaining >= 32) {
          if (ReadBaseHeader()) continue;
        } else if (remaining == 0) {
          FnState = MLS_Finished;
        } else if (!StartsLikeASignature(remaining)) {
          // Too short for a header, and what there is is no movie's start:
          // a file of another kind, not a movie cut short.
          FnState = MLS_BadMovieSignature;
        }
        return;
      case MLS_HeaderOfContainerExpected:
        if (remaining < 5) return;
        FrStream->SetReadAheadLimit(FrStream->Position() + 5);
        FnContainerCode = FrStream->ReadU8();
        FnnContainerDataSize = FrStream->ReadU32();
        FnnContainerStart = FrStream->Position();
        FrStream->SetReadAheadLimit(FnnContainerStart + FnnContainerDataSize);
        FnState = MLS_DataOfContainerExpected;
        continue;
      case MLS_DataOfContainerExpected:
        if (remaining < FnnContainerDataSize) return;
        if (FnContainerCode < MTC_Slide || FnContainerCode > MTC_ScoringTexts) {
          FnState = MLS_BadContainerCode;
          return;
        }
        // The container is all there: its records reaching past the end of
        // the file are damaged, not cut short.
        FrStream->SetDeclaredEnd(FnnContainerStart + FnnContainerDataSize);
        ReadContainer();
        FnState = MLS_HeaderOfContainerExpected;
        continue;
      default:
        return;
    }
  }
}

// ---- Primitives the records share ----

bool TMovieLoader::LargeBlocksMayStayInFile() const { return FnnDataSize > kInMemoryDataSizeLimit; }

bool TMovieLoader::HeldInMemory(int32_t nSize, int32_t nLimit) const {
  return FnnDataSize <= kInMemoryDataSizeLimit || nSize <= nLimit;
}

void TMovieLoader::Raise(std::unique_ptr<TBaseItem> rItem) {
  if (OnBaseItemAvailable) OnBaseItemAvailable(*this, std::move(rItem));
  else FUnclaimed.push_back(std::move(rItem));
}

std::string TMovieLoader::ReadText() {
  const int64_t pos = FrStream->Position();
  bool bNegative = false;
  std::string s = FrStream->ReadText(&bNegative);
  if (bNegative) Warn("text with a negative length at offset " + std::to_string(pos) + " read as empty");
  return s;
}

std::unique_ptr<TMovieEvent> TMovieLoader::ReadEvent() {
  const bool bExecuteEarly = FrStream->ReadU8() != 0;
  const int32_t nAction = FrStream->ReadU8();
  auto event = std::make_unique<TMovieEvent>(PlayerCore(), bExecuteEarly, nAction);
  if (nAction == MEA_GoToSlide) event->SetSlideIndex(FrStream->ReadI32());
  if (nAction == MEA_OpenURL) event->SetURL(ReadText());
  return event;
}

void TMovieLoader::SkipRestOfContainer(const char* what, uint32_t nCode, int64_t nnOffset) {
  // The format gives no record length, so the records after an unknown code
  // cannot be found; what was read before it is kept.
  const int64_t end = FnnContainerStart + FnnContainerDataSize;
  Warn(std::string("unknown ") + what + " code " + std::to_string(nCode) + " at offset " + std::to_string(nnOffset) +
       " in container " + std::to_string(FnContainerCode) + "; the rest of the container was skipped");
  if (FrStream->Position() < end) FrStream->Seek(end);
}

// ---- Header and containers ----

bool TMovieLoader::StartsLikeASignature(int64_t nnAvailable) {
  const int64_t pos = FrStream->Position();
  bool bLike = true;
  for (int64_t i = 0; i < std::min<int64_t>(nnAvailable, 4) && bLike; ++i)
    bLike = FrStream->ReadU8() == ((kMovieSignature >> (8 * i)) & 0xFF);
  FrStream->Seek(pos);
  return bLike;
}

bool TMovieLoader::ReadBaseHeader() {
  if (FrStream->ReadU32() != kMovieSignature) {
    FnState = MLS_BadMovieSignature;
    return false;
  }
  const uint32_t nVersion = FrStream->ReadU32();
  const uint32_t nWidth = FrStream->ReadU16();
  const uint32_t nHeight = FrStream->ReadU16();
  const uint32_t clrBk = FrStream->ReadU32();
  const uint32_t nSlidesTotal = FrStream->ReadU16();
  const uint32_t nMouseDelay = FrStream->ReadU16();
  if (nVersion > kMovieVersionMax) {
    FnState = MLS_UnsupportedMovieVersion;
    return false;
  }
  FnnDataSize = FrStream->ReadU64();
  const uint32_t nScoringType = FrStream->ReadU8();
  FrStream->ReadU16();  // reserved
  const bool bWeights = FrStream->ReadU8() != 0;
  int32_t nWeightSuccess = 0, nWeightTotal = 0;
  if (bWeights) {
    nWeightSuccess = FrStream->ReadI32();
    nWeightTotal = FrStream->ReadI32();
    FrStream->SkipBlock(24);
  }
  FnState = MLS_HeaderOfContainerExpected;
  auto movie = std::make_unique<TMovie>(PlayerCore(), nWidth, nHeight, nSlidesTotal, nMouseDelay, clrBk, nScoringType,
                                        nWeightSuccess, nWeightTotal);
  FrMovie = movie.get();
  Raise(std::move(movie));
  return true;
}

void TMovieLoader::ReadContainer() {
  switch (FnContainerCode) {
    case MTC_Slide: ReadSlide(); break;
    case MTC_Cursors: ReadCursors(); break;
    case MTC_ChkRadImages: ReadChkRadImages(); break;
    case MTC_ObjectsFore:
      ReadObjectList(nullptr, &FrMovie->ListObjectsFore());
      break;
    case MTC_ObjectsBack:
      ReadObjectList(nullptr, &FrMovie->ListObjectsBack());
      break;
    case MTC_Skin: ReadSkin(); break;
    case MTC_ScoringTexts: ReadScoringTexts(); break;
  }
  const int64_t consumed = FrStream->Position() - FnnContainerStart;
  if (consumed != FnnContainerDataSize)
    Warn("container " + std::to_string(FnContainerCode) + " at offset " + std::to_string(FnnContainerStart - 5) +
         " declares " + std::to_string(FnnContainerDataSize) + " bytes but its records take " +
         std::to_string(consumed));
}

void TMovieLoader::ReadSlide() {
  // In a large movie the slide image may stay in the file: fetch only the
  // kind and the size before deciding.
  if (LargeBlocksMayStayInFile()) FrStream->SetReadAheadLimit(FrStream->Position() + 5);
  const int32_t nKind = FrStream->ReadU8();
  std::vector<uint8_t> packed;
  int32_t nSizeDataPacked = 0;
  int64_t nnPosDataPacked = -1;
  if (nKind == MSK_PackedImage) {
    nSizeDataPacked = FrStream->ReadI32();
    const int64_t pos = FrStream->Position();
    if (HeldInMemory(nSizeDataPacked, kSlideImageLimit)) {
      packed = FrStream->ReadBlock(nSizeDataPacked);
    } else {
      FrStream->SkipBlock(nSizeDataPacked);
      nnPosDataPacked = pos;
    }
  }
  FrStream->SetReadAheadLimit(FnnContainerStart + FnnContainerDataSize);
  auto event = ReadEvent();
  const int32_t nCountFrames = FrStream->ReadI32();
  const int32_t nCursorIndex = FrStream->ReadI16();
  auto slide = std::make_unique<TMovieSlide>(PlayerCore(), FrMovie, nKind, std::move(packed), nSizeDataPacked,
                                             nnPosDataPacked, std::move(event), nCountFrames, nCursorIndex);
  if (nCursorIndex != kNoCursorIndex) {
    slide->SetCursorPosX(FrStream->ReadI16());
    slide->SetCursorPosY(FrStream->ReadI16());
    const int32_t nCount = FrStream->ReadI16();
    if (nCount > 0) {
      FrStream->RequireAvailable(nCount, 4, "cursor path point");
      std::vector<uint32_t> path;
      path.reserve(size_t(nCount));
      for (int32_t i = 0; i < nCount; ++i) {
        const int32_t x = FrStream->ReadI16();
        const int32_t y = FrStream->ReadI16();
        path.push_back(PackPoint(x, y));
      }
      slide->SetListCursorPath(std::move(path));
    }
    slide->SetMouseClickType(FrStream->ReadU8());
  }
  if (ReadObjectList(slide.get(), nullptr)) {
    const int32_t nPairs = FrStream->ReadI32();
    FrStream->RequireAvailable(nPairs, 8, "scope-master pair");
    for (int32_t i = 0; i < nPairs; ++i) {
      const uint32_t nMaster = FrStream->ReadU32();
      const uint32_t nELH = FrStream->ReadU32();
      if (TMovieObjDecoration* obj = slide->GetObjectByHandle(nELH)) obj->SetHandleScopeMaster(nMaster);
      else Warn("scope-master pair (" + std::to_string(nMaster) + ", " + std::to_string(nELH) +
                ") names no object of slide " + std::to_string(FrMovie->SlidesCount()) + "; ignored");
    }
  }
  slide->RestoreReferences(slide->ListObjects());
  Raise(std::move(slide));
}

void TMovieLoader::ReadCursors() {
  const int32_t nCount = FrStream->ReadU16();
  for (int32_t i = 0; i < nCount; ++i) {
    const int32_t w = FrStream->ReadU16();
    const int32_t h = FrStream->ReadU16();
    const int32_t hx = FrStream->ReadU16();
    const int32_t hy = FrStream->ReadU16();
    std::vector<uint8_t> packed = FrStream->ReadBlock(FrStream->ReadI32());
    auto cursor = std::make_unique<TMovieCursor>(PlayerCore(), w, h, hx, hy, std::move(packed));
    if (cursor->PictureLeftOut()) Warn(PictureLeftOut("cursor " + std::to_string(i), w, h));
    Raise(std::move(cursor));
  }
}

void TMovieLoader::ReadChkRadImages() {
  const int32_t nCount = FrStream->ReadU16();
  for (int32_t i = 0; i < nCount; ++i) {
    const int32_t w = FrStream->ReadU16();
    const int32_t h = FrStream->ReadU16();
    std::vector<uint8_t> packed = FrStream->ReadBlock(FrStream->ReadI32());
    auto strip = std::make_unique<TMovieChkRadImage>(PlayerCore(), w, h, std::move(packed));
    if (strip->PictureLeftOut()) Warn(PictureLeftOut("box strip " + std::to_string(i), w, h));
    Raise(std::move(strip));
  }
}

void TMovieLoader::ReadScoringTexts() {
  if (FrStream->ReadU8() == 0) return;
  FrMovie->StrScoringTitle = ReadText();
  FrMovie->StrScoringButton = ReadText();
  FrMovie->StrScoringTestResult = ReadText();
  FrMovie->StrScoringPassed = ReadText();
  FrMovie->StrScoringFailed = ReadText();
  FrMovie->StrScoringScore = ReadText();
  FrMovie->StrScoringTotalTimeSpent = ReadText();
}

// ---- Object lists ----

namespace {

std::unique_ptr<TMovieObjDecoration> CreateObject(uint16_t nCode, uint32_t nELH, TPlayerCore* core, TMovieSlide* slide) {
  switch (nCode) {
    case MOT_MouseCursorInfo: return std::make_unique<TMovieObjMouseCursorInfo>(nELH, core, slide);
    case MOT_Note: return std::make_unique<TMovieObjNote>(nELH, core, slide);
    case MOT_Balloon: return std::make_unique<TMovieObjBalloon>(nELH, core, slide);
    case MOT_Picture: return std::make_unique<TMovieObjPicture>(nELH, core, slide);
    case MOT_ClickArea: return std::make_unique<TMovieObjClickArea>(nELH, core, slide);
    case MOT_KeyArea: return std::make_unique<TMovieObjKeyArea>(nELH, core, slide);
    case MOT_SuccessMessage: return std::make_unique<TMovieObjSuccessMessage>(nELH, core, slide);
    case MOT_ErrorMessage: return std::make_unique<TMovieObjErrorMessage>(nELH, core, slide);
    case MOT_Hyperlink: return std::make_unique<TMovieObjHyperlink>(nELH, core, slide);
    case MOT_PauseButton: return std::make_unique<TMovieObjPauseButton>(nELH, core, slide);
    case MOT_TextArea: return std::make_unique<TMovieObjTextArea>(nELH, core, slide);
    case MOT_AtAttractor: return std::make_unique<TMovieObjAtAttractor>(nELH, core, slide);
    case MOT_TextObject: return std::make_unique<TMovieObjTextObject>(nELH, core, slide);
    case MOT_Rubber: return std::make_unique<TMovieObjRubber>(nELH, core, slide);
    case MOT_Teletype: return std::make_unique<TMovieObjTeletype>(nELH, core, slide);
    case MOT_TeletypeStub: return std::make_unique<TMovieObjTeletypeStub>(nELH, core, slide);
    case MOT_QuizQuestion: return std::make_unique<TMovieObjQuizQuestion>(nELH, core, slide);
    case MOT_QuizButton: return std::make_unique<TMovieObjQuizButton>(nELH, core, slide);
    case MOT_QuizAnswer: return std::make_unique<TMovieObjQuizAnswer>(nELH, core, slide);
    case MOT_DDSimulator: return std::make_unique<TMovieObjDDSimulator>(nELH, core, slide);
    case MOT_SWFClip: return std::make_unique<TMovieObjSWFClip>(nELH, core, slide);
    case MOT_Shape: return std::make_unique<TMovieObjShape>(nELH, core, slide);
    case MOT_Rollover: return std::make_unique<TMovieObjRollover>(nELH, core, slide);
    case MOT_Popup: return std::make_unique<TMovieObjPopup>(nELH, core, slide);
    case MOT_QuizRatingHeader: return std::make_unique<TMovieObjQuizRatingHeader>(nELH, core, slide);
    case MOT_QuizTextArea: return std::make_unique<TMovieObjQuizTextArea>(nELH, core, slide);
    case MOT_Sound: return std::make_unique<TMovieObjSound>(nELH, core, slide);
    default: return nullptr;
  }
}

}  // namespace

bool TMovieLoader::ReadObjectList(TMovieSlide* rSlide, std::vector<std::unique_ptr<TMovieObjDecoration>>* rList) {
  for (;;) {
    const int64_t nnCodeOffset = FrStream->Position();
    // In a large movie a sound or a clip may stay in the file: fetch no
    // further than the fixed fields that precede such a block.
    if (LargeBlocksMayStayInFile()) FrStream->SetReadAheadLimit(nnCodeOffset + 2 + 4 + 18 + 6);
    const uint16_t nCode = FrStream->ReadU16();
    if (nCode == MOT_EndOfList) return true;
    const uint32_t nELH = FrStream->ReadU32();
    std::unique_ptr<TMovieObjDecoration> obj = ReadObject(nCode, nELH, rSlide);
    FrStream->SetReadAheadLimit(FnnContainerStart + FnnContainerDataSize);
    if (!obj) {
      SkipRestOfContainer("object kind", nCode, nnCodeOffset);
      return false;
    }
    if (auto* cursorInfo = dynamic_cast<TMovieObjMouseCursorInfo*>(obj.get())) {
      cursorInfo->ExtendToBeginOfSlide();
      if (!rSlide) {
        Warn("animated pointer (handle " + std::to_string(nELH) + ") outside a slide at offset " +
             std::to_string(nnCodeOffset) + " dropped");
        continue;
      }
    }
    if (rSlide) rSlide->AddObject(std::move(obj));
    else rList->push_back(std::move(obj));
  }
}

std::unique_ptr<TMovieObjDecoration> TMovieLoader::ReadObject(uint16_t nCode, uint32_t nELH, TMovieSlide* rSlide) {
  std::unique_ptr<TMovieObjDecoration> obj = CreateObject(nCode, nELH, PlayerCore(), rSlide);
  if (!obj) return nullptr;
  TMovieStream& s = *FrStream;

  if (nCode == MOT_SuccessMessage || nCode == MOT_ErrorMessage) obj->SetHandleScopeMaster(nELH);
  {
    const int32_t nZPos = s.ReadU16();
    const int32_t nLeft = s.ReadI16();
    const int32_t nTop = s.ReadI16();
    const int32_t nWidth = s.ReadI16();
    const int32_t nHeight = s.ReadI16();
    const int32_t nFrameFirst = s.ReadI32();
    const int32_t nCountFrames = s.ReadI32();
    obj->SetCommonProps(nZPos, nLeft, nTop, nWidth, nHeight, nFrameFirst, nCountFrames);
  }

  auto readImage = [&](TMovieObjDecoration* o) {
    static_cast<TMovieObjImgDecoration*>(o)->SetPackedData(s.ReadBlock(s.ReadI32()));
  };
  auto readStopBlock = [&](IMovieStopObject* stop) {
    stop->SetMode(s.ReadU8());
    stop->SetMaxAttempts(s.ReadU8());
    stop->SetHandleSuccessMessage(s.ReadU32());
    const int32_t nCount = s.ReadI16();
    s.RequireAvailable(nCount, 4, "error message");
    for (int32_t i = 0; i < nCount; ++i) stop->AddHandleErrorMessage(s.ReadU32());
  };
  auto readWeight = [&](IMovieObjectWithScore* scored) {
    if (FrMovie->ScoringType() != 0) scored->SetWeight(s.ReadI32());
  };
  auto readMaster = [&](TMovieObjDecoration* o) {
    QueryInterface<IMovieConnectionPartnerObject>(o)->SetHandleMasterObject(s.ReadU32());
  };
  // A large block: held in memory or left in the file by the in-memory rule.
  auto readLargeBlock = [&](int32_t nSize, int32_t nLimit) -> std::optional<std::vector<uint8_t>> {
    if (HeldInMemory(nSize, nLimit)) return s.ReadBlock(nSize);
    s.SkipBlock(nSize);
    return std::nullopt;
  };

  switch (nCode) {
    case MOT_MouseCursorInfo: {
      auto* o = static_cast<TMovieObjMouseCursorInfo*>(obj.get());
      o->SetCountFramesEffect(s.ReadI32());
      o->SetCountFramesWait(s.ReadI32());
      break;
    }
    case MOT_Note:
    case MOT_Balloon:
    case MOT_Picture:
    case MOT_TextObject:
    case MOT_DDSimulator: readImage(obj.get()); break;
    case MOT_ClickArea: {
      auto* o = static_cast<TMovieObjClickArea*>(obj.get());
      readStopBlock(o);
      o->SetMouseButton(s.ReadU8());
      o->SetClickCount(s.ReadU8());
      readWeight(o);
      break;
    }
    case MOT_KeyArea: {
      auto* o = static_cast<TMovieObjKeyArea*>(obj.get());
      readStopBlock(o);
      o->SetKeyFlagAlt(s.ReadU8() != 0);
      o->SetKeyFlagCtrl(s.ReadU8() != 0);
      o->SetKeyFlagShift(s.ReadU8() != 0);
      o->SetKeyCode(s.ReadU8());
      readWeight(o);
      break;
    }
    case MOT_SuccessMessage:
    case MOT_ErrorMessage: {
      auto* o = static_cast<TMovieObjMessage*>(obj.get());
      o->SetEvent(ReadEvent());
      if (!o->Event()->ExecuteEarly()) readImage(o);
      o->SetHandleStopObject(s.ReadU32());
      break;
    }
    case MOT_Hyperlink: {
      auto* o = static_cast<TMovieObjHyperlink*>(obj.get());
      readImage(o);
      o->SetURL(ReadText());
      break;
    }
    case MOT_PauseButton: {
      auto* o = static_cast<TMovieObjPauseButton*>(obj.get());
      o->SetEvent(ReadEvent());
      o->SetMode(s.ReadU8());
      readImage(o);
      break;
    }
    case MOT_TextArea: {
      auto* o = static_cast<TMovieObjTextArea*>(obj.get());
      readStopBlock(o);
      o->SetText(ReadText());
      o->SetCaseSensitive(s.ReadU8() != 0);
      readWeight(o);
      break;
    }
    case MOT_AtAttractor: {
      auto* o = static_cast<TMovieObjAtAttractor*>(obj.get());
      o->SetDirection(s.ReadU8());
      o->SetLinesCount(s.ReadI32());
      o->SetThickness(s.ReadI32());
      o->SetColorBase(s.ReadU32());
      o->SetColorHighlight(s.ReadU32());
      break;
    }
    case MOT_Rubber: {
      auto* o = static_cast<TMovieObjRubber*>(obj.get());
      o->SetFigureForm(s.ReadU8());
      o->SetThickness(s.ReadI32());
      o->SetColor(s.ReadU32());
      break;
    }
    case MOT_Teletype: {
      auto* o = static_cast<TMovieObjTeletype*>(obj.get());
      o->SetColorBk(s.ReadU32());
      o->SetFramesPerAnimationStep(s.ReadI32());
      const int32_t nLines = s.ReadI32();
      if (nLines > 0) {
        s.RequireAvailable(nLines, 8, "teletype line");  // a y and a mark count each
        std::vector<int32_t> ys;
        ys.reserve(size_t(nLines));
        for (int32_t i = 0; i < nLines; ++i) ys.push_back(s.ReadI32());
        TMovieObjTeletype::TMarksList marks;
        marks.reserve(size_t(nLines));
        for (int32_t i = 0; i < nLines; ++i) {
          const int32_t nMarks = s.ReadI32();
          if (nMarks > 0) {
            s.RequireAvailable(nMarks, 4, "teletype mark");
            std::vector<int32_t> xs;
            xs.reserve(size_t(nMarks));
            for (int32_t j = 0; j < nMarks; ++j) xs.push_back(s.ReadI32());
            marks.emplace_back(std::move(xs));
          } else {
            marks.emplace_back(std::nullopt);
          }
        }
        o->SetListYsOfLines(std::move(ys));
        o->SetListXsOfMarksOnLines(std::move(marks));
      }
      break;
    }
    case MOT_TeletypeStub: static_cast<TMovieObjTeletypeStub*>(obj.get())->SetColorBk(s.ReadU32()); break;
    case MOT_QuizQuestion:
    case MOT_QuizRatingHeader:
      readImage(obj.get());
      readMaster(obj.get());
      break;
    case MOT_QuizButton: {
      auto* o = static_cast<TMovieObjQuizButton*>(obj.get());
      readStopBlock(o);
      const int32_t nPartners = s.ReadI16();
      s.RequireAvailable(nPartners, 4, "quiz partner");
      for (int32_t i = 0; i < nPartners; ++i) o->AddHandleConnectionPartner(s.ReadU32());
      readImage(o);
      if (s.ReadU8() != 0) {
        o->SetChkRadImageWidth(s.ReadI16());
        o->SetChkRadImageHeight(s.ReadI16());
        if (!o->SetChkRadImagePackedData(s.ReadBlock(s.ReadI32())))
          Warn(PictureLeftOut("box strip of quiz button " + std::to_string(o->Handle()), o->ChkRadImageWidth(),
                              o->ChkRadImageHeight()));
        o->SetChkRadImageIndex(kOwnChkRadImageIndex);
      } else {
        o->SetChkRadImageIndex(s.ReadI16());
      }
      o->SetQuizAnswerKind(s.ReadU8());
      o->SetQuizType(s.ReadU8());
      readWeight(o);
      break;
    }
    case MOT_QuizAnswer: {
      auto* o = static_cast<TMovieObjQuizAnswer*>(obj.get());
      readImage(o);
      readMaster(o);
      o->SetCorrect(s.ReadU8() != 0);
      const int32_t nCount = s.ReadU8();
      for (int32_t i = 0; i < nCount; ++i) {
        const int32_t x = s.ReadI16();
        const int32_t y = s.ReadI16();
        o->AddChkRadImageLocation(x, y);
      }
      break;
    }
    case MOT_SWFClip: {
      auto* o = static_cast<TMovieObjSWFClip*>(obj.get());
      const int32_t nSize = s.ReadI32();
      o->SetPosDataSWF(s.Position());
      auto data = readLargeBlock(nSize, kFlashDataLimit);
      o->SetSWFData(std::move(data), nSize);
      break;
    }
    case MOT_Shape: {
      auto* o = static_cast<TMovieObjShape*>(obj.get());
      o->SetEvent(ReadEvent());
      o->SetFigureForm(s.ReadU8());
      if (ShapeHasBorder(o->FigureForm())) {
        const int32_t nPoints = s.ReadI32();
        s.RequireAvailable(nPoints, 8, "shape point");
        std::vector<int32_t> xs, ys;
        for (int32_t i = 0; i < nPoints; ++i) {
          xs.push_back(s.ReadI32());
          ys.push_back(s.ReadI32());
        }
        o->SetBorder(std::move(xs), std::move(ys));
        auto readPt = [&] {
          const int32_t x = s.ReadI32();
          return TPt{x, s.ReadI32()};
        };
        if (o->FigureForm() == MFF_Arrow || o->FigureForm() == MFF_DoubleArrow) {
          o->SetSpike1Point1(readPt());
          o->SetSpike1Point2(readPt());
        }
        if (o->FigureForm() == MFF_DoubleArrow) {
          o->SetSpike2Point1(readPt());
          o->SetSpike2Point2(readPt());
        }
      }
      o->SetColorBk(s.ReadU32());
      o->SetTransparencyBk(s.ReadU8());
      o->SetOutlineVisible(s.ReadU8() != 0);
      if (o->OutlineVisible()) {
        o->SetColorOutline(s.ReadU32());
        o->SetThicknessOutline(s.ReadI32());
      }
      break;
    }
    case MOT_Rollover: static_cast<TMovieObjRollover*>(obj.get())->SetHandlePopup(s.ReadU32()); break;
    case MOT_Popup: {
      auto* o = static_cast<TMovieObjPopup*>(obj.get());
      readImage(o);
      o->SetHandleRollover(s.ReadU32());
      break;
    }
    case MOT_QuizTextArea: {
      auto* o = static_cast<TMovieObjQuizTextArea*>(obj.get());
      readMaster(o);
      const int32_t nCount = s.ReadI32();
      s.RequireAvailable(nCount, 4, "quiz answer text");
      for (int32_t i = 0; i < nCount; ++i) o->AddText(s.ReadText());
      o->SetCaseSensitive(s.ReadU8() != 0);
      break;
    }
    case MOT_Sound: {
      auto* o = static_cast<TMovieObjSound*>(obj.get());
      o->SetNumChannels(s.ReadU8());
      o->SetBitsPerSample(s.ReadU8());
      const int32_t nSize = s.ReadI32();
      o->SetPosDataSamples(s.Position());
      auto data = readLargeBlock(nSize, kSoundDataLimit);
      o->SetSamplesData(std::move(data), nSize);
      break;
    }
  }
  return obj;
}

// ---- The skin ----

std::unique_ptr<TPSPicture> TMovieLoader::ReadPicture() {
  const int32_t nWidth = FrStream->ReadI16();
  const int32_t nHeight = FrStream->ReadI16();
  const int32_t nSize = FrStream->ReadI32();
  std::vector<uint8_t> pixels;
  // The share is taken before decoding: a few bytes may declare a huge picture.
  // Pixel data for a picture too large to hold is damaged (this throws); below that the budget decides.
  if (nSize > 0 && nWidth > 0 && nHeight > 0) CheckedImageBytes(nWidth, nHeight, 4);
  TPlayerCore* core = PlayerCore();
  TPictureShare share(core ? core->PictureBudget() : nullptr, PictureBytes(nWidth, nHeight));
  if (!share.Granted()) Warn(PictureLeftOut("panel picture", nWidth, nHeight));
  if (nSize > 0) {
    const std::vector<uint8_t> packed = FrStream->ReadBlock(nSize);
    if (nWidth > 0 && nHeight > 0 && share.Granted())
      pixels = InflateBlock(packed.data(), packed.size(), CheckedImageBytes(nWidth, nHeight, 4));
  }
  auto picture = std::make_unique<TPSPicture>(PlayerCore(), nWidth, nHeight, std::move(pixels));
  picture->SetShare(std::move(share));
  return picture;
}

void TMovieLoader::ReadSkin() {
  const int32_t nViewKind = FrStream->ReadU8();
  const int32_t nPanelSize = FrStream->ReadI16();
  const int32_t nHintDelay = FrStream->ReadI32();
  auto panel = std::make_unique<TPSPanel>(PlayerCore(), nViewKind, nPanelSize, nHintDelay);
  panel->SetImageBk(ReadPicture());
  if (ReadSkinItems(*panel)) ReadInfoDlg(*panel);
  Raise(std::move(panel));
}

bool TMovieLoader::ReadSkinItems(TPSPanel& rPanel) {
  TMovieStream& s = *FrStream;
  TPSButton* lastButton = nullptr;
  for (;;) {
    const int64_t nnCodeOffset = s.Position();
    const uint16_t nCode = s.ReadU16();
    if (nCode == PST_EndOfItems) return true;
    switch (nCode) {
      case PST_Button: {
        const int32_t l = s.ReadI16(), t = s.ReadI16(), kind = s.ReadU8();
        auto button = std::make_unique<TPSButton>(PlayerCore(), l, t, kind);
        button->SetImageUp(ReadPicture());
        button->SetImageOver(ReadPicture());
        button->SetImageDown(ReadPicture());
        lastButton = button.get();
        rPanel.AddItem(std::move(button));
        break;
      }
      case PST_Hint: {
        const int32_t l = s.ReadI16(), t = s.ReadI16();
        auto hint = std::make_unique<TPSHint>(PlayerCore(), l, t, ReadPicture());
        if (lastButton) lastButton->SetHint(std::move(hint));
        else Warn("hint at offset " + std::to_string(nnCodeOffset) + " comes before any button; dropped");
        break;
      }
      case PST_Logo: {
        const int32_t l = s.ReadI16(), t = s.ReadI16();
        auto logo = std::make_unique<TPSLogo>(PlayerCore(), l, t, ReadPicture());
        if (s.ReadU8() != 0) logo->SetURL(ReadText());
        rPanel.AddItem(std::move(logo));
        break;
      }
      case PST_Decorator: {
        const int32_t l = s.ReadI16(), t = s.ReadI16();
        rPanel.AddItem(std::make_unique<TPSDecorator>(PlayerCore(), l, t, ReadPicture()));
        break;
      }
      case PST_ProgressBar: {
        const int32_t l = s.ReadI16(), t = s.ReadI16(), r = s.ReadI16(), b = s.ReadI16();
        auto bar = std::make_unique<TPSProgressBar>(PlayerCore(), l, t, r, b);
        bar->SetColor(s.ReadU32());
        bar->SetTransparency(s.ReadU8() != 0);
        rPanel.AddItem(std::move(bar));
        break;
      }
      case PST_Slider: {
        const int32_t l = s.ReadI16(), t = s.ReadI16(), r = s.ReadI16(), b = s.ReadI16();
        auto slider = std::make_unique<TPSSlider>(PlayerCore(), l, t, r, b);
        slider->SetOrientation(s.ReadU8());
        slider->SetImageBeginning(ReadPicture());
        slider->SetImageCentral(ReadPicture());
        slider->SetImageEnding(ReadPicture());
        slider->SetGapBeginning(s.ReadI16());
        slider->SetGapEnding(s.ReadI16());
        slider->SetImageBar(ReadPicture());
        rPanel.AddItem(std::move(slider));
        break;
      }
      default:
        SkipRestOfContainer("skin item", nCode, nnCodeOffset);
        return false;
    }
  }
}

bool TMovieLoader::ReadInfoDlg(TPSPanel& rPanel) {
  TMovieStream& s = *FrStream;
  if (s.ReadU8() == 0) return true;
  const int32_t l = s.ReadI16(), t = s.ReadI16();
  auto dlgOwned = std::make_unique<TPSInfoDlg>(PlayerCore(), l, t, ReadPicture());
  TPSInfoDlg* dlg = dlgOwned.get();
  rPanel.AddItem(std::move(dlgOwned));
  for (;;) {
    const int64_t nnCodeOffset = s.Position();
    const uint16_t nCode = s.ReadU16();
    if (nCode == PST_EndOfItems) break;
    if (nCode != PST_DlgButton) {
      SkipRestOfContainer("dialog item", nCode, nnCodeOffset);
      return false;
    }
    const int32_t bl = s.ReadI16(), bt = s.ReadI16(), kind = s.ReadU8();
    auto button = std::make_unique<TPSDlgButton>(PlayerCore(), bl, bt, kind);
    button->SetImageUp(ReadPicture());
    button->SetImageOver(ReadPicture());
    button->SetImageDown(ReadPicture());
    dlg->AddItem(std::move(button));
  }
  auto readRc = [&] {
    TRc rc;
    rc.Left = s.ReadI16();
    rc.Top = s.ReadI16();
    rc.Width = s.ReadI16();
    rc.Height = s.ReadI16();
    return rc;
  };
  if (s.ReadU8() != 0) {
    std::string url = ReadText();
    dlg->SetURL(std::move(url), readRc());
  }
  if (s.ReadU8() != 0) {
    std::string mail = ReadText();
    dlg->SetEMail(std::move(mail), readRc());
  }
  return true;
}

// ---- Reading blocks left in the file ----

std::vector<uint8_t> TMovieLoader::LoadBuffer(int64_t nnPos, int32_t nSize) {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  if (!FrStream) throw EReadError("no movie stream is open");
  if (nSize < 0 || nnPos < 0 || nnPos > FrStream->Size() || nSize > FrStream->Size() - nnPos)
    throw EReadError("data block of " + std::to_string(nSize) + " bytes at offset " + std::to_string(nnPos) +
                     " lies beyond the end of " + FsFileName);
  std::vector<uint8_t> buf(static_cast<size_t>(nSize));
  if (FrStream->ReadAt(nnPos, buf.data(), nSize) != nSize)
    throw EReadError("cannot read " + std::to_string(nSize) + " bytes at offset " + std::to_string(nnPos) + " of " +
                     FsFileName);
  return buf;
}

int32_t TMovieLoader::LoadDataIntoBuffer(int64_t nnPos, int32_t nSize, uint8_t* pBuf) {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  if (!FrStream || nSize <= 0) return 0;
  return int32_t(FrStream->ReadAt(nnPos, pBuf, nSize));
}
