// Record codes of the movie stream.
#pragma once

#include <cstdint>

constexpr uint32_t kMovieSignature = 0x464D4455;  // "UDMF"
constexpr uint32_t kMovieSentinel = 0x3E3E2D3E;   // ">->>"
constexpr uint32_t kMovieVersionMax = 1;
constexpr uint64_t kInMemoryDataSizeLimit = 0x2800000;  // 40 MiB
constexpr int32_t kSlideImageLimit = 0x20000;
constexpr int32_t kSoundDataLimit = 0x80000;
constexpr int32_t kFlashDataLimit = 0x80000;

// Containers.
constexpr uint8_t MTC_Slide = 1;
constexpr uint8_t MTC_Cursors = 2;
constexpr uint8_t MTC_ChkRadImages = 3;
constexpr uint8_t MTC_ObjectsFore = 4;
constexpr uint8_t MTC_ObjectsBack = 5;
constexpr uint8_t MTC_Skin = 6;
constexpr uint8_t MTC_ScoringTexts = 7;

// Object kinds.
constexpr uint16_t MOT_MouseCursorInfo = 10600;
constexpr uint16_t MOT_Note = 12600;
constexpr uint16_t MOT_Balloon = 12700;
constexpr uint16_t MOT_Picture = 12800;
constexpr uint16_t MOT_ClickArea = 13700;
constexpr uint16_t MOT_KeyArea = 13900;
constexpr uint16_t MOT_SuccessMessage = 14100;
constexpr uint16_t MOT_ErrorMessage = 14300;
constexpr uint16_t MOT_Hyperlink = 15100;
constexpr uint16_t MOT_PauseButton = 15300;
constexpr uint16_t MOT_TextArea = 15700;
constexpr uint16_t MOT_AtAttractor = 16100;
constexpr uint16_t MOT_TextObject = 16300;
constexpr uint16_t MOT_Rubber = 16500;
constexpr uint16_t MOT_Teletype = 16700;
constexpr uint16_t MOT_TeletypeStub = 16850;
constexpr uint16_t MOT_QuizQuestion = 16900;
constexpr uint16_t MOT_QuizButton = 17100;
constexpr uint16_t MOT_QuizAnswer = 17500;
constexpr uint16_t MOT_DDSimulator = 17700;
constexpr uint16_t MOT_SWFClip = 17900;
constexpr uint16_t MOT_Shape = 18100;
constexpr uint16_t MOT_Rollover = 18300;
constexpr uint16_t MOT_Popup = 18500;
constexpr uint16_t MOT_QuizRatingHeader = 19600;
constexpr uint16_t MOT_QuizTextArea = 19800;
constexpr uint16_t MOT_Sound = 20000;

// Shape figure forms that carry border points, and those with arrow heads.
constexpr bool ShapeHasBorder(int32_t nFigureForm) {
  return nFigureForm == 2 || nFigureForm == 12 || nFigureForm == 13 || nFigureForm == 14;
}

// Event actions; any other value does nothing.
constexpr uint8_t MEA_GoToSlide = 3;
constexpr uint8_t MEA_OpenURL = 6;
constexpr uint8_t MEA_Close = 7;
constexpr uint8_t MEA_Empty = 8;

// Slide kinds: no picture (the background colour), or a packed picture; any
// other kind leaves the previous slide's picture.
constexpr int32_t MSK_NoImage = 0;
constexpr int32_t MSK_PackedImage = 1;

// Pixel layouts of packed pictures: slides, and every other picture.
constexpr int kSlideBytesPerPixel = 3;
constexpr int kPictureBytesPerPixel = 4;

// The arrow points of a shape after its border: two for figure form 13, four
// for figure form 14.
constexpr int ShapeSpikePoints(int32_t nFigureForm) { return nFigureForm == 13 ? 2 : nFigureForm == 14 ? 4 : 0; }
