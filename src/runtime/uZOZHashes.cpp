/*
 * Finds strings of an unsorted list by hash instead of by scanning, and keeps the index in each
 * entry equal to the item's place in the list. A lookup turns the text into a folded key with two
 * hashes, one to choose the bucket and one to filter its entries. The list's overrides adjust the
 * hash around the inherited call: steps that look up an existing item come before it, because they
 * read the old text from the list, and adding an entry comes after it. When an inherited
 * insertion, deletion, replacement or exchange throws, the hash is dropped and rebuilt on next
 * use.
 */
#include "runtime/uZOZHashes.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <iterator>
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmSLHash)
PM_CLASS_IMPL(TNRLHashedStringList)

namespace {
const Char* const kDuplicateString = u"String list does not allow duplicates";
constexpr Integer kInitialBuckets = 37;
}  // namespace

// --- TPmSLHash ---

// The key folded as the list compares it: the text as it is, or upper-cased one code
// point for one as ZOZString::AnsiUpperCase does (ASCII without the library). Short keys
// stay on the stack; the lookup allocates nothing. A case-sensitive key points into the
// text it was made from.
struct TPmSLHash::TKey {
  const Char* Data = nullptr;
  size_t Size = 0;
  uint32_t BucketHash = 0;  // the list's own hash, which chooses the bucket
  uint32_t EntryHash = 0;   // compared before the key itself
  Char Small[64];
  String Large;

  // Data may point into Small, so a copied key would refer to the original's buffer; keys are
  // built in place and passed by reference.
  TKey(const String& s, bool caseSensitive) {
    Size = s.size();
    if (caseSensitive) {
      Data = s.data();
    } else {
      Char* out = Small;
      if (Size > std::size(Small)) {
        Large.resize(Size);
        out = Large.data();
      }
      UpperCase(s.data(), out, static_cast<int32_t>(Size));
      Data = out;
    }
    // For "ab" folded to "AB", h goes from 0x41 to 0x104 ^ 0x42 = 326, which with 37 buckets picks
    // bucket 326 % 37 = 30.
    uint32_t h = 0, e = 2166136261u;
    for (size_t i = 0; i < Size; ++i) {
      const uint32_t c = Data[i];
      h = ((h << 2) | (h >> 30)) ^ c;
      e = (e ^ c) * 16777619u;
    }
    BucketHash = h;
    EntryHash = e;
  }

  bool Equals(const String& s) const { return s.size() == Size && std::char_traits<Char>::compare(s.data(), Data, Size) == 0; }

  static void UpperCase(const Char* in, Char* out, int32_t n) {
    for (int32_t i = 0; i < n;) {
      const Char c = in[i];
      if (c < 0x80) {
        out[i++] = c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c;
        continue;
      }
      const int32_t start = i;
      UChar32 cp;
      // Moves i past one or two units; an unpaired surrogate comes back as itself and is copied
      // unchanged.
      U16_NEXT(in, i, n, cp);
      const UChar32 m = u_toupper(cp);
      // The capital must fill exactly as many units as its source, since Size is already fixed and
      // later positions line up with the input; otherwise the character stays as it was.
      if (m != cp && U16_LENGTH(m) == i - start) {
        int32_t k = start;
        U16_APPEND_UNSAFE(out, k, m);
      } else {
        std::copy(in + start, in + i, out + start);
      }
    }
  }
};

TPmSLHash::TPmSLHash(TStringList* stringList, Cardinal size, bool caseSensitive)
    : fStringList(stringList), fCaseSensitive(caseSensitive) {
  PM_ASSERT(size <= 0x7FFFFFFFu);
  SetBucketSize(static_cast<Integer>(size));
}

TPmSLHash::~TPmSLHash() = default;

void TPmSLHash::FreeNodes() {
  for (TBucket& b : fBuckets) b = TBucket();
}

