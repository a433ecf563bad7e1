// Dynamic SQL definitions in memory: the descriptor with its data sets (fields, aliases),
// conditions (a SQL fragment per kind) and keys, the national-localization set shared by
// its parts, and the base of every dynamic descriptor.
#pragma once

#include "backend/uDescriptorIterators.h"
#include "backend/uDescriptors.h"
#include "dynsql/uDynamicSQLDescriptorAliasSQLJoin.h"
#include "persistence/uParams.h"
#include "runtime/iGenericsCollections.h"
#include "runtime/iZOZEncoding.h"

class TStrings;
class TPmReader;
class TPmWriter;

// "CZ", "SK", "CH" by CFxLocalization::TKind.
extern const char16_t* const LegislativeCodes[3];
// Codes separated by commas; an empty text is all three kinds. The list ends at its first
// empty piece; a code that is none of the three is an assertion failure.
CFxLocalization::TKindSet StrToLegislatives(const String& text);
// All three kinds (and none) give the empty text, else the codes joined by ", ".
String LegislativesToStr(CFxLocalization::TKindSet kinds);

// The national localizations a descriptor or a part belongs to.
class TPmNationalLocalization {
 public:
  const String& NationalLocalization() const { return fNationalLocalization; }
  void SetNationalLocalization(const String& value) { fNationalLocalization = value; }
  CFxLocalization::TKindSet Legislatives() const { return StrToLegislatives(fNationalLocalization); }
  void SetLegislatives(CFxLocalization::TKindSet value) { fNationalLocalization = LegislativesToStr(value); }

 protected:
  String fNationalLocalization;
};

class TPmCustomDynamicDescriptor : public TPmPersistCustomDescriptor, public TPmNationalLocalization {
  PM_CLASS(TPmCustomDynamicDescriptor, TPmPersistCustomDescriptor)
 public:
  using TPmPersistCustomDescriptor::TPmPersistCustomDescriptor;

  bool System() const { return fSystem; }
  void SetSystem(bool value) { fSystem = value; }

  Integer GetVersion() override { return 6; }
  void ClearData() override;
  // The head shared by the dynamic descriptors: the version, System and, since version 2,
  // the localization text.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

 protected:
  bool fSystem = false;
};

// Stored as Integer ordinals and kept as read, so the underlying type is as wide.
enum TPmDynSQLConditionKind : Integer { ckUnknown, ckSingle, ckRange, ckList, ckLink, ckSpecial, ckNull };
enum TPmDynamicConditionDataType : Integer { ctString, ctInteger, ctExtended, ctDateTime, ctBoolean, ctSpecial, ctDynUserSQL };

class TPmDynamicSQLFieldDesc : public TObject, public TPmNationalLocalization {
  PM_CLASS(TPmDynamicSQLFieldDesc, TObject)
 public:
  String Expression, FieldName, DisplayLabel, PackedCLSID;
  Integer FieldSize = 0;
  TPmDataType DataType = dtUnknown;
  // Run-time only, for the query engine.
  bool PrefixedField = false;
  String MasterMonikerPCLSID;
  TPmSQLJoinBindingResult SQLJoinBinding;
  String OriginalFieldName;
};

class TPmDynamicSQLAliasDesc : public TObject {
  PM_CLASS(TPmDynamicSQLAliasDesc, TObject)
 public:
  String Alias, CLSID, Prefix, Description, JoinSQL;
  bool Clearable = false;  // run-time only

  // The parent side of JoinSQL, read on the first call and kept.
  TPmSQLJoinBindingResult SQLJoinBinding();
  void TryMakeSQLJoinBinding();

 private:
  bool fTryMakeMater = false;
  TPmSQLJoinBindingResult fSQLJoinBinding;
};

class TPmDynamicSQLDatasetDesc : public TObject, public TPmNationalLocalization {
  PM_CLASS(TPmDynamicSQLDatasetDesc, TObject)
 public:
  TPmDynamicSQLDatasetDesc();
  ~TPmDynamicSQLDatasetDesc() override;

  String Name, SQL, Master, DisplayLabel;
  Integer Limit = 0;  // run-time only

  TPmDynamicSQLFieldDesc* NewField();
  void DeleteField(TPmDynamicSQLFieldDesc* field);
  TPmDynamicSQLAliasDesc* NewAlias();
  void DeleteAlias(TPmDynamicSQLAliasDesc* alias);
  TPmDynamicSQLFieldDesc* GetFields(Integer index) { return fFields->GetItem(index); }
  TPmDynamicSQLAliasDesc* GetAliases(Integer index) { return fAliases->GetItem(index); }
  Integer FieldCount() { return fFields->GetCount(); }
  Integer AliasCount() { return fAliases->GetCount(); }
  // The first field of that name, letter case ignored; nil when none.
  TPmDynamicSQLFieldDesc* FieldByName(const String& name);

