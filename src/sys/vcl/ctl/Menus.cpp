/*
 * Keeps menu item trees and runs the item a command number or shortcut key stands for. Each item
 * takes a number from a locked table when constructed; a WM_COMMAND at the popup window, or
 * DispatchCommand on one menu, turns the number back into the item and ends in Click, which picks
 * between the item's own handler and its action. Links copy an action's changed properties into
 * the item as long as the two still agree. The popup window is made on first request and goes when
 * the last menu does. Controls reach their context menu through the TControl methods near the end.
 */
#include "sys/vcl/ctl/Menus.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Forms.h"

PM_CLASS_IMPL(EMenuError)
PM_CLASS_IMPL(TMenuActionLink)
PM_CLASS_IMPL(TMenuItem)
PM_CLASS_IMPL(TMenu)
PM_CLASS_IMPL(TMainMenu)
PM_CLASS_IMPL(TPopupMenu)

namespace {

// Commands: 1..$FFFF (they travel in WM_COMMAND's low word), reused only once free.
std::mutex gCommandLock;
std::unordered_map<UINT, TMenuItem*> gCommands;
UINT gNextCommand = 1;

// Searches onward from the last number given out and wraps from 65535 to 1 (65535 % 65535 + 1), so
// 0 is not handed out. The size check must come first: it guarantees a free number, without which
// the search loop would not end.
UINT AllocCommand(TMenuItem* item) {
  std::lock_guard<std::mutex> lock(gCommandLock);
  if (gCommands.size() >= 0xFFFF) throw EMenuError(u"Too many menu items");
  while (gCommands.count(gNextCommand)) gNextCommand = gNextCommand % 0xFFFF + 1;
  UINT c = gNextCommand;
  gNextCommand = gNextCommand % 0xFFFF + 1;
  gCommands[c] = item;
  return c;
}

// Erasing a number that is already gone does nothing, so a repeated call for the same item is
// harmless while the number is unused.
void FreeCommand(UINT command) {
  std::lock_guard<std::mutex> lock(gCommandLock);
  gCommands.erase(command);
}

// Limits the accelerators RethinkHotkeys picks by itself; GetHotkey still accepts whatever
// character a caption marks.
bool IsHotkeyChar(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

class TPopupList : public TObject {
 public:
  HWND Window = 0;
  void WndProc(TMessage& msg) {
    if (msg.Msg == WM_COMMAND) {
      // A stale Command (its item freed since) finds nothing.
      if (TMenuItem* item = FindMenuItemByCommand(static_cast<UINT>(msg.WParam & 0xFFFF))) item->Click();
      msg.Result = 0;
      return;
    }
    msg.Result = DefWindowProc(Window, msg.Msg, msg.WParam, msg.LParam);
  }
};
TPopupList* gPopupList = nullptr;
Integer gMenuCount = 0;  // the window lives while menus do

// The window goes before the object because its procedure is a method of that object. With the
// pointer back at null, a later PopupListWindow makes a new pair.
void FreePopupList() {
  if (!gPopupList) return;
  DeallocateHWnd(gPopupList->Window);
  delete gPopupList;
  gPopupList = nullptr;
}

}  // namespace

// The accelerator character of a caption ("&&" is a plain "&"); 0 when none.
Char GetHotkey(const String& caption) {
  // The loop stops before the last character, so a trailing "&" marks nothing. In "Save && E&xit"
  // the pair is stepped over and the answer is "X".
  for (size_t i = 0; i + 1 < caption.size(); ++i)
    if (caption[i] == u'&') {
      if (caption[i + 1] != u'&') return UpperCase(caption.substr(i + 1, 1))[0];
      ++i;
    }
  return 0;
}

String StripHotkey(const String& caption) {
  String r;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Skips the mark and copies what follows, even another "&": "Sa&ve" gives "Save" and "A && B"
    // gives "A & B". A lone "&" at the end is dropped.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    else if (caption[i] == u'&') continue;
    r += caption[i];
  }
  return r;
}

// The lock is released on return, before the caller clicks the item. A handler may therefore
// create or free items, which takes the same non-recursive lock.
TMenuItem* FindMenuItemByCommand(UINT command) {
  std::lock_guard<std::mutex> lock(gCommandLock);
  auto it = gCommands.find(command);
  return it == gCommands.end() ? nullptr : it->second;
}

