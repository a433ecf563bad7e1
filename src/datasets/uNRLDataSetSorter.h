// The sort crates and the sorters that serve the data sets: the abstract sorter with the list
// of the order the data set was last sorted in, and the sorter that maps field names through
// a list of name pairs.
#pragma once

#include <vector>

#include "datasets/iNRLDataSetSort.h"
#include "runtime/uZOZObjects.h"

class TDataSet;
class TStrings;

class TNRLFldSortProps : public TImplements<TNRLInterfacedObject, INRLFldSortProps> {
  PM_CLASS(TNRLFldSortProps, TImplements<TNRLInterfacedObject, INRLFldSortProps>)
 public:
  TNRLFldSortProps(const String& AName, TNRLDatasetSorting ASortingType, const String& ATitle)
      : fName(AName), fSortingType(ASortingType), fTitle(ATitle) {}
  String GetName() override { return fName; }
  TNRLDatasetSorting GetSortingType() override { return fSortingType; }
  String GetTitle() override { return fTitle; }

 private:
  String fName;
  TNRLDatasetSorting fSortingType;
  String fTitle;
};

class TNRLFieldsSortCrate : public TImplements<TNRLInterfacedObject, INRLFieldsSortCrate> {
  PM_CLASS(TNRLFieldsSortCrate, TImplements<TNRLInterfacedObject, INRLFieldsSortCrate>)
 public:
  Integer GetCount() override { return static_cast<Integer>(fList.size()); }
  // EListError out of range.
  IPtr<INRLFldSortProps> GetItems(Integer AIndex) override;
  void Add(const String& AName, TNRLDatasetSorting ASortingType, const String& ATitle) override;

 private:
  std::vector<IPtr<INRLFldSortProps>> fList;
};

IPtr<INRLFieldsSortCrate> NewFieldsSortCrate();

class TNRLCustomDataSetSorter : public TImplements<TNRLInterfacedObject, INRLSorter> {
  PM_CLASS(TNRLCustomDataSetSorter, TImplements<TNRLInterfacedObject, INRLSorter>)
 public:
  // Copies of the crate items the data set was last sorted by.
  class TPmSortingItems : public TObject {
    PM_CLASS(TPmSortingItems, TObject)
   public:
    Integer Count() const { return static_cast<Integer>(fItems.size()); }
    IPtr<INRLFldSortProps> GetItems(Integer AIndex) const;
    void Refresh(const IPtr<INRLFieldsSortCrate>& ADataCrate);

   private:
    std::vector<IPtr<INRLFldSortProps>> fItems;
  };

  explicit TNRLCustomDataSetSorter(TDataSet* ADataSet);
  void BeforeDestruction() override;

  // INRLSort / INRLSorter
  // ENRLDataSetSorterException without a crate; an empty crate is False and changes nothing.
  bool SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override;
  bool SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) override;
  bool CanSortField(const String& AFieldName) override { return DoCanSortField(AFieldName); }
  Integer GetSortingItemsCount() override { return fSortingItems->Count(); }
  IPtr<INRLFldSortProps> GetSortingItems(Integer AIndex) override { return fSortingItems->GetItems(AIndex); }
  void ActualizeSortingInfo() override { DoActualizeSortingInfo(); }

  TDataSet* ServicedDataSet() const { return fServicedDataSet; }

 protected:
  virtual bool DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) = 0;
  virtual bool DoCanSortField(const String& AFieldName) = 0;
  virtual void DoActualizeSortingInfo() = 0;
  virtual void DoAfterSort() = 0;
  void UpdateSortingItems(const IPtr<INRLFieldsSortCrate>& ADataCrate) { fSortingItems->Refresh(ADataCrate); }

 private:
  TPmSortingItems* fSortingItems;
  TDataSet* fServicedDataSet;  // not owned: the data set holds the sorter
};

class TNRLCustomFieldListDataSetSorter : public TNRLCustomDataSetSorter {
  PM_CLASS(TNRLCustomFieldListDataSetSorter, TNRLCustomDataSetSorter)
 public:
  using TNRLCustomDataSetSorter::TNRLCustomDataSetSorter;

  // The name paired with AFieldName in the field list, else AFieldName itself.
  String MapFieldName(const String& AFieldName);
  // Every crate item's mapped name followed by ";".
  String MappedFieldNames(const IPtr<INRLFieldsSortCrate>& ADataCrate);

 protected:
  bool DoCanSortField(const String& AFieldName) override;
  void DoAfterSort() override {}
  // FieldName=OtherName pairs; may be nil.
  virtual TStrings* GetFieldList() = 0;
};

// Whether a data-set field and a key or order name denote the same column. The dynamic SQL
// layer installs its legacy naming rules at start-up; until then names must be equal
// (ignoring case).
using TPmSortFieldCompare = bool (*)(const String& AFieldName, const String& AKeyName);
void SetSortFieldCompareHook(TPmSortFieldCompare AHook);
bool SortFieldMatchesKey(const String& AFieldName, const String& AKeyName);
