// The library's multi-line edit: bound to a text or blob field through a field data link, a
// blob loaded on demand, a protected value masked, cut/paste/undo/clear guarded and rolled back
// on failure; and the style hook that paints its frame in the named colours.
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "editors/iCorrectDataProtectionAccessible.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLCustMemo : public TImplements<TCustomMemo, IPmCorrectDataProtectionAccessible, IPmDataLinkControl> {
  PM_CLASS(TNCLCustMemo, TCustomMemo)
 public:
  explicit TNCLCustMemo(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  String DataField() const;
  void SetDataField(const String& value);
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TField* Field() const;
  TPmFieldDataLink* DataLink() const { return fDataLink; }
  // The link's flag while it has a data source, else the window's own.
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  bool AutoDisplay() const { return fAutoDisplay; }
  void SetAutoDisplay(bool value);
  bool ShowFrameOnFocus() const { return fShowFrameOnFocus; }
  void SetShowFrameOnFocus(bool value) { fShowFrameOnFocus = value; }
  bool OEMConvert() const { return fOEMConvert; }
  void SetOEMConvert(bool value) { fOEMConvert = value; }
  bool MemoLoaded() const { return fMemoLoaded; }
  bool IsFocused() const { return fFocused; }

  // IPmCorrectDataProtectionAccessible
  void CorrectAccessible() override;
  // IPmDataLinkControl
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;

  bool UpdateAction(TBasicAction* action) override;
  bool ExecuteAction(TBasicAction* action) override;
  bool UseRightToLeftAlignment() const { return false; }
  virtual void LoadMemo();

 protected:
  virtual void AfterEditFailed() {}
  virtual void AfterPaste() {}
  virtual void AfterCut() {}
  virtual void AfterUndo() {}
  virtual void AfterClear() {}
  virtual void BeforePaste();
  virtual void BeforeCut();
  virtual void BeforeUndo();
  virtual void BeforeClear();
  virtual void AfterUnboundEdit() {}

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;

  bool Bound() const;
  bool Accessible() const;
  void DataChange();
  void EditingChange();
  void UpdateData();
  void SetFocused(bool value);

  void WMPaste(TMessage& msg) { GuardedEdit(msg, 'P'); }
  void WMCut(TMessage& msg) { GuardedEdit(msg, 'X'); }
  void WMUndo(TMessage& msg) { GuardedEdit(msg, 'U'); }
  void WMClear(TMessage& msg) { GuardedEdit(msg, 'C'); }
  void WMLButtonDblClk(TMessage& msg);
  void CMEnter(TMessage& msg);
  void CMExit(TMessage& msg);
  void CMGetDataLink(TMessage& msg);

  TPmFieldDataLink* fDataLink = nullptr;
  bool fShowFrameOnFocus = true;
  bool fAutoDisplay = true;
  bool fFocused = false;
  bool fMemoLoaded = false;
  bool fBaseReadOnly = false;
  bool fOEMConvert = false;

 private:
  void CreateDataLink();
  void LinkDataChange(TObject*) { DataChange(); }
  void LinkEditingChange(TObject*) { EditingChange(); }
  void LinkUpdateData(TObject*) { UpdateData(); }
  void ShowBlobLabel();
  void GuardedEdit(TMessage& msg, char kind);
};

class TNCLMemo : public TNCLCustMemo {
  PM_CLASS(TNCLMemo, TNCLCustMemo)
 public:
  explicit TNCLMemo(TComponent* owner = nullptr) : TNCLCustMemo(owner) {}
};

// Frame, colours and focus frame in the style's named colours.
class TNCLCustMemoStyleHook : public TMemoStyleHook {
  PM_CLASS(TNCLCustMemoStyleHook, TMemoStyleHook)
 public:
  TNCLCustMemoStyleHook() = default;
  void UpdateColors() override;
  bool HandleMessage(TMessage& msg) override;
  // The frame's colour name for the control's state.
  static String FrameColorName(TWinControl* AControl);

 protected:
  void PaintNC(TCanvas* canvas) override;
};

void InitializeNCLMemo();
void FinalizeNCLMemo();
