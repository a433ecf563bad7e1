// The run-time contracts of a dynamic SQL: the query object, its conditions and sort
// orders, the resolver that writes their SQL, the controller hooks and the selection
// manager; with their types and constant tables, and the search-mask conversion. The
// objects behind these contracts belong to the host and the visual layer.
#pragma once

#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "dynsql/Roll.Interfaces.h"
#include "dynsql/iZOZDataSetSorter.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "runtime/iAppContext.h"
#include "runtime/iGenericsCustomCollections.h"

class TCustomForm;
class TDataSet;
class TDataSource;
class TObjectList;
class TPmCustomDataSet;
class TPmEventDispatcher;
class TStringList;
struct IPmRollMaster;

// The values are bit positions in TPmDynamicSqlStateTypes: dsLoading with dsClearing is 1 | 4 = 5.
// Reordering them changes the meaning of every mask.
enum TPmDynamicSqlStateType : uint8_t { dsLoading, dsSaving, dsClearing };
using TPmDynamicSqlStateTypes = uint8_t;  // bit (1 << TPmDynamicSqlStateType)

// Mind two similar choices: dftftLastYear is offered as the previous calendar year,
// dftftInLastYear as the past year. The numeric order differs from the order offered to the user,
// which is set by DateFromToFilterDescriptions.
enum TPmDateFromToFilterType : uint8_t {
  dftftSpecifiedDates, dftftOwnSetting, dftftActualYear, dftftLastYear, dftftActualMonth, dftftLastMonth,
  dftftActualWeek, dftftLastWeek, dftftActualQuarter, dftftLastQuarter, dftftYesterday, dftftToday,
  dftftActualFiscalYear, dftftLastFiscalYear, dftftInLastYear
};
// A separate type from the range choices with its own numbers: dftToday is 3 here, while
// dftftToday is 11. Do not cast one to the other.
enum TPmDateFilterType : uint8_t { dftSpecifiedDates, dftOwnSetting, dftYesterday, dftToday };
// Read and set on a condition through GetLinkTarget and SetLinkTarget.
enum TPmConditionLinkTarget : uint8_t { cltWhere, cltJoin };
// Passed with the child to IPmConditionLink::ChildNotify. A change of the link and a change of its
// data are separate operations, just as the controller has separate events for them.
enum TPmChildOperation : uint8_t { cnInsert, cnRemove, cnChange, cnDataChange };
// okNone has the value zero, so a zero-initialised kind means no direction.
enum TPmOrderKind : uint8_t { okNone, okAscending, okDescending };

// Pairs a text with its code. Find an entry by Code, not by using the code as an index:
// dftftOwnSetting has the value 1, but entry 1 of the table is dftftActualFiscalYear and the own
// setting comes last.
struct TPmDateFromToFilterDescription {
  const char16_t* Text;
  TPmDateFromToFilterType Code;
};
// As with the ranges, search by Code; the position in the table is just the display order.
struct TPmDateFilterDescription {
  const char16_t* Text;
  TPmDateFilterType Code;
};

// The date range choices and the single date choices in the order they are offered.
inline constexpr TPmDateFromToFilterDescription DateFromToFilterDescriptions[] = {
    {u"Podle zadaných datumů", dftftSpecifiedDates}, {u"Aktuální fiskální rok", dftftActualFiscalYear},
    {u"Minulý fiskální rok", dftftLastFiscalYear},   {u"Aktuální kalendářní rok", dftftActualYear},
    {u"Minulý kalendářní rok", dftftLastYear},       {u"Aktuální měsíc", dftftActualMonth},
    {u"Minulý měsíc", dftftLastMonth},               {u"Aktuální týden", dftftActualWeek},
    {u"Minulý týden", dftftLastWeek},                {u"Aktuální čtvrtletí", dftftActualQuarter},
    {u"Minulé čtvrtletí", dftftLastQuarter},         {u"Pouze dnes", dftftToday},
    {u"Včera", dftftYesterday},                      {u"Za poslední rok", dftftInLastYear},
    {u"Vlastní nastavení", dftftOwnSetting},
};
// The order differs from the enum: entry 1 is dftToday, whose value is 3. A new enumerator needs
// an entry here to be offered.
inline constexpr TPmDateFilterDescription DateFilterDescriptions[] = {
    {u"Dle zadaného data", dftSpecifiedDates},
    {u"Dnes", dftToday},
    {u"Včera", dftYesterday},
    {u"Vlastní nastavení", dftOwnSetting},
};

