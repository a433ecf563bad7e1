/*
 * Reads and writes one roll definition as a flat run of fields, and on Flush carries its names and
 * System flag over to a dynamic SQL definition, a program point and the relation joining the two.
 * Flush stores the descriptor, then SyncDependents runs one step per dependent whose IDs are set;
 * each step asks an iterator for the object under that ID, fills it and flushes it. Delete takes
 * the same dependents away before the descriptor. InitializeDefRollObj registers the class and its
 * published properties.
 */
#include "frames/uDefRollObj.h"

#include "dynsql/uDynamicSQLDescriptors.h"
#include "persistence/uPersistent.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/PropInfo.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmDefRollDescriptor)

namespace {

const char16_t* const kMainDataSet = u"MAIN";
// The table alias A has to agree with kAlias, which the conditions use, and with the A.Code and
// A.Name texts of the keys.
const char16_t* const kMainSQL = u"SELECT {LIMIT} {FIELDS} FROM DefRollData A\r\n{JOIN}\r\n{WHERE}\r\n{ORDERBY}";
const char16_t* const kAlias = u"A";
const char16_t* const rsClassCaption = u"Třída objektu";
const char16_t* const rsKeyCode = u"Kód";
const char16_t* const rsKeyName = u"Název";

// A stored GUID: its packed text, or an empty text for the null GUID; anything else is
// not data of ours.
TGUID ReadPackedGuid(TPmReader* reader) {
  const String packed = reader->ReadString();
  if (packed.empty()) return TGUID{};
  if (!ZOZGuid::IsValidPackedGUID(packed)) RaiseInvalidPropertyValue();
  return ZOZGuid::Unpack(packed);
}

bool IsNull(const TGUID& guid) { return ZOZGuid::IsNull(guid); }

// The descriptor's own conditions; an existing one of the name is left as it is.
TPmDynamicSQLConditionDesc* AddCondition(TPmDynamicSQLDescriptor* sql, const String& name, const String& templ) {
  // Null tells the caller that the condition was already there, so extra parameters are added only
  // to a new one and not a second time.
  if (sql->GetCondition(name)) return nullptr;
  TPmDynamicSQLConditionDesc* condition = sql->NewCondition();
  condition->ID = name;
  condition->Template = templ;
  condition->DataSet = 0;
  condition->Alias = kAlias;
  return condition;
}

void AddKey(TPmDynamicSQLDescriptor* sql, const String& name, const String& text, const String& label) {
  if (sql->GetKey(name, 0)) return;
  TPmDynamicSQLKeyDesc* key = sql->NewKey();
  key->ID = name;
  key->SQL = text;
  key->DisplayLabel = label;
  key->DataSet = 0;
}

}  // namespace

TPmDefRollDescriptor::TPmDefRollDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmPersistCustomDescriptor(appContext) {}

String TPmDefRollDescriptor::BOCLSIDPacked() const { return ZOZGuid::Pack(BOCLSID); }
String TPmDefRollDescriptor::SiteCLSIDPacked() const { return ZOZGuid::Pack(SiteCLSID); }
String TPmDefRollDescriptor::DynSQLIDPacked() const { return ZOZGuid::Pack(DynSQLID); }
String TPmDefRollDescriptor::ProgPointIDPacked() const { return ZOZGuid::Pack(ProgPointID); }
String TPmDefRollDescriptor::BitmapIDPacked() const { return ZOZGuid::Pack(BitmapID); }

// Every field gets the value it has in a fresh object. ReadData relies on this for fields that
// older records lack, so a new field needs a line here as well.
void TPmDefRollDescriptor::ClearData() {
  inherited::ClearData();
  RollName.clear();
  RollUserName.clear();
  BOName.clear();
  BOUserName.clear();
  BOCLSID = TGUID{};
  SiteName.clear();
  SiteUserName.clear();
  SiteUserDescription.clear();
  SiteDefaultPage.clear();
  SiteDefaultPosition = 0;
  SiteCLSID = TGUID{};
  DynSQLName.clear();
  DynSQLID = TGUID{};
  ProgPointName.clear();
  ProgPointID = TGUID{};
  System = false;
  BitmapID = TGUID{};
  HideSystemFields = false;
  SiteDefaultPath.clear();
  BOWebAPICollectionName.clear();
}

void TPmDefRollDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  // Clearing keeps values of an earlier record out of the fields guarded by version below: a
  // version 2 record sets HideSystemFields but leaves SiteDefaultPath and BOWebAPICollectionName
  // empty.
  ClearData();
  RollName = reader->ReadString();
  RollUserName = reader->ReadString();
  BOName = reader->ReadString();
  BOUserName = reader->ReadString();
  BOCLSID = ReadPackedGuid(reader);
  SiteName = reader->ReadString();
  SiteUserName = reader->ReadString();
  SiteUserDescription = reader->ReadString();
  SiteDefaultPage = reader->ReadString();
  SiteDefaultPosition = reader->ReadInteger();
  SiteCLSID = ReadPackedGuid(reader);
  DynSQLName = reader->ReadString();
  DynSQLID = ReadPackedGuid(reader);
  ProgPointName = reader->ReadString();
  ProgPointID = ReadPackedGuid(reader);
  System = reader->ReadBoolean();
  BitmapID = ReadPackedGuid(reader);
  // A further field goes at the end of WriteData, raises GetVersion above 4 and is read behind a
  // check such as fReadVersion > 4; without the check an older record would be read past its end.
  if (fReadVersion > 1) HideSystemFields = reader->ReadBoolean();
  if (fReadVersion > 2) SiteDefaultPath = reader->ReadString();
  if (fReadVersion > 3) BOWebAPICollectionName = reader->ReadString();
}

void TPmDefRollDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(RollName);
  writer->WriteString(RollUserName);
  writer->WriteString(BOName);
  writer->WriteString(BOUserName);
  writer->WriteString(BOCLSIDPacked());
  writer->WriteString(SiteName);
  writer->WriteString(SiteUserName);
  writer->WriteString(SiteUserDescription);
  writer->WriteString(SiteDefaultPage);
  writer->WriteInteger(SiteDefaultPosition);
  writer->WriteString(SiteCLSIDPacked());
  writer->WriteString(DynSQLName);
  writer->WriteString(DynSQLIDPacked());
  writer->WriteString(ProgPointName);
  writer->WriteString(ProgPointIDPacked());
  writer->WriteBoolean(System);
  writer->WriteString(BitmapIDPacked());
  writer->WriteBoolean(HideSystemFields);
  writer->WriteString(SiteDefaultPath);
  writer->WriteString(BOWebAPICollectionName);
}

void TPmDefRollDescriptor::Flush() {
  inherited::Flush();
  SyncDependents();
}

void TPmDefRollDescriptor::SyncDependents() {
  // A null ID means that the roll has no such dependent. With DynSQLID set and ProgPointID null,
  // only the dynamic SQL is synchronised.
  if (!IsNull(DynSQLID)) SyncDynamicSQL();
  if (!IsNull(ProgPointID)) SyncProgPoint();
  // No relation is written under a null program point.
  if (!IsNull(DynSQLID) && !IsNull(ProgPointID)) SyncRelation();
}

void TPmDefRollDescriptor::SyncDynamicSQL() {
  TOwned<TPmDynamicSQLIterator> iterator(New<TPmDynamicSQLIterator>(AppContext()));
  TPmDynamicSQLDescriptor* sql = iterator->NewSQL(DynSQLID);
  if (!sql) return;
  // The name and the System flag are set at each store, while the data set, conditions and keys
  // below are filled only when first created. A changed RollUserName therefore does not reach the
  // label of an existing MAIN data set.
  sql->SetName(DynSQLName);
  sql->SetSystem(System);
  // The class ID goes into condition text below: it must be nothing but a packed GUID.
  const String classID = BOCLSIDPacked();
  // Raising here comes before sql->Flush, so the definition is not flushed with a bad class ID;
  // the descriptor itself has already been stored by then.
  if (!ZOZGuid::IsValidPackedGUID(classID)) RaiseInvalidPropertyValue();

  if (!sql->DataSetByName(kMainDataSet)) {
    TPmDynamicSQLDatasetDesc* dataSet = sql->NewDataSet();
    dataSet->Name = kMainDataSet;
    dataSet->SQL = kMainSQL;
    dataSet->DisplayLabel = RollUserName;
    TPmDynamicSQLAliasDesc* alias = dataSet->NewAlias();
    alias->Alias = kAlias;
    alias->CLSID = classID;
  }

  if (TPmDynamicSQLConditionDesc* id = AddCondition(sql, u"ID", u"LKR4PB0W0NEL3DW201C0CX3F40"))
    id->Params()->Add(u"CLASSID=" + classID);
  AddCondition(sql, u"Code", u"2GH0OO0G2NEL3C5V00CA141B44");
  AddCondition(sql, u"Name", u"2KH0OO0G2NEL3C5V00CA141B44");
  AddCondition(sql, u"Hidden", u"W25BBPY1QCA4X3HAZSGTA1YEDW");
  // Limits the roll to objects of its own class: the SQL text compares the CLSID column with the
  // value given in Values, and the parameters mark the condition as always used and never shown.
  if (TPmDynamicSQLConditionDesc* cls = AddCondition(sql, u"CLSID", u"")) {
    cls->Caption = rsClassCaption;
    cls->DataType = ctSpecial;
    cls->SpecialSubtype = 1;
    TStrings* params = cls->Params();
    params->Add(u"Hidden=True");
    params->Add(u"AlwaysUsed=True");
    params->Add(u"NeverShow=True");
    params->Add(u"Names=CLSID");
    // The ID is put between apostrophes unescaped, which is why it was checked as a packed GUID
    // first.
    params->Add(u"Values='" + classID + u"'");
    cls->NewKindParams(ckSingle)->SQL()->SetText(u"{ALIAS}.CLSID = {:VALUE}");
  }

  AddKey(sql, u"Code", u"A.Code", rsKeyCode);
  AddKey(sql, u"Name", u"A.Name", rsKeyName);
  sql->Flush();
}

