/*
 * Builds buttons, check boxes, separators and menu items from the actions of an action list and
 * rebuilds them when the list, the box or the menu is replaced. Each of those setters frees what
 * depends on the old object and ends in RefreshActions, which clears the rest and walks the list,
 * asking virtual methods what to make for an action. Made objects are listed and watched through
 * free notifications, so Notification can drop a pointer whichever side dies first. Tool controls
 * are bound to actions, not made here, so they are unbound instead of freed. The descendant in the
 * second half picks the control classes and widens the box to fit.
 */
#include "editors/uNCLActionListController.h"

#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "controls/uNCLMultiAction.h"
#include "editors/uNCLCheckBox.h"
#include "editors/uNCLCustComboButton.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustActionListController)
PM_CLASS_IMPL(TNCLActionListController)

namespace {
// The hint's first line; line breaks before it are skipped.
String FirstHintLine(const String& AHint) {
  // For "\r\nOpen\r\nOpens a file" the start is 2 and the end 6, which gives "Open". A hint of
  // line breaks alone gives an empty string.
  const size_t start = AHint.find_first_not_of(u"\r\n");
  if (start == String::npos) return String();
  const size_t end = AHint.find_first_of(u"\r\n", start);
  return AHint.substr(start, end == String::npos ? String::npos : end - start);
}

// Frees what a list holds, last first, without hearing of it.
template <class T>
void FreeWatched(std::vector<T*>& AList, TComponent* AWatcher) {
  // The pointer leaves the list before its object is freed, so a notification raised by the
  // destruction finds nothing to erase. The end is read anew on each turn because destroying one
  // item may free others still listed, which Notification then drops.
  while (!AList.empty()) {
    T* item = AList.back();
    AList.pop_back();
    item->RemoveFreeNotification(AWatcher);
    FreeObj(item);
  }
}

// Creates a component from a run-time class and checks its type. On a mismatch the new object is
// freed before the exception leaves, so an unsuitable class returned by a descendant gives an
// error and no stray control.
template <class T>
T* MakeControl(TClass cls, TComponent* AOwner) {
  TComponent* made = CreateComponent(cls, AOwner);
  if (auto* typed = dynamic_cast<T*>(made)) return typed;
  FreeObj(made);
  throw EInvalidCast(u"Invalid class typecast");
}
}  // namespace

// --- TNCLCustActionListController ---

TNCLCustActionListController::TNCLCustActionListController(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying comes first so that csDestroying is set while ClearControls runs. ClearControls then
// stops watching the tool controls but leaves their action and enabled state alone.
void TNCLCustActionListController::BeforeDestruction() {
  if (!(ComponentState() & csDestroying)) Destroying();
  ClearControls();
  inherited::BeforeDestruction();
}

void TNCLCustActionListController::SetActionList(TActionList* Value) {
  if (fActionList == Value) return;
  if (fActionList) fActionList->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  // Has to run while fActionList still points at the old list, because ClearControls calls Clean
  // on that list's actions.
  ClearControls();
  fActionList = Value;
  RefreshActions();
}

void TNCLCustActionListController::SetControlBox(TNCLControlBox* Value) {
  if (fControlBox == Value) return;
  if (fControlBox) fControlBox->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  FreeControls();
  fControlBox = Value;
  // The distance is read here and in MakeKeepApartBox, so set ControlsDistance before assigning
  // the box; the setter alone does not reach a box already assigned.
  if (fControlBox) fControlBox->SetLayoutDistance(fControlsDistance);
  RefreshActions();
}

void TNCLCustActionListController::SetMenuItem(TMenuItem* Value) {
  if (fMenuItem == Value) return;
  if (fMenuItem) fMenuItem->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  FreeMenuItems();
  fMenuItem = Value;
  RefreshActions();
}

void TNCLCustActionListController::SetHiddenControlBox(bool Value) {
  if (fHiddenControlBox == Value) return;
  fHiddenControlBox = Value;
  if (!fControlBox) return;
  if (Value) {
    // Saved before the width becomes 0, so a box 180 wide returns to 180. ActionControlCreated
    // leaves the width alone while the box is hidden, so a rebuild does not open it again.
    fHiddenControlBoxWidth = fControlBox->Width();
    fControlBox->SetWidth(0);
  } else {
    fControlBox->SetWidth(fHiddenControlBoxWidth);
  }
}

// The dying component is erased from the lists before the setters below run, because they free
// what is listed and would otherwise free it a second time. Going through the setters also
// rebuilds from what remains: losing the menu leaves the box to be filled again.
void TNCLCustActionListController::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A made control or menu item freed with its action, its box or its menu.
  std::erase(fControls, AComponent);
  std::erase(fMenuItems, AComponent);
  std::erase(fToolControls, AComponent);
  if (AComponent == fKeepApartBox) fKeepApartBox = nullptr;
  // While the controller goes as well (its owner frees everything) there is nothing to rebuild.
  const bool rebuild = !(ComponentState() & csDestroying);
  if (AComponent == fControlBox) {
    fKeepApartBox = nullptr;  // it goes with the box
    if (rebuild) SetControlBox(nullptr);
    else fControlBox = nullptr;
  } else if (AComponent == fActionList) {
    if (rebuild) SetActionList(nullptr);
    else fActionList = nullptr;
  } else if (AComponent == fMenuItem) {
    if (rebuild) SetMenuItem(nullptr);
    else fMenuItem = nullptr;
  }
}

