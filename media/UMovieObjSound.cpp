#include "media/UMovieObjSound.h"

void TMovieObjSound::SetSamplesData(std::optional<std::vector<uint8_t>> pDataSamples, int32_t nSizeDataSamples) {
  FbDataInMemory = pDataSamples.has_value();
  FpDataSamples = pDataSamples ? std::move(*pDataSamples) : std::vector<uint8_t>();
  FnSizeDataSamples = nSizeDataSamples;
}

void TMovieObjSound::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  if (TPlayerCore* player = PlayerCore()) player->ActivateSound(this);
}

void TMovieObjSound::Deactivate() {
  if (!Active()) return;
  TMovieObjDecoration::Deactivate();
  if (TPlayerCore* player = PlayerCore()) player->DeactivateSound(this);
}
