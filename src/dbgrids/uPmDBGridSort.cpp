/*
 * Connects the grid's title row to whatever sorter its dataset offers: it paints sort markers,
 * sorts on a title click and builds the popup menu of a title. The dataset is asked for its sorter
 * on each use, so markers, clicks and menu items follow the sort order held there and not a copy
 * in the grid. The menu works in a fixed order: find the column under the mouse, rebuild the items
 * for it, then pop up. Layout items carry no layout themselves; the menu keeps lists that pair
 * item pointers with layouts, and a click is resolved through those lists.
 */
#include "dbgrids/uPmDBGridSort.h"

#include "backend/iBusinessStructure.h"
#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "controls/iNCLDialogs.h"
#include "controls/uNCLDlgFunc.h"
#include "datasets/uDatasetObject.h"
#include "datasets/uDatasetUtilities.h"
#include "datasets/uNRLDataSetSorter.h"
#include "datasets/uPmMemoryData.h"
#include "dbgrids/iOrderByDialog.h"
#include "dynsql/iDynamicSQL.h"
#include "dynsql/iZOZDataSetSorter.h"
#include "dynsqldata/uDynamicSQLDataSetCompact.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmDBGrid::TPmCell)
PM_CLASS_IMPL(TPmDBGrid::TPmSorterManager)
PM_CLASS_IMPL(TPmDBGrid::TPmTitleMenu)

const Char* const rsPmDBGridHideColumn = u"Skrýt tento sloupec";
// Doubles as a lookup key: CopyColumnsViewItems finds the layouts submenu by this caption, so
// AddLayoutsMenu has to create it with the same constant.
const Char* const rsPmDBGridColumnsView = u"Zobrazení sloupců";
const Char* const rsPmDBGridColumnsEditor = u"Editor sloupců";
const Char* const rsPmDBGridSortAsc = u"Třídit vzestupně";
const Char* const rsPmDBGridSortDesc = u"Třídit sestupně";
const Char* const rsPmDBGridSetOrder = u"Nastavit třídění";
// The placeholder receives the column's title caption, not its field name.
const Char* const rsPmDBGridCannotSort = u"Za \"%s\" nelze momentálně třídit.";
const Char* const rsPmDBGridInfoCaption = u"Informační sdělení";

namespace {

const Char* const kGlobalMark = u"(globální)";
const Char* const kDefaultMark = u"(výchozí)";
// Three characters long; StripLayoutSuffix cuts exactly three, so a change of length has to be
// made in both places.
const Char* const kLayoutSuffix = u" ..";
constexpr NativeInt kLayoutTag = 255;

// Shared by all grids. While it is null, GridDynSQL falls back to asking the dataset itself.
TPmGridDynSQLFunc gDynSQLFunc = nullptr;


// Turns an enumeration ordinal into a set with one member; an item with ordinal 2 gives the bit
// value 4.
TPmSortState SortStateBit(TPmSortStateItem AItem) { return static_cast<TPmSortState>(1u << AItem); }

}  // namespace

void SetGridDynSQLFunc(TPmGridDynSQLFunc AFunc) { gDynSQLFunc = AFunc; }

// An installed function has the final word: when it returns null, the compact dataset is not
// tried. Without one, the result is null unless the dataset is a compact one that also has its
// factory. RebuildMenus relies on null here to choose between the two ordering dialogs.
IPtr<IPmDynamicSQL> GridDynSQL(TDataSet* ADataSet) {
  if (!ADataSet) return nullptr;
  if (gDynSQLFunc) return gDynSQLFunc(ADataSet);
  auto* compact = dynamic_cast<TPmDynSQLCompactDataSet*>(ADataSet);
  return compact && compact->DatasetFactory() ? compact->DynSQL() : nullptr;
}

// --- The cell ---

