// The platform's data-aware grid: its columns with their extenders (user-defined columns
// with evaluated values), the data link, and the grid with its image column, columns
// manager, evaluator, report channel and profiling.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

#include "appservices/iPmProfiler.h"
#include "dbgrids/iPmGridComponents.h"
#include "dbgrids/uPmDBGridCache.h"
#include "grids/uNCLDBGrid.h"
#include "runtime/iAppContext.h"
#include "sys/system/StringList.h"
#include "businessobjects/uDataCol.h"
#include "businessobjects/uListOfMonikers.h"
#include "dbgrids/uPmTypedStringList.h"
#include "persistence/uValue.h"
#include "runtime/iGenericsCustomCollections.h"
#include "sys/system/Lists.h"

class TPmObjectEvaluator;
class TPmFieldList;
class TPmMemoryDataset;
class TPmDBGridPainter;
class TPmAutoConfirmationMaster;
class TChangeLink;
class TCustomImageList;
class TPmDBGrid;
class TPmInfoGridPanel;
class TPmDataDataSet;
class TPmParameter;
class TPopupMenu;

// A data set that pages its rows: operations over all rows refuse it.
struct IPmPagingDataSet : IInterface {
  static constexpr TGUID IID = "{9669380A-9FEE-4F91-BBCA-FA16D9287982}"_guid;
};

// The row-selection service of a data set outside the module: marks the rows of the IDs (all
// rows for none) in the given list, or inverts the marks of all rows.
struct IPmRowSelectionDataSet : IInterface {
  static constexpr TGUID IID = "{69AF6C13-CF5F-4003-8A3F-894E94DF4472}"_guid;
  virtual void SelectRows(TBookmarkList* ABookmarks, TStrings* AIDs) = 0;
  virtual void InvertRows(TBookmarkList* ABookmarks) = 0;
};

// The total count and current position of a paging data set.
struct IPmPagingPosition : IInterface {
  static constexpr TGUID IID = "{A15B586D-34A0-45BC-9861-71F2EEA6E286}"_guid;
  virtual Integer GetRecordCount() = 0;
  virtual Integer GetRecordPosition() = 0;
};

// An in-memory table whose bookmarks start with an 8-byte record reference: a row is marked
// when that reference is.
struct IPmRecordReferenceBookmarks : IInterface {
  static constexpr TGUID IID = "{0E3C2B7A-5D41-4F8E-9B62-7A1C3D9E4F50}"_guid;
};

enum TPmHowToSelectCommonDataSet { hsAll, hsInverse };

// The host's definition of a user field: its kind (1 to 3 carry an enumeration), the
// enumeration's captions one a line and the number of the first.
struct IPmUserFieldDefinition : IInterface {
  static constexpr TGUID IID = "{C5A5C76D-1EF2-11D6-BFB7-0020AFF92537}"_guid;
  virtual Integer GetKind() = 0;
  virtual String GetEnumText() = 0;
  virtual Integer GetStartValue() = 0;
};

// The application context's answer whether a class keeps its extended user fields ("X_",
// "Y_") in the common user-fields class.
struct IPmUserFieldClasses : IInterface {
  static constexpr TGUID IID = "{85E8A93C-648F-42E2-834B-18721DBBAC5A}"_guid;
  virtual IPtr<IInterface> FindUserFieldClass(const TGUID& AClassID) = 0;
};
inline constexpr TGUID kPmUserFieldsClassID = "{E22CC88F-B402-4C0B-801C-B8B45BE13BB0}"_guid;

using TPmGetAdditionalFieldsEvent = TMethodPtr<void(TObject* Sender, String& AFields)>;

// Texts of the extenders.
extern const Char* const rsPmDBGridEvalError;        // "Chyba (%s)"
extern const Char* const rsPmDBGridCannotEvaluate;   // "Výraz nelze vyhodnotit"
extern const Char* const rsPmDBGridEnumNotFound;     // "Položka výčtu (%s) nebyla nalezena"
extern const Char* const rsPmDBGridNotOnPaging;      // "Method %0:s is not supported on PagingDataSet"

// Open while a grid paints: the extenders of one row share the row's fields as parameters.
class TPmDBGridPaintScope {
 public:
  TPmDBGridPaintScope();
  ~TPmDBGridPaintScope();
  // A data event in the middle of a paint: the shared row is read again.
  static void RowChanged();
  TPmDBGridPaintScope(const TPmDBGridPaintScope&) = delete;
  TPmDBGridPaintScope& operator=(const TPmDBGridPaintScope&) = delete;
};

#define PM_EXT_PROP(Type, Name)                                    \
  Type Get##Name() override { return f##Name; }                    \
  void Set##Name(const Type& AValue) override { f##Name = AValue; }

class TPmColExtender : public TPersistent, public IPmColExtenderExt, public IPmColExtender {
  PM_CLASS(TPmColExtender, TPersistent)
 public:
  explicit TPmColExtender(const IPtr<IPmColumnToColExtenderConnector>& AColumn = nullptr);
  ~TPmColExtender() override;

