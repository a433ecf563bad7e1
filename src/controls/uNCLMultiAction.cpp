/*
 * Runs one entry out of an action's item list and mirrors that list as sub-items of a menu item.
 * An edit to the list goes through NotifyLinks to the bound links; the hidden control's
 * ActionChange then copies the items, and its own list's change event rebuilds the menu. A click
 * comes back the other way: the sub-item's Tag gives the index, ItemClick picks the route, and
 * ExecuteItem offers the action to the action list and the application before its own handlers. A
 * popup menu joins in through a holder that fills the action's items from the menu's leaves and
 * clicks the matching leaf on execution.
 */
#include "controls/uNCLMultiAction.h"

#include <algorithm>

#include "controls/iNCLFunc.h"
#include "controls/uNCLPopupMenu.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(ENCLMultiActionError)
PM_CLASS_IMPL(TNCLShortCutList)
PM_CLASS_IMPL(TNCLCustMultiAction)
PM_CLASS_IMPL(TNCLMultiAction)
PM_CLASS_IMPL(TMenuItemAction)
PM_CLASS_IMPL(TNCLMultiMenuActionLink)
PM_CLASS_IMPL(TNCLMultiMenuControl)
PM_CLASS_IMPL(TNCLPopupMenuActionEventHolder)

const Char* const rsChoiceNotSupported = u"Choice is not a supported method in class TNCLMultiMenuControl.";

namespace {
// The first line of a hint (line breaks at its start skipped).
String FirstLine(const String& AHint) {
  // "\r\nSave\r\nAll files" gives "Save"; a hint of nothing but line breaks gives an empty string.
  size_t start = AHint.find_first_not_of(u"\r\n");
  if (start == String::npos) return String();
  size_t end = AHint.find_first_of(u"\r\n", start);
  return AHint.substr(start, end == String::npos ? String::npos : end - start);
}

// The parts of a text between any of the delimiter's characters; no empty parts.
std::vector<String> SplitAtAny(const String& AText, const String& ADelimiters) {
  // Each character of ADelimiters separates on its own, and a run of them counts as one break:
  // "\File\\Open" split at "\" gives "File" and "Open". A text of delimiters alone gives an empty
  // vector, which callers must allow for.
  std::vector<String> parts;
  size_t pos = 0;
  while (pos < AText.size()) {
    size_t start = AText.find_first_not_of(ADelimiters, pos);
    if (start == String::npos) break;
    size_t end = AText.find_first_of(ADelimiters, start);
    parts.push_back(AText.substr(start, end == String::npos ? String::npos : end - start));
    pos = end == String::npos ? AText.size() : end;
  }
  return parts;
}

// Works on its own copy, so the list entry keeps its marks for the menu: "&Open" is returned as
// "Open".
String MultiItemText(String s) {
  std::erase(s, u'&');
  return s;
}

// The multi-action's own menu item: a change of its action keeps the click the hidden control
// gave it.
class TNCLMultiMenuItem : public TMenuItem {
 public:
  using TMenuItem::TMenuItem;

 protected:
  // The inherited change may replace OnClick with the action's OnExecute, which for a
  // TMenuItemAction does nothing. Saving and restoring it keeps the click that ItemsChanged
  // assigned.
  void ActionChange(TObject* sender, bool checkDefaults) override {
    TNotifyEvent click = OnClick;
    TMenuItem::ActionChange(sender, checkDefaults);
    OnClick = click;
  }
};

// The item of the tree that is AObject, compared by address only (AObject may be gone).
TMenuItem* FindInMenuTree(TMenuItem* AParent, const TObject* AObject) {
  // Depth first, each child before its own sub-items. AObject is not dereferenced, so a stale
  // pointer can be passed; the result comes from the tree itself.
  for (Integer i = 0; i < AParent->Count(); ++i) {
    TMenuItem* child = AParent->Items(i);
    if (static_cast<const TObject*>(child) == AObject) return child;
    if (TMenuItem* deeper = FindInMenuTree(child, AObject)) return deeper;
  }
  return nullptr;
}
}  // namespace

