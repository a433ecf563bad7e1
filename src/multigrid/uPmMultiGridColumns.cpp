// The base column of the multi-column grid: its field link, texts, character filter,
// completion, widths and the read-only rules.
#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "controls/iPmValidationCharObject.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "datasets/uDatasetObject.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/data/DataSet.h"
#include "sys/system/FloatText.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/win/WinApi.h"

using enum TPmMultiGridOption;

// Ties one grid column to a data set field: field values become cell text, and typed text is
// checked and written back. The column owns a data link whose source comes from the grid and whose
// field name comes from the column. Notices from the link refresh the text, the editor and the
// read-only state. Property setters store a changed value first and then tell the grid, so the
// grid reads the new state. Optional event handlers can alter texts and refuse characters before
// or after the field's own rules apply.
PM_CLASS_IMPL(TPmMultiGridCustomColumn)
PM_CLASS_IMPL(TPmMultiGridColumn)

TPmMultiGridCustomColumn::TPmMultiGridCustomColumn(TComponent* AOwner) : TComponent(AOwner) {
  fFS = ZOZFormatSettings::New();
  // The link exists from here until BeforeDestruction(), but UpdateDataLink() gives it a data
  // source only while the column has a grid.
  FColumnLink = New<TPmFieldDataLink>();
  FColumnLink->SetControl(this);
  FColumnLink->OnDataChange = TNotifyEvent(this, &TPmMultiGridCustomColumn::DoLinkDataChange);
  FColumnLink->OnUpdateData = TNotifyEvent(this, &TPmMultiGridCustomColumn::DoLinkUpdateData);
  FColumnLink->OnActiveChange = TNotifyEvent(this, &TPmMultiGridCustomColumn::DoLinkActiveChange);
  FDropDownRows = 7;
  // 19 doubles as the mark for "not set": Height() replaces it with the grid's default row height,
  // so a column set to exactly 19 follows the grid too.
  FHeight = 19;
  FWidth = 100;
  FVisible = true;
  FButtonStyle = cbsAuto;
}

void TPmMultiGridCustomColumn::BeforeDestruction() {
  // Set before the steps below, because they raise link notices: RefreshText() and
  // LinkDataChange() test the destroying state and then leave the user's handlers alone.
  Destroying();
  // Leaving the grid posts the cell being edited, which its field may refuse: the link and the
  // owner's list let go of the column all the same, or they would call a freed one.
  TFirstError failed;
  failed.Attempt([this] { SetParentComponent(nullptr); });
  failed.Attempt([this] { FreeAndNil(FPickList); });
  // Unlinked while the column still holds it: its notices read the link.
  failed.Attempt([this] { FColumnLink->SetDataSource(nullptr); });
  // Once the pointer is null, Field() answers null and SetParentComponent() skips the link, so
  // late calls from the base class find nothing to touch.
  failed.Attempt([this] { FreeAndNil(FColumnLink); });
  failed.Attempt([this] { TComponent::BeforeDestruction(); });
  // A failure from the steps above is raised only here, after the base class has had its turn as
  // well.
  failed.Rethrow();
}

// Keeps the read-only state the column was loaded with. UpdateReadOnly() overwrites the working
// flag on data changes, so GetDesignReadOnly() needs this copy. A field already linked at this
// moment adds its own flag to it.
void TPmMultiGridCustomColumn::Loaded() {
  TComponent::Loaded();
  fReadOnlyBackup = ReadOnly();
}

// --- Grid and field ---

TComponent* TPmMultiGridCustomColumn::GetParentComponent() { return FGrid; }

void TPmMultiGridCustomColumn::SetParentComponent(TComponent* AGrid) {
  auto* grid = dynamic_cast<TPmMultiGrid*>(AGrid);
  // Refused before anything changes, so the column stays on its former grid. Null is a valid
  // argument and detaches the column.
  if (AGrid && !grid) throw PmError(5400, rsGridIsNotMultiGrid, esFatal);
  if (grid != FGrid) {
    TPmMultiGrid* old = FGrid;
    // The pointer is switched before either grid is told, so a call back into the column during
    // unregistering already sees the new grid, or none.
    FGrid = grid;
    if (old) old->UnregisterColumn(this);
    if (grid) grid->RegisterColumn(this);
  }
  // Runs even when the grid stays the same, which takes over the grid's current data source again.
  if (FColumnLink) UpdateDataLink();
}

// The one way the setters reach the grid. Without a grid it does nothing, so properties can be set
// before the column has a parent.
void TPmMultiGridCustomColumn::Notify() {
  if (FGrid) FGrid->ColumnChanged(this);
}

