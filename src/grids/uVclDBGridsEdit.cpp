// The data-aware grid's in-place editing: which cells may be edited, the editor's text, mask,
// length and style, its pick list and lookup list, the floating grid of a nested data set and
// leaving the grid.
#include <algorithm>
#include <climits>

#include "grids/uVclDBGrids.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TDBGridInplaceEdit)

namespace {
// Types whose values a text box cannot hold (a setter of their text lifts the block).
bool BlockedInPlace(TFieldType t) {
  switch (t) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet:
      return true;
    default: return false;
  }
}
}  // namespace

// --- The grid's side ---

bool TNVclCustomDBGrid::CanEditAcceptKey(Char Key) {
  // Without an active link or a selected field no key is accepted; otherwise the field decides
  // character by character.
  TField* f = SelectedField();
  return FDataLink->Active() && f && f->IsValidChar(Key);
}

// The field is a parameter because CloseUp asks about a lookup's key field, not the selected one.
// The column's read-only setting is still taken from the selected column. A true result also has a
// side effect: the data set is then in edit state and the link is marked modified.
bool TNVclCustomDBGrid::CanEditModifyField(TField* AField) {
  TColumn* col = ColumnAt(SelectedIndex());
  if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly() || (col && col->ReadOnly()) || !AField ||
      !AField->CanModify() || (BlockedInPlace(AField->DataType()) && !AField->OnSetText))
    return false;
  // Edit is called after the refusals above, so a read-only cell does not put the data set into
  // edit state. The call may still leave the set in another state, hence the question before
  // Modified.
  FDataLink->Edit();
  if (!FDataLink->Editing()) return false;
  FDataLink->Modified();
  return true;
}

bool TNVclCustomDBGrid::CanEditModify() { return CanEditModifyField(SelectedField()); }

// FEditText gets the same text that is returned, so it matches the cell as editing begins. An
// inactive link or a column without a field yields an empty text and clears FEditText too.
String TNVclCustomDBGrid::GetEditText(Integer ACol, Integer ARow) {
  String text;
  if (FDataLink->Active())
    if (TColumn* col = ColumnAt(RawToDataColumn(ACol)))
      if (TField* f = col->Field()) text = f->Text();
  FEditText = text;
  return text;
}

// Only the grid's copy changes here; the field is not written. CloseUp therefore sets the field's
// text itself after calling this.
void TNVclCustomDBGrid::SetEditText(Integer, Integer, const String& Value) { FEditText = Value; }

// A string field of size 20 gives 20; an integer field, or no field, gives 0.
Integer TNVclCustomDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  return f && (f->DataType() == ftString || f->DataType() == ftWideString) ? f->Size() : 0;
}

String TNVclCustomDBGrid::GetEditMask(Integer ACol, Integer) {
  if (!FDataLink->Active()) return String();
  TColumn* col = ColumnAt(RawToDataColumn(ACol));
  TField* f = col ? col->Field() : nullptr;
  return f ? f->EditMask() : String();
}

// The first match decides: the column's button style, then a lookup field, then a filled pick
// list, then a nested or reference field. Besides returning the style, this sets FUseDataList,
// which UpdateContents and DropDown read to choose between the lookup list and the pick list.
TEditStyle TNVclCustomDBGrid::GetEditStyle(Integer ACol, Integer) {
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
  // One editor serves the columns in turn, so the flag left by the previous column is cleared
  // before the early returns.
  if (editor) editor->FUseDataList = false;
  TColumn* col = ColumnAt(RawToDataColumn(ACol));
  if (!col) return esSimple;
  switch (col->ButtonStyle()) {
    case cbsEllipsis: return esEllipsis;
    case cbsNone: return esSimple;
    default: break;
  }
  TField* f = col->Field();
  if (!f) return esSimple;
  if (f->FieldKind() == fkLookup) {
    TDataSet* ds = f->DataSet();
    // The user's choice is stored in the key field, so that field must exist and be modifiable.
    // KeyFields is looked up as one name.
    TField* key = ds ? ds->FindField(f->KeyFields()) : nullptr;
    // The column's ReadOnly counts here only when it was assigned on the column itself; the lookup
    // field's own ReadOnly is tested separately.
    const bool blocked = !key || !key->CanModify() || ((col->AssignedValues() & CV(cvReadOnly)) && col->ReadOnly()) ||
                         f->ReadOnly() || !FDataLink->Active() || FDataLink->ReadOnly();
    if (blocked) return esSimple;
    if (editor) editor->FUseDataList = true;
    return esPickList;
  }
  if (col->PickList()->Count() > 0 && !col->ReadOnly()) return esPickList;
  if (f->DataType() == ftReference || f->DataType() == ftDataSet) return esEllipsis;
  return esSimple;
}

