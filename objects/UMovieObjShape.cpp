#include "objects/UMovieObjShape.h"

#include "model/UMovieSlide.h"

// A handle that names an object of another kind leaves the reference empty.
void TMovieObjRollover::RestoreReferences(const TObjectList& rListItems) {
  FrPopup = dynamic_cast<TMovieObjPopup*>(FindObjectByHandle(rListItems, FnELHPopup));
}

void TMovieObjPopup::RestoreReferences(const TObjectList& rListItems) {
  FrRollover = dynamic_cast<TMovieObjRollover*>(FindObjectByHandle(rListItems, FnELHRollover));
}
