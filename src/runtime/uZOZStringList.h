// The platform's string list: the run-time library's TStringList with a binary search
// whose comparer the caller chooses.
#pragma once

#include "sys/system/Generics.h"
#include "sys/system/StringList.h"

// The string comparer under an identity of its own.
struct IComparerString : Generics::IComparer<String> {
  static constexpr TGUID IID = "{85182EDE-23E5-4F7F-BF32-FBF964248A15}"_guid;
};

class TNRLStringListBase : public TStringList {
  PM_CLASS(TNRLStringListBase, TStringList)
 public:
  using TStringList::TStringList;
};

class TNRLStringList : public TNRLStringListBase {
  PM_CLASS(TNRLStringList, TNRLStringListBase)
 public:
  using TNRLStringListBase::TNRLStringListBase;
  // Binary search of a list sorted in the comparer's order: true when an equal item is
  // found; index is that item (the first of equal items under dupAccept) or where s
  // belongs. What the comparer raises passes through.
  bool FindComparer(const String& s, Integer& index, const IPtr<IComparerString>& comparer) const;
};
