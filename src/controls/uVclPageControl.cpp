/*
 * Wraps the platform's tab control and builds a page control on it whose sheets are child windows.
 * Tabs live in the native window and are reached by messages, or in a saved string list while no
 * window exists. A user's click arrives as a notification, asks for permission, then moves the
 * active page to the sheet stored as the chosen tab's object; a change made in code moves the page
 * first and then selects its tab. A sheet enters through its parent: it joins the page list, and
 * its tab is added if it should show. Page order, tab order, selection and active page must stay
 * in step, so they are changed through the methods that update each other.
 */
#include "controls/uVclPageControl.h"

#include <algorithm>

#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/testing/ListAdapters.h"
#include "sys/vcl/win/NativeLists.h"
#include "sys/vcl/win/NativeUpDown.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TTabStrings)
PM_CLASS_IMPL(TNVclCustomTabControl)
PM_CLASS_IMPL(TNVclPageControl)
PM_CLASS_IMPL(TNvclTabSheet)

namespace {

// Capacity in characters of the buffer a caption is read into, terminator included.
constexpr Integer kTextBuffer = 4096;

// Each value is cut to 16 bits before joining, so a negative low word cannot spill into the high
// one. PackWords(289, 193) gives 0x00C10121.
LPARAM PackWords(Integer low, Integer high) {
  return static_cast<LPARAM>((static_cast<Cardinal>(low) & 0xFFFF) | ((static_cast<Cardinal>(high) & 0xFFFF) << 16));
}

bool Loading(const TComponent* c) { return c->ComponentState() & csLoading; }
bool Designing(const TComponent* c) { return c->ComponentState() & csDesigning; }

// A null object gives an empty pointer, so callers can pass FActivePage untested and use the
// result directly as a condition.
template <class I>
IPtr<I> Query(TObject* obj) {
  IPtr<I> out;
  if (obj) Supports(obj, out);
  return out;
}

}  // namespace

// --- TTabStrings ---

HWND TTabStrings::Wnd() const { return FTabControl->Handle(); }

Integer TTabStrings::GetCount() const { return static_cast<Integer>(SendMessage(Wnd(), TCM_GETITEMCOUNT, 0, 0)); }