TNVclInplaceEdit* TNVclCustomDBGrid::CreateEditor() { return New<TDBGridInplaceEdit>(this); }

// A handler replaces the built-in popup; the two do not both run.
void TNVclCustomDBGrid::EditButtonClick() {
  if (OnEditButtonClick)
    OnEditButtonClick(this);
  else
    ShowPopupEditor(ColumnAt(SelectedIndex()));
}

// A null Of frees the floating grids of all nested data sets, otherwise just those opened on that
// set. The loop runs downwards because freeing a component removes it from the owner's list.
void TNVclCustomDBGrid::FreePopupGrids(TDataSet* Of) {
  // Each goes with the floating window that holds it.
  for (Integer i = ComponentCount() - 1; i >= 0; --i) {
    // One pass can remove both a grid and its form. With four components, freeing numbers 3 and 1
    // leaves two, so the next index, 2, is already past the end.
    if (i >= ComponentCount()) continue;
    auto* g = dynamic_cast<TNVclCustomDBGrid*>(Components(i));
    if (!g || g->DragKind() != dkDock || (Of && g->FPopupDataSet != Of)) continue;
    // The parent must be read before the grid is freed. Its form is freed too only if this grid
    // owns it, so a popup docked into some other window leaves that window alone.
    TWinControl* host = g->Parent();
    FreeObj(g);
    if (auto* form = dynamic_cast<TCustomDockForm*>(host); form && form->Owner() == this) FreeObj(form);
  }
}

