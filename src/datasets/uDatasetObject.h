// The object data sets: rows that are business objects of one class, loaded through an object
// space. The custom object data set creates, prefills, saves (with recovery), refreshes and
// protects the objects behind its rows; the moniker object data set holds its own monikers.
#pragma once

#include <vector>

#include "appservices/iSimpleIOC.h"
#include "backend/iPellam.h"
#include "controls/iDataSet.h"
#include "controls/iDatasetDataProtection.h"
#include "datasets/uDataset.h"
#include "datasets/uDatasetHooks.h"
#include "datasets/uMonikerStandaloneData.h"
#include "runtime/iGenericsCollections.h"

class TControl;
class TPmCustomObjectDataSet;

// The business object's field protection: whether the current user may access a field's value,
// and the notice that a link the protection depends on changed.
struct IPmFieldEditability : IInterface {
  static constexpr TGUID IID = "{BA56D23B-141D-4B2E-AFDF-E62AD086AD5F}"_guid;
  virtual bool IsFieldAccessible(const String& AFieldPath) = 0;
  virtual void FieldEditabilityReserved2() = 0;
  virtual void FieldEditabilityReserved3() = 0;
  virtual void FieldEditabilityReserved4() = 0;
  virtual void ProtectionLinkChanged() = 0;
};

struct IPmCustomObjectDataSet : IInterface {
  static constexpr TGUID IID = "{B96BAF8E-218E-487A-B2E0-F2AAF9E14DFA}"_guid;
  virtual TGUID GetBusinessObjectCLSID() = 0;
  virtual String GetPackedBusinessObjectCLSID() = 0;
};

using TPmObjectDataSetInsertEvent = TMethodPtr<IPtr<IPmBusinessObject>(TPmCustomObjectDataSet* DataSet)>;
using TPmObjectDataSetBeforePrefillEvent =
    TMethodPtr<void(TPmCustomObjectDataSet* DataSet, const IPtr<IPmBusinessObject>& BusinessObject)>;
using TPmObjectDataSetFinalPrefillObjectEvent = TPmObjectDataSetBeforePrefillEvent;
using TPmObjectDataSetDeleteEvent = TPmObjectDataSetBeforePrefillEvent;

// "Nemáte oprávnění k hodnotě chráněné položky ..." with the field, class and object.
extern const Char* const rsDataProtectionCannotRead;

