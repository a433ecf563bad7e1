// Errors of the platform's regular expressions.
#pragma once

#include "sys/system/Exceptions.h"

PM_DECLARE_EXCEPTION(EPmRegex, Exception, u"")