// --- TNCLShortCutList ---

TShortCut TNCLShortCutList::GetShortCuts(Integer Index) const {
  // Undoes the packing of InsertItem: the object slot holds a number, not an object, and must not
  // be dereferenced or freed.
  return static_cast<TShortCut>(reinterpret_cast<NativeUInt>(Objects(Index)));
}

void TNCLShortCutList::InsertItem(Integer index, const String& s, TObject* obj) {
  // The shortcut is parsed once here and stored in the object slot; an object passed in by the
  // caller is dropped.
  TShortCut sc = s.empty() ? scNone : TextToShortCut(s);
  inherited::InsertItem(index, s, reinterpret_cast<TObject*>(static_cast<NativeUInt>(sc)));
}

// --- TNCLCustMultiAction ---

TNCLCustMultiAction::TNCLCustMultiAction(TComponent* AOwner)
    : TNCLAction(AOwner), fItems(New<TStringList>()), fExtendedShortCuts(New<TNCLShortCutList>()) {
  // An action of this kind may have only OnExecuteItem set, so a missing OnExecute must not
  // disable it.
  DisableIfNoHandler = false;
  fItems->OnChange = TNotifyEvent(this, &TNCLCustMultiAction::ItemsChange);
}

TNCLCustMultiAction::~TNCLCustMultiAction() {
  // Unhooked before the list is freed, so that no change event can reach an action that is half
  // destroyed.
  fItems->OnChange = nullptr;
  FreeObj(fItems);
  FreeObj(fExtendedShortCuts);
}

void TNCLCustMultiAction::ItemsChange(TObject* Sender) { NotifyLinks(); }

void TNCLCustMultiAction::NotifyLinks() {
  // A copy: a client may unbind itself while it hears the change.
  std::vector<TBasicActionLink*> links = Clients();
  // Membership is checked again before each call, because an earlier client's reaction may have
  // unbound a later link; the copied pointer could then be dangling.
  for (TBasicActionLink* link : links)
    if (std::find(Clients().begin(), Clients().end(), link) != Clients().end() && link->OnChange) link->OnChange(this);
}

// The control is not owned here. The free notification lets Notification clear the pointer when
// the control goes first, and the old control is released from it before the new one is taken.
void TNCLCustMultiAction::SetControl(TNCLMultiMenuControl* Value) {
  if (fControl == Value) return;
  if (fControl) fControl->RemoveFreeNotification(this);
  fControl = Value;
  if (fControl) fControl->FreeNotification(this);
}

void TNCLCustMultiAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fControl) fControl = nullptr;
}

// Example: hint "Save", a default action without shortcut, shortcuts shown in hints, first item
// "&Draft": "Save" becomes "Save (Enter)" and then "Save (Enter) - Draft". An empty first line
// stays empty, and a forced menu leaves the item part out.
String TNCLCustMultiAction::GetControlHint() {
  String hint = FirstLine(Hint());
  if (Application() && Application()->HintShortCuts && !hint.empty() && ShortCut() == scNone && Default())
    hint = Format(u"%s (%s)", {hint, ShortCutToText(TextToShortCut(u"Enter"))});
  if (!hint.empty() && fItems->Count() > 0 && !fItems->Strings(0).empty() && !fForcedMenu)
    hint = Format(u"%s - %s", {hint, MultiItemText(fItems->Strings(0))});
  return hint;
}

// Override point for a control with its own Choice; the base control's Choice raises an error.
TNCLMultiMenuControl* TNCLCustMultiAction::CreateMultiMenuControl(TComponent* AOwner) {
  return New<TNCLMultiMenuControl>(AOwner);
}