  // Whether every top-level FROM of SQL carries a WHERE mark and a JOIN mark; ENotMatched
  // for SQL that the tokenizer cannot read.
  bool MatchingJoinWhereMarks();
  // The names of SQL's parameters, comma-separated (a plain scan of the text).
  String MasterFields();

 private:
  IPtr<IPmList<TPmDynamicSQLFieldDesc*>> fFields;
  IPtr<IPmList<TPmDynamicSQLAliasDesc*>> fAliases;
};

class TPmDynamicSQLConditionKindParamDesc : public TObject {
  PM_CLASS(TPmDynamicSQLConditionKindParamDesc, TObject)
 public:
  explicit TPmDynamicSQLConditionKindParamDesc(TPmDynSQLConditionKind kind);
  ~TPmDynamicSQLConditionKindParamDesc() override;

  TStrings* SQL() const { return fSQL; }
  void SetSQL(TStrings* value);
  TPmDynSQLConditionKind Kind() const { return fKind; }

 private:
  TStrings* fSQL;
  TPmDynSQLConditionKind fKind;
};

class TPmDynamicSQLConditionDesc : public TObject, public TPmNationalLocalization {
  PM_CLASS(TPmDynamicSQLConditionDesc, TObject)
 public:
  TPmDynamicSQLConditionDesc();
  ~TPmDynamicSQLConditionDesc() override;

  String ID, ParentID, Caption, Template, Alias;
  Integer DataSet = 0;
  TPmDynamicConditionDataType DataType = ctString;
  Integer SpecialSubtype = 0;

  TStrings* Params() const { return fParams; }
  void SetParams(TStrings* value);
  TStrings* Description() const { return fDescription; }  // run-time only
  void SetDescription(TStrings* value);

  // The entry of that kind; nil when none.
  TPmDynamicSQLConditionKindParamDesc* GetKindParams(TPmDynSQLConditionKind kind);
  // The entry of that kind, made when missing.
  TPmDynamicSQLConditionKindParamDesc* NewKindParams(TPmDynSQLConditionKind kind);
  Integer KindParamsCount() { return fKindParams->GetCount(); }
  TPmDynamicSQLConditionKindParamDesc* GetKindParamsAt(Integer index) { return fKindParams->GetItem(index); }

 private:
  IPtr<IPmObjectList<TPmDynamicSQLConditionKindParamDesc*>> fKindParams;
  TStrings* fParams;
  TStrings* fDescription;
};

class TPmDynamicSQLKeyDesc : public TObject, public TPmNationalLocalization {
  PM_CLASS(TPmDynamicSQLKeyDesc, TObject)
 public:
  String ID, SQL, DisplayLabel;
  Integer DataSet = 0;
  bool Hidden = false;
};

class TPmDynamicSQLDescriptor : public TPmCustomDynamicDescriptor {
  PM_CLASS(TPmDynamicSQLDescriptor, TPmCustomDynamicDescriptor)
 public:
  static constexpr const char16_t* Key = u"\\DYNSQL\\DYNSQLS\\";

  explicit TPmDynamicSQLDescriptor(const IPtr<IPmApplicationContext>& appContext);
  ~TPmDynamicSQLDescriptor() override;

  static constexpr Integer PersistentClassId = 72;

  String GetDescriptorKey() override { return Key; }
  // Frees every data set, condition and key; Name, ControllerCLSID and SingleKeys stay.
  void ClearData() override;
  // Reading empties the lists first, so opening the same object again never doubles them.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

  const String& Name() const { return fName; }
  void SetName(const String& value) { fName = value; }
  const TGUID& ControllerCLSID() const { return fControllerCLSID; }
  void SetControllerCLSID(const TGUID& value) { fControllerCLSID = value; }
  bool SingleKeys() const { return fSingleKeys; }
  void SetSingleKeys(bool value) { fSingleKeys = value; }
  TGUID SQLID() const { return GuidID(); }

  // New parts, each with a random 8-character identifier.
  TPmDynamicSQLDatasetDesc* NewDataSet();
  TPmDynamicSQLConditionDesc* NewCondition();
  TPmDynamicSQLKeyDesc* NewKey();
  // Conditions and keys of the deleted data set move to data set 0, those of later ones
  // keep pointing at the same data set.
  void DeleteDataSet(TPmDynamicSQLDatasetDesc* dataSet);
  void DeleteCondition(TPmDynamicSQLConditionDesc* condition);
  void DeleteKey(TPmDynamicSQLKeyDesc* key);

