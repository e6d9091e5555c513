// A slide: its picture (held packed, or left in the movie file), its event,
// the recorded cursor path and its objects.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "common/UGlobal.h"
#include "model/UBaseItem.h"
#include "model/UMovieEvent.h"

class TMovie;
class TMovieObjMouseCursorInfo;

class TMovieSlide : public TMovieItem {
 public:
  TMovieSlide(TPlayerCore* rPlayerCore, TMovie* rMovie, int32_t nKind, std::vector<uint8_t> pDataPacked,
              int32_t nSizeDataPacked, int64_t nnPosDataPacked, std::unique_ptr<TMovieEvent> rEvent,
              int32_t nCountFrames, int32_t nCursorIndex);
  ~TMovieSlide() override;

  TMovie* ParentMovie() const { return FrMovie; }
  int32_t Kind() const { return FnKind; }
  const std::vector<uint8_t>& DataPacked() const { return FpDataPacked; }
  int32_t SizeDataPacked() const { return FnSizeDataPacked; }
  int64_t PosDataPacked() const { return FnnPosDataPacked; }
  TMovieEvent* Event() const { return FrEvent.get(); }
  int32_t CountFrames() const { return FnCountFrames; }
  int32_t CursorIndex() const { return FnCursorIndex; }

  int32_t CursorPosX() const { return FnCursorPosX; }
  void SetCursorPosX(int32_t n) { FnCursorPosX = n; }
  int32_t CursorPosY() const { return FnCursorPosY; }
  void SetCursorPosY(int32_t n) { FnCursorPosY = n; }
  int32_t MouseClickType() const { return FnMouseClickType; }
  void SetMouseClickType(int32_t n) { FnMouseClickType = n; }

  // The packed path points; absent (not empty) when the slide has no path.
  const std::optional<std::vector<uint32_t>>& ListCursorPath() const { return FrListCursorPath; }
  void SetListCursorPath(std::optional<std::vector<uint32_t>> list) { FrListCursorPath = std::move(list); }
  int32_t CountCursorPathItems() const { return FrListCursorPath ? int32_t(FrListCursorPath->size()) : 0; }
  // The unpacked point at the index; (0, 0) without a path or out of range.
  TPt GetCursorPathItem(int32_t nIndex) const;

  // Appends a slide object; anything else raises EInvalidCast.
  void AddObject(std::unique_ptr<TMovieItem> rObjDecor);
  int32_t CountObjects() const { return int32_t(FrListObjects.size()); }
  const TObjectList& ListObjects() const { return FrListObjects; }
  TMovieObjDecoration* GetObject(int32_t nIndex) const;
  TMovieObjDecoration* GetObjectByHandle(uint32_t nELH) const;
  TMovieObjMouseCursorInfo* MouseCursorInfo() const { return FrMouseCursorInfo; }

  // Resolves the handles of every object against this slide's own objects.
  void RestoreReferences(const TObjectList& rListItems) override;

 private:
  TMovie* FrMovie;  // not owned
  int32_t FnKind;
  std::vector<uint8_t> FpDataPacked;
  int32_t FnSizeDataPacked;
  int64_t FnnPosDataPacked;
  std::unique_ptr<TMovieEvent> FrEvent;
  int32_t FnCountFrames;
  int32_t FnCursorIndex;
  int32_t FnCursorPosX = 0;
  int32_t FnCursorPosY = 0;
  std::optional<std::vector<uint32_t>> FrListCursorPath;
  int32_t FnMouseClickType = 0;
  TObjectList FrListObjects;
  TMovieObjMouseCursorInfo* FrMouseCursorInfo = nullptr;  // the first in FrListObjects, not owned
};

// The first object of the list with the handle, or null.
TMovieObjDecoration* FindObjectByHandle(const TObjectList& list, uint32_t nELH);
