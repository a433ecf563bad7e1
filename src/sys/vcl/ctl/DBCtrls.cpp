#include "sys/vcl/ctl/DBCtrls.h"

#include "sys/data/DBConsts.h"
#include "sys/vcl/ctl/Forms.h"

TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, const String& fieldName) {
  TField* field = dataSet->FindField(fieldName);
  if (!field) DatabaseErrorFmt(DBConsts::SFieldNotFound, {fieldName}, control);
  return field;
}

PM_CLASS_IMPL(TFieldDataLink)

TFieldDataLink::TFieldDataLink() { SetVisualControl(true); }

bool TFieldDataLink::Edit() {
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
    fField = nullptr;
    AssignField(fControl ? GetFieldProperty(DataSet(), fControl, fFieldName) : DataSet()->FieldByName(fFieldName));
  } else {
    AssignField(nullptr);
  }
}

void TFieldDataLink::AssignField(TField* value) {
  if (fField != value) fField = value;
  // A data set with its controls disabled hears nothing until it enables them again.
  if (DataSet() && DataSet()->ControlsDisabled()) return;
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
  if (info != 0) BindField();
  else fField = nullptr;
}

void TFieldDataLink::EditingChanged() { StoreEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::FocusControl(TField** field) {
  auto* control = dynamic_cast<TWinControl*>(fControl);
  if (!*field || *field != fField || !control || !control->CanFocus()) return;
  *field = nullptr;
  control->SetFocus();
}

void TFieldDataLink::LayoutChanged() { BindField(); }

void TFieldDataLink::RecordChanged(TField* field) {
  if (field && field != fField) return;
  DoDataChange();
  fModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!fModified) return;
  if (fField) DoUpdateData();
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
