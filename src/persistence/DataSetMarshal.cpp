// The marshaller's data sets: a data set's definitions and records into a data tree and back.
#include "persistence/uMarshal.h"
#include "runtime/iZOZStrings.h"
#include "sys/data/DataSet.h"
#include "sys/system/ScopeExit.h"

namespace {
// Writes a data set into a data tree and rebuilds one from it. Under a node with the data set's
// name, saving puts the field definitions first and then one node per record; loading empties the
// target, recreates the definitions, opens it and appends the records. Both directions sort a
// field into the same few value kinds, so a value is read back through the accessor that matches
// the one that wrote it. Values carry no field name or type of their own: their position in the
// row links them to a field.
enum class TValueKind { Text, Integer, Boolean, Float, Bytes, Int64 };

// Types that share an accessor fall into one kind; dates and times, for instance, travel as
// floats. A type added here is covered for saving and loading at once.
TValueKind KindOf(TField* aField) {
  switch (aField->DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftGuid:
    case ftWideMemo: return TValueKind::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord: return TValueKind::Integer;
    case ftBoolean: return TValueKind::Boolean;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return TValueKind::Float;
    case ftBytes:
    case ftVarBytes:
    case ftBlob: return TValueKind::Bytes;
    case ftLargeint: return TValueKind::Int64;
    default: break;
  }
  // Reached only through the default branch; the message carries the type's number.
  PM_ASSERT(false, ::Format(u"Unknown field type: %d", {static_cast<Integer>(aField->DataType())}));
  return TValueKind::Text;
}

void SaveValue(TField* aField, const IPtr<IPmDataTreeNode>& aNode) {
  switch (KindOf(aField)) {
    case TValueKind::Text: aNode->SetAsString(aField->AsString()); break;
    case TValueKind::Integer: aNode->SetAsInteger(aField->AsInteger()); break;
    case TValueKind::Boolean: aNode->SetAsBoolean(aField->AsBoolean()); break;
    case TValueKind::Float: aNode->SetAsFloat(aField->AsFloat()); break;
    // Raw bytes go into the node as Base64 text, which LoadValue decodes again.
    case TValueKind::Bytes: aNode->SetAsString(ZOZBase64::EncodeBase64(aField->AsBytes())); break;
    case TValueKind::Int64: aNode->SetAsInt64(aField->AsLargeInt()); break;
  }
}

void LoadValue(const IPtr<IPmDataTreeNode>& aNode, TField* aField) {
  switch (KindOf(aField)) {
    case TValueKind::Text: aField->SetAsString(aNode->GetAsString()); break;
    case TValueKind::Integer: aField->SetAsInteger(aNode->GetAsInteger()); break;
    case TValueKind::Boolean: aField->SetAsBoolean(aNode->GetAsBoolean()); break;
    case TValueKind::Float: aField->SetAsFloat(aNode->GetAsFloat()); break;
    case TValueKind::Bytes: aField->SetAsBytes(ZOZBase64::DecodeBase64(aNode->GetAsString())); break;
    case TValueKind::Int64: aField->SetAsLargeInt(aNode->GetAsInt64()); break;
  }
}

bool Editing(TDataSet* aDataSet) { return aDataSet->State() == dsEdit || aDataSet->State() == dsInsert; }

// Leaves the data set closed, so that LoadDataSet can replace its definitions; one that is not
// active is left alone.
void Empty(TDataSet* aDataSet) {
  if (!aDataSet->Active()) return;
  if (!aDataSet->IsEmpty()) {
    aDataSet->First();
    aDataSet->Edit();
    {
      // If a deletion or the post raises, the pending edit is cancelled on the way out; Dismiss
      // drops this once all went through.
      TScopeExit undo([&] { aDataSet->Cancel(); });
      // A data set that cannot count (-1) deletes until it shows no record.
      while (aDataSet->RecordCount() != 0 && !aDataSet->IsEmpty()) aDataSet->Delete();
      // Delete ends the editing; only what is still pending is posted.
      if (Editing(aDataSet)) aDataSet->Post();
      undo.Dismiss();
    }
  }
  aDataSet->Close();
}
}  // namespace