inline constexpr const char16_t* CatItem = u"CatItem";
inline constexpr const char16_t* CatItemValue = u"CatItemValue";
inline constexpr const char16_t* CatItemChangeDate = u"CatItemChangeDate";
// The size units of the condition links, smallest first.
inline constexpr const char16_t* SizeUnitTexts[] = {u"B", u"kB", u"MB", u"GB"};

// Conditions, orders, resolver and dynamic SQL refer to one another, and the event aliases below
// name them before their definitions, so all are declared first.
struct IPmConditionLink;
struct IPmDynamicSQL;
struct IPmDynamicSQLController;
struct IPmDynamicSQLResolver;
struct IPmOrderLink;
struct IPmSelectionManager;

using TPmCreateSQLFragmentEvet = TMethodPtr<void(String& aSQLFragment)>;
using TPmCreateSQLOrderByEvet = TMethodPtr<void(String& aSQLFragment)>;
using TPmConditionLinkGetCaptionEvent = TMethodPtr<String(const IPtr<IPmConditionLink>& AConditionLink)>;
using TPmOnGetDynamicSQLEvent = TMethodPtr<IPtr<IPmDynamicSQL>(TObject* Sender)>;

// The user's search mask as a LIKE pattern with escape character "~": "*" and "?" are the
// wildcards, SQL's own wildcards are escaped, a typed "~" is dropped, quotes are doubled.
String SearchMaskToLike(const String& AMask);

// Named selections of object IDs.
struct IPmSelectionManager : IInterface {
  static constexpr TGUID IID = "{E1710DE9-3C56-4C39-A544-0B641C0D0243}"_guid;
  // Returns the ID that the other methods take. Keep it, as it is needed to add to the selection
  // and to delete it.
  virtual String CreateSelection() = 0;
  virtual void DeleteSelections() = 0;
  virtual void DeleteSelection(const String& AID) = 0;
  // The overloads of AddToSelection differ in the container that brings the IDs, so a caller can
  // pass what it already has without copying it over.
  virtual void AddToSelection(const String& AID, TStrings* AObjIDs) = 0;
  virtual void AddToSelection(const String& AID, const IPtr<IPmIntegerStrings>& AObjIDs) = 0;
  virtual void AddToSelection(const String& AID, const IPtr<IPmList<String>>& AObjIDs) = 0;
  // A hash set brings each ID once and in no particular order.
  virtual void AddToSelection(const String& AID, const IPtr<IPmHashSet<String>>& AObjIDs) = 0;
  // For IDs that come with tags; RemoveFromSelection has a matching form.
  virtual void AddToSelection(const String& AID, const IPtr<IPmList<String>>& AObjIDs,
                              const IPtr<IPmList<String>>& ATags) = 0;
  virtual void RemoveFromSelection(const String& AID, TStrings* AObjIDs) = 0;
  virtual void RemoveFromSelection(const String& AID, const IPtr<IPmIntegerStrings>& AObjIDs) = 0;
  virtual void RemoveFromSelection(const String& AID, const IPtr<IPmList<String>>& AObjIDs) = 0;
  virtual void RemoveFromSelection(const String& AID, const IPtr<IPmList<String>>& AObjIDs,
                                   const IPtr<IPmList<String>>& ATags) = 0;
  virtual void Sweep() = 0;
};

