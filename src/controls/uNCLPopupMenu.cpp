/*
 * Shows an ordinary popup menu through a temporary copy of its items. TNCLCustPopupMenu::Popup
 * builds a popup object, LoadMenu copies one level of items into client items whose Tag points
 * back to the source, and the menu session calls the popup to measure, draw, arrange and place
 * them. Deeper levels are copied when they open. When the session ends, SessionEnded leads through
 * ExitMenu to the finalizer that frees the popup and its colour map, and the menu's own exit event
 * runs last. Menus created before a style is registered start without one.
 */
#include "controls/uNCLPopupMenu.h"

#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "controls/iPmImageListACe.h"
#include "controls/uPmImageListACe.h"
#include "runtime/iZOZStyle.h"
#include "sys/system/Format.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(EActionBarStyleError)
PM_CLASS_IMPL(EActionManagerError)
PM_CLASS_IMPL(TCustomActionBarColorMap)
PM_CLASS_IMPL(TActionBarStyle)
PM_CLASS_IMPL(TPlatformDefaultStyleActionBars)
PM_CLASS_IMPL(TActionManager)
PM_CLASS_IMPL(TMenuAction)
PM_CLASS_IMPL(TPmThemedMenuItem)
PM_CLASS_IMPL(TPmCorrectedPopupStyle)
PM_CLASS_IMPL(TNCLCustActionPopupMenuEx)
PM_CLASS_IMPL(TNCLAutoBreakPopupMenu)
PM_CLASS_IMPL(TNCLCustPopupMenu)
PM_CLASS_IMPL(TNCLPopupMenu)

const Char* const rsStyleNotRegistered = u"A style named %s has not been registered";
const Char* const rsActionManagerNotAssigned = u"%s ActionManager property has not been assigned";

namespace {
// Created by InitializeNCLPopupMenu and freed by FinalizeNCLPopupMenu; the style list holds the
// same pointer without owning it.
TActionBarStyle* gDefaultStyle = nullptr;

// A radio mark: the action's group, or the tag 255 that " .." captions and radio items get.
bool IsRadio(TMenuItem* AItem, TCustomAction* AAction) {
  if (AAction && (AAction->GroupIndex() > 0 || AAction->Tag() == 255)) return true;
  // The Tag of a client item is the source TMenuItem pointer stored by LoadMenu, so this must not
  // be called with items whose Tag holds an ordinary number.
  auto* source = reinterpret_cast<TMenuItem*>(AItem->Tag());
  return source && source->Tag() == 255;
}

void DrawImage(TCanvas* ACanvas, TCustomImageList* AList, Integer X, Integer Y, Integer AIndex, bool AEnabled) {
  if (TCanvasRecorder* rec = ACanvas->Recorder())
    rec->Log.push_back(u"DrawImage(" + IntToStr(AIndex) + u"," + IntToStr(X) + u"," + IntToStr(Y) +
                       (AEnabled ? u")" : u",disabled)"));
  AList->Draw(ACanvas, X, Y, AIndex, AEnabled);
}

// An unopened sub-menu holds just its placeholder child, which is visible by default, so the arrow
// shows before the real items are loaded.
bool HasVisibleChildren(TMenuItem* AItem) {
  for (Integer i = 0; i < AItem->Count(); ++i)
    if (AItem->Items(i)->Visible()) return true;
  return false;
}

// Null when there is no style object, it lacks the image list interface, or the query yields
// nothing; callers then draw without the list.
TNCLImageList* RegisteredList(const String& AName) {
  IPtr<IPmStyle> style = GetPmStyle();
  IPtr<IPmImageListACe> registry;
  if (!style || style->QueryInterface(IPmImageListACe::IID, registry.out()) != S_OK || !registry) return nullptr;
  return registry->GetImageList(AName);
}
}  // namespace

std::vector<TActionBarStyle*>& ActionBarStyles() {
  // A function-local static is built on first use, so styles can be registered from other units
  // whatever their initialisation order.
  static std::vector<TActionBarStyle*> styles;
  return styles;
}

TActionBarStyle* DefaultActionBarStyle() { return gDefaultStyle; }

// --- TMenuAction ---

