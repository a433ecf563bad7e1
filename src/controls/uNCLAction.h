// The system's actions: what the action-list controller and the menus need on top of the
// platform's action (control and menu item wanted, a tool control, a short caption, a place
// apart, a shortcut given up while disabled, a prepare event) and a click handler that runs the
// action once, after the click's own message. Main (GUI) thread only, but the nesting count of
// executions is kept per thread.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/vcl/ctl/ActnList.h"

class TMenuItem;

using TNCLPrepareActionEvent = TMethodPtr<void(TObject* Sender, TContainedAction* Action, bool& Active)>;

class TNCLCustAction : public TCustomAction, public IPmAppContext {
  PM_CLASS(TNCLCustAction, TCustomAction)
 public:
  explicit TNCLCustAction(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  // The shortcut is saved and taken away while disabled when ClearShortCutWhenDisable is on.
  void SetEnabled(bool Value) override;
  void SetName(const String& NewName) override;

  // Called after Enabled has changed.
  virtual void EnabledChanged() {}
  // Before the controller throws away the controls and menu items it made.
  virtual void Clean() {}
  // Abstract here: EAbstractError.
  virtual TMenuItem* CreateMenuItem();
  virtual bool HandleExtendedShortCuts(TShortCut AShortCut, TShiftState AShiftState) { return false; }
  // The click handler of controls and menu items: runs Execute once, after the message of
  // the click; clicks while one is pending are dropped.
  virtual void StandardClickEvent(TObject* Sender);

  bool ShowMenuItem() const { return fShowMenuItem; }
  void SetShowMenuItem(bool Value) { fShowMenuItem = Value; }
  bool ShowControl() const { return fShowControl; }
  void SetShowControl(bool Value) { fShowControl = Value; }
  TControl* ToolControl() const { return fToolControl; }
  void SetToolControl(TControl* Value);
  bool KeepApart() const { return fKeepApart; }
  void SetKeepApart(bool Value) { fKeepApart = Value; }
  const String& ShortCaption() const { return fShortCaption; }
  void SetShortCaption(const String& Value) { fShortCaption = Value; }
  bool ClearShortCutWhenDisable() const { return fClearShortCutWhenDisable; }
  void SetClearShortCutWhenDisable(bool Value);
  const String& ScriptPackageName() const { return fScriptPackageName; }
  void SetScriptPackageName(const String& Value) { fScriptPackageName = Value; }
  // Not empty and not the action's name (case ignored).
  bool IsCaptionStored();
  TNCLPrepareActionEvent OnPrepare;

  // IPmAppContext: the owner's application context, else the global one.
  IPtr<IPmApplicationContext> GetAppContext() override;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TCustomAction::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool fShowMenuItem = true;
  bool fShowControl = true;
  TControl* fToolControl = nullptr;
  bool fKeepApart = false;
  String fShortCaption;
  TShortCut fShortCut = scNone;  // the one given up while disabled
  bool fClearShortCutWhenDisable = false;
  String fScriptPackageName;
};

class TNCLAction : public TNCLCustAction {
  PM_CLASS(TNCLAction, TNCLCustAction)
 public:
  explicit TNCLAction(TComponent* AOwner = nullptr) : TNCLCustAction(AOwner) {}
  // Owned by the action, bound to it, clicking through StandardClickEvent.
  TMenuItem* CreateMenuItem() override;
  // Counted in TActionExecuteDeep, also when the execution raises.
  bool Execute() override;
  bool Default() const { return fDefault; }
  void SetDefault(bool Value) { fDefault = Value; }
  bool Cancel() const { return fCancel; }
  void SetCancel(bool Value) { fCancel = Value; }
  const String& TextTag() const { return fTextTag; }
  void SetTextTag(const String& Value) { fTextTag = Value; }

 private:
  bool fDefault = false;
  bool fCancel = false;
  String fTextTag;
};

// The controller makes a check box for it.
class TNCLCustCheckAction : public TNCLAction {
  PM_CLASS(TNCLCustCheckAction, TNCLAction)
 public:
  explicit TNCLCustCheckAction(TComponent* AOwner = nullptr) : TNCLAction(AOwner) {}
};

// The controller makes a separator for it; its menu item is a line.
class TNCLCustSeparatorAction : public TNCLCustAction {
  PM_CLASS(TNCLCustSeparatorAction, TNCLCustAction)
 public:
  explicit TNCLCustSeparatorAction(TComponent* AOwner = nullptr) : TNCLCustAction(AOwner) {}
  TMenuItem* CreateMenuItem() override;
};

// Nested action executions of the calling thread.
class TActionExecuteDeep {
 public:
  TActionExecuteDeep() = delete;
  static void BeginExecute();
  static void EndExecute();
  // The running execution is not nested in another one.
  static bool IsRootExecute();
  static Integer Depth();
};

// The action link of the system's buttons: a TNCLAction's hint carries its shortcut (the
// Enter key for a default action without one).
class TNCLActionLink : public TControlActionLink {
  PM_CLASS(TNCLActionLink, TControlActionLink)
 public:
  TNCLActionLink() = default;
  bool DoShowHint(String& HintStr) override;
};

void InitializeNCLAction();
void FinalizeNCLAction();