// The control copies the caption into the buffer, and the string is then built up to its
// terminator. A bad index makes the message return 0, which becomes an EListError.
String TTabStrings::Get(Integer index) const {
  std::vector<Char> buffer(kTextBuffer);
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = buffer.data();
  item.cchTextMax = kTextBuffer;
  if (!SendMessage(Wnd(), TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to retrieve tab at index %d", {index}));
  return String(buffer.data());
}

// The object travels in the item's lParam as a plain pointer. The page control keeps the sheet
// there and finds a page's tab by it.
TObject* TTabStrings::GetObject(Integer index) const {
  TCITEM item;
  item.mask = TCIF_PARAM;
  if (!SendMessage(Wnd(), TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to get object at index %d", {index}));
  return reinterpret_cast<TObject*>(item.lParam);
}

// The item points into the caller's text, so that string must outlive the message; this is why Put
// and Insert make a local copy. The image is asked for again on each call, so writing a caption
// also refreshes the tab's image.
TCITEM TTabStrings::TextItem(String& text, Integer index) const {
  TCITEM item;
  item.mask = TCIF_TEXT | TCIF_IMAGE | (FTabControl->UseRightToLeftReading() ? TCIF_RTLREADING : 0);
  item.pszText = text.data();
  item.iImage = FTabControl->TabImageIndex(index);
  return item;
}

void TTabStrings::Put(Integer index, const String& s) {
  String text = s;
  TCITEM item = TextItem(text, index);
  if (!SendMessage(Wnd(), TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to set tab \"%s\" at index %d", {s, index}));
  // A new caption can change the tab's width and with it the number of rows, so the layout is
  // worked out again.
  FTabControl->TabsChanged();
}

void TTabStrings::PutObject(Integer index, TObject* obj) {
  TCITEM item;
  // With just this mask the caption and image stay as they are, and no new layout is needed.
  item.mask = TCIF_PARAM;
  item.lParam = reinterpret_cast<NativeInt>(obj);
  if (!SendMessage(Wnd(), TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to set object at index %d", {index}));
}

void TTabStrings::Insert(Integer index, const String& s) {
  String text = s;
  TCITEM item = TextItem(text, index);
  // This message returns the new index, where 0 is a success, so failure is a negative result here
  // and not zero as with the other messages.
  if (SendMessage(Wnd(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) < 0)
    throw EListError(Format(u"Failed to set tab \"%s\" at index %d", {s, index}));
  FTabControl->TabsChanged();
}

void TTabStrings::Delete(Integer index) {
  if (!SendMessage(Wnd(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0))
    throw EListError(Format(u"Failed to delete tab at index %d", {index}));
  FTabControl->TabsChanged();
}

void TTabStrings::Clear() {
  if (!SendMessage(Wnd(), TCM_DELETEALLITEMS, 0, 0)) throw EListError(u"Failed to clear tab control");
  FTabControl->TabsChanged();
}

// While the flag is set TabsChanged does nothing, so a batch of edits costs one layout at its end.
// The flag has to be cleared before the closing TabsChanged, which would otherwise return at once.
void TTabStrings::SetUpdateState(bool updating) {
  FTabControl->FUpdating = updating;
  SendMessage(Wnd(), WM_SETREDRAW, updating ? 0 : 1, 0);
  if (!updating) {
    FTabControl->Invalidate();
    FTabControl->TabsChanged();
  }
}

// --- TNVclCustomTabControl ---

TNVclCustomTabControl::TNVclCustomTabControl(TComponent* owner)
    : TWinControl(owner), FTabs(NewOwned<TTabStrings>(this)), FImageChangeLink(NewOwned<TChangeLink>()) {
  SetBounds(fLeft, fTop, 289, 193);
  SetTabStop(true);
  fControlStyle = csAcceptsControls | csDoubleClicks | csPannable | csGestures;
  // The image list reports its changes through this link, which is registered with it in
  // SetImages.
  FImageChangeLink->OnChange = TNotifyEvent(this, &TNVclCustomTabControl::ImagesChanged);
}

TNVclCustomTabControl::~TNVclCustomTabControl() = default;

void TNVclCustomTabControl::BeforeDestruction() {
  // The link goes away with this control, so the list must forget it first.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FImages = nullptr;
  inherited::BeforeDestruction();
}

// Tells whether asking for Handle could succeed, without making the window. The topmost parent
// decides: a form has a window of its own, anything else needs a ParentWindow. A control on a
// panel that has no parent yet gives false.
bool TNVclCustomTabControl::CanHaveWindow() {
  if (HandleAllocated()) return true;
  TWinControl* top = this;
  while (top->Parent()) top = top->Parent();
  return dynamic_cast<TCustomForm*>(top) || top->ParentWindow();
}

// Answers with the saved copy while there is one, else with the native tabs. CreateWnd frees the
// copy, so a pointer taken here must not be kept across the creation of the window.
TStrings* TNVclCustomTabControl::GetTabList() {
  if (FSaveTabs) return FSaveTabs.get();
  // No window can be made yet (no parent): the copy holds the tabs until one is.
  if (!CanHaveWindow()) {
    FSaveTabs = NewOwned<TStringList>();
    FSaveTabIndex = -1;
    return FSaveTabs.get();
  }
  return FTabs.get();
}

// With a saved copy the remembered selection is the answer; with neither a copy nor a possible
// window it is -1. Otherwise the native control is asked, which also gives -1 when no tab is
// chosen.
Integer TNVclCustomTabControl::TabIndex() {
  if (!HandleAllocated()) {
    if (FSaveTabs) return FSaveTabIndex;
    if (!CanHaveWindow()) return -1;
  }
  return static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
}

// The native message sends no change notifications, so code that acts for the user must call
// MayChangeTab before and ChangeAndNotify after.
void TNVclCustomTabControl::SelectTab(Integer value) {
  if (ComponentState() & csDestroying) return;
  if (!HandleAllocated() && (FSaveTabs || !CanHaveWindow())) {
    // -1 is allowed and means no tab; an index past the last saved tab leaves the selection as it
    // was.
    if (value >= -1 && value < GetTabList()->Count()) FSaveTabIndex = value;
    return;
  }
  SendMessage(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// The saved copy keeps the selection as the native control would: the first tab is chosen,
// a chosen tab that goes leaves none.
void TNVclCustomTabControl::SavedTabInserted(Integer index) {
  // With a window the native control moves its own selection, so there is nothing to correct.
  if (!FSaveTabs || HandleAllocated()) return;
  // Call this after the insertion, since the count must include the new tab. With tab 2 chosen, an
  // insertion at 0, 1 or 2 makes it 3, and one at 3 leaves it at 2.
  if (FSaveTabs->Count() == 1) FSaveTabIndex = 0;
  else if (FSaveTabIndex >= index) ++FSaveTabIndex;
}

void TNVclCustomTabControl::SavedTabDeleted(Integer index) {
  if (!FSaveTabs || HandleAllocated()) return;
  // With tab 2 chosen, deleting tab 0 makes it 1 and deleting tab 2 makes it -1. DropPageTab then
  // chooses a neighbour.
  if (FSaveTabIndex == index) FSaveTabIndex = -1;
  else if (FSaveTabIndex > index) --FSaveTabIndex;
}

// A handler replaces the default drawing completely. Without one the tab is filled with the brush
// that DrawItem has set to the control's colour.
void TNVclCustomTabControl::PaintTab(Integer tabIndex, const TRect& rect, bool active) {
  if (OnDrawTab) {
    OnDrawTab(this, tabIndex, rect, active);
  } else if (FCanvas) {
    FCanvas->FillRect(rect);
  }
}

// By default a tab uses the image of its own number; the handler gets that as its starting value
// and may replace it.
Integer TNVclCustomTabControl::TabImageIndex(Integer tabIndex) {
  Integer result = tabIndex;
  if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, result);
  return result;
}

// Without a handler the change is allowed. This is asked before the selection moves, while the old
// tab is still current.
bool TNVclCustomTabControl::MayChangeTab() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TNVclCustomTabControl::ChangeTab() {
  if (OnChange) OnChange(this);
}

// ChangeTab comes first because the page control updates its active page there; PageChanged then
// reaches the new page, not the one being left.
void TNVclCustomTabControl::ChangeAndNotify() {
  ChangeTab();
  PageChanged();
}

// Gives -1 both outside the client area and where the native control finds no tab.
Integer TNVclCustomTabControl::IndexOfTabAt(Integer x, Integer y) {
  if (!GetClientRect().Contains(TPoint{x, y})) return -1;
  TCHITTESTINFO info;
  info.pt = TPoint{x, y};
  return static_cast<Integer>(SendMessage(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

// Outside the client area the result is 0, which differs from htNowhere, a point inside that hits
// no tab.
THitTests TNVclCustomTabControl::GetHitTestInfoAt(Integer x, Integer y) {
  if (!GetClientRect().Contains(TPoint{x, y})) return 0;
  TCHITTESTINFO info;
  info.pt = TPoint{x, y};
  SendMessage(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  if (info.flags & TCHT_NOWHERE) return htNowhere;
  // TCHT_ONITEM is the icon and label bits together, so both must be present. This test has to
  // stand before the two single ones, which would also match.
  if ((info.flags & TCHT_ONITEM) == TCHT_ONITEM) return htOnItem;
  if (info.flags & TCHT_ONITEMICON) return htOnItem | htOnIcon;
  if (info.flags & TCHT_ONITEMLABEL) return htOnItem | htOnLabel;
  return 0;
}

TRect TNVclCustomTabControl::TabRect(Integer index) {
  TRect r;
  SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

Integer TNVclCustomTabControl::RowCount() {
  return static_cast<Integer>(SendMessage(Handle(), TCM_GETROWCOUNT, 0, 0));
}

// The native control has no scroll message, so its own up-down child is found and clicked once per
// step. That child exists when a single row of tabs does not fit; without it nothing happens.
void TNVclCustomTabControl::ScrollTabs(Integer delta) {
  if (!HandleAllocated()) return;
  HWND scroller = 0;
  for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetClassName(child) == UPDOWN_CLASS) {
      scroller = child;
      break;
    }
  if (!scroller) return;
  TRect r;
  ::GetClientRect(scroller, &r);
  // Two pixels inside the left end for a negative delta, inside the right end for a positive one.
  // A delta of -3 gives three clicks on the left arrow.
  const LPARAM at = PackWords(delta < 0 ? r.Left + 2 : r.Right - 2, r.Top + 2);
  for (Integer i = 0; i < std::abs(delta); ++i) {
    SendMessage(scroller, WM_LBUTTONDOWN, 0, at);
    SendMessage(scroller, WM_LBUTTONUP, 0, at);
  }
}

void TNVclCustomTabControl::UpdateTabSize() {
  // The width goes in the low word and the height in the high word.
  if (HandleAllocated()) SendMessage(Handle(), TCM_SETITEMSIZE, 0, PackWords(TabWidth(), DetermineTabHeight()));
  TabsChanged();
}

void TNVclCustomTabControl::UpdateTabPadding() {
  // The horizontal padding is in the low word and the vertical padding, 7, in the high one.
  // Without a custom style the native padding stays.
  if (HandleAllocated() && TStyleManager::IsCustomStyleActive())
    SendMessage(Handle(), TCM_SETPADDING, 0, PackWords(DetermineTabPadding(), 7));
}

// Sending the unchanged size makes the native control lay out its rows again. Realign must follow
// it, since the children are placed by DisplayRect, which asks the control for the area left over.
void TNVclCustomTabControl::TabsChanged() {
  if (FUpdating || !HandleAllocated()) return;
  SendMessage(Handle(), WM_SIZE, 0, PackWords(Width(), Height()));
  Realign();
}

// Gives the area inside the tabs and border, which the native control works out from the client
// rectangle. While no window can exist the whole client rectangle is returned.
TRect TNVclCustomTabControl::DisplayRect() {
  TRect result = GetClientRect();
  if (!CanHaveWindow()) return result;
  if (FTabPosition != tpTop) {
    try {
      SendMessage(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&result));
      // The last good rectangle is kept, and it is used when the call throws, so children keep a
      // usable area.
      FSavedAdjustRect = result;
    } catch (const Exception&) {
      result = FSavedAdjustRect;
    }
  } else {
    SendMessage(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&result));
    // With the tabs on top, the area starts two pixels lower than the native control says.
    result.Top += 2;
  }
  return result;
}

// The incoming rectangle is ignored. This result is what aligned children fill, the sheets among
// them.
void TNVclCustomTabControl::AdjustClientRect(TRect& rect) { rect = DisplayRect(); }

// Turns the fields into window style bits, so a setter whose field is read here must re-create the
// window or change the live bit itself.
void TNVclCustomTabControl::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, WC_TABCONTROL);
  params.Style |= WS_CLIPCHILDREN;
  // The mirrored position is a local copy. With right-to-left alignment tpLeft is created as a
  // right-hand control while FTabPosition still reads tpLeft.
  TTabPosition position = FTabPosition;
  if (UseRightToLeftAlignment() && (position == tpLeft || position == tpRight))
    position = position == tpLeft ? tpRight : tpLeft;
  switch (position) {
    case tpBottom:
      params.Style |= TCS_BOTTOM;
      break;
    case tpLeft:
      params.Style |= TCS_VERTICAL;
      break;
    case tpRight:
      params.Style |= TCS_VERTICAL | TCS_RIGHT;
      break;
    default:
      break;
  }
  if (FStyle == tsButtons) params.Style |= TCS_BUTTONS;
  if (FStyle == tsFlatButtons) params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  if (FRaggedRight) params.Style |= TCS_RAGGEDRIGHT;
  if (!TabStop()) params.Style |= TCS_FOCUSNEVER;
  if (FMultiLine) params.Style |= TCS_MULTILINE;
  if (FMultiSelect) params.Style |= TCS_MULTISELECT;
  if (FOwnerDraw && !Designing(this)) params.Style |= TCS_OWNERDRAWFIXED;
  // A width of 0 means tabs sized to their captions, so SetTabWidth re-creates the window when the
  // width becomes zero or stops being zero.
  if (FTabSize.X != 0) params.Style |= TCS_FIXEDWIDTH;
  if (FHotTrack && !Designing(this)) params.Style |= TCS_HOTTRACK;
  if (FScrollOpposite) params.Style |= TCS_SCROLLOPPOSITE;
  // Without the two redraw bits a resize does not repaint the whole window by itself; the WM_SIZE
  // case in WndProc invalidates it instead.
  params.WindowClassStyle = (params.WindowClassStyle & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

void TNVclCustomTabControl::CreateWnd() {
  // The tabs come back from the saved copy below, as after a real re-creation; the
  // framework's own copy of the window state would also bring back the old style bits.
  fHasSavedState = false;
  inherited::CreateWnd();
  HWND wnd = Handle();
  // The image list, padding and size go in before the tabs, so the tabs are laid out with them
  // from the start.
  if (FImages) SendMessage(wnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages));
  UpdateTabPadding();
  if (TabWidth() != 0 || DetermineTabHeight() != 0) UpdateTabSize();
  if (FSaveTabs) {
    // The copy is moved out first, so GetTabList answers with the native tabs while they are
    // filled. SelectTab comes last because filling the control changes its selection; in a page
    // control it also activates the page of that tab.
    TOwned<TStringList> saved = std::move(FSaveTabs);
    FTabs->Assign(saved.get());
    SelectTab(FSaveTabIndex);
  }
}

// Runs for both WM_DESTROY and WM_NCDESTROY; the first copy wins, as a second call finds FSaveTabs
// set. Tabs and selection must be read while the window still answers messages. An empty control
// keeps no copy.
void TNVclCustomTabControl::SaveTabs() {
  if (FSaveTabs || !HandleAllocated() || FTabs->Count() == 0) return;
  auto copy = NewOwned<TStringList>();
  copy->Assign(FTabs.get());
  FSaveTabIndex = static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  FSaveTabs = std::move(copy);
}

void TNVclCustomTabControl::Loaded() {
  inherited::Loaded();
  // Tabs made during loading may have been given their image before the list or the
  // OnGetImageIndex handler was set, so each is asked for again.
  if (FImages && HandleAllocated()) {
    for (Integer i = 0; i < FTabs->Count(); ++i) {
      TCITEM item;
      item.mask = TCIF_IMAGE;
      item.iImage = TabImageIndex(i);
      if (!SendMessage(Handle(), TCM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
        throw EListError(Format(u"Failed to set tab \"%s\" at index %d", {FTabs->Strings(i), i}));
    }
  }
  if (FScrollOpposite) Realign();
}

void TNVclCustomTabControl::SetHotTrack(bool value) {
  if (FHotTrack == value) return;
  FHotTrack = value;
  // The style bit is applied in CreateParams. The tabs and selection survive because the old
  // window's WM_DESTROY saves them and CreateWnd puts them back.
  RecreateWnd();
}

// The link moves from the old list to the new one, and SyncTabImages runs after FImages is set so
// that sheets match their names against the new list.
void TNVclCustomTabControl::SetImages(TCustomImageList* value) {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FImages = value;
  SyncTabImages();
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    // Makes the list announce its destruction, which Notification answers by clearing Images.
    FImages->FreeNotification(this);
  }
  if (HandleAllocated()) SendMessage(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages));
}

void TNVclCustomTabControl::ImagesChanged(TObject*) {
  SyncTabImages();
  if (HandleAllocated()) SendMessage(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages));
}

void TNVclCustomTabControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Going through SetImages also unregisters the link and takes the list away from the native
  // control.
  if (operation == opRemove && component == FImages) SetImages(nullptr);
}

// Two rules are kept here: tabs on the left or right need several lines, and so does
// ScrollOpposite. The first is refused with an exception, the second is switched off along with
// MultiLine.
void TNVclCustomTabControl::SetMultiLine(bool value) {
  if (FMultiLine == value) return;
  if (!value && (FTabPosition == tpLeft || FTabPosition == tpRight))
    throw EListError(u"MultiLine must be True when TabPosition is tpLeft or tpRight");
  FMultiLine = value;
  if (!value) FScrollOpposite = false;
  RecreateWnd();
}

void TNVclCustomTabControl::SetMultiSelect(bool value) {
  if (FMultiSelect == value) return;
  FMultiSelect = value;
  RecreateWnd();
}

void TNVclCustomTabControl::SetOwnerDraw(bool value) {
  if (FOwnerDraw == value) return;
  FOwnerDraw = value;
  RecreateWnd();
}

// Changes a live window without re-creating it. With no window there is nothing to do, because
// CreateParams reads the field later.
void TNVclCustomTabControl::SetStyleBit(Cardinal bit, bool on) {
  if (!HandleAllocated()) return;
  const NativeInt style = GetWindowLong(Handle(), GWL_STYLE);
  SetWindowLong(Handle(), GWL_STYLE, on ? (style | bit) : (style & ~static_cast<NativeInt>(bit)));
}

void TNVclCustomTabControl::SetRaggedRight(bool value) {
  if (FRaggedRight == value) return;
  FRaggedRight = value;
  SetStyleBit(TCS_RAGGEDRIGHT, value);
}

void TNVclCustomTabControl::SetScrollOpposite(bool value) {
  if (FScrollOpposite == value) return;
  FScrollOpposite = value;
  // The counterpart of SetMultiLine, which clears this option when MultiLine goes.
  if (value) FMultiLine = true;
  RecreateWnd();
}

// Buttons can stand at the top and nowhere else; SetTabPosition refuses the same pair from the
// other side, so neither order of setting gets past the rule.
void TNVclCustomTabControl::SetStyle(TTabStyle value) {
  if (FStyle == value) return;
  if (value != tsTabs && FTabPosition != tpTop)
    throw EInvalidOperation(u"Tab style incompatible with current tab position");
  // The page control's WM_ERASEBKGND handling tests this flag, so button styles erase in the usual
  // way.
  if (value == tsTabs) fControlStyle |= csParentBackground;
  else fControlStyle &= ~csParentBackground;
  FStyle = value;
  RecreateWnd();
}

void TNVclCustomTabControl::SetTabPosition(TTabPosition value) {
  if (FTabPosition == value) return;
  if (value != tpTop && FStyle != tsTabs) throw EInvalidOperation(u"Tab position incompatible with current tab style");
  FTabPosition = value;
  // Left and right positions turn MultiLine on. Returning to the top does not turn it off again.
  if (!FMultiLine && (value == tpLeft || value == tpRight)) SetMultiLine(true);
  RecreateWnd();
}

void TNVclCustomTabControl::SetTabHeight(Integer value) {
  if (value < 0) throw EInvalidOperation(Format(u"%s property out of range", {ClassName()}));
  if (FTabSize.Y == value) return;
  FTabSize.Y = static_cast<int16_t>(value);
  UpdateTabSize();
}

void TNVclCustomTabControl::SetTabWidth(Integer value) {
  if (value < 0) throw EInvalidOperation(Format(u"%s property out of range", {ClassName()}));
  const Integer old = FTabSize.X;
  if (old == value) return;
  FTabSize.X = static_cast<int16_t>(value);
  // The fixed-width style comes and goes with a zero width.
  if (old == 0 || value == 0) RecreateWnd();
  else UpdateTabSize();
}

bool TNVclCustomTabControl::IsTabHeightStored() const {
  return !TStyleManager::IsCustomStyleActive() && FTabSize.Y != 0;
}

// Equal factors and a zero divisor leave the tab size alone.
void TNVclCustomTabControl::ChangeScale(Integer M, Integer D) {
  inherited::ChangeScale(M, D);
  if (M == D || D == 0) return;
  // Half the divisor is added to round to nearest: 22 scaled by 120/96 is (2640 + 48) / 96 = 28,
  // where plain division gives 27. The product is 64-bit so it cannot overflow.
  auto scale = [&](Integer v) { return static_cast<Integer>((static_cast<Int64>(v) * M + D / 2) / D); };
  SetTabWidth(scale(TabWidth()));
  SetTabHeight(scale(DetermineTabHeight()));
}

void TNVclCustomTabControl::PaintWindow(HDC dc) { PaintTabControl(this, dc); }

void TNVclCustomTabControl::DrawItem(TMessage& msg) {
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
  // The hDC field holds a pointer to the canvas here, so it is cast and not wrapped.
  auto* canvas = static_cast<TCanvas*>(dis->hDC);
  // FCanvas is set for the length of this call and then restored, also after an exception.
  // PaintTab and drawing handlers draw through it, and a nested call gives the outer canvas back.
  TValueRollback outer(FCanvas, canvas);
  canvas->Lock();
  TScopeExit unlock([canvas] { canvas->Unlock(); });
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetColor(Color());
  PaintTab(dis->itemID, dis->rcItem, (dis->itemState & ODS_SELECTED) != 0);
  msg.Result = 1;
}

// Cases that return have handled the message fully or have already called the inherited method;
// those that break still pass it on.
void TNVclCustomTabControl::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case CN_DRAWITEM:
      if (msg.LParam) {
        DrawItem(msg);
        return;
      }
      break;
    case CN_NOTIFY:
      if (const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam)) {
        if (hdr->code == TCN_SELCHANGING) {
          // A result of 1 forbids the change. This notification comes before the native selection
          // moves, TCN_SELCHANGE after it.
          msg.Result = MayChangeTab() ? 0 : 1;
          return;
        }
        if (hdr->code == TCN_SELCHANGE) {
          ChangeAndNotify();
          return;
        }
      }
      break;
    case WM_DESTROY: {
      SaveTabs();
      HWND focus = GetFocus();
      // Focus on the control or on a child of it is given up before the window goes.
      if (focus && HandleAllocated() && (focus == Handle() || IsChild(Handle(), focus))) ::SetFocus(0);
      break;
    }
    // Saves the tabs if WM_DESTROY did not.
    case WM_NCDESTROY:
      SaveTabs();
      break;
    case WM_NOTIFYFORMAT:
      msg.Result = DefWindowProc(Handle(), msg.Msg, msg.WParam, msg.LParam);
      return;
    case CM_TABSTOPCHANGED:
      inherited::WndProc(msg);
      // TabStop decides the TCS_FOCUSNEVER style bit, which is set at creation.
      if (!Designing(this)) RecreateWnd();
      return;
    case CM_FONTCHANGED:
      inherited::WndProc(msg);
      // The size message makes the native control lay out its tabs with the new font, so the
      // inherited handling has to set the font first.
      if (HandleAllocated()) SendMessage(Handle(), WM_SIZE, 0, 0);
      return;
    case CM_SYSCOLORCHANGE:
      inherited::WndProc(msg);
      if (!Loading(this) && HandleAllocated()) SendMessage(Handle(), WM_SYSCOLORCHANGE, 0, 0);
      return;
    case CM_STYLECHANGED:
      inherited::WndProc(msg);
      if (FScrollOpposite) Realign();
      return;
    case CM_DIALOGCHAR:
      if (HandleAllocated()) {
        for (Integer i = 0; i < FTabs->Count(); ++i) {
          // The first tab whose caption has this accelerator wins, provided the tab is usable and
          // the control can take the focus.
          if (!IsAccel(static_cast<Word>(msg.WParam), FTabs->Strings(i)) || !IsTabUsable(i) || !CanFocus()) continue;
          // The key counts as handled even if OnChanging then refuses, so no other control reacts
          // to it.
          msg.Result = 1;
          if (MayChangeTab()) {
            SelectTab(i);
            ChangeAndNotify();
          }
          return;
        }
      }
      break;
    case WM_SIZE:
      inherited::WndProc(msg);
      if (HandleAllocated()) InvalidateRect(Handle(), nullptr, true);
      return;
    default:
      break;
  }
  inherited::WndProc(msg);
}

// --- TNVclPageControl ---

TNVclPageControl::TNVclPageControl(TComponent* owner) : TNVclCustomTabControl(owner) {
  // Replaces the base class's flags as a whole. csAcceptsControls is gone: the sheets take the
  // controls, not the page control.
  fControlStyle = csOpaque | csDoubleClicks | csPannable | csGestures;
}

// The back pointers are cleared first, so sheets destroyed afterwards do not call DropPage on a
// control that is half gone.
void TNVclPageControl::BeforeDestruction() {
  for (TNvclTabSheet* page : FPages) page->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
  fLastInsertedPage = nullptr;
  FUndockingPage = nullptr;
  FNewDockSheet = nullptr;
  inherited::BeforeDestruction();
}

TNvclTabSheet* TNVclPageControl::GetPage(Integer index) const {
  if (index < 0 || index >= GetPageCount()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
  return FPages[static_cast<size_t>(index)];
}

TNVclTabSheetClass TNVclPageControl::GetTabSheetClass() { return TNvclTabSheet::StaticClass(); }

Integer TNVclPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

// An index out of range chooses no page, where GetPage would throw.
void TNVclPageControl::SetActivePageIndex(Integer value) {
  SetActivePage(value >= 0 && value < GetPageCount() ? GetPage(value) : nullptr);
}

// Counts visible pages up to the tab's number. With pages A, hidden B and C, tab 1 is page 2: A
// counts as 0, B is skipped and C counts as 1.
Integer TNVclPageControl::PageIndexOfTab(Integer tabIndex) {
  if (tabIndex < 0 || tabIndex >= GetPageCount()) return -1;
  Integer seen = -1;
  for (Integer i = 0; i < GetPageCount(); ++i)
    if (FPages[static_cast<size_t>(i)]->TabVisible() && ++seen == tabIndex) return i;
  return -1;
}

bool TNVclPageControl::IsTabUsable(Integer tabIndex) {
  const Integer p = PageIndexOfTab(tabIndex);
  // A disabled page cannot be reached by its accelerator key.
  return p >= 0 && GetPage(p)->Enabled();
}

// A handler takes precedence over the sheets' own images; -1 means no image.
Integer TNVclPageControl::TabImageIndex(Integer tabIndex) {
  if (OnGetImageIndex) return inherited::TabImageIndex(tabIndex);
  Integer visible = 0, hidden = 0;
  for (TNvclTabSheet* page : FPages) {
    if (page->TabVisible()) ++visible;
    else ++hidden;
    if (visible == tabIndex + 1) {
      // The page stands at the tab's number plus the hidden pages before it. With hidden A, then B
      // and C, tab 1 is met at C with one hidden page, so the page is 1 + 1 = 2.
      const Integer at = tabIndex + hidden;
      return at < GetPageCount() ? GetPage(at)->ImageIndex() : -1;
    }
  }
  return -1;
}

void TNVclPageControl::SyncTabImages() {
  if (!Images()) return;
  for (TNvclTabSheet* page : FPages) page->CheckImageIndexAndName();
}

void TNVclPageControl::SelectTab(Integer value) {
  inherited::SelectTab(value);
  // SetActivePage itself calls SelectTab; the flag stops the two from calling each other in
  // circles.
  if (FInSetActivePage || value < 0 || value >= GetPageCount()) return;
  const Integer p = PageIndexOfTab(value);
  if (p >= 0 && p < GetPageCount()) SetActivePage(GetPage(p));
}

void TNVclPageControl::PageChanged() {
  inherited::PageChanged();
  if (auto controller = Query<IPmFrameControllerTabSheet>(FActivePage)) controller->ActivatePage();
}

bool TNVclPageControl::CanLeavePage() {
  // A page without this interface may be left freely.
  if (auto controller = Query<IPmFrameControllerTabSheet>(FActivePage)) return controller->CanChange();
  return true;
}

void TNVclPageControl::ChangeTab() {
  // The native selection has already moved, so the page follows it before OnChange runs and
  // handlers see the new page. With no tab chosen the active page stays.
  if (TabIndex() >= 0) UpdateActivePage();
  inherited::ChangeTab();
}

// A sheet of another control is ignored; nullptr means no active page.
void TNVclPageControl::SetActivePage(TNvclTabSheet* page) {
  if (page && page->FPageControl != this) return;
  FInSetActivePage = true;
  TScopeExit atEnd([&] { FInSetActivePage = false; });
  ChangeActivePage(page);
  if (!page) SelectTab(-1);
  else if (page == FActivePage) SelectTab(page->TabIndex());
}

void TNVclPageControl::ChangeActivePage(TNvclTabSheet* page) {
  if (FActivePage == page) return;
  TCustomForm* form = GetParentForm(this);
  // A form that cannot take the focus (hidden, as while a dialog loads) has none to move: its
  // active control stays, and the form finds a focusable one when it shows.
  if (form && FActivePage && form->ActiveControl() && FActivePage->ContainsControl(form->ActiveControl()) &&
      FActivePage->CanFocus()) {
    // Focus goes from the inner control to the page itself. This gives the inner control its
    // chance to refuse to be left before anything has changed.
    form->SetActiveControl(FActivePage);
    if (form->ActiveControl() != FActivePage) {
      // The form kept its focus where it was: the change is off.
      SelectTab(FActivePage->TabIndex());
      return;
    }
  }
  // The old page is told only once the focus has been let go; up to here the change could still be
  // called off.
  if (auto controller = Query<IPmFrameControllerTabSheet>(FActivePage)) controller->DeactivatePage();
  if (page) {
    // The new page is shown before the old one is hidden, because a hidden page could not take the
    // focus and the page control would be bare in between.
    page->BringToFront();
    page->SetVisible(true);
    if (form && FActivePage && form->ActiveControl() == FActivePage) {
      // The page control itself takes the focus when the new page cannot.
      TWinControl* next = page->CanFocus() ? static_cast<TWinControl*>(page) : this;
      if (next->CanFocus()) form->SetActiveControl(next);
    }
    if (!page->TabVisible() && !Designing(this) && TStyleManager::IsCustomStyleActive()) {
      page->Invalidate();
      page->Update();
    }
  }
  if (FActivePage) FActivePage->SetVisible(false);
  FActivePage = page;
  if (form && FActivePage && form->ActiveControl() == FActivePage) {
    // Focus moves into the new page: to its first tab stop, or failing that to any control that
    // can be found.
    TWinControl* first = FActivePage->FindNextControl(nullptr, true, true, false);
    if (!first) first = FActivePage->FindNextControl(nullptr, true, false, false);
    if (first) form->SetActiveControl(first);
  }
}

void TNVclPageControl::UpdateActivePage() {
  // Works from the tab to the page, the reverse of SetActivePage. The tab's object names the page,
  // so pages without a tab need no counting.
  const Integer index = TabIndex();
  if (index < 0) {
    SetActivePage(nullptr);
    return;
  }
  TStrings* tabs = GetTabList();
  // The tab's object is only compared with the pages: whatever else a tab may carry is not touched.
  TObject* object = index < tabs->Count() ? tabs->Objects(index) : nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), object);
  SetActivePage(it != FPages.end() ? *it : nullptr);
}

// Both directions of the link must agree, the sheet's back pointer and the page list.
bool TNVclPageControl::OwnsPage(const TNvclTabSheet* page) const {
  return page && page->FPageControl == this && std::find(FPages.begin(), FPages.end(), page) != FPages.end();
}

// Walks round the list and tests the starting page last. So curPage itself is returned when no
// other page fits, and callers have to check for that.
TNvclTabSheet* TNVclPageControl::FindNextPage(TNvclTabSheet* curPage, bool goForward, bool checkTabVisible,
                                              bool checkTabEnabled) {
  const Integer count = GetPageCount();
  if (count == 0) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), curPage);
  Integer start = static_cast<Integer>(it - FPages.begin());
  // For an unknown page the start is chosen so that the first step lands on page 0 going forward
  // and on the last page going back.
  if (it == FPages.end()) start = goForward ? count - 1 : 0;
  Integer i = start;
  do {
    i = goForward ? (i + 1) % count : (i == 0 ? count - 1 : i - 1);
    TNvclTabSheet* page = FPages[static_cast<size_t>(i)];
    const bool rejected = (checkTabVisible && !page->TabVisible()) || (checkTabEnabled && !page->Enabled());
    if (!rejected) return page;
  } while (i != start);
  return nullptr;
}

void TNVclPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TNvclTabSheet* next = FindNextPage(FActivePage, goForward, checkTabVisible, false);
  // OnChanging is asked only when there is another page to go to.
  if (next && next != FActivePage && MayChangeTab()) {
    SetActivePage(next);
    // The page is already active, so the UpdateActivePage inside ChangeTab finds nothing to change
    // and this just raises the events.
    ChangeAndNotify();
  }
}

// Children are given out in page order, and SetChildOrder turns a child's place back into its
// PageIndex.
void TNVclPageControl::GetChildren(const TGetChildProc& proc, TComponent*) {
  for (TNvclTabSheet* page : FPages) proc(page);
}

void TNVclPageControl::SetChildOrder(TComponent* child, Integer order) {
  if (auto* page = dynamic_cast<TNvclTabSheet*>(child)) page->SetPageIndex(order);
}

void TNVclPageControl::AddPage(TNvclTabSheet* page) {
  // A sheet joins one control once; a sheet of another control is not taken.
  if (!page || page->FPageControl || std::find(FPages.begin(), FPages.end(), page) != FPages.end()) return;
  // The list entry and the back pointer must both be there before the tab is added, because
  // AddPageTab checks them with OwnsPage.
  FPages.push_back(page);
  page->FPageControl = this;
  page->UpdateTabShowing();
}

// The successor is looked for while the page is still in the list, since the search starts from
// its place. While designing, pages with hidden tabs may follow too.
void TNVclPageControl::DropPage(TNvclTabSheet* page) {
  if (!OwnsPage(page)) return;
  TNvclTabSheet* next = nullptr;
  const bool wasActive = page == FActivePage;
  if (wasActive) {
    next = FindNextPage(page, true, !Designing(this), false);
    if (next == page) next = nullptr;
  }
  // The tab goes while the page is still owned; DropPageTab would ignore it after the next line.
  page->SetTabShowing(false);
  page->FPageControl = nullptr;
  FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
  // A sheet that left is never activated by Loaded.
  if (fLastInsertedPage == page) fLastInsertedPage = nullptr;
  // Removing the tab may already have activated a neighbour; this settles on the page chosen
  // above, or on none.
  if (wasActive) SetActivePage(next);
  // Nor is it kept as the active page when the form would not let the focus go.
  if (FActivePage == page) FActivePage = nullptr;
}

void TNVclPageControl::AddPageTab(TNvclTabSheet* page) {
  // Only a page of this control whose tab shows, and only once.
  if (!OwnsPage(page) || !page->TabShowing() || GetTabList()->IndexOfObject(page) >= 0) return;
  // The tab's place is the number of showing pages before this one: the third page with the second
  // hidden becomes tab 1.
  const Integer index = page->TabIndex();
  GetTabList()->InsertObject(index, page->Caption(), page);
  SavedTabInserted(index);
  fLastInsertedPage = page;
  // The control chooses the first tab it gets by itself, so the active page is brought into line.
  UpdateActivePage();
}

void TNVclPageControl::DropPageTab(TNvclTabSheet* page, Integer) {
  if (!OwnsPage(page)) return;
  // The tab that names the page goes, wherever it stands: a sheet being freed leaves no tab.
  TStrings* tabs = GetTabList();
  Integer index = tabs->IndexOfObject(page);
  if (index < 0) return;
  // Noted before the deletion, which takes the selection away with the tab.
  const bool wasActive = page == FActivePage;
  tabs->Delete(index);
  SavedTabDeleted(index);
  if (wasActive) {
    // The tab that moved into the gap is chosen, or the new last one: deleting tab 2 of three
    // leaves a count of 2, so tab 1 is chosen. With no tabs left the index becomes -1.
    if (index >= tabs->Count()) index = tabs->Count() - 1;
    SelectTab(index);
  }
  UpdateActivePage();
}

void TNVclPageControl::MovePageTab(Integer curIndex, Integer newIndex) {
  // A tab follows its page: the move is made only when the tab at curIndex is a page of this
  // control that now stands at newIndex; any other move would part the tabs from the pages.
  TStrings* tabs = GetTabList();
  if (curIndex < 0 || curIndex >= tabs->Count() || newIndex < 0 || newIndex >= tabs->Count()) return;
  auto it = std::find(FPages.begin(), FPages.end(), tabs->Objects(curIndex));
  if (it == FPages.end() || (*it)->TabIndex() != newIndex) return;
  tabs->Move(curIndex, newIndex);
  // The move takes the tab out and back: the active page's tab is chosen again.
  if (FActivePage && FActivePage->TabShowing()) {
    // With the flag set, SelectTab moves the native selection without changing the page.
    FInSetActivePage = true;
    TScopeExit atEnd([&] { FInSetActivePage = false; });
    SelectTab(FActivePage->TabIndex());
  }
}

void TNVclPageControl::RefreshPageTab(TNvclTabSheet* page) {
  if (!OwnsPage(page)) return;
  const Integer index = GetTabList()->IndexOfObject(page);
  // Writing the caption also updates the image, because the native tab list asks for it on each
  // write. The sheets' image setters depend on this.
  if (index >= 0) GetTabList()->SetStrings(index, page->Caption());
}

void TNVclPageControl::Loaded() {
  inherited::Loaded();
  TNvclTabSheet* stored = FActivePage;
  // Setting the page that is already active would return at once. Going through the last inserted
  // page first makes the stored one pass through the whole change, so it is shown and its tab
  // selected.
  if (fLastInsertedPage && stored != fLastInsertedPage) {
    SetActivePage(fLastInsertedPage);
    SetActivePage(stored);
  }
  // While loading, SetHighlighted just stores the value, so it is sent to the tabs here.
  for (TNvclTabSheet* page : FPages) page->SendHighlight();
}

void TNVclPageControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
}

