#pragma once

#include "sys/system/Exceptions.h"

PM_DECLARE_EXCEPTION(EToolApp, Exception, u"")
PM_DECLARE_EXCEPTION(ELogInstanceIsNil, EToolApp, u"")
PM_DECLARE_EXCEPTION(EAppContextIsNil, EToolApp, u"")

extern const Char* const rsLogInstanceIsNil;  // "Logování není dostupné! Text zprávy:\r\n%s"
extern const Char* const rsAppContextIsNil;   // "Aplikační kontext není dostupný!"
