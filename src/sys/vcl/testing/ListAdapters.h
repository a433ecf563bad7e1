// The driver's choose adapters for list and combo boxes: the value names an item (its text,
// or its index when no item has that text); the choice goes the way a user's click goes.
#pragma once

#include "sys/system/Types.h"

class TControl;

void ChooseComboItem(TControl* control, const String& value);
void ChooseListItem(TControl* control, const String& value);