void TNVclPageControl::WndProc(TMessage& msg) {
  if (msg.Msg == CM_DIALOGKEY && msg.WParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000) && HandleAllocated()) {
    HWND focus = GetFocus();
    // Ctrl+Tab is taken when the focus is in this control or below it; with Shift it goes back.
    // The key counts as handled even if there is no other page.
    if (focus && (focus == Handle() || IsChild(Handle(), focus))) {
      SelectNextPage(!(GetKeyState(VK_SHIFT) & 0x8000), true);
      msg.Result = 1;
      return;
    }
  }
  // Under style services the background is the parent's: nothing to erase.
  if (msg.Msg == WM_ERASEBKGND && TStyleManager::Enabled() && (fControlStyle & csParentBackground)) {
    msg.Result = 1;
    return;
  }
  inherited::WndProc(msg);
}

// --- TNvclTabSheet ---

TNvclTabSheet::TNvclTabSheet(TComponent* owner) : TWinControl(owner) {
  SetAlign(alClient);
  fControlStyle |= csAcceptsControls | csNoDesignVisible | csParentBackground | csPannable;
  // Sheets start hidden; ChangeActivePage shows the one that becomes active.
  fVisible = false;
}

// Leaving the page control here removes the tab and picks a new active page while the sheet is
// still whole.
void TNvclTabSheet::BeforeDestruction() {
  if (FPageControl) {
    if (FPageControl->FUndockingPage == this) FPageControl->FUndockingPage = nullptr;
    FPageControl->DropPage(this);
  }
  inherited::BeforeDestruction();
}