void TPmMultiGridCustomColumn::UpdateDataLink() {
  if (FGrid) {
    // The source goes in before the field name, which has to be looked up in that source. Without
    // a grid only the source is cleared; FFieldName stays and links the same field on the next
    // grid.
    FColumnLink->SetDataSource(FGrid->DataSource());
    FColumnLink->SetFieldName(FFieldName);
  } else {
    FColumnLink->SetDataSource(nullptr);
  }
}

// Null is an ordinary answer, for an unbound column as well as for one whose link is already
// freed, so callers test it each time.
TField* TPmMultiGridCustomColumn::Field() const { return FColumnLink ? FColumnLink->Field() : nullptr; }

void TPmMultiGridCustomColumn::SetFieldName(const String& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  // An inactive link is not given the name now. LinkActiveChange() passes FFieldName on once the
  // link is active.
  if (FColumnLink->Active()) FColumnLink->SetFieldName(Value);
  Notify();
}

void TPmMultiGridCustomColumn::LinkActiveChange(TObject*) {
  if (FColumnLink->Active()) FColumnLink->SetFieldName(FFieldName);
  RefreshEditor();
}

void TPmMultiGridCustomColumn::RefreshText() {
  if ((ComponentState() & csDestroying) == 0 && OnRefreshColumnText) OnRefreshColumnText(this);
}

void TPmMultiGridCustomColumn::LinkDataChange(TObject*) {
  if (!FColumnLink->Active()) return;
  // The row index and the row's existence are tested before the row is fetched. The text is
  // refreshed only if that row uses this column's layout, as otherwise the column has no cell in
  // it.
  if (FGrid && FGrid->ActiveRows() && FGrid->InplaceRow() >= 0 && FGrid->ActiveRows()->GetExists(FGrid->InplaceRow()) &&
      FGrid->ActiveRows()->GetRows(FGrid->InplaceRow())->Layout() == FLayout)
    RefreshText();
  // The grid has one editor, which belongs to the selected column; a change in another column must
  // not refill it.
  if (FGrid && FGrid->EditMode() && FGrid->SelectedColumn() == this) RefreshEditor();
  if (ComponentState() & csDestroying) return;
  if (OnDataChangeEvent) OnDataChangeEvent(this);
  // Last, because it can switch the grid into edit mode. Skipped in the designer, where the flag
  // the developer set has to survive.
  if ((ComponentState() & csDesigning) == 0) UpdateReadOnly();
}

void TPmMultiGridCustomColumn::Change() {
  if (OnChangeEvent) OnChangeEvent(this);
}

void TPmMultiGridCustomColumn::UserAction() {
  if (OnUserActionEvent) OnUserActionEvent(this);
}

void TPmMultiGridCustomColumn::LoadFieldDefaults() {
  TDataSet* ds = FColumnLink->DataSet();
  if (!ds) return;
  if (TField* field = ds->FindField(FFieldName)) {
    // The caption is set before the width: with headers on, DefaultWidth() measures FCaption and
    // would otherwise use the old one.
    SetCaption(field->DisplayName());
    SetWidth(DefaultWidth(field));
  }
}

// --- Read-only ---

bool TPmMultiGridCustomColumn::ReadOnly() {
  // The column can tighten the field's rule but not loosen it: with FReadOnly false, a read-only
  // field still gives true. Without a field only the column's flag counts.
  TField* field = Field();
  return field ? FReadOnly || field->ReadOnly() : FReadOnly;
}

bool TPmMultiGridCustomColumn::GetDesignReadOnly() {
  if (fReadOnlyBackup) return true;
  return FGrid ? FGrid->GetColumnReadOnly(this) : false;
}

// Works the flag out anew on each call. It starts as writable, then the field, the business object
// and the design setting may each make it read-only; a later source is asked only while the
// earlier ones left the column writable.
void TPmMultiGridCustomColumn::UpdateReadOnly() {
  SetReadOnly(false);
  if (ReadOnly()) return;
  TDataSet* ds = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
  if (auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(ds)) {
    IPtr<IPmBusinessObject> object = objects->CurrentObject();
    // A dotted path reaches into referenced objects, which need the object model's path
    // resolution; a plain name is asked of the current object itself.
    if (object && !IsReadOnlyForObject(object.get()) && FFieldName.find(u'.') == String::npos) {
      IPtr<IPmBusinessData> data;
      if (Supports(object.get(), data)) {
        // Only a positive code leads to the question whether the object lets the field be updated;
        // with other codes this step leaves the column writable.
        const Integer code = data->GetFieldCode(FFieldName);
        if (code > 0 && !object->CanUpdateField(code)) SetReadOnly(true);
      }
    }
  }
  if (!ReadOnly()) SetReadOnly(GetDesignReadOnly());
  // Finding a writable column while the grid is out of edit mode turns edit mode on, so a mere
  // data change can start editing.
  if (!ReadOnly() && FGrid && !FGrid->EditMode()) {
    FGrid->SetEditMode(true);
    FGrid->SetFirstColumn();
  }
}

