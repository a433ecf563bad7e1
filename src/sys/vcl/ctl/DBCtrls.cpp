/*
 * Ties a control to one field of a data set and lists a lookup data set's records by key. In the
 * link, BindField turns the stored name into a field and AssignField then refreshes the editing
 * state and the shown value; later data-set events come in through the overrides and leave through
 * the On* handlers. The lookup list copies its rows in Reload, keeping texts and keys in step by
 * index, and the popup variant changes only how the window is created and shown.
 */
#include "sys/vcl/ctl/DBCtrls.h"

#include "sys/data/DBConsts.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/WinApi.h"

TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, const String& fieldName) {
  TField* field = dataSet->FindField(fieldName);
  if (!field) DatabaseErrorFmt(DBConsts::SFieldNotFound, {fieldName}, control);
  return field;
}

PM_CLASS_IMPL(TFieldDataLink)

TFieldDataLink::TFieldDataLink() { SetVisualControl(true); }

bool TFieldDataLink::Edit() {
  // The base call's outcome is read back from fEditing, which StoreEditing sets, so a refused edit
  // returns false.
  if (CanModify()) TDataLink::Edit();
  return fEditing;
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && fField && fField->CanModify(); }

void TFieldDataLink::SetFieldName(const String& value) {
  if (fFieldName == value) return;
  fFieldName = value;
  BindField();
}

void TFieldDataLink::BindField() {
  if (Active() && !fFieldName.empty()) {
    // Cleared before the lookup because a missing name raises; the link must not keep the former
    // field then.
    fField = nullptr;
    AssignField(fControl ? GetFieldProperty(DataSet(), fControl, fFieldName) : DataSet()->FieldByName(fFieldName));
  } else {
    AssignField(nullptr);
  }
}

void TFieldDataLink::AssignField(TField* value) {
  // An unchanged field still goes on to the notifications below, so a rebind refreshes the
  // control.
  if (fField != value) fField = value;
  // A data set with its controls disabled hears nothing until it enables them again.
  if (DataSet() && DataSet()->ControlsDisabled()) return;
  // Runs after fField is set, since CanModify asks the new field.
  EditingChanged();
  RecordChanged(nullptr);
  MatchRightToLeft();
}

// Right alignment follows a Middle-East locale for controls that read right to left; the
// layer has neither, so a window never needs recreating for it.
void TFieldDataLink::MatchRightToLeft() {}

void TFieldDataLink::StoreEditing(bool value) {
  if (fEditing == value) return;
  fEditing = value;
  // Entering or leaving edit forgets a pending change before the handler hears of it.
  fModified = false;
  DoEditingChange();
}

void TFieldDataLink::ActiveChanged() {
  BindField();
  DoActiveChange();
}

void TFieldDataLink::DataEvent(TDataEvent event, NativeInt info) {
  TDataLink::DataEvent(event, info);
  if (event != deDisabledStateChange) return;
  // Nonzero info looks the field up again; zero drops it without telling the control.
  if (info != 0) BindField();
  else fField = nullptr;
}

void TFieldDataLink::EditingChanged() { StoreEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::FocusControl(TField** field) {
  auto* control = dynamic_cast<TWinControl*>(fControl);
  // Nulling the caller's pointer marks the request as taken, so another link given the same
  // pointer stops at the first test.
  if (!*field || *field != fField || !control || !control->CanFocus()) return;
  *field = nullptr;
  control->SetFocus();
}

void TFieldDataLink::LayoutChanged() { BindField(); }

void TFieldDataLink::RecordChanged(TField* field) {
  // A null field stands for the whole record and passes.
  if (field && field != fField) return;
  DoDataChange();
  // Cleared after the handler, so a Modified() call made while it loads the value does not count
  // as an edit.
  fModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!fModified) return;
  if (fField) DoUpdateData();
  // Not reached when the handler raises, so the edit stays pending.
  fModified = false;
}

void TFieldDataLink::DoDataChange() {
  if (OnDataChange) OnDataChange(this);
}
void TFieldDataLink::DoEditingChange() {
  if (OnEditingChange) OnEditingChange(this);
}
void TFieldDataLink::DoUpdateData() {
  if (OnUpdateData) OnUpdateData(this);
}
void TFieldDataLink::DoActiveChange() {
  if (OnActiveChange) OnActiveChange(this);
}