void TPmDBGrid::TPmCell::GetSortProperties(TColumn* ADrawColumn, bool ADown, bool& AShowSortMarker,
                                           TPmSortState& ASortState, TSortMarker& ASortMarker, TField* AField,
                                           TGridDrawState& AState, Integer ACol, Integer ARow) {
  // A marker is considered only for title cells: fixed, above the first data row and right of the
  // fixed columns.
  auto* grid = static_cast<TPmDBGrid*>(fGrid);
  ASortMarker = smNA;
  const bool candidate = (AState & GridDS(gdFixed)) && ARow < grid->FixedRows() && ACol >= grid->FixedCols();
  if (candidate && grid->TitleButtons() && !(grid->DBOptions() & DBGridOpt(dgDisableSorting)) && ADrawColumn) {
    TCanvas* c = grid->Canvas();
    TColor back = c->Brush()->Color();
    // The marker is still smNA on entry and stays so unless the column can be sorted. The grid's
    // own method runs first and the event second, so a handler can override colour and marker.
    grid->GetBtnParams(ADrawColumn, c->Font(), back, ASortMarker, ADown);
    if (AField && grid->OnGetBtnParams) grid->OnGetBtnParams(grid, AField, c->Font(), back, ASortMarker, ADown);
    // The calls changed only the local colour, so it has to be put back into the brush to take
    // effect.
    c->Brush()->SetColor(back);
  }
  // smNA means no marker at all, while smNone means sortable but not sorted now. The latter still
  // sets AShowSortMarker, with the state sstPmNone.
  AShowSortMarker = candidate && ASortMarker != smNA;
  if (AShowSortMarker)
    AState |= gdSortMarker;
  else
    ASortMarker = smNA;
  ASortState = SortStateBit(ASortMarker == smDown ? sstPmDown : ASortMarker == smUp ? sstPmUp : sstPmNone);
}

// --- The sorter manager ---

IPtr<INRLDataSetSort> TPmDBGrid::TPmSorterManager::Sorter() {
  // Null without a dataset, or when the dataset does not support the sorting interface; callers
  // have to check for it.
  TDataSet* ds = fGrid ? fGrid->GetDataSet() : nullptr;
  IPtr<INRLDataSetSort> sorter;
  if (ds) Supports(static_cast<TObject*>(ds), sorter);
  return sorter;
}

// The column's own field name wins. A column without one can still be sorted if it has an active
// extender, whose database meaning is then used. An empty result means there is nothing to sort
// by.
String TPmDBGrid::TPmSorterManager::GetFieldFromColumn(TColumn* AColumn) {
  if (!AColumn) return String();
  if (!AColumn->FieldName().empty()) return AColumn->FieldName();
  auto* column = dynamic_cast<TPmColumn*>(AColumn);
  if (column && column->ColExtender()->GetActive()) return column->ColExtender()->GetProperDBMeaning();
  return String();
}

// --- The grid's sorting ---

TPmDBGrid::TPmSorterManager* TPmDBGrid::SorterManager() {
  if (!fSorterManager) fSorterManager = New<TPmSorterManager>(this);
  return fSorterManager;
}

// Created on first use. The context is set only at that moment, from the object space the grid has
// then; without a space the menu is left without a context, which MemoryOrderByClick passes on to
// its dialog.
TPmDBGrid::TPmTitleMenu* TPmDBGrid::TitleMenu() {
  if (!fTitleMenu) {
    fTitleMenu = New<TPmTitleMenu>(this);
    IPtr<IPmObjectSpace> space = ObjectSpace();
    if (space) fTitleMenu->InitContext(CreateContextFromCache(IPtr<IInterface>(space.get())));
  }
  return fTitleMenu;
}

TNCLDBGrid::TNCLCell* TPmDBGrid::CreateCell() { return New<TPmCell>(this); }

