// Operations over the field and key description records (backend/iBusinessFields.h): key
// comparison, the default display masks of numbers and the visual alignment of a field.
#pragma once

#include <string>

#include "backend/iBusinessFields.h"
#include "sys/system/Types.h"

// The numbers of key texts; ADefault for an empty text or one that is no number (NaN
// included). Floats with the process's format settings.
Integer KeyTextToIntegerDef(const String& AText, Integer ADefault);
double KeyTextToFloatDef(const String& AText, double ADefault);
// -1, 0 or 1.
template <class N>
Integer ThreeWay(N a, N b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

class CfxBusinessKey {
 public:
  CfxBusinessKey() = delete;
  // Two key values given as text, by the key's data type: negative, zero or positive.
  // Integers and floats that do not convert count as 0; ktUnknown and ktCurrency have no
  // comparison and always give -1.
  static Integer Compare(TPmKeyDataType ADataType, const String& AKey1, const String& AKey2);
  // As Compare, with empty numbers and dates after all others; ktUnknown compares as text.
  static Integer CompareTakeIntoAccountKeyType(const String& AString1, const String& AString2, TPmKeyDataType k);
  // Appends the bytes of a key value that order as Compare orders the texts (unsigned bytes,
  // a shorter key that is the start of a longer one first), so a sort of many keys converts
  // or collates each one once. False, with nothing appended, for ktUnknown and ktCurrency.
  static bool AppendSortKey(TPmKeyDataType ADataType, const String& AKey, std::string& AOut);
};

// Number masks: "#" an optional digit, "0" a required one, "." the decimal point and ","
// in the integer part asks for thousands grouping.
String GetNumberDisplayFormat(Integer ASize, Integer AMaxDecimals, Integer AMinDecimals, bool AExtendDecimals);
String GetFloatDisplayFormat(Integer ASize, Integer APrecision);
// The mask from the units digit on; fewer maximal than minimal decimals fails an assertion.
String GetDecimalsDisplayFormat(Integer AMaxDecimals, Integer AMinDecimals, bool AExtendDecimals);

TAlignment FieldAlignmentToAlignment(TPmFieldAlignment AValue);