  TPmDynamicSQLDatasetDesc* GetDataSets(Integer index) { return fDataSets->GetItem(index); }
  TPmDynamicSQLConditionDesc* GetConditions(Integer index) { return fConditions->GetItem(index); }
  TPmDynamicSQLKeyDesc* GetKeys(Integer index) { return fKeys->GetItem(index); }
  Integer DataSetCount() { return fDataSets->GetCount(); }
  Integer ConditionCount() { return fConditions->GetCount(); }
  Integer KeyCount() { return fKeys->GetCount(); }

  // Letter case ignored; nil when none.
  TPmDynamicSQLDatasetDesc* DataSetByName(const String& name);
  TPmDynamicSQLConditionDesc* GetCondition(const String& name);
  // The key of exactly that name (letter case counts) on that data set; nil when none.
  TPmDynamicSQLKeyDesc* GetKey(const String& name, Integer dataSet);
  // The data set of a stored index; nil for one that names no data set.
  TPmDynamicSQLDatasetDesc* DataSetOf(Integer index);

 private:
  String fName;
  IPtr<IPmObjectList<TPmDynamicSQLDatasetDesc*>> fDataSets;
  IPtr<IPmList<TPmDynamicSQLConditionDesc*>> fConditions;
  IPtr<IPmList<TPmDynamicSQLKeyDesc*>> fKeys;
  TGUID fControllerCLSID{};
  bool fSingleKeys = false;
};

// A stored, reusable description of a condition, under its GUID.
class TPmTemplateDescriptor : public TPmCustomDynamicDescriptor {
  PM_CLASS(TPmTemplateDescriptor, TPmCustomDynamicDescriptor)
 public:
  static constexpr Integer PersistentClassId = 78;
  static constexpr const char16_t* Key = u"\\DYNSQL\\DYNSQLTEMPLATES\\";

  explicit TPmTemplateDescriptor(const IPtr<IPmApplicationContext>& appContext);
  ~TPmTemplateDescriptor() override;

  String GetDescriptorKey() override { return Key; }
  void ClearData() override;
  // Description is stored before Params.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

  String Name, Caption, DefaultAlias;
  Integer DataType = 0;
  Integer SpecialSubType = 0;
  TStrings* Params() const { return fParams; }
  TStrings* Description() const { return fDescription; }
  TPmParameters* ConditionKinds() const { return fConditionKinds; }

 private:
  TPmParameters* fConditionKinds;
  TStrings* fParams;
  TStrings* fDescription;
};

// The settings of one business-object field.
class TPmBOFieldInfoDesc : public TObject {
  PM_CLASS(TPmBOFieldInfoDesc, TObject)
 public:
  TPmBOFieldInfoDesc(Integer fieldCode, Integer securityMask, bool withNull)
      : fFieldCode(fieldCode), fSecurityMask(securityMask), fWithNull(withNull) {}
  Integer FieldCode() const { return fFieldCode; }
  Integer SecurityMask() const { return fSecurityMask; }
  bool WithNull() const { return fWithNull; }

 private:
  Integer fFieldCode;
  Integer fSecurityMask;
  bool fWithNull;
};

// The field settings of a business object, under its GUID.
class TPmBOFieldInfoDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmBOFieldInfoDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 89;
  static constexpr const char16_t* Key = u"\\DYNSQL\\BOFIELDS\\";

  explicit TPmBOFieldInfoDescriptor(const IPtr<IPmApplicationContext>& appContext);

  String GetDescriptorKey() override { return Key; }
  // Reading empties the list first; a refresh without stored data leaves it as it is.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

  // Replaces the entry of the same code, the new one going to the end.
  TPmBOFieldInfoDesc* NewFieldInfo(Integer fieldCode, Integer securityMask, bool withNull);
  // Nothing happens for an entry of another list.
  void DeleteFieldInfo(TPmBOFieldInfoDesc* fieldInfo);
  TPmBOFieldInfoDesc* GetFieldInfo(Integer index) { return fFieldInfo->GetItem(index); }
  Integer BOFieldInfoCount() { return fFieldInfo->GetCount(); }

 private:
  IPtr<IPmObjectList<TPmBOFieldInfoDesc*>> fFieldInfo;
};

