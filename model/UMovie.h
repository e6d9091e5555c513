// The movie: header values, slides, movie-wide objects, cursors and
// check/radio box strips.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/UBaseItem.h"
#include "model/UMovieCursor.h"
#include "model/UMovieSlide.h"

class TMovie : public TMovieItem {
 public:
  TMovie(TPlayerCore* rPlayerCore, uint32_t nWidth, uint32_t nHeight, uint32_t nSlidesTotal,
         uint32_t nMouseDelayInFrames, uint32_t clrBk, uint32_t nScoringType, int32_t nScoringWeightSuccess,
         int32_t nScoringWeightTotal);
  ~TMovie() override;

  uint32_t Width() const { return FnWidth; }
  uint32_t Height() const { return FnHeight; }
  uint32_t SlidesTotal() const { return FnSlidesTotal; }
  uint32_t MouseDelayInFrames() const { return FnMouseDelayInFrames; }
  uint32_t ColorBk() const { return FclrBk; }
  uint32_t ScoringType() const { return FnScoringType; }
  int32_t ScoringWeightSuccess() const { return FnScoringWeightSuccess; }
  int32_t ScoringWeightTotal() const { return FnScoringWeightTotal; }

  std::string StrScoringTitle, StrScoringButton, StrScoringTestResult, StrScoringPassed, StrScoringFailed,
      StrScoringScore, StrScoringTotalTimeSpent;

  // Typed appends: an item of another class raises EInvalidCast.
  void AddSlide(std::unique_ptr<TMovieItem> rMovieSlide);
  void AddCursor(std::unique_ptr<TMovieItem> rMovieCursor);
  void AddChkRadImage(std::unique_ptr<TMovieItem> rMovieChkRadImage);

  TMovieSlide* GetSlide(int32_t nIndex) const;
  TMovieCursor* GetCursor(int32_t nIndex) const;
  TMovieChkRadImage* GetChkRadImage(int32_t nIndex) const;

  int32_t SlidesCount() const { return int32_t(FrListSlides.size()); }
  int32_t CursorsCount() const { return int32_t(FrListCursors.size()); }
  int32_t ChkRadImagesCount() const { return int32_t(FrListChkRadImages.size()); }
  const std::vector<std::unique_ptr<TMovieSlide>>& ListSlides() const { return FrListSlides; }
  const std::vector<std::unique_ptr<TMovieCursor>>& ListCursors() const { return FrListCursors; }
  const std::vector<std::unique_ptr<TMovieChkRadImage>>& ListChkRadImages() const { return FrListChkRadImages; }
  TObjectList& ListObjectsFore() { return FrListObjectsFore; }
  TObjectList& ListObjectsBack() { return FrListObjectsBack; }
  const TObjectList& ListObjectsFore() const { return FrListObjectsFore; }
  const TObjectList& ListObjectsBack() const { return FrListObjectsBack; }

 private:
  uint32_t FnWidth, FnHeight, FnSlidesTotal, FnMouseDelayInFrames, FclrBk, FnScoringType;
  int32_t FnScoringWeightSuccess, FnScoringWeightTotal;
  std::vector<std::unique_ptr<TMovieSlide>> FrListSlides;
  TObjectList FrListObjectsFore;
  TObjectList FrListObjectsBack;
  std::vector<std::unique_ptr<TMovieCursor>> FrListCursors;
  std::vector<std::unique_ptr<TMovieChkRadImage>> FrListChkRadImages;
};
