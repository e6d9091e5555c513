// Finds the movie (appended to an executable, or a file of its own), reads
// its stream into the model and hands every finished item to its owner.
// After loading it keeps the file open for blocks left there.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/UBaseItem.h"

class TMovie;
class TMovieSlide;
class TMovieStream;
class TMovieEvent;
class TMovieObjDecoration;
class TPSPanel;
class TPSPicture;

enum TMovieLoaderState {
  MLS_BaseHeaderExpected,
  MLS_HeaderOfContainerExpected,
  MLS_DataOfContainerExpected,
  MLS_Finished,
  MLS_UnsupportedMovieVersion,
  MLS_BadMovieSignature,
  MLS_BadContainerCode,
  MLS_Failed,
};

const char* MovieLoaderStateName(TMovieLoaderState nState);

class TMovieLoader;
// Receives each finished item; from then on the item belongs to the receiver.
using TBaseItemAvailableEvent = std::function<void(TMovieLoader& Sender, std::unique_ptr<TBaseItem> rBaseItem)>;

class TMovieLoader : public TBaseItem {
 public:
  explicit TMovieLoader(TPlayerCore* rPlayerCore);
  ~TMovieLoader() override;

  // Searches the file (the player's own executable) for an appended movie; on
  // success keeps the file open at the signature.
  bool CheckForMovie(const std::string& sFullName);
  // Loads from the stream CheckForMovie left open.
  void LoadMovie();
  // Opens the file (it starts with the signature) and loads from it; throws
  // EFOpenError when it cannot be opened.
  void LoadMovie(const std::string& sFullName);
  // Loads a file given by the user: a movie of its own when it starts with
  // the signature, else the movie appended to it when one is found, else the
  // file as a movie (which then reports a bad signature).
  void LoadMovieFromFile(const std::string& sFullName);

  TBaseItemAvailableEvent OnBaseItemAvailable;

  // Reads nSize bytes at nnPos; throws EReadError past the end. The stream
  // position is unchanged.
  std::vector<uint8_t> LoadBuffer(int64_t nnPos, int32_t nSize);
  // Reads up to nSize bytes at nnPos into pBuf, fewer at the end of the file;
  // returns the count.
  int32_t LoadDataIntoBuffer(int64_t nnPos, int32_t nSize, uint8_t* pBuf);

  TMovieLoaderState State() const { return FnState; }
  // True when loading stopped inside the stream: the file ends in a header
  // or a container.
  bool CutShort() const;
  TMovie* Movie() const { return FrMovie; }
  uint64_t DataSize() const { return FnnDataSize; }
  // Things the loader skipped or repaired, one sentence each.
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  const std::string& FileName() const { return FsFileName; }
  int64_t StreamPosition() const;
  uint64_t BytesReadFromFile() const;

 private:
  void RunLoadLoop();
  // Whether the first nnAvailable bytes (up to four) begin the signature; the stream stays where it was.
  bool StartsLikeASignature(int64_t nnAvailable);
  bool ReadBaseHeader();
  void ReadContainer();
  void ReadSlide();
  void ReadCursors();
  void ReadChkRadImages();
  void ReadScoringTexts();
  void ReadSkin();
  bool ReadSkinItems(TPSPanel& rPanel);
  bool ReadInfoDlg(TPSPanel& rPanel);
  std::unique_ptr<TPSPicture> ReadPicture();
  std::unique_ptr<TMovieEvent> ReadEvent();
  std::string ReadText();
  // Reads an object list into the slide, or into the list when there is no
  // slide. Returns false when it met an unknown kind code and stopped.
  bool ReadObjectList(TMovieSlide* rSlide, std::vector<std::unique_ptr<TMovieObjDecoration>>* rList);
  std::unique_ptr<TMovieObjDecoration> ReadObject(uint16_t nCode, uint32_t nELH, TMovieSlide* rSlide);
  bool HeldInMemory(int32_t nSize, int32_t nLimit) const;
  bool LargeBlocksMayStayInFile() const;
  void Raise(std::unique_ptr<TBaseItem> rItem);
  void Warn(std::string sText);
  void SkipRestOfContainer(const char* what, uint32_t nCode, int64_t nnOffset);

  std::unique_ptr<TMovieStream> FrStream;
  TMovie* FrMovie = nullptr;  // handed to the receiver
  TMovieLoaderState FnState = MLS_BaseHeaderExpected;
  uint64_t FnnDataSize = 0;
  uint8_t FnContainerCode = 0;
  int64_t FnnContainerDataSize = 0;
  int64_t FnnContainerStart = 0;
  mutable std::mutex FCriticalSection;
  std::string FsFileName;
  std::vector<std::string> FWarnings;
  // Items raised while nobody listens stay here, so that the movie the loader
  // fills stays alive.
  std::vector<std::unique_ptr<TBaseItem>> FUnclaimed;
};