// A sort item may be named by the expression of a business key instead of the field. This looks
// the field up in the key structure of the dataset's object and compares that expression, ignoring
// case. It is false for datasets that are not object datasets.
bool TPmDBGrid::IsKeyExpressionOfField(const String& ASortingField, const String& AOrderID) {
  auto* ds = dynamic_cast<TPmCustomObjectDataSet*>(GetDataSet());
  if (!ds) return false;
  IPtr<IPmBusinessObjectKeys> keys = ds->GetDummyObjectKeys();
  if (!keys) return false;
  IPtr<IPmKeysStructure> structure = keys->GetKeysStructure(nullptr);
  PPmBusinessKeyDescRecord desc = nullptr;
  return structure && structure->FindDesc(ASortingField, desc) && desc && SameText(desc->GetExpression(), AOrderID);
}

// Tries the plain name first, so the key structure is consulted only when the names differ. Both
// the markers and the click's direction depend on this test, so they agree on which column is
// sorted.
bool TPmDBGrid::IsSameSortField(const String& ASortingField, const String& AOrderID) {
  return SameText(ASortingField, AOrderID) || IsKeyExpressionOfField(ASortingField, AOrderID) ||
         CNRLSorterLegacy::CompareField(ASortingField, AOrderID);
}

void TPmDBGrid::SortMarkerOfField(const String& AField, TSortMarker& AMarker) {
  IPtr<INRLDataSetSort> sorter = SorterManager()->Sorter();
  // Leaves AMarker untouched for a field that cannot be sorted; the caller's smNA then keeps the
  // marker hidden.
  if (!sorter || !sorter->CanSortField(AField)) return;
  AMarker = smNone;
  for (Integer i = 0; i < sorter->GetSortingItemsCount(); ++i) {
    IPtr<INRLFldSortProps> item = sorter->GetSortingItems(i);
    if (!IsSameSortField(AField, item->GetName())) continue;
    AMarker = item->GetSortingType() == dssDescending ? smDown : smUp;
    return;
  }
}

void TPmDBGrid::GetBtnParams(TColumn* AColumn, TFont* AFont, TColor& ABackground, TSortMarker& ASortMarker,
                             bool AIsDown) {
  // At design time the dataset is not asked and the marker stays as passed in. The inherited
  // method runs afterwards and receives the marker found here.
  if (!(ComponentState() & csDesigning)) SortMarkerOfField(TPmSorterManager::GetFieldFromColumn(AColumn), ASortMarker);
  TImplements::GetBtnParams(AColumn, AFont, ABackground, ASortMarker, AIsDown);
}

// ACol is an index into Columns; one out of range disables the button, as does a missing sorter.
void TPmDBGrid::CheckTitleButton(Integer ACol, Integer, bool& Enabled) {
  IPtr<INRLDataSetSort> sorter = SorterManager()->Sorter();
  TColumn* column = ACol >= 0 && ACol < Columns()->Count() ? Columns()->Items(ACol) : nullptr;
  Enabled = sorter && column && sorter->CanSortField(TPmSorterManager::GetFieldFromColumn(column));
}

