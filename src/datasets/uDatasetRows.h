// The rows data set: the row objects of a header business object (the lines of a document)
// shown under the header's data set and coupled with it both ways.
#pragma once

#include "datasets/uDataSetEventHandlers.h"
#include "datasets/uDatasetObject.h"

class TPmNotPositionedRowsObjectDataSet;

using TPmGetRowsCollectionEvent =
    TMethodPtr<IPtr<IPmBusinessMonikerCollection>(const IPtr<IPmBusinessObject>& AHeader)>;
using TPmLinkedDatasetNotificationEvent = TMethodPtr<void(TPmDataDataSet* ASender, Integer ACode)>;

// The header object's rows. Only the operation that gives the rows collection is used here.
struct IPmHeaderRows : IInterface {
  static constexpr TGUID IID = "{36982360-40EE-11D2-9706-00A0245A4537}"_guid;
  virtual IPtr<IPmBusinessMonikerCollection> GetRowsCollection() = 0;
};

struct IPmHeaderDataLink : IInterface {
  static constexpr TGUID IID = "{DC5A49AC-0045-4903-A930-728BF583E60A}"_guid;
  virtual TDataSource* GetDataSource() = 0;
  virtual void SetDataSource(TDataSource* AValue) = 0;
  virtual bool IsActive() = 0;
  virtual TDataSet* GetDataSet() = 0;
  virtual void SetRowsDataSet(TPmNotPositionedRowsObjectDataSet* ADataSet) = 0;
};

// The link to the header's data source; counted, so that its last reference frees it.
class TPmHeaderDataLink : public TDataLink, public IPmHeaderDataLink {
  PM_CLASS(TPmHeaderDataLink, TDataLink)
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override;
  Integer _Release() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  TDataSource* GetDataSource() override { return DataSource(); }
  void SetDataSource(TDataSource* AValue) override { TDataLink::SetDataSource(AValue); }
  bool IsActive() override { return Active(); }
  TDataSet* GetDataSet() override { return DataSet(); }
  void SetRowsDataSet(TPmNotPositionedRowsObjectDataSet* ADataSet) override { fRowsDataSet = ADataSet; }

 protected:
  void ActiveChanged() override;

  TPmNotPositionedRowsObjectDataSet* fRowsDataSet = nullptr;

 private:
  Integer fRefCount = 0;
};

class TPmNotPositionedRowsObjectDataSet : public TPmObjectDataSet {
  PM_CLASS(TPmNotPositionedRowsObjectDataSet, TPmObjectDataSet)
 public:
  class TPmSorter : public TPmCustomDatasetKeysSorter {
    PM_CLASS(TPmSorter, TPmCustomDatasetKeysSorter)
   public:
    explicit TPmSorter(TPmNotPositionedRowsObjectDataSet* ADataSet)
        : TPmCustomDatasetKeysSorter(ADataSet), fDataSet(ADataSet) {}

   protected:
    void DoAfterSort() override;
    bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) override { return !Desc.Has(kfInternal); }

   private:
    TPmNotPositionedRowsObjectDataSet* fDataSet;  // the data set holds the sorter
  };

  // The type name of the header link's factory in the class registry.
  static const Char* const HeaderLinkTypeName;

  explicit TPmNotPositionedRowsObjectDataSet(TComponent* AOwner = nullptr);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TDataSource* HeaderSource() { return fHeaderLink->GetDataSource(); }
  void SetHeaderSource(TDataSource* AValue);
  // Nil when the source's data set is not an object data set.
  TPmCustomObjectDataSet* HeaderDataSet() const { return fHeaderDataSet; }
  bool UpdateHeaderDatasetFields() const { return fUpdateHeaderDatasetFields; }
  // Switched on: the header re-reads its fields at once.
  void SetUpdateHeaderDatasetFields(bool AValue);
  bool HideDeletedDependentRows() const { return fHideDeletedDependentRows; }
  void SetHideDeletedDependentRows(bool AValue) { fHideDeletedDependentRows = AValue; }
  // Focuses AFieldName on the row that stands for the rows collection's object at the index.
  void RowsFocusControl(Integer ACollectionIndex, const String& AFieldName);
  // The link became active or its source changed.
  void HeaderChanged();

  TPmGetRowsCollectionEvent OnGetRowsCollection;
  TDataSetNotifyEvent HeaderDatasetBeforeSet;
  TDataSetNotifyEvent HeaderDatasetAfterSet;
  TPmLinkedDatasetNotificationEvent OnLinkedDatasetNotificationEvent;

  static void InitializeRegistry();
  static void FinalizeRegistry();

 protected:
  // PmError 7400 without a header data set; nil without a current header object.
  virtual IPtr<IPmBusinessMonikerCollection> GetRowsCollection();
  virtual IPtr<INRLSorter> CreateSorter();

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoAfterDelete() override;
  void DoAfterOpen() override;
  void DoAfterPost() override;
  void DoBeforeCancel() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void InternalDelete() override;
  void DoDeleteItem(TPmDataItem* AItem) override;
  IPtr<IPmBusinessObject> DoInsertObject() override;
  void DoOpenCollection() override;
  String GetSoftValidateQuestion() override;
  void LinkedDatasetNotification(TPmDataDataSet* ASender, Integer ACode) override;

  IPtr<IPmDataSetNotifyEventHandler> fHandlerOnBeforePost;
  IPtr<IPmDataSetNotifyEventHandler> fHandlerOnBeforeCancel;

 private:
  void SetHeaderDataSet(TDataSet* ADataSet);
  void HeaderBeforePost(TDataSet* ADataSet);
  void HeaderBeforeCancel(TDataSet* ADataSet);
  void PutHeaderIntoEdit();
  void UpdateHeaderFields();
  void FillFromRows();
  void FillFromRowsCollection(const IPtr<IPmBusinessMonikerCollection>& ACollection);

  IPtr<IPmHeaderDataLink> fHeaderLink;
  TPmCustomObjectDataSet* fHeaderDataSet = nullptr;
  bool fUpdateHeaderDatasetFields = true;
  bool fHideDeletedDependentRows = false;
  IPtr<INRLSorter> fOwnSorter;
};