// Does nothing unless the column's field is a data set field with a nested set. X and Y are screen
// coordinates, and each may be kDefaultPopupPos to keep the cell's own corner on that axis.
void TNVclCustomDBGrid::ShowPopupEditor(TColumn* Column, Integer X, Integer Y) {
  auto* field = Column ? dynamic_cast<TDataSetField*>(Column->Field()) : nullptr;
  if (!field || !field->NestedDataSet()) return;
  TDataSet* nested = field->NestedDataSet();
  // A focusable grid already open on this nested set is brought back instead of making a second
  // one.
  for (Integer i = 0; i < ComponentCount(); ++i) {
    auto* g = dynamic_cast<TNVclCustomDBGrid*>(Components(i));
    if (g && g->DataSource() && g->DataSource()->DataSet() == nested && g->CanFocus()) {
      if (TWinControl* host = g->Parent()) host->Show();
      g->SetFocus();
      return;
    }
  }
  // Creating through ClassType gives a derived grid popups of its own class. This grid is the
  // owner, which is how the loop above and FreePopupGrids find them.
  auto* g = static_cast<TNVclCustomDBGrid*>(CreateComponent(ClassType(), this));
  TCustomDockForm* form = nullptr;
  // Until Dismiss, an exception frees what has been built. The grid goes first because the form,
  // as its parent, would otherwise free it along with itself; form is still null if the failure
  // comes earlier.
  TScopeExit onFailure([&] {
    FreeObj(g);
    FreeObj(form);
  });
  auto* source = New<TDataSource>(g);
  source->SetDataSet(nested);
  // Pending changes in the nested set are settled before the new grid attaches to it.
  nested->CheckBrowseMode();
  g->SetDataSource(source);
  g->Columns()->SetState(FColumns->State());
  if (g->Columns()->Count() > 0) g->Columns()->Items(0)->SetExpanded(true);
  g->SetVisible(false);
  form = New<TCustomDockForm>(this);
  TRect cell = CellRect(Col(), Row());
  TPoint at = ClientToScreen(TPoint{cell.Left, cell.Top});
  if (X != kDefaultPopupPos) at.X = X;
  if (Y != kDefaultPopupPos) at.Y = Y;
  form->SetBounds(at.X, at.Y, Width(), Height());
  form->SetBiDiMode(BiDiMode());
  g->SetParent(form);
  g->HandleNeeded();
  const TRect screen = Screen()->MonitorFromWindow(Handle())->BoundsRect();
  // The last title's right edge tells how wide the columns are. On a screen 1920 wide, an edge at
  // 300 is below 960, so the form gets 300 plus its borders; an edge at 1200 gives a quarter of
  // the screen, 480.
  const TRect lastTitle = g->CellRect(g->ColCount() - 1, 0);
  if (lastTitle.Right > 1 && lastTitle.Right < screen.Width() / 2)
    form->SetWidth(lastTitle.Right + form->Width() - form->ClientWidth());
  else
    form->SetWidth(screen.Width() / 4);
  form->SetHeight(screen.Height() / 4);
  g->SetAlign(alClient);
  // The docking drag kind also marks the grid as a popup for FreePopupGrids, and FPopupDataSet is
  // what it compares with Of.
  g->SetDragKind(dkDock);
  g->FPopupDataSet = nested;
  nested->FreeNotification(this);
  g->SetColor(Color());
  g->SetCursor(Cursor());
  g->SetEnabled(Enabled());
  g->SetFixedColor(FixedColor());
  g->Font()->Assign(Font());
  g->SetDBOptions(FOptions);
  g->TitleFont()->Assign(FTitleFont);
  // The nearest popup menu is used, starting with this grid and going up through its parents.
  for (TControl* c = this; c; c = c->Parent())
    if (TPopupMenu* menu = c->PopupMenu()) {
      g->SetPopupMenu(menu);
      break;
    }
  g->SetVisible(true);
  form->Show();
  onFailure.Dismiss();
}

// If cancelling or writing the pending text raises, the guard puts the focus back on the grid and
// the inherited handling is skipped. An untouched new record is cancelled when dgCancelOnExit is
// set, so no blank record is left behind.
void TNVclCustomDBGrid::CMExit(TMessage& Message) {
  TScopeExit onFailure([&] { SetFocus(); });
  if (!FReadOnly && FDataLink->Active()) {
    if ((FOptions & DBGridOpt(dgCancelOnExit)) && UntouchedInsert())
      FDataLink->DataSet()->Cancel();
    else
      FDataLink->UpdateData();
  }
  onFailure.Dismiss();
  VCL_INHERITED(Message);
}

void TNVclCustomDBGrid::WMSetFocusDB(TMessage& Message) {
  // Focus coming back from the editor keeps the settings in force.
  TNVclInplaceEdit* editor = InplaceEditor();
  // WParam is the window that lost the focus. HandleAllocated is asked first so that the
  // comparison does not create the editor's window.
  const bool fromEditor =
      editor && editor->HandleAllocated() && static_cast<HWND>(Message.WParam) == editor->Handle();
  if (!fromEditor) ApplyColumnIme();
  VCL_INHERITED(Message);
}

void TNVclCustomDBGrid::WMImeStartComposition(TMessage& Message) {
  VCL_INHERITED(Message);
  ShowEditor();
}

// The grid's original settings apply unless the column has assigned its own, mode and name
// separately. Before an editor exists only FNeedRestoreImeName is updated.
void TNVclCustomDBGrid::ApplyColumnIme() {
  // The input method is not reached from here: the settings are kept for the editor only.
  TImeMode mode = FOriginalImeMode;
  String name = FOriginalImeName;
  if (TColumn* col = ColumnAt(SelectedIndex())) {
    if (col->AssignedValues() & CV(cvImeMode)) mode = col->ImeMode();
    if (col->AssignedValues() & CV(cvImeName)) name = col->ImeName();
  }
  FNeedRestoreImeName = !name.empty();
  if (auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor())) {
    editor->ImeMode = mode;
    editor->ImeName = name;
  }
}

