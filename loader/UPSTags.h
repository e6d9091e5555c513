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
