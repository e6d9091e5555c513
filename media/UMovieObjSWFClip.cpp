#include "media/UMovieObjSWFClip.h"

void TMovieObjSWFClip::SetSWFData(std::optional<std::vector<uint8_t>> pDataSWF, int32_t nSizeDataSWF) {
  FbDataInMemory = pDataSWF.has_value();
  FpDataSWF = pDataSWF ? std::move(*pDataSWF) : std::vector<uint8_t>();
  FnSizeDataSWF = nSizeDataSWF;
}