// --- The editor ---

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* owner) : TNVclInplaceEditList(owner) {
  // The source has no owner, so the destructor has to free it.
  FLookupSource = New<TDataSource>(nullptr);
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() { FreeAndNil(FLookupSource); }

void TDBGridInplaceEdit::DataListMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // Releasing the left button inside the list accepts the row; releasing it outside closes the
  // list without a change.
  if (Button == mbLeft && FDataList) CloseUp(FDataList->GetClientRect().Contains(TPoint{X, Y}));
}

void TDBGridInplaceEdit::UpdateContents() {
  inherited::UpdateContents();
  if (FUseDataList) {
    // The lookup list is made on first need and then reused; the editor owns it.
    if (!FDataList) {
      FDataList = New<TPopupDataList>(this);
      FDataList->SetVisible(false);
      FDataList->OnMouseUp = TMouseEvent(this, &TDBGridInplaceEdit::DataListMouseUp);
    }
    SetActiveList(FDataList);
  }
  TNVclCustomDBGrid* grid = Grid();
  if (TColumn* col = grid->ColumnAt(grid->SelectedIndex())) {
    SetReadOnly(col->ReadOnly());
    Font()->Assign(col->Font());
    ImeMode = col->ImeMode();
    ImeName = col->ImeName();
  }
}

void TDBGridInplaceEdit::DropDown() {
  TNVclCustomDBGrid* grid = Grid();
  TColumn* col = grid->ColumnAt(grid->SelectedIndex());
  if (!ListVisible() && col) {
    if (FUseDataList && ActiveList() == FDataList) {
      TField* f = col->Field();
      FDataList->SetColor(Color());
      FDataList->Font()->Assign(Font());
      FDataList->SetStyleElements(grid->StyleElements());
      FDataList->SetRowCount(col->DropDownRows());
      FLookupSource->SetDataSet(f->LookupDataSet());
      FDataList->SetKeyField(f->LookupKeyFields());
      FDataList->SetListField(f->LookupResultField());
      // The key is cleared before the source is attached and set afterwards, so the list looks for
      // the current key in the data it now shows.
      FDataList->SetKeyValue(Variant::Null());
      FDataList->SetListSource(FLookupSource);
      FDataList->SetKeyValue(f->DataSet()->FieldValues(f->KeyFields()));
    } else if (ActiveList() == PickList()) {
      PickList()->Items()->Assign(col->PickList());
      SetDropDownRows(col->DropDownRows());
    }
  }
  inherited::DropDown();
}

// The value is read before the list lets go of its data, and written only after the list is
// closed. Without Accept it is dropped.
void TDBGridInplaceEdit::CloseUp(bool Accept) {
  if (!ListVisible()) return;
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE);
  const bool lookup = FDataList && ActiveList() == FDataList;
  Variant value = Variant::Null();
  if (lookup) {
    value = FDataList->KeyValue();
    FDataList->HideList();
    FDataList->SetListSource(nullptr);
    FLookupSource->SetDataSet(nullptr);
  } else {
    auto* list = PickList();
    if (list->ItemIndex() >= 0) value = Variant(list->Items()->Strings(list->ItemIndex()));
    if (auto* popup = dynamic_cast<TPopupListbox*>(list)) popup->HideList();
  }
  FListVisible = false;
  Invalidate();
  if (!Accept) return;
  TNVclCustomDBGrid* grid = Grid();
  if (lookup) {
    TColumn* col = grid->ColumnAt(grid->SelectedIndex());
    TField* f = col ? col->Field() : nullptr;
    TField* master = f && f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
    // A lookup choice goes into the key field of the record, not into the lookup field shown in
    // the cell.
    if (master && grid->CanEditModifyField(master)) master->SetValue(value);
  } else if (!value.IsNull() && EditCanModify()) {
    const String text = value.AsString();
    grid->SetEditText(grid->Col(), grid->Row(), text);
    if (TField* f = grid->SelectedField()) f->SetText(text);
    grid->InvalidateEditor();
  }
}

void TDBGridInplaceEdit::DoEditButtonClick() { Grid()->EditButtonClick(); }
