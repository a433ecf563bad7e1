// The data-aware grid's columns and titles: attributes that follow the field or the grid
// until assigned, binding by field name, and the collection's own stream layout.
#include <algorithm>
#include <vector>

#include "grids/GridStreamIO.h"
#include "grids/uVclDBGrids.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"

// Gives grid columns and their titles attributes that follow the field or the grid until assigned.
// FAssignedValues on the column holds the bits for both the column and its title: getters test a
// bit and otherwise ask a Default method, and setters set it. A column that is not FStored hands
// caption, alignment, read-only state and width to its field where it can. The collection adds,
// rebuilds and reorders columns under the grid's layout lock, and loading fills a temporary
// collection before this one is touched.
PM_CLASS_IMPL(TColumnTitle)
PM_CLASS_IMPL(TColumn)
PM_CLASS_IMPL(TDBGridColumns)
PM_CLASS_IMPL(TColumnsWrapper)

namespace {

// Copies the default into a following font without waking its change handler.
void CopyQuietly(TFont* target, TFont* source) {
  // With its handler in place, the copy would run FontChanged, mark the font as assigned and stop
  // it following its default. The scope exit puts the handler back even if Assign throws.
  const TNotifyEvent saved = target->OnChange;
  target->OnChange = TNotifyEvent();
  TScopeExit atEnd([&] { target->OnChange = saved; });
  target->Assign(source);
}

}  // namespace

// --- TColumnTitle ---

TColumnTitle::TColumnTitle(TColumn* Column) : FColumn(Column), FFont(New<TFont>()) {
  // Done before the handler is connected, so the starting font does not count as assigned. Without
  // a grid the default is the column's FFont, which must therefore exist before the title is
  // created.
  FFont->Assign(DefaultFont());
  FFont->OnChange = TNotifyEvent(this, &TColumnTitle::FontChanged);
}

TColumnTitle::~TColumnTitle() { FreeObj(FFont); }

void TColumnTitle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnTitle*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  // Copies just what the source has assigned and leaves other bits of the target as they are.
  // TColumn::Assign clears those beforehand through RestoreDefaults.
  const TColumnValues v = src->FColumn ? src->FColumn->FAssignedValues : 0;
  if (v & CV(cvTitleAlignment)) SetAlignment(src->Alignment());
  if (v & CV(cvTitleColor)) SetColor(src->Color());
  if (v & CV(cvTitleCaption)) SetCaption(src->Caption());
  if (v & CV(cvTitleFont)) SetFont(src->Font());
}

TColor TColumnTitle::DefaultColor() const {
  TNVclCustomDBGrid* g = FColumn ? FColumn->Grid() : nullptr;
  return g ? g->FixedColor() : clBtnFace;
}

TFont* TColumnTitle::DefaultFont() const {
  TNVclCustomDBGrid* g = FColumn ? FColumn->Grid() : nullptr;
  if (g) return g->TitleFont();
  return FColumn ? FColumn->FFont : FFont;
}

String TColumnTitle::DefaultCaption() const {
  if (!FColumn) return String();
  if (TField* f = FColumn->Field()) return f->DisplayName();
  return FColumn->FieldName();
}

// An assigned font is left alone with FIsFontScaled cleared; a following one is copied afresh and
// flagged. The comparison with FFont keeps a font from being assigned to itself when there is no
// other default.
void TColumnTitle::RefreshDefaultFont() {
  FIsFontScaled = false;
  if (FColumn && (FColumn->FAssignedValues & CV(cvTitleFont))) return;
  TFont* def = DefaultFont();
  if (def != FFont) CopyQuietly(FFont, def);
  FIsFontScaled = true;
}

void TColumnTitle::RestoreDefaults() {
  if (!FColumn) return;
  // Read before the bits are cleared, because ReportChanged is told whether an assigned font was
  // dropped.
  const bool fontAssigned = FColumn->FAssignedValues & CV(cvTitleFont);
  FColumn->FAssignedValues &= ~(CV(cvTitleColor) | CV(cvTitleCaption) | CV(cvTitleAlignment) | CV(cvTitleFont));
  FCaption.clear();
  // Has to follow the clearing of the bits, since an assigned font would not be refreshed.
  RefreshDefaultFont();
  FColumn->ReportChanged(fontAssigned);
}

TAlignment TColumnTitle::Alignment() const {
  return FColumn && (FColumn->FAssignedValues & CV(cvTitleAlignment)) ? FAlignment : DefaultAlignment();
}

void TColumnTitle::SetAlignment(TAlignment Value) {
  if (!FColumn) return;
  // Both tests are needed: without the bit, FAlignment may hold a leftover that equals Value
  // although the title still follows its default. Assigning the present default does set the bit,
  // and the title then keeps that value when the default changes.
  if ((FColumn->FAssignedValues & CV(cvTitleAlignment)) && Value == FAlignment) return;
  FAlignment = Value;
  FColumn->FAssignedValues |= CV(cvTitleAlignment);
  FColumn->ReportChanged(false);
}

