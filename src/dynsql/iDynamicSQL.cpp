/*
 * Converts a search mask by successive replacements, each working on the result of the one before,
 * so their order is part of the logic.
 */
#include "dynsql/iDynamicSQL.h"

#include "runtime/iZOZStrings.h"
#include "sys/system/Strings.h"

String SearchMaskToLike(const String& AMask) {
  const bool quoted = !ZOZString::IsBlank(AMask) && AMask.front() == u'\'' && AMask.back() == u'\'';
  // Removes the outer quotes first, so that the doubling below affects inner quotes alone; they
  // are put back at the end.
  String result = quoted ? Copy(AMask, 2, Length(AMask) - 2) : AMask;
  result = StringReplace(result, u"'", u"''", rfReplaceAll);
  // Must come before the next two steps, or it would delete the escapes they insert.
  result = StringReplace(result, u"~", u"", rfReplaceAll);
  // Escaping precedes the wildcard conversion, or the new "%" and "_" would be escaped too. The
  // mask a*b_c becomes a*b~_c here and a%b~_c at the end.
  result = StringReplace(result, u"_", u"~_", rfReplaceAll);
  result = StringReplace(result, u"%", u"~%", rfReplaceAll);
  result = StringReplace(result, u"*", u"%", rfReplaceAll);
  result = StringReplace(result, u"?", u"_", rfReplaceAll);
  return quoted ? u"'" + result + u"'" : result;
}
