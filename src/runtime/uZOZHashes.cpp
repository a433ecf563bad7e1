#include "runtime/uZOZHashes.h"

#include "runtime/iZOZStrings.h"

PM_CLASS_IMPL(TPmSLHash)
PM_CLASS_IMPL(TNRLHashedStringList)

namespace {
const Char* const kDuplicateString = u"String list does not allow duplicates";
constexpr Integer kInitialBuckets = 37;
}  // namespace

// --- TPmSLHash ---

TPmSLHash::TPmSLHash(TStringList* stringList, Cardinal size, bool caseSensitive)
    : fStringList(stringList), fCaseSensitive(caseSensitive) {
  PM_ASSERT(size <= 0x7FFFFFFFu);
  SetBucketSize(static_cast<Integer>(size));
}

TPmSLHash::~TPmSLHash() { FreeNodes(); }

void TPmSLHash::FreeNodes() {
  for (PPmSLHashItem& head : fBuckets) {
    while (head) {
      PPmSLHashItem next = head->Next;
      delete head;
      head = next;
    }
  }
}

uint32_t TPmSLHash::HashOf(const String& key) const {
  return BucketOf(fCaseSensitive ? key : ZOZString::AnsiUpperCase(key));
}

uint32_t TPmSLHash::BucketOf(const String& s) const {
  uint32_t h = 0;
  for (Char c : s) h = ((h << 2) | (h >> 30)) ^ static_cast<uint32_t>(c);
  return h % static_cast<uint32_t>(fBuckets.size());
}

PPmSLHashItem* TPmSLHash::FindNode(const String& key, Integer hint) const {
  if (fBuckets.empty()) return nullptr;
  const String cmpKey = fCaseSensitive ? key : ZOZString::AnsiUpperCase(key);
  auto* link = const_cast<PPmSLHashItem*>(&fBuckets[BucketOf(cmpKey)]);
  const Integer count = fStringList->Count();
  for (; *link; link = &(*link)->Next) {
    PPmSLHashItem node = *link;
    PM_ASSERT(node->Index < count);
    if (hint != -1 && node->Index != hint) continue;
    String s = fStringList->Strings(node->Index);
    // Case mapping keeps the length, so a length mismatch settles it.
    if (s.size() != cmpKey.size()) continue;
    if (fCaseSensitive ? s == cmpKey : ZOZString::AnsiUpperCase(s) == cmpKey) return link;
  }
  return nullptr;
}

void TPmSLHash::Add(Integer index) {
  if (fBuckets.empty()) return;
  PPmSLHashItem& head = fBuckets[HashOf(fStringList->Strings(index))];
  head = new TPmSLHashItem{index, head};
}

void TPmSLHash::Remove(Integer index) {
  PM_ASSERT(index < fStringList->Count());
  PPmSLHashItem* link = FindNode(fStringList->Strings(index), index);
  if (!link) return;
  PPmSLHashItem node = *link;
  *link = node->Next;
  delete node;
}

void TPmSLHash::Modify(Integer oldIndex, Integer newIndex) {
  PM_ASSERT(oldIndex < fStringList->Count());
  PPmSLHashItem* link = FindNode(fStringList->Strings(oldIndex), oldIndex);
  PM_ASSERT(link != nullptr);
  (*link)->Index = newIndex;
}

void TPmSLHash::Exchange(Integer index1, Integer index2) {
  PM_ASSERT(index1 < fStringList->Count());
  PM_ASSERT(index2 < fStringList->Count());
  PPmSLHashItem* link1 = FindNode(fStringList->Strings(index1), index1);
  PM_ASSERT(link1 != nullptr);
  PPmSLHashItem* link2 = FindNode(fStringList->Strings(index2), index2);
  PM_ASSERT(link2 != nullptr);
  std::swap((*link1)->Index, (*link2)->Index);
}

void TPmSLHash::Shift(Integer fromIndex, Integer delta) {
  if (fromIndex >= fStringList->Count()) return;  // appending or removing the last item
  for (PPmSLHashItem head : fBuckets)
    for (PPmSLHashItem node = head; node; node = node->Next)
      if (node->Index >= fromIndex) node->Index += delta;
}

Integer TPmSLHash::IndexOf(const String& key) const {
  PPmSLHashItem* link = FindNode(key, -1);
  return link ? (*link)->Index : -1;
}

void TPmSLHash::Clear() { FreeNodes(); }

void TPmSLHash::ResetHash() {
  Clear();
  for (Integer i = 0, n = fStringList->Count(); i < n; ++i) Add(i);
}

void TPmSLHash::Grow() {
  const Integer count = fStringList->Count();
  Integer size = count <= 100 ? 37 : count <= 1000 ? 151 : count <= 10000 ? 1031 : 2017;
  SetBucketSize(size);
}

void TPmSLHash::SetBucketSize(Integer value) {
  PM_ASSERT(value >= 0);
  if (value == BucketSize()) return;
  FreeNodes();
  fBuckets.assign(static_cast<size_t>(value), nullptr);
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
  InsertItem(result, s, obj);
  return result;
}

void TNRLHashedStringList::InsertItem(Integer index, const String& s, TObject* obj) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::InsertItem(index, s, obj);
  hash->Shift(index, 1);
  try {
    inherited::InsertItem(index, s, obj);
  } catch (...) {
    DropHash();
    throw;
  }
  hash->Add(index);
  hash->Grow();
}

void TNRLHashedStringList::Delete(Integer index) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::Delete(index);
  hash->Remove(index);
  hash->Shift(index + 1, -1);
  try {
    inherited::Delete(index);
  } catch (...) {
    DropHash();
    throw;
  }
}

void TNRLHashedStringList::Put(Integer index, const String& s) {
  TPmSLHash* hash = Hash();
  if (!hash) return inherited::Put(index, s);
  hash->Remove(index);
  try {
    inherited::Put(index, s);
  } catch (...) {
    DropHash();
    throw;
  }
  hash->Add(index);
}

void TNRLHashedStringList::Exchange(Integer index1, Integer index2) {
  if (TPmSLHash* hash = Hash()) {
    hash->Exchange(index1, index2);
    try {
      inherited::Exchange(index1, index2);
    } catch (...) {
      DropHash();
      throw;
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
  DropHash();
  inherited::CustomSort(compare);
}
