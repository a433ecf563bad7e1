// The library's check box: bound to one field it shows a Boolean directly, an integer as zero
// or not, and any other field through the texts that mean checked and unchecked; a null,
// unknown or protected value shows grayed. A click writes the record at once.
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "editors/iCorrectDataProtectionAccessible.h"
#include "editors/uDataLinkEventStates.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLCustCheckBox : public TImplements<TCustomCheckBox, IPmCorrectDataProtectionAccessible, IPmDataLinkControl> {
  PM_CLASS(TNCLCustCheckBox, TCustomCheckBox)
 public:
  explicit TNCLCustCheckBox(TComponent* owner = nullptr);
  ~TNCLCustCheckBox() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  String DataField() const;
  void SetDataField(const String& value);
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TField* Field() const;
  TPmFieldDataLink* DataLink() const { return FDataLink; }

  // Texts separated by ";" (trimmed, compared without regard to case).
  String ValueChecked() const { return FValueCheck; }
  void SetValueChecked(const String& value);
  String ValueUnchecked() const { return FValueUncheck; }
  void SetValueUnchecked(const String& value);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  bool Transparent() const { return fTransparent; }
  void SetTransparent(bool value);
  bool PageHeader() const { return fPageHeader; }
  void SetPageHeader(bool value) { fPageHeader = value; }
  bool IsCheckedStored() const { return !const_cast<TNCLCustCheckBox*>(this)->IsDataLinkBound(); }
  bool IsCaptionStored() const;

  // The state the field's value gives (meaningful while bound).
  TCheckBoxState GetFieldState();
  // The caption's width on the control's canvas (its default font) plus the box.
  virtual Integer GetOptimalWidth();

  void CorrectAccessible() override;
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;

  void Toggle() override;
  void SetEnabled(bool value) override;
  void SetName(const String& newName) override;
  bool UpdateAction(TBasicAction* action) override;
  bool ExecuteAction(TBasicAction* action) override;
  bool UseRightToLeftAlignment() const { return false; }

 protected:
  virtual void DataChange();
  void UpdateData(TObject* sender);
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void Click() override;
  void KeyPress(Char& key) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  void CMExit(TMessage& msg);
  void CNCtlColorStatic(TMessage& msg);
  void CMEnabledChanged(TMessage& msg);
  void CMGetDataLink(TMessage& msg);
  // A copy (a grid's replicated cell) shows the field's state through the paint control.
  void WMPaint(TMessage& msg);
  bool Bound() const;
  bool Accessible() const;

  TPmFieldDataLink* FDataLink = nullptr;
  bool FReadOnly = false;
  String FValueCheck;
  String FValueUncheck;
  bool fBaseReadOnly = false;
  bool fTransparent = true;
  bool fPageHeader = false;
  TPmDataLinkEventStates* FInternalState = nullptr;
  TCheckBox* FPaintControl = nullptr;  // never shown; paints copies

 private:
  void CreateDataLink();
  void DataLinkDataChange(TObject* sender);
};

class TNCLCheckBox : public TNCLCustCheckBox {
  PM_CLASS(TNCLCheckBox, TNCLCustCheckBox)
 public:
  explicit TNCLCheckBox(TComponent* owner = nullptr) : TNCLCustCheckBox(owner) {}
};

// Box and caption under a custom style; a checked or hot box draws its caption condensed.
class TNCLCustCheckBoxStyleHook : public TCheckBoxStyleHook {
  PM_CLASS(TNCLCustCheckBoxStyleHook, TCheckBoxStyleHook)
 public:
  TNCLCustCheckBoxStyleHook();
  // Where the box and the caption go (client coordinates), for the control's alignment.
  void Layout(TCanvas* canvas, TRect& box, TRect& caption);

 protected:
  void Paint(TCanvas* canvas) override;
};

// The text format of a box's caption: the reading order, tabs, and word wrap when asked.
TTextFormat CheckCaptionFormat(TWinControl* control, bool wordWrap);
// A caption drawn condensed without its accelerator underline, then the underline alone.
void DrawCondensedCaption(TCanvas* canvas, const TRect& r, const String& text, TTextFormat format);
// The focus rectangle around a box's caption, kept within the control's height.
void DrawCaptionFocus(TCanvas* canvas, TCustomStyleServices* style, const TRect& caption, Integer height);
// The caption left of the box (right-aligned box).
bool RightAligned(TWinControl* control, HWND handle);

void InitializeNCLCheckBox();
void FinalizeNCLCheckBox();
