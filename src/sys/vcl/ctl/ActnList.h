// Actions, action lists and the links that keep their clients (controls, menu items) in step;
// shortcuts as one Word (key plus modifier bits) and their texts.
//
// Executing an action asks, in turn: its list's OnExecute, the application's OnActionExecute
// handlers, the action's own OnExecute, then CM_ACTIONEXECUTE to the active form, which offers
// it to its active control, itself and its visible controls (ExecuteAction). Update runs the
// same chain with OnUpdate and CM_ACTIONUPDATE.
#pragma once

#include <vector>

#include "sys/vcl/ctl/Controls.h"

class TCustomImageList;

using TShortCut = Word;
constexpr TShortCut scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// "Ctrl+Shift+F5"-style text; "" for scNone or a key without a name.
String ShortCutToText(TShortCut shortCut);
// The reverse, case-insensitive; 0 for text it cannot read.
TShortCut TextToShortCut(const String& text);
// The shortcut of a key-down message, with the modifier keys held now.
TShortCut ShortCutOfKeyMessage(const TMessage& msg);

class TBasicAction;
class TCustomActionList;
using TActionEvent = TMethodPtr<void(TBasicAction* action, bool& handled)>;

// A client's tie to an action: the action tells it of changes (Change -> OnChange).
class TBasicActionLink : public TObject {
  PM_CLASS(TBasicActionLink, TObject)
 public:
  TBasicActionLink() = default;
  ~TBasicActionLink() override;
  TBasicAction* Action() const { return fAction; }
  virtual void SetAction(TBasicAction* value);
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  virtual void Change();
  TBasicAction* fAction = nullptr;
};

class TBasicAction : public TComponent {
  PM_CLASS(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  virtual bool Execute();
  virtual bool Update();
  virtual bool HandlesTarget(TObject* target) { return false; }
  virtual void ExecuteTarget(TObject* target) {}
  virtual void UpdateTarget(TObject* target) {}
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);
  const std::vector<TBasicActionLink*>& Clients() const { return fClients; }
  // The component that executed it last (a control's click, a menu item).
  TComponent* ActionComponent() const { return fActionComponent; }
  void SetActionComponent(TComponent* value) { fActionComponent = value; }
  TNotifyEvent OnChange;
  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 protected:
  virtual void Change();
  std::vector<TBasicActionLink*> fClients;
  TComponent* fActionComponent = nullptr;
};

// An action that belongs to an action list.
class TContainedAction : public TBasicAction {
  PM_CLASS(TContainedAction, TBasicAction)
 public:
  explicit TContainedAction(TComponent* owner = nullptr) : TBasicAction(owner) {}
  void BeforeDestruction() override;
  bool Execute() override;
  bool Update() override;
  TCustomActionList* ActionList() const { return fActionList; }
  void SetActionList(TCustomActionList* value);
  const String& Category() const { return fCategory; }
  void SetCategory(const String& value);
  // The position in the list (-1 without one); setting it moves the action, clamped.
  Integer Index() const;
  void SetIndex(Integer value);

 private:
  friend class TCustomActionList;
  TCustomActionList* fActionList = nullptr;
  String fCategory;
};

using THintEvent = TMethodPtr<void(String& hintStr, bool& canShow)>;

class TCustomAction : public TContainedAction {
  PM_CLASS(TCustomAction, TContainedAction)
 public:
  explicit TCustomAction(TComponent* owner = nullptr) : TContainedAction(owner) {}
  // Updates first; a disabled action does nothing. AutoCheck toggles Checked (a checked
  // action of a group stays checked).
  bool Execute() override;
  // With DisableIfNoHandler, an action without OnExecute that nobody updates disables itself.
  bool Update() override;
  // OnHint may change the text or refuse; true when the hint shows.
  virtual bool DoHint(String& hintStr);

  const String& Caption() const { return fCaption; }
  void SetCaption(const String& value);
  bool Checked() const { return fChecked; }
  // Checking one action of a GroupIndex > 0 unchecks the others of its list's group.
  void SetChecked(bool value);
  bool Enabled() const { return fEnabled; }
  virtual void SetEnabled(bool value);
  Integer GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(Integer value);
  Integer HelpContext() const { return fHelpContext; }
  void SetHelpContext(Integer value);
  const String& Hint() const { return fHint; }
  void SetHint(const String& value);
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer value);
  const String& ImageName() const { return fImageName; }
  void SetImageName(const String& value);
  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool value);
  bool AutoCheck() const { return fAutoCheck; }
  void SetAutoCheck(bool value);
  bool DisableIfNoHandler = false;
  THintEvent OnHint;

 protected:
  String fCaption, fHint, fImageName;
  bool fChecked = false, fEnabled = true, fVisible = true, fAutoCheck = false;
  Integer fGroupIndex = 0, fHelpContext = 0, fImageIndex = -1;
  TShortCut fShortCut = scNone;
};

class TAction : public TCustomAction {
  PM_CLASS(TAction, TCustomAction)
 public:
  explicit TAction(TComponent* owner = nullptr) : TCustomAction(owner) { DisableIfNoHandler = true; }
};

// Holds its actions (and frees those still in it when it goes).
class TCustomActionList : public TComponent {
  PM_CLASS(TCustomActionList, TComponent)
 public:
  explicit TCustomActionList(TComponent* owner = nullptr) : TComponent(owner) {}
  void BeforeDestruction() override;
  Integer Count() const { return static_cast<Integer>(fActions.size()); }
  TContainedAction* Actions(Integer index) const { return fActions.at(index); }
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* value);
  // OnExecute / OnUpdate; true when they handled it.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  // Executes the enabled action bound to the key message's shortcut.
  virtual bool IsShortCut(TMessage& msg);
  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 private:
  friend class TContainedAction;
  std::vector<TContainedAction*> fActions;
  TCustomImageList* fImages = nullptr;
};

class TActionList : public TCustomActionList {
  PM_CLASS(TActionList, TCustomActionList)
 public:
  explicit TActionList(TComponent* owner = nullptr) : TCustomActionList(owner) {}
};

// The link of a client that shows a TCustomAction's properties. A property is linked while the
// client still shows what the action showed; the setters pass a change on only then.
class TActionLink : public TBasicActionLink {
  PM_CLASS(TActionLink, TBasicActionLink)
 public:
  TActionLink() = default;
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsGroupIndexLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  virtual bool IsOnExecuteLinked();
  virtual void SetAutoCheck(bool value) {}
  virtual void SetCaption(const String& value) {}
  virtual void SetChecked(bool value) {}
  virtual void SetEnabled(bool value) {}
  virtual void SetGroupIndex(Integer value) {}
  virtual void SetHelpContext(Integer value) {}
  virtual void SetHint(const String& value) {}
  virtual void SetImageIndex(Integer value) {}
  virtual void SetShortCut(TShortCut value) {}
  virtual void SetVisible(bool value) {}
  virtual void SetOnExecute(TNotifyEvent value) {}
  // The action's hint rule, with " (Ctrl+X)" added when the application shows shortcuts.
  virtual bool DoShowHint(String& hintStr);

 protected:
  TCustomAction* CustomAction() const;
};

class TControlActionLink : public TActionLink {
  PM_CLASS(TControlActionLink, TActionLink)
 public:
  TControlActionLink() = default;
  virtual void AssignClient(TObject* client);
  TControl* Client() const { return fClient; }
  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const String& value) override;
  void SetEnabled(bool value) override;
  void SetHint(const String& value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(TNotifyEvent value) override;

 protected:
  TControl* fClient = nullptr;
};
