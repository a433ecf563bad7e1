// A condition link for tests: it serves its values, value bag, data type, subtype and
// switches from plain fields; every other operation answers nothing.
#pragma once

#include <memory>

#include "dynsql/iDynamicSQL.h"
#include "persistence/uParams.h"

// Lets a test play a condition by writing public fields, which the code under test then reads back
// through the IPmConditionLink getters. The two parameter sets are created with the link and lent
// out as raw pointers, so they are good only while it lives. The field-backed getters neither
// check nor derive anything. SetUsedKind is the one interface setter that stores its argument; the
// others have empty bodies, so what is passed to them is lost. The fixed answers describe a used,
// visible condition without parent or children.
class TFakeConditionLink : public TImplements<TInterfacedObject, IPmConditionLink> {
 public:
  // Both sets exist from the start, so a test can fill them at once and their getters return null
  // only if a test resets the public pointers.
  TFakeConditionLink() : Values(std::make_unique<TPmParameters>()), Bag(std::make_unique<TPmParameters>()) {}

  // Sets a value parameter (a string member of that name).
  void SetValueParam(const String& name, const String& text) {
    // The parameter is fetched or created in one step, so a test need not declare it first.
    Values->GetOrCreateParam(dtString, name)->SetAsString(text);
  }
  // The bag is separate from the values: a name set here is not found through GetValuesParams.
  void SetBagString(const String& name, const String& text) { Bag->GetOrCreateParam(dtString, name)->SetAsString(text); }
  // Stored under dtBoolean, so the switch is held as a boolean and not as text.
  void SetBagBoolean(const String& name, bool value) { Bag->GetOrCreateParam(dtBoolean, name)->SetAsBoolean(value); }

  // Owned here. GetValuesParams lends the raw pointer, which the caller must not delete.
  std::unique_ptr<TPmParameters> Values;
  // GetValueBag hands this whole set out as a single TPmParameter, so readers have to treat it as
  // a container to reach its members.
  std::unique_ptr<TPmParameters> Bag;
  // With the defaults of this and the next two fields, an untouched link is a string condition of
  // subtype 0 and kind ckSingle.
  TPmDynamicConditionDataType DataType = ctString;
  Integer SpecialSubtype = 0;
  // The code under test can change this through SetUsedKind, so a test may read the field
  // afterwards to see the kind that was chosen.
  TPmDynSQLConditionKind UsedKind = ckSingle;
  bool ConvertWildChars = false;
  bool Fulltext = false;
  // This and PhraseChar start at 0, the value the word parser tests also pass when a case uses no
  // escape or phrase mark.
  Char EscapeChar = 0;
  Char PhraseChar = 0;
  bool DoUpper = false;
  bool NationalPrefix = false;
  // Ready-made text: no date is increased here, so a test has to store the final upper bound
  // itself.
  String HighIncreased;

  // Fixed, with no field behind it; DoUpper can be switched without changing this answer.
  bool GetCaseSensitive() override { return false; }
  TPmParameters* GetValuesParams() override { return Values.get(); }
  TPmDynamicConditionDataType GetDataType() override { return DataType; }
  Integer GetSpecialSubtype() override { return SpecialSubtype; }
  TPmParameter* GetValueBag() override { return Bag.get(); }
  bool GetConvertWildChars() override { return ConvertWildChars; }
  // Independent of GetFulltextOn, which stays false: setting Fulltext reports that the search is
  // supported, not that it is turned on.
  bool SupportFulltext() override { return Fulltext; }
  Char GetFulltextEscapeChar() override { return EscapeChar; }
  Char GetFulltextPhraseChar() override { return PhraseChar; }
  bool GetDoUpper() override { return DoUpper; }
  TPmDynSQLConditionKind GetUsedKind() override { return UsedKind; }
  void SetUsedKind(TPmDynSQLConditionKind Value) override { UsedKind = Value; }
  // The plain date getters stay empty even when HighIncreased is set, so code that needs both ends
  // of a range gets only the increased one.
  String GetDateValue() override { return {}; }
  String GetDateFromValue() override { return {}; }
  String GetDateToValue() override { return {}; }
  String GetDateToValueHighIncreased() override { return HighIncreased; }
  bool IsNeedNationalConstPrefix() override { return NationalPrefix; }

