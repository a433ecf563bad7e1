/*
 * Serves rows held in memory as data items and notes what is done to them. Opening the collection
 * makes one item per row, gives it a typed parameter for each description, and then fills in the
 * row's values; later reads and writes work on that parameter tree. Descriptions and rows must
 * therefore be in place before the open. The items write to the data set's own Log through a
 * pointer, so calls on items and on the data set appear in one list in the order they happened.
 */
#include "datasets/support/ItemsDataSet.h"

#include "businessobjects/uBusinessStructure.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TTestItem)
PM_CLASS_IMPL(TItemsDataSet)

TTestItem::TTestItem(std::vector<String>* ALog) : Values(New<TPmParameters>()), Log(ALog) {}

// The item owns Values, so a view handed out by FieldValuesView is invalid from here on.
void TTestItem::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(Values);
}

// Falls back to "Code" when the item is in no collection or the collection names no order key; a
// name without a parameter gives an empty key.
String TTestItem::GetKey() {
  String name = GetCollection() ? GetCollection()->GetOrderKeyName() : String();
  if (name.empty()) name = u"Code";
  TPmParameter* p = Values->ParamByName(name);
  return p ? p->GetAsString() : String();
}

void TTestItem::GetFieldValues(TPmParameters* AParams) {
  if (FailRead) throw Exception(u"Row " + ID + u" unreadable");
  for (Integer i = 0; i < AParams->Count(); ++i) {
    TPmParameter* target = AParams->GetParam(i);
    // Asked mostly in the item's own order: the same position first, as real items do.
    TPmParameter* source = i < Values->Count() ? Values->GetParam(i) : nullptr;
    // The position is only a shortcut: when the names differ or the item has fewer values, the
    // lookup by name decides. A target with no source is cleared, so a reused tree keeps nothing
    // from the row read before.
    if (!source || source->Name() != target->Name()) source = Values->ParamByName(target->Name());
    if (source) target->Assign(source);
    else target->ClearData();
  }
}

// Hands out the live tree, not a copy, so later writes show through it. With OffersView off the
// answer is null even if FailRead is set, and the failure then comes from GetFieldValues.
const TPmParameters* TTestItem::FieldValuesView() {
  if (!OffersView) return nullptr;
  if (FailRead) throw Exception(u"Row " + ID + u" unreadable");
  return Values;
}

// Values not named in AParams stay as they are; unknown ones are cloned, so the item never holds
// the caller's parameters.
void TTestItem::SetFieldValues(TPmParameters* AParams) {
  Note(u"SetFieldValues " + ID);
  for (Integer i = 0; i < AParams->Count(); ++i) {
    TPmParameter* source = AParams->GetParam(i);
    if (TPmParameter* target = Values->ParamByName(source->Name())) target->Assign(source);
    else Values->Add(source->Clone());
  }
}

void TTestItem::Refresh() { Note(u"Refresh " + ID); }

void TTestItem::Save() {
  // Noted before the failure, so a refused save is in the log too.
  Note(u"Save " + ID);
  if (FailSave) throw Exception(u"Save of " + ID + u" failed");
}

void TTestItem::Delete() { Note(u"Delete " + ID); }

String TTestItem::Validate(String& Msg, bool& ACanSave) {
  Note(u"Validate " + ID);
  Msg = ValidateMsg;
  ACanSave = CanSave;
  return ValidateField;
}

bool TTestItem::ValidateDelete(String& Msg, bool& ACanDelete) {
  Msg = DeleteMsg;
  ACanDelete = CanDelete;
  return DeleteAllowed;
}

TPmBusinessFieldDescRecord& TItemsDataSet::Describe(const String& AName, TPmDataType AType, Integer ASize) {
  TPmBusinessFieldDescRecord desc;
  desc.Name = AName;
  desc.Code = static_cast<Integer>(Descs.size()) + 1;
  desc.DataType = AType;
  desc.Size = ASize;
  desc.Kind = FieldKindBit(fkPersistent);
  desc.SetDisplayFormat(String());
  Descs.push_back(desc);
  // The reference points into a vector, and the next Describe may move its elements: finish
  // adjusting one description before adding another.
  return Descs.back();
}