HWND PopupListWindow() {
  if (!gPopupList) {
    gPopupList = new TPopupList;
    gPopupList->Window = AllocateHWnd(TWndMethod(gPopupList, &TPopupList::WndProc));
  }
  return gPopupList->Window;
}

// --- The menu link ---

void TMenuActionLink::AssignClient(TObject* client) { fClient = dynamic_cast<TMenuItem*>(client); }

// A property counts as linked while the item's value equals the action's, so an item given its own
// caption stops following captions but still follows the rest. The setters below test this before
// copying, so they must be called while the action still holds its old value: "Open" to "Load"
// reaches an item that still says "Open".
#define PM_MENU_LINKED(Name, expr) \
  bool TMenuActionLink::Is##Name##Linked() { return inherited::Is##Name##Linked() && (expr); }
PM_MENU_LINKED(Caption, fClient->Caption() == CustomAction()->Caption())
PM_MENU_LINKED(Checked, fClient->Checked() == CustomAction()->Checked())
PM_MENU_LINKED(Enabled, fClient->Enabled() == CustomAction()->Enabled())
PM_MENU_LINKED(GroupIndex, fClient->GroupIndex() == CustomAction()->GroupIndex())
PM_MENU_LINKED(HelpContext, fClient->HelpContext() == CustomAction()->HelpContext())
PM_MENU_LINKED(Hint, fClient->Hint() == CustomAction()->Hint())
PM_MENU_LINKED(ImageIndex, fClient->ImageIndex() == CustomAction()->ImageIndex())
PM_MENU_LINKED(ShortCut, fClient->ShortCut() == CustomAction()->ShortCut())
PM_MENU_LINKED(Visible, fClient->Visible() == CustomAction()->Visible())
PM_MENU_LINKED(OnExecute, fClient->OnClick == fAction->OnExecute)
#undef PM_MENU_LINKED

void TMenuActionLink::SetAutoCheck(bool value) {
  if (CustomAction() && fClient->AutoCheck() == CustomAction()->AutoCheck()) fClient->SetAutoCheck(value);
}
void TMenuActionLink::SetCaption(const String& value) {
  if (IsCaptionLinked()) fClient->SetCaption(value);
}
void TMenuActionLink::SetChecked(bool value) {
  if (IsCheckedLinked()) fClient->SetChecked(value);
}
void TMenuActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) fClient->SetEnabled(value);
}
void TMenuActionLink::SetGroupIndex(Integer value) {
  if (IsGroupIndexLinked()) fClient->SetGroupIndex(value);
}
void TMenuActionLink::SetHelpContext(Integer value) {
  if (IsHelpContextLinked()) fClient->SetHelpContext(value);
}
void TMenuActionLink::SetHint(const String& value) {
  if (IsHintLinked()) fClient->SetHint(value);
}
void TMenuActionLink::SetImageIndex(Integer value) {
  if (IsImageIndexLinked()) fClient->SetImageIndex(value);
}
void TMenuActionLink::SetShortCut(TShortCut value) {
  if (IsShortCutLinked()) fClient->SetShortCut(value);
}
void TMenuActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) fClient->SetVisible(value);
}
void TMenuActionLink::SetOnExecute(TNotifyEvent value) {
  if (IsOnExecuteLinked()) fClient->OnClick = value;
}

// --- Items ---

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), fCommand(AllocCommand(this)) {}

TMenuItem::~TMenuItem() { FreeCommand(fCommand); }

// Leaves the parent's list before the children are freed, so the parent keeps no pointer to a
// dying item. When Delete started the destruction, fParent is already null and that step is
// skipped.
void TMenuItem::BeforeDestruction() {
  FreeCommand(fCommand);  // a WM_COMMAND still queued finds nothing
  MenuSessionItemGone(this);
  if (fParent) fParent->Remove(this);
  Clear();
  if (fActionLink) {
    FreeObj(fActionLink);
    fActionLink = nullptr;
  }
  inherited::BeforeDestruction();
}

TMenuItem* TMenuItem::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EMenuError(u"Menu index out of range");
  return fItems[index];
}