// The order matters. The item gets its own action first, so that the control's ActionChange can
// find it and pass on caption and state. OnClick is set after SetAction, because ActionChange may
// put the action's OnExecuteItem there. The control is owned by the item and recognises it through
// that ownership, so both go together.
TMenuItem* TNCLCustMultiAction::CreateMenuItem() {
  TMenuItem* item = New<TNCLMultiMenuItem>(this);
  item->SetAction(New<TMenuItemAction>(item));
  TNCLMultiMenuControl* control = CreateMultiMenuControl(item);
  control->SetBounds(-1, -1, 0, 0);
  SetControl(control);
  control->SetAction(this);
  control->OnClick = TComboButtonOnClickEvent(this, &TNCLCustMultiAction::StandardMultiClickEvent);
  return item;
}

// StandardClickEvent has no index parameter and may run later, so the index waits in fDelayedIndex
// until ExecuteItem is called.
void TNCLCustMultiAction::StandardMultiClickEvent(TObject* Sender, Integer Index) {
  fDelayedIndex = Index;
  StandardClickEvent(Sender);
}

// When DelayEventFor takes the event, this call ends without running anything; the deferred call
// comes back to this override and goes on. The scope exit is set up after that return, so a mere
// deferral does not stop the delayed event, while an exception from a handler still does.
void TNCLCustMultiAction::StandardClickEvent(TObject* Sender) {
  if (DelayEventFor(TNotifyEvent(static_cast<TNCLCustAction*>(this), &TNCLCustAction::StandardClickEvent), Sender,
                    this))
    return;
  TScopeExit atEnd([&] { StopDelayedEvent(this); });
  // A click from the tool control itself means item 0; without the reset, the index of an earlier
  // menu click would be run again.
  if (ToolControl() && ToolControl() == Sender) fDelayedIndex = 0;
  ExecuteItem(fDelayedIndex, false);
}

// The index is stored before any handler runs, so an OnExecute handler, which receives no index,
// can read ExecuteItem_Index. The scope exit keeps BeginExecute and EndExecute paired when a
// handler throws. In the checked route, a true result from the action list or the application ends
// the chain, hence the empty branches.
void TNCLCustMultiAction::ExecuteItem(Integer AIndex, bool AWithoutActionListCheck) {
  TActionExecuteDeep::BeginExecute();
  TScopeExit atEnd([&] { TActionExecuteDeep::EndExecute(); });
  fExecuteItem_Index = AIndex;
  if (AWithoutActionListCheck) {
    if (OnExecuteItem) OnExecuteItem(this, AIndex);
    else if (OnExecute) OnExecute(this);
  } else if (ActionList() && ActionList()->ExecuteAction(this)) {
  } else if (Application() && Application()->ExecuteAction(this)) {
  } else if (OnExecuteItem) {
    OnExecuteItem(this, AIndex);
  } else if (OnExecute) {
    OnExecute(this);
  } else if (Application()) {
    Application()->DispatchAction(CM_ACTIONEXECUTE, this);
  }
}

// The fallback passes true, so it goes straight to the handlers without asking the action list or
// the application. It reports true even when neither handler is assigned.
bool TNCLCustMultiAction::Execute() {
  if (inherited::Execute()) return true;
  if (!Enabled()) return false;
  ExecuteItem(0, true);
  return true;
}

bool TNCLCustMultiAction::HandleExtendedShortCuts(TShortCut AShortCut, TShiftState AShiftState) {
  if (inherited::HandleExtendedShortCuts(AShortCut, AShiftState)) return true;
  if (!Enabled()) return false;
  // The position of a shortcut is the index of the item it runs; among duplicates the first wins.
  // Entries without a shortcut are skipped, so an AShortCut of scNone matches none of them.
  for (Integer i = 0; i < fExtendedShortCuts->Count(); ++i)
    if (fExtendedShortCuts->GetShortCuts(i) != scNone && fExtendedShortCuts->GetShortCuts(i) == AShortCut) {
      ExecuteItem(i, false);
      return true;
    }
  return false;
}

// The control keeps its own copy of the shortcut, and ActionChange refreshes that copy only while
// it is scNone, so it is set directly here. This must come before ItemsChanged, which reads it to
// build the sub-items.
void TNCLCustMultiAction::EnabledChanged() {
  if (!ClearShortCutWhenDisable() || !fControl) return;
  fControl->SetShortCut(ShortCut());
  fControl->ItemsChanged();
  NotifyLinks();
}

