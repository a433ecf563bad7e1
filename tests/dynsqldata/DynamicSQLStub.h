// A dynamic SQL whose every operation raises "not faked" until a fake overrides it.
#pragma once

#include "backend/support/FakeBusinessStubs.h"
#include "dynsql/iDynamicSQL.h"

// A fake derives from this specialization and overrides the calls its test expects, so an
// unexpected call fails by name instead of returning a made-up value. The bodies that owe a value
// have no return statement and are valid only because NotFaked does not come back: if it did,
// control would run off the end of a value-returning function, which is undefined behavior. The
// override on each member ties it to the interface, so a changed signature there breaks the build
// here. The string repeats the member's name by hand, and nothing checks that the two agree.
template <>
struct TStub<IPmDynamicSQL> : IPmDynamicSQL {
  // The count raises rather than answering zero: with zero, code that loops up to it would skip
  // its body and a test could pass without touching a condition. A fake that gives a count here
  // normally has to answer GetConditionDesc for the indexes below it too.
  Integer GetConditionCount() override { NotFaked("GetConditionCount"); }
  TPmDynamicSQLDescriptor* GetDescriptor() override { NotFaked("GetDescriptor"); }
  TGUID GetID() override { NotFaked("GetID"); }
  Integer GetKeyCount() override { NotFaked("GetKeyCount"); }
  Integer GetUserFieldKeyCount() override { NotFaked("GetUserFieldKeyCount"); }
  IPtr<IPmDynamicSQLResolver> GetResolver() override { NotFaked("GetResolver"); }
  IPtr<IPmApplicationContext> GetAppContext() override { NotFaked("GetAppContext"); }
  Integer GetDataSetCount() override { NotFaked("GetDataSetCount"); }
  TDataSource* GetDataSource(Integer Index) override { NotFaked("GetDataSource"); }
  TPmEventDispatcher* GetEventDispatcher() override { NotFaked("GetEventDispatcher"); }
  IPtr<IPmObjectSpace> GetObjectSpace() override { NotFaked("GetObjectSpace"); }
  IPtr<IPmPersistAction> GetSQLAction(Integer AIndex) override { NotFaked("GetSQLAction"); }
  bool GetNoSelect() override { NotFaked("GetNoSelect"); }
  void SetNoSelect(bool Value) override { NotFaked("SetNoSelect"); }
  TObjectList* GetDataSets() override { NotFaked("GetDataSets"); }
  void ExchangeSQLAction(Integer AIndex, const IPtr<IPmPersistAction>& AAction) override { NotFaked("ExchangeSQLAction"); }
  bool GetSortedByObjectKey() override { NotFaked("GetSortedByObjectKey"); }
  // Spelled with a small b, unlike GetSortedByObjectKey. A fake has to copy this spelling: with
  // another one an override is rejected by the compiler, and without that keyword it would merely
  // add an unrelated function while this one still raised.
  void SetSortedbyObjectKey(bool Value) override { NotFaked("SetSortedbyObjectKey"); }
  String GetSortObjectKeyName() override { NotFaked("GetSortObjectKeyName"); }
  void SetSortObjectKeyName(const String& Value) override { NotFaked("SetSortObjectKeyName"); }
  TPmCustomDataSet* DataSetByName(const String& AName) override { NotFaked("DataSetByName"); }
  bool SupportsObjectKeySorting() override { NotFaked("SupportsObjectKeySorting"); }
  TPmDynamicSQLConditionDesc* GetConditionDesc(Integer Index) override { NotFaked("GetConditionDesc"); }
  TPmDynamicSQLKeyDesc* GetKeyDesc(Integer Index) override { NotFaked("GetKeyDesc"); }
  TPmDynamicSQLKeyDesc* GetUserFieldKeyDesc(Integer Index) override { NotFaked("GetUserFieldKeyDesc"); }
  bool GetSingleKeys() override { NotFaked("GetSingleKeys"); }
  IPtr<IPmSelectionManager> GetSelectionManager() override { NotFaked("GetSelectionManager"); }
  IPtr<IPmDynamicSQLController> GetController() override { NotFaked("GetController"); }
  TPmDynamicSQLDatasetDesc* GetDataSetDesc(Integer Index) override { NotFaked("GetDataSetDesc"); }
  TPmParameters* GetParameters() override { NotFaked("GetParameters"); }
  Integer GetDataSetIndex(const String& AName) override { NotFaked("GetDataSetIndex"); }
  // Nothing here builds on anything else: a fake that overrides Assign still raises on
  // AssignConditions and AssignOrders, and has to override those as well if the code under test
  // copies the parts separately.
  void Assign(const IPtr<IPmDynamicSQL>& ADynSQL, bool AIgnoreMissingLink, bool AWithoutOrders) override { NotFaked("Assign"); }
  TPmCustomDataSet* GetDataSet(Integer Index) override { NotFaked("GetDataSet"); }
  // Both Prepare overloads report the same name, so the message does not tell which one was
  // called. A fake that declares just one of them hides the other from calls through its own type;
  // calls through the interface still reach both.
  void Prepare() override { NotFaked("Prepare"); }
  void Prepare(TPmParameters* ADataSets, TStrings* AErrors) override { NotFaked("Prepare"); }
  void CloseDatasets() override { NotFaked("CloseDatasets"); }
  bool GetPrepared() override { NotFaked("GetPrepared"); }
  void SetPrepared(bool Value) override { NotFaked("SetPrepared"); }
  TPmParameters* GetUsedDatasets() override { NotFaked("GetUsedDatasets"); }
  TPmCreateSQLFragmentEvet GetOnCreateSQLFragment() override { NotFaked("GetOnCreateSQLFragment"); }
  void SetOnCreateSQLFragment(const TPmCreateSQLFragmentEvet& Value) override { NotFaked("SetOnCreateSQLFragment"); }
  TPmCreateSQLOrderByEvet GetOnCreateSQLOrderBy() override { NotFaked("GetOnCreateSQLOrderBy"); }
  void SetOnCreateSQLOrderBy(const TPmCreateSQLOrderByEvet& Value) override { NotFaked("SetOnCreateSQLOrderBy"); }
  String GetOrderByDisplayText() override { NotFaked("GetOrderByDisplayText"); }
  TPmDynamicSqlStateTypes GetState() override { NotFaked("GetState"); }
  void Clear() override { NotFaked("Clear"); }
  void LoadFromParam(TPmParameter* AParam) override { NotFaked("LoadFromParam"); }
  void SaveToParam(TPmParameter* AParam) override { NotFaked("SaveToParam"); }
  TGUID GetSortObjectCLSID() override { NotFaked("GetSortObjectCLSID"); }
  void SetSortObjectCLSID(const TGUID& Value) override { NotFaked("SetSortObjectCLSID"); }
  void FillListsWithObjectKeys(TStringList* ANamesList, TStringList* ADescList) override { NotFaked("FillListsWithObjectKeys"); }
  IPtr<IPmDynamicSQL> Clone() override { NotFaked("Clone"); }
  void Close() override { NotFaked("Close"); }
  bool CheckAndQueryUncompleteConditions(TCustomForm* AParentForm, bool AInteractive) override { NotFaked("CheckAndQueryUncompleteConditions"); }
  // A pair apart from GetSortedByObjectKey and its setter: faking one pair leaves the other
  // raising.
  bool GetPreferSortedByObjectKey() override { NotFaked("GetPreferSortedByObjectKey"); }
  void SetPreferSortedByObjectKey(bool Value) override { NotFaked("SetPreferSortedByObjectKey"); }
  Integer IndexOfDataSet(TDataSet* ADataset) override { NotFaked("IndexOfDataSet"); }
  void AssignConditions(const IPtr<IPmDynamicSQL>& ADynSQL, bool AIgnoreMissingLink) override { NotFaked("AssignConditions"); }
  void AssignOrders(const IPtr<IPmDynamicSQL>& ADynSQL, bool AIgnoreMissingLink) override { NotFaked("AssignOrders"); }
  String EvaluateQRExpresionsInSQL(const String& ASQL) override { NotFaked("EvaluateQRExpresionsInSQL"); }
  IPtr<IPmConditionLink> LinkByID(const String& AID) override { NotFaked("LinkByID"); }
  Integer GetLinkCount() override { NotFaked("GetLinkCount"); }
  IPtr<IPmConditionLink> GetLinks(Integer AnIndex) override { NotFaked("GetLinks"); }
  Integer GetOrderCount() override { NotFaked("GetOrderCount"); }
  Integer GetOrderHiddenCount() override { NotFaked("GetOrderHiddenCount"); }
  IPtr<IPmOrderLink> GetOrders(Integer AnIndex) override { NotFaked("GetOrders"); }
  IPtr<IPmOrderLink> OrderById(const String& AID) override { NotFaked("OrderById"); }
  String GetMainAlias() override { NotFaked("GetMainAlias"); }
  bool CheckFastSearchLink() override { NotFaked("CheckFastSearchLink"); }
  void CreateUserDynSQLConditionLinkForDataset(const String& ADatasetName) override { NotFaked("CreateUserDynSQLConditionLinkForDataset"); }
  void PrepareLinks(const String& ADataSetName) override { NotFaked("PrepareLinks"); }
  // The crate comes by non-const reference, so a fake may put another object into the caller's
  // pointer as well as fill the one it holds.
  void FillSortCrate(IPtr<INRLFieldsSortCrate>& ACrate) override { NotFaked("FillSortCrate"); }
  String GetIdentHash() override { NotFaked("GetIdentHash"); }
};
