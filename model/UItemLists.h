// Helpers for the owned item lists of the model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/UErrors.h"
#include "model/UBaseItem.h"

// Frees an owned list item by item in index order, then the list.
template <class T>
void FreeInOrder(std::vector<std::unique_ptr<T>>& list) {
  for (auto& item : list) item.reset();
  list.clear();
}

// Takes an item as the given class; an item of another class raises EInvalidCast.
template <class T>
std::unique_ptr<T> CheckedCast(std::unique_ptr<TMovieItem> item, const char* what) {
  T* typed = dynamic_cast<T*>(item.get());
  if (!typed) throw EInvalidCast(std::string("invalid cast: the item is not a ") + what);
  item.release();
  return std::unique_ptr<T>(typed);
}

// The item at the index, or null out of range.
template <class T, class L>
T* ItemAt(const L& list, int32_t nIndex) {
  return nIndex >= 0 && size_t(nIndex) < list.size() ? list[size_t(nIndex)].get() : nullptr;
}