void TNCLCustActionListController::FreeControls() { FreeWatched(fControls, this); }

void TNCLCustActionListController::FreeMenuItems() { FreeWatched(fMenuItems, this); }

void TNCLCustActionListController::ClearControls() {
  if (fActionList)
    for (Integer i = 0; i < fActionList->Count(); ++i)
      if (auto* a = dynamic_cast<TNCLCustAction*>(fActionList->Actions(i))) a->Clean();
  FreeControls();
  FreeMenuItems();
  std::vector<TControl*> tools;
  // The member list is already empty while the tools are unbound, so a notification in the
  // meantime changes nothing that the loop walks.
  tools.swap(fToolControls);
  for (TControl* tool : tools) {
    tool->RemoveFreeNotification(this);
    if (ComponentState() & csDestroying) continue;
    // The tool control lives on without its action. It keeps no handler pointing at an action that
    // may be about to go, and is disabled because a click would do nothing.
    tool->SetAction(nullptr);
    tool->OnClick = nullptr;
    tool->SetEnabled(false);
  }
  // Comes after FreeControls, when the controls this box held are gone. The pointer is cleared
  // before the free, so nothing called by the destruction can meet a half-destroyed box.
  if (TNCLCustControlBox* box = fKeepApartBox) {
    fKeepApartBox = nullptr;
    box->RemoveFreeNotification(this);
    FreeObj(box);
  }
}

// In a vertical box 300 high the control gets Top 300, behind what already lies inside; with
// ldVerticalBottom it gets 0. Only the coordinate along the box's direction is set.
void TNCLCustActionListController::PlaceControl(TNCLCustControlBox* ABox, TControl* AControl) {
  switch (ABox->LayoutDirection()) {
    case TNCLCustControlBox::ldVertical: AControl->SetTop(ABox->Height()); break;
    case TNCLCustControlBox::ldHorizontal: AControl->SetLeft(ABox->Width()); break;
    case TNCLCustControlBox::ldVerticalBottom: AControl->SetTop(0); break;
    case TNCLCustControlBox::ldHorizontalRight: AControl->SetLeft(0); break;
  }
}

bool TNCLCustActionListController::PrepareAction(TContainedAction* Action) {
  bool active = true;
  if (OnPrepare) OnPrepare(this, Action, active);
  return active;
}

void TNCLCustActionListController::RefreshActions() {
  // OnPrepare handlers and the setters called by Notification may ask for a refresh in the middle
  // of the loop. Such a nested call is dropped, and the running loop goes on with the current
  // fields.
  if (fRefreshActionsIsRunning) return;
  fRefreshActionsIsRunning = true;
  TNCLControlBox* box = fControlBox;  // the one whose aligning was stopped
  if (box) box->DisableAlign();
  auto finish = [&] {
    // A handler may have replaced or freed the box meanwhile, so the remembered pointer is used
    // only while it is still the assigned one.
    if (box && box == fControlBox) box->EnableAlign();
    fRefreshActionsIsRunning = false;
  };
  // Also runs when a handler throws. Otherwise the flag would stay set and block later refreshes,
  // and the box would stay unaligned.
  TScopeExit atEnd([&] { finish(); });
  ClearControls();
  if (fActionList) {
    if (fMenuItem) fMenuItem->SetSubMenuImages(fActionList->Images());
    fActiveShortCut.clear();
    std::vector<TMenuItem*> keptApart;
    // The list may change under an action's handlers: walk it by index, checked each time.
    for (Integer i = 0; fActionList && i < fActionList->Count(); ++i) {
      TContainedAction* action = fActionList->Actions(i);
      // A refused action gets no control, menu item or tool binding, and takes no part in the
      // sharing of shortcuts.
      if (!PrepareAction(action)) continue;
      if (auto* a = dynamic_cast<TNCLCustAction*>(action)) ShareShortCut(a);
      if (fControlBox) AddControl(action);
      if (fMenuItem) AddMenuItem(action, keptApart);
      BindToolControl(action);
    }
    // The VCL limits a tab order to the number of siblings, so this large value puts the box
    // behind the others when tabbing.
    if (fKeepApartBox) fKeepApartBox->SetTabOrder(32767);
    // The items kept apart were added among the others, in list order. Once the line is in, each
    // is moved to the last index in turn, which keeps their order: A, B, C, D with B and D kept
    // apart becomes A, C, line, B, D.
    if (fMenuItem && !keptApart.empty()) {
      auto* line = New<TMenuItem>(this);
      line->SetCaption(u"-");
      fMenuItem->Add(line);
      line->FreeNotification(this);
      fMenuItems.push_back(line);
      for (TMenuItem* item : keptApart)
        if (item->Parent() == fMenuItem) item->SetMenuIndex(fMenuItem->Count() - 1);
    }
  }
}