// The holder is owned by the action and goes with it. Its action is set before its menu, because
// SetMenu fills the items at once and RefillItems does nothing without an action. The hint comes
// from the menu's first top-level item, and OnPopup is copied once: a later change of the menu's
// handler is not followed.
TNCLCustMultiAction* TNCLCustMultiAction::CreatePopupMenuAction(TComponent* AOwner, const String& ACaption,
                                                               TNCLPopupMenu* AMenu) {
  auto* action = New<TNCLCustMultiAction>(AOwner);
  action->SetCaption(ACaption);
  if (AMenu && AMenu->Items()->Count() > 0) action->SetHint(AMenu->Items()->Items(0)->Hint());
  auto* holder = New<TNCLPopupMenuActionEventHolder>(action);
  holder->SetAction(action);
  holder->SetMenu(AMenu);
  action->OnPrepare = TNCLPrepareActionEvent(holder, &TNCLPopupMenuActionEventHolder::Prepare);
  action->OnExecuteItem = TComboButtonOnClickEvent(holder, &TNCLPopupMenuActionEventHolder::ExecuteItem);
  if (AMenu) action->OnPopup = AMenu->OnPopup;
  return action;
}

// --- TMenuItemAction ---

TMenuItemAction::TMenuItemAction(TComponent* AOwner) : TAction(AOwner) {
  OnExecute = TNotifyEvent(this, &TMenuItemAction::DoNothing);
}

// --- TNCLMultiMenuActionLink ---

namespace {
// Null for a client of another class or a menu item without a TMenuItemAction; the link's setters
// then do just their inherited part.
TMenuItemAction* MenuActionOf(TControl* AClient) {
  auto* control = dynamic_cast<TNCLMultiMenuControl*>(AClient);
  return control ? control->MenuItemAction() : nullptr;
}
}  // namespace

void TNCLMultiMenuActionLink::SetCaption(const String& value) {
  inherited::SetCaption(value);
  if (TMenuItemAction* a = MenuActionOf(fClient)) a->SetCaption(value);
}

void TNCLMultiMenuActionLink::SetEnabled(bool value) {
  inherited::SetEnabled(value);
  if (TMenuItemAction* a = MenuActionOf(fClient)) a->SetEnabled(value);
}

void TNCLMultiMenuActionLink::SetHint(const String& value) {
  inherited::SetHint(value);
  if (TMenuItemAction* a = MenuActionOf(fClient)) a->SetHint(value);
}

void TNCLMultiMenuActionLink::SetVisible(bool value) {
  inherited::SetVisible(value);
  if (TMenuItemAction* a = MenuActionOf(fClient)) a->SetVisible(value);
}

// --- TNCLMultiMenuControl ---

TNCLMultiMenuControl::TNCLMultiMenuControl(TComponent* AOwner) : TControl(AOwner), fItems(New<TStringList>()) {
  // The owner doubles as the menu item to fill. With any other owner fMenuItem stays null and
  // ItemsChanged returns at once.
  fMenuItem = dynamic_cast<TMenuItem*>(AOwner);
  if (fMenuItem) fMenuItem->FreeNotification(this);
  fItems->OnChange = TNotifyEvent(this, &TNCLMultiMenuControl::ItemsChange);
  SetVisible(false);
}

TNCLMultiMenuControl::~TNCLMultiMenuControl() {
  fItems->OnChange = nullptr;
  FreeObj(fItems);
}

void TNCLMultiMenuControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fMenuItem) fMenuItem = nullptr;
}

// Makes the control's link the one that also forwards later changes to the menu item's action.
TClass TNCLMultiMenuControl::GetActionLinkClass() { return TNCLMultiMenuActionLink::StaticClass(); }

TNCLCustMultiAction* TNCLMultiMenuControl::MultiAction() const { return dynamic_cast<TNCLCustMultiAction*>(Action()); }

