// The contracts between the platform's data-aware grid, its columns, their extenders and
// the host's columns-and-layouts manager. Method order is part of the contract: hosts
// implement these tables.
#pragma once

#include "expressions/uEvalObjResultTypes.h"
#include "grids/uVclDBGrids.h"

// Declared by name alone, which is enough for the pointers, references and IPtr uses below.
struct IPmObjectSpace;
struct IPmContext;
class TPmQREvaluator;
class TPmParameters;
class TPmDBGridColumns;

// Values count from 0, so udtExpression is 2. The one-byte size is part of the contract too,
// because SetColumnType passes the value by reference.
enum TPmUserDefColType : uint8_t { udtLinked, udtCounted, udtExpression };
// uddtDefault is 0 and uddtDifferenceInQuantity is 5; a new name put between them would renumber
// those after it, so a host built against the old numbers would misread them.
enum TPmUserDefColDisplayType : uint8_t {
  uddtDefault,
  uddtCheck,
  uddtPercent,
  uddtRol,
  uddtDateTime,
  uddtDifferenceInQuantity
};

// The read-only face of a column: it has no setters, while IPmColExtender offers many of the same
// properties with them. The grid manager hands these out by index.
struct IPmGridColumn : IInterface {
  static constexpr TGUID IID = "{5CD8BB0A-20EF-4BF8-83D5-93843CFAD391}"_guid;
  virtual String CookFieldName() = 0;
  virtual String GetIdentificator() = 0;
  virtual bool GetVisible() = 0;
  virtual Integer GetRealWidth() = 0;
  virtual String GetTitleCaption() = 0;
  virtual bool GetIsFixed() = 0;
  virtual bool GetActive() = 0;
  virtual bool GetActiveOnSystem() = 0;
  virtual bool GetIsSystem() = 0;
  virtual bool GetIsDesign() = 0;
  virtual TPmUserDefColType GetColumnType() = 0;
  virtual TPmUserDefColDisplayType GetDisplayType() = 0;
  virtual String GetExtFieldName() = 0;
  virtual String GetExpression() = 0;
  virtual String GetDisplayLinkedField() = 0;
  virtual bool GetConditionalFormat() = 0;
  virtual String GetCondition() = 0;
  // The Integer colours in this table come with a bool of their own, here GetIsCondForeColor for
  // GetCondForeColor; a caller needs both, since this header gives no number that means a colour
  // not in use.
  virtual bool GetIsCondForeColor() = 0;
  virtual Integer GetCondForeColor() = 0;
  virtual bool GetIsCondBackColor() = 0;
  virtual Integer GetCondBackColor() = 0;
  virtual String GetExpressionBackColor() = 0;
  virtual bool GetBackFillRectangle() = 0;
  virtual bool GetCondBold() = 0;
  virtual bool GetCondItalic() = 0;
  virtual bool GetIsForeColor() = 0;
  virtual Integer GetForeColor() = 0;
  virtual bool GetIsBackColor() = 0;
  virtual Integer GetBackColor() = 0;
  virtual bool GetBold() = 0;
  virtual bool GetItalic() = 0;
  virtual String GetDisplayMask() = 0;
  virtual bool GetDisplayPercent() = 0;
  virtual bool GetIsOver100Color() = 0;
  virtual Integer GetOver100Color() = 0;
  virtual String GetBusinessObjectCLSID() = 0;
};

struct IPmGrid : IInterface {
  static constexpr TGUID IID = "{F775D3DD-A0A6-433B-AD2C-613C7B7A8957}"_guid;
  // A plain pointer: it does not keep the columns alive, so do not hold it beyond the life of the
  // grid.
  virtual TPmDBGridColumns* GetColumns() = 0;
  virtual TGUID GetGridID() = 0;
  virtual bool GetColDefsAreSiteIndependent() = 0;
};

// What a column can reach of its grid. An extender gets here in two steps, from its column
// connector and then GetGrid.
struct IPmGridToColumnConnector : IInterface {
  static constexpr TGUID IID = "{40459338-D64C-4B58-A6DD-2C57E05C35F5}"_guid;
  virtual void DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) = 0;
  virtual bool ActiveRowSelected() = 0;
  virtual bool Focused() = 0;
  virtual bool GetIsColumnFixed(Integer AColumnIndex) = 0;
  virtual void CreateChannel() = 0;
  virtual TGridDataLink* GetDataLink() = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  virtual TPmQREvaluator* GetEvaluator() = 0;
  virtual TColor GetColor() = 0;
  virtual TCanvas* GetCanvas() = 0;
  virtual TComponentState GetComponentState() = 0;
  virtual Integer GetRow() = 0;
  virtual TObject* GetInstance() = 0;
  virtual Integer GetActiveRecord() = 0;
  virtual TDataSet* GetDataSet() = 0;
};