void TItemsDataSet::AddRow(const String& AID, std::initializer_list<std::pair<const char16_t*, Variant>> AValues) {
  TRow row{AID, {}};
  for (const auto& [name, value] : AValues) row.Values.emplace_back(name, value);
  Rows.push_back(std::move(row));
}

void TItemsDataSet::DoOpenCollection() {
  for (const TRow& row : Rows) {
    auto* item = New<TTestItem>(&Log);
    item->ID = row.ID;
    item->DisplayName = u"Item " + row.ID;
    for (const TPmBusinessFieldDescRecord& desc : Descs) {
      // Such a field is described but has no parameter, so GetFieldValues clears it in the target.
      if (SameText(desc.Name.substr(0, 5), u"FAKE_")) continue;
      TPmParameter* param = item->Values->NewFromDataType(desc.DataType, desc.Name);
      if (desc.Name == u"ID") param->SetAsString(row.ID);
    }
    // Each name must belong to a described field that is not a "FAKE_" one, as the lookup result
    // is used unchecked. A value given for "ID" replaces the parameter but not the item's ID.
    for (const auto& [name, value] : row.Values) item->Values->ParamByName(name)->SetAsVariant(value);
    Collection()->AddItem(item);
  }
}

// The fields come out in the order of Descs, whatever the order of the names.
IPtr<IPmFieldsStructure> TItemsDataSet::GetFieldDescriptions(TStrings* AFieldNames) {
  auto structure = IPtr<IPmStructureDefinition>(static_cast<IPmStructureDefinition*>(New<TPmNewStructure>()));
  for (const TPmBusinessFieldDescRecord& desc : Descs)
    if (AFieldNames->Count() == 0 || AFieldNames->IndexOf(desc.Name) >= 0) structure->RegisterField(&desc);
  return AsIntf<IPmFieldsStructure>(structure);
}

// Follows the order of the names instead, and a name without a description becomes a string.
void TItemsDataSet::FillRowFields(TStrings* AFieldNames, TPmParameters* ARow) {
  ARow->ClearMembers();
  for (Integer i = 0; i < AFieldNames->Count(); ++i) {
    TPmDataType type = dtString;
    for (const TPmBusinessFieldDescRecord& desc : Descs)
      if (SameText(desc.Name, AFieldNames->Strings(i))) type = desc.DataType;
    ARow->NewFromDataType(type, AFieldNames->Strings(i));
  }
}

TPmDataItem* TItemsDataSet::NewDataItem() {
  TTestItem* item = NextNew ? NextNew : New<TTestItem>(&Log);
  // A prepared item is handed out once; the next call makes a fresh one.
  NextNew = nullptr;
  if (item->ID.empty()) item->ID = u"new";
  Log.push_back(u"NewDataItem " + item->ID);
  return item;
}

IPtr<IPmCustomDataCollection> TItemsDataSet::CreateCollection() {
  return IPtr<IPmCustomDataCollection>(New<TPmDataCollection>(this)->AsCustom());
}

void TItemsDataSet::AddItemToCollection(TPmDataItem* AItem, bool AAppend) {
  Log.push_back(AAppend ? u"AddItem append" : u"AddItem insert");
  // At either end the position becomes the count, so even an insert goes last. With three items
  // and the cursor on 1, an insert lands at 1 and pushes the old one to 2.
  const Integer at = Navigator()->IsEOF() || Navigator()->IsBOF() ? Collection()->GetCount() : Navigator()->GetCurrent();
  if (AAppend || at >= Collection()->GetCount()) Collection()->AddItem(AItem);
  else Collection()->InsertItem(at, AItem);
}

void TItemsDataSet::ReleaseItem(TPmDataItem* AItem) { Log.push_back(u"ReleaseItem " + AItem->GetID()); }
