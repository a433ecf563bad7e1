/*
 * Packs shortcuts into a single Word, converts them to and from text, and keeps actions in step
 * with the links of their clients. An action's property setter tells its registered links first,
 * then stores the value, then fires OnChange; a control's link passes the value on only while the
 * control still matches the action's old one. Execution starts in TCustomAction, which updates and
 * toggles, and goes on through TContainedAction to the list, the application, the own handler and
 * the forms. The TControl members at the end create the link, copy the action's properties and
 * drop the link when the action goes. Action and link hold raw pointers to each other, so
 * registering and unregistering must stay paired.
 */
#include "sys/vcl/ctl/ActnList.h"

#include <algorithm>

#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"

// --- Shortcuts ---

TShortCut ShortCut(Word key, TShiftState shift) {
  // The high byte belongs to the modifier bits, so a wider key code would be misread as modifiers.
  // Ctrl with 'S' (0x53) gives 0x4053.
  if (key & 0xFF00) return scNone;
  TShortCut r = key;
  if (shift & ssShift) r |= scShift;
  if (shift & ssCtrl) r |= scCtrl;
  if (shift & ssAlt) r |= scAlt;
  return r;
}

// Overwrites both outputs: 0x4053 gives key 0x53 and ssCtrl alone.
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

namespace {

// An empty result means the key has no name; both text conversions below rely on that.
String KeyName(Word key) {
  switch (key) {
    case VK_BACK: return u"BkSp";
    case VK_TAB: return u"Tab";
    case VK_ESCAPE: return u"Esc";
    case VK_RETURN: return u"Enter";
    case VK_SPACE: return u"Space";
    case VK_PRIOR: return u"PgUp";
    case VK_NEXT: return u"PgDn";
    case VK_END: return u"End";
    case VK_HOME: return u"Home";
    case VK_LEFT: return u"Left";
    case VK_UP: return u"Up";
    case VK_RIGHT: return u"Right";
    case VK_DOWN: return u"Down";
    case VK_INSERT: return u"Ins";
    case VK_DELETE: return u"Del";
    default: break;
  }
  // Virtual key codes of digits and capital letters equal their character codes, so the code
  // itself is the text.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, static_cast<Char>(key));
  // Covers F1 to F12: VK_F1 + 11 gives 11 + 1, "F12".
  if (key >= VK_F1 && key <= VK_F1 + 11) return u"F" + IntToStr(key - VK_F1 + 1);
  return String();
}

// The order here is the order in the text: 0x6053 reads "Shift+Ctrl+S". Parsing accepts the
// prefixes in any order.
const struct {
  const char16_t* Text;
  TShortCut Bit;
} kModifiers[] = {{u"Shift+", scShift}, {u"Ctrl+", scCtrl}, {u"Alt+", scAlt}};

}  // namespace

// Modifiers without a named key give empty text, not a dangling "Ctrl+".
String ShortCutToText(TShortCut shortCut) {
  String name = KeyName(shortCut & 0xFF);
  if (name.empty()) return name;
  String r;
  for (const auto& m : kModifiers)
    if (shortCut & m.Bit) r += m.Text;
  return r + name;
}

// Strips modifier prefixes until a pass finds none, then looks the rest up as a key name.
// "ctrl+shift+f5" loses "CTRL+" in the first pass and "SHIFT+" in the second; "F5" is 0x74, so the
// result is 0x6074.
TShortCut TextToShortCut(const String& text) {
  String rest = UpperCase(text);
  TShortCut shift = 0;
  for (bool found = true; found;) {
    found = false;
    for (const auto& m : kModifiers) {
      String prefix = UpperCase(m.Text);
      // The strict comparison leaves at least one character for the key: "Ctrl+" alone is not
      // stripped, matches no key name and ends as scNone.
      if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
        shift |= m.Bit;
        rest.erase(0, prefix.size());
        found = true;
      }
    }
  }
  if (rest.empty()) return scNone;
  // Searching through KeyName keeps the two directions in agreement: a name added there can be
  // read back without a change here.
  for (Word key = 1; key < 0x100; ++key) {
    String name = KeyName(key);
    if (!name.empty() && UpperCase(name) == rest) return key | shift;
  }
  return scNone;
}