TPmSLHash::TFound TPmSLHash::Find(const TKey& key, Integer hint) const {
  // Also keeps the modulo below from dividing by zero.
  if (fBuckets.empty()) return {nullptr, 0};
  auto& bucket = const_cast<TBucket&>(fBuckets[key.BucketHash % static_cast<uint32_t>(fBuckets.size())]);
  const Integer count = fStringList->Count();
  const TSlot* slots = bucket.Slots.data();
  for (size_t pos = bucket.Slots.size(); pos-- > 0;) {
    const TSlot& slot = slots[pos];
    // With equal strings at 2 and 5, a hint of 2 passes over the entry for 5; without a hint the
    // entry added last wins.
    if (slot.Hash != key.EntryHash || (hint != -1 && slot.Index != hint)) continue;
    PM_ASSERT(slot.Index < count);
    if (key.Equals(bucket.Keys[pos])) return {&bucket, pos};
  }
  return {nullptr, 0};
}

TPmSLHash::TFound TPmSLHash::FindItem(Integer index) const {
  PM_ASSERT(index < fStringList->Count());
  const String s = fStringList->Strings(index);  // a case-sensitive key points into it
  return Find(TKey(s, fCaseSensitive), index);
}

void TPmSLHash::Add(Integer index) {
  if (fBuckets.empty()) return;
  const String s = fStringList->Strings(index);
  TKey key(s, fCaseSensitive);
  TBucket& bucket = fBuckets[key.BucketHash % static_cast<uint32_t>(fBuckets.size())];
  bucket.Keys.emplace_back(key.Data, key.Size);
  {
    // Keys and Slots share positions, so a failed push has to take the key out again.
    TScopeExit undo([&] { bucket.Keys.pop_back(); });
    bucket.Slots.push_back({key.EntryHash, index});
    undo.Dismiss();
  }
}

void TPmSLHash::Remove(Integer index) {
  TFound f = FindItem(index);
  if (!f.Bucket) return;
  f.Bucket->Slots.erase(f.Bucket->Slots.begin() + static_cast<ptrdiff_t>(f.Pos));
  f.Bucket->Keys.erase(f.Bucket->Keys.begin() + static_cast<ptrdiff_t>(f.Pos));
}

void TPmSLHash::Modify(Integer oldIndex, Integer newIndex) {
  // Found through the text the list holds at oldIndex; the key is unchanged, so the entry stays in
  // its bucket.
  TFound f = FindItem(oldIndex);
  PM_ASSERT(f.Bucket != nullptr);
  f.Bucket->Slots[f.Pos].Index = newIndex;
}

void TPmSLHash::Exchange(Integer index1, Integer index2) {
  PM_ASSERT(index1 < fStringList->Count());
  PM_ASSERT(index2 < fStringList->Count());
  TFound f1 = FindItem(index1);
  PM_ASSERT(f1.Bucket != nullptr);
  // Both entries are located before either index changes, because the search matches on the stored
  // index.
  TFound f2 = FindItem(index2);
  PM_ASSERT(f2.Bucket != nullptr);
  std::swap(f1.Bucket->Slots[f1.Pos].Index, f2.Bucket->Slots[f2.Pos].Index);
}

void TPmSLHash::Shift(Integer fromIndex, Integer delta) {
  if (fromIndex >= fStringList->Count()) return;  // appending or removing the last item
  // Inserting at 2 in a list of 4 turns indexes 2 and 3 into 3 and 4; deleting item 1 passes 2 and
  // -1, so they become 1 and 2.
  for (TBucket& b : fBuckets)
    for (TSlot& slot : b.Slots)
      if (slot.Index >= fromIndex) slot.Index += delta;
}

Integer TPmSLHash::IndexOf(const String& key) const {
  TFound f = Find(TKey(key, fCaseSensitive), -1);
  return f.Bucket ? f.Bucket->Slots[f.Pos].Index : -1;
}

void TPmSLHash::Clear() { FreeNodes(); }

void TPmSLHash::ResetHash() {
  Clear();
  for (Integer i = 0, n = fStringList->Count(); i < n; ++i) Add(i);
}

