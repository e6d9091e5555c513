// The animated mouse pointer of a slide.
#pragma once

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

class TMovieCursor;

class TMovieObjMouseCursorInfo : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;

  // The effect's first frame when there is no effect: beyond any slide.
  static constexpr int32_t kNoEffectFrame = 0x1000000;
  // The pointer is drawn into a square bitmap with the hotspot at its centre.
  static constexpr int32_t kBitmapSize = 64;

  // Frames given to the click effect at the end of the range; 0 or less: none.
  int32_t CountFramesEffect() const { return FnCountFramesEffect; }
  void SetCountFramesEffect(int32_t n) { FnCountFramesEffect = n; }
  int32_t CountFramesWait() const { return FnCountFramesWait; }
  void SetCountFramesWait(int32_t n) { FnCountFramesWait = n; }

  // Turns the record's timing into a life from the first frame of the slide.
  void ExtendToBeginOfSlide();
  int32_t FrameIndexMovementStart() const { return FnFrameIndexMovementStart; }

  // Where the top-left corner of the cursor picture is drawn, in movie pixels.
  TPt Position() const { return FptPosition; }
  bool InEffect() const { return FbInEffect; }
  // How far the pointer has moved from its start position; (0, 0) until the
  // pointer has been activated once.
  void GetPositionDelta(int32_t& nDX, int32_t& nDY) const;

  std::unique_ptr<TGPBitmap> CreateActiveBitmap() override;
  uint64_t ActiveBitmapBytes() const override;
  void Activate(int32_t nTarget) override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;
  TRc PaintedRect(int32_t nOffsetX, int32_t nOffsetY) const override;

  bool GetJustActivated() const override { return FbJustActivated; }
  void AdvanceToFrame(int32_t nFrameIndex) override;

 protected:
  // The movie's cursor that the parent slide names, or null.
  TMovieCursor* Cursor() const;
  // Draws the effect circle and the cursor picture into the active bitmap.
  void RenderBitmap();

  bool FbJustActivated = false;
  int32_t FnCountFramesEffect = 0;
  int32_t FnCountFramesWait = 0;
  TPt FptPosition;
  bool FbPositioned = false;  // the position has been set by an activation
  int32_t FnFrameIndexMovementStart = 0;
  int32_t FnStepsToChange = 0;
  int32_t FnStepNumber = 0;
  int32_t FnPathPosition = 0;
  int32_t FnFrameToSwitchToEffect = kNoEffectFrame;
  bool FbInEffect = false;
  int32_t FnFrameEffect = 0;
};
