// A data data set over a plain data collection of items that keep their values in a
// parameter tree, for the tests and the benchmark: fields are described by a list of
// description records (all of them for an empty name list, as a class describes all its
// fields), and every item operation is logged.
#pragma once

#include <vector>

#include "datasets/uDataset.h"

class TItemsDataSet;

class TTestItem : public TPmDataItem {
  PM_CLASS(TTestItem, TPmDataItem)
 public:
  explicit TTestItem(std::vector<String>* ALog = nullptr);
  void BeforeDestruction() override;

  // The value of the collection's order key (by name), else of "Code".
  String GetKey() override;
  String GetID() override { return ID; }
  String GetDisplayName() override { return DisplayName; }
  void GetFieldValues(TPmParameters* AParams) override;
  // Values itself, unless OffersView is off (the data set then asks for copies).
  const TPmParameters* FieldValuesView() override;
  void SetFieldValues(TPmParameters* AParams) override;
  void Refresh() override;
  void Save() override;
  void Delete() override;
  String Validate(String& Msg, bool& ACanSave) override;
  bool ValidateDelete(String& Msg, bool& ACanDelete) override;

  TPmParameters* Values;
  String ID;
  String DisplayName;
  // Validation answers: a refusal (CanSave False) or a soft warning naming a field.
  String ValidateField, ValidateMsg;
  bool CanSave = true;
  bool DeleteAllowed = true, CanDelete = true;
  String DeleteMsg;
  bool FailRead = false, FailSave = false;
  bool OffersView = true;
  std::vector<String>* Log;

 private:
  void Note(const String& AText) {
    if (Log) Log->push_back(AText);
  }
};

class TItemsDataSet : public TPmDataDataSet {
  PM_CLASS(TItemsDataSet, TPmDataDataSet)
 public:
  explicit TItemsDataSet(TComponent* AOwner = nullptr) : inherited(AOwner) {}

  // A described field (and, unless it is a "FAKE_" one, a column of the items).
  TPmBusinessFieldDescRecord& Describe(const String& AName, TPmDataType AType, Integer ASize = 0);
  // A row the next open makes an item of: values by field name (an "ID" field gets the ID).
  void AddRow(const String& AID, std::initializer_list<std::pair<const char16_t*, Variant>> AValues);
  TTestItem* Item(Integer AIndex) { return static_cast<TTestItem*>(Collection()->GetItem(AIndex)); }

  std::vector<String> Log;
  std::vector<TPmBusinessFieldDescRecord> Descs;
  struct TRow {
    String ID;
    std::vector<std::pair<String, Variant>> Values;
  };
  std::vector<TRow> Rows;
  IPtr<IPmBusinessObjectKeys> DummyKeys;
  TTestItem* NextNew = nullptr;  // the item NewDataItem hands out, else a fresh one

  IPtr<IPmBusinessObjectKeys> GetDummyObjectKeys() override { return DummyKeys; }
  TPmDataItem* CurrentItemOf() { return CurrentItem(); }
  using TPmDataDataSet::CurrentRecNo;
  using TPmDataDataSet::ItemToBookmark;

 protected:
  IPtr<IPmFieldsStructure> GetFieldDescriptions(TStrings* AFieldNames) override;
  void FillRowFields(TStrings* AFieldNames, TPmParameters* ARow) override;
  TPmDataItem* NewDataItem() override;
  IPtr<IPmCustomDataCollection> CreateCollection() override;
  void AddItemToCollection(TPmDataItem* AItem, bool AAppend) override;
  void ReleaseItem(TPmDataItem* AItem) override;
  void DoOpenCollection() override;
};