void TNvclTabSheet::SetPageControl(TNVclPageControl* value) {
  if (FPageControl == value) return;
  // The new parent first: a refused one (a control inside the sheet) changes nothing.
  TNVclPageControl* old = FPageControl;
  // The base method is called directly, because the sheet's own SetParent would lead back here.
  TWinControl::SetParent(value);
  // The old control must let go before the new one takes the sheet, as AddPage refuses a sheet
  // that still has a page control.
  if (old) old->DropPage(this);
  if (value) {
    value->AddPage(this);
    CheckImageIndexAndName();
  }
}

void TNvclTabSheet::SetParent(TWinControl* value) {
  if (auto* pages = dynamic_cast<TNVclPageControl*>(value)) {
    if (pages != FPageControl) {
      // Setting a page control as parent is the same as setting PageControl, so the sheet joins
      // its pages as well.
      SetPageControl(pages);
      return;
    }
    TWinControl::SetParent(value);
    return;
  }
  TNVclPageControl* old = FPageControl;
  TWinControl::SetParent(value);
  // Any other parent, or none, takes the sheet out of its old control's pages.
  if (old) old->DropPage(this);
}

Integer TNvclTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<Integer>(it - pages.begin());
}

// The value is the final position: moving A of A, B, C to 2 first leaves B, C and then gives B, C,
// A. Both range checks come before any change.
void TNvclTabSheet::SetPageIndex(Integer value) {
  if (!FPageControl) return;
  auto& pages = FPageControl->FPages;
  const Integer last = static_cast<Integer>(pages.size()) - 1;
  if (value > last)
    throw EListError(Format(u"%d is an invalid PageIndex value.  PageIndex must be between 0 and %d", {value, last}));
  if (value < 0) throw EListError(Format(u"List index out of bounds (%d)", {value}));
  // Read before the move, because TabIndex is counted from the page order and would then give the
  // new place.
  const Integer oldTab = TabIndex();
  const Integer current = PageIndex();
  if (current == value) return;
  pages.erase(pages.begin() + current);
  pages.insert(pages.begin() + value, this);
  if (oldTab >= 0) FPageControl->MovePageTab(oldTab, TabIndex());
}

