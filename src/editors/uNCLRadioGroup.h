// The library's radio group: bound to one field, the field's text selects the button whose
// value equals it (its line of Values when that is not empty, else its item text, letter case
// included); a selection is written at once. Under a custom style its hook paints the frame and
// caption, and the radio-button hook paints the buttons.
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/iCorrectDataProtectionAccessible.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

class TField;

class TNCLRadioGroup : public TImplements<TCustomRadioGroup, IPmCorrectDataProtectionAccessible, IPmDataLinkControl> {
  PM_CLASS(TNCLRadioGroup, TCustomRadioGroup)
 public:
  explicit TNCLRadioGroup(TComponent* owner = nullptr);
  ~TNCLRadioGroup() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  String DataField() const;
  void SetDataField(const String& value);
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TField* Field() const;

  // Both take a copy of the lines, then show the field again.
  void SetItems(TStrings* value);
  TStrings* Values() const { return FValues; }
  void SetValues(TStrings* value);
  String Value() const;
  void SetValue(const String& value);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  bool IsCaptionStored() const;

  bool GetItemEnabled(Integer AIndex) const;
  // Disabling the selected button clears the selection first.
  void SetItemEnabled(Integer AIndex, bool Value);
  void SetItemFocus(Integer AIndex);
  // The value of the button at Index (see the header comment); empty past the items.
  String GetButtonValue(Integer Index) const;

  void CorrectAccessible() override;
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;
  void SetName(const String& newName) override;
  bool UpdateAction(TBasicAction* action) override;
  bool ExecuteAction(TBasicAction* action) override;
  bool UseRightToLeftAlignment() const { return false; }

 protected:
  bool CanModify() override;
  void Change() override;
  void Click() override;
  void KeyPress(Char& key) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CMExit(TMessage& msg);
  void CMGetDataLink(TMessage& msg);
  bool Bound() const;
  bool Accessible() const;

  TPmFieldDataLink* FDataLink = nullptr;
  String FValue;
  TStringList* FValues = nullptr;
  bool FInSetValue = false;
  bool FReadOnly = false;
  bool fBaseReadOnly = false;

 private:
  void CreateDataLink();
  void DataChange(TObject* sender = nullptr);
  void UpdateData(TObject* sender);
  Integer FocusedButton() const;
  // The button at AIndex; EListError past the buttons.
  TRadioButton* Button(Integer AIndex) const;
};

// The group's canvas for those who paint into it (the choice dialog).
class TCustomRadioGroupHelper {
 public:
  TCustomRadioGroupHelper() = delete;
  static TCanvas* GetCanvas(TCustomRadioGroup* Self);
};

// The group frame and its caption under a custom style.
class TNCLRadioGrouptStyleHook : public TGroupBoxStyleHook {
  PM_CLASS(TNCLRadioGrouptStyleHook, TGroupBoxStyleHook)
 public:
  TRect GetCaptionRect(TCanvas* canvas) override;
  virtual bool IsFrameFromTop() { return false; }
  // The frame's rectangle for a caption rectangle (the band Paint draws the element in).
  TRect FrameRect(TCanvas* canvas, const TRect& caption);

 protected:
  void Paint(TCanvas* canvas) override;
};

// Every radio button under a custom style: a focused, checked or hot button draws its caption
// condensed.
class TNCLCustRadioButtonStyleHook : public TRadioButtonStyleHook {
  PM_CLASS(TNCLCustRadioButtonStyleHook, TRadioButtonStyleHook)
 public:
  TNCLCustRadioButtonStyleHook();
  void Layout(TCanvas* canvas, TRect& element, TRect& caption);

 protected:
  void Paint(TCanvas* canvas) override;
};

void InitializeNCLRadioGroup();
void FinalizeNCLRadioGroup();