// The setters here take const references even for bool and Integer. An implementation that takes
// them by value declares a different function and leaves the class abstract.
struct IPmColExtender : IInterface {
  static constexpr TGUID IID = "{5C883AB4-AD47-4665-A85E-759537D014DA}"_guid;
  virtual String GetProperDBMeaning() = 0;
  virtual TPmEvalDisplayResult GetDisplayValue(TDataSet* ADataset) = 0;
  // The expression is an argument, so it need not be the one stored through SetExpression.
  virtual TPmEvalDisplayResult Evaluate(const String& AExpression, Integer ASubKey, TDataSet* ADataset) = 0;
  // ARect is a non-const reference and may come back changed; pass a copy when the original is
  // still needed.
  virtual void Draw(TRect& ARect, TGridDrawState AState) = 0;
  virtual String GetDisplayValueAsString(TDataSet* ADataset) = 0;
  // Two scopes for dropping cached values: everything, or the current row alone when just that row
  // has changed.
  virtual void ClearCache() = 0;
  virtual void ClearCacheOnCurrentRow() = 0;
  virtual TPmUserDefColType GetColumnType() = 0;
  virtual void SetColumnType(const TPmUserDefColType& AValue) = 0;
  virtual TPmUserDefColDisplayType GetDisplayType() = 0;
  virtual void SetDisplayType(const TPmUserDefColDisplayType& AValue) = 0;
  virtual String GetFieldName() = 0;
  virtual void SetFieldName(const String& AValue) = 0;
  virtual String GetExpression() = 0;
  virtual void SetExpression(const String& AValue) = 0;
  virtual String GetDisplayLinkedField() = 0;
  virtual void SetDisplayLinkedField(const String& AValue) = 0;
  virtual bool GetActive() = 0;
  virtual void SetActive(const bool& AValue) = 0;
  virtual String GetDisplayMask() = 0;
  virtual void SetDisplayMask(const String& AValue) = 0;
  virtual String GetColumnID() = 0;
  virtual void SetColumnID(const String& AValue) = 0;
  virtual bool GetIsSystem() = 0;
  virtual void SetIsSystem(const bool& AValue) = 0;
  virtual bool GetIsDesign() = 0;
  virtual void SetIsDesign(const bool& AValue) = 0;
  virtual bool GetConditionalFormat() = 0;
  virtual void SetConditionalFormat(const bool& AValue) = 0;
  virtual String GetCondition() = 0;
  virtual void SetCondition(const String& AValue) = 0;
  virtual bool GetIsCondForeColor() = 0;
  virtual void SetIsCondForeColor(const bool& AValue) = 0;
  virtual Integer GetCondForeColor() = 0;
  virtual void SetCondForeColor(const Integer& AValue) = 0;
  virtual bool GetIsCondBackColor() = 0;
  virtual void SetIsCondBackColor(const bool& AValue) = 0;
  virtual Integer GetCondBackColor() = 0;
  virtual void SetCondBackColor(const Integer& AValue) = 0;
  virtual String GetExpressionBackColor() = 0;
  virtual void SetExpressionBackColor(const String& AValue) = 0;
  virtual bool GetBackFillRectangle() = 0;
  virtual void SetBackFillRectangle(const bool& AValue) = 0;
  virtual bool GetCondBold() = 0;
  virtual void SetCondBold(const bool& AValue) = 0;
  virtual bool GetCondItalic() = 0;
  virtual void SetCondItalic(const bool& AValue) = 0;
  virtual bool GetIsForeColor() = 0;
  virtual void SetIsForeColor(const bool& AValue) = 0;
  virtual Integer GetForeColor() = 0;
  virtual void SetForeColor(const Integer& AValue) = 0;
  virtual bool GetIsBackColor() = 0;
  virtual void SetIsBackColor(const bool& AValue) = 0;
  virtual Integer GetBackColor() = 0;
  virtual void SetBackColor(const Integer& AValue) = 0;
  virtual bool GetBold() = 0;
  virtual void SetBold(const bool& AValue) = 0;
  virtual bool GetItalic() = 0;
  virtual void SetItalic(const bool& AValue) = 0;
  virtual bool GetDisplayPercent() = 0;
  virtual void SetDisplayPercent(const bool& AValue) = 0;
  virtual bool GetIsOver100Color() = 0;
  virtual void SetIsOver100Color(const bool& AValue) = 0;
  virtual Integer GetOver100Color() = 0;
  virtual void SetOver100Color(const Integer& AValue) = 0;
  virtual TPersistent* GetInstance() = 0;
  virtual String GetBusinessObjectCLSID() = 0;
  virtual void SetBusinessObjectCLSID(const String& AValue) = 0;
};