TShortCut ShortCutOfKeyMessage(const TMessage& msg) {
  return ShortCut(static_cast<Word>(msg.WParam & 0xFFFF), KeyDataToShiftState(msg.LParam));
}

// --- Links ---

PM_CLASS_IMPL(TBasicActionLink)
PM_CLASS_IMPL(TActionLink)
PM_CLASS_IMPL(TControlActionLink)

TBasicActionLink::~TBasicActionLink() {
  // Without this the action would keep a dangling pointer in its client list.
  if (fAction) fAction->UnRegisterChanges(this);
}

// Leaves the old action before joining the new one, so a link is registered with one action at a
// time; null only detaches.
void TBasicActionLink::SetAction(TBasicAction* value) {
  if (value == fAction) return;
  if (fAction) fAction->UnRegisterChanges(this);
  fAction = value;
  if (fAction) fAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* target) {
  if (!fAction) return false;
  fAction->SetActionComponent(target);
  // The component is set only while the action executes. The lambda copies the action pointer, so
  // the reset reaches the same action even if a handler gives the link another one.
  TScopeExit reset([action = fAction] { action->SetActionComponent(nullptr); });
  return fAction->Execute();
}

bool TBasicActionLink::Update() { return fAction && fAction->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) OnChange(fAction);
}

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(fAction); }

// At this level a property counts as linked whenever the action is a TCustomAction;
// TControlActionLink adds the comparison with its client.
bool TActionLink::IsCaptionLinked() { return CustomAction(); }
bool TActionLink::IsCheckedLinked() { return CustomAction(); }
bool TActionLink::IsEnabledLinked() { return CustomAction(); }
bool TActionLink::IsGroupIndexLinked() { return CustomAction(); }
bool TActionLink::IsHelpContextLinked() { return CustomAction(); }
bool TActionLink::IsHintLinked() { return CustomAction(); }
bool TActionLink::IsImageIndexLinked() { return CustomAction(); }
bool TActionLink::IsShortCutLinked() { return CustomAction(); }
bool TActionLink::IsVisibleLinked() { return CustomAction(); }
bool TActionLink::IsOnExecuteLinked() { return fAction != nullptr; }

// False means the action's hint handler refused. A hint "Save" with shortcut 0x4053 becomes "Save
// (Ctrl+S)"; an empty hint stays empty, without a lone shortcut.
bool TActionLink::DoShowHint(String& hintStr) {
  TCustomAction* a = CustomAction();
  if (!a) return true;
  if (!a->DoHint(hintStr)) return false;
  if (Application()->HintShortCuts && a->ShortCut() != scNone && !hintStr.empty())
    hintStr += u" (" + ShortCutToText(a->ShortCut()) + u")";
  return true;
}

// Must run before an action is set: the linked tests below read fClient as soon as there is a
// TCustomAction. A client that is not a TControl leaves it null.
void TControlActionLink::AssignClient(TObject* client) { fClient = dynamic_cast<TControl*>(client); }

