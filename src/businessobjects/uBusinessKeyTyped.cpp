/*
 * Orders two key texts by the data type of their field and maps field types to key types and back.
 * Compare handles texts, GUIDs and booleans itself; for the rest it picks a key type with
 * KeyDataTypeFromDataType and leaves the work to CfxBusinessKey. CompareParameterWithString sends
 * a parameter's text down the same path.
 */
#include "businessobjects/uBusinessKeyTyped.h"

#include "backend/iBusinessFields.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Strings.h"

namespace {

// True only for a whole word of the list: "NO" or "RUE" are no truth.
bool IsTrueText(const String& AText) {
  static const String kTrueWords[] = {u"A", u"ANO", u"Y", u"YES", u"T", u"TRUE", u"1", u"+"};
  const String upper = UpperCase(AText);
  for (const String& w : kTrueWords)
    if (upper == w) return true;
  return false;
}

}  // namespace

Integer CfxBusinessKeyTyped::Compare(TPmDataType ADataType, const String& AString1, const String& AString2) {
  switch (ADataType) {
    case dtString:
    case dtGuid:
      return ZOZString::CompareTextWithStringSort(AString1, AString2, true);
    case dtBoolean: {
      const bool b1 = IsTrueText(AString1), b2 = IsTrueText(AString2);
      // Two true words are equal whatever their spelling, so "ANO" against "1" gives 0, while
      // "ANO" against "N" gives -1.
      return b1 == b2 ? 0 : (b1 ? -1 : 1);
    }
    default:
      return CfxBusinessKey::CompareTakeIntoAccountKeyType(AString1, AString2, KeyDataTypeFromDataType(ADataType));
  }
}

Integer CfxBusinessKeyTyped::CompareParameterWithString(const TPmParameter* AParam, const String& AString) {
  if (!AParam) return -1;
  return Compare(AParam->DataType(), AParam->GetAsString(), AString);
}

TPmKeyDataType CfxBusinessKeyTyped::KeyDataTypeFromDataType(TPmDataType DT) {
  switch (DT) {
    case dtString:
      return ktString;
    case dtSmallint:
    case dtInteger:
    case dtWord:
      return ktInteger;
    case dtFloat:
    case dtBCD:
      return ktFloat;
    case dtCurrency:
      return ktCurrency;
    case dtDate:
    case dtTime:
    case dtDateTime:
      return ktDateTime;
    default:
      return ktUnknown;
  }
}

// A round trip loses detail: dtSmallint becomes ktInteger and comes back as dtInteger, and dtDate
// comes back as dtDateTime.
TPmDataType CfxBusinessKeyTyped::DataTypeFromKeyDataType(TPmKeyDataType DT) {
  switch (DT) {
    case ktString:
    case ktASCIIString:
      return dtString;
    case ktInteger:
      return dtInteger;
    case ktFloat:
      return dtFloat;
    case ktCurrency:
      return dtCurrency;
    case ktDateTime:
      return dtDateTime;
    default:
      return dtUnknown;
  }
}
