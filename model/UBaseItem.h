// The roots of the movie model: the base item, created with the player as
// items see it, and the movie item with its handle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UPlayerCore.h"

class TMovieObjDecoration;
using TObjectList = std::vector<std::unique_ptr<TMovieObjDecoration>>;

class TBaseItem {
 public:
  explicit TBaseItem(TPlayerCore* rPlayerCore) : FrPlayerCore(rPlayerCore) {}
  virtual ~TBaseItem() = default;
  TBaseItem(const TBaseItem&) = delete;
  TBaseItem& operator=(const TBaseItem&) = delete;

  TPlayerCore* PlayerCore() const { return FrPlayerCore; }

 private:
  TPlayerCore* FrPlayerCore;  // not owned
};

class TMovieItem : public TBaseItem {
 public:
  TMovieItem(uint32_t nELH, TPlayerCore* rPlayerCore) : TBaseItem(rPlayerCore), FnELH(nELH) {}

  uint32_t Handle() const { return FnELH; }

  // Turns stored handles into references to objects of the given list (the
  // slide's objects). Items without references do nothing.
  virtual void RestoreReferences(const TObjectList& rListItems) {}

 private:
  uint32_t FnELH;
};

// Asks an item for a capability interface; nothing is reference counted.
template <class I, class T>
I* QueryInterface(T* item) {
  return dynamic_cast<I*>(item);
}