  // Interface references never keep the extender alive: its column owns it.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;

  void Assign(TPersistent* Source) override;

  String GetProperDBMeaning() override;
  TPmEvalDisplayResult GetDisplayValue(TDataSet* ADataset) override;
  TPmEvalDisplayResult Evaluate(const String& AExpression, Integer ASubKey, TDataSet* ADataset) override;
  void Draw(TRect& ARect, TGridDrawState AState) override;
  String GetDisplayValueAsString(TDataSet* ADataset) override { return GetDisplayValue(ADataset).Data; }
  void ClearCache() override;
  void ClearCacheOnCurrentRow() override;

  PM_EXT_PROP(TPmUserDefColType, ColumnType)
  PM_EXT_PROP(TPmUserDefColDisplayType, DisplayType)
  PM_EXT_PROP(String, FieldName)
  String GetExpression() override { return fExpression; }
  void SetExpression(const String& AValue) override;
  PM_EXT_PROP(String, DisplayLinkedField)
  bool GetActive() override { return fActive; }
  void SetActive(const bool& AValue) override;
  PM_EXT_PROP(String, DisplayMask)
  PM_EXT_PROP(String, ColumnID)
  PM_EXT_PROP(bool, IsSystem)
  PM_EXT_PROP(bool, IsDesign)
  PM_EXT_PROP(bool, ConditionalFormat)
  PM_EXT_PROP(String, Condition)
  PM_EXT_PROP(bool, IsCondForeColor)
  PM_EXT_PROP(Integer, CondForeColor)
  PM_EXT_PROP(bool, IsCondBackColor)
  PM_EXT_PROP(Integer, CondBackColor)
  PM_EXT_PROP(String, ExpressionBackColor)
  PM_EXT_PROP(bool, BackFillRectangle)
  PM_EXT_PROP(bool, CondBold)
  PM_EXT_PROP(bool, CondItalic)
  PM_EXT_PROP(bool, IsForeColor)
  PM_EXT_PROP(Integer, ForeColor)
  PM_EXT_PROP(bool, IsBackColor)
  PM_EXT_PROP(Integer, BackColor)
  PM_EXT_PROP(bool, Bold)
  PM_EXT_PROP(bool, Italic)
  PM_EXT_PROP(bool, DisplayPercent)
  PM_EXT_PROP(bool, IsOver100Color)
  PM_EXT_PROP(Integer, Over100Color)
  TPersistent* GetInstance() override { return this; }
  PM_EXT_PROP(String, BusinessObjectCLSID)

  IPtr<IPmColumnToColExtenderConnector> GetColumn() override { return fColumn; }
  void SetColumn(const IPtr<IPmColumnToColExtenderConnector>& AValue) override { fColumn = AValue; }

  bool GetActiveOnSystem() const { return fActiveOnSystem; }
  // Changes only while the extender is not active.
  void SetActiveOnSystem(bool AValue);

  bool EvalCondition();
  Integer EvalExpressionBackColor();

  // The caption of an enumeration value of a counted column; other columns keep T.
  String GetHiddenListText(const String& T);
  // Takes the captions of a user-field definition (one per line) and the number of the first.
  void SetHiddenCaptions(const String& AEnumText, Integer AStartValue);
  Integer HiddenState() const { return fHiddenState; }
  TPmQREvResultCache* Cache() const { return fCache; }
  // Made on first use when the configured size allows one.
  TPmQREvResultCache* GetCache();
  TGridDrawState GridDrawState() const { return fGridDrawState; }
  // The class of the object that the dotted path APath leads to from class AClassID; the
  // null GUID when a step fails.
  static TGUID ResolveLinkedClassID(const IPtr<IPmObjectSpace>& ASpace, const TGUID& AClassID, const String& APath);
  // D's fields with the row's values; a field holding IDs of a class becomes a link to it.
  void FillFieldList(TPmMemoryDataset* D, TPmFieldList* AList);

 protected:
  void LoadHiddenList();
  // Evaluate, telling whether an exception was turned into the error text.
  TPmEvalDisplayResult EvaluateChecked(const String& AExpression, Integer ASubKey, TDataSet* ADataset, bool& ACaught);
  IPtr<IPmGridToColumnConnector> Grid();

 private:
  IPtr<IPmColumnToColExtenderConnector> fColumn;
  TStringList* fHiddenList;
  Integer fHiddenState = 0;
  Integer fHiddenStartValue = 1;
  bool fActive = false;
  bool fActiveOnSystem = false;
  bool fIsSystem = false;
  bool fIsDesign = false;
  String fColumnID;
  TPmUserDefColType fColumnType = udtLinked;
  TPmUserDefColDisplayType fDisplayType = uddtDefault;
  String fFieldName;
  String fExpression;
  String fDisplayLinkedField;
  bool fConditionalFormat = false;
  String fCondition;
  bool fIsCondForeColor = false;
  Integer fCondForeColor = 0;
  bool fIsCondBackColor = false;
  Integer fCondBackColor = 0;
  String fExpressionBackColor;
  bool fBackFillRectangle = false;
  bool fCondBold = false;
  bool fCondItalic = false;
  bool fIsForeColor = false;
  Integer fForeColor = 0;
  bool fIsBackColor = false;
  Integer fBackColor = 0;
  bool fBold = false;
  bool fItalic = false;
  String fDisplayMask;
  bool fDisplayPercent = false;
  bool fIsOver100Color = false;
  Integer fOver100Color = 0;
  String fBusinessObjectCLSID;
  TPmQREvResultCache* fCache = nullptr;
  TGridDrawState fGridDrawState = 0;
};

