// The permission the grid's list copies and exports ask for, and the texts they show.
#pragma once

#include "sys/system/Guid.h"
#include "sys/system/Types.h"

inline constexpr TGUID kCopyListOperation = "{C514B726-C989-444B-92BF-7F56C291AE8F}"_guid;
inline constexpr TGUID kCopyListSecurityPoint = "{D0305A86-0353-4D63-ADC5-B7A639142C04}"_guid;

extern const Char* const rsPmDBGridCopyCaption;    // "Kopírování"
extern const Char* const rsPmDBGridCopyQuestion;   // "Je označeno %d záznamů. ..."
extern const Char* const rsPmDBGridCopyWait;       // "Doplňuji data do clipboardu"
extern const Char* const rsPmDBGridAccessDenied;   // "Neoprávněný přístup"
extern const Char* const rsPmDBGridNoPermission;   // "Nemáte oprávnění %s"
