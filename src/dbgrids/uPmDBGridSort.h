// The data-aware grid's sorting side: the cell that computes a title's sort marker, the
// sorter manager that finds the data set's sorter and a column's sort field, and the title
// menu with hiding, layouts, the column editor and sorting.
#pragma once

#include "controls/uNCLPopupMenu.h"
#include "datasets/iNRLDataSetSort.h"
#include "dbgrids/uPmDBGrid.h"

struct IPmContext;
struct IPmDynamicSQL;

enum TPmSortStateItem { sstPmNone, sstPmUp, sstPmDown };
using TPmSortState = uint8_t;  // bit = the item's ordinal

class TPmDBGrid::TPmCell : public TNCLDBGrid::TNCLCell {
  PM_CLASS(TPmCell, TNCLDBGrid::TNCLCell)
 public:
  explicit TPmCell(TPmDBGrid* AGrid = nullptr) : TNCLCell(AGrid) {}
  void GetSortProperties(TColumn* ADrawColumn, bool ADown, bool& AShowSortMarker, TPmSortState& ASortState,
                         TSortMarker& ASortMarker, TField* AField, TGridDrawState& AState, Integer ACol, Integer ARow);
};

class TPmDBGrid::TPmSorterManager : public TObject {
  PM_CLASS(TPmSorterManager, TObject)
 public:
  explicit TPmSorterManager(TPmDBGrid* AGrid = nullptr) : fGrid(AGrid) {}
  // Nil unless the grid's data set sorts.
  IPtr<INRLDataSetSort> Sorter();
  // The field name, else the active extender's meaning, else "".
  static String GetFieldFromColumn(TColumn* AColumn);

 private:
  TPmDBGrid* fGrid;
};

class TPmDBGrid::TPmTitleMenu : public TNCLPopupMenu {
  PM_CLASS(TPmTitleMenu, TNCLPopupMenu)
 public:
  // The owner must be the grid (EInvalidCast otherwise).
  explicit TPmTitleMenu(TComponent* AOwner = nullptr);
  void InitContext(const IPtr<IPmContext>& AContext);
  // Screen coordinates; AColIsFixed for a click on the indicator column.
  void Show(Integer AX, Integer AY, bool AColIsFixed);
  void RebuildMenus(bool AColIsFixed);
  void Popup(Integer X, Integer Y) override;
  virtual IPtr<INRLDataSetSort> GetSorter();
  TColumn* CurrentCol() const { return fCurrentCol; }
  // The column leaves the grid: the items shown for it act on no column.
  void ColumnGone(TColumn* AColumn) {
    if (fCurrentCol == AColumn) fCurrentCol = nullptr;
  }
  // Cuts a trailing " .." that begins within the text's last three characters.
  static String StripLayoutSuffix(const String& AText);
  // Copies of the column-view submenu's items (caption, hint, click, check and enabled state)
  // added to AParent, owned by AParent's owner; nothing without that submenu.
  void CopyColumnsViewItems(TMenuItem* AParent);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The layout behind an item: the menu never reads a layout back from a caption.
  enum TLayoutKind { lkSaved, lkVolatile, lkFactory, lkUnsaved, lkClose };
  void FindCurrentColumn(Integer AX, Integer AY);
  bool CanHideColumn();
  String GetCurrentSortField();
  TMenuItem* AddItem(TMenuItem* AParent, const String& ACaption, TNotifyEvent AOnClick);
  void AddLayoutsMenu();
  TMenuItem* AddLayoutItem(TMenuItem* AParent, const IPtr<IPmGridLayout>& ALayout, TLayoutKind AKind);
  void AddCloseLayoutItem(TMenuItem* AParent);
  void AddFactoryLayoutItem(TMenuItem* AParent);
  void CheckLayoutItem(TMenuItem* AItem, const IPtr<IPmGridLayout>& ALayout, TLayoutKind AKind);
  void SortBy(TNRLDatasetSorting ADirection);
  void HideColumnClick(TObject* Sender);
  void EditorClick(TObject* Sender);
  void LayoutClick(TObject* Sender);
  void SortAscClick(TObject* Sender);
  void SortDescClick(TObject* Sender);
  void OrderByClick(TObject* Sender);
  void MemoryOrderByClick(TObject* Sender);

  struct TLayoutRef {
    IPtr<IPmGridLayout> Layout;
    TLayoutKind Kind;
  };
  TPmDBGrid* fGrid;
  TColumn* fCurrentCol = nullptr;
  IPtr<IPmContext> fContext;
  std::vector<std::pair<TMenuItem*, TLayoutRef>> fLayoutItems;
  // The copies of layout items elsewhere, each while it exists: they outlive a rebuild.
  std::vector<std::pair<TMenuItem*, TLayoutRef>> fCopiedLayoutItems;
};

// Answers the dynamic SQL behind data sets that are not a query's compact data set (a host's
// own, a test's fake); nil for none.
using TPmGridDynSQLFunc = IPtr<IPmDynamicSQL> (*)(TDataSet* ADataSet);
void SetGridDynSQLFunc(TPmGridDynSQLFunc AFunc);
// The dynamic SQL the title menu orders through: the hook's answer when one is set, else a
// query's compact data set's own; nil for any other data set.
IPtr<IPmDynamicSQL> GridDynSQL(TDataSet* ADataSet);

extern const Char* const rsPmDBGridHideColumn;     // "Skrýt tento sloupec"
extern const Char* const rsPmDBGridColumnsView;    // "Zobrazení sloupců"
extern const Char* const rsPmDBGridColumnsEditor;  // "Editor sloupců"
extern const Char* const rsPmDBGridSortAsc;        // "Třídit vzestupně"
extern const Char* const rsPmDBGridSortDesc;       // "Třídit sestupně"
extern const Char* const rsPmDBGridSetOrder;       // "Nastavit třídění"
extern const Char* const rsPmDBGridCannotSort;     // "Za \"%s\" nelze momentálně třídit."
extern const Char* const rsPmDBGridInfoCaption;    // "Informační sdělení"