TColor TColumnTitle::Color() const {
  return FColumn && (FColumn->FAssignedValues & CV(cvTitleColor)) ? FColor : DefaultColor();
}

void TColumnTitle::SetColor(TColor Value) {
  if (!FColumn) return;
  if ((FColumn->FAssignedValues & CV(cvTitleColor)) && Value == FColor) return;
  FColor = Value;
  FColumn->FAssignedValues |= CV(cvTitleColor);
  FColumn->ReportChanged(false);
}

String TColumnTitle::Caption() const {
  return FColumn && (FColumn->FAssignedValues & CV(cvTitleCaption)) ? FCaption : DefaultCaption();
}

void TColumnTitle::SetCaption(const String& Value) {
  if (!FColumn) return;
  if (!FColumn->FStored) {
    // A grid-made column keeps no caption: the field's label is the caption.
    TNVclCustomDBGrid* g = FColumn->Grid();
    // Without an active link or a bound field the new caption is dropped.
    if (g && g->DataLink()->Active())
      if (TField* f = FColumn->Field()) f->SetDisplayLabel(Value);
    return;
  }
  if ((FColumn->FAssignedValues & CV(cvTitleCaption)) && Value == FCaption) return;
  FCaption = Value;
  FColumn->FAssignedValues |= CV(cvTitleCaption);
  FColumn->ReportChanged(false);
}

// Brings a following font up to date on each read, so a changed default is seen without a refresh
// call. The object returned is the title's own, and changing it fires FontChanged, which makes it
// assigned.
TFont* TColumnTitle::Font() {
  if (FColumn && !(FColumn->FAssignedValues & CV(cvTitleFont))) {
    TFont* def = DefaultFont();
    if (def != FFont && (!FFont->Equals(*def) || FFont->Color() != def->Color())) CopyQuietly(FFont, def);
  }
  return FFont;
}

void TColumnTitle::FontChanged(TObject*) {
  if (!FColumn) return;
  FColumn->FAssignedValues |= CV(cvTitleFont);
  FColumn->ReportChanged(true);
}

// The getter goes by the bit alone, but an assigned value that equals the default is not reported
// as stored.
bool TColumnTitle::IsAlignmentStored() const {
  return FColumn && (FColumn->FAssignedValues & CV(cvTitleAlignment)) && FAlignment != DefaultAlignment();
}

bool TColumnTitle::IsColorStored() const {
  return FColumn && (FColumn->FAssignedValues & CV(cvTitleColor)) && FColor != DefaultColor();
}

bool TColumnTitle::IsCaptionStored() const {
  return FColumn && (FColumn->FAssignedValues & CV(cvTitleCaption)) && FCaption != DefaultCaption();
}

bool TColumnTitle::IsFontStored() const { return FColumn && (FColumn->FAssignedValues & CV(cvTitleFont)); }

// --- TColumn ---

TColumn::TColumn() : FFont(New<TFont>()) {
  FFont->OnChange = TNotifyEvent(this, &TColumn::FontChanged);
  FTitle = CreateTitle();
}

TColumn::~TColumn() {
  FreeObj(FTitle);
  FreeObj(FFont);
  FreeObj(FPickList);
}

TColumnTitle* TColumn::CreateTitle() { return New<TColumnTitle>(this); }

// Null for a column outside a TDBGridColumns or in a collection without a grid, as while
// LoadFromStream reads. Callers must test for it.
TNVclCustomDBGrid* TColumn::Grid() const {
  auto* c = dynamic_cast<TDBGridColumns*>(Collection());
  return c ? c->Grid() : nullptr;
}

void TColumn::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumn*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  TCollection* coll = Collection();
  if (coll) coll->BeginUpdate();
  TScopeExit atEnd([&] { if (coll) coll->EndUpdate(); });
  // The order matters: old assignments go first, then the field, because a column that is not
  // FStored resets its attributes whenever its field changes. Values set before that would be
  // lost.
  RestoreDefaults();
  SetFieldName(src->FFieldName);
  const TColumnValues v = src->FAssignedValues;
  if (v & CV(cvColor)) SetColor(src->Color());
  // RealWidth is used because Width gives -1 for a column that is not showing.
  if (v & CV(cvWidth)) SetWidth(src->RealWidth());
  if (v & CV(cvFont)) SetFont(src->Font());
  if (v & CV(cvImeMode)) SetImeMode(src->ImeMode());
  if (v & CV(cvImeName)) SetImeName(src->ImeName());
  if (v & CV(cvAlignment)) SetAlignment(src->Alignment());
  if (v & CV(cvReadOnly)) SetReadOnly(src->ReadOnly());
  FTitle->Assign(src->FTitle);
  FDropDownRows = src->FDropDownRows;
  SetButtonStyle(src->FButtonStyle);
  SetPickList(src->FPickList);
  SetPopupMenu(src->FPopupMenu);
  FVisible = src->FVisible;
  FExpanded = src->FExpanded;
}

