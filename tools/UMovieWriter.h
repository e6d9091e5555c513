// The movie writer: writes every record of the movie stream, byte for byte
// the inverse of the loader. Used for test fixtures, the sample and demo
// movies and the fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loader/UMovieTags.h"
#include "loader/UPSTags.h"

namespace tvw {

using Bytes = std::vector<uint8_t>;

// Little-endian byte sink.
class TByteWriter {
 public:
  void U8(uint32_t v) { FData.push_back(uint8_t(v)); }
  void U16(uint32_t v);
  void I16(int32_t v) { U16(uint32_t(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v);
  void Text(const std::string& s);  // int32 length, then the bytes
  void Append(const Bytes& b) { FData.insert(FData.end(), b.begin(), b.end()); }
  void PatchU32(size_t pos, uint32_t v);
  size_t Size() const { return FData.size(); }
  const Bytes& Data() const { return FData; }
  Bytes& Data() { return FData; }

 private:
  Bytes FData;
};

// zlib with default compression (header 0x78 0x9C), as movies store pictures.
Bytes Pack(const Bytes& raw);
// Raw 32-bit pixels (blue, green, red, alpha) of one colour 0xAARRGGBB.
Bytes SolidPixels32(int w, int h, uint32_t argb);
// Raw 24-bit slide pixels (blue, green, red) of one colour 0xRRGGBB.
Bytes SolidPixels24(int w, int h, uint32_t rgb);

struct WEvent {
  bool ExecuteEarly = false;
  uint8_t Action = MEA_Empty;
  int32_t SlideIndex = 0;
  std::string URL;
};

// One object record. Each kind writes the fields its layout names and
// ignores the rest.
struct WObject {
  uint16_t Code = 0;
  uint32_t Handle = 0;
  uint16_t ZPos = 0;
  int16_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t FrameFirst = 0, CountFrames = 0;

  Bytes Image;  // packed 32-bit picture
  WEvent Event;
  // Stop block and weight.
  uint8_t Mode = MSM_Hold, MaxAttempts = 1;
  uint32_t HandleSuccessMessage = 0;
  std::vector<uint32_t> HandlesErrorMessages;
  int32_t Weight = 0;
  // Click and key areas.
  uint8_t MouseButton = MMB_Left, ClickCount = MCC_Click;
  bool KeyFlagAlt = false, KeyFlagCtrl = false, KeyFlagShift = false;
  uint8_t KeyCode = 0;
  // Messages.
  uint32_t HandleStopObject = 0;
  // Hyperlink, text area, quiz text area.
  std::string URL, Text;
  bool CaseSensitive = false;
  std::vector<std::string> Texts;
  // Effects.
  uint8_t Direction = MAD_FromLeft, FigureForm = MFF_Ellipse;
  int32_t LinesCount = 0, Thickness = 0;
  uint32_t Color = 0, ColorBase = 0, ColorHighlight = 0, ColorBk = 0;
  int32_t FramesPerAnimationStep = 1;
  std::vector<int32_t> ListYsOfLines;
  std::vector<std::vector<int32_t>> ListXsOfMarksOnLines;
  // Quiz members.
  uint32_t HandleMasterObject = 0;
  std::vector<uint32_t> HandlesConnectionPartners;
  bool OwnChkRadImage = false;
  int16_t ChkRadImageWidth = 0, ChkRadImageHeight = 0;
  Bytes ChkRadImage;  // packed
  int16_t ChkRadImageIndex = 0;
  uint8_t QuizAnswerKind = MQK_CheckBoxes, QuizType = MQT_Choice;
  bool Correct = false;
  std::vector<std::pair<int16_t, int16_t>> ChkRadImageLocations;
  // Shapes.
  std::vector<std::pair<int32_t, int32_t>> Border;
  std::array<std::pair<int32_t, int32_t>, 4> Spikes{};
  uint8_t TransparencyBk = 0;
  bool OutlineVisible = false;
  uint32_t ColorOutline = 0;
  int32_t ThicknessOutline = 0;
  // Rollover and popup.
  uint32_t HandlePopup = 0, HandleRollover = 0;
  // Flash clip or sound data.
  Bytes Data;
  uint8_t NumChannels = 2, BitsPerSample = 16;
  // Animated pointer.
  int32_t CountFramesEffect = 0, CountFramesWait = 0;
};

struct WSlide {
  uint8_t Kind = MSK_NoImage;
  Bytes Image;  // packed 24-bit picture, with MSK_PackedImage
  WEvent Event;
  int32_t CountFrames = 1;
  int16_t CursorIndex = kNoCursorIndex;
  int16_t CursorPosX = 0, CursorPosY = 0;
  std::vector<std::pair<int16_t, int16_t>> CursorPath;
  uint8_t MouseClickType = 0;
  std::vector<WObject> Objects;
  std::vector<std::pair<uint32_t, uint32_t>> ScopeMasters;  // (master, object)
};

struct WPicture {
  int16_t Width = 0, Height = 0;
  Bytes Packed;  // empty: no pixel data
};

struct WSkinItem {
  uint16_t Code = 0;
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint8_t Kind = 0;
  WPicture Image, ImageUp, ImageOver, ImageDown;
  bool HasURL = false;
  std::string URL;
  uint32_t Color = 0;
  uint8_t Transparency = 0;
  uint8_t Orientation = PSO_Horizontal;
  WPicture ImageBeginning, ImageCentral, ImageEnding, ImageBar;
  int16_t GapBeginning = 0, GapEnding = 0;
};

struct WRect {
  int16_t Left = 0, Top = 0, Width = 0, Height = 0;
};

struct WInfoDlg {
  int16_t Left = 0, Top = 0;
  WPicture Image;
  std::vector<WSkinItem> Buttons;  // PST_DlgButton
  std::optional<std::pair<std::string, WRect>> URL;
  std::optional<std::pair<std::string, WRect>> EMail;
};

struct WSkin {
  uint8_t PanelViewKind = PSV_OverTopRight;
  int16_t PanelSize = 0;
  int32_t HintDelay = 100;
  WPicture ImageBk;
  std::vector<WSkinItem> Items;
  std::optional<WInfoDlg> InfoDlg;
};

struct WCursor {
  uint16_t Width = 0, Height = 0, HotspotX = 0, HotspotY = 0;
  Bytes Packed;
};

struct WChkRadImage {
  uint16_t Width = 0, Height = 0;
  Bytes Packed;
};

struct WHeader {
  uint32_t Version = 1;
  uint16_t Width = 640, Height = 480;
  uint32_t ColorBk = 0xFFFFFF;
  std::optional<uint16_t> SlidesTotal;  // default: the slides written
  uint16_t MouseDelayInFrames = 1;
  std::optional<uint64_t> DataSize;  // default: the size of the file written
  uint8_t ScoringType = 0;
  bool Weights = false;
  int32_t ScoringWeightSuccess = 0, ScoringWeightTotal = 0;
};

class TMovieWriter {
 public:
  explicit TMovieWriter(WHeader header);

  void AddScoringTexts(const std::optional<std::array<std::string, 7>>& texts);
  void AddSkin(const WSkin& skin);
  void AddCursors(const std::vector<WCursor>& cursors);
  void AddChkRadImages(const std::vector<WChkRadImage>& images);
  void AddObjectsFore(const std::vector<WObject>& objects);
  void AddObjectsBack(const std::vector<WObject>& objects);
  void AddSlide(const WSlide& slide);
  // A container with any code and body; declaredSize overrides its size field.
  void AddRawContainer(uint8_t code, const Bytes& body, std::optional<uint32_t> declaredSize = std::nullopt);

  // The finished stream. prefixSize is the size of what precedes the stream
  // in its file (an executable), counted into the default DataSize.
  Bytes Finish(uint64_t prefixSize = 0) const;
  // Writes the stream as a file of its own; throws std::runtime_error on failure.
  void WriteFile(const std::string& path) const;

  // Streams to an open file instead of holding the movie: a header with
  // placeholders is written now, each container as it is added, and
  // FinishStream fills the header in (slide count, DataSize). Memory holds
  // one container at a time. Both throw std::runtime_error on a write error.
  void StreamTo(std::FILE* file);
  void FinishStream();

  // Record bodies, for tests that assemble containers themselves.
  Bytes ObjectListBody(const std::vector<WObject>& objects) const;
  Bytes SlideBody(const WSlide& slide) const;
  Bytes SkinBody(const WSkin& skin) const;

 private:
  void Container(uint8_t code, const Bytes& body);
  void WriteObject(TByteWriter& w, const WObject& o) const;
  // The base header of a stream whose containers take bodySize bytes.
  Bytes HeaderBytes(uint64_t bodySize, uint64_t prefixSize) const;
  void FlushToStream();

  WHeader FHeader;
  uint16_t FnSlides = 0;
  TByteWriter FBody;  // the containers not yet streamed
  std::FILE* FpStream = nullptr;
  uint64_t FnnStreamed = 0;  // container bytes already in the stream
};

// An executable with a movie appended: padding to a 4-aligned offset, the
// sentinel ">->>" and the stream, whose DataSize counts the whole file.
Bytes AppendToExecutable(const Bytes& executable, const TMovieWriter& movie);

void WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace tvw
