// The stand-in for the GUI framework's control: the collections hold controls by
// reference and compare them by identity; nothing here draws.
#pragma once

#include "sys/system/Object.h"

class TControl : public TObject {
  PM_CLASS(TControl, TObject)
};
