// Multi-actions: an action with a list of items, one of which a click runs (the first by
// default). Its menu item is filled by a hidden control bound to the action, which turns the
// items into sub-items with shortcuts (sub-menus at a delimiter) and a choice entry; a popup menu
// can be wrapped into one.
#pragma once

#include "controls/iNCLComboButton.h"
#include "controls/uNCLAction.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Controls.h"

class TNCLMultiMenuControl;
class TNCLPopupMenu;

PM_DECLARE_EXCEPTION(ENCLMultiActionError, Exception, u"")

// One shortcut text per item index; each entry's object is the shortcut parsed when the entry
// is added or inserted (0 for an empty or unknown text).
class TNCLShortCutList : public TStringList {
  PM_CLASS(TNCLShortCutList, TStringList)
 public:
  TNCLShortCutList() = default;
  TShortCut GetShortCuts(Integer Index) const;

 protected:
  void InsertItem(Integer index, const String& s, TObject* obj) override;
};

class TNCLCustMultiAction : public TNCLAction {
  PM_CLASS(TNCLCustMultiAction, TNCLAction)
 public:
  explicit TNCLCustMultiAction(TComponent* AOwner = nullptr);
  ~TNCLCustMultiAction() override;

  TStringList* Items() const { return fItems; }
  void SetItems(TStrings* Value) { fItems->Assign(Value); }
  TNCLMultiMenuControl* Control() const { return fControl; }
  bool ShortCutCtrlNumber() const { return fShortCutCtrlNumber; }
  void SetShortCutCtrlNumber(bool Value) { fShortCutCtrlNumber = Value; }
  const String& SubItemsDelimiter() const { return fSubItemsDelimiter; }
  void SetSubItemsDelimiter(const String& Value) { fSubItemsDelimiter = Value; }
  TNCLShortCutList* ExtendedShortCuts() const { return fExtendedShortCuts; }
  void SetExtendedShortCuts(TStrings* Value) { fExtendedShortCuts->Assign(Value); }
  Integer ChoiceDefault() const { return fChoiceDefault; }
  void SetChoiceDefault(Integer Value) { fChoiceDefault = Value; }
  bool ForcedMenu() const { return fForcedMenu; }
  void SetForcedMenu(bool Value) { fForcedMenu = Value; }
  bool EnableShiftModify() const { return fEnableShiftModify; }
  void SetEnableShiftModify(bool Value) { fEnableShiftModify = Value; }
  Integer ExecuteItem_Index() const { return fExecuteItem_Index; }
  // The hint's first line, the Enter key for a default action without shortcut (when hints
  // show shortcuts), then " - " and the first item without its accelerator marks.
  String GetControlHint();
  TComboButtonOnClickEvent OnExecuteItem;
  TComboButtonOnPopupEvent OnPopup;

  virtual TNCLMultiMenuControl* CreateMultiMenuControl(TComponent* AOwner);
  // Runs one item: with AWithoutActionListCheck its handler (OnExecuteItem, else OnExecute),
  // otherwise the action list, the application, the handlers and at last CM_ACTIONEXECUTE.
  virtual void ExecuteItem(Integer AIndex, bool AWithoutActionListCheck);
  // A menu item whose sub-items the hidden control keeps in step with the items.
  TMenuItem* CreateMenuItem() override;
  // The plain execution; when nobody handled it, item 0 (when enabled).
  bool Execute() override;
  bool HandleExtendedShortCuts(TShortCut AShortCut, TShiftState AShiftState) override;
  void StandardClickEvent(TObject* Sender) override;
  // The click of item Index, deferred like StandardClickEvent.
  void StandardMultiClickEvent(TObject* Sender, Integer Index);
  void EnabledChanged() override;
  void Clean() override { SetControl(nullptr); }

