// The animated mouse pointer of a slide.
#pragma once

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

class TMovieObjMouseCursorInfo : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;

  int32_t CountFramesEffect() const { return FnCountFramesEffect; }
  void SetCountFramesEffect(int32_t n) { FnCountFramesEffect = n; }
  int32_t CountFramesWait() const { return FnCountFramesWait; }
  void SetCountFramesWait(int32_t n) { FnCountFramesWait = n; }

  // Turns the record's timing into a life from the first frame of the slide.
  void ExtendToBeginOfSlide();
  int32_t FrameIndexMovementStart() const { return FnFrameIndexMovementStart; }

  // How far the pointer has moved from its start position.
  void GetPositionDelta(int32_t& nDX, int32_t& nDY) const;

  bool GetJustActivated() const override { return FbJustActivated; }
  void AdvanceToFrame(int32_t nFrameIndex) override {}

 protected:
  bool FbJustActivated = false;
  int32_t FnCountFramesEffect = 0;
  int32_t FnCountFramesWait = 0;
  TPt FptPosition;
  int32_t FnFrameIndexMovementStart = 0;
  int32_t FnStepsToChange = 0;
  int32_t FnStepNumber = 0;
  int32_t FnPathPosition = 0;
  int32_t FnFrameToSwitchToEffect = 0x1000000;
  bool FbInEffect = false;
  int32_t FnFrameEffect = 0;
};