// Counts the showing pages before this one; -1 when the tab does not show. With hidden A, then B
// and C, the result for C is 1.
Integer TNvclTabSheet::TabIndex() const {
  if (!FTabShowing || !FPageControl) return -1;
  Integer result = 0;
  for (TNvclTabSheet* page : FPageControl->FPages) {
    if (page == this) return result;
    if (page->FTabShowing) ++result;
  }
  return -1;
}

void TNvclTabSheet::SetTabShowing(bool value) {
  if (FTabShowing == value) return;
  if (value) {
    // The flag is set before the call because AddPageTab checks it and TabIndex depends on it. On
    // hiding, the index is read first, since it becomes -1 once the flag is cleared.
    FTabShowing = true;
    FPageControl->AddPageTab(this);
  } else {
    const Integer index = TabIndex();
    FTabShowing = false;
    FPageControl->DropPageTab(this, index);
  }
}

void TNvclTabSheet::UpdateTabShowing() { SetTabShowing(FPageControl && FTabVisible); }

void TNvclTabSheet::SetTabVisible(bool value) {
  if (FTabVisible == value) return;
  FTabVisible = value;
  UpdateTabShowing();
}

void TNvclTabSheet::SendHighlight() {
  if (!FPageControl || !FPageControl->HandleAllocated()) return;
  SendMessage(FPageControl->Handle(), TCM_HIGHLIGHTITEM, static_cast<WPARAM>(TabIndex()), PackWords(FHighlighted, 0));
}