// Walking up from this item catches both the item itself and its ancestors. A cycle would make the
// parent walks, such as GetParentMenu, run forever.
void TMenuItem::CheckInsert(TMenuItem* item) const {
  if (!item) throw EMenuError(u"No menu item");
  if (item->fParent) throw EMenuError(u"Menu item \"" + item->fCaption + u"\" is already inserted");
  for (const TMenuItem* p = this; p; p = p->fParent)
    if (p == item) throw EMenuError(u"A menu item cannot be inserted below itself");
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// An index out of range is clamped rather than refused: 9 in a list of three appends. From here on
// the item is freed with its parent, unless Remove takes it out first.
void TMenuItem::Insert(Integer index, TMenuItem* item) {
  CheckInsert(item);
  index = std::clamp<Integer>(index, 0, Count());
  fItems.insert(fItems.begin() + index, item);
  item->fParent = this;
}

void TMenuItem::Delete(Integer index) {
  TMenuItem* item = Items(index);
  Remove(item);
  FreeObj(item);
}

// Only detaches: the item lives on and the caller has to free it or insert it again. An item that
// is not a direct child is ignored.
void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(fItems.begin(), fItems.end(), item);
  if (it == fItems.end()) return;
  fItems.erase(it);
  item->fParent = nullptr;
}

void TMenuItem::Clear() {
  while (!fItems.empty()) Delete(Count() - 1);
}

Integer TMenuItem::IndexOf(TMenuItem* item) const {
  auto it = std::find(fItems.begin(), fItems.end(), item);
  return it == fItems.end() ? -1 : static_cast<Integer>(it - fItems.begin());
}

// Compares without accelerators and case, among direct children only; the first match wins.
TMenuItem* TMenuItem::Find(const String& caption) const {
  String wanted = UpperCase(StripHotkey(caption));
  for (TMenuItem* item : fItems)
    if (UpperCase(StripHotkey(item->fCaption)) == wanted) return item;
  return nullptr;
}

Integer TMenuItem::MenuIndex() const { return fParent ? fParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

// The position counts after the item has been taken out: moving A to 2 in A, B, C, D gives B, C,
// A, D. The parent is held in a local because Remove clears fParent.
void TMenuItem::SetMenuIndex(Integer value) {
  if (!fParent) return;
  TMenuItem* parent = fParent;
  parent->Remove(this);
  parent->Insert(std::clamp<Integer>(value, 0, parent->Count()), this);
}

// The TMenu constructor sets fMenu on its root item, so the answer is found by climbing to the
// top.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->fParent) root = root->fParent;
  return root->fMenu;
}

void TMenuItem::SetCaption(const String& value) { fCaption = value; }

void TMenuItem::SetChecked(bool value) {
  if (value == fChecked) return;
  fChecked = value;
  // Checking a radio item unchecks the others of its group under the same parent. Those calls pass
  // false, so they do not spread further.
  if (value && fRadioItem && fParent)
    for (TMenuItem* sibling : fParent->fItems)
      if (sibling != this && sibling->fRadioItem && sibling->fGroupIndex == fGroupIndex) sibling->SetChecked(false);
}

TBasicAction* TMenuItem::Action() const { return fActionLink ? fActionLink->Action() : nullptr; }

TClass TMenuItem::GetActionLinkClass() { return TMenuActionLink::StaticClass(); }

void TMenuItem::SetAction(TBasicAction* value) {
  if (!value) {
    // The old action is reached through the link, so its notification is withdrawn before the link
    // is freed.
    if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
    FreeObj(fActionLink);
    fActionLink = nullptr;
    return;
  }
  if (!fActionLink) {
    // The link's class comes from a virtual call, so a descendant can supply its own; an object
    // that is not a menu link is freed and the item stays without an action.
    TObject* obj = GetActionLinkClass()->Create();
    fActionLink = dynamic_cast<TMenuActionLink*>(obj);
    if (!fActionLink) {
      FreeObj(obj);
      return;
    }
    fActionLink->AssignClient(this);
  }
  fActionLink->SetAction(value);
  fActionLink->OnChange = TNotifyEvent(this, &TMenuItem::DoActionChange);
  // While the action is still loading, values already set on the item win over the action's.
  ActionChange(value, (value->ComponentState() & csLoading) != 0);
  value->FreeNotification(this);
}

void TMenuItem::DoActionChange(TObject* sender) {
  if (sender && sender == Action()) ActionChange(sender, false);
}

