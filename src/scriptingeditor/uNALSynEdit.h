// The code editor bound to one field of a data set: it shows the field's text (a BLOB as
// UTF-16), puts the data set into edit mode when the user edits, writes the text back on
// every change and on leaving, and honours data protection and the read-only rules.
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "sys/vcl/packs/SynEdit.h"

class TNALSynEdit : public TImplements<TCustomSynEdit, IPmDataLinkControl> {
  PM_CLASS(TNALSynEdit, TCustomSynEdit)
 public:
  explicit TNALSynEdit(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  String DataField() const;
  void SetDataField(const String& value);
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TField* Field() const;
  TPmFieldDataLink* DataLink() const { return FDataLink; }
  // The link's state while it has a data source, else the editor's own.
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  bool Editing() const { return fEditing; }

  // IPmDataLinkControl
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;

  void ExecuteCommand(TSynEditorCommand command, Char aChar, void* data) override;
  void DragDrop(TObject* source, Integer x, Integer y) override;

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void KeyPress(Char& key) override;
  void DoChange() override;
  void LinesChangedHook() override;
  void CMEnter(TMessage& msg);
  void CMExit(TMessage& msg);
  void CMGetDataLink(TMessage& msg);
  bool Bound() const;
  bool Accessible() const;
  bool Locked() const;

  TNotifyEvent fLoadData;

 private:
  void CreateDataLink();
  void LinkDataChange(TObject*) { DataChange(); }
  void LinkEditingChange(TObject*) { EditingChange(); }
  void LinkUpdateData(TObject*) { UpdateData(); }
  void DataChange();
  void LoadBlob();
  void EditingChange();
  void UpdateData();
  void SetEditing(bool value);

  TPmFieldDataLink* FDataLink = nullptr;
  bool FBeginEdit = false;
  bool fEditing = false;
  bool fBaseReadOnly = false;
  // Text put in by a load: no edit of the user, so nothing to write back.
  bool fLoading = false;
  // The shown text is an error in place of the field's value: never written back.
  bool fLoadFailed = false;
};

// The text of UTF-16LE bytes: a leading byte-order mark skipped, an odd last byte and an
// unpaired surrogate each read as U+FFFD.
String Utf16LEBlobText(const TBytes& bytes);

void InitializeNALSynEdit();
void FinalizeNALSynEdit();