// Sorts by the clicked column alone: ascending first, then alternating.
void TPmDBGrid::TitleClick(TColumn* AColumn) {
  // A pending edit is posted before anything else, even if the click then sorts nothing, so that
  // the record is not in edit mode when the data is reordered.
  if (TDataSet* ds = GetDataSet()) CFxDataset::PostIfInEditModes(ds);
  // A column index taken from the message takes precedence over the remembered pressed column; -1
  // stands for neither. A click on a column other than the pressed one goes to the inherited
  // handler without sorting.
  const Integer pressed = fMessageTitleColIndex >= 0 ? fMessageTitleColIndex : fPressedCol ? fPressedCol->Index() : -1;
  IPtr<INRLDataSetSort> sorter = SorterManager()->Sorter();
  if (!AColumn || AColumn->Index() != pressed || (DBOptions() & DBGridOpt(dgDisableSorting)) || !sorter) {
    TImplements::TitleClick(AColumn);
    return;
  }
  const String field = TPmSorterManager::GetFieldFromColumn(AColumn);
  if (!sorter->CanSortField(field)) return;
  TNRLDatasetSorting direction = dssAscending;
  // The first item matching the field decides. A column sorted ascending turns descending, a
  // descending one turns ascending, and one not in the current order starts ascending.
  for (Integer i = 0; i < sorter->GetSortingItemsCount(); ++i) {
    IPtr<INRLFldSortProps> item = sorter->GetSortingItems(i);
    if (!IsSameSortField(field, item->GetName())) continue;
    direction = item->GetSortingType() == dssAscending ? dssDescending : dssAscending;
    break;
  }
  // Remembered so that the horizontal scroll position can be restored once the data has been
  // sorted.
  const Integer left = LeftCol();
  const String caption = AColumn->Title()->Caption();
  DisablePaint();
  {
    // Painting is enabled again on leaving this block, also through an exception, and thus before
    // the inherited click handler runs.
    TScopeExit atEnd([&] { EnablePaint(); });
    IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
    crate->Add(field, direction, caption);
    if (!sorter->SortData(crate))
      ShowMessageDialog(rsPmDBGridInfoCaption, Format(rsPmDBGridCannotSort, {caption}), ZOZMessageBox::mdInformation,
                        NCLDialog::GetParentForm(this), false, 0);
    SetLeftCol(left);
  }
  TImplements::TitleClick(AColumn);
}

// --- The title menu ---

namespace {
// Refused before anything is built.
TComponent* GridOwner(TComponent* AOwner) {
  // Called while the base class argument is evaluated, so a null or foreign owner throws before
  // the base constructor starts. It also justifies the static_cast that sets fGrid.
  if (!dynamic_cast<TPmDBGrid*>(AOwner)) throw EInvalidCast(u"Invalid class typecast");
  return AOwner;
}
}  // namespace

TPmDBGrid::TPmTitleMenu::TPmTitleMenu(TComponent* AOwner)
    : TNCLPopupMenu(GridOwner(AOwner)), fGrid(static_cast<TPmDBGrid*>(AOwner)) {}

void TPmDBGrid::AddTitleMenuColumnItems(TMenuItem* AParentMenu) {
  if (!AParentMenu) return;
  while (AParentMenu->Count() > 0) AParentMenu->Delete(AParentMenu->Count() - 1);
  // The menu is rebuilt so that the copies reflect the current layouts. If column editing is
  // unavailable, the rebuilt menu has no layouts submenu and AParentMenu stays empty.
  TitleMenu()->RebuildMenus(false);
  TitleMenu()->CopyColumnsViewItems(AParentMenu);
}

void TPmDBGrid::TPmTitleMenu::CopyColumnsViewItems(TMenuItem* AParent) {
  TMenuItem* view = Items()->Find(rsPmDBGridColumnsView);
  if (!view) return;
  for (Integer i = 0; i < view->Count(); ++i) {
    TMenuItem* from = view->Items(i);
    // Owned by the owner of the target menu, so the copy's lifetime is independent of this menu.
    auto* copy = New<TMenuItem>(AParent->Owner());
    copy->SetCaption(from->Caption());
    copy->SetHint(from->Hint());
    copy->OnClick = from->OnClick;
    copy->SetChecked(from->Checked());
    // A layout that cannot be used here cannot be used from the copy either.
    copy->SetEnabled(from->Enabled());
    AParent->Add(copy);
    // The click handler identifies a layout by item pointer, so the copy needs an entry of its
    // own. It goes into a separate list because RebuildMenus clears fLayoutItems while copies may
    // still be on show.
    for (const auto& [item, ref] : fLayoutItems)
      if (item == from) {
        fCopiedLayoutItems.push_back({copy, ref});
        // Asks to be told when the copy is destroyed; Notification then drops its entry.
        copy->FreeNotification(this);
        break;
      }
  }
}

void TPmDBGrid::TPmTitleMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TNCLPopupMenu::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Without this the list would keep a dangling pointer, and a later item allocated at the same
  // address could be taken for the old copy.
  std::erase_if(fCopiedLayoutItems, [AComponent](const auto& AEntry) { return AEntry.first == AComponent; });
}

