// The key-strings list: a string list of keys compared by a key data type, with one value
// per key, sorted once with a comparer of the values that orders equal keys.
#pragma once

#include "backend/iBusinessFields.h"
#include "runtime/iGenericsCollections.h"
#include "runtime/uClasses.h"

// Compares the values stored at two positions of a key-strings list: -1, 0 or 1.
struct IPmKeyStringsDataComparer : IInterface {
  static constexpr TGUID IID = "{5C0D0074-75FE-4C03-99F2-FB37DDB5E359}"_guid;
  virtual Integer Compare(Integer AIndex1, Integer AIndex2) = 0;
};

template <class T>
struct IPmKeyStrings : IPmStrings<T> {
  static constexpr TGUID IID = "{D4577307-8C49-4BCE-9ED1-168988CCB6BF}"_guid;
  using IPmStrings<T>::Sort;
  using IPmStrings<T>::Find;
  virtual TPmKeyDataType GetKeyDataType() = 0;
  // ktUnknown and ktCurrency fail an assertion (the previous comparison stays).
  virtual void SetKeyDataType(TPmKeyDataType AValue) = 0;
  virtual Integer KeyCompare(const String& AKey1, const String& AKey2) = 0;
  // Sorts an unsorted list; equal keys by the comparer when duplicates are accepted.
  virtual void Sort(const IPtr<IPmKeyStringsDataComparer>& ADataComparer) = 0;
  // A seek of a sorted list: the first key equal to S (or, with sfPartial and a text key
  // type, beginning with it), or with sfApprox the first greater one; Index -1 when none.
  virtual bool FindEx(const String& S, Integer& Index, TPmSeekFlags AFlags) = 0;
};