// With checkDefaults, a property is copied only while the item's own is at its default: an item
// with the caption "Open" and no hint keeps the caption and takes the action's hint.
void TMenuItem::ActionChange(TObject* sender, bool checkDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(sender);
  if (!a) return;
  if (!checkDefaults || fCaption.empty()) SetCaption(a->Caption());
  if (!checkDefaults || !fChecked) SetChecked(a->Checked());
  if (!checkDefaults || fEnabled) SetEnabled(a->Enabled());
  if (!checkDefaults || fGroupIndex == 0) SetGroupIndex(a->GroupIndex());
  if (!checkDefaults || fHelpContext == 0) SetHelpContext(a->HelpContext());
  if (!checkDefaults || fHint.empty()) SetHint(a->Hint());
  if (!checkDefaults || fImageIndex == -1) SetImageIndex(a->ImageIndex());
  if (!checkDefaults || fShortCut == scNone) SetShortCut(a->ShortCut());
  if (!checkDefaults || fVisible) SetVisible(a->Visible());
  if (!checkDefaults || !fAutoCheck) SetAutoCheck(a->AutoCheck());
  if (!checkDefaults || !OnClick) OnClick = a->OnExecute;
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && fActionLink && component == fActionLink->Action()) SetAction(nullptr);
}

