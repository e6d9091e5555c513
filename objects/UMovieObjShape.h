// Vector shapes, rollover areas and their popups.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "model/UMovieEvent.h"
#include "objects/UMovieObjDecoration.h"

class TMovieObjShape : public TMovieObjDecoration {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;

  int32_t FigureForm() const { return FnFigureForm; }
  void SetFigureForm(int32_t n) { FnFigureForm = n; }
  // Border points relative to the shape; absent for ellipses and rectangles.
  const std::optional<std::vector<int32_t>>& ListXsOfBorder() const { return FrListXsOfBorder; }
  const std::optional<std::vector<int32_t>>& ListYsOfBorder() const { return FrListYsOfBorder; }
  void SetBorder(std::vector<int32_t> xs, std::vector<int32_t> ys) {
    FrListXsOfBorder = std::move(xs);
    FrListYsOfBorder = std::move(ys);
  }
  TPt Spike1Point1() const { return Fpt1; }
  void SetSpike1Point1(TPt p) { Fpt1 = p; }
  TPt Spike1Point2() const { return Fpt2; }
  void SetSpike1Point2(TPt p) { Fpt2 = p; }
  TPt Spike2Point1() const { return Fpt3; }
  void SetSpike2Point1(TPt p) { Fpt3 = p; }
  TPt Spike2Point2() const { return Fpt4; }
  void SetSpike2Point2(TPt p) { Fpt4 = p; }
  uint32_t ColorBk() const { return FclrBk; }
  void SetColorBk(uint32_t c) { FclrBk = c; }
  int32_t TransparencyBk() const { return FnTransparencyBk; }
  void SetTransparencyBk(int32_t n) { FnTransparencyBk = n; }
  bool OutlineVisible() const { return FbOutlineVisible; }
  void SetOutlineVisible(bool b) { FbOutlineVisible = b; }
  uint32_t ColorOutline() const { return FclrOutline; }
  void SetColorOutline(uint32_t c) { FclrOutline = c; }
  int32_t ThicknessOutline() const { return FnThicknessOutline; }
  void SetThicknessOutline(int32_t n) { FnThicknessOutline = n; }
  TMovieEvent* Event() const { return FrEvent.get(); }
  void SetEvent(std::unique_ptr<TMovieEvent> rEvent) { FrEvent = std::move(rEvent); }

  // The hit region while the shape is active (ellipses, rectangles, polygons
  // with at least one pixel inside); null otherwise.
  const TGPRegion* GPRegion() const { return FrGPRegion.get(); }

  // The hit test follows the figure: the base rectangle test and the region.
  bool ContainsPosition(const TPt& ptAbsolute) const override;
  void Activate(int32_t nTarget) override;
  void Deactivate() override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  // Draws the figure into the active bitmap and builds the hit region.
  void RenderBitmap();
  // The border points, as many as both lists have.
  std::vector<TPt> BorderPoints() const;

  int32_t FnFigureForm = 0;
  std::optional<std::vector<int32_t>> FrListXsOfBorder;
  std::optional<std::vector<int32_t>> FrListYsOfBorder;
  TPt Fpt1, Fpt2, Fpt3, Fpt4;
  uint32_t FclrBk = 0;
  int32_t FnTransparencyBk = 0;
  bool FbOutlineVisible = false;
  uint32_t FclrOutline = 0;
  int32_t FnThicknessOutline = 0;
  std::unique_ptr<TMovieEvent> FrEvent;
  int32_t FnDeltaL = 0, FnDeltaT = 0, FnDeltaR = 0, FnDeltaB = 0;
  std::unique_ptr<TGPRegion> FrGPRegion;
};

class TMovieObjPopup;

// An invisible area that shows its popup while the mouse is over it.
class TMovieObjRollover : public TMovieObjDecoration {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  uint64_t ActiveBitmapBytes() const override { return 0; }  // paints nothing
  uint32_t HandlePopup() const { return FnELHPopup; }
  void SetHandlePopup(uint32_t h) { FnELHPopup = h; }
  TMovieObjPopup* Popup() const { return FrPopup; }
  void RestoreReferences(const TObjectList& rListItems) override;

 private:
  uint32_t FnELHPopup = 0;
  TMovieObjPopup* FrPopup = nullptr;  // not owned
};

// The picture a rollover shows; never activated by its frame range.
class TMovieObjPopup : public TMovieObjImgDecoration {
 public:
  using TMovieObjImgDecoration::TMovieObjImgDecoration;
  uint32_t HandleRollover() const { return FnELHRollover; }
  void SetHandleRollover(uint32_t h) { FnELHRollover = h; }
  TMovieObjRollover* Rollover() const { return FrRollover; }
  bool GetSpeciallyActivated() const override { return true; }
  void RestoreReferences(const TObjectList& rListItems) override;

 private:
  uint32_t FnELHRollover = 0;
  TMovieObjRollover* FrRollover = nullptr;  // not owned
};
