// The data-aware controls' side of the data-set layer: the field a control is bound to, the
// link that binds it, and the data sets' swallowed exceptions shown by the application.
#pragma once

#include "sys/data/DataSource.h"

// The data set's field of that name, for `control`; a missing one raises
// "Field '%s' not found" under the control's name.
TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, const String& fieldName);

// Binds one field of the source's data set for a control. Every event goes through the four
// Do* slots, so that a descendant can hold them back.
class TFieldDataLink : public TDataLink {
  PM_CLASS(TFieldDataLink, TDataLink)
 public:
  TFieldDataLink();

  // Puts the data set into edit when the link may modify; the link's editing state.
  bool Edit();
  // The control holds an edit not yet written to the field.
  void Modified() { fModified = true; }
  // The control reloads the value; the edit is forgotten.
  void Reset() { RecordChanged(nullptr); }
  bool CanModify() const;
  TComponent* Control() const { return fControl; }
  void SetControl(TComponent* value) { fControl = value; }
  // The data set edits and the link may modify.
  bool Editing() const { return fEditing; }
  TField* Field() const { return fField; }
  const String& FieldName() const { return fFieldName; }
  void SetFieldName(const String& value);

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void DataEvent(TDataEvent event, NativeInt info) override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;
  virtual void DoDataChange();
  virtual void DoEditingChange();
  virtual void DoUpdateData();
  virtual void DoActiveChange();

  // Looks the field up again; a missing one raises and leaves the link unbound.
  void BindField();

 private:
  void AssignField(TField* value);
  void StoreEditing(bool value);
  void MatchRightToLeft();

  TField* fField = nullptr;
  String fFieldName;
  TComponent* fControl = nullptr;
  bool fEditing = false;
  bool fModified = false;
};

// The unit's initialisation: the data sets report the exceptions they swallow through the
// application's HandleException.
void InitializeDBCtrls();
void FinalizeDBCtrls();
