/*
 * Defines the delayed timer release's exceptions and its Czech message text.
 */
#include "appservices/iFreeTimerLaterACe.h"

PM_CLASS_IMPL(EFreeTimerLater)
PM_CLASS_IMPL(ETimerNotAssigned)

const Char* const rsTimerNotAssigned = u"Timer není přiřazen!";