TAlignment TColumn::DefaultAlignment() const { return FField ? FField->Alignment() : taLeftJustify; }

TColor TColumn::DefaultColor() const {
  TNVclCustomDBGrid* g = Grid();
  if (!g) return clWindow;
  const TColor c = g->GetCellColor();
  // clNone stands for no separate cell colour, so the grid's own colour applies.
  return c == clNone ? g->Color() : c;
}

TFont* TColumn::DefaultFont() const {
  TNVclCustomDBGrid* g = Grid();
  return g ? g->Font() : FFont;
}

// Without a grid the column's own value doubles as the default, so IsImeModeStored is then false.
TImeMode TColumn::DefaultImeMode() const {
  TNVclCustomDBGrid* g = Grid();
  return g ? g->FOriginalImeMode : FImeMode;
}

String TColumn::DefaultImeName() const {
  TNVclCustomDBGrid* g = Grid();
  return g ? g->FOriginalImeName : FImeName;
}

bool TColumn::DefaultReadOnly() const {
  TNVclCustomDBGrid* g = Grid();
  return (g && g->ReadOnly()) || (FField && FField->ReadOnly());
}

Integer TColumn::DefaultWidth() const {
  TNVclCustomDBGrid* g = Grid();
  if (!g) return 64;
  if (!FField) return g->DefaultColWidth();
  return g->TextWidthToColWidth(FField->DisplayWidth(), FTitle->Caption(), const_cast<TColumn*>(this));
}

// Counts the parent columns above this one: 0 for a top-level column, 1 for an element of it, 2
// for an element of that element.
Integer TColumn::Depth() const {
  TColumn* p = const_cast<TColumn*>(this)->ParentColumn();
  return p ? p->Depth() + 1 : 0;
}

// Binds on demand, so a name set while the grid was loading or the data set was closed finds its
// field at the first later call that can resolve it. With default fields the data set has them
// only while open, hence the test on Active.
TField* TColumn::Field() {
  TNVclCustomDBGrid* g = Grid();
  if (!FField && !FFieldName.empty() && g && g->DataLink()->DataSet()) {
    TDataSet* ds = g->DataLink()->DataSet();
    if (ds->Active() || !ds->DefaultFields()) SetField(ds->FindField(FFieldName));
  }
  return FField;
}

void TColumn::SetField(TField* Value) {
  if (FField == Value) return;
  TNVclCustomDBGrid* g = Grid();
  if (FField && g) FField->RemoveFreeNotification(g);
  // A field already being destroyed counts as none, or the column would keep a dangling pointer.
  if (Value && (Value->ComponentState() & csDestroying)) Value = nullptr;
  FField = Value;
  if (Value) {
    // The grid registers for the field's destruction on the column's behalf, as a collection item
    // is not a component and cannot be notified itself.
    if (g) Value->FreeNotification(g);
    FFieldName = Value->FullName();
  }
  // A stored column keeps its name and attributes when it loses its field, so Field can bind it
  // again. A grid-made one has nothing of its own to keep and starts over.
  if (!FStored) {
    if (!Value) FFieldName.clear();
    RestoreDefaults();
  }
  Changed(false);
}

void TColumn::SetFieldName(const String& Value) {
  TField* f = nullptr;
  TNVclCustomDBGrid* g = Grid();
  // During loading the name is only remembered, since the data set may not be ready; Field
  // resolves it later.
  if (!Value.empty() && g && !(g->ComponentState() & csLoading) && g->DataLink()->DataSet())
    f = g->DataLink()->DataSet()->FindField(Value);
  FFieldName = Value;
  SetField(f);
  Changed(false);
}

// Matches by field, not by name. An element whose parent field has no earlier column gets null,
// and so counts as top level in Depth, Visible and Showing.
TColumn* TColumn::ParentColumn() {
  TField* f = Field();
  if (!f || !f->ParentField()) return nullptr;
  auto* cols = dynamic_cast<TDBGridColumns*>(Collection());
  if (!cols) return nullptr;
  // Always an earlier column, so walking up the chain ends.
  for (Integer i = Index() - 1; i >= 0; --i)
    if (cols->Items(i)->Field() == f->ParentField()) return cols->Items(i);
  return nullptr;
}

bool TColumn::Expandable() {
  TField* f = Field();
  return f && (f->DataType() == ftADT || f->DataType() == ftArray);
}

