// Factories of the specialised collections; each hands out a new empty collection
// through its interface, with the first reference.
#pragma once

#include "runtime/uGenericsCustomCollections.h"

class CFxSpecializedCollectionsFactory {
 public:
  CFxSpecializedCollectionsFactory() = delete;
  static IPtr<IPmControlList> NewControlList();
  static IPtr<IPmIntegerStrings> NewIntegerStrings();
  static IPtr<IPmInterfaceStrings> NewInterfaceStrings();
  static IPtr<IPmNotifyEventList> NewNotifyEventList();
  static IPtr<IPmBookmarkList> NewBookmarkList();
  // Keys compared exactly once upper-cased; no comparer of its own, capacity 0.
  template <class T>
  static IPtr<IPmDictionary<String, T>> NewCaseInsensitiveDictionary() {
    return ::New<TPmCaseInsensitiveDictionary<T>>(nullptr, 0);
  }
};
