// The numeric codes of the player-skin container: its items, the values their
// fields hold, and the commands of the skin panel.
#pragma once

#include <cstdint>

// Items of the panel and of its information dialog; each list ends with
// PST_EndOfItems.
constexpr uint16_t PST_EndOfItems = 0;
constexpr uint16_t PST_Button = 10200;
constexpr uint16_t PST_Hint = 10500;
constexpr uint16_t PST_Logo = 11000;
constexpr uint16_t PST_Decorator = 11200;
constexpr uint16_t PST_ProgressBar = 11500;
constexpr uint16_t PST_Slider = 11700;
constexpr uint16_t PST_DlgButton = 12200;

// Where the panel sits: beside one edge of the movie (its thickness the panel
// size), or over the movie's top-right corner, sized by its background
// picture. Other values get no layout of their own.
enum TPSViewKind : int32_t {
  PSV_Below = 0,
  PSV_Left = 1,
  PSV_Above = 2,
  PSV_Right = 3,
  PSV_OverTopRight = 4,
};

// Slider orientations: horizontal; any other value is vertical.
constexpr int32_t PSO_Horizontal = 0;
constexpr int32_t PSO_Vertical = 1;

// Kinds of information-dialog buttons: both close the dialog, any other kind
// does nothing.
constexpr int32_t PSD_OK = 0;
constexpr int32_t PSD_Cancel = 1;

// The commands of the skin panel (TPlayer::DoPSPanelAction), which are also
// the kinds of its buttons: a button sends its kind, the slider a slide index
// with PSC_Slider, the logo its address with PSC_URL. The window's keys and
// control strip give the same commands.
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
