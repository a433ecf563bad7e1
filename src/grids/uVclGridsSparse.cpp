// The sparse cell storage under the string grid: a pointer array in sections, a counted list
// on it, and a string list with a text and an object per index.
#include <cstdlib>
#include <cstring>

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

void** TSparsePointerArray::MakeAt(Integer Index) {
  const Cardinal u = static_cast<Cardinal>(Index);
  const Cardinal section = u >> secShift;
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
    secDir[section] = static_cast<void**>(std::calloc(FSectionSize, sizeof(void*)));
    if (!secDir[section]) throw EOutOfMemory();
  }
  if (Index > FHighBound) FHighBound = Index;
  cachedIndex = -1;
  return &secDir[section][u & indexMask];
}

void TSparsePointerArray::PutAt(Integer Index, void* Item) {
  if (!Item && !GetAt(Index)) return;
  *MakeAt(Index) = Item;
  if (!Item) ResetHighBound();
}

Integer TSparsePointerArray::ForAll(const TSPAApply& ApplyFunction) {
  for (Cardinal s = 0; s < slotsInDir; ++s) {
    void** section = secDir[s];
    if (!section) continue;
    for (Integer i = 0; i < FSectionSize; ++i) {
      if (!section[i]) continue;
      if (const Integer r = ApplyFunction(static_cast<Integer>((s << secShift) + i), section[i])) return r;
    }
  }
  return 0;
}

void TSparsePointerArray::ResetHighBound() {
  Integer high = -1;
  for (Cardinal s = 0; s < slotsInDir; ++s) {
    const Int64 base = Int64(s) << secShift;
    if (base > FHighBound) break;
    if (void** section = secDir[s])
      for (Integer i = 0; i < FSectionSize && base + i <= FHighBound; ++i)
        if (section[i]) high = static_cast<Integer>(base + i);
  }
  FHighBound = high;
}

Integer TSparsePointerArray::SectionCount() const {
  Integer n = 0;
  for (Cardinal s = 0; s < slotsInDir; ++s) n += secDir[s] ? 1 : 0;
  return n;
}

// --- TSparseList ---

TSparseList::TSparseList(TSPAQuantum Quantum) : FList(New<TSparsePointerArray>(Quantum)), FQuantum(Quantum) {}

TSparseList::~TSparseList() { FreeAndNil(FList); }

void* TSparseList::Get(Integer Index) {
  if (Index < 0) RaiseListIndexError(Index);
  return FList->GetAt(Index);
}

void TSparseList::Put(Integer Index, void* Item) {
  if (Index < 0) RaiseListIndexError(Index);
  FList->PutAt(Index, Item);
  FCount = FList->HighBound() + 1;
}

void TSparseList::Insert(Integer Index, void* Item) {
  if (Index < 0) RaiseListIndexError(Index);
  for (Integer i = FCount - 1; i >= Index; --i) FList->PutAt(i + 1, FList->GetAt(i));
  if (Index > FCount) FCount = Index;
  FList->PutAt(Index, Item);
  ++FCount;
}

void TSparseList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) return;
  for (Integer i = Index; i < FCount - 1; ++i) FList->PutAt(i, FList->GetAt(i + 1));
  FList->PutAt(FCount - 1, nullptr);
  --FCount;
}

void TSparseList::Exchange(Integer Index1, Integer Index2) {
  void* a = Get(Index1);
  void* b = Get(Index2);
  Put(Index1, b);
  Put(Index2, a);
}

void TSparseList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  void* item = Get(CurIndex);
  Delete(CurIndex);
  Insert(NewIndex, item);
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
  FList->Put(Index, (!S.empty() || obj) ? new TStrItem{obj, S} : nullptr);
  delete old;
  Changed();
}

void TStringSparseList::PutObject(Integer Index, TObject* AObject) {
  if (TStrItem* p = Item(FList, Index))
    p->FObject = AObject;
  else if (AObject)
    FList->Put(Index, new TStrItem{AObject, String()});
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
  delete Item(FList, Index);
  FList->Delete(Index);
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

namespace {

// The highest index a stream may name: as many as a grid has columns or rows.
constexpr Integer kMaxStreamedIndex = 134217724;

}  // namespace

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
    if (index <= last || index > kMaxStreamedIndex || length < 0 ||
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
