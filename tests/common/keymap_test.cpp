// Qt keys to the virtual-key codes of key areas.
#include <gtest/gtest.h>

#include "common/UKeyMap.h"

TEST(KeyMap, TheWholeKeyboard) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    uint16_t vk;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, pad = Qt::KeypadModifier, shift = Qt::ShiftModifier;
  const Case cases[] = {
      {Qt::Key_A, none, 0x41},        {Qt::Key_S, Qt::ControlModifier, 0x53}, {Qt::Key_Z, shift, 0x5A},
      {Qt::Key_0, none, 0x30},        {Qt::Key_9, none, 0x39},                {Qt::Key_Exclam, shift, 0x31},
      {Qt::Key_ParenRight, shift, 0x30}, {Qt::Key_F1, none, 0x70},            {Qt::Key_F12, none, 0x7B},
      {Qt::Key_F24, none, 0x87},      {Qt::Key_Return, none, 0x0D},           {Qt::Key_Enter, pad, 0x0D},
      {Qt::Key_Tab, none, 0x09},      {Qt::Key_Backtab, shift, 0x09},         {Qt::Key_Escape, none, 0x1B},
      {Qt::Key_Space, none, 0x20},    {Qt::Key_Backspace, none, 0x08},        {Qt::Key_Delete, none, 0x2E},
      {Qt::Key_Insert, none, 0x2D},   {Qt::Key_Home, none, 0x24},             {Qt::Key_End, none, 0x23},
      {Qt::Key_PageUp, none, 0x21},   {Qt::Key_PageDown, none, 0x22},         {Qt::Key_Left, none, 0x25},
      {Qt::Key_Up, none, 0x26},       {Qt::Key_Right, none, 0x27},            {Qt::Key_Down, none, 0x28},
      {Qt::Key_0, pad, 0x60},         {Qt::Key_7, pad, 0x67},                 {Qt::Key_Asterisk, pad, 0x6A},
      {Qt::Key_Plus, pad, 0x6B},      {Qt::Key_Minus, pad, 0x6D},             {Qt::Key_Period, pad, 0x6E},
      {Qt::Key_Slash, pad, 0x6F},     {Qt::Key_Home, pad, 0x24},              {Qt::Key_Semicolon, none, 0xBA},
      {Qt::Key_Colon, shift, 0xBA},   {Qt::Key_Equal, none, 0xBB},            {Qt::Key_Plus, shift, 0xBB},
      {Qt::Key_Comma, none, 0xBC},    {Qt::Key_Minus, none, 0xBD},            {Qt::Key_Underscore, shift, 0xBD},
      {Qt::Key_Period, none, 0xBE},   {Qt::Key_Slash, none, 0xBF},            {Qt::Key_QuoteLeft, none, 0xC0},
      {Qt::Key_AsciiTilde, shift, 0xC0}, {Qt::Key_BracketLeft, none, 0xDB},   {Qt::Key_Backslash, none, 0xDC},
      {Qt::Key_BracketRight, none, 0xDD}, {Qt::Key_Apostrophe, none, 0xDE},   {Qt::Key_QuoteDbl, shift, 0xDE},
      {Qt::Key_Shift, shift, 0x10},   {Qt::Key_Control, none, 0x11},          {Qt::Key_Alt, none, 0x12},
      {Qt::Key_CapsLock, none, 0x14}, {Qt::Key_Pause, none, 0x13},            {Qt::Key_Print, none, 0x2C},
      {Qt::Key_Menu, none, 0x5D},     {Qt::Key_NumLock, none, 0x90},          {Qt::Key_unknown, none, 0},
      {Qt::Key_VolumeUp, none, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromQt(c.key, c.mods), c.vk) << std::hex << c.key;
}
