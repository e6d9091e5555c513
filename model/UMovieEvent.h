// An event: what happens when a slide ends, a message ends, a shape or a pause
// button is clicked.
#pragma once

#include <string>

#include "loader/UMovieTags.h"
#include "model/UBaseItem.h"

class TMovieEvent : public TMovieItem {
 public:
  TMovieEvent(TPlayerCore* rPlayerCore, bool bExecuteEarly, int32_t nAction)
      : TMovieItem(0, rPlayerCore), FbExecuteEarly(bExecuteEarly), FnAction(nAction) {}

  bool ExecuteEarly() const { return FbExecuteEarly; }
  int32_t Action() const { return FnAction; }
  int32_t SlideIndex() const { return FnSlideIndex; }
  void SetSlideIndex(int32_t n) { FnSlideIndex = n; }
  const std::string& URL() const { return FsURL; }
  void SetURL(std::string s) { FsURL = std::move(s); }

  bool Empty() const { return FnAction == MEA_Empty; }
  bool URLRelated() const { return FnAction == MEA_OpenURL; }

 private:
  bool FbExecuteEarly;
  int32_t FnAction;
  int32_t FnSlideIndex = 0;
  std::string FsURL;
};
