// The Windows virtual-key codes that key areas of a movie hold, from the
// keys Qt reports.
#pragma once

#include <Qt>
#include <cstdint>

// The virtual-key code of a key on a US layout (a shifted symbol gives the
// code of its key); keypad keys give their keypad codes. 0 for keys that have
// none.
uint16_t VirtualKeyFromQt(int nQtKey, Qt::KeyboardModifiers modifiers);