bool TControlActionLink::IsCaptionLinked() {
  return inherited::IsCaptionLinked() && fClient->Caption() == CustomAction()->Caption();
}
bool TControlActionLink::IsEnabledLinked() {
  return inherited::IsEnabledLinked() && fClient->Enabled() == CustomAction()->Enabled();
}
bool TControlActionLink::IsHintLinked() {
  return inherited::IsHintLinked() && fClient->Hint() == CustomAction()->Hint();
}
bool TControlActionLink::IsVisibleLinked() {
  return inherited::IsVisibleLinked() && fClient->Visible() == CustomAction()->Visible();
}
bool TControlActionLink::IsOnExecuteLinked() {
  return inherited::IsOnExecuteLinked() && fClient->OnClick == fAction->OnExecute;
}
// When the action goes from "Open" to "Load", a control showing "Open" follows, while one showing
// "Browse" keeps its text.
void TControlActionLink::SetCaption(const String& value) {
  if (IsCaptionLinked()) fClient->SetCaption(value);
}
void TControlActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) fClient->SetEnabled(value);
}
void TControlActionLink::SetHint(const String& value) {
  if (IsHintLinked()) fClient->SetHint(value);
}
void TControlActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) fClient->SetVisible(value);
}
void TControlActionLink::SetOnExecute(TNotifyEvent value) {
  if (IsOnExecuteLinked()) fClient->OnClick = value;
}

// --- Actions ---

PM_CLASS_IMPL(TBasicAction)
PM_CLASS_IMPL(TContainedAction)
PM_CLASS_IMPL(TCustomAction)
PM_CLASS_IMPL(TAction)
PM_CLASS_IMPL(TCustomActionList)
PM_CLASS_IMPL(TActionList)

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

void TBasicAction::BeforeDestruction() {
  // Controls drop their links on the free notification; links of other clients forget it.
  inherited::BeforeDestruction();
  // Clearing the pointer keeps the destructors of the remaining links from calling into a
  // destroyed action.
  for (TBasicActionLink* link : fClients) link->fAction = nullptr;
  fClients.clear();
}

// The result says whether a handler was set, not what it achieved; TContainedAction uses it to
// stop its chain.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

// Does not check for duplicates or leave a previous action; SetAction of the link takes care of
// both.
void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  link->fAction = this;
  fClients.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  std::erase(fClients, link);
  // A link that already points to another action keeps that pointer.
  if (link->fAction == this) link->fAction = nullptr;
}

// The clients heard of the property through their links' setters already.
void TBasicAction::Change() {
  if (OnChange) OnChange(this);
}

void TContainedAction::BeforeDestruction() {
  // Leaves the list while the action is still whole, so the list never holds a destroyed one.
  SetActionList(nullptr);
  inherited::BeforeDestruction();
}

namespace {
// The application's CM_ACTIONEXECUTE / CM_ACTIONUPDATE: the active form, then the main form.
bool SendToForms(UINT msg, TBasicAction* action) {
  TApplication* app = Application();
  return app && app->DispatchAction(msg, action);
}
}  // namespace

bool TContainedAction::Execute() {
  if (fActionList && fActionList->ExecuteAction(this)) return true;
  if (Application() && Application()->ExecuteAction(this)) return true;
  // An OnExecute that is set counts as handling, so the forms are asked only when there is none.
  if (inherited::Execute()) return true;
  return SendToForms(CM_ACTIONEXECUTE, this);
}

bool TContainedAction::Update() {
  if (fActionList && fActionList->UpdateAction(this)) return true;
  if (Application() && Application()->UpdateAction(this)) return true;
  if (inherited::Update()) return true;
  return SendToForms(CM_ACTIONUPDATE, this);
}

void TContainedAction::SetActionList(TCustomActionList* value) {
  if (value == fActionList) return;
  if (fActionList) {
    // The old list reports its change once the action is out of it, the new one once the action
    // stands at its end.
    std::erase(fActionList->fActions, this);
    if (fActionList->OnChange) fActionList->OnChange(fActionList);
  }
  fActionList = value;
  if (fActionList) {
    fActionList->fActions.push_back(this);
    if (fActionList->OnChange) fActionList->OnChange(fActionList);
  }
}

void TContainedAction::SetCategory(const String& value) {
  if (value == fCategory) return;
  fCategory = value;
  if (fActionList && fActionList->OnChange) fActionList->OnChange(fActionList);
}