void TNvclTabSheet::SetHighlighted(bool value) {
  // While loading, the value is just stored, even without a page control; the page control's
  // Loaded sends it later.
  if (!(ComponentState() & (csReading | csLoading))) {
    if (!FPageControl) throw EInvalidOperation(u"PageControl must first be assigned");
    FHighlighted = value;
    SendHighlight();
    return;
  }
  FHighlighted = value;
}

// Guards the matching of names and indexes: in a list without names every lookup would fail and
// wipe out a valid index.
bool TNvclTabSheet::ImageNamesKnown() const {
  TCustomImageList* images = FPageControl ? FPageControl->Images() : nullptr;
  if (!images) return false;
  // A list knows names when it gives any.
  for (Integer i = 0; i < images->Count(); ++i)
    if (!images->Names(i).empty()) return true;
  return false;
}

void TNvclTabSheet::SetImageIndex(Integer value) {
  if (FImageIndex == value) return;
  FImageIndex = value;
  if (ImageNamesKnown()) {
    TCustomImageList* images = FPageControl->Images();
    // An index outside the list clears the name, so an old name cannot bring the former image back
    // at the next check.
    FImageName = value >= 0 && value < images->Count() ? images->Names(value) : String();
  }
  if (FTabShowing) FPageControl->RefreshPageTab(this);
}

