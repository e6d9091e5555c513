#include "objects/UMovieObjMessage.h"

#include "model/UMovieSlide.h"

void TMovieObjMessage::RestoreReferences(const TObjectList& rListItems) {
  FrStopObject = FindObjectByHandle(rListItems, FnELHStopObject);
}
