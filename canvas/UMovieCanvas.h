// The movie area: the slide layer and the objects layer, composition into
// the player's back buffer, hit testing and the mouse actions of objects.
#pragma once

#include <memory>
#include <vector>

#include "common/UDamage.h"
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
  // read or decoded leaves the layer as it was, and the player says so.
  void ApplySlide(TMovieSlide* rMovieSlide);
  void ActivateSlide(bool bManually);
  void DeactivateSlide() {}
  void ActivateObjDecor(TMovieObjDecoration* rObjDecor, int32_t nTarget);
  void DeactivateObjDecor(TMovieObjDecoration* rObjDecor);
  // Adds to rDamage, in the back buffer's coordinates, every place where the
  // movie area looks different from when it was last composed: a new slide
  // picture, objects shown or taken away, moved, restacked or redrawn.
  void CollectDamage(TDamage& rDamage);
  // Composes the damaged part of the movie area into the player's back
  // buffer (a 32-bit RGB bitmap), the same pixels a composition of the whole
  // area gives there.
  void Show(TGPBitmap& rBackBuf, const TDamage& rDamage);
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
  // What each active object painted at the last composition, in drawing order.
  struct TPainted {
    const TMovieObjDecoration* Obj = nullptr;
    TRc Rc;
    uint64_t Generation = 0;
    bool operator==(const TPainted&) const = default;
  };
  std::vector<TPainted> PaintedNow() const;
  // Adds what an object's picture touched since it was painted as `was`, if
  // the picture says so and lies where it lay; false if the whole is damaged.
  static bool AddNarrowedChange(const TPainted& was, const TPainted& is, TDamage& rDamage);

  TRc Frc;
  TGPRect FrcGP;
  TPlayerCore* FrPlayerCore = nullptr;
  TPlayer* FrPlayer = nullptr;  // the same, as the player it is
  std::unique_ptr<TGPBitmap> FrGPBmpSlide;
  // The painter's layer of the objects, made only for the rows where
  // translucent objects lie over one another.
  std::unique_ptr<TGPBitmap> FrGPBmpObjects;
  int32_t FnIndexSlideApplied = 0;
  std::vector<TPainted> FPainted;
  uint64_t FnSlideGenerationShown = 0;
  // The active objects changed since their last Show: it must run even when
  // no pixel changes, for what it records (hit-test rectangles, field places).
  bool FbShowPending = true;
};

// Draws the slide's picture (its image, or the movie's background colour for
// a slide without one) into the top-left nWidth x nHeight of a 32-bit bitmap,
// as the slide layer shows it when the slide starts. False, with the bitmap
// as it was, when the picture cannot be drawn; *pbDamaged then says whether
// that is because its data cannot be read or decoded.
bool DrawSlidePicture(TPlayer& rPlayer, const TMovieSlide& rSlide, TGPBitmap& rTarget, int32_t nWidth,
                      int32_t nHeight, bool* pbDamaged = nullptr);
