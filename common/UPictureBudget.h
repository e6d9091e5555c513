// One bound on the memory of all the decoded pictures of a movie.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// The decoded pictures of one movie together: the pictures decoded at load
// (cursors, check and radio box strips, quiz-button strips, skin pictures)
// and the bitmaps of the active objects. Each counts at its declared size,
// 4 bytes a pixel, whatever its packed data holds: a record of a few bytes
// can declare a picture of 64 MiB, so without one bound a small file makes
// the player allocate gigabytes. 256 MiB holds the largest single picture
// the player has always accepted, or about 30 full-HD pictures at once.
constexpr uint64_t kPictureBudgetBytes = uint64_t(256) << 20;

// Bytes of a picture of w x h pixels at 4 bytes a pixel; 0 when a side is not
// positive, and the largest count when the product does not fit.
inline uint64_t PictureBytes(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) return 0;
  const uint64_t pixels = uint64_t(w) * uint64_t(h);  // both below 2^32: no wrap
  return pixels > (UINT64_MAX >> 2) ? UINT64_MAX : pixels * 4;
}

// The warning for a picture left out of the budget.
inline std::string PictureLeftOut(const std::string& sWhat, int64_t w, int64_t h) {
  return sWhat + " (" + std::to_string(w) + " x " + std::to_string(h) +
         " pixels) is left out: the movie's decoded pictures would pass " +
         std::to_string(kPictureBudgetBytes >> 20) + " MiB";
}

// The bytes taken so far and the limit. Used on the main thread only.
class TPictureBudget {
 public:
  explicit TPictureBudget(uint64_t nnLimit = kPictureBudgetBytes) : FnnLimit(nnLimit) {}
  uint64_t Limit() const { return FnnLimit; }
  uint64_t Used() const { return FnnUsed; }

 private:
  friend class TPictureShare;
  uint64_t FnnLimit;
  uint64_t FnnUsed = 0;
};

// A picture's part of a budget, given back when the share goes. Without a
// budget (objects made outside a player) every share is granted.
class TPictureShare {
 public:
  TPictureShare() = default;
  TPictureShare(std::shared_ptr<TPictureBudget> rBudget, uint64_t nnBytes) {
    if (!rBudget) {
      FbGranted = true;
    } else if (nnBytes <= rBudget->FnnLimit - rBudget->FnnUsed) {
      rBudget->FnnUsed += nnBytes;
      FrBudget = std::move(rBudget);
      FnnBytes = nnBytes;
      FbGranted = true;
    }
  }
  TPictureShare(TPictureShare&& o) noexcept { *this = std::move(o); }
  TPictureShare& operator=(TPictureShare&& o) noexcept {
    if (this != &o) {
      Release();
      FrBudget = std::move(o.FrBudget);
      FnnBytes = std::exchange(o.FnnBytes, 0);
      FbGranted = std::exchange(o.FbGranted, false);
    }
    return *this;
  }
  ~TPictureShare() { Release(); }

  bool Granted() const { return FbGranted; }
  void Release() {
    if (FrBudget) FrBudget->FnnUsed -= FnnBytes;
    FrBudget.reset();
    FnnBytes = 0;
    FbGranted = false;
  }

 private:
  std::shared_ptr<TPictureBudget> FrBudget;
  uint64_t FnnBytes = 0;
  bool FbGranted = false;
};
