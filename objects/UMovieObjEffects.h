// Highlight effects drawn by the player itself: the pulsing rubber frame, the
// attractor bars, the teletype cover and its still stub.
#pragma once

#include <optional>
#include <vector>

#include "objects/UMovieObjDecoration.h"
#include "objects/UMovieObjInterfaces.h"

// Insets of an ellipse (form 0) or rectangle (form 1) outline from the left,
// top, right and bottom edges of its object for an outline of the given
// width, so that the outline stays inside the object's bitmap. Other forms
// and widths get no insets. Shared by the rubber frame and the shapes.
void FigureInsets(int32_t nFigureForm, int32_t nThickness, int32_t& nDeltaL, int32_t& nDeltaT, int32_t& nDeltaR,
                  int32_t& nDeltaB);

// The pen width for an outline of the given thickness. The painter takes
// widths from 0 to 32767 only; a negative thickness draws the thinnest line,
// and 32767 is already wider than any object of a movie.
float OutlineWidth(int32_t nThickness);

class TMovieObjRubber : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  int32_t FigureForm() const { return FnFigureForm; }
  void SetFigureForm(int32_t n) { FnFigureForm = n; }
  int32_t Thickness() const { return FnThickness; }
  void SetThickness(int32_t n) { FnThickness = n; }
  uint32_t Color() const { return Fclr; }
  void SetColor(uint32_t c) { Fclr = c; }

  // The number of sizes the figure takes and the current inset.
  int32_t Steps() const { return FnSteps; }
  int32_t StepNumber() const { return FnStepNumber; }

  void Activate(int32_t nTarget) override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

  bool GetJustActivated() const override { return FbJustActivated; }
  void AdvanceToFrame(int32_t nFrameIndex) override;

 protected:
  bool StepForward();
  bool StepBackward();
  void RenderBitmap();

  bool FbJustActivated = false;
  int32_t FnFigureForm = 0;
  int32_t FnThickness = 0;
  uint32_t Fclr = 0;
  int32_t FnSteps = 1;
  int32_t FnStepNumber = 0;
  bool FbDirectionForward = false;
  int32_t FnDeltaL = 0, FnDeltaT = 0, FnDeltaR = 0, FnDeltaB = 0;
  // Rectangles holding every pixel of the outline last drawn (a rectangle's
  // four sides, an ellipse's bands), and the bitmap's generation then.
  std::vector<TGPRect> FLastSides;
  uint64_t FnLastSidesGeneration = 0;
};

class TMovieObjAtAttractor : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  int32_t Direction() const { return FnDirection; }
  void SetDirection(int32_t n) { FnDirection = n; }
  int32_t LinesCount() const { return FnLinesCount; }
  void SetLinesCount(int32_t n) { FnLinesCount = n; }
  int32_t Thickness() const { return FnThickness; }
  void SetThickness(int32_t n) { FnThickness = n; }
  uint32_t ColorBase() const { return FclrBase; }
  void SetColorBase(uint32_t c) { FclrBase = c; }
  uint32_t ColorHighlight() const { return FclrHighlight; }
  void SetColorHighlight(uint32_t c) { FclrHighlight = c; }
  int32_t LineIndexHighlighted() const { return FnLineIndexHighlighted; }

  void Activate(int32_t nTarget) override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

  bool GetJustActivated() const override { return FbJustActivated; }
  void AdvanceToFrame(int32_t nFrameIndex) override;

 protected:
  void RenderBitmap();

  bool FbJustActivated = false;
  int32_t FnDirection = 0;
  int32_t FnLinesCount = 0;
  int32_t FnThickness = 0;
  uint32_t FclrBase = 0;
  uint32_t FclrHighlight = 0;
  int32_t FnLineIndexHighlighted = 0;
  // The bar highlighted when the bitmap was last drawn, and the bitmap's
  // generation then; -1 before the first drawing.
  int32_t FnLastHighlighted = -1;
  uint64_t FnLastGeneration = 0;
};

class TMovieObjTeletype : public TMovieObjDecoration, public IMovieAnimatedObject {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  uint32_t ColorBk() const { return FclrBk; }
  void SetColorBk(uint32_t c) { FclrBk = c; }
  int32_t FramesPerAnimationStep() const { return FnFramesPerAnimationStep; }
  void SetFramesPerAnimationStep(int32_t n) { FnFramesPerAnimationStep = n; }

  // Line bottoms; absent when the record has no lines.
  const std::optional<std::vector<int32_t>>& ListYsOfLines() const { return FrListYsOfLines; }
  void SetListYsOfLines(std::optional<std::vector<int32_t>> l) { FrListYsOfLines = std::move(l); }
  // One entry per line: that line's marks, or absent for a line without marks.
  using TMarksList = std::vector<std::optional<std::vector<int32_t>>>;
  const std::optional<TMarksList>& ListXsOfMarksOnLines() const { return FrListXsOfMarksOnLines; }
  void SetListXsOfMarksOnLines(std::optional<TMarksList> l) { FrListXsOfMarksOnLines = std::move(l); }
  int32_t LinesCount() const { return FrListYsOfLines ? int32_t(FrListYsOfLines->size()) : 0; }
  // The x of a mark; 0 for a line or mark outside the lists or a line without marks.
  int32_t GetXMark(int32_t nIndexLine, int32_t nIndexMark) const;

  // The line being uncovered and the mark reached on it.
  int32_t AnimLine() const { return FnAnimLine; }
  int32_t AnimMark() const { return FnAnimMark; }

  void Activate(int32_t nTarget) override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

  bool GetJustActivated() const override { return FbJustActivated; }
  void AdvanceToFrame(int32_t nFrameIndex) override;

 protected:
  int32_t MarksCount(int32_t nIndexLine) const;
  // The cover for the current line and mark, cut to the bitmap.
  std::vector<TGPRect> Cover(const TGPBitmap& bmp) const;
  void RenderBitmap();

  bool FbJustActivated = false;
  uint32_t FclrBk = 0;
  int32_t FnFramesPerAnimationStep = 0;
  std::optional<std::vector<int32_t>> FrListYsOfLines;
  std::optional<TMarksList> FrListXsOfMarksOnLines;
  int32_t FnAnimLine = 0;
  int32_t FnAnimMark = 0;
  int32_t FnFramesRemain = 0;
  // The cover last drawn and the bitmap's generation then.
  std::vector<TGPRect> FLastCover;
  uint64_t FnLastCoverGeneration = 0;
};

class TMovieObjTeletypeStub : public TMovieObjDecoration {
 public:
  using TMovieObjDecoration::TMovieObjDecoration;
  uint32_t ColorBk() const { return FclrBk; }
  void SetColorBk(uint32_t c) { FclrBk = c; }

  void Activate(int32_t nTarget) override;
  bool Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) override;

 private:
  uint32_t FclrBk = 0;
};
