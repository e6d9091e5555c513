// The numeric codes of the movie stream: containers, object kinds and the
// codes their fields hold. The skin's codes are in UPSTags.h.
#pragma once

#include <cstdint>

constexpr uint32_t kMovieSignature = 0x464D4455;  // "UDMF"
// The sentinel ">->>" before a movie appended to a program, kept masked: a
// constant holding its four bytes would stand in the debug information of
// every program built with this header, where the player, scanning its own
// file for an appended movie, would find them.
constexpr uint32_t kMovieSentinelMasked = ~uint32_t(0x3E3E2D3E);
constexpr uint32_t MovieSentinel() { return ~kMovieSentinelMasked; }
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

// Object kinds; an object list ends with MOT_EndOfList.
constexpr uint16_t MOT_EndOfList = 0;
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

// Figure forms of shapes; rubbers draw the first two. Any other form draws
// nothing.
constexpr int32_t MFF_Ellipse = 0;
constexpr int32_t MFF_Rectangle = 1;
constexpr int32_t MFF_Polygon = 2;
constexpr int32_t MFF_Line = 12;
constexpr int32_t MFF_Arrow = 13;
constexpr int32_t MFF_DoubleArrow = 14;

// Shape figure forms that carry border points, and those with arrow heads.
constexpr bool ShapeHasBorder(int32_t nFigureForm) {
  return nFigureForm == MFF_Polygon || nFigureForm == MFF_Line || nFigureForm == MFF_Arrow ||
         nFigureForm == MFF_DoubleArrow;
}

// The edge an attractor's bars are stacked from; any other value draws nothing.
constexpr int32_t MAD_FromLeft = 0;
constexpr int32_t MAD_FromTop = 1;
constexpr int32_t MAD_FromRight = 2;
constexpr int32_t MAD_FromBottom = 3;

// Hold modes of stop objects and pause buttons: the movie holds at the object
// until it is answered; any other mode lets play run on.
constexpr int32_t MSM_Hold = 0;
constexpr int32_t MSM_NoHold = 1;

// The button and the click count a click area waits for; a button other than
// these never matches.
constexpr int32_t MMB_Left = 0;
constexpr int32_t MMB_Right = 1;
constexpr int32_t MCC_Click = 1;
constexpr int32_t MCC_DoubleClick = 2;

// Quiz types: a choice question (one box per answer) or a rating question
// (a box per column); with any other type the boxes do not react and the quiz
// is always right.
constexpr int32_t MQT_Choice = 0;
constexpr int32_t MQT_Rating = 1;

// Quiz answer kinds: radio boxes; any other kind draws check boxes.
constexpr int32_t MQK_CheckBoxes = 0;
constexpr int32_t MQK_RadioBoxes = 1;

// A box strip is eight cells of equal width; a box draws the cell that these
// offsets add up to for its kind and state.
constexpr int32_t kChkRadImageCells = 8;
constexpr int32_t kChkRadCellRadio = 4;
constexpr int32_t kChkRadCellUnchecked = 2;
constexpr int32_t kChkRadCellUnderMouse = 1;

// A slide without a cursor, and a quiz button that carries its own box strip
// instead of an index into the movie's strips.
constexpr int32_t kNoCursorIndex = -1;
constexpr int32_t kOwnChkRadImageIndex = -1;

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

// The arrow points of a shape after its border: two for an arrow, four for a
// double arrow.
constexpr int ShapeSpikePoints(int32_t nFigureForm) {
  return nFigureForm == MFF_Arrow ? 2 : nFigureForm == MFF_DoubleArrow ? 4 : 0;
}
