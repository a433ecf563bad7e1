// The platform's memory data set: name mappings and hooks around the sort, required fields
// switched off for a load, the Unicode question of a field and moving the current row.
#pragma once

#include "controls/iDataSet.h"
#include "datasets/ZmMemDS.h"
#include "datasets/uNRLDataSetSorter.h"
#include "datasets/iMoveRecords.h"
#include "sys/system/StringList.h"

using TNALOnBeforeSortEvent =
    TMethodPtr<void(TObject* ASender, String& AFieldNames, bool& ACaseSensitive, bool& ADescending)>;
using TNALOnGetHasUnicodeDataEvent = TMethodPtr<void(TObject* ASender, const String& AFieldName, bool& AIsUnicode)>;

class TNALMemoryDataset : public TImplements<TZmMemoryData, IPmDatasetFields, IPmMoveRecord, INRLDataSetSort> {
  PM_CLASS(TNALMemoryDataset, TImplements<TZmMemoryData, IPmDatasetFields, IPmMoveRecord, INRLDataSetSort>)
 public:
  // Sorts on fields, all in the direction of the first crate item and ignoring case.
  class TNALSorter : public TNRLCustomFieldListDataSetSorter {
    PM_CLASS(TNALSorter, TNRLCustomFieldListDataSetSorter)
   public:
    explicit TNALSorter(TNALMemoryDataset* ADataSet) : TNRLCustomFieldListDataSetSorter(ADataSet), fData(ADataSet) {}

   protected:
    bool DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override;
    bool DoCanSortField(const String& AFieldName) override;
    void DoActualizeSortingInfo() override;
    void DoAfterSort() override;
    TStrings* GetFieldList() override { return fData->Mappings(); }

   private:
    TNALMemoryDataset* fData;  // the data set holds the sorter
  };

  explicit TNALMemoryDataset(TComponent* AComponent = nullptr);
  // The sorter comes from CreateSorter, which descendants may override.
  void AfterConstruction() override;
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
  // INRLDataSetSort, through the sorter.
  bool SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override { return fSorter->SortData(ADataCrate); }
  bool SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) override {
    return fSorter->SortByField(AFieldName, ASortingType);
  }
  bool CanSortField(const String& AFieldName) override { return fSorter->CanSortField(AFieldName); }
  Integer GetSortingItemsCount() override { return fSorter->GetSortingItemsCount(); }
  IPtr<INRLFldSortProps> GetSortingItems(Integer AIndex) override { return fSorter->GetSortingItems(AIndex); }
  TNotifyEvent GetOnAfterSort() override { return OnAfterSort; }
  void SetOnAfterSort(const TNotifyEvent& Value) override { OnAfterSort = Value; }
  // The inherited sort, then the sorting items follow the data set's sort fields.
  void SortOnFields(const String& FieldNames, bool CaseInsensitive, bool Descending) override;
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
  void DoAfterOpen() override;
  virtual IPtr<INRLSorter> CreateSorter();

 private:
  void MoveRecord(Integer ADistance);
  bool fDisableRequiredFields = false;
  TStringList* fMappings;
  IPtr<INRLSorter> fSorter;
};