struct IPmColumnToColExtenderConnector : IInterface {
  static constexpr TGUID IID = "{433F2F92-A198-4998-B23B-04901495FCE7}"_guid;
  virtual IPtr<IPmGridToColumnConnector> GetGrid() = 0;
  virtual String GetFieldName() = 0;
  virtual void SetFieldName(const String& AValue) = 0;
  virtual TAlignment GetAlignment() = 0;
  virtual void SetAlignment(TAlignment Value) = 0;
  virtual Integer GetIndex() = 0;
  virtual void SetIndex(Integer Value) = 0;
  virtual TColumn* GetInstance() = 0;
};

// Not derived from IPmColExtender, so code holding one has to query for the other.
struct IPmColExtenderExt : IInterface {
  static constexpr TGUID IID = "{8544715E-9B6E-415D-8AAC-BFE7D2939580}"_guid;
  virtual IPtr<IPmColumnToColExtenderConnector> GetColumn() = 0;
  // The pointer is counted: if the extender keeps it while the column holds the extender, the two
  // keep each other alive until one side is cleared.
  virtual void SetColumn(const IPtr<IPmColumnToColExtenderConnector>& AValue) = 0;
};

// Nothing here calls or implements its seven methods; they are the host's.
struct IPmGridLayoutItem : IInterface {
  static constexpr TGUID IID = "{BD1BC82E-1FC4-462A-9EE8-72B3E13C4651}"_guid;
};

struct IPmGridLayout : IInterface {
  static constexpr TGUID IID = "{AA5931D3-C625-4275-B463-D66282751F51}"_guid;
  virtual String GetName() = 0;
  virtual void SetName(const String& AValue) = 0;
  virtual bool GetGlobal() = 0;
  virtual void SetGlobal(bool AValue) = 0;
  virtual Integer GetCount() = 0;
  virtual IPtr<IPmGridLayoutItem> GetItem(Integer AIndex) = 0;
  virtual bool GetIsDefault() = 0;
  virtual void SetIsDefault(bool AValue) = 0;
  virtual String GetTag() = 0;
  virtual void SetTag(const String& AValue) = 0;
  // Making an item and adding it are separate calls, so do not count on a new item being in the
  // layout before Add.
  virtual IPtr<IPmGridLayoutItem> New() = 0;
  virtual Integer Add(const IPtr<IPmGridLayoutItem>& AItem) = 0;
  virtual void Delete(Integer AIndex) = 0;
  virtual void Clear() = 0;
  virtual void Assign(const IPtr<IPmGridLayout>& ASource) = 0;
  virtual void AssignColumns(const IPtr<IPmGridLayout>& ASource) = 0;
  virtual void Use() = 0;
  // Reads the text SaveToPackedColumns writes. Its format is not laid down in this header, so
  // treat it as opaque.
  virtual void LoadFromPackedColumns(const String& AValue) = 0;
  virtual String SaveToPackedColumns() = 0;
  virtual Integer IndexOf(const String& AColID) = 0;
};

struct IPmGridLayouts : IInterface {
  static constexpr TGUID IID = "{759899A6-9BBF-45B1-ADDA-54C8501B35DC}"_guid;
  virtual Integer GetCount() = 0;
  virtual IPtr<IPmGridLayout> GetItem(Integer AIndex) = 0;
  virtual IPtr<IPmGridLayout> New() = 0;
  virtual Integer Add(const IPtr<IPmGridLayout>& ALayout) = 0;
  virtual void Delete(Integer AIndex) = 0;
  // A name alone does not identify a layout: the same name may stand for a global and a non-global
  // one, and AGlobal tells which is meant.
  virtual Integer IndexOf(const String& AName, bool AGlobal) = 0;
  virtual void UnsetDefault() = 0;
  virtual IPtr<IPmGridLayout> GetDefaultLayout() = 0;
  virtual void Clear() = 0;
};