// FExpanded may be set while the field is not structured; it has no effect until Expandable holds.
bool TColumn::Expanded() { return FExpanded && Expandable(); }

void TColumn::SetExpanded(bool Value) {
  TNVclCustomDBGrid* g = Grid();
  if (Value == FExpanded || (g && g->SelectedIndex() < 0)) return;
  TColumn* selected = g ? g->ColumnAt(g->SelectedIndex()) : nullptr;
  const bool wasShowing = selected && selected->Showing();
  FExpanded = Value;
  // Must run before the test below, so that the grid has taken in the new state when MoveCol looks
  // for a neighbour.
  Changed(true);
  // The current column went into or out of a structured one: move to its neighbour.
  if (selected && wasShowing && !selected->Showing()) g->MoveCol(g->Col(), Value ? 1 : -1);
}

bool TColumn::Visible() {
  TColumn* p = ParentColumn();
  return FVisible && (!p || p->Visible());
}

void TColumn::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed(true);
}

// An expanded column does not show, because its elements take its place. An element shows only if
// all its parent columns are expanded, so collapsing an outer column also hides elements nested
// two levels down.
bool TColumn::Showing() {
  if (Expanded() || !Visible()) return false;
  for (TColumn* p = ParentColumn(); p; p = p->ParentColumn())
    if (!p->Expanded()) return false;
  return true;
}

// The -1 marks a column that takes no room; Update passes it on to the grid as the column width.
Integer TColumn::Width() { return Showing() ? RealWidth() : -1; }

Integer TColumn::RealWidth() { return (FAssignedValues & CV(cvWidth)) ? FWidth : DefaultWidth(); }

void TColumn::SetWidth(Integer Value) {
  TNVclCustomDBGrid* g = Grid();
  bool keep = true;
  if (g) {
    TField* f = Field();
    if (!FStored && g->HandleAllocated() && f && g->UpdateFields()) {
      // The field learns the width in characters of the column font.
      TCanvas* c = g->Canvas();
      c->Font()->Assign(Font());
      TEXTMETRIC tm{};
      c->GetTextMetrics(tm);
      const Integer zero = std::max<Integer>(1, c->TextWidth(u"0") - tm.tmOverhang);
      // Takes off the overhang and 4 pixels, then divides by the width of a zero: 64 pixels with
      // no overhang and a 7 pixel zero give 60 / 7 = 8 characters. The lower limits prevent
      // division by zero and a negative width.
      f->SetDisplayWidth(SatInteger(std::max<Int64>(0, (Int64{Value} - tm.tmOverhang - 4) / zero)));
    }
    // When the layout comes from the data set, a width not yet assigned stays unassigned, and the
    // method ends without a change report.
    keep = !g->LayoutFromDataset() || (FAssignedValues & CV(cvWidth));
  }
  if (!keep) return;
  // Setting a following column to its default width leaves it following. Once assigned, a width is
  // kept even if it equals the default. The value -1 is the mark for a hidden column and is not
  // stored.
  if (((FAssignedValues & CV(cvWidth)) || Value != DefaultWidth()) && Value != -1) {
    FWidth = Value;
    FAssignedValues |= CV(cvWidth);
  }
  Changed(false);
}

TAlignment TColumn::Alignment() { return (FAssignedValues & CV(cvAlignment)) ? FAlignment : DefaultAlignment(); }

// A column that is not FStored keeps no alignment of its own: the value goes to the field, or is
// dropped if the link is inactive or there is no field.
void TColumn::SetAlignment(TAlignment Value) {
  TNVclCustomDBGrid* g = Grid();
  if (!FStored) {
    if (g && g->DataLink()->Active())
      if (TField* f = Field()) f->SetAlignment(Value);
    return;
  }
  if ((FAssignedValues & CV(cvAlignment)) && Value == FAlignment) return;
  FAlignment = Value;
  FAssignedValues |= CV(cvAlignment);
  Changed(false);
}

TColor TColumn::Color() const { return (FAssignedValues & CV(cvColor)) ? FColor : DefaultColor(); }

void TColumn::SetColor(TColor Value) {
  if ((FAssignedValues & CV(cvColor)) && Value == FColor) return;
  FColor = Value;
  FAssignedValues |= CV(cvColor);
  Changed(false);
}

TFont* TColumn::Font() {
  if (!(FAssignedValues & CV(cvFont))) {
    TFont* def = DefaultFont();
    if (def != FFont && !FFont->Equals(*def)) CopyQuietly(FFont, def);
  }
  return FFont;
}

void TColumn::SetFont(TFont* Value) {
  FFont->Assign(Value);
  // Set here as well, so the font counts as assigned whether or not Assign raised OnChange.
  FAssignedValues |= CV(cvFont);
}

