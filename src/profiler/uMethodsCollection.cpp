/*
 * Keeps method statistics in one append-only vector and refers to them elsewhere by position: a
 * hash multimap finds an entry, and a sorted map of keys files it under all threads and under its
 * own thread. Count, item access and sorting work on the list of the selected key alone, so
 * sorting reorders positions and leaves the vector, and thus the saved order, as it was. Loading
 * goes through the same add path as live entries and needs the owner, which disposal drops.
 */
#include "profiler/uMethodsCollection.h"

#include <algorithm>

#include "profiler/uMethodCallData.h"
#include "profiler/uProfilerFunc.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmMethodsCollection)

const String TPmMethodsCollection::kAllThreadKey = u"All thread";

namespace {

// Atomic because the hook is shared by all collections and may be replaced while one of them
// sorts.
std::atomic<TPmMethodsCollection::TSortCursorHook> gMethodsSortCursorHook{nullptr};

// The smallest method-statistics record: version, call data of version 1 with empty texts,
// calls, three times, an empty children list, children time and grouping.
constexpr Integer kMinMethodStatisticsRecord = 1 + 13 + 4 + 24 + 5 + 8 + 1;

// Compares instead of subtracting, since a difference of large or unsigned values could wrap and
// give the wrong sign.
template <class T>
Integer CompareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Zero calls give 0.0 rather than a NaN, which would compare equal to everything and break the
// ordering the sort relies on. A time of 19 over 2 calls gives 9.5.
double AverageTicks(const IPtr<IPmMethodStatistics>& s) {
  Integer calls = s->GetNumberOfCalls();
  return calls == 0 ? 0.0 : static_cast<double>(s->GetSpendTime()) / calls;
}

}  // namespace

void TPmMethodsCollection::SetSortCursorHook(TSortCursorHook AHook) { gMethodsSortCursorHook.store(AHook); }

TPmMethodsCollection::TPmMethodsCollection(const IPtr<IPmProfilerOutputExport>& AOwner, bool ACanDisposeMethods)
    : fOwner(AOwner), fCanDisposeMethods(ACanDisposeMethods) {
  // Creates the empty list at once, so that the initial selection, index 0, finds a list before
  // anything is added.
  fKeys[kAllThreadKey];
}

void TPmMethodsCollection::BeforeDestruction() {
  Dispose();
  inherited::BeforeDestruction();
}

TPmMethodsCollection::TPositions& TPmMethodsCollection::KeyList(const String& AKey) { return fKeys[AKey]; }

// The selection is an index into the map's key order, not a key. A new thread can shift it:
// "Thread_10" sorts before "Thread_9", so an index that meant the latter then means the former. An
// index out of range gives null, which callers treat as an empty list.
TPmMethodsCollection::TPositions* TPmMethodsCollection::SelectedList() {
  if (fSelectKeys < 0 || fSelectKeys >= static_cast<Integer>(fKeys.size())) return nullptr;
  return &std::next(fKeys.begin(), fSelectKeys)->second;
}

// The duplicate check runs before any container changes, so a rejected entry leaves the collection
// as it was. The item's own hash must equal the one its call data gives for its grouping, or
// FindByCallData will miss it. New positions go at the end of their lists; nothing is sorted again
// here.
void TPmMethodsCollection::Add(const IPtr<IPmMethodStatistics>& AItem) {
  PM_ASSERT(AItem);
  IPtr<IPmProfilerMathodCallData> callData = AItem->GetMethodCallData();
  const Cardinal hash = AItem->GetHash();
  // The same group twice is an error; a different group under the same hash is kept.
  if (FindByCallData(callData, AItem->GetGroupBy())) throw EStringListError(u"String list does not allow duplicates");
  const Integer position = static_cast<Integer>(fMethods.size());
  fMethods.push_back(AItem);
  fHashList.emplace(hash, position);
  KeyList(kAllThreadKey).push_back(position);
  KeyList(u"Thread_" + IntToStr(static_cast<Int64>(callData->GetThreadID()))).push_back(position);
}

