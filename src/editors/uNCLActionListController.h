// The action-list controller: turns the actions of an action list into controls of a control
// box and into items of a menu, and binds tool controls to their actions. The base class holds
// the rebuilding; which control an action gets is left to the descendants. Main (GUI) thread only.
#pragma once

#include <map>
#include <vector>

#include "controls/uNCLAction.h"
#include "editors/uNCLControlBox.h"

class TActionList;
class TMenuItem;

class TNCLCustActionListController : public TComponent {
  PM_CLASS(TNCLCustActionListController, TComponent)
 public:
  explicit TNCLCustActionListController(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  // Throws away what the last rebuild made and builds it again; does nothing while running.
  void RefreshActions();

  TActionList* ActionList() const { return fActionList; }
  void SetActionList(TActionList* Value);
  TNCLControlBox* ControlBox() const { return fControlBox; }
  void SetControlBox(TNCLControlBox* Value);
  TMenuItem* MenuItem() const { return fMenuItem; }
  void SetMenuItem(TMenuItem* Value);
  // Hiding keeps the box's width and sets it to 0; showing gives it back.
  bool HiddenControlBox() const { return fHiddenControlBox; }
  void SetHiddenControlBox(bool Value);
  Integer ButtonHeight() const { return fButtonHeight; }
  void SetButtonHeight(Integer Value) { fButtonHeight = Value; }
  Integer SeparatorHeight() const { return fSeparatorHeight; }
  void SetSeparatorHeight(Integer Value) { fSeparatorHeight = Value; }
  Integer MarginWidth() const { return fMarginWidth; }
  void SetMarginWidth(Integer Value) { fMarginWidth = Value; }
  Integer ControlsDistance() const { return fControlsDistance; }
  void SetControlsDistance(Integer Value) { fControlsDistance = Value; }
  TNCLPrepareActionEvent OnPrepare;
  TNCLPrepareActionEvent GetOnPrepare() const { return OnPrepare; }
  void SetOnPrepare(TNCLPrepareActionEvent Value) { OnPrepare = Value; }

  // What the last rebuild made, in the order made.
  const std::vector<TControl*>& Controls() const { return fControls; }
  const std::vector<TMenuItem*>& MenuItems() const { return fMenuItems; }
  const std::vector<TControl*>& ToolControls() const { return fToolControls; }
  // The second box for the controls of actions kept apart; null when none was needed.
  TNCLCustControlBox* KeepApartBox() const { return fKeepApartBox; }

  // Where a new control goes by the box's direction: to the end of a column or row, or to
  // its front for the bottom and right directions.
  static void PlaceControl(TNCLCustControlBox* ABox, TControl* AControl);

 protected:
  virtual bool PrepareAction(TContainedAction* Action);
  virtual TControl* CreateActionControl(TContainedAction* Action) { return nullptr; }
  virtual void ActionControlCreated(TContainedAction* Action, TControl* Control) {}
  virtual TMenuItem* CreateActionMenuItem(TContainedAction* Action) { return nullptr; }
  virtual TControl* GetActionToolControl(TContainedAction* Action) { return nullptr; }
  // The class of the keep-apart box.
  virtual TClass ControlBoxClass() = 0;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ClearControls();

 private:
  void FreeControls();
  void FreeMenuItems();
  void MakeKeepApartBox();
  void AddControl(TContainedAction* Action);
  void AddMenuItem(TContainedAction* Action, std::vector<TMenuItem*>& AKeptApart);
  void BindToolControl(TContainedAction* Action);
  void ShareShortCut(TNCLCustAction* Action);

  TActionList* fActionList = nullptr;
  TNCLControlBox* fControlBox = nullptr;
  TMenuItem* fMenuItem = nullptr;
  // Made controls and menu items are freed by the controller; each is watched, so one freed
  // elsewhere (with its action, its parent box or its menu) is dropped from the list.
  std::vector<TControl*> fControls;
  std::vector<TMenuItem*> fMenuItems;
  std::vector<TControl*> fToolControls;
  TNCLCustControlBox* fKeepApartBox = nullptr;
  Integer fHiddenControlBoxWidth = 0;
  bool fRefreshActionsIsRunning = false;
  // The decimal text of a shortcut to the first action that uses it (rebuilt on each refresh).
  std::map<String, TNCLCustAction*> fActiveShortCut;
  Integer fButtonHeight = 25;
  Integer fSeparatorHeight = 2;
  Integer fMarginWidth = 10;
  Integer fControlsDistance = 8;
  bool fHiddenControlBox = false;
};

// Makes the library's controls: combo buttons for multi-actions, separator panels, check boxes
// and push buttons.
class TNCLActionListController : public TNCLCustActionListController {
  PM_CLASS(TNCLActionListController, TNCLCustActionListController)
 public:
  explicit TNCLActionListController(TComponent* AOwner = nullptr) : TNCLCustActionListController(AOwner) {}

  TClass ControlBoxClass() override;
  virtual TClass ButtonClass();
  virtual TClass CheckBoxClass();
  virtual TClass SeparatorClass();
  virtual TClass ComboButtonClass();

 protected:
  // Only the system's actions; OnPrepare of the controller, then of the action, may refuse
  // one unless its Category is "*".
  bool PrepareAction(TContainedAction* Action) override;
  TControl* CreateActionControl(TContainedAction* Action) override;
  // Widens the control box to the optimal width of a push button or check box.
  void ActionControlCreated(TContainedAction* Action, TControl* Control) override;
  TMenuItem* CreateActionMenuItem(TContainedAction* Action) override;
  TControl* GetActionToolControl(TContainedAction* Action) override;
};

void InitializeNCLActionListController();
void FinalizeNCLActionListController();
