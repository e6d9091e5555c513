// The Flash player control the player gives to clip objects: a windowless
// control over our own SWF renderer. It renders the frame shown at its own
// width x height, with the clip's stage fitted into it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/UPlatform.h"
#include "swf/USwfPlayer.h"

class TSwfFlashPlayerControl : public TFlashPlayerControl {
 public:
  explicit TSwfFlashPlayerControl(std::string sName = std::string());
  ~TSwfFlashPlayerControl() override;

  void SetTop(int32_t nTop) override { FnTop = nTop; }
  void SetWidth(int32_t nWidth) override { FnWidth = nWidth; }
  void SetHeight(int32_t nHeight) override { FnHeight = nHeight; }
  int32_t Top() const { return FnTop; }
  int32_t Width() const { return FnWidth; }
  int32_t Height() const { return FnHeight; }
  const std::string& Name() const { return FsName; }

  // Loads the clip; false (and no clip) when it cannot be used or memory runs
  // out. A clip loaded before is dropped either way.
  bool PutMovieFromMemory(const uint8_t* pData, size_t nSize) override;
  bool Loaded() const;
  // The reason the last load failed; empty after a good one.
  const std::string& LoadError() const { return FsLoadError; }
  bool LoadFailedForMemory() const { return FbOutOfMemory; }

  void GotoFrame(int32_t nFrameNum) override;
  // Sprites keep playing, and the clip loops without starting them over.
  void PlayFrame() override;
  int32_t CurrentFrame() const override;
  int32_t TotalFrames() const override;

  // Anti-aliasing and picture smoothing (high, the default) or neither.
  void SetQuality(TSwfQuality quality);

  // The frame shown at Width x Height. Without a clip the bitmap is
  // transparent; a size that is not positive or too large for a bitmap gives
  // an empty bitmap (IsValid false) instead of a picture.
  std::unique_ptr<TGPBitmap> CreateFrameBitmap() override;

  // The pictures and video streams the clip decodes take their share of the
  // budget while they are kept; one that finds no room is not drawn, and
  // onLeftOut is called the first time.
  void SetPictureBudget(std::shared_ptr<TPictureBudget> rBudget, std::function<void()> onLeftOut) override;

  // The clip's header, for reports; only meaningful while Loaded().
  const TSwfPlayer& Player() const { return *FrPlayer; }
  std::vector<std::string> Warnings() const;

 private:
  std::string FsName;
  int32_t FnTop = 0, FnWidth = 0, FnHeight = 0;
  std::unique_ptr<TSwfPlayer> FrPlayer;
  TSwfQuality FQuality = TSwfQuality::High;
  std::string FsLoadError;
  bool FbOutOfMemory = false;
  std::shared_ptr<TPictureBudget> FrPictureBudget;
  std::function<void()> FOnPictureLeftOut;
};