void TPmSLHash::Grow() {
  const Integer count = fStringList->Count();
  // The 101st item takes the table from 37 to 151 buckets. Within a band SetBucketSize returns at
  // once, so calling this after each insertion rarely rebuilds anything.
  Integer size = count <= 100 ? 37 : count <= 1000 ? 151 : count <= 10000 ? 1031 : 2017;
  SetBucketSize(size);
}

void TPmSLHash::SetBucketSize(Integer value) {
  PM_ASSERT(value >= 0);
  if (value == BucketSize()) return;
  // Entries were placed by the old bucket count, so they are discarded and placed anew from the
  // list.
  fBuckets.clear();
  fBuckets.resize(static_cast<size_t>(value));
  ResetHash();
}

void TPmSLHash::SetCaseSensitive(bool value) {
  if (value == fCaseSensitive) return;
  fCaseSensitive = value;
  ResetHash();
}

// --- TNRLHashedStringList ---

TNRLHashedStringList::~TNRLHashedStringList() { DropHash(); }

void TNRLHashedStringList::DropHash() const { FreeAndNil(fHash); }

// Building reads the list as it stands, so the overrides ask for the hash before they change
// anything. Even a const lookup can create or rebuild it.
TPmSLHash* TNRLHashedStringList::Hash() const {
  if (Sorted()) {
    DropHash();
    return nullptr;
  }
  auto* self = const_cast<TNRLHashedStringList*>(this);
  if (!fHash)
    fHash = New<TPmSLHash>(self, kInitialBuckets, CaseSensitive());
  else if (fHash->CaseSensitive() != CaseSensitive())
    fHash->SetCaseSensitive(CaseSensitive());
  return fHash;
}

Integer TNRLHashedStringList::AddObject(const String& s, TObject* obj) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::AddObject(s, obj);
  const Integer result = Count();
  if (Duplicates() != dupAccept) {
    Integer existing = hash->IndexOf(s);
    if (existing >= 0) {
      if (Duplicates() == dupIgnore) return existing;
      Error(kDuplicateString, 0);
    }
  }
  // Goes through the override below, which also makes the hash entry.
  InsertItem(result, s, obj);
  return result;
}

void TNRLHashedStringList::InsertItem(Integer index, const String& s, TObject* obj) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::InsertItem(index, s, obj);
  // Shift compares with the count before the insertion, so appending renumbers nothing.
  hash->Shift(index, 1);
  {
    TScopeExit undo([&] { DropHash(); });
    inherited::InsertItem(index, s, obj);
    undo.Dismiss();
  }
  hash->Add(index);
  hash->Grow();
}

void TNRLHashedStringList::Delete(Integer index) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::Delete(index);
  // Removed before the shift, so the dying entry never shares an index with the one moved down
  // onto it.
  hash->Remove(index);
  hash->Shift(index + 1, -1);
  {
    TScopeExit undo([&] { DropHash(); });
    inherited::Delete(index);
    undo.Dismiss();
  }
}

void TNRLHashedStringList::Put(Integer index, const String& s) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::Put(index, s);
  // The position stays the same, so only this item's entry is replaced and no other is renumbered.
  hash->Remove(index);
  {
    TScopeExit undo([&] { DropHash(); });
    inherited::Put(index, s);
    undo.Dismiss();
  }
  hash->Add(index);
}

void TNRLHashedStringList::Exchange(Integer index1, Integer index2) {
  if (TPmSLHash* hash = Hash()) {
    hash->Exchange(index1, index2);
    {
      TScopeExit undo([&] { DropHash(); });
      inherited::Exchange(index1, index2);
      undo.Dismiss();
    }
    return;
  }
  inherited::Exchange(index1, index2);
}

Integer TNRLHashedStringList::IndexOf(const String& s) const {
  if (TPmSLHash* hash = Hash()) return hash->IndexOf(s);
  return inherited::IndexOf(s);
}

void TNRLHashedStringList::Clear() {
  if (TPmSLHash* hash = Hash()) hash->Clear();
  inherited::Clear();
}

void TNRLHashedStringList::CustomSort(TStringListSortCompare compare) {
  // Sorting can move any item, so the hash is rebuilt on next use rather than tracking the moves.
  DropHash();
  inherited::CustomSort(compare);
}
