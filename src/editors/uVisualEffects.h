// Flashing the control a data set has just focused, and the display switches the grids read.
#pragma once

#include "sys/system/Types.h"

class TWinControl;

bool GetFlashFocusedControl();
bool GetDrawHorizontalGridLines();
Byte GetGridRowHeightMode();

// Flashes the screen's active control, when there is one.
void FlashActiveControl();
// An edit, combo box or calendar flashes five times between the validation and highlight
// colours, then gets its colour back; a custom control flashes its first child that does.
// True when a control flashed.
bool FlashControl(TWinControl* AControl);