class TPmCustomObjectDataSet
    : public TImplements<TPmDataDataSet, IPmCustomObjectDataSet, IPmObjectSpaceKeeper, IPmDatasetDataProtection,
                         IPmDatasetFields, IPmDatasetHashOfCurrentObject, IPmDatasetHashOfActiveBuffer,
                         IPmContextualObject> {
  PM_CLASS(TPmCustomObjectDataSet,
           TImplements<TPmDataDataSet, IPmCustomObjectDataSet, IPmObjectSpaceKeeper, IPmDatasetDataProtection,
                       IPmDatasetFields, IPmDatasetHashOfCurrentObject, IPmDatasetHashOfActiveBuffer,
                       IPmContextualObject>)
 public:
  explicit TPmCustomObjectDataSet(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  bool ForcedFieldUpdates() const { return fForcedFieldUpdates; }
  void SetForcedFieldUpdates(bool Value) { fForcedFieldUpdates = Value; }
  bool ForcedRefresh() const { return fForcedRefresh; }
  void SetForcedRefresh(bool Value) { fForcedRefresh = Value; }
  bool RefreshBeforeEdit() const { return fRefreshBeforeEdit; }
  void SetRefreshBeforeEdit(bool Value) { fRefreshBeforeEdit = Value; }
  bool RefreshBeforeDelete() const { return fRefreshBeforeDelete; }
  void SetRefreshBeforeDelete(bool Value) { fRefreshBeforeDelete = Value; }
  bool AutomaticRecover() const { return fAutomaticRecover; }
  void SetAutomaticRecover(bool Value) { fAutomaticRecover = Value; }
  bool InteractiveMode() const { return fInteractiveMode; }
  void SetInteractiveMode(bool Value) { fInteractiveMode = Value; }
  TPmFieldsSource FieldsSource() const { return fFieldsSource; }
  void SetFieldsSource(TPmFieldsSource Value) { fFieldsSource = Value; }
  bool RefreshCurrentItemMode() const { return fRefreshCurrentItemMode; }
  TStrings* Mappings() const { return fMappings; }
  void SetMappings(TStrings* Value);

  IPtr<IPmBusinessObject> CurrentObject();
  String CurrentObjectOID();
  IPtr<IPmBusinessObject> ActiveObject();
  const IPtr<IPmBusinessObject>& NewObject() const { return fNewObject; }
  IPtr<IPmObjectSpace> ObjectSpace() { return DoGetObjectSpace(); }
  // "ObjectSpace is not Assigned." without one.
  void CheckObjectSpace();
  // The packed class ID, computed once.
  String BusinessObjectCLSID();
  // The base class has no settable class: an assertion failure.
  virtual void SetBusinessObjectCLSID(const String& Value);
  const TPmOnGetObjectSpaceEvent& OnGetObjectSpace() const { return fOnGetObjectSpace; }
  virtual void SetOnGetObjectSpace(const TPmOnGetObjectSpaceEvent& Value) { fOnGetObjectSpace = Value; }

  virtual IPtr<IPmBusinessObject> CreateBusinessObject();
  bool RefreshAndRestoreLastSelectedItem();
  void AppendWithCarry() override;
  void UpdateFields(bool AWithoutChilds, bool AWithChangeFields);
  virtual void RefreshCurrentItem();
  void RefreshLinkedDataSets() { NotifyLinkedDatasets(1); }
  // A delete that only hides the row (OnValidateHide replaces the delete validation).
  void Hide();
  void UpdateReadOnlyControlsState(TControl* AControl);
  void UpdateReadOnlyControlsState(const std::vector<TControl*>& AControls);
  void UpdateReadOnlyControlsStateRecursive(TControl* AControl);

  bool GetFieldData(TField* Field, void* Buffer) override;
  using TPmDataDataSet::GetFieldData;
  bool GetFieldDataInPlace(TField* Field, const Byte*& Data) override;
  // Every read of a data field checks its access first.
  bool PlainFieldReads() const override { return false; }
  void SetFieldData(TField* Field, const void* Buffer) override;
  using TPmDataDataSet::SetFieldData;

  String BookmarkToID(const TBookmark& ABookmark) { return DoBookmarkToID(ABookmark); }
  virtual void SetSelected(TPmDataItem* ADataItem, bool ARefresh);
  virtual void SetSelected(const String& AID, bool ARefresh);
  virtual void SetSelected(const IPtr<IPmHashSet<String>>& AIDs, bool ARefresh);
  virtual void DataChanged(const String& AID);
  virtual void RefreshDataItem(const String& AID);
  // "Invalid bookmark" for an ID the collection lacks.
  virtual IPtr<IPmBusinessMoniker> GetMonikerById(const String& AID);
  // Copies the configuration of ASource (fields, flags, sorting, grouping, published
  // properties and events) onto this data set.
  void PmAssignDataset(TPmCustomObjectDataSet* ASource);

  // IPmCustomObjectDataSet
  TGUID GetBusinessObjectCLSID() override = 0;
  String GetPackedBusinessObjectCLSID() override { return BusinessObjectCLSID(); }
  // IPmObjectSpaceKeeper
  IPtr<IPmObjectSpace> GetObjectSpace() override { return ObjectSpace(); }
  // IPmDatasetDataProtection
  bool Accessible(const String& AFieldName, const String& AObjectLinkField) override;
  bool AccessibleByField(TField* AField) override;
  // IPmDatasetFields
  bool GetHasUnicodeData(const String&) override { return true; }
  // IPmDatasetHashOfCurrentObject, IPmDatasetHashOfActiveBuffer
  Cardinal GetHashOfCurrentObject() override;
  Cardinal GetHashOfActiveBuffer() override;
  // IPmContextualObject
  IPtr<IPmContext> GetContext() override;

  // IPmKeysSortedDataSet
  IPtr<IPmBusinessObjectKeys> GetDummyObjectKeys() override;
  TStrings* GetSortMappings() override { return fMappings; }

  bool RefreshesCurrentItem() override { return fRefreshCurrentItemMode; }
  IPtr<IPmBusinessData> BlobWriteBackTarget() override;

  TPmCustomDataSetEvent OnOpen, OnClose;
  TPmObjectDataSetInsertEvent OnInsertObject;
  TPmObjectDataSetBeforePrefillEvent OnBeforePrefillObject;
  TPmObjectDataSetFinalPrefillObjectEvent OnFinalPrefillObject;
  TPmObjectDataSetDeleteEvent OnDeleteObject;
  TPmObjectDataSetDeleteEvent OnValidateHide;
  TNotifyEvent OnAfterUpdateFields;

  // The published properties and events of the object data sets, reachable by name.
  static void RegisterProperties();
  static void UnregisterProperties();

 protected:
  virtual IPtr<IPmBusinessObject> DoInsertObject();
  virtual IPtr<IPmObjectSpace> DoGetObjectSpace();
  virtual IPtr<IPmKeysDefinition> CreateKeysDefinition();
  virtual String DoBookmarkToID(const TBookmark& ABookmark);
  virtual void AssignSortFrom(TPmDataDataSet* ASource);
  virtual void AssignGroupingFrom(TPmDataDataSet* ASource);
  virtual void DoLastSelectedItemNotFound() {}

  void DoAfterCancel() override;
  void DoAfterPost() override;
  void DoBeforeDelete() override;
  void DoBeforeEdit() override;
  void DoOnCalcFields() override;
  void DoOnNewRecord() override;
  void InternalCancel() override;
  void InternalInitFieldDefs() override;
  void ExternalLoadCacheCreated() override;
  void FieldDataChanged(TField* Field, TRecBuf Buffer) override;
  IPtr<IPmFieldsStructure> GetFieldDescriptions(TStrings* AFieldNames) override;
  void FillRowFields(TStrings* AFieldNames, TPmParameters* ARow) override;
  void SaveItem(TPmDataItem* AItem) override;
  void DeleteItem(TPmDataItem* AItem) override;
  void ValidateItemDelete(TPmDataItem* AItem) override;
  void DoOpenCollection() override;
  void DoCloseCollection() override;
  void SoftValidateAbort() override;

  // The object of an item's moniker (nil for another item or one without moniker).
  static IPtr<IPmBusinessObject> ObjectOfItem(TPmDataItem* AItem);
  // The object into the row, the fields that protection hides left empty.
  static void ReadObjectIntoRow(const IPtr<IPmBusinessObject>& AObject, TPmParameters* ARow);
  bool DoNotNotifyChilds() const { return fDoNotNotifyChilds; }

  String fPackedBusinessObjectCLSID;

 private:
  bool FieldPathAccessible(const String& APath);
  [[noreturn]] void RaiseProtected(TField* Field, const IPtr<IPmBusinessObject>& AObject);
  void CheckFieldAccess(TField* Field);
  [[noreturn]] void RefreshFailed();
  void LinkFieldWritten(TField* Field);

  IPtr<IPmBusinessObject> fNewObject;
  IPtr<IPmBusinessObject> fCarriedObject;
  TPmOnGetObjectSpaceEvent fOnGetObjectSpace;
  bool fForcedFieldUpdates = false;
  bool fForcedRefresh = false;
  bool fRefreshBeforeEdit = false;
  bool fRefreshBeforeDelete = true;
  bool fRefreshCurrentItemMode = false;
  TPmFieldsSource fFieldsSource = fsFixed;
  bool fDoNotNotifyChilds = false;
  bool fAutomaticRecover = true;
  bool fTemporaryDelete = false;
  bool fInteractiveMode = true;
  TStrings* fMappings = nullptr;
  TRecBuf fActiveBufferFromInsert = nullptr;
};

// --- The moniker object data set ---

class TPmObjectDataSet;

using TPmFilterRowEvent = TMethodPtr<void(const IPtr<IPmBusinessMoniker>& ARow, bool& AAccept)>;

// The moniker items of a collection. The custom-collection operations are reached through the
// same object's IPmCustomDataCollection.
struct IPmMonikerDataCollection : IInterface {
  static constexpr TGUID IID = "{345EECCF-BA05-4101-9070-C1DD2B6E25C9}"_guid;
  virtual TPmMonikerStandaloneData* GetMonikerItem(Integer AIndex) = 0;
  virtual Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) = 0;
};

