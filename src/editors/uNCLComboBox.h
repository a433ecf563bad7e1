// The library's combo box: bound to one field it shows and writes the field's text, either as
// the item text or through a list of values beside the items. A protected value shows "*****"
// (a list-only control runs with an edit part for it), read-only means disabled, the drop-down
// list fits the widest item, and typed text can take the letter case of the matching item.
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "editors/iCorrectDataProtectionAccessible.h"
#include "sys/vcl/ctl/StdCtrls.h"

class TNCLCustComboBox
    : public TImplements<TCustomComboBox, IPmCorrectDataProtectionAccessible, IPmDataLinkControl> {
  PM_CLASS(TNCLCustComboBox, TCustomComboBox)
 public:
  explicit TNCLCustComboBox(TComponent* owner = nullptr);
  ~TNCLCustComboBox() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  String DataField() const;
  void SetDataField(const String& value);
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  // The link's field while bound, else null.
  TField* Field() const;
  TPmFieldDataLink* DataLink() const { return fDataLink; }

  bool ReadOnly() const;
  void SetReadOnly(bool value);
  TStrings* Values() const { return fValues; }
  void SetValues(TStrings* value);
  bool EnableValues() const { return fValues && fValues->Count() > 0; }
  void SetItems(TStrings* value);
  void SetItemIndex(Integer value) override;
  // A bound control of a fixed data source refuses csSimple.
  void SetStyle(TComboBoxStyle value);
  Integer DroppedWidth() const { return fDroppedWidth; }
  void SetDroppedWidth(Integer value) { fDroppedWidth = value; }
  bool CorrectCaseByList() const { return FCorrectCaseByList; }
  void SetCorrectCaseByList(bool value) { FCorrectCaseByList = value; }
  bool ShowFrameOnFocus() const { return fShowFrameOnFocus; }
  void SetShowFrameOnFocus(bool value) { fShowFrameOnFocus = value; }
  // Sorts the items with their objects; the values keep their order.
  void SortItems();

  // The control's value: the text, the value or the item at the selection.
  String GetComboText();
  void SetComboText(const String& value, bool AProtected);

  bool IsItemIndexStored() { return !IsDataLinkBound() && ItemIndex() >= 0; }
  bool IsTextStored();
  bool IsValuesStored() const { return EnableValues(); }

  void CorrectAccessible() override;
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;

  void SetName(const String& newName) override;
  bool UpdateAction(TBasicAction* action) override;
  bool ExecuteAction(TBasicAction* action) override;
  bool UseRightToLeftAlignment() const { return false; }

  TNotifyEvent OnValueChanged;

 protected:
  // Rolled-back clipboard operation; operations through the link; the guards (a silent abort
  // on a read-only control or one without an edit part); an operation of an unbound control.
  virtual void AfterEditFailure() {}
  virtual void AfterPaste() {}
  virtual void AfterCut() {}
  virtual void AfterUndo() {}
  virtual void AfterClear() {}
  virtual void BeforeCut();
  virtual void BeforePaste();
  virtual void BeforeUndo();
  virtual void BeforeClear();
  virtual void AfterUnboundEdit() {}

  virtual void DataChange();
  void UpdateData();
  void EditingChange();
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& msg) override;
  void Change() override;
  void Click() override;
  void DropDown() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;
  bool Bound() const;
  bool Accessible() const;
  bool EditableStyle() const { return Style() == csDropDown || Style() == csSimple; }

  TPmFieldDataLink* fDataLink = nullptr;
  bool fShowFrameOnFocus = true;
  bool FReadOnly = false;
  bool fBaseReadOnly = false;
  TComboBoxStyle fOrigComboBoxStyle = csDropDown;
  bool fDataProtectionChangingStyle = false;
  TStringList* fValues = nullptr;
  Integer fDroppedWidth = -1;
  bool FCorrectCaseByList = false;
  UInt64 FLastTime = 0;
  String FFilter;

 private:
  void CreateDataLink();
  void LinkDataChange(TObject*) { DataChange(); }
  void LinkEditingChange(TObject*) { EditingChange(); }
  void LinkUpdateData(TObject*) { UpdateData(); }
  void ValuesChange(TObject*);
  void SetEditReadOnly(bool value);
  void ValueChanged();
  void CaseCorrectingKeyPress(Char& key);
  bool SelectItem(const String& candidate);
  void DataLinkKeyPress(Char& key);
  void GuardedEdit(TMessage& msg);
  void CMEnter(TMessage& msg);
  void CMExit(TMessage& msg);
  void CMGetDataLink(TMessage& msg);
  void WMSetFocus(TMessage& msg);
  void WMPaint(TMessage& msg);
};

class TNCLComboBox : public TNCLCustComboBox {
  PM_CLASS(TNCLComboBox, TNCLCustComboBox)
 public:
  explicit TNCLComboBox(TComponent* owner = nullptr);
};

void InitializeNCLComboBox();
void FinalizeNCLComboBox();