TMenuAction::TMenuAction(TComponent* AOwner, TMenuItem* AMenuItem) : TCustomAction(AOwner), FMenuItem(AMenuItem) {
  // Asks for the notice that lets Notification clear FMenuItem; without it Execute could call
  // through a destroyed item.
  if (FMenuItem) FMenuItem->FreeNotification(this);
}

// Calls the item's current OnClick with the menu item as sender, and not the OnExecute that
// LoadMenu copied. Reports the action as handled even when the item is gone or has no handler.
bool TMenuAction::Execute() {
  if (FMenuItem && FMenuItem->OnClick) FMenuItem->OnClick(FMenuItem);
  return true;
}

void TMenuAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMenuItem) FMenuItem = nullptr;
}

// --- TPmThemedMenuItem ---

TNCLImageList* TPmThemedMenuItem::SystemImageList() {
  // Only a successful lookup is kept, so a missing list is looked for again on the next call. Once
  // found, the style checks below are skipped for the rest of this object's life.
  if (FSystemImageList) return FSystemImageList;
  TCustomStyleServices* services = TStyleManager::ActiveStyle();
  if (!services || !services->Enabled() || !services->Available() || services->IsSystemStyle()) return nullptr;
  FSystemImageList = RegisteredList(u"PopupMenuImages");
  return FSystemImageList;
}

TSize TPmThemedMenuItem::Measure(TMenuItem* AItem, TSize ASize) {
  // The session measures a default item bold with a copy of the menu font.
  return TSize{ASize.cx + 25, ASize.cy};
}

// Draws the action's image from a list named in its hint. False means nothing was drawn, and Draw
// then falls back to the check or radio mark.
bool TPmThemedMenuItem::DrawHintImage(TCanvas* ACanvas, TMenuItem* AItem, const TRect& ARect, bool ASelected) {
  auto* action = dynamic_cast<TCustomAction*>(AItem->Action());
  if (!action || action->ImageIndex() < 0) return false;
  const String& hint = action->Hint();
  // The hint reads text~normal~selected. "Open~A~B" leaves "A~B" after the first tilde, giving
  // list B for the selected item and A otherwise; "Open~A" uses A for both states.
  size_t first = hint.find(u'~');
  if (first == String::npos) return false;
  String name = hint.substr(first + 1);
  size_t second = name.find(u'~');
  if (second != String::npos) name = ASelected ? name.substr(second + 1) : name.substr(0, second);
  TNCLImageList* list = RegisteredList(name);
  if (!list || action->ImageIndex() >= list->Count()) return false;
  Integer h = ARect.Height();
  DrawImage(ACanvas, list, ARect.Left + CFxDPIScaling::ScaleByFontHeight(2) + (h - list->Width()) / 2,
            ARect.Top + (h - list->Height()) / 2, action->ImageIndex(), true);
  return true;
}

bool TPmThemedMenuItem::Draw(TCanvas* ACanvas, TMenuItem* AItem, const TRect& ARect, bool ASelected,
                             TCustomImageList* AImages) {
  // Checked before anything is painted, so a false result leaves the canvas untouched for the
  // session's own drawing.
  TNCLImageList* images = SystemImageList();
  if (!images) return false;
  DrawMenuItem(ACanvas, AItem, ARect, ASelected, false, false);
  if (AItem->IsLine()) return true;
  Integer h = ARect.Height();
  if (AItem->Count() > 0 && HasVisibleChildren(AItem)) {
    // In this list a selected item's image sits two places after its normal one: arrow 0 and 2,
    // check 4 and 6, radio 8 and 10.
    Integer index = ASelected ? 2 : 0;
    DrawImage(ACanvas, images, ARect.Right - 2 - images->Width(), ARect.Top + (h - images->Height()) / 2, index, true);
  }
  // DrawHintImage paints as part of this test, so the standard mark is drawn only if no hint image
  // was. The Checked test is repeated in the else branch to keep the item's own icon from landing
  // on top of a hint image.
  if (AItem->Checked() && !DrawHintImage(ACanvas, AItem, ARect, ASelected)) {
    Integer index = IsRadio(AItem, dynamic_cast<TCustomAction*>(AItem->Action())) ? (ASelected ? 10 : 8)
                                                                                    : (ASelected ? 6 : 4);
    if (index < images->Count())
      DrawImage(ACanvas, images, ARect.Left + CFxDPIScaling::ScaleByFontHeight(2) + (h - images->Width()) / 2,
                ARect.Top + (h - images->Height()) / 2, index, true);
  } else if (!AItem->Checked() && AImages && AItem->ImageIndex() >= 0) {
    Integer iw = AImages->Width(), ih = AImages->Height();
    if (iw == ih && iw > 24 && iw <= 31) iw = ih = 32;  // large icons of a square list
    DrawImage(ACanvas, AImages, ARect.Left + 10, ARect.Top + (h - ih) / 2, AItem->ImageIndex(), AItem->Enabled());
  }
  return true;
}

