/*
 * Answers whether controls need adjusting for the user's language, by exact comparison with two
 * language codes.
 */
#include "frames/uGUIServicesACe.h"

#include "runtime/iUserLang.h"

PM_CLASS_IMPL(TPmGUIServicesACe)

bool TPmGUIServicesACe::AdjustControlsNeededFor(const String& ALanguage) {
  return ALanguage == u"en" || ALanguage == u"de";
}

bool TPmGUIServicesACe::AdjustControlsNeeded() { return AdjustControlsNeededFor(CFxUserLang::UserLanguage()); }