TMenuItemAction* TNCLMultiMenuControl::MenuItemAction() const {
  return fMenuItem ? dynamic_cast<TMenuItemAction*>(fMenuItem->Action()) : nullptr;
}

// The inherited part brings the action's values into this control, from where they are copied to
// the menu item's action. With CheckDefaults, a checked state or help context already set on the
// menu item is kept. An image index or shortcut already present is kept in either case.
void TNCLMultiMenuControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  inherited::ActionChange(Sender, CheckDefaults);
  if (TMenuItemAction* a = MenuItemAction()) {
    a->SetCaption(Caption());
    a->SetEnabled(Enabled());
    a->SetHint(Hint());
    a->SetVisible(Visible());
  }
  if (auto* action = dynamic_cast<TCustomAction*>(Sender)) {
    if (fMenuItem) {
      if (!CheckDefaults || !fMenuItem->Checked()) fMenuItem->SetChecked(action->Checked());
      if (!CheckDefaults || fMenuItem->HelpContext() == 0) fMenuItem->SetHelpContext(action->HelpContext());
      if (fMenuItem->ImageIndex() < 0) fMenuItem->SetImageIndex(action->ImageIndex());
    }
    if (fShortCut == scNone) fShortCut = action->ShortCut();
  }
  if (auto* multi = dynamic_cast<TNCLCustMultiAction*>(Sender)) {
    // Assigning the list fires ItemsChange and rebuilds the sub-items, so it has to follow the
    // caption and shortcut steps above, whose results the rebuild uses.
    fItems->Assign(multi->Items());
    if (!CheckDefaults || !OnClick) OnClick = multi->OnExecuteItem;
  }
}

void TNCLMultiMenuControl::ItemsChanged() {
  if (!fMenuItem) return;
  TShortCut sc = fShortCut;
  fMenuItem->Clear();
  TNotifyEvent click(this, &TNCLMultiMenuControl::ItemClick);
  // A single entry needs no sub-menu: the menu item itself takes the click and the shortcut.
  if (fItems->Count() == 1) {
    fMenuItem->OnClick = click;
    fMenuItem->SetShortCut(sc);
    fMenuItem->SetTag(0);
    return;
  }
  // With sub-items the parent is just an opener; its shortcut moves to the first entry or its
  // hidden twin.
  fMenuItem->OnClick = nullptr;
  fMenuItem->SetShortCut(scNone);
  TNCLCustMultiAction* multi = MultiAction();
  bool ctrlNumbers = multi && multi->ShortCutCtrlNumber();
  String delimiter = multi ? multi->SubItemsDelimiter() : String();
  // Called after the regular shortcut is assigned, so a non-empty extended entry at the item's
  // index replaces it; an empty or absent one leaves it alone.
  auto applyExtended = [&](TMenuItem* item) {
    PM_ASSERT(item && ActionLink() && ActionLink()->Action());
    TNCLShortCutList* extended = multi ? multi->ExtendedShortCuts() : nullptr;
    Integer tag = static_cast<Integer>(item->Tag());
    if (extended && tag >= 0 && tag < extended->Count() && !extended->Strings(tag).empty())
      item->SetShortCut(extended->GetShortCuts(tag));
  };
  TMenuItem* twin = nullptr;
  for (Integer i = 0; i < fItems->Count(); ++i) {
    TMenuItem* parent = fMenuItem;
    String caption = fItems->Strings(i);
    // With the delimiter "\", the entries "File\Open" and "File\Close" share one "File" sub-menu,
    // since Find returns the one made for the first entry. An entry made up of delimiters only
    // keeps its whole text as caption.
    if (!delimiter.empty()) {
      std::vector<String> parts = SplitAtAny(caption, delimiter);
      if (!parts.empty()) {
        for (size_t p = 0; p + 1 < parts.size(); ++p) {
          TMenuItem* sub = parent->Find(parts[p]);
          if (!sub) {
            sub = New<TMenuItem>(fMenuItem);
            sub->SetCaption(parts[p]);
            parent->Add(sub);
          }
          parent = sub;
        }
        caption = parts.back();
      }
    }
    auto* item = New<TMenuItem>(fMenuItem);
    item->SetCaption(caption);
    // Tag holds the list index whatever the sub-menu depth; ItemClick relies on it.
    item->SetTag(i);
    item->OnClick = click;
    // An item holds one shortcut, so numbering needs a twin for the first entry. With Ctrl+S as
    // the main shortcut, the first two entries get Ctrl+1 and Ctrl+2, and the invisible twin keeps
    // Ctrl+S with index 0. Without a main shortcut no numbers are given.
    if (ctrlNumbers) {
      if (i == 0) {
        twin = New<TMenuItem>(fMenuItem);
        twin->SetCaption(caption);
        twin->SetTag(0);
        twin->OnClick = click;
        twin->SetShortCut(sc);
        twin->SetVisible(false);
      }
      if (sc != scNone) item->SetShortCut(TextToShortCut(u"Ctrl+" + IntToStr(i + 1)));
    } else if (i == 0) {
      item->SetShortCut(sc);
    }
    applyExtended(item);
    parent->Add(item);
  }
  // Set after the loop on purpose: Enter serves just as the base for the choice entry's shortcut
  // and is not given to the first item.
  if (sc == scNone && multi && multi->Default()) sc = TextToShortCut(u"Enter");
  if (sc != scNone && (!multi || multi->EnableShiftModify())) {
    auto* line = New<TMenuItem>(fMenuItem);
    line->SetCaption(u"-");
    fMenuItem->Add(line);
    auto* choice = New<TMenuItem>(fMenuItem);
    choice->SetCaption(fMenuItem->Caption() + u"...");
    choice->OnClick = click;
    // An index outside the list, which leads ItemClick to Choice.
    choice->SetTag(-1);
    // The main shortcut plus Shift: Ctrl+S gives Shift+Ctrl+S. If Shift is already part of it, the
    // combination would equal the main shortcut, so the entry gets none.
    choice->SetShortCut((sc & scShift) ? scNone : TShortCut(sc | scShift));
    fMenuItem->Add(choice);
  }
  if (twin) fMenuItem->Add(twin);
}

