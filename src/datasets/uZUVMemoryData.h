// The platform's memory data set: name mappings and hooks around the sort, required fields
// switched off for a load, the Unicode question of a field and moving the current row.
#pragma once

#include "controls/iDataSet.h"
#include "datasets/ZmMemDS.h"
#include "datasets/iMoveRecords.h"
#include "sys/system/StringList.h"

using TNALOnBeforeSortEvent =
    TMethodPtr<void(TObject* ASender, String& AFieldNames, bool& ACaseSensitive, bool& ADescending)>;
using TNALOnGetHasUnicodeDataEvent = TMethodPtr<void(TObject* ASender, const String& AFieldName, bool& AIsUnicode)>;

class TNALMemoryDataset : public TImplements<TZmMemoryData, IPmDatasetFields, IPmMoveRecord> {
  PM_CLASS(TNALMemoryDataset, TImplements<TZmMemoryData, IPmDatasetFields, IPmMoveRecord>)
 public:
  explicit TNALMemoryDataset(TComponent* AComponent = nullptr);
  void BeforeDestruction() override;

  bool DisableRequiredFields() const { return fDisableRequiredFields; }
  void SetDisableRequiredFields(bool Value) { fDisableRequiredFields = Value; }
  // FieldName=Name pairs the sorter maps names through; the writer copies the list.
  TStrings* Mappings() const { return fMappings; }
  void SetMappings(TStrings* Value) { fMappings->Assign(Value); }
  Integer IndexFieldCount() const { return static_cast<Integer>(IndexList().size()); }
  bool DescendingSort() const { return DescendingSortFlag(); }
  String GetIndexField(Integer AIndex) const { return IndexList().at(static_cast<size_t>(AIndex))->FieldName(); }

  // IPmDatasetFields: True unless the handler says otherwise.
  bool GetHasUnicodeData(const String& AFieldName) override;
  // IPmMoveRecord: nothing while editing or at the end the row would leave.
  void MoveRecordUp() override;
  void MoveRecordDown() override;

  TNotifyEvent OnAfterSort;
  TNotifyEvent OnDatasetSorted;
  TNALOnBeforeSortEvent OnBeforeSort;
  TNALOnGetHasUnicodeDataEvent OnGetHasUnicodeData;

 protected:
  void DoBeforeSort(String& FieldNames, bool& CaseInsensitive, bool& Descending) override;
  void DoBeforeLoad() override;

 private:
  void MoveRecord(Integer ADistance);
  bool fDisableRequiredFields = false;
  TStringList* fMappings;
};