// One sort order of a dynamic SQL.
struct IPmOrderLink : IInterface {
  static constexpr TGUID IID = "{31A68516-EBDC-4E77-BF13-5BDD4C66867B}"_guid;
  // An order can be stored in three ways: through a writer, a parameter or a string. Each has its
  // own reading counterpart, so a newly stored property must be added to both sides of each pair,
  // and a reader must take the values in the order in which the writer puts them.
  virtual void WriteData(TPmWriter* Writer) = 0;
  virtual void ReadData(TPmReader* Reader) = 0;
  virtual void SaveToParam(TPmParameter* AParam) = 0;
  virtual void LoadFromParam(TPmParameter* AParam) = 0;
  virtual void SaveToString(String& AString) = 0;
  virtual void LoadFromString(const String& AString) = 0;
  virtual void Clear() = 0;
  virtual void Assign(const IPtr<IPmOrderLink>& ALink) = 0;
  virtual bool GetUsed() = 0;
  virtual TPmOrderKind GetUsedKind() = 0;
  virtual void SetUsedKind(TPmOrderKind Value) = 0;
  virtual String GetID() = 0;
  // Ties the order to one data set; IPmDynamicSQLResolver::GetOrderPart asks for the sort text by
  // such an index.
  virtual Integer GetDataSetIndex() = 0;
  virtual Integer GetOrder() = 0;  // position among the used orders
  virtual void SetOrder(Integer Value) = 0;
  virtual String GetCaption() = 0;
  virtual String GetSQL() = 0;
  virtual bool GetHidden() = 0;
  virtual String GetTemporarySortFieldName() = 0;
  virtual void SetTemporarySortFieldName(const String& Value) = 0;
  virtual String GetFinalSQL() = 0;
  // The direction comes from the caller, so the SQL for another direction can be had without
  // changing the order through SetUsedKind.
  virtual String GetFinalSQL(TPmOrderKind AOrderKind) = 0;
};

// Writes the SQL parts of the dynamic SQL's data sets.
struct IPmDynamicSQLResolver : IInterface {
  static constexpr TGUID IID = "{46C8CB78-0E54-4010-809D-1E251314EC76}"_guid;
  virtual IPtr<IPmDynamicSQL> GetDynSQL() = 0;
  virtual IPtr<IPmConditionLink> LinkByID(const String& AID) = 0;
  virtual Integer GetLinkCount() = 0;
  virtual IPtr<IPmConditionLink> GetLinks(Integer AnIndex) = 0;
  virtual Integer GetOrderCount() = 0;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
  // Works by data set name, whereas GetWherePart and GetOrderPart work by index; GetDatasetIndex
  // leads from one to the other. UnPrepareLinks must be given the same name to undo this call.
  virtual void PrepareLinks(const String& ADataSetName) = 0;
  virtual void UnPrepareLinks(const String& ADataSetName) = 0;
  // ASQL is a non-const reference, so the call may change the text passed in as well as return a
  // part. Pass a copy if the original is still needed.
  virtual String GetWherePart(Integer DatasetIndex, String& ASQL) = 0;
  virtual String GetOrderPart(Integer DatasetIndex) = 0;
  // The crate pointer itself is passed by reference, so an implementer can create or replace the
  // crate and not merely fill it. Afterwards use the variable that was passed, not an earlier copy
  // of the pointer.
  virtual void FillSortCrate(IPtr<INRLFieldsSortCrate>& ACrate) = 0;
  virtual void CreateUserDynSQLConditionLinkForDataset(const String& ADatasetName) = 0;
  virtual Integer GetDatasetIndex(const String& ADatasetName) = 0;
  virtual bool CheckFastSearchLink() = 0;
  virtual Integer GetOrderHiddenCount() = 0;
  virtual IPtr<IPmOrderLink> GetOrders(Integer AnIndex) = 0;
  virtual IPtr<IPmOrderLink> OrderById(const String& AID) = 0;
  virtual String GetMainAlias() = 0;
  virtual String GetIdentHash() = 0;
};

