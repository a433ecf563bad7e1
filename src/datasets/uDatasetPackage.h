// The package data sets: object data sets over a data package of monikers, one record per
// package entry (cookie), sorted by business keys through the package's key indexes. The compact
// data set owns its package and takes its keys from a list of key names.
#pragma once

#include "businessobjects/uDataPkg.h"
#include "datasets/iRollFilters.h"
#include "datasets/uDatasetObject.h"

class TPmPackageDataSet;

using TPmCanAddIndexEvent = TMethodPtr<bool()>;

struct IPmPackageDatasetInternals : IInterface {
  static constexpr TGUID IID = "{FC448180-0E3B-42DF-8BA6-9DACF6571424}"_guid;
  virtual TPmMonikerPackage* GetPackage() = 0;
  virtual void SetPackage(TPmMonikerPackage* AValue) = 0;
  virtual bool GetAutoFill() = 0;
  virtual void SetAutoFill(bool AValue) = 0;
  virtual Integer GetBufferCount() = 0;
};

// The collection of the package data sets; its progress goes to the package's wait window.
class TPmPackageDataCollection : public TPmCustPackageDataCollection {
  PM_CLASS(TPmPackageDataCollection, TPmCustPackageDataCollection)
 public:
  using TPmCustPackageDataCollection::TPmCustPackageDataCollection;
  TPmMonikerPackage* Package() { return dynamic_cast<TPmMonikerPackage*>(GetDataPointer()); }
  TPmDataItem* CreateDataItem() override { return New<TPmMonikerPackageData>(); }
  void ProgressStart(const String& AText) override;
  void ProgressChangeText(const String& AText) override;
  void ProgressStop() override;
};

class TPmPackageDataSet : public TImplements<TPmCustomObjectDataSet, IPmPackageDatasetInternals, INRLDataSetSort> {
  PM_CLASS(TPmPackageDataSet, TImplements<TPmCustomObjectDataSet, IPmPackageDatasetInternals, INRLDataSetSort>)
 public:
  // Sorts by the package's key indexes; a key the package lacks is added on request.
  class TPmSorter : public TPmCustomDatasetKeysSorter {
    PM_CLASS(TPmSorter, TPmCustomDatasetKeysSorter)
   public:
    explicit TPmSorter(TPmPackageDataSet* ADataSet) : TPmCustomDatasetKeysSorter(ADataSet), fDataSet(ADataSet) {}

   protected:
    bool DoCanSortField(const String& AFieldName) override { return HasKeyForField(AFieldName); }
    void DoAfterSort() override;
    bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) override { return !Desc.Has(kfInternal); }
    bool TryAddKey(const String& KeyName, bool Descending, Integer& Index) override;

   private:
    TPmPackageDataSet* fDataSet;  // the data set holds the sorter
  };

  explicit TPmPackageDataSet(TComponent* AOwner = nullptr);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool AutoFill() const { return fAutoFill; }
  void SetAutoFill(bool AValue) override { fAutoFill = AValue; }
  // "Package doesn't set." without one.
  TPmMonikerPackage* Package();
  // Inactive only.
  void SetPackage(TPmMonikerPackage* AValue) override;
  TPmPackageDataCollection* PackageCollection() const { return fCollection; }
  const IPtr<IPmRollFilters>& RollFilters() const { return fRollFilters; }
  // Once only: the filters take the data set's OnGetObjectSpace.
  void SetRollFilters(const IPtr<IPmRollFilters>& AValue);

  TGUID GetBusinessObjectCLSID() override { return Package()->BusinessObjectCLSID; }
  void SetBusinessObjectCLSID(const String& Value) override;
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return Package()->KeysDefinition(); }
  void SetKeysDefinition(const IPtr<IPmKeysDefinition>& Value) override;
  void UpdateKeysDefinitions();
  void SetOnGetObjectSpace(const TPmOnGetObjectSpaceEvent& Value) override;

  bool SeekID(const String& AID) override;
  // A new row for the cookie; its index.
  Integer AddCookie(Integer ACookie);
  // The first row of the cookie leaves (freed).
  void DeleteCookie(Integer ACookie);

  // IPmPackageDatasetInternals
  TPmMonikerPackage* GetPackage() override { return Package(); }
  bool GetAutoFill() override { return fAutoFill; }
  Integer GetBufferCount() override { return BufferCount(); }

  // INRLDataSetSort
  bool SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override { return fSorter->SortData(ADataCrate); }
  bool SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) override {
    return fSorter->SortByField(AFieldName, ASortingType);
  }
  bool CanSortField(const String& AFieldName) override;
  Integer GetSortingItemsCount() override { return fSorter->GetSortingItemsCount(); }
  IPtr<INRLFldSortProps> GetSortingItems(Integer AIndex) override { return fSorter->GetSortingItems(AIndex); }
  TNotifyEvent GetOnAfterSort() override { return OnAfterSort; }
  void SetOnAfterSort(const TNotifyEvent& AValue) override { OnAfterSort = AValue; }

  TPmCanAddIndexEvent OnCanAddIndex;
  TNotifyEvent OnAddIndex;
  TNotifyEvent OnAfterSort;

 protected:
  virtual IPtr<INRLSorter> CreateSorter();
  IPtr<IPmCustomDataCollection> CreateCollection() override;
  IPtr<IPmObjectSpace> DoGetObjectSpace() override;
  void DoOpenCollection() override;
  void DoAfterOpen() override;
  TPmDataItem* NewDataItem() override;
  void AddItemToCollection(TPmDataItem* AItem, bool AAppend) override;
  void DeleteItem(TPmDataItem* AItem) override;
  void ReleaseItem(TPmDataItem* AItem) override;

 private:
  bool fAutoFill = false;
  TPmPackageDataCollection* fCollection = nullptr;  // the inherited collection reference holds it
  IPtr<IPmRollFilters> fRollFilters;
  IPtr<INRLSorter> fSorter;
};

class TPmCompactDataSet : public TPmPackageDataSet {
  PM_CLASS(TPmCompactDataSet, TPmPackageDataSet)
 public:
  explicit TPmCompactDataSet(TComponent* AOwner = nullptr);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TStrings* KeyNames() const { return fKeyNames; }
  // Inactive only.
  void SetKeyNames(TStrings* AValue);
  Integer MaxMonikers() { return Package()->MaxMonikers; }
  void SetMaxMonikers(Integer AValue) { Package()->MaxMonikers = AValue; }
  Integer MinMonikers() { return Package()->MinMonikers; }
  void SetMinMonikers(Integer AValue) { Package()->MinMonikers = AValue; }
  TPmGetBusinessObjectEvent& OnGetBusinessObject() { return Package()->OnGetBusinessObject; }

 protected:
  void DoOpenCollection() override;
  IPtr<IPmObjectSpace> DoGetObjectSpace() override;

 private:
  TStrings* fKeyNames = nullptr;
  TPmMonikerPackage* fOwnPackage = nullptr;
};

void RegisterPackageDataSetProperties();
void UnregisterPackageDataSetProperties();
