// The sparse cell storage under the string grid: a pointer array in sections, a counted list
// on it, and a string list with a text and an object per index.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "grids/GridStreamIO.h"
#include "grids/uVclGrids.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TSparsePointerArray)
PM_CLASS_IMPL(TSparseList)
PM_CLASS_IMPL(TStringSparseList)

// --- TSparsePointerArray ---

TSparsePointerArray::TSparsePointerArray(TSPAQuantum Quantum) {
  indexMask = Quantum == SPALarge ? 255 : 15;
  secShift = Quantum == SPALarge ? 8 : 4;
  FSectionSize = static_cast<uint16_t>(indexMask + 1);
}

TSparsePointerArray::~TSparsePointerArray() {
  for (Cardinal i = 0; i < slotsInDir; ++i) std::free(secDir[i]);
  std::free(secDir);
}

void* TSparsePointerArray::GetAt(Integer Index) {
  if (Index == cachedIndex && cachedIndex != -1) return cachedValue;
  const Cardinal u = static_cast<Cardinal>(Index);
  const Cardinal section = u >> secShift;
  void* result = nullptr;
  if (section < slotsInDir && secDir[section]) result = secDir[section][u & indexMask];
  cachedIndex = Index;
  cachedValue = result;
  return result;
}

void TSparsePointerArray::Reserve(Integer Index) {
  const Cardinal section = static_cast<Cardinal>(Index) >> secShift;
  if (section >= slotsInDir) {
    // A fresh zeroed directory: pages of a large one stay untouched until used.
    auto** dir = static_cast<void***>(std::calloc(section + 1, sizeof(void**)));
    if (!dir) throw EOutOfMemory();
    if (secDir) std::memcpy(dir, secDir, slotsInDir * sizeof(void**));
    std::free(secDir);
    secDir = dir;
    slotsInDir = section + 1;
  }
  if (!secDir[section]) {
    // Listed first, so that a failure leaves the directory and the list in step.
    auto at = std::lower_bound(fSections.begin(), fSections.end(), section);
    at = fSections.insert(at, section);
    secDir[section] = static_cast<void**>(std::calloc(FSectionSize, sizeof(void*)));
    if (!secDir[section]) {
      fSections.erase(at);
      throw EOutOfMemory();
    }
  }
}

void** TSparsePointerArray::MakeAt(Integer Index) {
  Reserve(Index);
  const Cardinal u = static_cast<Cardinal>(Index);
  if (Index > FHighBound) FHighBound = Index;
  cachedIndex = -1;
  return &secDir[u >> secShift][u & indexMask];
}

void TSparsePointerArray::PutAt(Integer Index, void* Item) {
  if (!Item && !GetAt(Index)) return;
  *MakeAt(Index) = Item;
  if (!Item) ResetHighBound();
}

Integer TSparsePointerArray::ForAll(const TSPAApply& ApplyFunction) {
  for (size_t k = 0; k < fSections.size(); ++k) {
    const Cardinal s = fSections[k];
    void** section = secDir[s];
    for (Integer i = 0; i < FSectionSize; ++i) {
      if (!section[i]) continue;
      if (const Integer r = ApplyFunction(static_cast<Integer>((s << secShift) + i), section[i])) return r;
    }
  }
  return 0;
}

void TSparsePointerArray::ResetHighBound() {
  // Down the sections from the old bound: the answer usually lies in the bound's own section.
  if (FHighBound < 0) return;
  const Cardinal top = static_cast<Cardinal>(FHighBound) >> secShift;
  for (auto it = std::upper_bound(fSections.begin(), fSections.end(), top); it != fSections.begin();) {
    const Cardinal s = *--it;
    void** section = secDir[s];
    const Integer last = s == top ? FHighBound & indexMask : FSectionSize - 1;
    for (Integer i = last; i >= 0; --i)
      if (section[i]) {
        FHighBound = static_cast<Integer>((Int64{s} << secShift) + i);
        return;
      }
  }
  FHighBound = -1;
}

