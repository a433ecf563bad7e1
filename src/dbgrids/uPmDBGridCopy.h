// The texts the grid's list copies and exports show.
#pragma once

#include "sys/system/Types.h"

extern const Char* const rsPmDBGridCopyCaption;    // "Kopírování"
extern const Char* const rsPmDBGridCopyQuestion;   // "Je označeno %d záznamů. ..."
extern const Char* const rsPmDBGridCopyWait;       // "Doplňuji data do clipboardu"
