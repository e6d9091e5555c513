// A Flash clip shown inside the object's rectangle. While active it holds a
// Flash player control from the player, steps the clip one frame per movie
// frame (looping) and copies each frame into its active bitmap.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

class TFlashPlayerControl;

class TMovieObjSWFClip : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  ~TMovieObjSWFClip() override;

  int64_t PosDataSWF() const { return FnnPosDataSWF; }
  void SetPosDataSWF(int64_t n) { FnnPosDataSWF = n; }
  // The clip in memory; empty when it was left in the file.
  const std::vector<uint8_t>& DataSWF() const { return FpDataSWF; }
  bool HasDataInMemory() const { return FbDataInMemory; }
  int32_t SizeDataSWF() const { return FnSizeDataSWF; }
  void SetSWFData(std::optional<std::vector<uint8_t>> pDataSWF, int32_t nSizeDataSWF);

  // The control while active; null when inactive or when the player had none.
  TFlashPlayerControl* FlashPlayer() const { return FrFlashPlayer.get(); }

  void Activate(int32_t nTarget) override;
  void Deactivate() override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

  bool GetJustActivated() const override { return FbJustActivated; }
  // Plays the clip one frame on: its next frame, after its last frame the
  // first again, with its sprites playing on.
  void AdvanceToFrame(int32_t nFrameIndex) override;

 private:
  // Copies the control's frame into the active bitmap.
  void CopyFrameBitmap();

  bool FbJustActivated = false;
  int64_t FnnPosDataSWF = 0;
  std::vector<uint8_t> FpDataSWF;
  bool FbDataInMemory = false;
  int32_t FnSizeDataSWF = 0;
  // Handed out by the player on activation and given back to it on
  // deactivation (TPlayer::DeactivateFlashPlayer), which frees it.
  std::unique_ptr<TFlashPlayerControl> FrFlashPlayer;
};
