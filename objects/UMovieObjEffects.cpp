#include "objects/UMovieObjEffects.h"

int32_t TMovieObjTeletype::MarksCount(int32_t nIndexLine) const {
  if (!FrListXsOfMarksOnLines || nIndexLine < 0 || size_t(nIndexLine) >= FrListXsOfMarksOnLines->size()) return 0;
  const auto& marks = (*FrListXsOfMarksOnLines)[size_t(nIndexLine)];
  return marks ? int32_t(marks->size()) : 0;
}

int32_t TMovieObjTeletype::GetXMark(int32_t nIndexLine, int32_t nIndexMark) const {
  if (nIndexMark < 0 || nIndexMark >= MarksCount(nIndexLine)) return 0;
  return (*(*FrListXsOfMarksOnLines)[size_t(nIndexLine)])[size_t(nIndexMark)];
}
