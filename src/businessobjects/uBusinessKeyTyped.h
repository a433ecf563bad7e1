// Key texts compared under a field data type, and the mappings between field data types and
// key data types.
#pragma once

#include "backend/iBusinessFields.h"

class CfxBusinessKeyTyped {
 public:
  CfxBusinessKeyTyped() = delete;
  // Texts and GUIDs by the user's collation ignoring case; booleans with true before false;
  // the rest by value with empty numbers and dates last.
  static Integer Compare(TPmDataType ADataType, const String& AString1, const String& AString2);
  // -1 for no parameter; else its value as text against AString under its data type.
  static Integer CompareParameterWithString(const TPmParameter* AParam, const String& AString);
  static TPmKeyDataType KeyDataTypeFromDataType(TPmDataType DT);
  static TPmDataType DataTypeFromKeyDataType(TPmKeyDataType DT);
};