void TSparsePointerArray::ShiftRange(Integer Lo, Integer Hi, Integer Delta) {
  if (Lo > Hi || Lo < 0 || Int64{Lo} + Delta < 0 || Int64{Hi} + Delta >= std::numeric_limits<Integer>::max())
    return;
  // Only the sections of the range that exist are walked: the cost is what they hold.
  std::vector<std::pair<Integer, void*>> moved;
  const Cardinal first = static_cast<Cardinal>(Lo) >> secShift, last = static_cast<Cardinal>(Hi) >> secShift;
  for (auto it = std::lower_bound(fSections.begin(), fSections.end(), first);
       it != fSections.end() && *it <= last; ++it) {
    const Cardinal s = *it;
    void** section = secDir[s];
    for (Integer i = 0; i < FSectionSize; ++i) {
      const Int64 index = (Int64{s} << secShift) + i;
      if (index < Lo || index > Hi || !section[i]) continue;
      moved.emplace_back(static_cast<Integer>(index), section[i]);
    }
  }
  // The room first, a section at a time: when it cannot be made, nothing has moved. From
  // here on nothing can fail.
  Cardinal reserved = std::numeric_limits<Cardinal>::max();
  for (const auto& [index, item] : moved) {
    const Cardinal s = static_cast<Cardinal>(index + Delta) >> secShift;
    if (s == reserved) continue;
    Reserve(index + Delta);
    reserved = s;
  }
  auto slot = [this](Integer index) -> void*& {
    const Cardinal u = static_cast<Cardinal>(index);
    return secDir[u >> secShift][u & indexMask];
  };
  for (const auto& [index, item] : moved) slot(index) = nullptr;
  for (const auto& [index, item] : moved) slot(index + Delta) = item;
  cachedIndex = -1;
  // The walk ran upwards: the last item moved is the highest.
  if (!moved.empty()) FHighBound = std::max(FHighBound, moved.back().first + Delta);
  ResetHighBound();
}

Integer TSparsePointerArray::SectionCount() const { return static_cast<Integer>(fSections.size()); }

// --- TSparseList ---

TSparseList::TSparseList(TSPAQuantum Quantum) : FList(New<TSparsePointerArray>(Quantum)), FQuantum(Quantum) {}

TSparseList::~TSparseList() { FreeAndNil(FList); }

void* TSparseList::Get(Integer Index) {
  if (Index < 0) RaiseListIndexError(Index);
  return FList->GetAt(Index);
}

void TSparseList::CheckIndex(Integer Index) {
  // The count (one past the last index) stays an Integer.
  if (Index < 0 || Index == std::numeric_limits<Integer>::max()) RaiseListIndexError(Index);
}

void TSparseList::Put(Integer Index, void* Item) {
  CheckIndex(Index);
  FList->PutAt(Index, Item);
  FCount = FList->HighBound() + 1;
}

void TSparseList::Insert(Integer Index, void* Item) {
  CheckIndex(Index);
  if (FCount == std::numeric_limits<Integer>::max()) RaiseListIndexError(Index);
  // The new item's room first: when it cannot be made, nothing has moved yet.
  if (Item) FList->Reserve(Index);
  FList->ShiftRange(Index, FCount - 1, 1);
  if (Index > FCount) FCount = Index;
  FList->PutAt(Index, Item);
  ++FCount;
}

void TSparseList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) return;
  void* item = FList->GetAt(Index);
  FList->PutAt(Index, nullptr);
  {
    // A shift that cannot make its room leaves the list as it was.
    TScopeExit back([&] { FList->PutAt(Index, item); });
    FList->ShiftRange(Index + 1, FCount - 1, -1);
    back.Dismiss();
  }
  --FCount;
}

void TSparseList::Exchange(Integer Index1, Integer Index2) {
  // Both indexes and the room for both items before anything is written: an exchange is done
  // whole or not at all (a far index may need a directory that cannot be had).
  CheckIndex(Index1);
  CheckIndex(Index2);
  void* a = FList->GetAt(Index1);
  void* b = FList->GetAt(Index2);
  if (b) FList->Reserve(Index1);
  if (a) FList->Reserve(Index2);
  FList->PutAt(Index1, b);
  FList->PutAt(Index2, a);
  FCount = FList->HighBound() + 1;
}

void TSparseList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  // Both checked first: a refused target must not lose the item.
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // A delete and an insert in one: only the entries between the two places move, by one.
  void* item = FList->GetAt(CurIndex);
  // The target's room first: a far target that cannot be made leaves the item in its place.
  if (item) FList->Reserve(NewIndex);
  const bool held = CurIndex < FCount;
  FList->PutAt(CurIndex, nullptr);
  {
    TScopeExit back([&] { FList->PutAt(CurIndex, item); });
    if (CurIndex < NewIndex)
      FList->ShiftRange(CurIndex + 1, NewIndex, -1);
    else
      FList->ShiftRange(NewIndex, CurIndex - 1, 1);
    back.Dismiss();
  }
  FList->PutAt(NewIndex, item);
  if (held) --FCount;
  if (NewIndex > FCount) FCount = NewIndex;
  ++FCount;
}

void TSparseList::Clear() {
  FreeAndNil(FList);
  FList = New<TSparsePointerArray>(FQuantum);
  FCount = 0;
}

