// The driver's choose adapters for list and combo boxes and tab controls: the value names an
// item (its text, or its index when no item has that text); the choice goes the way a user's
// click goes.
#pragma once

#include "sys/system/Types.h"

class TControl;

void ChooseComboItem(TControl* control, const String& value);
void ChooseListItem(TControl* control, const String& value);
// Any windowed control over the native tab class (other classes register it for themselves):
// a click on the tab, so the parent may refuse.
void ChooseTab(TControl* control, const String& value);