// --- Texts ---

String TPmMultiGridCustomColumn::GetText() {
  String text;
  TField* field = Field();
  if (FColumnLink->Active() && field) {
    // Hidden data leaves at once: OnGetTextEvent does not run and the width is not measured, so
    // neither gives the value away.
    if (!DataProtectionAccessible(FColumnLink->DataSet(), FFieldName, String())) return u"*****";
    text = dynamic_cast<TBlobField*>(field) ? field->AsString() : field->DisplayText();
  }
  if (OnGetTextEvent) OnGetTextEvent(this, text);
  // The width only grows here. Texts of 40, 90 and 60 pixels leave it at 90, until SetCaption()
  // starts it over.
  if (FAutoSize && FGrid)
    fMaxTextWidth = std::max(fMaxTextWidth, CaptionTextWidth(FGrid, uCoreFunc::TrimChars(text, u" ")));
  return text;
}

void TPmMultiGridCustomColumn::RefuseText(const String& AFormat, const String& AText, TField* AField) {
  ShowMessageDialog(AField->DisplayName(), Format(AFormat, {AText}), ZOZMessageBox::mdError,
                    FGrid ? GetParentForm(FGrid) : nullptr, false, 0);
  // EAbort ends the operation without a second message in the VCL. RefuseText() does not return,
  // and SetText() relies on that, having no exit of its own after the calls.
  throw EAbort();
}

void TPmMultiGridCustomColumn::SetText(const String& Value) {
  String text = Value;
  if (OnSetTextEvent) OnSetTextEvent(this, text);
  TField* field = Field();
  // The handler has run by now, so a column without a field can still store the typed text through
  // it.
  if (!FColumnLink->Active() || !field) return;
  const bool blank = uCoreFunc::TrimChars(text, u" ").empty();
  // The number cases only check and tidy the text, then leave the switch for ProtectedSetText().
  // The date case writes the field itself and returns.
  switch (field->DataType()) {
    case ftInteger:
    case ftLargeint: {
      // An empty text is no number: refused like any other.
      text = RemoveChar(text, fFS.ThousandSeparator);
      // With a comma as thousand separator, "12,345" becomes "12345" and passes, while "12a" is
      // refused and the field is not touched.
      Int64 number = 0;
      if (!TryStrToInt64(uCoreFunc::TrimChars(text, u" "), number)) RefuseText(rsValueNotAllowed, text, field);
      break;
    }
    case ftFloat: {
      // An empty text is written as "0".
      text = NormalizeNumberText(text);
      double number = 0;
      if (!TryStrToFloat(text, number)) RefuseText(rsValueNotAllowed, text, field);
      break;
    }
    case ftDateTime: {
      if (!DataProtectionAccessible(FColumnLink)) return;
      // A blank text means no date and sets the field to null, unlike the number cases, where
      // blank is refused or becomes "0".
      if (blank) {
        field->Clear();
        return;
      }
      // A text that is no date is refused; the field keeps its value.
      TDateTime date{};
      if (!CFxDateTime::TryStrToDateFmt(CFxDateTime::DefDateFormat(), text, date))
        RefuseText(rsNotValidDate, text, field);
      // A text can be a proper date and still be refused by the field; the user then gets the same
      // message as for a text that is no date.
      try {
        field->SetAsDateTime(date);
      } catch (const Exception&) {
        RefuseText(rsNotValidDate, text, field);
      }
      return;
    }
    default:
      break;
  }
  ProtectedSetText(field, text);
}

bool TPmMultiGridCustomColumn::IsValidChar(Char InputChar) {
  // The event handler can only refuse. Its consent is not final, as the field and then the data
  // set's own check must agree too. Without a field the handler alone decides.
  if (IsValidCharEvent && !IsValidCharEvent(this, InputChar)) return false;
  TField* field = Field();
  if (!field) return true;
  if (!field->IsValidChar(InputChar)) return false;
  IPtr<IPmValidationCharObject> validation;
  TDataSet* ds = FColumnLink->DataSet();
  if (ds && Supports(static_cast<TObject*>(ds), validation))
    return validation->IsValidChar(FColumnLink->FieldName(), InputChar);
  return true;
}

