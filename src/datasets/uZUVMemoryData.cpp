#include "datasets/uZUVMemoryData.h"

PM_CLASS_IMPL(TNALMemoryDataset)

TNALMemoryDataset::TNALMemoryDataset(TComponent* AComponent) : inherited(AComponent), fMappings(New<TStringList>()) {}

void TNALMemoryDataset::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(fMappings);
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
  for (TField* field : Fields()->List()) field->SetRequired(false);
}

void TNALMemoryDataset::MoveRecord(Integer ADistance) {
  if (State() == dsEdit || State() == dsInsert || RecordCount() == 0) return;
  const Integer recNo = RecNo();
  const Integer target = recNo + ADistance;
  if (target < 1 || target > RecordCount()) return;
  TBookmark mark = GetBookmark();
  ExchangeRecords(recNo - 1, target - 1);
  if (ADistance > 0) Next();
  else Prior();
  Resync(0);
  if (!mark.empty() && BookmarkValid(mark)) GotoBookmark(mark);
}

void TNALMemoryDataset::MoveRecordUp() { MoveRecord(-1); }

void TNALMemoryDataset::MoveRecordDown() { MoveRecord(1); }
