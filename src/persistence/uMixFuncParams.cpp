/*
 * Substitutes parameter values into a text by name, sweeping again because a value just put in may
 * itself contain another member's name.
 */
#include "persistence/uMixFuncParams.h"

#include "runtime/iZOZStrings.h"
#include "sys/system/LocaleText.h"

String ReplaceNamesByParameters(const String& text, TPmParameters* params, bool upperCase) {
  String result = text;
  if (!params) return result;
  const Integer n = params->Count();
  for (Integer pass = 0; pass <= n; ++pass) {
    bool found = false;
    for (Integer i = 0; i < n; ++i) {
      const String name = params->GetParam(i)->Name();
      // An empty name is found in any text, so it would set found on each pass.
      if (name.empty()) continue;
      if (result.find(name) != String::npos) found = true;
      String value = params->ParamByName(name)->GetAsString();
      if (upperCase) value = AnsiUpperCase(value);
      result = ZOZString::SearchReplace(result, name, value, srAll);
    }
    if (!found) break;
  }
  return result;
}