// AText goes in as typed and comes out completed; the result tells whether it changed, so the
// caller replaces the text only when needed.
bool TPmMultiGridCustomColumn::CompleteText(String& AText) {
  const String entry = AText;
  if (FKind == ckLookup && FPickList) {
    for (Integer i = 0; i < FPickList->Count(); ++i) {
      const String& item = FPickList->Strings(i);
      // Compares as many characters as were typed, and the first match in list order wins: "Pr"
      // with the items "Brno", "Praha", "Prostejov" gives "Praha".
      if (CFxString::AnsiSame(item.substr(0, AText.size()), AText)) {
        AText = item;
        break;
      }
    }
  }
  // The handler runs for columns of any kind and sees the list's proposal, which it may replace.
  if (OnCompletionEvent) OnCompletionEvent(this, AText);
  return AText != entry;
}

String TPmMultiGridCustomColumn::GetEditMask() {
  TField* field = Field();
  return FColumnLink->Active() && field ? field->EditMask() : String();
}

Integer TPmMultiGridCustomColumn::GetEditLimit() {
  TField* field = Field();
  // Only string fields limit the length. 0 means no limit when it reaches the editor's
  // SetMaxLength().
  return field && (field->DataType() == ftString || field->DataType() == ftWideString) ? field->Size() : 0;
}

// --- Sizes ---

Integer TPmMultiGridCustomColumn::DefaultWidth(TField* AField) {
  if (!FGrid) return 64;
  if (!AField) return 100;
  Integer result = FGrid->MeasureWithFont([&](TCanvas* c) {
    TEXTMETRIC tm{};
    c->GetTextMetrics(tm);
    const Integer button = FKind != ckText ? GetSystemMetrics(SM_CXVSCROLL) + 4 : 0;
    // Room for the display width in digits plus 4 pixels. Ten digits of 7 pixels with no overhang
    // give 74; a button on a 17 pixel scroll bar width adds 21 and makes it 95.
    return button + AField->DisplayWidth() * (c->TextWidth(u"0") - tm.tmOverhang) + tm.tmOverhang + 4;
  });
  // A visible header widens the column: a caption of 90 pixels gives 94 and wins over 74.
  if (FGrid->HasOption(goHeaders)) {
    const String caption = FCaption;
    result = std::max(result, FGrid->MeasureWithFont([&](TCanvas* c) { return c->TextWidth(caption); }) + 4);
  }
  return result;
}

Integer TPmMultiGridCustomColumn::Height() {
  // While loading, designing or without a window the stored value is returned unchanged, since the
  // measures of the grid do not apply yet.
  if ((ComponentState() & (csLoading | csDesigning)) || !FGrid || !FGrid->HandleAllocated()) return FHeight;
  // With a default row height of 24, a stored 19 gives 24 and a stored 30 stays 30. A stored 10 is
  // raised to the text height on the next line.
  const Integer h = FHeight == 19 ? FGrid->DefaultRowHeight() : FHeight;
  return std::max(h, FGrid->DefaultTextHeight());
}

void TPmMultiGridCustomColumn::SetHeight(Integer Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Notify();
}

void TPmMultiGridCustomColumn::SetWidth(Integer Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  // FSaveWidth is what SetVisible(true) brings back, so a width set on a hidden column is kept for
  // when it is shown.
  if (!FVisible) FSaveWidth = Value;
  Notify();
}

void TPmMultiGridCustomColumn::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (Value) {
    FWidth = FSaveWidth;
  } else {
    // Saved before it is zeroed: a column of 100 is hidden with width 0 and returns with 100.
    FSaveWidth = FWidth;
    FWidth = 0;
  }
  Notify();
}

void TPmMultiGridCustomColumn::SetElastic(bool Value) {
  if (Value == FElastic) return;
  FElastic = Value;
  // Elastic and auto size exclude each other, and elastic wins: it switches auto size off here,
  // and SetAutoSize() stays false on an elastic column.
  if (Value) FAutoSize = false;
  Notify();
}

void TPmMultiGridCustomColumn::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value && !FElastic;
  Notify();
}

// Reading the caption has a side effect: for an auto-sized column it can raise the widest text
// width.
String TPmMultiGridCustomColumn::Caption() {
  if (FAutoSize && FGrid)
    fMaxTextWidth = std::max(fMaxTextWidth, CaptionTextWidth(FGrid, uCoreFunc::TrimChars(FCaption, u" ")));
  return FCaption;
}

void TPmMultiGridCustomColumn::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  // Assigned, not widened: the widths of earlier texts are dropped and build up again as GetText()
  // runs.
  if (FAutoSize && FGrid) fMaxTextWidth = CaptionTextWidth(FGrid, FCaption);
  Notify();
}