void TPmDBGrid::TPmTitleMenu::InitContext(const IPtr<IPmContext>& AContext) { fContext = AContext; }

IPtr<INRLDataSetSort> TPmDBGrid::TPmTitleMenu::GetSorter() { return fGrid->SorterManager()->Sorter(); }

// AX and AY are screen coordinates. The column has to be found first because the hide and sort
// items depend on it.
void TPmDBGrid::TPmTitleMenu::Show(Integer AX, Integer AY, bool AColIsFixed) {
  FindCurrentColumn(AX, AY);
  RebuildMenus(AColIsFixed);
  Popup(AX, AY);
}

void TPmDBGrid::TPmTitleMenu::FindCurrentColumn(Integer AX, Integer AY) {
  fCurrentCol = nullptr;
  const TPoint p = fGrid->ScreenToClient(TPoint{AX, AY});
  const TGridCoord cell = fGrid->MouseCoord(p.X, p.Y);
  // Clears the choice for the indicator column and for cells outside the title rows; fCurrentCol
  // is already null at this point, so later steps see no column.
  if (cell.X < fGrid->IndicatorOffset() || cell.Y < 0 || cell.Y >= fGrid->TitleOffset()) return;
  const Integer data = fGrid->RawToDataColumn(cell.X);
  if (data < fGrid->Columns()->Count()) fCurrentCol = fGrid->Columns()->Items(data);
}

void TPmDBGrid::TPmTitleMenu::Popup(Integer X, Integer Y) {
  // The event fires before the count is checked, so a handler can add items, or empty the menu to
  // keep it from appearing.
  if (fGrid->AfterRebuildTitleMenu) fGrid->AfterRebuildTitleMenu(this, fCurrentCol);
  if (Items()->Count() > 0) TNCLPopupMenu::Popup(X, Y);
}

// Removes the suffix only where its first occurrence is at the very end. "Main .." has seven
// characters and the suffix at 4, which equals 7 - 3, so "Main" is returned; a text without the
// suffix comes back unchanged.
String TPmDBGrid::TPmTitleMenu::StripLayoutSuffix(const String& AText) {
  const size_t at = AText.find(kLayoutSuffix);
  if (at == String::npos || AText.size() < 3 || at < AText.size() - 3) return AText;
  return AText.substr(0, AText.size() - 3);
}

// Counts columns that are not fixed, are visible and have a width. More than one is required, so
// that hiding one still leaves another on show.
bool TPmDBGrid::TPmTitleMenu::CanHideColumn() {
  Integer shown = 0;
  for (Integer i = 0; i < fGrid->Columns()->Count(); ++i) {
    TColumn* c = fGrid->Columns()->Items(i);
    if (!fGrid->GetIsColumnFixed(i) && c->Visible() && c->Width() > 0) ++shown;
  }
  return shown > 1;
}

String TPmDBGrid::TPmTitleMenu::GetCurrentSortField() {
  // Callers have to make sure a column is current: RebuildMenus does so through currentMovable,
  // SortBy by its own check.
  if (!fCurrentCol) throw EAssertionFailed(u"No current column (uPmDBGrid)");
  return TPmSorterManager::GetFieldFromColumn(fCurrentCol);
}

TMenuItem* TPmDBGrid::TPmTitleMenu::AddItem(TMenuItem* AParent, const String& ACaption, TNotifyEvent AOnClick) {
  auto* item = New<TMenuItem>(this);
  item->SetCaption(ACaption);
  item->OnClick = AOnClick;
  AParent->Add(item);
  return item;
}