void TColumn::FontChanged(TObject*) {
  FAssignedValues |= CV(cvFont);
  // A title without a grid takes this font as its default, so it has to be copied again.
  FTitle->RefreshDefaultFont();
  Changed(false);
}

void TColumn::RefreshDefaultFont() {
  FIsFontScaled = false;
  if (!(FAssignedValues & CV(cvFont))) {
    TFont* def = DefaultFont();
    if (def != FFont) CopyQuietly(FFont, def);
    FIsFontScaled = true;
  }
  FTitle->RefreshDefaultFont();
}

bool TColumn::ReadOnly() { return (FAssignedValues & CV(cvReadOnly)) ? FReadonly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool Value) {
  TNVclCustomDBGrid* g = Grid();
  // Unlike SetAlignment, this falls through when no field can take the value, and the column then
  // stores it itself.
  if (!FStored && g && g->DataLink()->Active())
    if (TField* f = Field()) {
      f->SetReadOnly(Value);
      return;
    }
  if ((FAssignedValues & CV(cvReadOnly)) && Value == FReadonly) return;
  FReadonly = Value;
  FAssignedValues |= CV(cvReadOnly);
  Changed(false);
}

TImeMode TColumn::ImeMode() const { return (FAssignedValues & CV(cvImeMode)) ? FImeMode : DefaultImeMode(); }

void TColumn::SetImeMode(TImeMode Value) {
  // Setting the default on a following column leaves it following, unlike SetColor, which always
  // assigns.
  if ((FAssignedValues & CV(cvImeMode)) || Value != DefaultImeMode()) {
    FImeMode = Value;
    FAssignedValues |= CV(cvImeMode);
  }
  Changed(false);
}

String TColumn::ImeName() const { return (FAssignedValues & CV(cvImeName)) ? FImeName : DefaultImeName(); }

void TColumn::SetImeName(const String& Value) {
  if ((FAssignedValues & CV(cvImeName)) || Value != DefaultImeName()) {
    FImeName = Value;
    FAssignedValues |= CV(cvImeName);
  }
  Changed(false);
}

TStrings* TColumn::PickList() {
  if (!FPickList) FPickList = New<TStringList>();
  return FPickList;
}

// Copies the strings into the column's own list, so the caller keeps ownership of Value. Null
// frees the list, and PickList creates an empty one at the next call.
void TColumn::SetPickList(TStrings* Value) {
  if (!Value) {
    FreeAndNil(FPickList);
    return;
  }
  PickList()->Assign(Value);
}

void TColumn::SetPopupMenu(TPopupMenu* Value) {
  FPopupMenu = Value;
  // Registers the grid, since the column cannot receive the notice that the menu is being
  // destroyed.
  if (Value)
    if (TNVclCustomDBGrid* g = Grid()) Value->FreeNotification(g);
}

void TColumn::SetButtonStyle(TColumnButtonStyle Value) {
  if (Value == FButtonStyle) return;
  FButtonStyle = Value;
  Changed(false);
}

void TColumn::SetIndex(Integer Value) {
  TNVclCustomDBGrid* g = Grid();
  if (!g) {
    inherited::SetIndex(Value);
    return;
  }
  if (FStored) {
    g->BeginLayout();
    TScopeExit atEnd([&] { g->EndLayout(); });
    // The elements of a structured column travel with it, in their order.
    std::vector<TColumn*> children;
    // The elements sit directly behind their parent, so the first column that does not lead back
    // to this one ends the search. They are collected before any move, because ParentColumn
    // depends on the present order.
    for (Integer i = Index() + 1; i < Collection()->Count(); ++i) {
      TColumn* c = static_cast<TColumn*>(Collection()->Items(i));
      bool below = false;
      for (TColumn* p = c->ParentColumn(); p && !below; p = p->ParentColumn()) below = p == this;
      if (!below) break;
      children.push_back(c);
    }
    // Each move shifts the others, so the direction decides the order. With A, a1, a2, B, C and A
    // moved to 4, A goes first, then a1 and a2 each to 4, giving B, C, A, a1, a2. Moving back to 0
    // takes a2, a1 and then A, which restores the first order.
    if (Value < Index()) {
      for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->TCollectionItem::SetIndex(Value);
      inherited::SetIndex(Value);
    } else {
      inherited::SetIndex(Value);
      for (TColumn* c : children) c->TCollectionItem::SetIndex(Value);
    }
    return;
  }
  if (g->DataLink()->Active() && g->AcquireLayoutLock()) {
    TScopeExit atEnd([&] { g->EndLayout(); });
    // A grid-made column reorders the data set's fields, which the layout then follows.
    TColumn* target = Value >= 0 && Value < Collection()->Count()
                          ? static_cast<TColumn*>(Collection()->Items(Value))
                          : nullptr;
    // Climbs from an element to a column no deeper than this one, so a top-level column dropped on
    // an element is placed by the field of that element's parent.
    const Integer depth = Depth();
    while (target && target->Depth() > depth) target = target->ParentColumn();
    TField* mine = Field();
    TField* theirs = target ? target->Field() : nullptr;
    if (mine && theirs) mine->SetIndex(theirs->Index());
    inherited::SetIndex(Value);
    return;
  }
  inherited::SetIndex(Value);
}