#undef PM_EXT_PROP

// Reference counting of the column does nothing: it belongs to its collection.
class TPmColumnNoRefCount : public TColumn {
  PM_CLASS(TPmColumnNoRefCount, TColumn)
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) { return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE; }
  Integer _AddRef() { return -1; }
  Integer _Release() { return -1; }
};

class TPmColumn : public TImplements<TPmColumnNoRefCount, IPmColumnToColExtenderConnector, IPmGridColumn> {
  PM_CLASS(TPmColumn, TImplements<TPmColumnNoRefCount, IPmColumnToColExtenderConnector, IPmGridColumn>)
 public:
  TPmColumn();
  ~TPmColumn() override;
  void Assign(TPersistent* Source) override;

  TPmColExtender* ColExtender() const { return fColExtender; }
  // Copies the settings; the column keeps its own extender.
  void SetColExtender(TPmColExtender* AValue) { fColExtender->Assign(AValue); }
  const String& Hint() const { return fHint; }
  void SetHint(const String& AValue) { fHint = AValue; }
  bool IsSystem() { return fColExtender->GetActive() ? fColExtender->GetIsSystem() : true; }

  // IPmColumnToColExtenderConnector
  IPtr<IPmGridToColumnConnector> GetGrid() override;
  String GetFieldName() override { return FieldName(); }
  void SetFieldName(const String& AValue) override { TColumn::SetFieldName(AValue); }
  TAlignment GetAlignment() override { return Alignment(); }
  void SetAlignment(TAlignment Value) override { TColumn::SetAlignment(Value); }
  Integer GetIndex() override { return Index(); }
  void SetIndex(Integer Value) override { TColumn::SetIndex(Value); }
  TColumn* GetInstance() override { return this; }

  // IPmGridColumn
  String CookFieldName() override;
  String GetIdentificator() override;
  bool GetVisible() override { return Visible(); }
  Integer GetRealWidth() override { return RealWidth(); }
  String GetTitleCaption() override;
  bool GetIsFixed() override;
  bool GetActive() override { return fColExtender->GetActive(); }
  bool GetActiveOnSystem() override { return fColExtender->GetActiveOnSystem(); }
  bool GetIsSystem() override { return fColExtender->GetIsSystem(); }
  bool GetIsDesign() override { return fColExtender->GetIsDesign(); }
  TPmUserDefColType GetColumnType() override { return fColExtender->GetColumnType(); }
  TPmUserDefColDisplayType GetDisplayType() override { return fColExtender->GetDisplayType(); }
  String GetExtFieldName() override { return fColExtender->GetFieldName(); }
  String GetExpression() override { return fColExtender->GetExpression(); }
  String GetDisplayLinkedField() override { return fColExtender->GetDisplayLinkedField(); }
  bool GetConditionalFormat() override { return fColExtender->GetConditionalFormat(); }
  String GetCondition() override { return fColExtender->GetCondition(); }
  bool GetIsCondForeColor() override { return fColExtender->GetIsCondForeColor(); }
  Integer GetCondForeColor() override { return fColExtender->GetCondForeColor(); }
  bool GetIsCondBackColor() override { return fColExtender->GetIsCondBackColor(); }
  Integer GetCondBackColor() override { return fColExtender->GetCondBackColor(); }
  String GetExpressionBackColor() override { return fColExtender->GetExpressionBackColor(); }
  bool GetBackFillRectangle() override { return fColExtender->GetBackFillRectangle(); }
  bool GetCondBold() override { return fColExtender->GetCondBold(); }
  bool GetCondItalic() override { return fColExtender->GetCondItalic(); }
  bool GetIsForeColor() override { return fColExtender->GetIsForeColor(); }
  Integer GetForeColor() override { return fColExtender->GetForeColor(); }
  bool GetIsBackColor() override { return fColExtender->GetIsBackColor(); }
  Integer GetBackColor() override { return fColExtender->GetBackColor(); }
  bool GetBold() override { return fColExtender->GetBold(); }
  bool GetItalic() override { return fColExtender->GetItalic(); }
  String GetDisplayMask() override { return fColExtender->GetDisplayMask(); }
  bool GetDisplayPercent() override { return fColExtender->GetDisplayPercent(); }
  bool GetIsOver100Color() override { return fColExtender->GetIsOver100Color(); }
  Integer GetOver100Color() override { return fColExtender->GetOver100Color(); }
  String GetBusinessObjectCLSID() override { return fColExtender->GetBusinessObjectCLSID(); }

