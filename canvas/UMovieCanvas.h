// The movie area: the slide layer and the objects layer, composition into
// the player's back buffer, hit testing and the mouse actions of objects.
#pragma once

#include <memory>

#include "common/UGdiPlus.h"
#include "common/UGlobal.h"

class TPlayer;
class TPlayerCore;
class TMovieSlide;
class TMovieItem;
class TMovieObjDecoration;

class TMovieCanvas {
 public:
  TMovieCanvas() = default;
  ~TMovieCanvas();

  const TRc& Rc() const { return Frc; }
  void SetRc(const TRc& rc) { Frc = rc; }
  bool Initialized() const { return FrGPBmpSlide != nullptr; }
  TPlayerCore* PlayerCore() const { return FrPlayerCore; }
  void SetPlayerCore(TPlayerCore* rPlayerCore);
  int32_t IndexSlideApplied() const { return FnIndexSlideApplied; }
  TGPBitmap* GPBmpSlide() const { return FrGPBmpSlide.get(); }

  // Puts the slide's picture into the slide layer. A picture that cannot be
  // read or decoded leaves the layer as it was.
  void ApplySlide(TMovieSlide* rMovieSlide);
  void ActivateSlide(bool bManually);
  void DeactivateSlide() {}
  void ActivateObjDecor(TMovieObjDecoration* rObjDecor, int32_t nTarget);
  void DeactivateObjDecor(TMovieObjDecoration* rObjDecor);
  // Composes the movie area into the player's back buffer.
  void Show(TGPGraphics& rBackBuf);
  TMovieObjDecoration* ItemFromPoint(const TPt& pt) const;

  void DoMouseIn(TMovieItem* rMovieItem, const TPt& pt, int32_t& cr) { cr = crArrow; }
  void DoMouseMove(TMovieItem* rMovieItem, const TPt& pt, int32_t& cr);
  void DoMouseOut(TMovieItem* rMovieItem);
  void DoMouseDown(TMovieItem* rMovieItem, TMouseButton Button, const TShiftState& Shift, const TPt& pt) {}
  void DoMouseClicked(TMovieItem* rMovieItem, TMouseButton Button, const TPt& pt);
  void DoMouseDoubleClicked(TMovieItem* rMovieItem, TMouseButton Button, const TPt& pt);

 private:
  TPlayer* Player() const { return FrPlayer; }
  void CreateLayers();
  void UpdateRollovers(const TPt& pt);

  TRc Frc;
  TGPRect FrcGP;
  TPlayerCore* FrPlayerCore = nullptr;
  TPlayer* FrPlayer = nullptr;  // the same, as the player it is
  std::unique_ptr<TGPBitmap> FrGPBmpSlide;
  std::unique_ptr<TGPBitmap> FrGPBmpObjects;
  int32_t FnIndexSlideApplied = 0;
};
