// Marks a form drawn in the modal-dialog look (the modal dialog base and the roll popup form);
// page controls placed on such a form ask for it and keep their pages plain.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmModalDialogLook : IInterface {
  static constexpr TGUID IID = "{25427AE4-AB38-419B-B1D8-BE4C39CCA07B}"_guid;
};
