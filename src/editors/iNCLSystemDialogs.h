// The owner window of the platform's dialogs.
#pragma once

#include "sys/vcl/ctl/Dialogs.h"

class NCLSystemDialogs {
 public:
  NCLSystemDialogs() = delete;
  // A non-zero window becomes the dialog data's owner; zero leaves the data alone.
  static void SetDialogDataParentWnd(HWND AParentWnd, TSaveDialogRequest& ADialogData) {
    if (AParentWnd != 0) ADialogData.Owner = AParentWnd;
  }
};