 private:
  TPmColExtender* fColExtender;
  String fHint;
};

class TPmDBGridColumns : public TNCLDBGridColumns {
  PM_CLASS(TPmDBGridColumns, TNCLDBGridColumns)
 public:
  explicit TPmDBGridColumns(TNVclCustomDBGrid* AGrid = nullptr)
      : TNCLDBGridColumns(AGrid, TPmColumn::StaticClass()) {}
  TPmColumn* GetColumn(Integer Index) const { return static_cast<TPmColumn*>(Items(Index)); }
  void SetColumn(Integer Index, TPmColumn* Value) { GetColumn(Index)->Assign(Value); }
  TPmColumn* GetColumnByIdentificator(const String& AIdentificator) const;
  void ClearCacheOnColumns();
  void ClearCacheOnCurrentRow();
};

class TPmDBGridDataLink : public TGridDataLink {
  PM_CLASS(TPmDBGridDataLink, TGridDataLink)
 public:
  using TGridDataLink::TGridDataLink;

 protected:
  void DataEvent(TDataEvent Event, NativeInt Info) override;
  void DataSetChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** Field) override;
};

enum TPmDBGridOption { ngoAllowDelete };
using TPmDBGridOptions = uint8_t;  // bit = the option's ordinal

struct TPmGridIdentification {
  Integer GridIdentificator = 0;
  TGUID GridID{};
  TGUID BOCLSID{};
  String Name;
};

using TPmDbGridAfterSelectionChangedEvent = TMethodPtr<void(TObject* Sender, TStrings* List)>;
using TPmOnAcceptKeyEvent = TMethodPtr<void(Word Key, TShiftState Shift, bool& AResult)>;
using TDBGridOnCanVisibleColumnEvent = TMethodPtr<bool(TColumn* Column)>;
using TPmOnGetObjectSpaceEvent = TMethodPtr<IPtr<IPmObjectSpace>(TObject* Sender)>;

class TPmDBGrid : public TImplements<TNCLDBGrid, IPmAppContext2, IPmAppContext, IPmGridToColumnConnector, IPmGrid> {
  PM_CLASS(TPmDBGrid, TImplements<TNCLDBGrid, IPmAppContext2, IPmAppContext, IPmGridToColumnConnector, IPmGrid>)
 public:
  explicit TPmDBGrid(TComponent* AOwner = nullptr);
  ~TPmDBGrid() override;
  void BeforeDestruction() override;

