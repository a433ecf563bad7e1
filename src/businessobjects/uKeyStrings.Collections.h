// The key-strings list over the platform string list: its key list (TPmKeys) searches and
// sorts by the comparison of the key data type; the values live in the parallel list of
// TPmStrings<T>.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/iBusinessFields.h"
#include "businessobjects/iKeyStrings.Collections.h"
#include "runtime/uGenericsCollections.h"
#include "runtime/uZOZStringList.h"

// The key list of a key-strings list. Its Sort does nothing: a list is put in order only by
// SortWithData, before its Sorted flag is set.
class TPmKeyStringsKeys : public TNRLStringList {
  PM_CLASS(TPmKeyStringsKeys, TNRLStringList)
 public:
  using TPmKeyCompareFunc = Integer (TPmKeyStringsKeys::*)(const String& S1, const String& S2) const;

  TPmKeyStringsKeys();

  TPmKeyDataType KeyDataType() const { return fKeyDataType; }
  // Stores the type and binds its comparison; ktUnknown and ktCurrency fail an assertion
  // after the type is stored, and the previous comparison stays bound.
  void SetKeyDataType(TPmKeyDataType AValue);
  TPmKeyCompareFunc KeyCompareFunc() const;
  Integer KeyCompare(const String& S1, const String& S2) const { return (this->*KeyCompareFunc())(S1, S2); }

  // Bisection by the key comparison; with duplicates accepted the first of equal keys.
  // The key at a position without a copy; unchecked.
  const String& KeyRef(Integer AIndex) const { return StringRef(AIndex); }
  bool Find(const String& S, Integer& Index) const override;
  bool FindEx(const String& S, Integer& Index, TPmSeekFlags AFlags) const;
  // Find's answer for a key that is there; Index is -1 for one that is not. A sorted list of
  // ordinal keys sought again and again keeps a hash of its keys' positions, built once the
  // seeks since the last change have read about as many keys as the build reads; any change
  // drops it.
  bool FindExact(const String& S, Integer& Index);
  bool ExactSeeksHashed() const { return !fHash.empty() && (!fHashHasEqualKeys || Duplicates() == dupAccept); }
  void Sort() override {}
  // Nothing when sorted already or shorter than two keys.
  void SortWithData(const IPtr<IPmKeyStringsDataComparer>& ADataComparer);

 private:
  Integer CompareLocale(const String& S1, const String& S2) const;
  Integer CompareOrdinal(const String& S1, const String& S2) const;
  Integer CompareInteger(const String& S1, const String& S2) const;
  Integer CompareFloat(const String& S1, const String& S2) const;
  bool PartialMatching(TPmSeekFlags AFlags) const;
  Integer CompareItems(Integer I, Integer J, IPmKeyStringsDataComparer* ADataComparer) const;
  bool HashSeeks();
  void BuildHash();
  void DropHash();

 protected:
  void Changing() override;
  void Changed() override;

 private:
  TPmKeyCompareFunc fKeyCompareFunc = nullptr;
  TPmKeyDataType fKeyDataType = ktUnknown;
  // Open addressing: a slot holds the hash's upper half and the position + 1 (0: empty).
  std::vector<uint64_t> fHash;
  bool fHashCaseSensitive = false;
  bool fHashHasEqualKeys = false;
  Integer fSeeksSinceChange = 0;
};

template <class T>
class TPmKeyStrings : public TPmStringsOf<T, IPmKeyStrings<T>> {
  PM_CLASS_INLINE(TPmKeyStrings, u"TPmKeyStrings<T>", TPmStringsOf<T, IPmKeyStrings<T>>)
 public:
  using TPmKeys = TPmKeyStringsKeys;

  static IPtr<IPmKeyStrings<T>> New() { return ::New<TPmKeyStrings<T>>(); }

  // Sorting sorts with GetDataComparer first; unsorting keeps the order.
  void SetSorted(bool AValue) override {
    if (AValue && !Keys()->Sorted()) Keys()->SortWithData(GetDataComparer());
    Keys()->SetSorted(AValue);
  }
  void Sort() override { Sort(GetDataComparer()); }
  void Sort(const IPtr<IPmKeyStringsDataComparer>& ADataComparer) override { Keys()->SortWithData(ADataComparer); }
  TPmKeyDataType GetKeyDataType() override { return Keys()->KeyDataType(); }
  void SetKeyDataType(TPmKeyDataType AValue) override { Keys()->SetKeyDataType(AValue); }
  Integer KeyCompare(const String& AKey1, const String& AKey2) override { return Keys()->KeyCompare(AKey1, AKey2); }
  bool FindEx(const String& S, Integer& Index, TPmSeekFlags AFlags) override {
    return Keys()->FindEx(S, Index, AFlags);
  }

 protected:
  TStringList* CreateItems() override { return ::New<TPmKeys>(); }
  // The comparer that orders equal keys while sorting; none here.
  virtual IPtr<IPmKeyStringsDataComparer> GetDataComparer() { return nullptr; }
  TPmKeys* Keys() const { return static_cast<TPmKeys*>(this->fItems); }
};