  bool GetNoDynSQLSecurity() override { return false; }
  void SetNoDynSQLSecurity(bool) override {}
  // Empty even after SetValueParam; that text can be reached only through GetValuesParams.
  String GetValue() override { return {}; }
  void SetValue(const String&) override {}
  // Null, not an empty list, so a caller that walks the list has to test the pointer first.
  TStrings* GetValueList() override { return nullptr; }
  void InitRollMaster(const IPtr<IPmRollMaster>&, const IPtr<IPmContext>&) override {}
  bool AlwaysList() override { return false; }
  String GetCaption() override { return {}; }
  String GetID() override { return {}; }
  bool GetUsed() override { return true; }
  bool GetHidden() override { return false; }
  bool CheckValues() override { return true; }
  bool CheckValuesEmpty() override { return false; }
  String GetLastError() override { return {}; }
  // Parameters added with SetValueParam are not counted. Zero agrees with GetValues, which returns
  // an empty string for every index.
  Integer GetValueCount() override { return 0; }
  TPmParameter* GetValuesBackup() override { return nullptr; }
  String GetValues(Integer) override { return {}; }
  void SetValues(Integer, const String&) override {}
  String GetValueHigh() override { return {}; }
  void SetValueHigh(const String&) override {}
  void ReadData(TPmReader*) override {}
  void WriteData(TPmWriter*) override {}
  void SetParams(TStrings*) override {}
  TStrings* GetParams() override { return nullptr; }
  void LoadFromParam(TPmParameter*) override {}
  void SaveToParam(TPmParameter*) override {}
  bool MustUsedForSecurity() override { return false; }
  bool GetWithDocumentsWithoutRows() override { return false; }
  bool GetEnableWithDocumentsWithoutRowsCheckBox() override { return false; }
  void FillFValuesWithDates() override {}
  void Clear() override {}
  void DropSelection() override {}
  bool GetIsReplacement() override { return false; }
  bool GetUsedForSecurity() override { return false; }
  void SetUsedForSecurity(bool) override {}
  TPmConditionLinkTarget GetLinkTarget() override { return cltWhere; }
  void SetLinkTarget(TPmConditionLinkTarget) override {}
  Integer GetDataset() override { return 0; }
  IPtr<IPmConditionLink> GetParent() override { return nullptr; }
  void SetParent(const IPtr<IPmConditionLink>&) override {}
  void Assign(const IPtr<IPmConditionLink>&) override {}
  String GetParamValue(const String&) override { return {}; }
  void SetDefaultValues() override {}
  void SetDescription(TStrings*) override {}
  TStrings* GetDescription() override { return nullptr; }
  TPmDynamicSQLConditionDesc* GetDescriptor() override { return nullptr; }
  String GetFinalSQL() override { return {}; }
  IPtr<IPmList<IPtr<IPmConditionLink>>> GetChildren() override { return nullptr; }
  void ChildNotify(const IPtr<IPmConditionLink>&, TPmChildOperation) override {}
  // The handler is dropped: GetOnChanged returns an empty event, and changing a field notifies
  // nobody.
  void SetOnChanged(const TNotifyEvent&) override {}
  TNotifyEvent GetOnChanged() override { return {}; }
  bool GetHasChildren() override { return false; }
  String GetTemplate() override { return {}; }
  void SetSQL(TStrings*) override {}
  TStrings* GetSQL() override { return nullptr; }
  void PrepareLink(Integer) override {}
  void PrepareLinkForSelection(Integer) override {}
  void UnPrepareLink() override {}
  // False even for a name set with SetBagBoolean(name, true); such a switch must be read from the
  // bag itself.
  bool GetBooleanParamValue(const String&) override { return false; }
  String GetAssignedFrom() override { return {}; }
  bool GetUsableForLocalization() override { return true; }
  Integer GetSelectType() override { return 0; }
  bool GetIsMultiSetup() override { return false; }
  String GetDisplayText() override { return {}; }
  IPtr<IPmDynamicSQLResolver> GetResolver() override { return nullptr; }
  String GetConditionSqlFromDescriptor(TPmDynSQLConditionKind) override { return {}; }
  String GetSelectionID() override { return {}; }
  bool SupportNegation() override { return false; }
  bool GetShowInConditions() override { return true; }
  IPtr<IPmRoll> GetRoll() override { return nullptr; }
  Integer GetSecurityMask() override { return 0; }
  bool GetMultiChoice() override { return false; }
  // False for every name, including those a test has added to Values or Bag.
  bool ParamExist(const String&) override { return false; }
  IPtr<IPmContext> GetContext() override { return nullptr; }
  void SetReadOnlyByProgram(bool) override {}
  void SetValueList(TStrings*) override {}
  TPmConditionLinkGetCaptionEvent GetOnGetCaption() override { return {}; }
  void SetOnGetCaption(const TPmConditionLinkGetCaptionEvent&) override {}
  void DoOnDataChanged() override {}
  bool GetFulltextOn() override { return false; }
  void ClearDisplayTextCacheBuffer() override {}
  String SupportWithNull() override { return {}; }
  void DeleteValueList() override {}
  void GetValuesForSubType16(Integer) override {}
  bool GetAlwaysUsed() override { return false; }
  String GetSecurityRelated() override { return {}; }
  bool GetIsNegation() override { return false; }
  bool GetIsReadOnly() override { return false; }
  bool GetExcludeIfEmpty() override { return false; }
  bool SupportExcludeIfEmpty() override { return false; }
  IPtr<IPmApplicationContext> GetAppContext() override { return nullptr; }
  bool GetAlwaysHidden() override { return false; }
  String GetValueByName(const String&) override { return {}; }
  void SetValueByName(const String&, const String&) override {}
  String GetIdentToHash() override { return {}; }
  bool GetCanCallLinkChange() override { return false; }
  void SetCanCallLinkChange(bool) override {}
};