// Business-side hooks of a dynamic SQL.
struct IPmDynamicSQLController : IInterface {
  static constexpr TGUID IID = "{9BCA2102-B3A4-11D3-9852-005004634BC3}"_guid;
  virtual String LinkValueToMessage(const IPtr<IPmConditionLink>& ALink) = 0;
  // The value is given separately from the link, so a value other than the link's current one can
  // be formatted too.
  virtual String FormatLinkValue(const IPtr<IPmConditionLink>& ALink, const String& AValue) = 0;
  virtual void ValueBagChanged(const IPtr<IPmConditionLink>& ALink) = 0;
  // With the link bound, this and DoAfterValidate have the parameters of TPmRollValidateHook and
  // can serve as the two hooks of RollFindPart. That function passes AResult as false here,
  // because nothing has been searched yet.
  virtual void DoBeforeValidate(const IPtr<IPmConditionLink>& ALink, bool AResult, TPmParameters* AParams,
                                TPmValidate AType) = 0;
  // Gets the real result. When it is driven by RollFindPart, false covers both no match and a
  // refusal by data protection.
  virtual void DoAfterValidate(const IPtr<IPmConditionLink>& ALink, bool AResult, TPmParameters* AParams,
                               TPmValidate AType) = 0;
  virtual void FillComboValues(const IPtr<IPmConditionLink>& ALink, TStrings* ANames, TStrings* AValues) = 0;
  virtual void SetDefaultLinkData(const IPtr<IPmConditionLink>& ALink) = 0;
  virtual void DoSetDefaultLinkParams() = 0;
  virtual void ReplaceSpecialParams() = 0;
  virtual void ReplaceSpecialParamsForLink(const IPtr<IPmConditionLink>& ALink) = 0;
  virtual void BeforePrepareDynSql() = 0;
  virtual void FillUserParams(TPmParameter* AParams) = 0;
  virtual TNotifyEvent GetOnLinkChanged() = 0;
  // One handler is held for the event, so setting another replaces it. Read the current one first
  // if it has to be called on or restored.
  virtual void SetOnLinkChanged(const TNotifyEvent& AValue) = 0;
  virtual TNotifyEvent GetOnLinkDataChanged() = 0;
  // Separate from OnLinkChanged: a listener interested in both kinds of change must set both.
  virtual void SetOnLinkDataChanged(const TNotifyEvent& AValue) = 0;
  // Both arguments are references the method can write to, so pass variables and read them after
  // the call.
  virtual bool CheckLinkValue(String& ALinkID, String& AMessage) = 0;
  virtual bool NeedDeepChecking(String& ADescription, TGUID& ASiteClassID) = 0;
  virtual void GetReportsOrExportsFilterParams(TPmParameters* AParams, bool AIsReport) = 0;
};