// Clearing the flag first undoes what an earlier rebuild set. With A, B and C on one shortcut, A
// stays the entry in the map: B marks itself and A, then C marks itself and A again, so all three
// end up marked.
void TNCLCustActionListController::ShareShortCut(TNCLCustAction* Action) {
  Action->SetClearShortCutWhenDisable(false);
  if (Action->ShortCut() == scNone) return;
  const String key = IntToStr(static_cast<Integer>(Action->ShortCut()));
  auto found = fActiveShortCut.find(key);
  if (found == fActiveShortCut.end()) {
    fActiveShortCut.emplace(key, Action);
  } else {
    // Whichever of them is disabled leaves the shortcut to the other.
    Action->SetClearShortCutWhenDisable(true);
    found->second->SetClearShortCutWhenDisable(true);
  }
}

// Made when the first action kept apart turns up, with direction and colours copied from the main
// box at that moment. It has no owner: ClearControls frees it, or the main box does as its parent.
void TNCLCustActionListController::MakeKeepApartBox() {
  auto* box = MakeControl<TNCLCustControlBox>(ControlBoxClass(), nullptr);
  fKeepApartBox = box;
  box->FreeNotification(this);
  box->SetCaption(String());
  box->SetParent(fControlBox);
  box->SetBevelOuter(bvNone);
  box->SetAutoSize(true);
  box->SetLayoutDirection(fControlBox->LayoutDirection());
  box->SetLayoutDistance(fControlsDistance);
  box->SetColor(fControlBox->Color());
  box->SetPanelColor(fControlBox->PanelColor());
  switch (fControlBox->LayoutDirection()) {
    case TNCLCustControlBox::ldVertical:
    case TNCLCustControlBox::ldVerticalBottom: box->SetAlign(alBottom); break;
    case TNCLCustControlBox::ldHorizontal:
    case TNCLCustControlBox::ldHorizontalRight: box->SetAlign(alRight); break;
  }
}

void TNCLCustActionListController::AddControl(TContainedAction* Action) {
  TControl* control = CreateActionControl(Action);
  if (!control) return;
  // Watched and listed before the name and the parent are set, so that if one of those throws, the
  // next ClearControls still frees the control.
  control->FreeNotification(this);
  fControls.push_back(control);
  // An action named Open gives a control COpen and a menu item MOpen, so the two names cannot
  // clash under one owner.
  control->SetName(u"C" + Action->Name());
  control->SetShowHint(true);
  auto* a = dynamic_cast<TNCLCustAction*>(Action);
  if (a && a->KeepApart()) {
    if (!fKeepApartBox) MakeKeepApartBox();
    PlaceControl(fKeepApartBox, control);
    control->SetParent(fKeepApartBox);
    ActionControlCreated(Action, control);
  }
  // CreateActionControl may already have given the control a parent. Unless its action is kept
  // apart, it then stays there and ActionControlCreated is not called.
  if (!control->Parent()) {
    PlaceControl(fControlBox, control);
    control->SetParent(fControlBox);
    ActionControlCreated(Action, control);
  }
}

void TNCLCustActionListController::AddMenuItem(TContainedAction* Action, std::vector<TMenuItem*>& AKeptApart) {
  TMenuItem* item = CreateActionMenuItem(Action);
  if (!item) return;
  item->FreeNotification(this);
  fMenuItems.push_back(item);
  item->SetName(u"M" + Action->Name());
  fMenuItem->Add(item);
  auto* a = dynamic_cast<TNCLCustAction*>(Action);
  // Noted here and moved by RefreshActions when all items are in, since the last index is not
  // known before.
  if (a && a->KeepApart()) AKeptApart.push_back(item);
  if (auto* multi = dynamic_cast<TNCLCustMultiAction*>(Action))
    if (TNCLMultiMenuControl* hidden = multi->Control()) {
      // In a window tree, so that the idle updates reach its action.
      if (fControlBox) hidden->SetParent(fControlBox->Parent());
      hidden->SetVisible(true);
    }
}