void TPmMultiGridCustomColumn::SetHint(const String& Value) {
  if (Value == fHint) return;
  fHint = Value;
  Notify();
}

// Makes the integer setters that share one pattern: no notice for an equal value, and the field
// stored before the grid is told.
#define PM_NOTIFYING_SETTER(Name, Field)                        \
  void TPmMultiGridCustomColumn::Set##Name(Integer Value) {     \
    if (Value == Field) return;                                 \
    Field = Value;                                              \
    Notify();                                                   \
  }
PM_NOTIFYING_SETTER(Layout, FLayout)
PM_NOTIFYING_SETTER(Line, FLine)
PM_NOTIFYING_SETTER(Order, FOrder)
#undef PM_NOTIFYING_SETTER

void TPmMultiGridCustomColumn::SetKind(TPmGridColumtKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  Notify();
}

// Creates the list on first use, so the result is not null. Code that only wants to know whether
// there is a list asks HasPickList(), as DropList() does.
TStrings* TPmMultiGridCustomColumn::PickList() {
  if (!FPickList) FPickList = New<TStringList>();
  return FPickList;
}

// Null frees the list. Otherwise the strings are copied, and the caller keeps its own list.
void TPmMultiGridCustomColumn::SetPickList(TStrings* Value) {
  if (!Value) {
    FreeAndNil(FPickList);
    return;
  }
  PickList()->Assign(Value);
}

// --- Forwarders ---

bool TPmMultiGridCustomColumn::IsDBAware(TDataLink* ADataLink) { return TComponentHelper::IsDataLinkBound(this, ADataLink); }
// The forwarders hold no rules of their own: each hands the column and its arguments to
// TComponentHelper, so a change in behaviour belongs there.
void TPmMultiGridCustomColumn::DBAwareSetReadOnly(TDataLink* ADataLink, bool AValue) {
  TComponentHelper::SetDataLinkReadOnly(this, ADataLink, AValue);
}
void TPmMultiGridCustomColumn::DBAwareSetReadOnlyRegardCL(TDataLink* ADataLink, bool AValue) {
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, ADataLink, AValue);
}
bool TPmMultiGridCustomColumn::DBAwareGetReadOnly(TDataLink* ADataLink, bool AComponentValue) {
  return TComponentHelper::GetDataLinkReadOnly(this, ADataLink, AComponentValue);
}
bool TPmMultiGridCustomColumn::DBAwareGetEnabled(TDataLink* ADataLink) {
  return TComponentHelper::GetDataLinkEnabled(this, ADataLink);
}
void TPmMultiGridCustomColumn::DBAwareSetEnabled(TDataLink* ADataLink, bool AValue) {
  TComponentHelper::SetDataLinkEnabled(this, ADataLink, AValue);
}
bool TPmMultiGridCustomColumn::DfmStoreProperty(TDataLink* ADataLink, const String& APropValue) {
  return TComponentHelper::IsDataCaptionStored(this, ADataLink, APropValue);
}
bool TPmMultiGridCustomColumn::DfmImprintNameToProperty(TDataLink* ADataLink, const String& APropValue) {
  return TComponentHelper::CaptionFollowsName(this, ADataLink, APropValue);
}
IPtr<IPmApplicationContext> TPmMultiGridCustomColumn::OwnerAppContext() { return TComponentHelper::GetAppContext(this); }
void TPmMultiGridCustomColumn::HackGetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TComponentHelper::GetChildren(this, Proc, Root);
}
void TPmMultiGridCustomColumn::HackSetDesigning(bool Value, bool SetChildren) {
  TComponentHelper::SetDesigning(this, Value, SetChildren);
}
bool TPmMultiGridCustomColumn::DataProtectionAccessible(TDataLink* ADataLink) {
  return TComponentHelper::IsDataLinkFieldAccessible(this, ADataLink);
}
bool TPmMultiGridCustomColumn::DataProtectionAccessible(TDataSet* ADataset, const String& AFieldName,
                                                        const String& AObjectLinkField) {
  return TComponentHelper::IsFieldAccessible(this, ADataset, AFieldName, AObjectLinkField);
}
bool TPmMultiGridCustomColumn::DataProtectionAccessible(TDataSet* ADataset, TField* AField) {
  return TComponentHelper::IsFieldAccessibleByField(this, ADataset, AField);
}

// Follows the field, so numbers and texts align as the data set defines them; an unbound column is
// aligned left.
TAlignment TPmMultiGridColumn::GetAlignment() {
  TField* field = Field();
  return field ? field->Alignment() : taLeftJustify;
}
