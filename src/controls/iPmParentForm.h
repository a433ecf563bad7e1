// A remembered parent form over which dialogs are shown modally. Declared here, below the
// frames that implement it, so the message box can take one as its parent.
#pragma once

#include "sys/system/Interfaces.h"

class TCustomForm;

struct IPmParentForm : IInterface {
  static constexpr TGUID IID = "{D6E19C0C-AD85-42A6-9AE5-5661742D403B}"_guid;
  virtual Integer ShowModalOnMe(TCustomForm* ADialog) = 0;
  virtual TCustomForm* GetParentForm() = 0;
};