void TMenuItem::Click() {
  if (!fEnabled) return;
  TBasicAction* action = Action();
  auto* custom = dynamic_cast<TCustomAction*>(action);
  // A linked AutoCheck is the action's to do.
  bool actionChecks = custom && custom->AutoCheck() == fAutoCheck;
  // Clicking a checked radio item leaves it checked; only checking another of its group clears it.
  if (fAutoCheck && !actionChecks && !(fRadioItem && fChecked)) SetChecked(!fChecked);
  // An own handler that differs from the action's OnExecute replaces the action, which is then not
  // executed. Otherwise the link executes the action, and a plain handler runs only when there is
  // no action.
  if (OnClick && action && !(OnClick == action->OnExecute))
    OnClick(this);
  else if (fActionLink && action)
    fActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

void TMenuItem::InitiateAction() {
  if (fActionLink) fActionLink->Update();
}

// The first visible item to claim a character keeps it; duplicates and unmarked captions then take
// their first free letter or digit. "&Open", "&Options", "Print" become "&Open", "O&ptions",
// "P&rint". An item with no free character keeps its caption.
bool TMenuItem::RethinkHotkeys() {
  std::vector<Char> used;
  std::vector<TMenuItem*> needing;
  for (TMenuItem* item : fItems) {
    if (item->IsLine() || !item->fVisible) continue;
    Char k = GetHotkey(item->fCaption);
    if (k && std::find(used.begin(), used.end(), k) == used.end()) used.push_back(k);
    else needing.push_back(item);
  }
  bool changed = false;
  for (TMenuItem* item : needing) {
    String plain = StripHotkey(item->fCaption);
    for (size_t i = 0; i < plain.size(); ++i) {
      Char up = UpperCase(plain.substr(i, 1))[0];
      if (!IsHotkeyChar(plain[i]) || std::find(used.begin(), used.end(), up) != used.end()) continue;
      used.push_back(up);
      String caption;
      // The stripped caption lost its doubled marks, so each plain "&" is doubled again: "Cut &&
      // Paste" becomes "&Cut && Paste".
      for (size_t j = 0; j < plain.size(); ++j) {
        if (j == i) caption += u'&';
        caption += plain[j];
        if (plain[j] == u'&') caption += u'&';
      }
      item->SetCaption(caption);
      changed = true;
      break;
    }
  }
  return changed;
}

bool TMenuItem::RethinkLines() {
  // A line stays when visible items stand between it and the previous kept line (or the top)
  // and after it.
  std::vector<TMenuItem*> keep;
  TMenuItem* pending = nullptr;
  bool contentBefore = false;
  // A line waits in pending until a visible item follows it. In line, A, line, line, B, line only
  // the second line is kept: the first has nothing above, the third nothing since the second, and
  // the last nothing below. Hidden lines are judged too, so they can come back.
  for (TMenuItem* item : fItems) {
    if (!item->IsLine()) {
      if (!item->fVisible) continue;
      if (pending) keep.push_back(pending), pending = nullptr;
      contentBefore = true;
    } else if (contentBefore) {
      pending = item, contentBefore = false;
    }
  }
  bool changed = false;
  for (TMenuItem* item : fItems)
    if (item->IsLine()) {
      bool visible = std::find(keep.begin(), keep.end(), item) != keep.end();
      if (item->fVisible != visible) item->fVisible = visible, changed = true;
    }
  return changed;
}

// --- Menus ---

TMenu::TMenu(TComponent* owner) : TComponent(owner), fItems(new TMenuItem(nullptr)) {
  fItems->fMenu = this;
  ++gMenuCount;
}

// The menu session hears of it while the items still exist. Freeing the root then frees the whole
// tree through its Clear.
void TMenu::BeforeDestruction() {
  MenuSessionMenuGone(this);
  if (--gMenuCount == 0) FreePopupList();
  FreeObj(fItems);
  fItems = nullptr;
  inherited::BeforeDestruction();
}

namespace {
// Depth first, an item before its children; the starting item itself is not tested.
template <class Pred>
TMenuItem* FindInTree(TMenuItem* parent, Pred pred) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (pred(item)) return item;
    if (TMenuItem* found = FindInTree(item, pred)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(UINT command) const {
  return FindInTree(fItems, [&](TMenuItem* item) { return item->Command() == command; });
}

// True means the number belongs to this menu, even when the item is disabled and Click does
// nothing.
bool TMenu::DispatchCommand(UINT command) {
  TMenuItem* item = FindItem(command);
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::IsShortCut(TMessage& msg) {
  TShortCut sc = ShortCutOfKeyMessage(msg);
  if (sc == scNone) return false;
  TMenuItem* item = FindInTree(fItems, [&](TMenuItem* i) { return i->ShortCut() == sc; });
  if (!item) return false;
  // Updates each action before its state is read, from the item up to the root, so a shortcut
  // below a hidden or disabled submenu does not fire. Only the first item with the key is
  // considered.
  for (TMenuItem* p = item; p; p = p->Parent()) {
    p->InitiateAction();
    if (!p->Visible() || !p->Enabled()) return false;
  }
  item->Click();
  return true;
}

TMenu* NewMenu(TClass menuClass, TComponent* owner) {
  if (!menuClass || !menuClass->InheritsFrom(TMenu::StaticClass()))
    throw EMenuError(u"Not a menu class");
  auto* menu = dynamic_cast<TMenu*>(CreateComponent(menuClass, owner));
  return menu;
}

// --- Popup menus and the open menu ---

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

// --- Controls' context menus ---

TPopupMenu* TControl::PopupMenu() const { return fPopupMenu; }

// The notifications move with the pointer, so the control hears when its current menu is
// destroyed.
void TControl::SetPopupMenu(TPopupMenu* value) {
  if (value == fPopupMenu) return;
  if (fPopupMenu) fPopupMenu->RemoveFreeNotification(this);
  fPopupMenu = value;
  if (value) value->FreeNotification(this);
}

bool TControl::PopupContextMenu(TPoint screenPt) {
  if (!fPopupMenu || !fPopupMenu->AutoPopup) return false;
  // Pending mouse modes end before the menu opens, and PopupComponent is set before Popup so that
  // handlers can tell which control asked.
  SendCancelMode(nullptr);
  fPopupMenu->PopupComponent = this;
  // From the keyboard (-1, -1): the control's top-left corner.
  if (screenPt.X == -1 && screenPt.Y == -1) screenPt = ClientToScreen(TPoint{0, 0});
  fPopupMenu->Popup(screenPt.X, screenPt.Y);
  return true;
}

bool TControl::PopupMenuShortCut(TMessage& msg) { return fPopupMenu && fPopupMenu->IsShortCut(msg); }

void InitializeMenus() {
  RegisterComponentClass<TMainMenu>();
  RegisterComponentClass<TPopupMenu>();
  RegisterComponentClass<TMenuItem>();
  RegisterComponentClass<TActionList>();
  RegisterComponentClass<TAction>();
}

// An open popup is closed before the window that receives its commands goes away.
void FinalizeMenus() {
  CloseActivePopupMenu();
  FreePopupList();
  for (TClass c : {TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass(),
                   TActionList::StaticClass(), TAction::StaticClass()})
    UnregisterComponentFactory(c);
}