// The dynamic SQL object.
struct IPmDynamicSQL : IInterface {
  static constexpr TGUID IID = "{E1FE321F-E25F-4FB6-9FF7-175668B576EE}"_guid;
  virtual Integer GetConditionCount() = 0;
  virtual TPmDynamicSQLDescriptor* GetDescriptor() = 0;
  virtual TGUID GetID() = 0;
  virtual Integer GetKeyCount() = 0;
  virtual Integer GetUserFieldKeyCount() = 0;
  virtual IPtr<IPmDynamicSQLResolver> GetResolver() = 0;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
  virtual Integer GetDataSetCount() = 0;
  // GetDataSetCount gives the number of data sets; the same index addresses GetDataSet and
  // GetDataSetDesc.
  virtual TDataSource* GetDataSource(Integer Index) = 0;
  virtual TPmEventDispatcher* GetEventDispatcher() = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  virtual IPtr<IPmPersistAction> GetSQLAction(Integer AIndex) = 0;
  virtual bool GetNoSelect() = 0;
  virtual void SetNoSelect(bool Value) = 0;
  virtual TObjectList* GetDataSets() = 0;
  // Returns nothing, so fetch the old action with GetSQLAction under the same index first if it is
  // to be put back later.
  virtual void ExchangeSQLAction(Integer AIndex, const IPtr<IPmPersistAction>& AAction) = 0;
  virtual bool GetSortedByObjectKey() = 0;
  virtual void SetSortedbyObjectKey(bool Value) = 0;
  virtual String GetSortObjectKeyName() = 0;
  virtual void SetSortObjectKeyName(const String& Value) = 0;
  virtual TPmCustomDataSet* DataSetByName(const String& AName) = 0;
  // Ask this before turning on SetSortedbyObjectKey. The sort is described by several separate
  // settings: that switch, the key name and the class ID.
  virtual bool SupportsObjectKeySorting() = 0;
  virtual TPmDynamicSQLConditionDesc* GetConditionDesc(Integer Index) = 0;
  virtual TPmDynamicSQLKeyDesc* GetKeyDesc(Integer Index) = 0;
  virtual TPmDynamicSQLKeyDesc* GetUserFieldKeyDesc(Integer Index) = 0;
  virtual bool GetSingleKeys() = 0;
  virtual IPtr<IPmSelectionManager> GetSelectionManager() = 0;
  virtual IPtr<IPmDynamicSQLController> GetController() = 0;
  virtual TPmDynamicSQLDatasetDesc* GetDataSetDesc(Integer Index) = 0;
  virtual TPmParameters* GetParameters() = 0;
  // Finds the index by name, IndexOfDataSet by the object itself.
  virtual Integer GetDataSetIndex(const String& AName) = 0;
  // Copies into this existing object, while Clone returns another one. AssignConditions and
  // AssignOrders cover the two parts separately.
  virtual void Assign(const IPtr<IPmDynamicSQL>& ADynSQL, bool AIgnoreMissingLink, bool AWithoutOrders) = 0;
  virtual TPmCustomDataSet* GetDataSet(Integer Index) = 0;
  virtual void Prepare() = 0;
  // This form adds a list for errors. The caller owns it and should look into it after the call,
  // as the method has no result to report failure.
  virtual void Prepare(TPmParameters* ADataSets, TStrings* AErrors) = 0;
  virtual void CloseDatasets() = 0;
  virtual bool GetPrepared() = 0;
  virtual void SetPrepared(bool Value) = 0;
  virtual TPmParameters* GetUsedDatasets() = 0;
  virtual TPmCreateSQLFragmentEvet GetOnCreateSQLFragment() = 0;
  // The handler receives the fragment by reference and edits it in place, so what it leaves there
  // becomes SQL text and must be valid at that spot. This event and the ORDER BY one have the same
  // signature, so the compiler will not notice if their handlers are swapped.
  virtual void SetOnCreateSQLFragment(const TPmCreateSQLFragmentEvet& Value) = 0;
  virtual TPmCreateSQLOrderByEvet GetOnCreateSQLOrderBy() = 0;
  virtual void SetOnCreateSQLOrderBy(const TPmCreateSQLOrderByEvet& Value) = 0;
  virtual String GetOrderByDisplayText() = 0;
  // Several states can be set at once, so test with a mask, as in GetState() & (1 << dsSaving),
  // and not with ==.
  virtual TPmDynamicSqlStateTypes GetState() = 0;
  virtual void Clear() = 0;
  virtual void LoadFromParam(TPmParameter* AParam) = 0;
  virtual void SaveToParam(TPmParameter* AParam) = 0;
  virtual TGUID GetSortObjectCLSID() = 0;
  virtual void SetSortObjectCLSID(const TGUID& Value) = 0;
  virtual void FillListsWithObjectKeys(TStringList* ANamesList, TStringList* ADescList) = 0;
  virtual IPtr<IPmDynamicSQL> Clone() = 0;
  virtual void Close() = 0;
  virtual bool CheckAndQueryUncompleteConditions(TCustomForm* AParentForm, bool AInteractive) = 0;
  virtual bool GetPreferSortedByObjectKey() = 0;
  virtual void SetPreferSortedByObjectKey(bool Value) = 0;
  virtual Integer IndexOfDataSet(TDataSet* ADataset) = 0;
  virtual void AssignConditions(const IPtr<IPmDynamicSQL>& ADynSQL, bool AIgnoreMissingLink) = 0;
  virtual void AssignOrders(const IPtr<IPmDynamicSQL>& ADynSQL, bool AIgnoreMissingLink) = 0;
  virtual String EvaluateQRExpresionsInSQL(const String& ASQL) = 0;
  // From here to the end the methods repeat those of IPmDynamicSQLResolver with the same
  // signatures, so a change to one contract has to be made in the other. The WHERE and ORDER parts
  // and UnPrepareLinks are not repeated; reach them through GetResolver.
  virtual IPtr<IPmConditionLink> LinkByID(const String& AID) = 0;
  virtual Integer GetLinkCount() = 0;
  virtual IPtr<IPmConditionLink> GetLinks(Integer AnIndex) = 0;
  virtual Integer GetOrderCount() = 0;
  virtual Integer GetOrderHiddenCount() = 0;
  virtual IPtr<IPmOrderLink> GetOrders(Integer AnIndex) = 0;
  virtual IPtr<IPmOrderLink> OrderById(const String& AID) = 0;
  virtual String GetMainAlias() = 0;
  virtual bool CheckFastSearchLink() = 0;
  virtual void CreateUserDynSQLConditionLinkForDataset(const String& ADatasetName) = 0;
  virtual void PrepareLinks(const String& ADataSetName) = 0;
  virtual void FillSortCrate(IPtr<INRLFieldsSortCrate>& ACrate) = 0;
  virtual String GetIdentHash() = 0;
};