String TColumn::DisplayName() const { return FFieldName.empty() ? inherited::DisplayName() : FFieldName; }

void TColumn::RestoreDefaults() {
  const bool fontAssigned = FAssignedValues & CV(cvFont);
  FTitle->RestoreDefaults();
  // Clears the column's and the title's bits together, and must come before RefreshDefaultFont,
  // which skips an assigned font.
  FAssignedValues = 0;
  RefreshDefaultFont();
  FreeAndNil(FPickList);
  FButtonStyle = cbsAuto;
  // The whole layout is redone only if an assigned font was dropped; otherwise the change concerns
  // this column alone.
  Changed(fontAssigned);
}

bool TColumn::IsAlignmentStored() { return (FAssignedValues & CV(cvAlignment)) && FAlignment != DefaultAlignment(); }
bool TColumn::IsColorStored() const { return (FAssignedValues & CV(cvColor)) && FColor != DefaultColor(); }
bool TColumn::IsFontStored() const { return FAssignedValues & CV(cvFont); }
bool TColumn::IsImeModeStored() const { return (FAssignedValues & CV(cvImeMode)) && FImeMode != DefaultImeMode(); }
bool TColumn::IsImeNameStored() const { return (FAssignedValues & CV(cvImeName)) && FImeName != DefaultImeName(); }
bool TColumn::IsReadOnlyStored() { return (FAssignedValues & CV(cvReadOnly)) && FReadonly != DefaultReadOnly(); }
bool TColumn::IsWidthStored() { return (FAssignedValues & CV(cvWidth)) && FWidth != DefaultWidth(); }

// --- TDBGridColumns ---

TDBGridColumns::TDBGridColumns(TNVclCustomDBGrid* Grid, TClass ColumnClass)
    : TCollection(ColumnClass), FGrid(Grid) {}

TPersistent* TDBGridColumns::GetOwner() { return FGrid; }

// The layout lock spans both creation and RestoreDefaults, so the grid is not laid out around a
// half-prepared column.
TColumn* TDBGridColumns::Add() {
  if (FGrid) FGrid->BeginLayout();
  TColumn* c = nullptr;
  TScopeExit atEnd([&] { if (FGrid) FGrid->EndLayout(); });
  c = static_cast<TColumn*>(TCollection::Add());
  c->RestoreDefaults();
  return c;
}

// Makes a column that is not FStored: it follows its field, and State then sees the collection as
// csDefault if it comes first.
TColumn* TDBGridColumns::InternalAdd() {
  TColumn* c = Add();
  c->FStored = false;
  return c;
}

// The first column decides for the whole collection, and an empty collection counts as csDefault.
TDBGridColumnsState TDBGridColumns::State() const {
  return Count() > 0 && Items(0)->FStored ? csCustomized : csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState Value) {
  if (Value == State()) return;
  if (Value == csCustomized)
    RebuildColumns();
  else
    Clear();
}

