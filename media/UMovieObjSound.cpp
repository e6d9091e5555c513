#include "media/UMovieObjSound.h"

void TMovieObjSound::SetSamplesData(std::optional<std::vector<uint8_t>> pDataSamples, int32_t nSizeDataSamples) {
  FbDataInMemory = pDataSamples.has_value();
  FpDataSamples = pDataSamples ? std::move(*pDataSamples) : std::vector<uint8_t>();
  FnSizeDataSamples = nSizeDataSamples;
}
