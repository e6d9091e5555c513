// The player as items see it: the services slide objects, skin items and the
// loader may ask of the player. Items know only this interface; the engine's
// TPlayer implements it, and a test may hand objects a fake of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TEditControl;
class TFlashPlayerControl;
class TMovie;
class TMovieObjDecoration;
class TMovieObjSound;
class TPlatform;
class TPSPanel;
class TPictureBudget;

class TPlayerCore {
 public:
  virtual ~TPlayerCore() = default;

  // Text-entry fields over the movie: a field to answer in (null when the
  // platform has none), given back when the object goes; the text entered
  // with Enter, to be judged.
  virtual std::unique_ptr<TEditControl> ActivateEdit() = 0;
  virtual void DeactivateEdit(std::unique_ptr<TEditControl> rEdit) = 0;
  virtual void AnalyzeEnteredText(TMovieObjDecoration* rObjDecor, const std::string& sText) = 0;

  // Flash controls for clip objects: null when the platform has no Flash.
  virtual std::unique_ptr<TFlashPlayerControl> ActivateFlashPlayer() = 0;
  virtual void DeactivateFlashPlayer(std::unique_ptr<TFlashPlayerControl> rFlashPlayer) = 0;

  // A sound object starts or stops.
  virtual void ActivateSound(TMovieObjSound* rObjSound) = 0;
  virtual void DeactivateSound(TMovieObjSound* rObjSound) = 0;

  // Reads nSize bytes at nnPos of the movie file, for blocks the loader left
  // there; throws EReadError past the end. Empty when no movie file is open.
  virtual std::vector<uint8_t> LoadMovieBlock(int64_t nnPos, int32_t nSize) = 0;

  // Commands of the skin panel, and the start of a drag of its slider bar.
  virtual void DoPSPanelAction(int32_t nKind, int32_t nParam, const std::string& sParam) = 0;
  virtual void DoPSSliderBarStartDrag() = 0;

  // The slide the learner sees: the one playing, or the one a paused player
  // will play; -1 when nothing plays.
  virtual int32_t IndexOfVisibleSlide() const = 0;
  virtual TMovie* Movie() const = 0;
  virtual TPSPanel* PSPanel() const = 0;
  virtual TPlatform* Platform() const = 0;

  // The bound on the movie's decoded pictures; null: no bound.
  virtual std::shared_ptr<TPictureBudget> PictureBudget() const { return nullptr; }
  // Something the user should know while the movie plays.
  virtual void Warning(const std::string&) {}
};
