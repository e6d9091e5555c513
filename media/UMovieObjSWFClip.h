// A Flash clip shown inside the object's rectangle.
#pragma once

#include <optional>
#include <vector>

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

class TFlashPlayerControl;

class TMovieObjSWFClip : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;

  int64_t PosDataSWF() const { return FnnPosDataSWF; }
  void SetPosDataSWF(int64_t n) { FnnPosDataSWF = n; }
  // The clip in memory; empty when it was left in the file.
  const std::vector<uint8_t>& DataSWF() const { return FpDataSWF; }
  bool HasDataInMemory() const { return FbDataInMemory; }
  int32_t SizeDataSWF() const { return FnSizeDataSWF; }
  void SetSWFData(std::optional<std::vector<uint8_t>> pDataSWF, int32_t nSizeDataSWF);

  bool GetJustActivated() const override { return FbJustActivated; }
  void AdvanceToFrame(int32_t nFrameIndex) override {}

 private:
  bool FbJustActivated = false;
  int64_t FnnPosDataSWF = 0;
  std::vector<uint8_t> FpDataSWF;
  bool FbDataInMemory = false;
  int32_t FnSizeDataSWF = 0;
  TFlashPlayerControl* FrFlashPlayer = nullptr;  // not owned
};
