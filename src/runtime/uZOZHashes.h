// A separate-chaining hash of the strings of a string list, and the string list that
// keeps one in step with its items while it is unsorted, so that IndexOf and the
// duplicate check of AddObject do not scan the list.
#pragma once

#include <vector>

#include "runtime/uZOZStringList.h"

// Maps a string of the list to the index of its item: every item has one entry, in the
// bucket of its string's hash. An entry keeps its key as compared (upper-cased when the
// hash ignores case) and a hash of it, so a lookup folds the key once, compares hashes and
// reads no string of the list. A bucket keeps its entries newest last, the hashes and
// indexes apart from the keys, so a long chain is a short run of memory.
// The hash never changes the list; its owner calls these operations around its own
// changes. Indexes at or above the list's count are programming errors (assertions).
class TPmSLHash : public TObject {
  PM_CLASS(TPmSLHash, TObject)
 public:
  // Indexes every item already in the list (none while size is 0).
  TPmSLHash(TStringList* stringList, Cardinal size, bool caseSensitive = false);
  ~TPmSLHash() override;

  void Add(Integer index);
  void Remove(Integer index);  // nothing when the item has no entry
  void Modify(Integer oldIndex, Integer newIndex);
  void Exchange(Integer index1, Integer index2);
  // Every entry whose index is at least fromIndex moves by delta: the renumbering behind
  // an insertion or a deletion (called before the list changes), in one pass over the
  // entries instead of a lookup per item.
  void Shift(Integer fromIndex, Integer delta);
  // The index of an item equal to key, or -1.
  Integer IndexOf(const String& key) const;
  void Clear();  // the bucket count stays
  void ResetHash();
  // The bucket count for the list's count: 37, 151, 1031 or 2017.
  void Grow();

  Integer BucketSize() const { return static_cast<Integer>(fBuckets.size()); }
  void SetBucketSize(Integer value);
  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool value);

  // A key as the hash compares it, with its bucket hash and its entry hash.
  struct TKey;

 private:
  struct TSlot {
    uint32_t Hash;
    Integer Index;
  };
  struct TBucket {
    std::vector<TSlot> Slots;  // newest last
    std::vector<String> Keys;  // in step with Slots
  };
  struct TFound {
    TBucket* Bucket;
    size_t Pos;
  };
  // The entry of key (with the index hint unless -1), newest first; Bucket null when none.
  TFound Find(const TKey& key, Integer hint) const;
  TFound FindItem(Integer index) const;
  void FreeNodes();

  TStringList* fStringList;
  std::vector<TBucket> fBuckets;
  bool fCaseSensitive = false;
};

// Sorted, it keeps no hash and behaves as the plain list. Unsorted, the hash is made on
// the first operation that needs it and kept in step by the overrides.
class TNRLHashedStringList : public TNRLStringList {
  PM_CLASS(TNRLHashedStringList, TNRLStringList)
 public:
  using TNRLStringList::TNRLStringList;
  ~TNRLHashedStringList() override;

  // An ignored duplicate answers the index of the item already there.
  Integer AddObject(const String& s, TObject* obj) override;
  void Clear() override;
  void Delete(Integer index) override;
  void Exchange(Integer index1, Integer index2) override;
  Integer IndexOf(const String& s) const override;
  void CustomSort(TStringListSortCompare compare) override;

  // The hash as it stands, without making one; null while there is none.
  const TPmSLHash* CurrentHash() const { return fHash; }

 protected:
  void Put(Integer index, const String& s) override;
  void InsertItem(Integer index, const String& s, TObject* obj) override;

 private:
  // The hash for an operation of the unsorted list, made or brought to the list's case
  // sensitivity first; null (and freed) while the list is sorted.
  TPmSLHash* Hash() const;
  // After a failed change the hash may be out of step: it is made again on next use.
  void DropHash() const;

  mutable TPmSLHash* fHash = nullptr;
};