void TPmDefRollDescriptor::SyncProgPoint() {
  TOwned<TPmProgPointIterator> iterator(New<TPmProgPointIterator>(AppContext()));
  TPmProgPointDescriptor* point = iterator->NewProgPoint(ProgPointID);
  if (!point) return;
  point->SetName(ProgPointName);
  point->SetSystem(System);
  point->Flush();
}

void TPmDefRollDescriptor::SyncRelation() {
  // The iterator is opened for one program point, and within it the relation is identified by the
  // dynamic SQL's ID. SyncDependents calls this last, when both ends have been synchronised.
  TOwned<TPmProgPointRelationsIterator> relations(New<TPmProgPointRelationsIterator>(AppContext(), ProgPointID));
  TPmCustomProgPointRelationDescriptor* relation = relations->NewRelation(DynSQLID);
  if (!relation) return;
  relation->SetSystem(System);
  relation->Flush();
}

void TPmDefRollDescriptor::DeleteDependents() {
  {
    TOwned<TPmProgPointIterator> points(New<TPmProgPointIterator>(AppContext()));
    if (points->Names()->IndexOf(ProgPointIDPacked()) >= 0) {
      TOwned<TPmProgPointRelationsIterator> relations(
          New<TPmProgPointRelationsIterator>(AppContext(), ProgPointID));
      // The relation goes before the program point it belongs to, and the inner block releases the
      // relations iterator before the point is deleted.
      relations->DeleteRelation(DynSQLID);
    }
    if (!IsNull(ProgPointID)) points->DeleteProgPoint(ProgPointID);
  }
  if (!IsNull(DynSQLID)) {
    TOwned<TPmDynamicSQLIterator> sqls(New<TPmDynamicSQLIterator>(AppContext()));
    sqls->DeleteSQL(DynSQLID);
  }
}

bool TPmDefRollDescriptor::Delete() {
  // If removing a dependent throws, the descriptor stays stored with its IDs, so the deletion can
  // be repeated. The result speaks only for the descriptor.
  DeleteDependents();
  return inherited::Delete(fID);
}

namespace {
using D = TPmDefRollDescriptor;

// Builds a property from a pointer to the field: V is the field's type, and the lambda is the
// setter. Naming the field once keeps reading and writing on the same member.
template <auto Field>
TPropInfo Published(const String& AName) {
  using V = std::remove_reference_t<decltype(std::declval<D>().*Field)>;
  return PublishedProperty<D>(AName, Field, [](D* d, const V& v) { d->*Field = v; });
}
}  // namespace

void InitializeDefRollObj() {
  RegisterPublishedProperties(
      D::StaticClass(),
      {Published<&D::RollName>(u"RollName"), Published<&D::RollUserName>(u"RollUserName"),
       Published<&D::BOName>(u"BOName"), Published<&D::BOUserName>(u"BOUserName"),
       Published<&D::SiteName>(u"SiteName"), Published<&D::SiteUserName>(u"SiteUserName"),
       Published<&D::SiteUserDescription>(u"SiteUserDescription"),
       Published<&D::SiteDefaultPage>(u"SiteDefaultPage"),
       Published<&D::SiteDefaultPosition>(u"SiteDefaultPosition"), Published<&D::DynSQLName>(u"DynSQLName"),
       Published<&D::ProgPointName>(u"ProgPointName"), Published<&D::System>(u"System"),
       Published<&D::HideSystemFields>(u"HideSystemFields"), Published<&D::SiteDefaultPath>(u"SiteDefaultPath"),
       Published<&D::BOWebAPICollectionName>(u"BOWebAPICollectionName"),
       PublishedProperty<D>(u"BOCLSIDPacked", &D::BOCLSIDPacked),
       PublishedProperty<D>(u"SiteCLSIDPacked", &D::SiteCLSIDPacked),
       PublishedProperty<D>(u"DynSQLIDPacked", &D::DynSQLIDPacked),
       PublishedProperty<D>(u"ProgPointIDPacked", &D::ProgPointIDPacked),
       PublishedProperty<D>(u"BitmapIDPacked", &D::BitmapIDPacked)});
  RegisterPersistentClass(D::PersistentClassId, D::StaticClass());
}

void FinalizeDefRollObj() { UnregisterPublishedProperties(D::StaticClass()); }