void TNvclTabSheet::SetImageName(const String& value) {
  if (FImageName == value) return;
  FImageName = value;
  if (ImageNamesKnown()) FImageIndex = FPageControl->Images()->IndexOfName(value);
  if (FTabShowing) FPageControl->RefreshPageTab(this);
}

void TNvclTabSheet::CheckImageIndexAndName() {
  if (!ImageNamesKnown()) return;
  TCustomImageList* images = FPageControl->Images();
  const Integer oldIndex = FImageIndex;
  // The name wins over the index, because images may have moved in a changed list while their
  // names stayed. With no name, the index supplies one.
  if (!FImageName.empty()) {
    FImageIndex = images->IndexOfName(FImageName);
  } else if (FImageIndex >= 0 && FImageIndex < images->Count()) {
    FImageName = images->Names(FImageIndex);
  }
  // The tab is rewritten only if the image really moved, and not while the sheet is loading.
  if (FImageIndex != oldIndex && !Loading(this) && FTabShowing) FPageControl->RefreshPageTab(this);
}

void TNvclTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}

void TNvclTabSheet::DoHide() {
  if (OnHide) OnHide(this);
}

void TNvclTabSheet::ShowingChanged() {
  const bool showing = Visible();
  // Repeated messages with the same state raise no event. The field is set before the handlers
  // run, so a message caused by a handler is compared with the new state.
  if (showing == FShowing) return;
  FShowing = showing;
  // A handler's failure is reported and goes no further: the page change stands.
  try {
    if (showing) DoShow();
    else DoHide();
  } catch (const Exception&) {
    Application()->HandleException(this);
  }
}

void TNvclTabSheet::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

// The sheet draws its part of the page control's pane, so both backgrounds join without a seam. If
// the conditions fail, the normal erasing applies.
void TNvclTabSheet::EraseBackground(TMessage& msg) {
  TNVclPageControl* pages = FPageControl;
  TCustomStyleServices* style = StyleServices();
  if (pages && TStyleManager::Enabled() && style && (pages->StyleElements() & seClient) &&
      (pages->Style() == tsTabs || TStyleManager::IsCustomStyleActive())) {
    TRect r = GetClientRect();
    // Widens the rectangle to the whole page control in the sheet's coordinates. A sheet at (4,
    // 26) sized 281 x 163 in a control of 289 x 193 gives (-4, -26, 285, 167), which is 289 x 193
    // again.
    r.Left -= Left();
    r.Top -= Top();
    r.Right += pages->Width() - Left() - Width();
    r.Bottom += pages->Height() - Top() - Height();
    style->DrawElement(reinterpret_cast<HDC>(msg.WParam), style->GetElementDetails(ttPane), r);
    msg.Result = 1;
    return;
  }
  inherited::WndProc(msg);
}