// --- TPmCorrectedPopupStyle ---

TClass TPmCorrectedPopupStyle::GetControlClass(TObject* ActionBar, TMenuItem* AnItem) {
  if (dynamic_cast<TNCLCustActionPopupMenuEx*>(ActionBar)) return TPmThemedMenuItem::StaticClass();
  return inherited::GetControlClass(ActionBar, AnItem);
}

// --- TNCLCustActionPopupMenuEx ---

TNCLCustActionPopupMenuEx::TNCLCustActionPopupMenuEx(TComponent* AOwner)
    : TComponent(AOwner), fClients(New<TMenuItem>(this)) {}

// The drawing object is not a component, so ownership by this popup does not free it as it does
// the client items and actions.
TNCLCustActionPopupMenuEx::~TNCLCustActionPopupMenuEx() { FreeObj(fThemed); }

// Copies one level of AMenu into AClients. Items without an action get a TMenuAction carrying
// their state, except separators, items without a caption and visible sub-menu parents. The popup
// owns the new objects, so they go when it is freed.
void TNCLCustActionPopupMenuEx::LoadMenu(TMenuItem* AClients, TMenuItem* AMenu) {
  for (Integer i = 0; i < AMenu->Count(); ++i) {
    TMenuItem* item = AMenu->Items(i);
    auto* client = New<TMenuItem>(this);
    client->SetCaption(item->Caption());
    // SubMenuOpening, ChosenCommand and IsRadio find the source item through this pointer.
    client->SetTag(reinterpret_cast<NativeInt>(item));
    TBasicAction* action = item->Action();
    if (item->Count() > 0 && item->Visible()) {
      // The placeholder keeps Tag 0, which is how SubMenuOpening tells an unloaded level from a
      // loaded one.
      client->Add(New<TMenuItem>(this));  // the sub-menu is loaded when it opens
    } else if (!item->Caption().empty() && !action && !item->IsLine()) {
      auto* menuAction = New<TMenuAction>(this, item);
      menuAction->SetActionList(fActionManager);
      menuAction->SetTag(item->Tag());
      menuAction->SetHelpContext(item->HelpContext());
      menuAction->SetAutoCheck(item->AutoCheck());
      menuAction->OnExecute = item->OnClick;
      menuAction->SetImageIndex(item->ImageIndex());
      menuAction->SetVisible(item->Visible());
      menuAction->SetChecked(item->Checked());
      menuAction->SetHint(item->Hint());
      // A radio item in group 0 gets 255, because IsRadio needs a group above zero to choose the
      // radio mark.
      menuAction->SetGroupIndex(item->RadioItem() && item->GroupIndex() == 0 ? 255 : item->GroupIndex());
      menuAction->SetShortCut(item->ShortCut());
      menuAction->SetEnabled(item->Enabled());
      action = menuAction;
      client->SetDefault(item->Default());
    }
    String caption = item->Caption();
    auto* custom = dynamic_cast<TCustomAction*>(action);
    if (custom) {
      // "Auto .." becomes "Auto" and, if its action is in group 0, moves to group 255 so that it
      // gets a radio mark. The length test keeps the subtraction from wrapping on short captions.
      if (caption.size() >= 3 && caption.compare(caption.size() - 3, 3, u" ..") == 0) {
        caption.resize(caption.size() - 3);
        if (custom->GroupIndex() == 0) custom->SetGroupIndex(255);
      }
      custom->SetCaption(caption);
    }
    if (action) {
      client->SetAction(action);
      client->OnClick = nullptr;  // the chosen item is clicked through its menu item's Command
    }
    // Set after SetAction, which can copy the action's properties to the client; the source item's
    // values must win.
    client->SetCaption(caption);
    client->SetShortCut(item->ShortCut());
    client->SetHelpContext(item->HelpContext());
    client->SetImageIndex(item->ImageIndex());
    client->SetVisible(item->Visible());
    client->SetDefault(item->Default());
    AClients->Add(client);
  }
}