// Saving, deleting and loading take no site, grid or user, so Prepare has to come first to settle
// them.
struct IPmGridLayoutsStorage : IInterface {
  static constexpr TGUID IID = "{1A0CA7F9-B285-43AA-B8C7-68B3EA7F1712}"_guid;
  virtual void Prepare(const IPtr<IPmContext>& AContext, const TGUID& ASiteCLSID, const TGUID& AGridID) = 0;
  virtual void Prepare(const IPtr<IPmContext>& AContext, const TGUID& ASiteCLSID, const TGUID& AGridID,
                       const String& AUserID) = 0;
  virtual void Save(const IPtr<IPmGridLayout>& ALayout) = 0;
  virtual void Delete(const IPtr<IPmGridLayout>& ALayout) = 0;
  virtual void SaveDefault(const IPtr<IPmGridLayout>& ALayout) = 0;
  // Takes no layout, unlike Delete, so what it removes depends on Prepare.
  virtual void DeleteDefault() = 0;
  virtual void Load(const IPtr<IPmGridLayouts>& ALayouts) = 0;
  virtual void LoadDefault(const IPtr<IPmGridLayouts>& ALayouts) = 0;
};

// Init hands over the grid, and the later calls name none, so it has to come first.
struct IPmGridManager : IInterface {
  static constexpr TGUID IID = "{DE03856D-670B-4B62-B21C-55557262369C}"_guid;
  virtual void Init(const IPtr<IPmGrid>& AGrid) = 0;
  virtual void EditDialog() = 0;
  virtual bool GetSupportsEdit() = 0;
  virtual TGUID GetGridID() = 0;
  virtual TGUID GetSiteCLSID() = 0;
  // The parameter is a non-const reference, so a constant or a temporary will not bind; copy a
  // constexpr identifier into a local variable first.
  virtual void SetSiteCLSID(TGUID& ACLSID) = 0;
  virtual IPtr<IPmGridLayoutsStorage> GetLayoutStorage() = 0;
  virtual IPtr<IPmGridLayouts> GetLayouts() = 0;
  virtual IPtr<IPmGridLayouts> GetVolatileLayouts() = 0;
  virtual void RefillFromGrid(const IPtr<IPmGridLayout>& ALayout) = 0;
  virtual void RecreateFactoryLayout() = 0;
  // Five getters from here on return the same type for different layouts, so the compiler will not
  // notice when one is taken for another.
  virtual IPtr<IPmGridLayout> GetFactoryLayout() = 0;
  virtual IPtr<IPmGridLayout> GetCloseLayout() = 0;
  virtual IPtr<IPmGridLayout> GetUnsavedColumnsLayout() = 0;
  virtual IPtr<IPmGridLayout> GetActiveLayout() = 0;
  virtual IPtr<IPmGridLayout> GetProcessingLayout() = 0;
  // Use the same AParamName as for SaveAgendaFinalLayout, or the layout saved there will not be
  // found.
  virtual void LoadAgendaInitialLayout(const String& AParamName, TPmParameters* AParams) = 0;
  virtual void SaveAgendaFinalLayout(const String& AParamName, TPmParameters* AParams) = 0;
  virtual void ColumnsChanged() = 0;
  virtual void Reset() = 0;
  virtual bool IsDummy() = 0;
  // A plain flag, not a counter: if an outer and an inner caller both set True, the inner one's
  // False ends it for both. Read the old value first and put that back.
  virtual void SetDisableActiveLayoutChange(const bool AValue) = 0;
  virtual bool GetDisableActiveLayoutChange() = 0;
  virtual IPtr<IPmGridColumn> GetColumn(Integer AIndex) = 0;
  virtual Integer GetColumnCount() = 0;
  virtual void DeleteColumn(Integer AIndex) = 0;
  // Looks a column up by its identificator, which unlike an index does not shift when DeleteColumn
  // removes an earlier one: after deleting 1, the column at 3 is at 2.
  virtual Integer IndexOfColumn(const String& AIdentificator) = 0;
};