// With several groups under one hash this returns just one of them; FindByCallData tells them
// apart.
IPtr<IPmMethodStatistics> TPmMethodsCollection::FindByHash(Cardinal AHash) {
  auto it = fHashList.find(AHash);
  return it == fHashList.end() ? nullptr : fMethods[static_cast<size_t>(it->second)];
}

// The hash only narrows the candidates; grouping and call data decide, so a collision cannot
// return a wrong entry.
IPtr<IPmMethodStatistics> TPmMethodsCollection::FindByCallData(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                                               TPmOutputGroupBy AGroupBy) {
  auto [first, last] = fHashList.equal_range(ACallData->GetHash(AGroupBy));
  for (auto it = first; it != last; ++it) {
    const IPtr<IPmMethodStatistics>& entry = fMethods[static_cast<size_t>(it->second)];
    if (entry->GetGroupBy() == AGroupBy &&
        TPmProfilerMathodCallData::SameGroup(entry->GetMethodCallData(), ACallData, AGroupBy))
      return entry;
  }
  return nullptr;
}

Integer TPmMethodsCollection::GetCount() {
  TPositions* list = SelectedList();
  return list ? static_cast<Integer>(list->size()) : 0;
}

IPtr<IPmMethodStatistics> TPmMethodsCollection::GetItem(Integer AIndex) {
  TPositions* list = SelectedList();
  if (!list || AIndex < 0 || AIndex >= static_cast<Integer>(list->size())) RaiseListIndexError(AIndex);
  return fMethods[static_cast<size_t>((*list)[static_cast<size_t>(AIndex)])];
}

// Choosing the current field again flips the order; another field starts ascending.
void TPmMethodsCollection::SetSortField(TPmSortField AField) {
  if (AField == fSortField) {
    fSortOrder = fSortOrder == soAscending ? soDescending : soAscending;
  } else {
    fSortOrder = soAscending;
    fSortField = AField;
  }
  Sort();
}

// The low byte holds the field and the high byte the order: 0x0103 means field 3, order 1. GetSort
// packs them the same way.
void TPmMethodsCollection::SetSort(Word AValue) {
  fSortField = static_cast<TPmSortField>(AValue & 0xFF);
  fSortOrder = static_cast<TPmSortOrder>(AValue >> 8);
  Sort();
}

Word TPmMethodsCollection::GetSort() { return static_cast<Word>((fSortOrder << 8) | fSortField); }

// Sorts the newly selected list, because earlier sorts touched only the list selected at that
// time.
void TPmMethodsCollection::SetSelectKeys(Integer AIndex) {
  fSelectKeys = AIndex;
  Sort();
}

// Each key carries the index that SetSelectKeys expects; it holds until a key is added.
IPtr<IPmStrings<Integer>> TPmMethodsCollection::GetKeys() {
  IPtr<IPmStrings<Integer>> keys = CFxCollectionsFactory<Integer>::NewStrings();
  Integer index = 0;
  for (const auto& [key, positions] : fKeys) keys->AddData(key, index++);
  return keys;
}