Integer TContainedAction::Index() const {
  if (!fActionList) return -1;
  auto& v = fActionList->fActions;
  return static_cast<Integer>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TContainedAction::SetIndex(Integer value) {
  Integer cur = Index();
  if (cur < 0) return;
  auto& v = fActionList->fActions;
  // The value is the final position. In a list A, B, C, moving A to 10 clamps to 2; after the
  // erase it is inserted at the end, giving B, C, A.
  value = std::clamp<Integer>(value, 0, static_cast<Integer>(v.size()) - 1);
  if (value == cur) return;
  v.erase(v.begin() + cur);
  v.insert(v.begin() + value, this);
}

bool TCustomAction::Execute() {
  // Lets update handlers refresh Enabled just before it is tested.
  Update();
  if (!fEnabled) return false;
  // Toggles before the handlers run, so they see the new state. In group 0 the check flips each
  // time; in another group a checked action stays checked.
  if (fAutoCheck && (!fChecked || fGroupIndex == 0)) SetChecked(!fChecked);
  return inherited::Execute();
}

bool TCustomAction::Update() {
  bool r = inherited::Update();
  // Any update handler in the chain that reports true leaves Enabled alone.
  if (!r && DisableIfNoHandler && !OnExecute) SetEnabled(false);
  return r;
}

bool TCustomAction::DoHint(String& hintStr) {
  bool canShow = true;
  if (OnHint) OnHint(hintStr, canShow);
  return canShow;
}

// Each setter tells the links before the field changes: a link compares its client with the
// old value to know whether the client still follows the action.
#define PM_ACTION_SETTER(Name, Type, field)                                         \
  void TCustomAction::Set##Name(Type value) {                                       \
    if (value == field) return;                                                     \
    for (TBasicActionLink* l : std::vector<TBasicActionLink*>(fClients))            \
      if (auto* link = dynamic_cast<TActionLink*>(l)) link->Set##Name(value);       \
    field = value;                                                                  \
    Change();                                                                       \
  }

// The generated setters walk a copy of fClients, because a client reacting to the change may add
// or remove links.
PM_ACTION_SETTER(Caption, const String&, fCaption)
PM_ACTION_SETTER(Enabled, bool, fEnabled)
PM_ACTION_SETTER(GroupIndex, Integer, fGroupIndex)
PM_ACTION_SETTER(HelpContext, Integer, fHelpContext)
PM_ACTION_SETTER(Hint, const String&, fHint)
PM_ACTION_SETTER(ImageIndex, Integer, fImageIndex)
PM_ACTION_SETTER(ShortCut, TShortCut, fShortCut)
PM_ACTION_SETTER(Visible, bool, fVisible)
PM_ACTION_SETTER(AutoCheck, bool, fAutoCheck)
#undef PM_ACTION_SETTER

void TCustomAction::SetImageName(const String& value) {
  // Links have no setter for the image name, so only OnChange reports it.
  if (value == fImageName) return;
  fImageName = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (value == fChecked) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(fClients))
    if (auto* link = dynamic_cast<TActionLink*>(l)) link->SetChecked(value);
  fChecked = value;
  // The new state is stored first. The calls on the others pass false, which skips this block, so
  // the recursion is one level deep; unchecking an action checks no other.
  if (value && fGroupIndex > 0 && ActionList())
    for (Integer i = 0; i < ActionList()->Count(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->fGroupIndex == fGroupIndex) other->SetChecked(false);
    }
  Change();
}

// --- Action lists ---

void TCustomActionList::BeforeDestruction() {
  // SetActionList removes the action from fActions, which is what ends the loop, and the action's
  // own BeforeDestruction then finds no list to leave.
  while (!fActions.empty()) {
    TContainedAction* a = fActions.back();
    a->SetActionList(nullptr);
    FreeObj(a);
  }
  inherited::BeforeDestruction();
}

void TCustomActionList::SetImages(TCustomImageList* value) { fImages = value; }

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  // A handler has to set this to true to claim the action; otherwise the chain goes on.
  bool handled = false;
  if (OnExecute) OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(action, handled);
  return handled;
}

