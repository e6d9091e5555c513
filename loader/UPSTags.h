// Record codes of the player-skin container.
#pragma once

#include <cstdint>

constexpr uint16_t PST_Button = 10200;
constexpr uint16_t PST_Hint = 10500;
constexpr uint16_t PST_Logo = 11000;
constexpr uint16_t PST_Decorator = 11200;
constexpr uint16_t PST_ProgressBar = 11500;
constexpr uint16_t PST_Slider = 11700;
constexpr uint16_t PST_DlgButton = 12200;

// Commands of the skin panel (TPlayer::DoPSPanelAction).
constexpr int32_t PSA_FirstSlide = 0;
constexpr int32_t PSA_PreviousSlide = 1;
constexpr int32_t PSA_Play = 2;
constexpr int32_t PSA_Pause = 3;
constexpr int32_t PSA_NextSlide = 4;
constexpr int32_t PSA_LastSlide = 5;
constexpr int32_t PSA_Information = 6;
constexpr int32_t PSA_Close = 7;
constexpr int32_t PSA_SliderPosition = 50;
constexpr int32_t PSA_OpenURL = 51;
