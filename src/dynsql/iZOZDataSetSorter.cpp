/*
 * Decides whether a sorting field and an order ID mean the same column by trying one name rewrite
 * after another and stopping at the first match. The rule keeps no state; the data sets reach it
 * through a compare hook that is set at start-up and cleared at shutdown.
 */
#include "dynsql/iZOZDataSetSorter.h"

#include "datasets/uNRLDataSetSorter.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {
bool Same(const String& a, const String& b) { return ZOZString::Same(a, b); }
String UpperNoSuffix(const String& suffix, const String& text) {
  return ZOZString::EnsureNoSuffix(suffix, AnsiUpperCase(text));
}
}  // namespace

bool CNRLSorterLegacy::CompareField(const String& ASortingField, const String& AOrderID) {
  const String& S = ASortingField;
  const String& O = AOrderID;
  if (Trim(S).empty() || Trim(O).empty()) return false;
  if (Same(S, O)) return true;
  if (Same(UpperNoSuffix(u"_ID", S), UpperNoSuffix(u"_ID", O))) return true;

  String T = UpperNoSuffix(u"$DATE", S);
  if (Same(T, UpperNoSuffix(u"$DATE", O))) return true;
  if (StartsStr(u"$", S)) {
    const Integer next = PosEx(u"$", T, 2);
    // "$A$B" gives next 3 and leaves "A"; with no second "$" the text stays whole, its leading "$"
    // included.
    if (next > 2) T = Copy(T, 2, next - 2);
    if (Same(T, O)) return true;
  }

  if ((Same(O, u"DocumentNumber") || Same(O, u"DocNumber")) && Same(S, u"DisplayName")) return true;

  if (const Integer p = Pos(u"_ID.Name", S); p > 0) {
    // "Firm_ID.Name" has p 5, so both "Firm" and "Firm_ID" match.
    if (Same(Copy(S, 1, p - 1), O) || Same(Copy(S, 1, p + 2), O)) return true;
  }
  if (const Integer p = Pos(u"_ID.", S); p > 0) {
    String cut = S;
    // Drops the link part: "Firm_ID.Code" becomes "FirmCode".
    Delete(cut, p, 4);
    if (Same(cut, O)) return true;
  }
  if (const Integer p = Pos(u"ID.", S); p > 0) {
    String cut = S;
    Delete(cut, p, 3);
    if (Same(cut, O)) return true;
  }

  const String U = UpperNoSuffix(u"DATETIME", O);
  if (Same(UpperNoSuffix(u"DATETIME", S), U)) return true;
  if (Same(StringReplace(S, u".", u"_", rfReplaceAll), O)) return true;

  if (ZOZString::CharCount(u'.', S) >= 2) {
    String rest = S;
    // Takes off the first part, so "A.B.C" leaves "B_C", and an order ID that ends in it matches.
    ZOZToken::GetToken(rest, u".");
    rest = StringReplace(rest, u".", u"_", rfReplaceAll);
    // A field ending in dots leaves nothing to match, not a match with every order.
    if (!rest.empty() && EndsText(rest, U)) return true;
  }
  return false;
}

void InitializeiZOZDataSetSorter() { SetSortFieldCompareHook(&CNRLSorterLegacy::CompareField); }
void FinalizeiZOZDataSetSorter() { SetSortFieldCompareHook(nullptr); }