namespace {
void DataSetException(TObject* sender) {
  if (TApplication* app = Application()) app->HandleException(sender);
}
}  // namespace

void InitializeDBCtrls() { SetDataSetExceptionHandler(&DataSetException); }

void FinalizeDBCtrls() { SetDataSetExceptionHandler(nullptr); }

// --- The lookup list ---

PM_CLASS_IMPL(TDBLookupListBox)
PM_CLASS_IMPL(TPopupDataList)

TDBLookupListBox::TDBLookupListBox(TComponent* owner) : TCustomListBox(owner) { fKeyValue = Variant::Null(); }

void TDBLookupListBox::SetListSource(TDataSource* value) {
  if (value == fListSource) return;
  // Paired with FreeNotification below; Notification relies on it to drop the pointer when the
  // source is destroyed.
  if (fListSource) fListSource->RemoveFreeNotification(this);
  fListSource = value;
  if (value) value->FreeNotification(this);
  Reload();
}

void TDBLookupListBox::SetKeyField(const String& value) {
  fKeyField = value;
  Reload();
}

void TDBLookupListBox::SetListField(const String& value) {
  fListField = value;
  Reload();
}

Variant TDBLookupListBox::KeyValue() {
  const Integer i = ItemIndex();
  // With no row selected this gives the key last set, which may match no row.
  return i >= 0 && i < static_cast<Integer>(fKeys.size()) ? fKeys[static_cast<size_t>(i)] : fKeyValue;
}

void TDBLookupListBox::SetKeyValue(const Variant& value) {
  // Kept even when no row matches, so a later Reload can still find it. Null selects nothing, and
  // among duplicate keys the first row wins.
  fKeyValue = value;
  Integer found = -1;
  if (!value.IsNull())
    for (size_t i = 0; i < fKeys.size() && found < 0; ++i)
      if (fKeys[i] == value) found = static_cast<Integer>(i);
  SetItemIndex(found);
}

void TDBLookupListBox::SetRowCount(Integer value) {
  fRowCount = value < 1 ? 1 : value;
  // With 16-pixel items, 7 rows give 7 * 16 + 4 = 116; a count of 0 is taken as 1 and gives 20.
  SetHeight(fRowCount * ItemHeight() + 4);
}

void TDBLookupListBox::Reload() {
  // Emptied before the checks, so a closed data set or an unknown field leaves an empty list.
  Items()->Clear();
  fKeys.clear();
  TDataSet* ds = fListSource ? fListSource->DataSet() : nullptr;
  if (!ds || !ds->Active() || fKeyField.empty() || fListField.empty()) return;
  TField* shown = ds->FindField(fListField);
  if (!shown || !ds->FindField(fKeyField)) return;
  const TBookmark at = ds->GetBookmark();
  ds->DisableControls();
  {
    // Enables the controls again even if reading a row raises.
    TScopeExit atEnd([&] { ds->EnableControls(); });
    for (ds->First(); !ds->Eof(); ds->Next()) {
      Items()->Add(shown->DisplayText());
      fKeys.push_back(ds->FieldValues(fKeyField));
    }
    // Still inside the scope, so the cursor is back before the controls are enabled.
    if (!at.empty() && ds->BookmarkValid(at)) ds->GotoBookmark(at);
  }
  SetKeyValue(fKeyValue);
}

void TDBLookupListBox::Notification(TComponent* component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation == opRemove && component == fListSource) {
    fListSource = nullptr;
    Items()->Clear();
    fKeys.clear();
  }
}

TPopupDataList::TPopupDataList(TComponent* owner) : TDBLookupListBox(owner) { SetVisible(false); }

void TPopupDataList::CreateParams(TCreateParams& params) {
  TDBLookupListBox::CreateParams(params);
  // A child window would be clipped to its parent; a popup can reach past the form's edge.
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = 0;
}

void TPopupDataList::ShowAt(Integer x, Integer y) {
  SetWindowPos(Handle(), HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Set directly, as SetWindowPos has already shown the window without activating it.
  fVisible = true;
}

void TPopupDataList::HideList() {
  // A list never shown has no window, and asking for Handle() here would create one just to hide
  // it.
  if (HandleAllocated())
    SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  fVisible = false;
}