void TNCLCustActionListController::BindToolControl(TContainedAction* Action) {
  TControl* tool = GetActionToolControl(Action);
  if (!tool) return;
  // The property is found by name at run time, so a tool control of any class with a writable
  // Images property gets the list's images without sharing a base class.
  if (const TPropInfo* images = GetPropInfo(tool->ClassType(), u"Images"); images && images->SetOrd)
    SetOrdProp(tool, images,
               static_cast<Int64>(reinterpret_cast<NativeInt>(static_cast<TObject*>(fActionList->Images()))));
  // SetAction brings the action's hint and handler to the control, so shortening the hint and
  // replacing OnClick have to follow it.
  tool->SetAction(Action);
  tool->SetHint(FirstHintLine(tool->Hint()));
  if (auto* a = dynamic_cast<TNCLCustAction*>(Action))
    tool->OnClick = TNotifyEvent(a, &TNCLCustAction::StandardClickEvent);
  tool->FreeNotification(this);
  fToolControls.push_back(tool);
}

// --- TNCLActionListController ---

TClass TNCLActionListController::ControlBoxClass() { return TNCLControlBox::StaticClass(); }
// A descendant may return another class as long as it derives from TNCLCustButton; otherwise
// CreateActionControl throws. The next three methods are bound in the same way to
// TNCLCustCheckBox, TNCLCustPanel and TNCLCustComboButton.
TClass TNCLActionListController::ButtonClass() { return TNCLButton::StaticClass(); }
TClass TNCLActionListController::CheckBoxClass() { return TNCLCheckBox::StaticClass(); }
TClass TNCLActionListController::SeparatorClass() { return TNCLPanel::StaticClass(); }
TClass TNCLActionListController::ComboButtonClass() { return TNCLComboButton::StaticClass(); }

bool TNCLActionListController::PrepareAction(TContainedAction* Action) {
  auto* a = dynamic_cast<TNCLCustAction*>(Action);
  if (!a) return false;
  bool active = true;
  // Both handlers share one flag, so the action's own handler sees the controller's verdict and
  // can reverse it. The category is tested last, so the handlers run for "*" actions as well.
  if (OnPrepare) OnPrepare(this, Action, active);
  if (a->OnPrepare) a->OnPrepare(this, Action, active);
  return active || Action->Category() == u"*";
}

// The first matching action type decides. The action becomes the owner of its control, so the
// control dies with it and Notification drops it from the list.
TControl* TNCLActionListController::CreateActionControl(TContainedAction* Action) {
  auto* a = dynamic_cast<TNCLCustAction*>(Action);
  if (!a || !a->ShowControl()) return nullptr;
  // A percentage for ScaleBy: 100 leaves a button of 75 by 25 as it is, 200 makes it 150 by 50.
  const Integer scale = CFxDPIScaling::UnscaleByFontHeight(100);
  if (auto* multi = dynamic_cast<TNCLCustMultiAction*>(a)) {
    auto* b = MakeControl<TNCLCustComboButton>(ComboButtonClass(), a);
    b->SetDefault(multi->Default());
    b->SetCancel(multi->Cancel());
    b->SetAction(multi);
    b->SetHint(multi->GetControlHint());
    b->SetBounds(MarginWidth(), b->Top(), 75, ButtonHeight());
    b->ScaleBy(scale, 100);
    b->SetCaptionAlignment(taLeftJustify);
    b->OnClick = TComboButtonOnClickEvent(multi, &TNCLCustMultiAction::StandardMultiClickEvent);
    if (!multi->ShortCaption().empty()) b->SetCaption(multi->ShortCaption());
    b->OnPopup = multi->OnPopup;
    b->SetForcedMenu(multi->ForcedMenu());
    return b;
  }
  if (dynamic_cast<TNCLCustSeparatorAction*>(a)) {
    auto* p = MakeControl<TNCLCustPanel>(SeparatorClass(), a);
    p->SetBounds(MarginWidth(), p->Top(), 10, SeparatorHeight());
    // Without csSetCaption the panel does not show its name as a caption when AddControl names it.
    p->SetControlStyle(p->ControlStyle() & ~csSetCaption);
    p->SetCaption(String());
    p->SetBevelOuter(bvNone);
    p->SetPanelColor(TNCLCustPanel::pcTransparent);
    return p;
  }
  if (auto* check = dynamic_cast<TNCLCustCheckAction*>(a)) {
    auto* c = MakeControl<TNCLCustCheckBox>(CheckBoxClass(), a);
    // Copied while no action is linked yet, so that setting the state cannot run the action.
    c->SetChecked(check->Checked());
    c->SetAction(check);
    if (!check->ShortCaption().empty()) c->SetCaption(check->ShortCaption());
    return c;
  }
  if (auto* plain = dynamic_cast<TNCLAction*>(a)) {
    auto* b = MakeControl<TNCLCustButton>(ButtonClass(), a);
    b->SetAction(plain);
    b->SetBounds(MarginWidth(), b->Top(), 75, ButtonHeight());
    b->ScaleBy(scale, 100);
    b->SetDefault(plain->Default());
    b->SetCancel(plain->Cancel());
    b->OnClick = TNotifyEvent(static_cast<TNCLCustAction*>(plain), &TNCLCustAction::StandardClickEvent);
    b->SetCaptionAlignment(taLeftJustify);
    if (!plain->ShortCaption().empty()) b->SetCaption(plain->ShortCaption());
    return b;
  }
  return nullptr;
}

