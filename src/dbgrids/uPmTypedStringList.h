// A string list that sorts its texts as business-key values of one key data type: the
// selection of the platform grid looks IDs up in it.
#pragma once

#include "backend/iBusinessFields.h"
#include "sys/system/StringList.h"

class TPmTypedStringList : public TStringList {
  PM_CLASS(TPmTypedStringList, TStringList)
 public:
  TPmTypedStringList() = default;
  void Sort() override;
  TPmKeyDataType DataType() const { return fDataType; }
  void SetDataType(TPmKeyDataType AValue) { fDataType = AValue; }
  // Binary search of the sorted list, comparing with the collation of the string sort (case
  // ignored); true with the index of a match.
  bool FindText(const String& AText, Integer& AIndex) const;
  // The text at AIndex, not copied.
  const String& KeyAt(Integer AIndex) const { return StringRef(AIndex); }

 private:
  TPmKeyDataType fDataType = ktString;
};