// One condition of a dynamic SQL.
struct IPmConditionLink : IInterface {
  static constexpr TGUID IID = "{05DEA2AD-E516-43E3-AD4F-CF2B5BA2C4DF}"_guid;
  virtual bool GetCaseSensitive() = 0;
  virtual TPmParameters* GetValuesParams() = 0;  // "{:VALUE}", "{:HIGH}", ...
  virtual TPmDynamicConditionDataType GetDataType() = 0;
  virtual Integer GetSpecialSubtype() = 0;
  virtual TPmParameter* GetValueBag() = 0;  // "{OPTION}", "{FULLTEXTON}", ... through AsList
  virtual bool GetConvertWildChars() = 0;
  virtual bool SupportFulltext() = 0;
  virtual Char GetFulltextEscapeChar() = 0;
  virtual Char GetFulltextPhraseChar() = 0;
  virtual bool GetDoUpper() = 0;
  virtual TPmDynSQLConditionKind GetUsedKind() = 0;
  virtual void SetUsedKind(TPmDynSQLConditionKind Value) = 0;
  virtual String GetDateValue() = 0;
  virtual String GetDateFromValue() = 0;
  virtual String GetDateToValue() = 0;
  virtual String GetDateToValueHighIncreased() = 0;
  // SQL writes a national character constant as N'...'; this tells whether the condition's
  // constants need that prefix.
  virtual bool IsNeedNationalConstPrefix() = 0;
  virtual bool GetNoDynSQLSecurity() = 0;
  virtual void SetNoDynSQLSecurity(bool Value) = 0;
  virtual String GetValue() = 0;
  virtual void SetValue(const String& Value) = 0;
  virtual TStrings* GetValueList() = 0;
  virtual void InitRollMaster(const IPtr<IPmRollMaster>& ARollMaster, const IPtr<IPmContext>& AContext) = 0;
  virtual bool AlwaysList() = 0;
  virtual String GetCaption() = 0;
  virtual String GetID() = 0;
  virtual bool GetUsed() = 0;
  virtual bool GetHidden() = 0;
  virtual bool CheckValues() = 0;
  virtual bool CheckValuesEmpty() = 0;
  // Text to read after CheckValues or CheckValuesEmpty, whose bool results give no reason by
  // themselves.
  virtual String GetLastError() = 0;
  virtual Integer GetValueCount() = 0;
  virtual TPmParameter* GetValuesBackup() = 0;
  virtual String GetValues(Integer Index) = 0;
  virtual void SetValues(Integer Index, const String& AValue) = 0;
  // The upper value beside GetValue; among the values parameters the pair goes by the names
  // {:HIGH} and {:VALUE}.
  virtual String GetValueHigh() = 0;
  virtual void SetValueHigh(const String& Value) = 0;
  // Must take the values in exactly the order in which WriteData puts them, or everything after
  // the first difference is misread.
  virtual void ReadData(TPmReader* Reader) = 0;
  virtual void WriteData(TPmWriter* Writer) = 0;
  virtual void SetParams(TStrings* Value) = 0;
  virtual TStrings* GetParams() = 0;
  virtual void LoadFromParam(TPmParameter* AParam) = 0;
  virtual void SaveToParam(TPmParameter* AParam) = 0;
  virtual bool MustUsedForSecurity() = 0;
  virtual bool GetWithDocumentsWithoutRows() = 0;
  virtual bool GetEnableWithDocumentsWithoutRowsCheckBox() = 0;
  virtual void FillFValuesWithDates() = 0;
  virtual void Clear() = 0;
  virtual void DropSelection() = 0;
  virtual bool GetIsReplacement() = 0;
  virtual bool GetUsedForSecurity() = 0;
  virtual void SetUsedForSecurity(bool Value) = 0;
  virtual TPmConditionLinkTarget GetLinkTarget() = 0;
  virtual void SetLinkTarget(TPmConditionLinkTarget Value) = 0;
  virtual Integer GetDataset() = 0;
  virtual IPtr<IPmConditionLink> GetParent() = 0;
  // Parent and children are passed as IPtr in both directions. An implementer that stores both
  // that way forms a reference cycle, which has to be broken, for example by setting the parent to
  // null.
  virtual void SetParent(const IPtr<IPmConditionLink>& Value) = 0;
  virtual void Assign(const IPtr<IPmConditionLink>& ALink) = 0;
  virtual String GetParamValue(const String& AName) = 0;
  virtual void SetDefaultValues() = 0;
  virtual void SetDescription(TStrings* Value) = 0;
  virtual TStrings* GetDescription() = 0;
  virtual TPmDynamicSQLConditionDesc* GetDescriptor() = 0;
  virtual String GetFinalSQL() = 0;
  virtual IPtr<IPmList<IPtr<IPmConditionLink>>> GetChildren() = 0;
  // The upward path in the tree: a parent is told which child changed and how, so it can tell a
  // new or removed child from changed data.
  virtual void ChildNotify(const IPtr<IPmConditionLink>& AChild, TPmChildOperation AOperation) = 0;
  // Replaces the handler set before; use GetOnChanged first to keep it.
  virtual void SetOnChanged(const TNotifyEvent& Value) = 0;
  virtual TNotifyEvent GetOnChanged() = 0;
  virtual bool GetHasChildren() = 0;
  virtual String GetTemplate() = 0;
  virtual void SetSQL(TStrings* AValue) = 0;
  virtual TStrings* GetSQL() = 0;
  virtual void PrepareLink(Integer ALinkIndex) = 0;
  virtual void PrepareLinkForSelection(Integer ALinkIndex) = 0;
  // Takes no index and is the one counterpart to both PrepareLink and PrepareLinkForSelection.
  virtual void UnPrepareLink() = 0;
  // A bool cannot show that the parameter is missing; ask ParamExist first where missing and false
  // must be told apart.
  virtual bool GetBooleanParamValue(const String& AParamName) = 0;
  virtual String GetAssignedFrom() = 0;
  virtual bool GetUsableForLocalization() = 0;
  virtual Integer GetSelectType() = 0;
  virtual bool GetIsMultiSetup() = 0;
  virtual String GetDisplayText() = 0;
  virtual IPtr<IPmDynamicSQLResolver> GetResolver() = 0;
  // The kind is an argument, so the SQL of another kind can be read without switching the link by
  // SetUsedKind.
  virtual String GetConditionSqlFromDescriptor(TPmDynSQLConditionKind AValue) = 0;
  virtual String GetSelectionID() = 0;
  virtual bool SupportNegation() = 0;
  virtual bool GetShowInConditions() = 0;
  virtual IPtr<IPmRoll> GetRoll() = 0;
  virtual Integer GetSecurityMask() = 0;
  virtual bool GetMultiChoice() = 0;
  virtual bool ParamExist(const String& AName) = 0;
  virtual IPtr<IPmContext> GetContext() = 0;
  virtual void SetReadOnlyByProgram(bool Value) = 0;
  virtual void SetValueList(TStrings* Value) = 0;
  virtual TPmConditionLinkGetCaptionEvent GetOnGetCaption() = 0;
  // The event passes the link along, so one handler can supply captions for several links.
  virtual void SetOnGetCaption(const TPmConditionLinkGetCaptionEvent& Value) = 0;
  virtual void DoOnDataChanged() = 0;
  // Whether full text is switched on, as opposed to SupportFulltext, which says whether the
  // condition can use it.
  virtual bool GetFulltextOn() = 0;
  // Call this after changing values behind the link's back, for instance through the raw list from
  // GetValueList; otherwise GetDisplayText may still give the earlier text.
  virtual void ClearDisplayTextCacheBuffer() = 0;
  virtual String SupportWithNull() = 0;
  virtual void DeleteValueList() = 0;
  virtual void GetValuesForSubType16(Integer ASelectType) = 0;
  virtual bool GetAlwaysUsed() = 0;
  virtual String GetSecurityRelated() = 0;
  virtual bool GetIsNegation() = 0;
  virtual bool GetIsReadOnly() = 0;
  virtual bool GetExcludeIfEmpty() = 0;
  virtual bool SupportExcludeIfEmpty() = 0;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
  virtual bool GetAlwaysHidden() = 0;
  virtual String GetValueByName(const String& AName) = 0;
  // Addresses a value by name, where SetValues uses an index and SetValue the main value.
  virtual void SetValueByName(const String& AName, const String& AValue) = 0;
  virtual String GetIdentToHash() = 0;
  virtual bool GetCanCallLinkChange() = 0;
  // To silence change calls for a while, save GetCanCallLinkChange and put that value back
  // afterwards. Setting plain true would end the silence of an outer caller too early.
  virtual void SetCanCallLinkChange(bool Value) = 0;
};
