// The look of the whole user interface: the maker's visual style or the system look, and the
// named colours ("acl_...") that controls and painters ask for. The manager's interface sits
// with the controls, which ask it for colours.
#pragma once

#include "controls/iOstrelStylesACeManager.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Graphics.h"

struct IPmOstrelStyleManagerACeInternals : IInterface {
  static constexpr TGUID IID = "{40F000A4-7E35-40AD-81AD-B2385A11030A}"_guid;
  // Clears the colours, reads the base colours, then the file.
  virtual void LoadColorFile(const String& AFileName, bool AUnused) = 0;
};

PM_DECLARE_EXCEPTION(EOstrelStyles, Exception, u"")
PM_DECLARE_EXCEPTION(ECannotLoadACL, EOstrelStyles, u"")
PM_DECLARE_EXCEPTION(ECannotLoadVSF, EOstrelStyles, u"")
PM_DECLARE_EXCEPTION(EPmOstrelColorNotDefined, Exception, u"")
