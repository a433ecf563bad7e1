// The data-aware controls' side of the data-set layer: the field a control is bound to, the
// link that binds it, and the data sets' swallowed exceptions shown by the application.
#pragma once

#include <vector>

#include "sys/data/DataSource.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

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
  bool IsModified() const { return fModified; }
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

// The records of a lookup data set as a list: each row shows ListField, and choosing a row
// makes its KeyField value the KeyValue. The rows are read when the source, the fields or
// the key change; the data set's cursor stays where it was.
class TDBLookupListBox : public TCustomListBox {
  PM_CLASS(TDBLookupListBox, TCustomListBox)
 public:
  explicit TDBLookupListBox(TComponent* owner = nullptr);
  TDataSource* ListSource() const { return fListSource; }
  void SetListSource(TDataSource* value);
  const String& KeyField() const { return fKeyField; }
  void SetKeyField(const String& value);
  const String& ListField() const { return fListField; }
  void SetListField(const String& value);
  // The chosen row's key; Null when no row is chosen.
  Variant KeyValue();
  void SetKeyValue(const Variant& value);
  // The height in rows.
  Integer RowCount() const { return fRowCount; }
  void SetRowCount(Integer value);
  void Reload();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSource* fListSource = nullptr;
  String fKeyField, fListField;
  Variant fKeyValue;
  Integer fRowCount = 7;
  std::vector<Variant> fKeys;
};

// The drop-down form of the lookup list: a top-level window that never takes the focus.
class TPopupDataList : public TDBLookupListBox {
  PM_CLASS(TPopupDataList, TDBLookupListBox)
 public:
  explicit TPopupDataList(TComponent* owner = nullptr);
  void ShowAt(Integer x, Integer y);
  void HideList();

 protected:
  void CreateParams(TCreateParams& params) override;
};

// The unit's initialisation: the data sets report the exceptions they swallow through the
// application's HandleException.
void InitializeDBCtrls();
void FinalizeDBCtrls();