// --- TStringSparseList ---

namespace {

struct TStrItem {
  TObject* FObject;
  String FString;
};

TStrItem* Item(TSparseList* list, Integer index) { return static_cast<TStrItem*>(list->Get(index)); }

}  // namespace

TStringSparseList::TStringSparseList(TSPAQuantum Quantum) : FList(New<TSparseList>(Quantum)) {}

TStringSparseList::~TStringSparseList() {
  FList->ForAll([](Integer, void* p) {
    delete static_cast<TStrItem*>(p);
    return 0;
  });
  FreeAndNil(FList);
}

void TStringSparseList::Changed() {
  if (OnChange) OnChange(this);
}

String TStringSparseList::Get(Integer Index) const {
  const TStrItem* p = Item(FList, Index);
  return p ? p->FString : String();
}

TObject* TStringSparseList::GetObject(Integer Index) const {
  const TStrItem* p = Item(FList, Index);
  return p ? p->FObject : nullptr;
}

void TStringSparseList::Put(Integer Index, const String& S) {
  TStrItem* old = Item(FList, Index);
  TObject* obj = old ? old->FObject : nullptr;
  // Held here until the list took it: a refused index leaves nothing behind.
  std::unique_ptr<TStrItem> item((!S.empty() || obj) ? new TStrItem{obj, S} : nullptr);
  FList->Put(Index, item.get());
  item.release();
  delete old;
  Changed();
}

void TStringSparseList::PutObject(Integer Index, TObject* AObject) {
  if (TStrItem* p = Item(FList, Index))
    p->FObject = AObject;
  else if (AObject) {
    auto item = std::make_unique<TStrItem>(TStrItem{AObject, String()});
    FList->Put(Index, item.get());
    item.release();
  }
  Changed();
}

void TStringSparseList::Insert(Integer Index, const String& S) {
  auto item = std::make_unique<TStrItem>(TStrItem{nullptr, S});
  FList->Insert(Index, item.get());
  item.release();
  Changed();
}

void TStringSparseList::Delete(Integer Index) {
  if (Index < 0 || Index >= FList->Count()) return;
  // Freed once the list let it go: a failed delete keeps a live entry.
  TStrItem* item = Item(FList, Index);
  FList->Delete(Index);
  delete item;
  Changed();
}

void TStringSparseList::Exchange(Integer Index1, Integer Index2) { FList->Exchange(Index1, Index2); }

void TStringSparseList::Clear() {
  FList->ForAll([](Integer, void* p) {
    delete static_cast<TStrItem*>(p);
    return 0;
  });
  FList->Clear();
  Changed();
}

void TStringSparseList::WriteData(TStream* Stream) {
  Integer count = 0;
  FList->ForAll([&](Integer, void*) {
    ++count;
    return 0;
  });
  WriteLE32(Stream, count);
  FList->ForAll([&](Integer index, void* p) {
    const String& s = static_cast<TStrItem*>(p)->FString;
    WriteLE32(Stream, index);
    WriteLE32(Stream, static_cast<Integer>(s.size()));
    for (Char c : s) {
      const uint8_t b[2] = {uint8_t(c), uint8_t(c >> 8)};
      Stream->WriteBuffer(b, 2);
    }
    return 0;
  });
}

void TStringSparseList::ReadData(TStream* Stream) {
  const Integer count = ReadLE32(Stream);
  // An entry takes at least eight bytes: a count the stream cannot hold is refused at once.
  if (count < 0 || Int64(count) * 8 > BytesLeft(Stream)) throw EReadError();
  std::vector<std::pair<Integer, String>> entries;
  entries.reserve(static_cast<size_t>(count));
  Integer last = -1;
  for (Integer n = 0; n < count; ++n) {
    const Integer index = ReadLE32(Stream);
    const Integer length = ReadLE32(Stream);
    // Our writer gives the entries in index order; anything else is not ours.
    if (index <= last || index >= kMaxGridItems || length < 0 ||
        Int64(length) * 2 > BytesLeft(Stream))
      throw EReadError();
    last = index;
    std::vector<uint8_t> bytes(static_cast<size_t>(length) * 2);
    if (length) Stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    String s(static_cast<size_t>(length), u'\0');
    for (Integer i = 0; i < length; ++i) s[i] = static_cast<Char>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    entries.emplace_back(index, std::move(s));
  }
  // Read whole and checked: now the list takes the entries.
  BeginUpdate();
  TScopeExit atEnd([&] { EndUpdate(); });
  for (auto& [index, text] : entries) Insert(index, text);
}