// Number fields are negated, so ascending puts the largest first: 30 calls against 20 compare as
// 1, become -1, and 30 leads. Descending flips that. An unknown field makes all entries equal.
Integer TPmMethodsCollection::Compare(Integer ALeft, Integer ARight) {
  const IPtr<IPmMethodStatistics>& l = fMethods[static_cast<size_t>(ALeft)];
  const IPtr<IPmMethodStatistics>& r = fMethods[static_cast<size_t>(ARight)];
  Integer result = 0;
  switch (fSortField) {
    case sfMethod:
      result = CompareText(l->GetDisplayMethod(), r->GetDisplayMethod());
      result = result < 0 ? -1 : (result > 0 ? 1 : 0);
      break;
    case sfWithChildren:
      result = -CompareValues(l->GetSpendTime(), r->GetSpendTime());
      break;
    case sfWithoutChildren:
      result = -CompareValues(l->GetSpendTimeWithoutChildren(), r->GetSpendTimeWithoutChildren());
      break;
    case sfNumberOfCalls:
      result = -CompareValues(l->GetNumberOfCalls(), r->GetNumberOfCalls());
      break;
    case sfMinCall:
      result = -CompareValues(l->GetMinCall(), r->GetMinCall());
      break;
    case sfMaxCall:
      result = -CompareValues(l->GetMaxCall(), r->GetMaxCall());
      break;
    case sfAvgCall:
      // By value: the text order would put 9.5 after 10.
      result = -CompareValues(AverageTicks(l), AverageTicks(r));
      break;
    case sfThread:
      result = -CompareValues(l->GetMethodCallData()->GetThreadID(), r->GetMethodCallData()->GetThreadID());
      break;
    default:
      return 0;
  }
  return fSortOrder == soDescending ? -result : result;
}

void TPmMethodsCollection::Sort() {
  TPositions* list = SelectedList();
  if (fSortField == sfUnknown || !list) return;
  // Read once, so the hook that was told true is also told false, even if it is replaced during
  // the sort or a comparison throws.
  TSortCursorHook hook = gMethodsSortCursorHook.load();
  if (hook) hook(true);
  TScopeExit atEnd([&] { if (hook) hook(false); });
  // Stable, so entries equal in this field keep the order of the previous sort.
  std::stable_sort(list->begin(), list->end(), [this](Integer a, Integer b) { return Compare(a, b) < 0; });
}

void TPmMethodsCollection::SaveToStream(TStream* AStream) {
  Byte version = kDataVersion;
  AStream->WriteBuffer(&version, 1);
  Integer n = static_cast<Integer>(fMethods.size());
  AStream->WriteBuffer(&n, sizeof n);
  for (const IPtr<IPmMethodStatistics>& entry : fMethods) AsIntf<IPmProfilerStream>(entry)->SaveToStream(AStream);
}

void TPmMethodsCollection::LoadNested(TStream* AStream, Integer ADepth) {
  CFxProfilerFunc::ReadDataVersion(AStream, kDataVersion);
  const Integer n = CFxProfilerFunc::ReadCount(AStream, kMinMethodStatisticsRecord);
  // Depth 0 is an output's list, 1 its entries' children; nothing lies deeper.
  if (n > 0 && ADepth >= 2) CFxProfilerFunc::RaiseInconsistent();
  IPtr<IPmProfilerOutputExportStatistics> owner = AsIntf<IPmProfilerOutputExportStatistics>(fOwner);
  PM_ASSERT(owner);
  for (Integer i = 0; i < n; ++i) {
    IPtr<IPmProfilerMathodCallData> callData(New<TPmProfilerMathodCallData>());
    IPtr<IPmMethodStatistics> entry = owner->NewMethodStatistics(callData, ogbAreaClassMethod);
    // The entry must be read before Add, which files it by the hash and thread of its call data.
    // If a later record fails, the entries already added stay.
    AsIntf<IPmProfilerNestedStream>(entry)->LoadNested(AStream, ADepth);
    Add(entry);
  }
}

void TPmMethodsCollection::Dispose() {
  std::vector<IPtr<IPmMethodStatistics>> methods;
  // Taken out first, so a repeated call finds no entries to dispose.
  methods.swap(fMethods);
  // Without this right the collection only drops its references and leaves the entries undisposed.
  if (fCanDisposeMethods) {
    for (const IPtr<IPmMethodStatistics>& entry : methods) {
      IPtr<IPmDisposable> disposable;
      if (Supports(entry, disposable)) disposable->Dispose();
    }
  }
  fSelectKeys = -1;
  fKeys.clear();
  fHashList.clear();
  fOwner = nullptr;
}
