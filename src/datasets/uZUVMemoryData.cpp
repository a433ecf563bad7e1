/*
 * Routes sort requests through a sorter object and reads the result back. SortData on the sorter
 * maps the crate's names and calls SortOnFields, which sorts and then has the sorter rebuild its
 * items from the data set's sort fields; after that the base sorter stores the crate's items over
 * them. SortOnFields called directly takes the same path without the crate, so the reported order
 * follows either way.
 */
#include "datasets/uZUVMemoryData.h"

PM_CLASS_IMPL(TNALMemoryDataset)
PM_CLASS_IMPL(TNALMemoryDataset::TNALSorter)

TNALMemoryDataset::TNALMemoryDataset(TComponent* AComponent) : inherited(AComponent), fMappings(New<TStringList>()) {}

void TNALMemoryDataset::AfterConstruction() {
  inherited::AfterConstruction();
  // CreateSorter is virtual; called from the constructor it would miss a descendant's override.
  fSorter = CreateSorter();
}

void TNALMemoryDataset::BeforeDestruction() {
  inherited::BeforeDestruction();
  // The sorter goes before the mappings it reads.
  fSorter = nullptr;
  FreeAndNil(fMappings);
}

IPtr<INRLSorter> TNALMemoryDataset::CreateSorter() { return IPtr<INRLSorter>(New<TNALSorter>(this)); }

void TNALMemoryDataset::DoAfterOpen() {
  inherited::DoAfterOpen();
  fSorter->ActualizeSortingInfo();
}

void TNALMemoryDataset::SortOnFields(const String& FieldNames, bool CaseInsensitive, bool Descending) {
  inherited::SortOnFields(FieldNames, CaseInsensitive, Descending);
  fSorter->ActualizeSortingInfo();
}

bool TNALMemoryDataset::TNALSorter::DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  // GetItems(0) is within range because SortData turns an empty crate away first.
  fData->SortOnFields(MappedFieldNames(ADataCrate), true, ADataCrate->GetItems(0)->GetSortingType() == dssDescending);
  // Sent before the crate's items are recorded; OnAfterSort follows once they are.
  if (fData->OnDatasetSorted) fData->OnDatasetSorted(this);
  return true;
}

bool TNALMemoryDataset::TNALSorter::DoCanSortField(const String& AFieldName) {
  // A name the data set does not know is not sortable, rather than an error of the question.
  return inherited::DoCanSortField(AFieldName) || (fData->FindField(AFieldName) && fData->IsSortableField(AFieldName));
}

void TNALMemoryDataset::TNALSorter::DoActualizeSortingInfo() {
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  const TNRLDatasetSorting direction = fData->DescendingSort() ? dssDescending : dssAscending;
  for (Integer i = 0; i < fData->IndexFieldCount(); ++i) crate->Add(fData->GetIndexField(i), direction, String());
  UpdateSortingItems(crate);
}

void TNALMemoryDataset::TNALSorter::DoAfterSort() {
  if (fData->OnAfterSort) fData->OnAfterSort(fData);
}

bool TNALMemoryDataset::GetHasUnicodeData(const String& AFieldName) {
  bool isUnicode = true;
  if (OnGetHasUnicodeData) OnGetHasUnicodeData(this, AFieldName, isUnicode);
  return isUnicode;
}

void TNALMemoryDataset::DoBeforeSort(String& FieldNames, bool& CaseInsensitive, bool& Descending) {
  if (OnBeforeSort) OnBeforeSort(this, FieldNames, CaseInsensitive, Descending);
}

void TNALMemoryDataset::DoBeforeLoad() {
  inherited::DoBeforeLoad();
  if (!fDisableRequiredFields) return;
  // Clears the flag on the field objects themselves; nothing here sets it back.
  for (TField* field : Fields()->List()) field->SetRequired(false);
}

void TNALMemoryDataset::MoveRecord(Integer ADistance) {
  if (State() == dsEdit || State() == dsInsert || RecordCount() == 0) return;
  const Integer recNo = RecNo();
  const Integer target = recNo + ADistance;
  // Row numbers start at 1: in a set of 5, moving row 5 down gives target 6 and is dropped.
  if (target < 1 || target > RecordCount()) return;
  TBookmark mark = GetBookmark();
  // ExchangeRecords takes positions from 0, so moving row 3 down swaps 2 and 3.
  ExchangeRecords(recNo - 1, target - 1);
  if (ADistance > 0) Next();
  else Prior();
  Resync(0);
  if (!mark.empty() && BookmarkValid(mark)) GotoBookmark(mark);
}

void TNALMemoryDataset::MoveRecordUp() { MoveRecord(-1); }

void TNALMemoryDataset::MoveRecordDown() { MoveRecord(1); }
