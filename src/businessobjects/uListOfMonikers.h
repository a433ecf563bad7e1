// The counted list of monikers: a plain list (the same moniker may stand in it twice).
#pragma once

#include "backend/iObjectSpaces.h"
#include "runtime/uGenericsCollections.h"

class TPmListOfMonikers : public TPmListOf<IPtr<IPmBusinessMoniker>, IPmListOfMonikers> {
  PM_CLASS_INLINE(TPmListOfMonikers, u"TPmListOfMonikers", TPmListOf<IPtr<IPmBusinessMoniker>, IPmListOfMonikers>)
 public:
  static IPtr<IPmListOfMonikers> New() { return IPtr<IPmListOfMonikers>(::New<TPmListOfMonikers>()); }
};