void TNCLMultiMenuControl::ItemClick(TObject* Sender) {
  Integer index = Sender == fMenuItem ? 0 : static_cast<Integer>(static_cast<TComponent*>(Sender)->Tag());
  if (index < 0 || index >= fItems->Count()) return Choice();
  TNCLCustMultiAction* multi = MultiAction();
  // A handler of its own, such as the StandardMultiClickEvent set by CreateMenuItem, is called
  // directly. If OnClick is merely the copy of OnExecuteItem, the click goes through ExecuteItem,
  // so that the action list and the application are asked first; at design time the handler is
  // called instead.
  if (OnClick && multi && !(OnClick == multi->OnExecuteItem)) OnClick(Sender, index);
  else if (!(ComponentState() & csDesigning) && multi) multi->ExecuteItem(index, false);
  else if (OnClick) OnClick(Sender, index);
}

void TNCLMultiMenuControl::Choice() { throw ENCLMultiActionError(rsChoiceNotSupported); }

// --- TNCLPopupMenuActionEventHolder ---

void TNCLPopupMenuActionEventHolder::BeforeDestruction() {
  // Detaches while the holder is still whole, so the action keeps no handler that points at it.
  SetMenu(nullptr);
  SetAction(nullptr);
  inherited::BeforeDestruction();
}

void TNCLPopupMenuActionEventHolder::SetAction(TNCLCustMultiAction* Value) {
  if (fAction == Value) return;
  if (fAction) {
    // Handlers are removed only if they are still this holder's; one assigned by someone else in
    // the meantime stays.
    if (fAction->OnPrepare == TNCLPrepareActionEvent(this, &TNCLPopupMenuActionEventHolder::Prepare))
      fAction->OnPrepare = nullptr;
    if (fAction->OnExecuteItem == TComboButtonOnClickEvent(this, &TNCLPopupMenuActionEventHolder::ExecuteItem))
      fAction->OnExecuteItem = nullptr;
    fAction->RemoveFreeNotification(this);
  }
  fAction = Value;
  if (fAction) fAction->FreeNotification(this);
}