void TNvclTabSheet::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case CM_TEXTCHANGED:
      inherited::WndProc(msg);
      // The tab holds a copy of the caption and has to be written again.
      if (FTabShowing) FPageControl->RefreshPageTab(this);
      return;
    case CM_VISIBLECHANGED:
      // Inherited first, so that Visible already has its new value when ShowingChanged reads it.
      inherited::WndProc(msg);
      ShowingChanged();
      return;
    case WM_ERASEBKGND:
      // WParam carries the device context to draw on; without one the inherited handling is left
      // to deal with it.
      if (msg.WParam) {
        EraseBackground(msg);
        return;
      }
      break;
    default:
      break;
  }
  inherited::WndProc(msg);
}

// --- Registration ---

namespace {

const TTypeInfo* TabStyleTypeInfo() {
  // Static, so the returned pointer stays valid after the call.
  static const TTypeInfo t = MakeEnumTypeInfo(u"TTabStyle", {u"tsTabs", u"tsButtons", u"tsFlatButtons"});
  return &t;
}
const TTypeInfo* TabPositionTypeInfo() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TTabPosition", {u"tpTop", u"tpBottom", u"tpLeft", u"tpRight"});
  return &t;
}

// An event field published with a getter and setter of its own.
template <class C, class E>
TPropInfo EventProperty(const String& name, E C::*field) {
  return PublishedProperty<C>(
      name, [field](const C* c) { return c->*field; }, [field](C* c, E e) { c->*field = e; });
}

// Makes the properties reachable by name. TabHeight and TabIndex of the tab control have non-const
// getters, hence the wrappers that cast constness away. A sheet's TabIndex has no setter, as it
// follows from page order and visibility.
void RegisterPageControlProperties() {
  using T = TNVclCustomTabControl;
  RegisterPublishedProperties(
      TNVclCustomTabControl::StaticClass(),
      {PublishedProperty<T>(u"Style", TabStyleTypeInfo(), &T::Style, &T::SetStyle),
       PublishedProperty<T>(u"TabPosition", TabPositionTypeInfo(), &T::TabPosition, &T::SetTabPosition),
       PublishedProperty<T>(u"Images", &T::Images, &T::SetImages),
       PublishedProperty<T>(u"DockSite", &T::DockSite, &T::SetDockSite),
       EventProperty(u"OnChanging", &T::OnChanging), EventProperty(u"OnDrawTab", &T::OnDrawTab),
       EventProperty(u"OnGetImageIndex", &T::OnGetImageIndex), EventProperty(u"OnChange", &T::OnChange),
       PublishedProperty<TNVclCustomTabControl>(u"HotTrack", &TNVclCustomTabControl::HotTrack,
                                                &TNVclCustomTabControl::SetHotTrack),
       PublishedProperty<TNVclCustomTabControl>(u"MultiLine", &TNVclCustomTabControl::MultiLine,
                                                &TNVclCustomTabControl::SetMultiLine),
       PublishedProperty<TNVclCustomTabControl>(u"OwnerDraw", &TNVclCustomTabControl::OwnerDraw,
                                                &TNVclCustomTabControl::SetOwnerDraw),
       PublishedProperty<TNVclCustomTabControl>(u"RaggedRight", &TNVclCustomTabControl::RaggedRight,
                                                &TNVclCustomTabControl::SetRaggedRight),
       PublishedProperty<TNVclCustomTabControl>(u"ScrollOpposite", &TNVclCustomTabControl::ScrollOpposite,
                                                &TNVclCustomTabControl::SetScrollOpposite),
       PublishedProperty<TNVclCustomTabControl>(
           u"TabHeight", [](const TNVclCustomTabControl* c) { return const_cast<TNVclCustomTabControl*>(c)->TabHeight(); },
           &TNVclCustomTabControl::SetTabHeight),
       PublishedProperty<TNVclCustomTabControl>(
           u"TabIndex", [](const TNVclCustomTabControl* c) { return const_cast<TNVclCustomTabControl*>(c)->TabIndex(); },
           &TNVclCustomTabControl::SetTabIndex),
       PublishedProperty<TNVclCustomTabControl>(u"TabWidth", &TNVclCustomTabControl::TabWidth,
                                                &TNVclCustomTabControl::SetTabWidth)});
  RegisterPublishedProperties(
      TNVclPageControl::StaticClass(),
      {PublishedProperty<TNVclPageControl>(u"ActivePage", &TNVclPageControl::ActivePage,
                                           &TNVclPageControl::SetActivePage),
       PublishedProperty<TNVclPageControl>(u"ActivePageIndex", &TNVclPageControl::ActivePageIndex,
                                           &TNVclPageControl::SetActivePageIndex)});
  RegisterPublishedProperties(
      TNvclTabSheet::StaticClass(),
      {PublishedProperty<TNvclTabSheet>(u"DoNotAutoResize", &TNvclTabSheet::DoNotAutoResize,
                                        &TNvclTabSheet::SetDoNotAutoResize),
       PublishedProperty<TNvclTabSheet>(u"Highlighted", &TNvclTabSheet::Highlighted, &TNvclTabSheet::SetHighlighted),
       PublishedProperty<TNvclTabSheet>(u"ImageIndex", &TNvclTabSheet::ImageIndex, &TNvclTabSheet::SetImageIndex),
       PublishedProperty<TNvclTabSheet>(u"ImageName", &TNvclTabSheet::ImageName, &TNvclTabSheet::SetImageName),
       PublishedProperty<TNvclTabSheet>(u"PageIndex", &TNvclTabSheet::PageIndex, &TNvclTabSheet::SetPageIndex),
       PublishedProperty<TNvclTabSheet>(u"TabIndex", &TNvclTabSheet::TabIndex),
       PublishedProperty<TNvclTabSheet>(u"TabVisible", &TNvclTabSheet::TabVisible, &TNvclTabSheet::SetTabVisible),
       EventProperty(u"OnShow", &TNvclTabSheet::OnShow), EventProperty(u"OnHide", &TNvclTabSheet::OnHide)});
}

}  // namespace

// Run once before these controls are created by class name; FinalizeVclPageControl undoes the
// registrations.
void InitializeVclPageControl() {
  for (TClass cls : {TNVclCustomTabControl::StaticClass(), TNVclPageControl::StaticClass(), TNvclTabSheet::StaticClass()})
    RegisterClass(cls);
  RegisterComponentClass<TNVclPageControl>();
  RegisterComponentClass<TNvclTabSheet>();
  RegisterPageControlProperties();
  // The driver chooses a page by its tab, the way a user's click does.
  TGuiDriver::RegisterChooseAdapter(u"TNVclCustomTabControl", &ChooseTab);
}

void FinalizeVclPageControl() {
  // The classes go in the reverse order of their registration, and each loses its properties and
  // factory before the class itself.
  for (TClass cls : {TNvclTabSheet::StaticClass(), TNVclPageControl::StaticClass(), TNVclCustomTabControl::StaticClass()}) {
    UnregisterPublishedProperties(cls);
    UnregisterComponentFactory(cls);
    UnRegisterClass(cls);
  }
}