// Layouts of different scope may share a name, so the global flag has to match too. With a global
// "Main" active, a saved global "Main" is checked and a saved private "Main" is not. A volatile
// layout is checked only if the active one is not global.
void TPmDBGrid::TPmTitleMenu::CheckLayoutItem(TMenuItem* AItem, const IPtr<IPmGridLayout>& ALayout,
                                               TLayoutKind AKind) {
  IPtr<IPmGridLayout> active = fGrid->GetColumnsMgr()->GetActiveLayout();
  if (!active || ALayout->GetName() != active->GetName()) return;
  if (AKind == lkVolatile ? !active->GetGlobal() : ALayout->GetGlobal() == active->GetGlobal()) AItem->SetChecked(true);
}

TMenuItem* TPmDBGrid::TPmTitleMenu::AddLayoutItem(TMenuItem* AParent, const IPtr<IPmGridLayout>& ALayout,
                                                  TLayoutKind AKind) {
  // Only saved layouts get the marks: a global default named "Main" reads "Main (globální)
  // (výchozí) ..".
  String caption = ALayout->GetName();
  if (AKind == lkSaved) {
    if (ALayout->GetGlobal()) caption += String(u" ") + kGlobalMark;
    if (ALayout->GetIsDefault()) caption += String(u" ") + kDefaultMark;
  }
  TMenuItem* item = AddItem(AParent, caption + kLayoutSuffix, TNotifyEvent(this, &TPmTitleMenu::LayoutClick));
  if (AKind == lkSaved) {
    item->SetTag(ALayout->GetGlobal() ? 1 : 0);
  } else {
    item->SetTag(kLayoutTag);
    item->SetGroupIndex(kLayoutTag);
  }
  // The entry holds the layout that LayoutClick later looks up; an item without an entry does
  // nothing when clicked.
  fLayoutItems.push_back({item, TLayoutRef{ALayout, AKind}});
  CheckLayoutItem(item, ALayout, AKind);
  return item;
}

void TPmDBGrid::TPmTitleMenu::AddCloseLayoutItem(TMenuItem* AParent) {
  IPtr<IPmGridManager> mgr = fGrid->GetColumnsMgr();
  IPtr<IPmGridLayout> layout = mgr->IsDummy() ? nullptr : mgr->GetCloseLayout();
  if (layout) AddLayoutItem(AParent, layout, lkClose)->SetRadioItem(true);
}

void TPmDBGrid::TPmTitleMenu::AddFactoryLayoutItem(TMenuItem* AParent) {
  IPtr<IPmGridManager> mgr = fGrid->GetColumnsMgr();
  IPtr<IPmGridLayout> layout = mgr->IsDummy() ? nullptr : mgr->GetFactoryLayout();
  if (layout) AddLayoutItem(AParent, layout, lkFactory);
}

// Order of the submenu: saved layouts, close layout, unsaved columns, factory layout, then the
// editor. Volatile layouts follow behind a separator of their own, which is added only if there
// are some.
void TPmDBGrid::TPmTitleMenu::AddLayoutsMenu() {
  IPtr<IPmGridManager> mgr = fGrid->GetColumnsMgr();
  TMenuItem* sub = AddItem(Items(), rsPmDBGridColumnsView, {});
  if (IPtr<IPmGridLayouts> saved = mgr->GetLayouts())
    for (Integer i = 0; i < saved->GetCount(); ++i) AddLayoutItem(sub, saved->GetItem(i), lkSaved);
  AddCloseLayoutItem(sub);
  // Shown but disabled when the unsaved layout has no columns.
  if (IPtr<IPmGridLayout> unsaved = mgr->GetUnsavedColumnsLayout())
    AddLayoutItem(sub, unsaved, lkUnsaved)->SetEnabled(unsaved->GetCount() > 0);
  AddFactoryLayoutItem(sub);
  AddItem(sub, u"-", {});
  AddItem(sub, rsPmDBGridColumnsEditor, TNotifyEvent(this, &TPmTitleMenu::EditorClick));
  IPtr<IPmGridLayouts> volatiles = mgr->GetVolatileLayouts();
  if (volatiles && volatiles->GetCount() > 0) {
    AddItem(sub, u"-", {});
    for (Integer i = 0; i < volatiles->GetCount(); ++i) AddLayoutItem(sub, volatiles->GetItem(i), lkVolatile);
  }
}