// The stored definitions under "\DYNSQL\DYNSQLS\", one subkey per packed GUID; a
// descriptor handed out is opened for reading.
class TPmDynamicSQLIterator : public TPmCustomDescriptorIterator {
  PM_CLASS(TPmDynamicSQLIterator, TPmCustomDescriptorIterator)
 public:
  explicit TPmDynamicSQLIterator(const IPtr<IPmApplicationContext>& appContext);

  TPmCustomDescriptor* DoItemByName(const String& ident) override;
  TPmCustomDescriptor* CreateItemByName(const String& ident) override;
  void LoadNames() override;

  // The definition of that GUID opened for writing, with its stored parts when it exists.
  TPmDynamicSQLDescriptor* NewSQL(const TGUID& guid);
  bool DeleteSQL(const TGUID& guid);
};

// A named place of the application to which dynamic sources are related.
class TPmCustomProgPointDescriptor : public TPmCustomDynamicDescriptor {
  PM_CLASS(TPmCustomProgPointDescriptor, TPmCustomDynamicDescriptor)
 public:
  using TPmCustomDynamicDescriptor::TPmCustomDynamicDescriptor;

  const String& Name() const { return fName; }
  void SetName(const String& value) { fName = value; }

  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

 private:
  String fName;
};

class TPmProgPointDescriptor : public TPmCustomProgPointDescriptor {
  PM_CLASS(TPmProgPointDescriptor, TPmCustomProgPointDescriptor)
 public:
  static constexpr Integer PersistentClassId = 60;
  static constexpr const char16_t* Key = u"\\DYNSQL\\PROGPOINTS\\";

  using TPmCustomProgPointDescriptor::TPmCustomProgPointDescriptor;
  String GetDescriptorKey() override { return Key; }
};

class TPmRepGroupDescriptor : public TPmCustomProgPointDescriptor {
  PM_CLASS(TPmRepGroupDescriptor, TPmCustomProgPointDescriptor)
 public:
  static constexpr Integer PersistentClassId = 74;
  static constexpr const char16_t* Key = u"\\DYNSQL\\REPORTING_GROUPS\\";

  using TPmCustomProgPointDescriptor::TPmCustomProgPointDescriptor;
  String GetDescriptorKey() override { return Key; }

  const TGUID& SiteID() const { return fSiteID; }
  void SetSiteID(const TGUID& value) { fSiteID = value; }

  void ClearData() override;
  // SiteID is stored since version 4; older streams read it as the null GUID.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

 private:
  TGUID fSiteID{};
};

// A relation stored below its master's key, named by the related GUID.
class TPmCustomProgPointRelationDescriptor : public TPmCustomDynamicDescriptor {
  PM_CLASS(TPmCustomProgPointRelationDescriptor, TPmCustomDynamicDescriptor)
 public:
  using TPmCustomDynamicDescriptor::TPmCustomDynamicDescriptor;
  using TPmCustomDynamicDescriptor::Delete;
  using TPmCustomDynamicDescriptor::Open;

  bool Open(const TGUID& master, const TGUID& id, TPmTypeOpen typeOpen);
  bool Delete(const TGUID& master, const TGUID& id);
  const TGUID& Master() const { return fMaster; }

  // The relations root with one "\" and the packed master.
  String GetDescriptorKey() override;
  virtual String GetRelationsRoot() = 0;

 protected:
  TGUID fMaster{};
};

class TPmProgPointRelationDescriptor : public TPmCustomProgPointRelationDescriptor {
  PM_CLASS(TPmProgPointRelationDescriptor, TPmCustomProgPointRelationDescriptor)
 public:
  static constexpr Integer PersistentClassId = 70;

  using TPmCustomProgPointRelationDescriptor::TPmCustomProgPointRelationDescriptor;
  String GetRelationsRoot() override { return TPmProgPointDescriptor::Key; }
};

class TPmRepGroupRelationDescriptor : public TPmCustomProgPointRelationDescriptor {
  PM_CLASS(TPmRepGroupRelationDescriptor, TPmCustomProgPointRelationDescriptor)
 public:
  static constexpr Integer PersistentClassId = 71;

  using TPmCustomProgPointRelationDescriptor::TPmCustomProgPointRelationDescriptor;
  String GetRelationsRoot() override { return TPmRepGroupDescriptor::Key; }
};

// The program points under "\DYNSQL\PROGPOINTS\"; a descriptor handed out is opened for
// reading.
class TPmProgPointIterator : public TPmCustomDescriptorIterator {
  PM_CLASS(TPmProgPointIterator, TPmCustomDescriptorIterator)
 public:
  explicit TPmProgPointIterator(const IPtr<IPmApplicationContext>& appContext);