bool TCustomActionList::IsShortCut(TMessage& msg) {
  TShortCut sc = ShortCutOfKeyMessage(msg);
  // Actions without a shortcut hold scNone too, and would match an unusable key.
  if (sc == scNone) return false;
  for (TContainedAction* a : std::vector<TContainedAction*>(fActions)) {
    auto* ca = dynamic_cast<TCustomAction*>(a);
    if (!ca || ca->ShortCut() != sc) continue;
    // The key is taken even when the action turns out disabled, as a menu's would be.
    ca->Execute();
    return true;
  }
  return false;
}

// --- TControl's action members ---

TBasicAction* TControl::Action() const { return fActionLink ? fActionLink->Action() : nullptr; }

TClass TControl::GetActionLinkClass() { return TControlActionLink::StaticClass(); }

void TControl::SetAction(TBasicAction* value) {
  if (!value) {
    FreeActionLink();
    return;
  }
  if (!fActionLink) {
    TObject* obj = GetActionLinkClass()->Create();
    fActionLink = dynamic_cast<TControlActionLink*>(obj);
    // GetActionLinkClass must name TControlActionLink or a descendant; anything else is freed and
    // the control stays without an action.
    if (!fActionLink) {
      FreeObj(obj);
      return;
    }
    fActionLink->AssignClient(this);
  }
  fActionLink->SetAction(value);
  fActionLink->OnChange = TNotifyEvent(this, &TControl::DoActionChange);
  // While the action is still loading, only properties that look untouched are taken over;
  // otherwise the action's values replace the control's.
  ActionChange(value, (value->ComponentState() & csLoading) != 0);
  // Asks to be told of the action's destruction, so that Notification can drop the link.
  value->FreeNotification(this);
}

void TControl::FreeActionLink() {
  if (!fActionLink) return;
  // Read before the link is freed, since the link is what holds the action.
  TBasicAction* a = fActionLink->Action();
  FreeObj(fActionLink);
  fActionLink = nullptr;
  if (a) a->RemoveFreeNotification(this);
}

void TControl::DoActionChange(TObject* sender) {
  if (sender && sender == Action()) ActionChange(sender, false);
}

// With checkDefaults, a control named "Button1" and captioned "Button1" takes the action's
// caption, while one captioned "Go" keeps its own. Enabled and Visible are taken only while true,
// Hint and OnClick only while empty.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(sender);
  if (!a) return;
  if (!checkDefaults || Caption().empty() || Caption() == Name()) SetCaption(a->Caption());
  if (!checkDefaults || Enabled()) SetEnabled(a->Enabled());
  if (!checkDefaults || Hint().empty()) SetHint(a->Hint());
  if (!checkDefaults || Visible()) SetVisible(a->Visible());
  if (!checkDefaults || !OnClick) OnClick = a->OnExecute;
}

void TControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // The link still knows its action here, because TBasicAction clears the remaining links only
  // after the inherited notification.
  if (fActionLink && component == fActionLink->Action()) SetAction(nullptr);
  if (component == static_cast<TComponent*>(fPopupMenu)) fPopupMenu = nullptr;
}

// False means only that no action is linked; a disabled action still returns true.
bool TControl::ClickAction() {
  if (!fActionLink || !fActionLink->Action()) return false;
  TBasicAction* a = fActionLink->Action();
  // A handler of the control's own (not the action's) runs instead of the action.
  if (OnClick && !(OnClick == a->OnExecute)) {
    OnClick(this);
    return true;
  }
  fActionLink->Execute(this);
  return true;
}

void TControl::InitiateAction() {
  if (fActionLink) fActionLink->Update();
}

bool TControl::ExecuteAction(TBasicAction* action) {
  // TBasicAction refuses all targets by default, so only actions that override HandlesTarget get
  // further.
  if (!action->HandlesTarget(this)) return false;
  action->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* action) {
  if (!action->HandlesTarget(this)) return false;
  action->UpdateTarget(this);
  return true;
}