void TPmDBGrid::TPmTitleMenu::RebuildMenus(bool AColIsFixed) {
  Items()->Clear();
  // Cleared together with the items, since the list holds raw pointers to them.
  fLayoutItems.clear();
  IPtr<IPmGridManager> mgr = fGrid->GetColumnsMgr();
  const TDBGridOptions options = fGrid->DBOptions();
  // True only for a known column outside the fixed ones; the hide item and all sorting items
  // require it.
  const bool currentMovable = fCurrentCol && !fGrid->GetIsColumnFixed(fCurrentCol->Index());
  // Without column editing, the close and factory layouts go straight into the top level and no
  // submenu is made.
  if (!mgr->GetSupportsEdit() || (options & DBGridOpt(dgDisableColumnEditing))) {
    AddCloseLayoutItem(Items());
    AddFactoryLayoutItem(Items());
  } else {
    if (!AColIsFixed && currentMovable && CanHideColumn())
      AddItem(Items(), rsPmDBGridHideColumn, TNotifyEvent(this, &TPmTitleMenu::HideColumnClick));
    AddLayoutsMenu();
  }
  AddItem(Items(), u"-", {});
  if (AColIsFixed) return;
  IPtr<INRLDataSetSort> sorter = GetSorter();
  if (!sorter || !currentMovable || (options & DBGridOpt(dgDisableSorting))) return;
  // A column is certain to be current here, because currentMovable was tested above.
  const String field = GetCurrentSortField();
  if (field.empty()) return;
  // The order dialogs below do not depend on this test: a column that cannot be sorted itself may
  // still offer them.
  if (sorter->CanSortField(field)) {
    AddItem(Items(), rsPmDBGridSortAsc, TNotifyEvent(this, &TPmTitleMenu::SortAscClick));
    AddItem(Items(), rsPmDBGridSortDesc, TNotifyEvent(this, &TPmTitleMenu::SortDescClick));
  }
  TDataSet* ds = fGrid->GetDataSet();
  // Dynamic SQL takes precedence; the memory dialog is offered only for a memory dataset whose
  // grid allows it.
  if (GridDynSQL(ds)) {
    AddItem(Items(), u"-", {});
    AddItem(Items(), rsPmDBGridSetOrder, TNotifyEvent(this, &TPmTitleMenu::OrderByClick));
  } else if (dynamic_cast<TPmMemoryDataset*>(ds) && fGrid->ShowMemorySortingMenu()) {
    AddItem(Items(), u"-", {});
    AddItem(Items(), rsPmDBGridSetOrder, TNotifyEvent(this, &TPmTitleMenu::MemoryOrderByClick));
  }
}

void TPmDBGrid::TPmTitleMenu::HideColumnClick(TObject*) {
  if (fCurrentCol) fCurrentCol->SetVisible(false);
}

void TPmDBGrid::TPmTitleMenu::EditorClick(TObject*) { fGrid->GetColumnsMgr()->EditDialog(); }

// The layout the item was made for; a saved or volatile one only while the manager still
// lists it.
void TPmDBGrid::TPmTitleMenu::LayoutClick(TObject* Sender) {
  const TLayoutRef* ref = nullptr;
  // The sender may be an item of this menu or a copy placed in another one, so both lists are
  // searched.
  for (const auto* list : {&fLayoutItems, &fCopiedLayoutItems})
    for (const auto& [item, r] : *list)
      if (item == Sender) ref = &r;
  if (!ref) return;
  IPtr<IPmGridManager> mgr = fGrid->GetColumnsMgr();
  IPtr<IPmGridLayout> target;
  switch (ref->Kind) {
    case lkSaved:
    case lkVolatile: {
      IPtr<IPmGridLayouts> list = ref->Kind == lkSaved ? mgr->GetLayouts() : mgr->GetVolatileLayouts();
      // Looked up again by name and scope, so the layout used is the one the manager holds now and
      // not the instance kept since the menu was built. The scope passed for volatile layouts is
      // always false. If nothing is found, the click has no effect.
      const Integer index =
          list ? list->IndexOf(ref->Layout->GetName(), ref->Kind == lkSaved && ref->Layout->GetGlobal()) : -1;
      if (index != -1) target = list->GetItem(index);
      break;
    }
    case lkFactory: target = mgr->GetFactoryLayout(); break;
    case lkUnsaved: target = mgr->GetUnsavedColumnsLayout(); break;
    case lkClose: target = mgr->GetCloseLayout(); break;
  }
  if (target) target->Use();
}