void TNCLCustActionPopupMenuEx::Popup(Integer X, Integer Y) {
  PopupMenuSession(FPopupMenu, fClients, TPoint{X, Y}, this);
}

// The style proposes a class and OnGetControlClass may replace it. Null, or a class outside
// TPmThemedMenuItem, leaves measuring and drawing to the session. One instance serves all items
// because it keeps no state per item.
TPmThemedMenuItem* TNCLCustActionPopupMenuEx::ThemedItem(TMenuItem* AItem) {
  TClass cls = nullptr;
  if (fActionManager && fActionManager->Style()) cls = fActionManager->Style()->GetControlClass(this, AItem);
  if (OnGetControlClass) OnGetControlClass(this, AItem, cls);
  if (!cls || !cls->InheritsFrom(TPmThemedMenuItem::StaticClass())) return nullptr;
  if (!fThemed) fThemed = New<TPmThemedMenuItem>();
  return fThemed;
}

TSize TNCLCustActionPopupMenuEx::MeasureItem(TMenuItem* item, TSize size) {
  TPmThemedMenuItem* themed = ThemedItem(item);
  return themed ? themed->Measure(item, size) : size;
}

bool TNCLCustActionPopupMenuEx::DrawItem(TCanvas* canvas, TMenuItem* item, const TRect& rect, bool selected) {
  TPmThemedMenuItem* themed = ThemedItem(item);
  return themed && themed->Draw(canvas, item, rect, selected, fActionManager ? fActionManager->Images() : nullptr);
}

// Loads a level the first time it opens. A first child with a non-zero Tag is a real copy, so
// reopening does not load it twice.
void TNCLCustActionPopupMenuEx::SubMenuOpening(TMenuItem* item) {
  if (item->Count() == 0 || item->Items(0)->Tag() != 0) return;
  auto* parent = reinterpret_cast<TMenuItem*>(item->Tag());
  if (!parent) return;
  // The parent's handler runs before copying, so items it adds or changes appear in the sub-menu
  // being opened.
  if (parent->OnClick) parent->OnClick(parent);
  item->Delete(0);
  LoadMenu(item, parent);
}

UINT TNCLCustActionPopupMenuEx::ChosenCommand(TMenuItem* item) {
  auto* source = reinterpret_cast<TMenuItem*>(item->Tag());
  return source ? source->Command() : 0;
}

void TNCLCustActionPopupMenuEx::SessionEnded() {
  if (OnExitMenu) {
    // The handler frees this popup, and OnExitMenu with it. The local copy keeps the running
    // function alive, and no member may be used after the call.
    std::function<void()> handler = OnExitMenu;
    handler();
  }
}

// --- TNCLAutoBreakPopupMenu ---

void TNCLAutoBreakPopupMenu::ArrangeLevel(TPoint at, std::vector<TRect>& rects, TSize& size) {
  Integer monitorHeight = 1080;
  if (TScreen* s = Screen())
    if (TMonitor* mon = s->MonitorFromPoint(at)) monitorHeight = mon->Height();
  fNextLeft = 0;
  fNextTop = 0;
  TSize extent{0, 0};
  for (TRect& r : rects) {
    Integer w = r.Width(), h = r.Height();
    // With a height of 1080 and items 200 by 20, 54 items fill the first column exactly; the 55th
    // would reach 1100 and starts the next at left 200, top 0. The test for a top above zero keeps
    // an item taller than the monitor from leaving an empty column before it.
    if (fNextTop + h > monitorHeight && fNextTop > 0) {
      fNextLeft += w;
      r = Bounds(fNextLeft, 0, w, h);
      fNextTop = h;
    } else {
      r = Bounds(fNextLeft, fNextTop, w, h);
      fNextTop += h;
    }
    extent.cx = std::max(extent.cx, r.Right);
    extent.cy = std::max(extent.cy, r.Bottom);
  }
  if (!rects.empty()) size = extent;
}