// A null data set writes nothing, not even the named node. A closed one is opened and stays open.
void TPmMarshal::SaveDataSet(const IPtr<IPmDataTreeNode>& AData, const String& AName, TDataSet* ADataSet) {
  PM_ASSERT(AData);
  if (!ADataSet) return;
  if (!ADataSet->Active()) ADataSet->Open();
  TBookmark current = ADataSet->GetBookmark();
  // Puts the cursor back on the record it stood on, also when saving a value raises.
  TScopeExit atEnd([&] { ADataSet->GotoBookmark(current); });
  ADataSet->First();
  IPtr<IPmDataTreeNode> table = AData->AddChild(AName);
  IPtr<IPmDataTreeNode> defs = table->AddChild(u"FieldDefs");
  TFieldDefs* fieldDefs = ADataSet->FieldDefs();
  for (Integer i = 0; i < fieldDefs->Count(); ++i) {
    TFieldDef* def = fieldDefs->Items(i);
    IPtr<IPmDataTreeNode> node = defs->AddChild(u"FieldDef");
    node->WriteString(u"Name", def->Name(), String());
    node->WriteInteger(u"DataType", static_cast<Integer>(def->DataType()), 0);
    node->WriteInteger(u"Size", def->Size(), 0);
  }
  IPtr<IPmDataTreeNode> rows = table->AddChild(u"Rows");
  TFields* fields = ADataSet->Fields();
  while (!ADataSet->Eof()) {
    IPtr<IPmDataTreeNode> row = rows->AddChild(u"Row");
    for (Integer i = 0; i < fields->Count(); ++i) SaveValue(fields->Fields(i), row->AddChild(u"Field"));
    ADataSet->Next();
  }
}

// The old content goes before the tree is searched: without the named node or its "FieldDefs" the
// data set ends closed and without definitions, without "Rows" it ends open and empty.
void TPmMarshal::LoadDataSet(const IPtr<IPmDataTreeNode>& AData, const String& AName, TDataSet* ADataSet) {
  PM_ASSERT(AData);
  PM_ASSERT(ADataSet);
  Empty(ADataSet);
  ADataSet->FieldDefs()->Clear();
  IPtr<IPmDataTreeNode> table = AData->GetChild(AName);
  if (!table) return;
  IPtr<IPmDataTreeNode> defs = table->GetChild(u"FieldDefs");
  if (!defs) return;
  for (IPtr<IPmDataTreeNode> def = defs->GetFirstChild(); def; def = def->GetNext()) {
    Integer type = def->ReadInteger(u"DataType", 0);
    // The number comes from the tree, so its range is checked before it is cast to the
    // enumeration.
    PM_ASSERT(type >= ftUnknown && type <= ftSingle, ::Format(u"Unknown field type: %d", {type}));
    ADataSet->FieldDefs()->Add(def->ReadString(u"Name", String()), static_cast<TFieldType>(type),
                               def->ReadInteger(u"Size", 0), false);
  }
  ADataSet->Open();
  IPtr<IPmDataTreeNode> rows = table->GetChild(u"Rows");
  if (!rows) return;
  TFields* fields = ADataSet->Fields();
  // Each record is posted on its own, so a row without values is a record too and an
  // empty "Rows" adds none.
  for (IPtr<IPmDataTreeNode> row = rows->GetFirstChild(); row; row = row->GetNext()) {
    ADataSet->Append();
    {
      // A value or post that fails cancels only the record being appended; rows posted earlier
      // stay.
      TScopeExit undo([&] { ADataSet->Cancel(); });
      Integer i = 0;
      // The third value node, with i = 2, goes to Fields(2); fields beyond the last node are not
      // assigned.
      for (IPtr<IPmDataTreeNode> value = row->GetFirstChild(); value; value = value->GetNext(), ++i)
        LoadValue(value, fields->Fields(i));
      ADataSet->Post();
      undo.Dismiss();
    }
  }
  // Appending leaves the cursor on the last row, so it is moved back to the start.
  ADataSet->First();
}