  // Image column.
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* AValue);
  const String& ImageFieldName() const { return fImageFieldName; }
  void SetImageFieldName(const String& AValue);
  void UpdateGridImageColumn();
  Integer GetOffs();
  TColumn* ImageColumn() const { return fImageColumn; }

  TPmDBGridColumns* PmColumns() const { return static_cast<TPmDBGridColumns*>(Columns()); }
  TPmDBGridOptions PmOptions() const { return fPmOptions; }
  void SetPmOptions(TPmDBGridOptions AValue) { fPmOptions = AValue; }
  bool NoAutoColumnRestore() const { return fNoAutoColumnRestore; }
  void SetNoAutoColumnRestore(bool AValue) { fNoAutoColumnRestore = AValue; }
  bool ShowMemorySortingMenu() const { return fShowMemorySortingMenu; }
  void SetShowMemorySortingMenu(bool AValue) { fShowMemorySortingMenu = AValue; }
  bool ShowCellHint() const { return fShowCellHint; }
  void SetShowCellHint(bool AValue) { fShowCellHint = AValue; }
  const String& MultiSelectButtonCaption() const { return fMultiSelectButtonCaption; }
  void SetMultiSelectButtonCaption(const String& AValue);
  const String& MultiSelectButtonHint() const { return fMultiSelectButtonHint; }
  void SetMultiSelectButtonHint(const String& AValue);
  void SetMultiSelect(bool Value) override;

  // The record info panel: the form's, only referenced.
  TPmInfoGridPanel* InfoGridPanel() const { return fInfoGridPanel; }
  void SetInfoGridPanel(TPmInfoGridPanel* AValue);
  void RefreshInfoGridPanel();
  void UpdateInfoGridPanelCounts();
  void SetSuppressSelectedCountRefresh(bool AValue) { fSuppressSelectedCountRefresh = AValue; }
  void Invalidate() override;

  // Columns and layouts.
  virtual IPtr<IPmGridManager> GetColumnsMgr();
  const TPmGridIdentification& GridIdentification() const { return fGridIdentification; }
  void SetGridIdentification(const TPmGridIdentification& AValue);
  // The identification's grid GUID as GUID text, and packed.
  String GridID() const;
  String GridIDPacked() const;
  bool ColDefsAreSiteIndependent() const { return fColDefsAreSiteIndependent; }
  void SetColDefsAreSiteIndependent(bool AValue);
  void DisableCheckColumnsDefinition() { ++fDisableCheckColumnsDefinitionCounter; }
  void EnableCheckColumnsDefinition();
  void CheckColumnsDefinition();
  TNotifyEvent OnChangeColumnsDefinition;

  // Evaluation and context.
  TPmQREvaluator* GetEvaluator() override;
  void CreateChannel() override;
  void DropChannel();
  IPtr<IPmApplicationContext> GetAppContext() override;
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) override { fAppContext = AAppContext; }
  IPtr<IPmObjectSpace> ObjectSpace();
  bool IsDataSetDriven();
  TPmOnGetObjectSpaceEvent OnGetObjectSpace;

  // Paging data sets.
  bool IsPagingDataSet();
  void CheckNotPagingDataSet(const String& AMethodName);

  // Profiling of the public operations.
  void ProfilerEnter(const String& AName);
  void ProfilerExit(const String& AName);

  bool CanGridAcceptKey(Word AKey, TShiftState AShift) override;
  bool CanVisibleColumn(TColumn* AColumn);
  TPmOnAcceptKeyEvent OnAcceptKey;
  TDBGridOnCanVisibleColumnEvent OnCanVisibleColumn;
  TPmDbGridAfterSelectionChangedEvent AfterSelectionChanged;

  // IPmGridToColumnConnector
  void DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) override {
    TNVclCustomDBGrid::DefaultDrawColumnCell(Rect, DataCol, Column, State);
  }
  bool ActiveRowSelected() override;
  bool Focused() override { return TNCLDBGrid::Focused(); }
  bool GetIsColumnFixed(Integer AColumnIndex) override { return TNVclCustomDBGrid::GetIsColumnFixed(AColumnIndex); }
  TGridDataLink* GetDataLink() override { return DataLink(); }
  IPtr<IPmObjectSpace> GetObjectSpace() override { return ObjectSpace(); }
  TColor GetColor() override { return Color(); }
  TCanvas* GetCanvas() override { return Canvas(); }
  TComponentState GetComponentState() override { return ComponentState(); }
  Integer GetRow() override { return Row(); }
  TObject* GetInstance() override { return this; }
  Integer GetActiveRecord() override;
  TDataSet* GetDataSet() override;

  // IPmGrid
  TPmDBGridColumns* GetColumns() override { return PmColumns(); }
  TGUID GetGridID() override { return fGridIdentification.GridID; }
  bool GetColDefsAreSiteIndependent() override { return fColDefsAreSiteIndependent; }

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TDBGridColumns* CreateColumns() override;
  TGridDataLink* CreateDataLink() override;
  void DrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void LayoutChanged() override;
  void ColWidthsChanged() override;
  void ColumnGone(TColumn* AColumn) override;
  Integer GetFixedColCount() override;
  bool KeepsEditorOnRecordChange() override { return true; }
  IPtr<IPmProfiler> GetProfiler();

 private:
  friend class TPmDBGridDataLink;
  void ImageListChange(TObject* Sender);
  bool InfoPanelIsPaging() { return IsPagingDataSet(); }
  Integer InfoPanelRecordCount();
  Integer InfoPanelRecordPosition();
  void SelectedRowsChanged(TObject* Sender);

  TPmInfoGridPanel* fInfoGridPanel = nullptr;
  TCustomImageList* fImages = nullptr;
  TChangeLink* fImageChangeLink = nullptr;
  String fImageFieldName;
  TNotifyEvent fOldOnSelectedRowsChange;
  Integer fBeginEndSelectedRowsChangeCounter = 0;
  Integer fSelectedRowsChangeCounter = 0;
  TPmDBGridOptions fPmOptions = 0;
  TPmQREvaluator* fEvaluator = nullptr;
  TPmGridIdentification fGridIdentification;
  bool fColDefsAreSiteIndependent = false;
  TPmAutoConfirmationMaster* fDeleteAutoConfirmation = nullptr;
  bool fShowCellHint = false;
  String fMultiSelectButtonCaption;
  String fMultiSelectButtonHint;
  bool fNoAutoColumnRestore = false;
  TColumn* fImageColumn = nullptr;
  IPtr<IPmGridManager> fColumnsMgr;
  Integer fDisableCheckColumnsDefinitionCounter = 0;
  bool fDisconnectedFromAppServer = false;
  bool fSuppressSelectedCountRefresh = false;
  TPmDBGridPainter* fPainter = nullptr;
  bool fShowMemorySortingMenu = true;
  TGridCoord fMouseCell{-1, -1};

 protected:
  IPtr<IPmProfiler> fProfiler;

 private:
  IPtr<IPmApplicationContext> fAppContext;

  // ---- Row selection, key and mouse navigation, mass delete and column look-up ----
 public:
  using TPmTypedStringList = ::TPmTypedStringList;

  Integer SelectRows(const String& ARows);
  Integer SelectRows(TStrings* ARows);
  Integer SelectRowsFromParams(TPmParameters* AParams);
  Integer SelectRowsSequenced(TStrings* ARows);
  Integer SelectRowsNotSequenced(TStrings* ARows);
  Integer SelectRowsInCommonDataSet(TPmHowToSelectCommonDataSet AHow, TStrings* AList);
  Integer SelectRowsInCommonNotSequencedDataSet(TStrings* AList);
  Integer InvertSelectedRowsInCommonNotSequencedDataSet();
  Integer UnSelectRows(TPmParameters* AParams);
  Integer UnSelectRowsSequenced(TPmParameters* AParams);
  Integer UnSelectRowsNotSequenced(TPmParameters* AParams);
  void SelectAll() { SelectRowsFromParams(nullptr); }
  void UnselectAll() { UnSelectRows(nullptr); }
  void InvertSelectedRows();
  void InvertSelectedRowsSequenced();
  void InvertSelectedRowsNotSequenced() { InvertSelectedRowsInCommonNotSequencedDataSet(); }
  bool GotoNextBookmark();
  bool GotoPrevBookmark();
  bool GotoNextBookmarkSequenced() { return GotoMarkedSequenced(1); }
  bool GotoPrevBookmarkSequenced() { return GotoMarkedSequenced(-1); }
  bool GotoNextBookmarkNotSequenced() { return GotoMarkedNotSequenced(1); }
  bool GotoPrevBookmarkNotSequenced() { return GotoMarkedNotSequenced(-1); }
  TPmDataItem* DataItem(const TBookmark& ABookmark);
  String GetID(const TBookmark& ABookmark);
  bool IsDataDataSetDriven();
  bool IsDataDataSetDrivenForMark() { return IsDataSetDriven(); }
  bool CheckSelectedRows() { return SelectedRows()->Count() > 0; }
  IPtr<IPmValueList> GetSelectedIDs();
  IPtr<IPmDataItemList> GetSelectedOrCurrentRows(bool AActiveDetail);
  void SelectedToParam(TPmParameter* AParam);
  void FillListFromCurrentRow(const IPtr<IPmDataItemList>& AList);
  void FillListFromCurrentRow(TStrings* AList);
  void FillListFromCurrentRow(const IPtr<IPmList<String>>& AList);
  void FillListFromSelectedRows(const IPtr<IPmDataItemList>& AList, bool AUseRowSelect);
  void FillListFromSelectedRows(const IPtr<IPmList<String>>& AList, bool AUseRowSelect);
  void FillListFromSelectedRows(const IPtr<IPmHashSet<String>>& AList, bool AUseRowSelect);
  void FillListFromSelectedRows(const IPtr<IPmListOfMonikers>& AList, bool AUseRowSelect);
  void FillListFromSelectedRows(TList* AList, bool AUseRowSelect);
  void FillListFromSelectedRows(TStrings* AList, bool AUseRowSelect);
  void FillListFromSelectedRows(const IPtr<IPmBookmarkList>& AList, bool AUseRowSelect);
  void FillSortedListFromSelectedRows(TList* AList);
  void FillSortedListFromSelectedRows(const IPtr<IPmDataItemList>& AList);
  void FillSortedListFromSelectedRows(const IPtr<IPmBookmarkList>& AList);
  void FillSortedListFromSelectedRows(TStrings* AList);
  void FillSortedListFromSelectedRows(const IPtr<IPmList<String>>& AList);
  void FillSortedListFromSelectedRows(const IPtr<IPmListOfMonikers>& AList);
  void FillStringsFromSelectedRows(TStrings* AList) { FillListFromSelectedRows(AList, true); }
  void FillSortedStringsFromSelectedRows(TStrings* AList);
  void FillStringFromSelectedRows(String& AString, bool AUseRowSelect);
  void BeginSelectedRowsChange() { ++fBeginEndSelectedRowsChangeCounter; }
  void EndSelectedRowsChange();
  void DoSelectedRowsChange();
  bool ScrollBarVerticalIsVisible();
  // Whether the sorted copy of the marks is held (it goes with every change of the marks).
  bool HasSortedSelectedRowsCache() const { return bool(fSortedSelectedRows); }

  bool KeyDownSequenced(Word& AKey, TShiftState AShift);
  bool KeyDownNotSequenced(Word& AKey, TShiftState AShift);

  void DoDelete();
  void ValidateDeleteForSelected(TPmDataDataSet* ADataSet, String& AMsg, bool& APerform);
  TColumn* GetColumnByFieldName(const String& AFieldName);
  void DropColumn(const String& AColumnFieldName);
  void DeleteColumnByFieldName(const String& AFieldName);
  void DeleteColumnsByFieldNames(std::initializer_list<String> AFieldNames);
  void HideColumnsByFieldNames(std::initializer_list<String> AFieldNames);
  void FindValueInGrid();
  TPmAutoConfirmationMaster* DeleteAutoConfirmation() const { return fDeleteAutoConfirmation; }
  TPmGetAdditionalFieldsEvent OnGetAdditionalFieldsForFindDialog;

 protected:
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void WMNCCalcSizeGrid(TMessage& Message);
  IPtr<IPmList<TBookmark>> fSortedSelectedRows;
  bool fAddActualBookmartToSortedSelectedRows = false;

 private:
  enum class TSelectMode { none, toggle, range };
  enum class TJump { none, first, last };
  bool IsDataSetSequenced();
  TPmDataDataSet* DataDataSet();
  bool GotoMarkedSequenced(Integer ADirection);
  bool GotoMarkedNotSequenced(Integer ADirection);
  const IPtr<IPmList<TBookmark>>& GetSortedSelectedRows();
  IPtr<IPmList<TBookmark>> SortByDataSet(const IPtr<IPmHashSet<TBookmark>>& ABookmarks);
  void CollectSelectedIDs(const std::function<void(const String&)>& AAdd, bool AUseRowSelect);
  void CollectSortedItems(const std::function<void(TPmDataItem*)>& AAdd);
  void MoveAndSelectSequenced(bool AExtend, Integer ADelta, TSelectMode AMode, bool AFlag, TShiftState AShift);
  void MoveAndSelectNotSequenced(Integer ADelta, TSelectMode AMode, bool AFlag, TShiftState AShift);
  void MoveNotSequenced(Integer ADelta, TJump AJump);
  void MoveUpByKey(bool AExtend, TSelectMode AMode, bool AFlag, TShiftState AShift);
  void MoveDownByKey(bool AExtend, TSelectMode AMode, bool AFlag, TShiftState AShift);
  void MarkRow(const TBookmark& ABookmark, TSelectMode AMode, bool AMark);
  bool HandleKey(Word& AKey, TShiftState AShift, bool ASequenced);
  bool HandleCommandKey(Word& AKey, TShiftState AShift);
  bool ScrollSideways(Word AKey, bool APage);
  void EndKeyStep(TShiftState AShift);
  void DeleteCurrent();
  friend void RegisterPmDBGridSelectionMessages();
  void DeleteSelected();
  void InvokeBaseKeyDown(Word& AKey, TShiftState AShift);

  Integer fAnchorRecNo = 0;
  TBookmark fAnchorBookmark;
  bool fLastSelection = false;
  Integer fLastSelectionDirection = 0;
  TBookmark fLastSelectionBookmark;
  Integer fAnchorOffset = 0;  // rows from the anchor to the current row (not-sequenced gestures)
  TBookmark fGestureEndBookmark;  // where the last not-sequenced step left the cursor
  TShiftState fLastShift = 0;
  TPoint fMouseCoordinates{};
  Integer fPressedColIndex = -1;
  String fActualConfirmationObjectName;
  bool fCancelDeleteSelected = false;

  // --- Sorting by titles, the title menu, drawing, hints and hot tracking ---
 public:
  class TPmCell;
  class TPmSorterManager;
  class TPmTitleMenu;
  using TPmAfterRebuildTitleMenuEvent = TMethodPtr<void(TPopupMenu* AMenu, TColumn* AColumn)>;
  using TPmShowCellHintEvent = TMethodPtr<void(String& AHint, Integer X, Integer Y)>;
  // The private message that clicks the title of the column in its word parameter.
  static constexpr UINT WM_PMTITLECOLUMNCLICK = 0x443B;

  // Both made on first use, kept until the grid goes.
  TPmSorterManager* SorterManager();
  TPmTitleMenu* TitleMenu();
  // Replaces AParentMenu's items by copies of the title menu's column-view items.
  void AddTitleMenuColumnItems(TMenuItem* AParentMenu);
  void GetBtnParams(TColumn* AColumn, TFont* AFont, TColor& ABackground, TSortMarker& ASortMarker,
                    bool AIsDown) override;
  void CheckTitleButton(Integer ACol, Integer ARow, bool& Enabled);
  bool SuppressTitleColumnsSeparators() const { return fSuppressTitleColumnsSeparators; }
  void SetSuppressTitleColumnsSeparators(bool AValue) { fSuppressTitleColumnsSeparators = AValue; }
  TColumn* CurrentGridCol() const { return fCurrentGridCol; }
  TPmDBGridPainter* Painter() const { return fPainter; }
  void DisablePaint() { ++fPaintCounter; }
  void EnablePaint();
  bool DisconnectedFromAppServer() const { return fDisconnectedFromAppServer; }
  // One-based image of the grid's Images, centred; 0 and below draw nothing.
  void DrawImage(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AIsFixed);
  TAlignment ColumnAlignment(Integer ACol) override;
  void DrawStyleCellText(TCanvas* ACanvas, TRect& ARect, const String& AText, bool ATitleText,
                         TTextFormat AFormat) override;
  // The text a cell shows: protected fields masked, the null date empty.
  String GetFieldDisplayText(TField* AField) override;
  TPmAfterRebuildTitleMenuEvent AfterRebuildTitleMenu;
  TPmShowCellHintEvent OnShowCellHint;

 protected:
  TNCLCell* CreateCell() override;
  void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
  void TitleClick(TColumn* AColumn) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void GetRowIndicator(Integer ARow, const TRect& ARect, Integer& AIndicator) override;
  bool CanEditShow() override;
  // 30 and 25 pixels; the lower row-height mode 1 gives 25 and 20.
  Integer GetMinTitleRowHeight() override;
  Integer GetMinRowHeight() override;

 private:
  friend class TPmTitleMenu;
  friend void InitializeuPmDBGrid();
  // Whether a sorting item names the column's sort field.
  bool IsSameSortField(const String& ASortingField, const String& AOrderID);
  bool IsKeyExpressionOfField(const String& ASortingField, const String& AOrderID);
  // The marker of a sort field by the sorter's current sorting; AMarker stays for others.
  void SortMarkerOfField(const String& AField, TSortMarker& AMarker);
  void DrawExtendedColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState);
  void DrawTwoFieldCell(const TRect& ARect, TColumn* Column);
  void TitleMenuMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void InvalidateSortMarker(const TGridCoord& ACoord);
  void HintMouseMove(TMessage& Message);
  void MouseLeft();
  void CMSysColorChange(TMessage& Message);
  bool IsActiveRowMarked();

  TPmSorterManager* fSorterManager = nullptr;
  TPmTitleMenu* fTitleMenu = nullptr;
  bool fSuppressTitleColumnsSeparators = false;
  TColumn* fCurrentGridCol = nullptr;
  TColumn* fHintColumn = nullptr;
  bool fMouseCellPainted = false;
  Integer fPaintCounter = 0;
  // The column a title-click message stands for; -1 leaves the mouse's pressed column.
  Integer fMessageTitleColIndex = -1;

  // --- Copying the list and cells as text ---
 public:
  void SaveDataToClipboard(bool AWithQuestion, Integer ALimit);
  void SaveDataToClipboardSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit);
  void SaveDataToClipboardNotSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit);
  void SaveDataToClipboard2(bool AWithQuestion, Integer ALimit);
  void SaveDataToClipboard2Sequenced(bool AWithQuestion, Integer ALimit);
  void SaveDataToClipboard2NotSequenced(bool AWithQuestion, Integer ALimit);
  // AWithColumnHeading: 0 no title line, 2 the field list only, else title and rows.
  void SaveDataToStrings(bool AWithQuestion, Integer AWithColumnHeading, bool ASelectRowsAgain, bool AShowWaitWin,
                         Integer ALimit, TStrings* AList);
  void SaveDataToStringsSequenced(TStrings* mList, bool AWithQuestion, Integer AWithColumnHeading,
                                  bool ASelectRowsAgain, bool AShowWaitWin, Integer ALimit, TStrings* AList);
  void SaveDataToStringsNotSequenced(TStrings* mList, bool AWithQuestion, Integer AWithColumnHeading,
                                     bool ASelectRowsAgain, bool AShowWaitWin, Integer ALimit, TStrings* AList);
  void CopyCellContentToClipboard();
  // The copied text's parts, shared with the export: the output fields with the title line,
  // the current row's line and one field's cell (each cell ends with its TAB).
  void BuildCopyFieldList(TDataSet* ADataSet, TStrings* AFields, String& ATitle);
  String CopyRowLine(TDataSet* ADataSet, TStrings* AFields);
  String CopyCellText(TField* AField);
  // One output column's cell with its TAB (an entry naming nothing gives an empty cell);
  // when the cell holds a line break, APlain (if given) gets its value unquoted.
  String CopyCell(TDataSet* ADataSet, const String& AEntry, String* APlain);

 private:
  struct TCopyOptions;
  void CopyByIDs(TStrings* AList, bool ASequenced, const TCopyOptions& AOptions);
  void CopyByBookmarks(bool ASequenced, const TCopyOptions& AOptions);
  // Asks the session's security for the copy right; refused, the user is told.
  bool CanCopyList();
  bool ConfirmCopy(bool AWithQuestion, Integer ALimit);
  String ExtenderText(TPmColumn* AColumn, TDataSet* ADataSet);

  // --- Exporting the list to a spreadsheet program ---
 public:
  void ExportData(bool AWithQuestion, Integer ALimit);
  void ExportDataSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit);
  void ExportDataNotSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit);

 private:
  struct TExportText;
  void ExportRows(TStrings* AList, bool ASequenced);
  void AppendExportRow(TDataSet* ADataSet, TStrings* AFields, TExportText& AText);
  void ExportToSpreadsheet(TStrings* AFields, const String& AFileName, TDataSet* ADataSet, const TExportText& AText);
  bool ExportToExcel(TStrings* AFields, const String& AFileName, TDataSet* ADataSet, const TExportText& AText);
  bool ExportToOffice(TStrings* AFields, const String& AFileName, TDataSet* ADataSet);
  // The spreadsheet's number format of an output column ("" for none), and whether the
  // column is imported as text.
  String ExportColumnFormat(TDataSet* ADataSet, const String& AEntry);
  bool ExportColumnIsText(TDataSet* ADataSet, const String& AEntry);
};

// The class identifier of the host's columns manager.
inline constexpr TGUID CLSID_PmGridColumnsManager = "{22D38CFF-0433-4335-A5AD-BCD850E5A762}"_guid;

void RegisterPmDBGridSelectionMessages();
void InitializeuPmDBGrid();
void FinalizeuPmDBGrid();