  TPmCustomDescriptor* DoItemByName(const String& ident) override;
  TPmCustomDescriptor* CreateItemByName(const String& ident) override;
  void LoadNames() override;

  // Opened for writing, with its stored data when it exists. A foreign-language client is
  // refused before the subkey is made.
  TPmProgPointDescriptor* NewProgPoint(const TGUID& guid);
  // Deletes the program point with its relations.
  bool DeleteProgPoint(const TGUID& guid);
};

// The relations of one master; a descriptor handed out is opened for reading.
class TPmCustomProgPointRelationsIterator : public TPmCustomDescriptorIterator {
  PM_CLASS(TPmCustomProgPointRelationsIterator, TPmCustomDescriptorIterator)
 public:
  TPmCustomDescriptor* DoItemByName(const String& ident) override;
  TPmCustomDescriptor* CreateItemByName(const String& ident) override;
  void LoadNames() override;
  virtual String GetRelationsRoot() = 0;

  // Opened for writing; a foreign-language client is refused before the subkey is made.
  TPmCustomProgPointRelationDescriptor* NewRelation(const TGUID& guid);
  // Matches the names unpacked, opening no descriptor.
  bool DeleteRelation(const TGUID& guid);
  const TGUID& Master() const { return fMaster; }

 protected:
  // relationsRoot is what GetRelationsRoot of the final class returns, since that is not
  // reachable while the base is built.
  TPmCustomProgPointRelationsIterator(const IPtr<IPmApplicationContext>& appContext, const TGUID& master,
                                      const String& relationsRoot);

 private:
  TGUID fMaster;
};

class TPmProgPointRelationsIterator : public TPmCustomProgPointRelationsIterator {
  PM_CLASS(TPmProgPointRelationsIterator, TPmCustomProgPointRelationsIterator)
 public:
  TPmProgPointRelationsIterator(const IPtr<IPmApplicationContext>& appContext, const TGUID& master)
      : TPmCustomProgPointRelationsIterator(appContext, master, TPmProgPointDescriptor::Key) {}

  TPmCustomDescriptor* DoCreateDescriptor() override;
  String GetRelationsRoot() override { return TPmProgPointDescriptor::Key; }
};

// The process-wide index of program points: their names, and the program point each
// dynamic source is related to. Loaded on the first query and kept until FreeProgPoints.
class CFxDynSql {
 public:
  CFxDynSql() = delete;
  using TStringsPtr = IPtr<IPmStrings<String>>;
  using TLoadProgPoints = void (*)(const IPtr<IPmApplicationContext>& appContext, const TStringsPtr& progPoints,
                                   const TStringsPtr& dynSources);

  // Empty when the program point is not stored.
  static String GetProgPointName(const IPtr<IPmApplicationContext>& appContext, const TGUID& progPoint);
  static String GetProgPointName(const IPtr<IPmApplicationContext>& appContext, const String& progPoint);
  // The packed program-point GUID; the packed null GUID when the source has no relation.
  static String GetProgPointForDynSource(const IPtr<IPmApplicationContext>& appContext, const TGUID& dynSource);
  static String GetProgPointForDynSource(const IPtr<IPmApplicationContext>& appContext, const String& dynSource);
  // The packed program-point GUIDs with their names as data.
  static void FillProgPointGuids(const IPtr<IPmApplicationContext>& appContext, const TStringsPtr& guids);
  static void FreeProgPoints();
  // Read from the repository on each call.
  static String GetDynSourceName(const IPtr<IPmApplicationContext>& appContext, const TGUID& dynSource);
  // On the process-wide application context.
  static bool ExistConditionByName(const String& conditionName, const TGUID& dynSource);

  // The lists from the stored program points and their relations, sorted.
  static void LoadProgPoints(const IPtr<IPmApplicationContext>& appContext, const TStringsPtr& progPoints,
                             const TStringsPtr& dynSources);
  // Replaces the loader the queries use (nil restores LoadProgPoints) and returns the
  // previous one; the lists loaded so far stay until FreeProgPoints.
  static TLoadProgPoints SetLoadProgPoints(TLoadProgPoints loader);

 private:
  // Runs f on the loaded lists under the lists' lock.
  template <class F>
  static auto WithProgPoints(const IPtr<IPmApplicationContext>& appContext, F f);
};

// String lists in the descriptor streams: the list as its text with a CR LF after every line.
void WriteLines(TPmWriter* writer, TStrings* lines);
void ReadLines(TPmReader* reader, TStrings* lines);

void InitializeDynamicSQLDescriptors();
void FinalizeDynamicSQLDescriptors();