void TNCLActionListController::ActionControlCreated(TContainedAction* Action, TControl* Control) {
  if (HiddenControlBox() || !dynamic_cast<TNCLCustAction*>(Action) || !ControlBox()) return;
  Integer w = 0, h = 0;
  if (auto* button = dynamic_cast<TNCLCustButton*>(Control)) {
    w = button->GetOptimalWidth();
    // At the default DPI h stays 0 and the button keeps its height.
    h = CFxDPIScaling::IsDefaultDPI() ? 0 : CFxDPIScaling::ScaleValue(button->Height());
  } else if (auto* check = dynamic_cast<TNCLCustCheckBox*>(Control)) {
    w = check->GetOptimalWidth();
  }
  if (w > 0) {
    TNCLControlBox* box = ControlBox();
    // An optimal width of 120 with a border of 2 and a scaled distance of 8 needs 120 + 4 + 16 =
    // 140. A box 100 wide grows to 140 and one 160 wide stays, so the widest control decides.
    // Controls in the keep-apart box count too, as the main box is measured.
    w += 2 * box->BorderWidth() + 2 * CFxDPIScaling::ScaleValue(box->LayoutDistance());
    if (box->Width() < w) box->SetWidth(w);
  }
  if (h > 0) Control->SetHeight(h);
}

TMenuItem* TNCLActionListController::CreateActionMenuItem(TContainedAction* Action) {
  auto* a = dynamic_cast<TNCLCustAction*>(Action);
  return a && a->ShowMenuItem() ? a->CreateMenuItem() : nullptr;
}

TControl* TNCLActionListController::GetActionToolControl(TContainedAction* Action) {
  auto* a = dynamic_cast<TNCLCustAction*>(Action);
  return a ? a->ToolControl() : nullptr;
}

void InitializeNCLActionListController() {
  RegisterComponentClass<TNCLActionListController>();
  using C = TNCLCustActionListController;
  RegisterPublishedProperties(
      C::StaticClass(),
      {PublishedProperty<C>(u"ActionList", &C::ActionList, &C::SetActionList),
       PublishedProperty<C>(u"ControlBox", &C::ControlBox, &C::SetControlBox),
       PublishedProperty<C>(u"MenuItem", &C::MenuItem, &C::SetMenuItem),
       PublishedProperty<C>(u"HiddenControlBox", &C::HiddenControlBox, &C::SetHiddenControlBox),
       PublishedProperty<C>(u"ButtonHeight", &C::ButtonHeight, &C::SetButtonHeight),
       PublishedProperty<C>(u"SeparatorHeight", &C::SeparatorHeight, &C::SetSeparatorHeight),
       PublishedProperty<C>(u"MarginWidth", &C::MarginWidth, &C::SetMarginWidth),
       PublishedProperty<C>(u"ControlsDistance", &C::ControlsDistance, &C::SetControlsDistance),
       PublishedProperty<C>(u"OnPrepare", &C::GetOnPrepare, &C::SetOnPrepare)});
}

void FinalizeNCLActionListController() {
  // The properties were registered under the base class, the factory and the class under the
  // descendant, so each is removed from where it was put.
  UnregisterPublishedProperties(TNCLCustActionListController::StaticClass());
  UnregisterComponentFactory(TNCLActionListController::StaticClass());
  UnRegisterClass(TNCLActionListController::StaticClass());
}
