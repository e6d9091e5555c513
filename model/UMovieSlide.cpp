#include "model/UMovieSlide.h"

#include "model/UItemLists.h"
#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjMouseCursorInfo.h"

TMovieSlide::TMovieSlide(TPlayerCore* rPlayerCore, TMovie* rMovie, int32_t nKind, std::vector<uint8_t> pDataPacked,
                         int32_t nSizeDataPacked, int64_t nnPosDataPacked, std::unique_ptr<TMovieEvent> rEvent,
                         int32_t nCountFrames, int32_t nCursorIndex)
    : TMovieItem(0, rPlayerCore),
      FrMovie(rMovie),
      FnKind(nKind),
      FpDataPacked(std::move(pDataPacked)),
      FnSizeDataPacked(nSizeDataPacked),
      FnnPosDataPacked(nnPosDataPacked),
      FrEvent(std::move(rEvent)),
      FnCountFrames(nCountFrames),
      FnCursorIndex(nCursorIndex) {}

TMovieSlide::~TMovieSlide() {
  FpDataPacked.clear();
  FrEvent.reset();
  FrListCursorPath.reset();
  FrMouseCursorInfo = nullptr;
  FreeInOrder(FrListObjects);
}

TPt TMovieSlide::GetCursorPathItem(int32_t nIndex) const {
  if (!FrListCursorPath || nIndex < 0 || size_t(nIndex) >= FrListCursorPath->size()) return TPt{0, 0};
  return UnpackPoint((*FrListCursorPath)[size_t(nIndex)]);
}

void TMovieSlide::AddObject(std::unique_ptr<TMovieItem> rObjDecor) {
  FrListObjects.push_back(CheckedCast<TMovieObjDecoration>(std::move(rObjDecor), "slide object"));
  // The first animated pointer is asked for at every frame: remember it.
  if (!FrMouseCursorInfo) FrMouseCursorInfo = dynamic_cast<TMovieObjMouseCursorInfo*>(FrListObjects.back().get());
}

TMovieObjDecoration* TMovieSlide::GetObject(int32_t nIndex) const { return ItemAt<TMovieObjDecoration>(FrListObjects, nIndex); }

TMovieObjDecoration* FindObjectByHandle(const TObjectList& list, uint32_t nELH) {
  for (const auto& obj : list)
    if (obj->Handle() == nELH) return obj.get();
  return nullptr;
}

TMovieObjDecoration* TMovieSlide::GetObjectByHandle(uint32_t nELH) const { return FindObjectByHandle(FrListObjects, nELH); }


void TMovieSlide::RestoreReferences(const TObjectList&) {
  for (const auto& obj : FrListObjects) obj->RestoreReferences(FrListObjects);
}

