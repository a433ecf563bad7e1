/*
 * Runs a sort request from a crate of field names to a recorded order. SortByField wraps one field
 * in a crate and joins SortData, which checks the crate, leaves the sorting to the descendant's
 * DoSortData and, when that succeeds, stores copies of the crate items before DoAfterSort runs.
 * The field-list sorter adds a translation of names, and the name comparison can be replaced for
 * the whole process by a hook.
 */
#include "datasets/uNRLDataSetSorter.h"

#include <atomic>

#include "runtime/iZOZStrings.h"
#include "sys/data/DataSet.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(ENRLDataSetSorterException)
PM_CLASS_IMPL(TNRLFldSortProps)
PM_CLASS_IMPL(TNRLFieldsSortCrate)
PM_CLASS_IMPL(TNRLCustomDataSetSorter)
PM_CLASS_IMPL(TNRLCustomDataSetSorter::TPmSortingItems)
PM_CLASS_IMPL(TNRLCustomFieldListDataSetSorter)

namespace {
const Char* const rsNoSortCrate = u"Nebyly předány informace potřebné k setřídění datasetu.";
std::atomic<TPmSortFieldCompare> gSortFieldCompare{nullptr};

IPtr<INRLFldSortProps> ItemAt(const std::vector<IPtr<INRLFldSortProps>>& AList, Integer AIndex) {
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= AList.size()) RaiseListIndexError(AIndex);
  return AList[static_cast<size_t>(AIndex)];
}
}  // namespace

void SetSortFieldCompareHook(TPmSortFieldCompare AHook) { gSortFieldCompare.store(AHook); }

bool SortFieldMatchesKey(const String& AFieldName, const String& AKeyName) {
  // One load serves both the test and the call, so a hook replaced in between cannot turn into a
  // null call. A hook also takes over the blank-name rule below.
  if (TPmSortFieldCompare hook = gSortFieldCompare.load()) return hook(AFieldName, AKeyName);
  // Two blank names would otherwise count as the same column.
  return !Trim(AFieldName).empty() && ZOZString::Same(AFieldName, AKeyName);
}

IPtr<INRLFldSortProps> TNRLFieldsSortCrate::GetItems(Integer AIndex) { return ItemAt(fList, AIndex); }

void TNRLFieldsSortCrate::Add(const String& AName, TNRLDatasetSorting ASortingType, const String& ATitle) {
  fList.emplace_back(New<TNRLFldSortProps>(AName, ASortingType, ATitle));
}

IPtr<INRLFieldsSortCrate> NewFieldsSortCrate() { return IPtr<INRLFieldsSortCrate>(New<TNRLFieldsSortCrate>()); }

IPtr<INRLFldSortProps> TNRLCustomDataSetSorter::TPmSortingItems::GetItems(Integer AIndex) const {
  return ItemAt(fItems, AIndex);
}

void TNRLCustomDataSetSorter::TPmSortingItems::Refresh(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  // Copies, so that a crate changed later does not change the order reported.
  std::vector<IPtr<INRLFldSortProps>> items;
  const Integer count = ADataCrate ? ADataCrate->GetCount() : 0;
  items.reserve(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    IPtr<INRLFldSortProps> item = ADataCrate->GetItems(i);
    items.emplace_back(New<TNRLFldSortProps>(item->GetName(), item->GetSortingType(), item->GetTitle()));
  }
  // Swapped in last, so an exception while copying leaves the former list whole. No crate gives an
  // empty list.
  fItems.swap(items);
}

TNRLCustomDataSetSorter::TNRLCustomDataSetSorter(TDataSet* ADataSet)
    : fSortingItems(New<TPmSortingItems>()), fServicedDataSet(ADataSet) {}

void TNRLCustomDataSetSorter::BeforeDestruction() {
  // Owned through a plain pointer, hence freed by hand; the item getters use it unchecked and must
  // not be called after this.
  FreeAndNil(fSortingItems);
  inherited::BeforeDestruction();
}

bool TNRLCustomDataSetSorter::SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  if (!ADataCrate) throw ENRLDataSetSorterException(rsNoSortCrate);
  if (ADataCrate->GetCount() == 0) return false;
  const bool result = DoSortData(ADataCrate);
  if (result) {
    UpdateSortingItems(ADataCrate);
    DoAfterSort();
  }
  return result;
}

bool TNRLCustomDataSetSorter::SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) {
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  crate->Add(AFieldName, ASortingType, String());
  return SortData(crate);
}

bool TNRLCustomFieldListDataSetSorter::DoCanSortField(const String& AFieldName) {
  // Without a list no name is sortable here, while MapFieldName then passes names through
  // unchanged.
  TStrings* list = GetFieldList();
  return list && list->IndexOfName(AFieldName) >= 0;
}

String TNRLCustomFieldListDataSetSorter::MapFieldName(const String& AFieldName) {
  if (TStrings* list = GetFieldList()) {
    const Integer i = list->IndexOfName(AFieldName);
    if (i >= 0) return list->ValueFromIndex(i);
  }
  return AFieldName;
}

String TNRLCustomFieldListDataSetSorter::MappedFieldNames(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  String result;
  // With the pair A=X, a crate of A and B gives "X;B;", the last separator included.
  for (Integer i = 0; i < ADataCrate->GetCount(); ++i) result += MapFieldName(ADataCrate->GetItems(i)->GetName()) + u";";
  return result;
}
