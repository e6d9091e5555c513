// Success and error messages (pictures that answer a stop object and carry an
// event) and the pause button.
#pragma once

#include <memory>

#include "model/UMovieEvent.h"
#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

// What both message kinds share; they differ only in their class.
class TMovieObjMessage : public TMovieObjImgDecoration, public IMovieStopObjectPartner {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;

  TMovieEvent* Event() const { return FrEvent.get(); }
  void SetEvent(std::unique_ptr<TMovieEvent> rEvent) { FrEvent = std::move(rEvent); }

  TMovieObjDecoration* GetStopObject() const override { return FrStopObject; }
  uint32_t GetHandleStopObject() const override { return FnELHStopObject; }
  void SetHandleStopObject(uint32_t h) override { FnELHStopObject = h; }

  void RestoreReferences(const TObjectList& rListItems) override;

 private:
  uint32_t FnELHStopObject = 0;
  TMovieObjDecoration* FrStopObject = nullptr;  // not owned
  std::unique_ptr<TMovieEvent> FrEvent;
};

class TMovieObjSuccessMessage : public TMovieObjMessage {
 public:
  using TMovieObjMessage::TMovieObjMessage;
};

class TMovieObjErrorMessage : public TMovieObjMessage {
 public:
  using TMovieObjMessage::TMovieObjMessage;
};

// A picture that holds the movie until it is clicked, then runs its event.
class TMovieObjPauseButton : public TMovieObjImgDecoration, public virtual IMovieLightweightStopObject {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;

  int32_t GetMode() const override { return FnMode; }
  void SetMode(int32_t n) override { FnMode = n; }
  TMovieEvent* Event() const { return FrEvent.get(); }
  void SetEvent(std::unique_ptr<TMovieEvent> rEvent) { FrEvent = std::move(rEvent); }

 private:
  int32_t FnMode = 0;
  std::unique_ptr<TMovieEvent> FrEvent;
};
