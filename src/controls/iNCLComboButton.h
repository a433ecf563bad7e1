// The events of a button with a drop-down list of choices and of the multi-actions that feed it.
#pragma once

#include "sys/system/Method.h"
#include "sys/system/Types.h"

// Index: the chosen item; 0 for a click on the button's main part.
using TComboButtonOnClickEvent = TMethodPtr<void(TObject* Sender, Integer Index)>;
// Before the drop-down menu opens.
using TComboButtonOnPopupEvent = TMethodPtr<void(TObject* ASender)>;