// The collection of standalone moniker items; Dispose empties it.
class TPmMonikerDataCollection : public TImplements<TPmDataCollection, IPmMonikerDataCollection, IPmDisposable> {
  PM_CLASS(TPmMonikerDataCollection, TImplements<TPmDataCollection, IPmMonikerDataCollection, IPmDisposable>)
 public:
  explicit TPmMonikerDataCollection(TDataSet* ADataset = nullptr) : inherited(ADataset) {}

  TPmDataItem* CreateDataItem() override { return New<TPmMonikerStandaloneData>(); }
  TPmMonikerStandaloneData* GetMonikerItem(Integer AIndex) override;
  // A new item for the moniker, at its sorted place when the collection is sorted.
  Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) override;
  void Dispose() override { Clear(); }
};

class TPmObjectDataSet : public TImplements<TPmCustomObjectDataSet, INRLDataSetSort> {
  PM_CLASS(TPmObjectDataSet, TImplements<TPmCustomObjectDataSet, INRLDataSetSort>)
 public:
  // Sorts by the business keys of the data set's class.
  class TPmSorter : public TPmCustomDatasetKeysSorter {
    PM_CLASS(TPmSorter, TPmCustomDatasetKeysSorter)
   public:
    using TPmCustomDatasetKeysSorter::TPmCustomDatasetKeysSorter;

