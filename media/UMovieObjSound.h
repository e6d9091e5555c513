// A sound played while the object is active: raw PCM samples held in memory
// or left in the movie file.
#pragma once

#include <optional>
#include <vector>

#include "objects/UMovieObjDecoration.h"

class TDSAudioStream;

class TMovieObjSound : public TMovieObjDecoration {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  uint64_t ActiveBitmapBytes() const override { return 0; }  // paints nothing

  int32_t NumChannels() const { return FnNumChannels; }
  void SetNumChannels(int32_t n) { FnNumChannels = n; }
  int32_t BitsPerSample() const { return FnBitsPerSample; }
  void SetBitsPerSample(int32_t n) { FnBitsPerSample = n; }
  int64_t PosDataSamples() const { return FnnPosDataSamples; }
  void SetPosDataSamples(int64_t n) { FnnPosDataSamples = n; }
  // The samples in memory; empty when they were left in the file.
  const std::vector<uint8_t>& DataSamples() const { return FpDataSamples; }
  bool HasDataInMemory() const { return FbDataInMemory; }
  int32_t SizeDataSamples() const { return FnSizeDataSamples; }
  void SetSamplesData(std::optional<std::vector<uint8_t>> pDataSamples, int32_t nSizeDataSamples);
  int32_t SampleRate() const { return 44100; }
  TDSAudioStream* DSAudioStream() const { return FrDSAudioStream; }

  // While active the player plays the sound.
  void Activate(int32_t nTarget) override;
  void Deactivate() override;
  void SetDSAudioStream(TDSAudioStream* s) { FrDSAudioStream = s; }

 private:
  int32_t FnNumChannels = 0;
  int32_t FnBitsPerSample = 0;
  int64_t FnnPosDataSamples = 0;
  std::vector<uint8_t> FpDataSamples;
  bool FbDataInMemory = false;
  int32_t FnSizeDataSamples = 0;
  TDSAudioStream* FrDSAudioStream = nullptr;  // belongs to the player's pool
};
