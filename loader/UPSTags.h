// Record codes of the player-skin container, and the commands of the skin
// panel.
#pragma once

#include <cstdint>

constexpr uint16_t PST_Button = 10200;
constexpr uint16_t PST_Hint = 10500;
constexpr uint16_t PST_Logo = 11000;
constexpr uint16_t PST_Decorator = 11200;
constexpr uint16_t PST_ProgressBar = 11500;
constexpr uint16_t PST_Slider = 11700;
constexpr uint16_t PST_DlgButton = 12200;

// The commands of the skin panel (TPlayer::DoPSPanelAction): a button sends
// its kind, the slider a slide index with PSC_Slider, the logo its address
// with PSC_URL. The window's keys and control strip give the same commands.
enum TPSCommand : int32_t {
  PSC_FirstSlide = 0,
  PSC_PreviousSlide = 1,
  PSC_Play = 2,
  PSC_Pause = 3,
  PSC_NextSlide = 4,
  PSC_LastSlide = 5,
  PSC_InfoDialog = 6,
  PSC_Close = 7,
  PSC_Slider = 50,
  PSC_URL = 51,
};
