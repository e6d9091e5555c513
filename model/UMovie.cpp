#include "model/UMovie.h"

#include "model/UItemLists.h"
#include "objects/UMovieObjDecoration.h"

TMovie::TMovie(TPlayerCore* rPlayerCore, uint32_t nWidth, uint32_t nHeight, uint32_t nSlidesTotal,
               uint32_t nMouseDelayInFrames, uint32_t clrBk, uint32_t nScoringType, int32_t nScoringWeightSuccess,
               int32_t nScoringWeightTotal)
    : TMovieItem(0, rPlayerCore),
      FnWidth(nWidth),
      FnHeight(nHeight),
      FnSlidesTotal(nSlidesTotal),
      FnMouseDelayInFrames(nMouseDelayInFrames),
      FclrBk(clrBk),
      FnScoringType(nScoringType),
      FnScoringWeightSuccess(nScoringWeightSuccess),
      FnScoringWeightTotal(nScoringWeightTotal) {}

TMovie::~TMovie() {
  FreeInOrder(FrListSlides);
  FreeInOrder(FrListObjectsFore);
  FreeInOrder(FrListObjectsBack);
  FreeInOrder(FrListCursors);
  FreeInOrder(FrListChkRadImages);
}

void TMovie::AddSlide(std::unique_ptr<TMovieItem> rMovieSlide) {
  FrListSlides.push_back(CheckedCast<TMovieSlide>(std::move(rMovieSlide), "slide"));
}

void TMovie::AddCursor(std::unique_ptr<TMovieItem> rMovieCursor) {
  FrListCursors.push_back(CheckedCast<TMovieCursor>(std::move(rMovieCursor), "cursor"));
}

void TMovie::AddChkRadImage(std::unique_ptr<TMovieItem> rMovieChkRadImage) {
  FrListChkRadImages.push_back(CheckedCast<TMovieChkRadImage>(std::move(rMovieChkRadImage), "check/radio image"));
}

TMovieSlide* TMovie::GetSlide(int32_t nIndex) const { return ItemAt<TMovieSlide>(FrListSlides, nIndex); }
TMovieCursor* TMovie::GetCursor(int32_t nIndex) const { return ItemAt<TMovieCursor>(FrListCursors, nIndex); }
TMovieChkRadImage* TMovie::GetChkRadImage(int32_t nIndex) const { return ItemAt<TMovieChkRadImage>(FrListChkRadImages, nIndex); }