void TNCLPopupMenuActionEventHolder::SetMenu(TNCLPopupMenu* Value) {
  if (fMenu == Value) return;
  if (fMenu) fMenu->RemoveFreeNotification(this);
  fMenu = Value;
  // A new menu fills the items at once. A null menu leaves the old entries in place, but Prepare
  // then reports inactive and ExecuteItem returns early.
  if (fMenu) {
    fMenu->FreeNotification(this);
    RefillItems();
  }
}

void TNCLPopupMenuActionEventHolder::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The pointers are just dropped; the component is already being destroyed, so its handlers are
  // not touched.
  if (AComponent == fMenu) fMenu = nullptr;
  if (AComponent == fAction) fAction = nullptr;
}

// Each entry's object is the menu item it came from, not owned by the list, and ExecuteItem uses
// it to find the item again. A top-level "Recent" holding "A" and "B" yields "Recent\A" and
// "Recent\B".
void TNCLPopupMenuActionEventHolder::RefillItems() {
  if (!fAction || !fMenu) return;
  TStringList* items = fAction->Items();
  TUpdateBracket updating(items);
  items->Clear();
  // A std::function, because the lambda has to call itself by name for nested sub-menus.
  std::function<void(TMenuItem*, const String&)> addLeaves = [&](TMenuItem* parent, const String& path) {
    for (Integer i = 0; i < parent->Count(); ++i) {
      TMenuItem* child = parent->Items(i);
      String text = path.empty() ? child->Caption() : path + u"\\" + child->Caption();
      if (child->Count() > 0) addLeaves(child, text);
      else items->AddObject(text, child);
    }
  };
  TMenuItem* root = fMenu->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* top = root->Items(i);
    if (top->Count() == 0) {
      items->AddObject(top->Caption(), top);
    } else {
      // The paths are joined with the same character the action splits at, so the hidden control
      // can rebuild the sub-menus from the flat list.
      fAction->SetSubItemsDelimiter(u"\\");
      addLeaves(top, top->Caption());
    }
  }
}

// Refilling on each call picks up changes made to the menu since the last one.
void TNCLPopupMenuActionEventHolder::Prepare(TObject* Sender, TContainedAction* Action, bool& Active) {
  Active = fMenu != nullptr;
  RefillItems();
}

void TNCLPopupMenuActionEventHolder::ExecuteItem(TObject* Sender, Integer Index) {
  if (!fAction || !fMenu || Index < 0 || Index >= fAction->Items()->Count()) return;
  // The menu may have changed since the items were filled: only an item it still holds is
  // clicked.
  TMenuItem* item = FindInMenuTree(fMenu->Items(), fAction->Items()->Objects(Index));
  // Click runs the menu item's own handler; a vanished or disabled item is passed over silently.
  if (item && item->Enabled()) item->Click();
}

void InitializeNCLMultiAction() {
  using M = TNCLCustMultiAction;
  RegisterPublishedProperties(
      M::StaticClass(),
      {PublishedProperty<M>(u"ShortCutCtrlNumber", &M::ShortCutCtrlNumber, &M::SetShortCutCtrlNumber),
       PublishedProperty<M>(u"SubItemsDelimiter", &M::SubItemsDelimiter, &M::SetSubItemsDelimiter),
       PublishedProperty<M>(u"ForcedMenu", &M::ForcedMenu, &M::SetForcedMenu),
       PublishedProperty<M>(u"EnableShiftModify", &M::EnableShiftModify, &M::SetEnableShiftModify)});
  RegisterPublishedProperties(TNCLMultiAction::StaticClass(), {});
}

void FinalizeNCLMultiAction() {
  // The derived class is unregistered before its base, the reverse of the registration order.
  for (TClass c : {TNCLMultiAction::StaticClass(), TNCLCustMultiAction::StaticClass()})
    UnregisterPublishedProperties(c);
}