void TDBGridColumns::RebuildColumns() {
  TDataSet* ds = FGrid ? FGrid->DataLink()->DataSet() : nullptr;
  if (!ds) {
    Clear();
    return;
  }
  FGrid->BeginLayout();
  TScopeExit atEnd([&] { FGrid->EndLayout(); });
  Clear();
  // A structured field's elements follow it at once, depth first.
  auto add = [this](auto&& self, TField* f) -> void {
    // For a structured field F with elements x and y this yields F, x, y, the order in which
    // ParentColumn and SetIndex expect parents and elements. The lambda receives itself as self so
    // that it can recurse.
    Add()->SetFieldName(f->FullName());
    if (auto* obj = dynamic_cast<TObjectField*>(f); obj && (f->DataType() == ftADT || f->DataType() == ftArray))
      for (TField* child : obj->Fields()->List()) self(self, child);
  };
  // Fields with a parent are skipped here, as the recursion adds them behind that parent.
  for (TField* f : ds->Fields()->List())
    if (!f->ParentField()) add(add, f);
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  TScopeExit atEnd([&] { EndUpdate(); });
  for (Integer i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
}

// A null Item means the change is not limited to one column, so the whole layout is redone. While
// the grid is loading, changes are ignored.
void TDBGridColumns::Update(TCollectionItem* Item) {
  if (!FGrid || (FGrid->ComponentState() & csLoading)) return;
  if (Item) {
    const Integer raw = FGrid->DataToRawColumn(Item->Index());
    // The grid may have fewer columns than the collection at this moment; an index past its end is
    // skipped.
    if (raw < FGrid->ColCount()) {
      FGrid->InvalidateCol(raw);
      FGrid->SetColWidths(raw, static_cast<TColumn*>(Item)->Width());
    }
  } else {
    FGrid->LayoutChanged();
  }
}

void TDBGridColumns::Notify(TCollectionItem* Item, Classes::TCollectionNotification Action) {
  inherited::Notify(Item, Action);
  if (Action == Classes::cnExtracting && FGrid) FGrid->ColumnGone(static_cast<TColumn*>(Item));
}

// The stream layout, little-endian: "DBGC", a 32-bit version (1) and column count, then per
// column the assigned bits (32-bit), the field name and, for each bit set in the order of
// the bits, its value; then drop-down rows, button style, visible, expanded, and the pick
// list (count, texts). Texts: a 32-bit length in UTF-16 units, then the units. A font:
// name, height, colour, style.
namespace {

// Written low byte first, this becomes the bytes 44 42 47 43, which read as the four letters.
constexpr Integer kColumnsSignature = 0x43474244;  // "DBGC"
constexpr Integer kColumnsVersion = 1;

// The length counts UTF-16 units, not characters, so a surrogate pair counts as 2. Each unit goes
// out low byte first: U+20AC becomes AC 20.
void WriteStr(TStream* s, const String& v) {
  WriteLE32(s, static_cast<Integer>(v.size()));
  for (Char ch : v) {
    const uint8_t b[2] = {uint8_t(ch), uint8_t(ch >> 8)};
    s->WriteBuffer(b, 2);
  }
}

[[noreturn]] void Corrupt() { throw EReadError(u"Stream read error"); }

// Checks a count against the bytes left before anything is allocated for it. With unitSize 2 and
// 10 bytes left, a count of 6 needs 12 and is refused. The product is taken in 64 bits so that a
// huge count cannot wrap round and pass.
Integer ReadCount(TStream* s, Integer unitSize) {
  const Integer n = ReadLE32(s);
  if (n < 0 || Int64(n) * unitSize > BytesLeft(s)) Corrupt();
  return n;
}

String ReadStr(TStream* s) {
  const Integer n = ReadCount(s, 2);
  String v(static_cast<size_t>(n), u'\0');
  for (Integer i = 0; i < n; ++i) {
    uint8_t b[2];
    s->ReadBuffer(b, 2);
    v[static_cast<size_t>(i)] = static_cast<Char>(b[0] | b[1] << 8);
  }
  return v;
}

// Both limits are included. Callers rely on it before casting to an enumeration, so that no value
// outside the type's range gets into a column.
Integer ReadRange(TStream* s, Integer lo, Integer hi) {
  const Integer v = ReadLE32(s);
  if (v < lo || v > hi) Corrupt();
  return v;
}

void WriteFont(TStream* s, TFont* f) {
  WriteStr(s, f->Name());
  WriteLE32(s, f->Height());
  WriteLE32(s, static_cast<Integer>(f->Color()));
  WriteLE32(s, static_cast<Integer>(f->Style()));
}

void ReadFont(TStream* s, TFont* f) {
  f->SetName(ReadStr(s));
  // The same limits are not applied on writing, so a font height beyond 10000 either way is saved
  // but refused on loading.
  f->SetHeight(ReadRange(s, -10000, 10000));
  f->SetColor(static_cast<TColor>(ReadLE32(s)));
  f->SetStyle(static_cast<TFontStyles>(ReadRange(s, 0, 15)));
}

}  // namespace

// Writes the raw fields instead of the getters' results, so following attributes are left out and
// follow again after loading. The order of the tests is the format: LoadFromStream must read in
// the same order.
void TDBGridColumns::SaveToStream(TStream* S) {
  WriteLE32(S, kColumnsSignature);
  WriteLE32(S, kColumnsVersion);
  WriteLE32(S, Count());
  for (Integer i = 0; i < Count(); ++i) {
    TColumn* c = Items(i);
    const TColumnValues v = c->FAssignedValues;
    WriteLE32(S, v);
    WriteStr(S, c->FFieldName);
    if (v & CV(cvColor)) WriteLE32(S, static_cast<Integer>(c->FColor));
    if (v & CV(cvWidth)) WriteLE32(S, c->FWidth);
    if (v & CV(cvFont)) WriteFont(S, c->FFont);
    if (v & CV(cvAlignment)) WriteLE32(S, c->FAlignment);
    if (v & CV(cvReadOnly)) WriteLE32(S, c->FReadonly);
    if (v & CV(cvTitleColor)) WriteLE32(S, static_cast<Integer>(c->FTitle->FColor));
    if (v & CV(cvTitleCaption)) WriteStr(S, c->FTitle->FCaption);
    if (v & CV(cvTitleAlignment)) WriteLE32(S, c->FTitle->FAlignment);
    if (v & CV(cvTitleFont)) WriteFont(S, c->FTitle->FFont);
    if (v & CV(cvImeMode)) WriteLE32(S, c->FImeMode);
    if (v & CV(cvImeName)) WriteStr(S, c->FImeName);
    WriteLE32(S, c->FDropDownRows);
    WriteLE32(S, c->FButtonStyle);
    WriteLE32(S, c->FVisible);
    WriteLE32(S, c->FExpanded);
    // Reads FPickList directly, as PickList would create a list. A missing list and an empty one
    // are both written as 0.
    const Integer picks = c->FPickList ? c->FPickList->Count() : 0;
    WriteLE32(S, picks);
    for (Integer k = 0; k < picks; ++k) WriteStr(S, c->FPickList->Strings(k));
  }
}

void TDBGridColumns::LoadFromStream(TStream* S) {
  // Read into a throw-away collection of the grid's column class; this one changes only
  // when the whole stream was good.
  TOwned<TDBGridColumns> tmp(FGrid ? FGrid->CreateColumns() : New<TDBGridColumns>(nullptr, ItemClass()));
  tmp->FGrid = nullptr;  // no layouts while reading
  if (ReadLE32(S) != kColumnsSignature || ReadLE32(S) != kColumnsVersion) Corrupt();
  // Every column takes at least 4 bytes, which is enough to refuse an absurd count; the reads that
  // follow catch a shorter stream.
  const Integer n = ReadCount(S, 4);
  for (Integer i = 0; i < n; ++i) {
    TColumn* c = static_cast<TColumn*>(tmp->TCollection::Add());
    // The upper limit has every bit up to cvImeName set, so a stream with a higher bit is refused
    // instead of being read out of step.
    const Integer v = ReadRange(S, 0, (1 << (cvImeName + 1)) - 1);
    // Values go straight into the fields here; the setters would compare them with defaults and
    // could skip some.
    c->FFieldName = ReadStr(S);
    if (v & CV(cvColor)) c->FColor = static_cast<TColor>(ReadLE32(S));
    if (v & CV(cvWidth)) c->FWidth = ReadRange(S, -1, 1 << 20);
    if (v & CV(cvFont)) ReadFont(S, c->FFont);
    if (v & CV(cvAlignment)) c->FAlignment = static_cast<TAlignment>(ReadRange(S, 0, 2));
    if (v & CV(cvReadOnly)) c->FReadonly = ReadRange(S, 0, 1) != 0;
    if (v & CV(cvTitleColor)) c->FTitle->FColor = static_cast<TColor>(ReadLE32(S));
    if (v & CV(cvTitleCaption)) c->FTitle->FCaption = ReadStr(S);
    if (v & CV(cvTitleAlignment)) c->FTitle->FAlignment = static_cast<TAlignment>(ReadRange(S, 0, 2));
    if (v & CV(cvTitleFont)) ReadFont(S, c->FTitle->FFont);
    if (v & CV(cvImeMode)) c->FImeMode = static_cast<TImeMode>(ReadRange(S, 0, imHanguel));
    if (v & CV(cvImeName)) c->FImeName = ReadStr(S);
    // Set once the values are in, replacing the bits that the font handlers set during ReadFont.
    c->FAssignedValues = static_cast<TColumnValues>(v);
    c->FDropDownRows = ReadRange(S, 0, 1 << 20);
    c->FButtonStyle = static_cast<TColumnButtonStyle>(ReadRange(S, 0, cbsNone));
    c->FVisible = ReadRange(S, 0, 1) != 0;
    c->FExpanded = ReadRange(S, 0, 1) != 0;
    // Each text takes at least its 4-byte length, hence the unit size.
    const Integer picks = ReadCount(S, 4);
    for (Integer k = 0; k < picks; ++k) c->PickList()->Add(ReadStr(S));
  }
  // Here the real grid comes into play: copying the columns through their setters binds the fields
  // and assigns the attributes. An error raised earlier leaves this collection as it was.
  Assign(tmp.get());
}

void TDBGridColumns::SaveToFile(const String& FileName) {
  // fmCreate empties an existing file at once, so its old contents are gone even if saving then
  // fails.
  TOwned<TFileStream> f(New<TFileStream>(FileName, fmCreate));
  SaveToStream(f.get());
}

void TDBGridColumns::LoadFromFile(const String& FileName) {
  // Other programs may read the file meanwhile but not write to it, so it cannot change halfway
  // through loading.
  TOwned<TFileStream> f(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(f.get());
}