   protected:
    bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) override { return !Desc.Has(kfInternal); }
  };

  // The type name of the sorter's factory in IOC.
  static const Char* const SorterTypeName;

  explicit TPmObjectDataSet(TComponent* AOwner = nullptr);

  TGUID GetBusinessObjectCLSID() override { return fBusinessObjectCLSID; }
  // Inactive only; the keys definition is dropped with the class.
  void SetBusinessObjectCLSID(const String& Value) override;
  IPtr<IPmKeysDefinition> GetKeysDefinition() override;
  IPtr<IPmMonikerDataCollection> MonikerCollection();

  Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker);
  // The rows become new monikers standing for the objects of ACollMoniker (deleted and
  // marked-for-delete ones and those OnFilterRowEvent refuses left out).
  void FillFromCollectionMoniker(const IPtr<IPmBusinessMonikerCollection>& ACollMoniker);

  // INRLDataSetSort
  bool SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override;
  bool SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) override;
  bool CanSortField(const String& AFieldName) override { return Sorter()->CanSortField(AFieldName); }
  Integer GetSortingItemsCount() override { return Sorter()->GetSortingItemsCount(); }
  IPtr<INRLFldSortProps> GetSortingItems(Integer AIndex) override { return Sorter()->GetSortingItems(AIndex); }
  TNotifyEvent GetOnAfterSort() override { return fOnAfterSort; }
  void SetOnAfterSort(const TNotifyEvent& AValue) override { fOnAfterSort = AValue; }

  IPtr<IPmSimpleIOC> IOC;
  TPmFilterRowEvent OnFilterRowEvent;

 protected:
  IPtr<INRLSorter> Sorter();
  IPtr<IPmCustomDataCollection> CreateCollection() override;
  TPmDataItem* NewDataItem() override;
  void AddItemToCollection(TPmDataItem* AItem, bool AAppend) override;
  // A new moniker of the class from the application context's moniker factory.
  IPtr<IPmBusinessMoniker> NewMonikerOf(const IPtr<IPmObjectSpace>& ASpace, const TGUID& AClassID);

  IPtr<INRLSorter> fSorter;
  TNotifyEvent fOnAfterSort;

 private:
  TGUID fBusinessObjectCLSID{};
};

void InitializeuDatasetObject();
void FinalizeuDatasetObject();