void TPmDBGrid::TPmTitleMenu::SortBy(TNRLDatasetSorting ADirection) {
  IPtr<INRLDataSetSort> sorter = GetSorter();
  if (!sorter || !fCurrentCol) return;
  // The crate holds this one column, so the menu sorts by it alone.
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  crate->Add(GetCurrentSortField(), ADirection, String());
  sorter->SortData(crate);
}

void TPmDBGrid::TPmTitleMenu::SortAscClick(TObject*) { SortBy(dssAscending); }
void TPmDBGrid::TPmTitleMenu::SortDescClick(TObject*) { SortBy(dssDescending); }

void TPmDBGrid::TPmTitleMenu::OrderByClick(TObject*) {
  IPtr<IPmDynamicSQL> dynSQL = GridDynSQL(fGrid->GetDataSet());
  IPtr<INRLDataSetSort> sorter = GetSorter();
  if (!dynSQL || !sorter) return;
  // A false result leaves the current sorting alone. Otherwise the order is read back from the
  // dynamic SQL object and handed to the sorter.
  if (!CFxOrderByDialog::Execute(dynSQL, NCLDialog::GetParentForm(fGrid), fGrid->Parent(), nullptr, u"MAIN")) return;
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  dynSQL->FillSortCrate(crate);
  sorter->SortData(crate);
}

// The dialog takes one direction for all fields: that of the last item.
void TPmDBGrid::TPmTitleMenu::MemoryOrderByClick(TObject*) {
  IPtr<INRLDataSetSort> sorter = GetSorter();
  if (!sorter) return;
  TOwned<TStringList> columns(New<TStringList>());
  // With an image field and an image list in use, the first column is left out of the choice.
  const Integer first = !fGrid->ImageFieldName().empty() && fGrid->Images() ? 1 : 0;
  for (Integer i = first; i < fGrid->Columns()->Count(); ++i) {
    TColumn* c = fGrid->Columns()->Items(i);
    // Each entry has the form field=caption, and only fields the sorter accepts are offered.
    if (sorter->CanSortField(c->FieldName())) columns->Add(c->FieldName() + u"=" + c->Title()->Caption());
  }
  // The current order is written as field names joined by semicolons, the form that is split again
  // after the dialog.
  String text;
  bool descending = false;
  for (Integer i = 0; i < sorter->GetSortingItemsCount(); ++i) {
    IPtr<INRLFldSortProps> item = sorter->GetSortingItems(i);
    if (i > 0) text += u";";
    text += item->GetName();
    descending = item->GetSortingType() == dssDescending;
  }
  if (!CFxOrderByDialog::ExecuteMemoryDialog(fContext, text, descending, columns.get(), fGrid)) return;
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  size_t start = 0;
  // Empty parts are skipped: "NAME;;CODE" gives NAME and CODE. When no semicolon is left, end
  // becomes the length of the text, so start moves past it and the loop stops. An empty text
  // yields an empty crate, which is still passed to the sorter.
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == String::npos) end = text.size();
    if (end > start) crate->Add(text.substr(start, end - start), descending ? dssDescending : dssAscending, String());
    start = end + 1;
  }
  sorter->SortData(crate);
}