// Returns the index of the item to select, or -1 to leave the key to the session, as for items
// with a sub-menu.
Integer TNCLAutoBreakPopupMenu::LevelKey(Word vk, const std::vector<TMenuItem*>& items,
                                         const std::vector<TRect>& rects, Integer selected) {
  if (vk != VK_LEFT && vk != VK_RIGHT) return -1;
  if (items[selected]->Count() > 0) return -1;
  const TRect& r = rects[selected];
  // Looks one pixel beyond the side of the row at its top edge. For a row at left 0, top 40, width
  // 200, Right probes (201, 40) and finds the second-column row covering that height.
  TPoint probe{vk == VK_LEFT ? r.Left - 1 : r.Right + 1, r.Top};
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Contains(probe) && !items[i]->IsLine()) return static_cast<Integer>(i);
  return -1;
}

void TNCLAutoBreakPopupMenu::PlaceSubMenu(const TRect& parentWindow, const TRect& parentItem, TRect& rect) {
  TRect mon = Rect(0, 0, 1920, 1080);
  auto monitorOf = [&](TPoint p) {
    if (TScreen* s = Screen())
      if (TMonitor* m = s->MonitorFromPoint(p)) mon = m->BoundsRect();
  };
  Integer w = rect.Width(), h = rect.Height();
  // Tries the right side first, overlapping the item by 6 pixels. On a monitor ending at 1920, an
  // item ending at 1800 puts a 200-wide sub-menu at 1794 to 1994, so it moves left of the parent
  // window, overlapping that by 3.
  rect = Bounds(parentItem.Right - 6, rect.Top, w, h);
  monitorOf(TPoint{rect.Left, rect.Top});
  if (rect.Right > mon.Right) rect = Bounds(parentWindow.Left - w + 3, rect.Top, w, h);
  // The flipped position may lie on another monitor, so the bounds are fetched again before
  // clamping. Left and top are corrected last, so those edges stay visible when the sub-menu is
  // larger than the monitor.
  monitorOf(TPoint{rect.Left, rect.Top});
  if (rect.Right > mon.Right) rect = Bounds(mon.Right - w - 1, rect.Top, w, h);
  if (rect.Left < mon.Left) rect = Bounds(mon.Left, rect.Top, w, h);
  if (rect.Bottom > mon.Bottom) rect = Bounds(rect.Left, mon.Bottom - h - 1, w, h);
  if (rect.Top < mon.Top) rect = Bounds(rect.Left, mon.Top, w, h);
}

// --- TNCLCustPopupMenu ---

TNCLCustPopupMenu::TNCLCustPopupMenu(TComponent* AOwner)
    : TPopupMenu(AOwner), FActionManager(New<TActionManager>(this)) {
  if (!(ComponentState() & (csDesigning | csLoading)) && !ActionBarStyles().empty()) {
    FActionManager->SetStyle(DefaultActionBarStyle());
    FActionManager->SetStyle(New<TPmCorrectedPopupStyle>());
  }
}

void TNCLCustPopupMenu::BeforeDestruction() {
  // A popup still shown ends without the exit handler, and its objects go first.
  if (FPopupMenu) {
    // Cleared before closing, so that the end of the session cannot reach ExitMenu; the finalizer
    // is run directly below.
    FPopupMenu->OnExitMenu = nullptr;
    if (MenuSessionMenu() == this) CloseActivePopupMenu();
    if (FFinalizePopup) {
      TNCLFinalizePopup finalize = std::move(FFinalizePopup);
      FFinalizePopup = nullptr;
      finalize();
    }
  }
  // A TPmCorrectedPopupStyle belongs to this menu, while registered styles are shared and must not
  // be freed here.
  if (auto* corrected = dynamic_cast<TPmCorrectedPopupStyle*>(FActionManager->Style())) {
    FActionManager->SetStyle(nullptr);
    FreeObj(corrected);
  }
  inherited::BeforeDestruction();
}

void TNCLCustPopupMenu::SetStyle(TActionBarStyle* Value) {
  TActionBarStyle* old = FActionManager->Style();
  if (old == Value) return;
  // The manager gets the new style before the old one is freed, so it does not point to a
  // destroyed object.
  FActionManager->SetStyle(Value);
  if (auto* corrected = dynamic_cast<TPmCorrectedPopupStyle*>(old)) FreeObj(corrected);
}

