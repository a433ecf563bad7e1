// The single-line edit every edit of the library stands on: a masked edit that can be bound to
// one field through a field data link, keeps its read-only state in step with the link and the
// field's data protection, routes keys, guards paste, cut, undo and clear, and owns an optional
// popup window (see uNCLPopupWindow).
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "editors/iCorrectDataProtectionAccessible.h"
#include "sys/system/FormatSettings.h"
#include "sys/vcl/ctl/Mask.h"

class TNCLPopupWindow;

class TNCLCustEdit : public TImplements<TCustomMaskEdit, IPmCorrectDataProtectionAccessible, IPmDataLinkControl> {
  PM_CLASS(TNCLCustEdit, TCustomMaskEdit)
 public:
  explicit TNCLCustEdit(TComponent* owner = nullptr);
  ~TNCLCustEdit() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  // The data properties: the link comes into being on the first write of either.
  String DataField() const;
  void SetDataField(const String& value);
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  // The link's field while bound, else nil.
  TField* Field() const;
  TPmFieldDataLink* DataLink() const { return fDataLink; }

  // The link's read-only flag while it has a data source, else the inner one; writing keeps
  // the value and forces read-only on a field the data protection hides.
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  bool ShowFrameOnFocus() const { return fShowFrameOnFocus; }
  void SetShowFrameOnFocus(bool value) { fShowFrameOnFocus = value; }
  bool AutoSelectOnEnter() const { return fAutoSelectOnEnter; }
  void SetAutoSelectOnEnter(bool value) { fAutoSelectOnEnter = value; }
  bool IsFocused() const { return fFocused; }
  // Text is stored only when unbound, non-empty and not the component's name.
  bool IsTextStored() const;

  // IPmCorrectDataProtectionAccessible
  void CorrectAccessible() override;
  // IPmDataLinkControl
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;

  bool UpdateAction(TBasicAction* action) override;
  bool ExecuteAction(TBasicAction* action) override;
  bool UseRightToLeftAlignment() const;
  void SetEnabled(bool value) override;
  void SetName(const String& newName) override;
  void ValidateEdit() override;
  void Reset() override;

  // The popup protocol's public entries.
  TNCLPopupWindow* GetPopup();
  bool GetPopupVisible() { return IsPopupVisible(); }
  virtual bool IsPopupVisible();
  virtual void DropDown(bool ADisableEdit);
  virtual void CloseUp(bool Accept);
  bool ForcedFocusOnPopupClose() const { return fForcedFocusOnPopupClose; }
  bool DisableEditOnPopup() const { return fDisableEditOnPopup; }

 protected:
  // --- The edit's own virtual operations ---
  virtual void DataFieldChanged() {}
  virtual void DataSourceChanged() {}
  virtual void ValidateForUpdate();
  virtual void UpdateFieldData();
  virtual void ActiveChange() {}
  virtual void ActiveChangeBound() {}
  virtual void DataChangeHook() {}
  virtual void DataChange();
  virtual void EditingChangeHook() {}
  virtual void EditingChange();
  virtual void SetInnerReadOnly(bool Value);
  virtual TNCLPopupWindow* CreatePopupWindow() { return nullptr; }
  virtual void BeforeDropDown() {}
  virtual void BeforeCloseUp() {}
  virtual bool CanAcceptPopupValue() { return false; }
  virtual void AcceptPopupValue() {}
  virtual bool AcceptOnFocusLoss() { return false; }
  virtual bool IsPopupUpdatePending() { return false; }
  virtual bool IsValidInputChar(Char Key);
  virtual bool CanExit() { return true; }
  virtual void FocusChanged() {}
  virtual void DoCheckCursor() { CheckCursor(); }
  virtual void AfterEditFailure() {}
  virtual void AfterPaste() {}
  virtual void AfterCut() {}
  virtual void AfterUndo() {}
  virtual void AfterClear() {}
  virtual void BeforePaste();
  virtual void BeforeCut();
  virtual void BeforeUndo();
  virtual void BeforeClear();
  virtual void AfterUnboundEdit() {}
  virtual void DoExitEdit() {}

  // --- The framework's operations ---
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  bool EditCanModify() override;
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;

  // --- The popup protocol's static part ---
  void FreePopup();
  void ShowPopup();
  TPoint GetPopupPosition(TNCLPopupWindow* APopup);
  bool TryAcceptPopupValue();
  void DoAcceptPopupValue();
  void RestoreCaret();
  Integer GetFontHeight();

  void SetFocused(bool value);
  bool Bound() const;
  virtual bool Accessible() const;
  bool InEditingState() const;
  // The edit has the input focus (its window is the focused one).
  bool HasInputFocus() const;

  void WMPaste(TMessage& msg) { GuardedEdit(msg, 'P'); }
  void WMCut(TMessage& msg) { GuardedEdit(msg, 'X'); }
  void WMUndo(TMessage& msg) { GuardedEdit(msg, 'U'); }
  void WMClear(TMessage& msg) { GuardedEdit(msg, 'C'); }
  void WMKillFocus(TMessage& msg);
  void WMGetDlgCode(TMessage& msg);
  void CMEnter(TMessage& msg);
  void CMExit(TMessage& msg);
  void CMCancelMode(TMessage& msg);
  void CMGetDataLink(TMessage& msg);

  TPmFieldDataLink* fDataLink = nullptr;
  bool fShowFrameOnFocus = true;
  bool fFocused = false;
  bool fAutoSelectOnEnter = false;
  bool fBaseReadOnly = false;
  TNCLPopupWindow* fPopup = nullptr;
  bool fDisableWhispererWindowUpdate = false;
  bool fDisableEditOnPopup = false;
  bool fForcedFocusOnPopupClose = true;

 private:
  void CreateDataLink();
  void LinkDataChange(TObject* sender);
  void LinkEditingChange(TObject* sender);
  void LinkActiveChange(TObject* sender);
  void LinkUpdateData(TObject* sender);
  // The key procedures of the key handling.
  void DataLinkKeyDown(Word& key, TShiftState shift);
  void DataLinkKeyPress(Char& key, bool valid);
  void ProcessReturnEscape(Char& key);
  // The four clipboard and undo guards: kind is 'P', 'X', 'U' or 'C'.
  void GuardedEdit(TMessage& msg, char kind);
  void SelectAllAndFocus();
};

// Corrections of keys typed into numeric editors.
class CFxNumEditKeyFunc {
 public:
  CFxNumEditKeyFunc() = delete;
  // The top row of the Czech keyboard ("é+ěščřžýáí") gives the digits 0 to 9.
  static void CorrectCzechCharAsNumber(Char& AKey);
  // "." and "," become the decimal separator unless they are the thousands separator.
  static void CorrectDecimalSeparator(Char& AKey, const TFormatSettings& AFrmtSettings);
};

void InitializeNCLEdit();
void FinalizeNCLEdit();
