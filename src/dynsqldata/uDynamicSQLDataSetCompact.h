// The compact data set of a dynamic SQL: sorted by the business key of one field like every
// key-sorted data set, or through the order links of its dynamic SQL, which the next query
// then follows.
#pragma once

#include "datasets/uDatasetPackage.h"
#include "dynsqldata/uDynamicSQLDataSetFactory.h"

class TPmDynSQLCompactDataSet : public TPmCompactDataSet {
  PM_CLASS(TPmDynSQLCompactDataSet, TPmCompactDataSet)
 public:
  // Serves a data set of this class only: every operation over any other raises EInvalidCast.
  // Without a dynamic SQL nothing sorts.
  class TPmSorter : public TPmCustomDatasetKeysSorter {
    PM_CLASS(TPmSorter, TPmCustomDatasetKeysSorter)
   public:
    explicit TPmSorter(TDataSet* ADataSet = nullptr) : TPmCustomDatasetKeysSorter(ADataSet) {}
    // By key, the base's crate; else one entry per used order link, in the links' order.
    IPtr<INRLFieldsSortCrate> GetCurrentSortingCrate() override;
    // A key of the "MAIN" data set's fields that is meant for searching.
    bool DoAcceptKey(const TPmBusinessKeyDescRecord& AKey);

   protected:
    // One field by its key when the dynamic SQL sorts or prefers to sort by keys; otherwise
    // every field through its order link. A field without one answers False and leaves the
    // order links and the key flag as they were.
    bool DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override;
    bool DoCanSortField(const String& AFieldName) override;
    void DoAfterSort() override;
    bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) override { return DoAcceptKey(Desc); }

   private:
    TPmDynSQLCompactDataSet* DataSet();
    bool CanSortByObjectKey(const IPtr<IPmDynamicSQL>& ADynSQL, const String& AFieldName);
    bool FieldMatchesOrder(const String& AFieldName, const String& AOrderID);
    IPtr<IPmOrderLink> OrderLinkOf(const IPtr<IPmDynamicSQL>& ADynSQL, const String& AFieldName);
    static void ResetOrderLinks(const IPtr<IPmDynamicSQL>& ADynSQL);
  };

  // The factory stays the caller's.
  explicit TPmDynSQLCompactDataSet(TComponent* AOwner = nullptr, TPmDynamicSQLDataSetFactory* ADatasetFactory = nullptr)
      : TPmCompactDataSet(AOwner), fDatasetFactory(ADatasetFactory) {}
  TPmDynamicSQLDataSetFactory* DatasetFactory() const { return fDatasetFactory; }
  // The factory's; EAssertionFailed without a factory.
  IPtr<IPmDynamicSQL> DynSQL();

 protected:
  IPtr<INRLSorter> CreateSorter() override;

 private:
  TPmDynamicSQLDataSetFactory* fDatasetFactory;
};