  // A multi-action owned by AOwner whose items are AMenu's leaves.
  static TNCLCustMultiAction* CreatePopupMenuAction(TComponent* AOwner, const String& ACaption, TNCLPopupMenu* AMenu);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ItemsChange(TObject* Sender);
  // Every client link hears that the action changed.
  void NotifyLinks();
  void SetControl(TNCLMultiMenuControl* Value);
  TStringList* fItems;
  Integer fDelayedIndex = 0;
  TNCLMultiMenuControl* fControl = nullptr;
  bool fShortCutCtrlNumber = false;
  String fSubItemsDelimiter;
  TNCLShortCutList* fExtendedShortCuts;
  Integer fChoiceDefault = 0;
  bool fForcedMenu = false;
  bool fEnableShiftModify = true;
  Integer fExecuteItem_Index = 0;
};

class TNCLMultiAction : public TNCLCustMultiAction {
  PM_CLASS(TNCLMultiAction, TNCLCustMultiAction)
 public:
  explicit TNCLMultiAction(TComponent* AOwner = nullptr) : TNCLCustMultiAction(AOwner) {}
};

// The action of a multi-action's own menu item: carries caption, enabled state, hint and
// visibility; its execution does nothing (a handler keeps it enabled).
class TMenuItemAction : public TAction {
  PM_CLASS(TMenuItemAction, TAction)
 public:
  explicit TMenuItemAction(TComponent* AOwner = nullptr);

 private:
  void DoNothing(TObject* Sender) {}
};

// Passes later changes of caption, Enabled, Hint and Visible on to the menu item's action.
class TNCLMultiMenuActionLink : public TControlActionLink {
  PM_CLASS(TNCLMultiMenuActionLink, TControlActionLink)
 public:
  TNCLMultiMenuActionLink() = default;
  void SetCaption(const String& value) override;
  void SetEnabled(bool value) override;
  void SetHint(const String& value) override;
  void SetVisible(bool value) override;
};

// The never visible control (0 x 0 at (-1, -1)) that fills its owner menu item from the items.
class TNCLMultiMenuControl : public TControl {
  PM_CLASS(TNCLMultiMenuControl, TControl)
 public:
  explicit TNCLMultiMenuControl(TComponent* AOwner = nullptr);
  ~TNCLMultiMenuControl() override;
  TStringList* Items() const { return fItems; }
  void SetItems(TStrings* Value) { fItems->Assign(Value); }
  TMenuItem* MenuItem() const { return fMenuItem; }
  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut Value) { fShortCut = Value; }
  // Rebuilds the menu item's sub-items.
  void ItemsChanged();
  // The menu items' click: the item's index (Tag; 0 for the menu item itself), the choice for
  // any other index.
  void ItemClick(TObject* Sender);
  // Base: raises ENCLMultiActionError.
  virtual void Choice();
  // The menu item's action, null when it has none.
  TMenuItemAction* MenuItemAction() const;
  TComboButtonOnClickEvent OnClick;

 protected:
  TClass GetActionLinkClass() override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TNCLCustMultiAction* MultiAction() const;

 private:
  void ItemsChange(TObject* Sender) { ItemsChanged(); }
  TStringList* fItems;
  TMenuItem* fMenuItem = nullptr;
  TShortCut fShortCut = scNone;
};

// Keeps a multi-action's items in step with a popup menu's leaves and clicks the chosen one.
class TNCLPopupMenuActionEventHolder : public TComponent {
  PM_CLASS(TNCLPopupMenuActionEventHolder, TComponent)
 public:
  explicit TNCLPopupMenuActionEventHolder(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  TNCLCustMultiAction* Action() const { return fAction; }
  void SetAction(TNCLCustMultiAction* Value);
  TNCLPopupMenu* Menu() const { return fMenu; }
  void SetMenu(TNCLPopupMenu* Value);
  // Fills the action's items: top-level leaves by caption, deeper leaves by their path joined
  // with "\".
  void RefillItems();
  void Prepare(TObject* Sender, TContainedAction* Action, bool& Active);
  void ExecuteItem(TObject* Sender, Integer Index);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TNCLCustMultiAction* fAction = nullptr;
  TNCLPopupMenu* fMenu = nullptr;
};

extern const Char* const rsChoiceNotSupported;  // "Choice is not a supported method in class TNCLMultiMenuControl."

void InitializeNCLMultiAction();
void FinalizeNCLMultiAction();