void TNCLCustPopupMenu::Popup(Integer X, Integer Y) {
  if (FPopupMenu) return;
  SetPopupPoint(TPoint{X, Y});
  // Runs before the items are copied, so changes made by the handler show in this popup.
  if (OnPopup) OnPopup(this);
  if (!(ComponentState() & csDesigning)) {
    for (Integer i = 0; i < Items()->Count(); ++i) Items()->Items(i)->InitiateAction();
    Items()->RethinkHotkeys();
    Items()->RethinkLines();
  }
  auto* popup = New<TNCLAutoBreakPopupMenu>();
  FActionManager->ActionBar = nullptr;
  popup->Designable = false;
  popup->Animate = false;
  popup->SetPopupMenu(this);
  popup->OnGetControlClass = OnGetControlClass;
  popup->SetActionManager(FActionManager);
  FActionManager->SetImages(Images());
  FActionManager->ActionBar = popup;
  if (!popup->ActionClient()) {
    FreeObj(popup);
    throw EActionManagerError(Format(rsActionManagerNotAssigned, {Name()}));
  }
  TActionBarStyle* style = FActionManager->Style();
  auto* colorMap = style ? style->NewColorMap() : New<TCustomActionBarColorMap>();
  popup->SetColorMap(colorMap);
  popup->ActionClient()->Clear();
  popup->LoadMenu(popup->ActionClient(), Items());
  FPopupMenu = popup;
  // Must be in place before the session opens, because ExitMenu relies on it for cleanup. The
  // colour map is detached from the popup before it is freed, and clearing FPopupMenu allows the
  // next Popup.
  FFinalizePopup = [this, popup, colorMap] {
    popup->SetColorMap(nullptr);
    FreeObj(colorMap);
    if (FActionManager->ActionBar == popup) FActionManager->ActionBar = nullptr;
    FreeObj(popup);
    FPopupMenu = nullptr;
  };
  popup->OnExitMenu = [this] { ExitMenu(); };
  popup->Popup(X, Y);
}

void TNCLCustPopupMenu::ExitMenu() {
  if (FFinalizePopup) {
    // Moved out and cleared first, so the cleanup cannot run twice. OnExitMenu follows it, when
    // FPopupMenu is already null, so a handler can open the menu again.
    TNCLFinalizePopup finalize = std::move(FFinalizePopup);
    FFinalizePopup = nullptr;
    finalize();
  }
  if (OnExitMenu) OnExitMenu(this);
}

// Styles are compared by object, not by name: against the ancestor's if given, else the default,
// else null. A null style that has to be stored is written as the first registered name.
bool TNCLCustPopupMenu::StyleNameToStore(String& AName, TNCLCustPopupMenu* AAncestor) const {
  TActionBarStyle* style = Style();
  bool store;
  if (AAncestor) store = style != AAncestor->Style();
  else if (!ActionBarStyles().empty()) store = style != DefaultActionBarStyle();
  else store = style != nullptr;
  if (!store) return false;
  if (style) AName = style->GetStyleName();
  else AName = ActionBarStyles().empty() ? String() : ActionBarStyles().front()->GetStyleName();
  return true;
}

void TNCLCustPopupMenu::ReadStyleName(const String& AName) {
  if (AName.empty()) return;
  // The match ignores case, and the first registered style with the name wins.
  for (TActionBarStyle* style : ActionBarStyles())
    if (SameText(style->GetStyleName(), AName)) return SetStyle(style);
  EActionBarStyleError error(Format(rsStyleNotRegistered, {AName}));
  if (!(ComponentState() & csDesigning)) throw error;
  if (TApplication* app = Application()) app->ShowException(&error);
}

void InitializeNCLPopupMenu() {
  // Repeated calls do nothing. The default goes to the front, where StyleNameToStore looks for the
  // name of a null style.
  if (gDefaultStyle) return;
  gDefaultStyle = New<TPlatformDefaultStyleActionBars>();
  ActionBarStyles().insert(ActionBarStyles().begin(), gDefaultStyle);
}

void FinalizeNCLPopupMenu() {
  auto& styles = ActionBarStyles();
  // Taken out of the list before it is freed, so the list keeps no dangling pointer.
  styles.erase(std::remove(styles.begin(), styles.end(), gDefaultStyle), styles.end());
  FreeObj(gDefaultStyle);
  gDefaultStyle = nullptr;
}
