/*
 * Gives list boxes and combo boxes their items, choice, drawing and typing. Item and choice
 * operations take one of two paths: with a live window they are messages to it, without one they
 * work on the state kept in Pending(), which CreateWnd later moves into the new window. Msgs()
 * supplies the message numbers, so the shared code serves both kinds of control. Owner drawing
 * goes out to the parent as WM_DRAWITEM and is done in DrawItem, with tItemCanvas holding the
 * canvas meanwhile. InitializeStdCtrlsLists must run before the classes can receive their
 * messages, and FinalizeStdCtrlsLists undoes it.
 */
#include "sys/vcl/ctl/StdCtrlsLists.h"

#include <algorithm>
#include <utility>

#include "sys/os/Clock.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/win/NativeItems.h"

PM_CLASS_IMPL(TListControlItems)
PM_CLASS_IMPL(TCustomListControl)
PM_CLASS_IMPL(TCustomListBox)
PM_CLASS_IMPL(TListBox)
PM_CLASS_IMPL(TCustomComboBox)
PM_CLASS_IMPL(TComboBox)

namespace {

// Replaces the low 16 bits of the window's style, where the LBS_ and CBS_ bits lie, and keeps the
// high 16 with the general WS_ bits as the window has them now. A window at 0x56000001 given
// 0x50000103 ends at 0x56000103.
void ApplyListStyle(TWinControl* control, Cardinal style) {
  HWND h = control->Handle();
  SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) & 0xFFFF0000) | (style & 0xFFFF));
}

// The result points into s and copies nothing, so s has to live until the message has been
// answered.
LPARAM Str(const String& s) { return reinterpret_cast<LPARAM>(s.c_str()); }

// Does not return, so callers go straight on to code that relies on a valid index.
[[noreturn]] void IndexError(Integer index) {
  throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

// Runs before the item is drawn, so an OnDrawItem handler finds the usual colours on the canvas
// and may still change them.
void PrepareItemColors(TCanvas* canvas, bool selected) {
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(selected ? clHighlight : clWindow);
  canvas->Font()->SetColor(selected ? clHighlightText : clWindowText);
}

// In the colours the canvas has: an owner-draw item's may have been changed before.
void DrawPreparedItemText(TCanvas* canvas, const TRect& rect, const String& text) {
  canvas->FillRect(rect);
  // The fill above needs the solid brush; the text then goes over it with a clear one, so that it
  // paints no background of its own.
  canvas->Brush()->SetStyle(bsClear);
  TRect r = rect;
  r.Left += 2;
  String buffer;
  String shown(Shaped(text, buffer));
  canvas->TextRect(r, shown, TextFormat({tfLeft, tfNoPrefix, tfSingleLine, tfVerticalCenter}));
}

void DrawItemText(TCanvas* canvas, const TRect& rect, const String& text, bool selected) {
  PrepareItemColors(canvas, selected);
  DrawPreparedItemText(canvas, rect, text);
}

// Set for the length of one item's drawing, by CNDrawItem and also by the combo box's
// CMDrawListItem, and put back afterwards. Outside of that it is null, and so is what Canvas()
// returns. Each thread has its own.
thread_local TCanvas* tItemCanvas = nullptr;  // the canvas CN_DRAWITEM draws on

}  // namespace

// --- TListControlItems ---

Integer TListControlItems::GetCount() const {
  if (fOwner->Live()) return static_cast<Integer>(SendMessage(fOwner->Handle(), fOwner->Msgs().Count, 0, 0));
  return static_cast<Integer>(fOwner->Pending().Items.size());
}

String TListControlItems::Get(Integer index) const {
  if (fOwner->Live()) {
    HWND h = fOwner->Handle();
    // The length comes first, and a negative one is the window's answer to a bad index, turned
    // here into the same exception the kept items raise.
    LRESULT len = SendMessage(h, fOwner->Msgs().GetTextLen, static_cast<WPARAM>(index), 0);
    if (len < 0) IndexError(index);
    // One character more than the length, for the terminator the window writes; the resize cuts it
    // off again. For "abc" the length is 3, the buffer 4 and the result 3.
    String s(static_cast<size_t>(len) + 1, u'\0');
    SendMessage(h, fOwner->Msgs().GetText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(len));
    return s;
  }
  if (index < 0 || index >= GetCount()) IndexError(index);
  return fOwner->Pending().Items[static_cast<size_t>(index)];
}

Integer TListControlItems::Add(const String& s) {
  if (fOwner->Live()) {
    // A window with the sort style picks the place itself, so the index returned is the window's
    // answer and need not be the last one.
    auto i = static_cast<Integer>(SendMessage(fOwner->Handle(), fOwner->Msgs().Add, 0, Str(s)));
    fOwner->Invalidate();
    return i;
  }
  // Without a window the sorted place is worked out here, as the kept list has no sort style to do
  // it. Insert then takes the index as given and reports the change.
  const Integer at = fOwner->Sorted() ? SortedNativePlace(fOwner->Pending(), s) : GetCount();
  Insert(at, s);
  return at;
}

void TListControlItems::Insert(Integer index, const String& s) {
  // An index equal to the count is allowed and appends. The place is not checked against the sort
  // order: that is Add's part.
  if (index < 0 || index > GetCount()) IndexError(index);
  if (fOwner->Live()) {
    SendMessage(fOwner->Handle(), fOwner->Msgs().Insert, static_cast<WPARAM>(index), Str(s));
    return;
  }
  InsertNativeItem(fOwner->Pending(), index, s);
  fOwner->KeptItemsChanged();
}

void TListControlItems::Delete(Integer index) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  if (fOwner->Live()) {
    SendMessage(fOwner->Handle(), fOwner->Msgs().Delete, static_cast<WPARAM>(index), 0);
    return;
  }
  DeleteNativeItem(fOwner->Pending(), index);
  fOwner->KeptItemsChanged();
}

void TListControlItems::Clear() {
  if (fOwner->Live()) {
    SendMessage(fOwner->Handle(), fOwner->Msgs().Reset, 0, 0);
    return;
  }
  ResetNativeItems(fOwner->Pending());
  fOwner->KeptItemsChanged();
}

void TListControlItems::Put(Integer index, const String& s) {
  // The item is replaced by deleting it and inserting the new text, which loses its object and its
  // choice, so both are read first. GetObject also checks the index, so a bad one throws before
  // anything is changed.
  TObject* obj = GetObject(index);
  const Integer selected = fOwner->ItemIndex();
  Delete(index);
  Insert(index, s);
  PutObject(index, obj);
  if (selected == index) fOwner->SetItemIndex(index);
}

TObject* TListControlItems::GetObject(Integer index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  if (fOwner->Live())
    return reinterpret_cast<TObject*>(SendMessage(fOwner->Handle(), fOwner->Msgs().GetData, static_cast<WPARAM>(index), 0));
  // The index was checked against the items alone, so the arrays that run beside them are fitted
  // to the same length before ItemData is read.
  FitNativeItems(fOwner->Pending());
  return reinterpret_cast<TObject*>(fOwner->Pending().ItemData[static_cast<size_t>(index)]);
}

void TListControlItems::AddStrings(TStrings* strings) {
  // Each message reads and writes back the window's whole list: item by item, a long list
  // would take time by the square of its length.
  if (!strings || !fOwner->Live() || !fOwner->AddsInBulk()) return TStrings::AddStrings(strings);
  // The count before the adding is where the new items begin. With 3 items there, the given
  // strings 0 and 1 become items 3 and 4, and their objects are set at first + i.
  const Integer first = GetCount(), count = strings->Count();
  std::vector<String> texts;
  texts.reserve(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) texts.push_back(strings->Strings(i));
  // The message takes the number of strings and a pointer to the String array itself, so texts
  // must stay unchanged until it returns.
  SendMessage(fOwner->Handle(), LBM_ADDSTRINGS, texts.size(), reinterpret_cast<LPARAM>(texts.data()));
  for (Integer i = 0; i < count; ++i)
    if (TObject* obj = strings->Objects(i)) PutObject(first + i, obj);
  fOwner->Invalidate();
}

void TListControlItems::PutObject(Integer index, TObject* obj) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  if (fOwner->Live())
    SendMessage(fOwner->Handle(), fOwner->Msgs().SetData, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(obj));
  else {
    FitNativeItems(fOwner->Pending());
    fOwner->Pending().ItemData[static_cast<size_t>(index)] = reinterpret_cast<NativeInt>(obj);
  }
}

Integer TListControlItems::IndexOf(const String& s) const {
  if (!fOwner->Live()) return TStrings::IndexOf(s);
  // The start of -1 makes the search begin at the first item. Any negative answer is brought to
  // -1, the value TStrings::IndexOf gives for a string not found.
  auto i = static_cast<Integer>(SendMessage(fOwner->Handle(), fOwner->Msgs().FindExact, static_cast<WPARAM>(-1), Str(s)));
  return i < 0 ? -1 : i;
}

// --- TCustomListControl ---

TCustomListControl::TCustomListControl(TComponent* owner) : TWinControl(owner), fItems(new TListControlItems(this)) {
  SetTabStop(true);
  // The colour is the window colour and not the parent's, so fParentColor is turned off along with
  // it.
  fColor = clWindow;
  fParentColor = false;
}

// The window went in BeforeDestruction; one whose destruction was refused there (freed off its
// thread) is left to its thread, cut off from the control as any control's is.
TCustomListControl::~TCustomListControl() {
  delete fItems;
  fItems = nullptr;
}

Integer TCustomListControl::ItemIndex() {
  if (!Live()) return Pending().ItemIndex;
  return static_cast<Integer>(SendMessage(Handle(), Msgs().GetCur, 0, 0));
}

void TCustomListControl::SetItemIndex(Integer value) {
  // An index outside the items chooses none.
  if (!Live()) {
    // Kept as -1 when out of range, so code reading Pending().ItemIndex need only test for a
    // negative value.
    Pending().ItemIndex = value >= 0 && value < fItems->Count() ? value : -1;
    return;
  }
  // Choosing the chosen item again sends nothing and repaints nothing. The combo box relies on
  // this not being the path for clearing its text; see its own SetItemIndex.
  if (ItemIndex() == value) return;
  SendMessage(Handle(), Msgs().SetCur, static_cast<WPARAM>(value), 0);
  Invalidate();
}

void TCustomListControl::SetSorted(bool value) {
  if (fSorted == value) return;
  // Set before RecreateWnd, since CreateParams reads it to choose the sort style. It also has to
  // be set before the items are added again, as Add reads it when there is no window.
  fSorted = value;
  if (value && fItems->Count() > 1) {
    // The native list sorts only what comes later: the items go in again, in the one order
    // with or without a window.
    TStringList saved;
    // The texts and objects are copied out before the list is cleared. Adding them one at a time
    // lets each find its sorted place: "b", "a" comes back as "a", "b". Turning sorting off needs
    // none of this and leaves the order alone.
    saved.Assign(fItems);
    RecreateWnd();
    fItems->Clear();
    for (Integer i = 0; i < saved.Count(); ++i) fItems->AddObject(saved.Strings(i), saved.Objects(i));
  } else {
    RecreateWnd();
  }
}

Integer TCustomListControl::ItemHeight() {
  if (Live()) return static_cast<Integer>(SendMessage(Handle(), Msgs().GetItemHeight, 0, 0));
  return fItemHeight > 0 ? fItemHeight : kDefaultItemHeight;
}

void TCustomListControl::SetItemHeight(Integer value) {
  // Zero and negative heights are ignored, so a positive fItemHeight means one was given.
  // ItemHeight and CreateWnd test for that, and otherwise the default height or the window's own
  // counts.
  if (value <= 0) return;
  fItemHeight = value;
  if (Live()) {
    SendMessage(Handle(), Msgs().SetItemHeight, 0, value);
    Invalidate();
  }
}

void TCustomListControl::CreateWnd() {
  inherited::CreateWnd();
  HWND h = Handle();
  if (fItemHeight > 0) SendMessage(h, Msgs().SetItemHeight, 0, fItemHeight);
  // Items given before the first window go in now.
  TNativeState pending = std::move(Pending());
  // A moved-from state has no contents to rely on, so it is made new. From here the local copy
  // feeds the window, and the kept state starts empty.
  Pending() = TNativeState();
  if (AddsInBulk()) {
    // In bulk the items keep their order, so item i is at place i and its data can be set there.
    // Data of zero is not sent. ItemData is read by item position in both branches, so it must be
    // as long as Items.
    SendMessage(h, LBM_ADDSTRINGS, pending.Items.size(), reinterpret_cast<LPARAM>(pending.Items.data()));
    for (size_t i = 0; i < pending.Items.size(); ++i)
      if (pending.ItemData[i]) SendMessage(h, Msgs().SetData, static_cast<WPARAM>(i), pending.ItemData[i]);
  } else {
    for (size_t i = 0; i < pending.Items.size(); ++i) {
      // The place the window answers is used for the data, not i: a sorting window may put the
      // item elsewhere.
      auto at = SendMessage(h, Msgs().Add, 0, Str(pending.Items[i]));
      SendMessage(h, Msgs().SetData, static_cast<WPARAM>(at), pending.ItemData[i]);
    }
  }
  // Comes last, because an item can be chosen only once it is in the window. The list box
  // overrides this step for multiple selection.
  RestoreSelection(pending);
}

void TCustomListControl::RestoreSelection(const TNativeState& pending) {
  if (pending.ItemIndex >= 0) SendMessage(Handle(), Msgs().SetCur, static_cast<WPARAM>(pending.ItemIndex), 0);
}

void TCustomListControl::DrawItem(Integer index, const TRect& rect, TOwnerDrawStates state) {
  // A handler takes the place of the default drawing altogether. The default needs the canvas of a
  // running draw message, and its range check lets an index of -1 pass without drawing, as a combo
  // box with nothing chosen sends.
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  if (tItemCanvas && index >= 0 && index < fItems->Count()) DrawPreparedItemText(tItemCanvas, rect, fItems->Strings(index));
}

TCanvas* TCustomListControl::Canvas() const { return tItemCanvas; }

void TCustomListControl::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListControl::CNDrawItem(TMessage& msg) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(msg.LParam);
  {
    // In this message hDC carries a TCanvas pointer, not a device context: PaintItems and
    // PaintFace store their canvas there. Code that sends WM_DRAWITEM to these controls' parent
    // must do the same. CMDrawListItem, by contrast, gets a real device context.
    TValueRollback itemCanvas(tItemCanvas, static_cast<TCanvas*>(dis->hDC));
    if (tItemCanvas) PrepareItemColors(tItemCanvas, dis->itemState & odSelected);
    // The item state is passed on as it stands, so the od values must keep the same bits as the
    // platform's ODS_ flags.
    DrawItem(dis->itemID, dis->rcItem, dis->itemState);
  }
  msg.Result = 1;
}

void TCustomListControl::CNMeasureItem(TMessage& msg) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(msg.LParam);
  Integer height = static_cast<Integer>(mis->itemHeight);
  MeasureItem(mis->itemID, height);
  // The handler may leave any number in height; zero or less becomes 1, so no item is without
  // height.
  mis->itemHeight = static_cast<UINT>(std::max(1, height));
  msg.Result = 1;
}

void TCustomListControl::RegisterListControlMessages(TClass cls) {
  // The handlers are entered for the class given, so each descendant's RegisterMessages calls this
  // with its own class.
  RegisterMessageHandlers(cls, {PM_MESSAGE(CN_DRAWITEM, TCustomListControl::CNDrawItem),
                                PM_MESSAGE(CN_MEASUREITEM, TCustomListControl::CNMeasureItem)});
}

// --- TCustomListBox ---

TCustomListBox::TCustomListBox(TComponent* owner) : TCustomListControl(owner) {
  fControlStyle = csSetCaption | csDoubleClicks;
  SetBounds(fLeft, fTop, 121, 97);
}

const TCustomListControl::TMsgSet& TCustomListBox::Msgs() const {
  // Filled by position, so the order has to match the fields of TMsgSet: add, insert, delete,
  // reset, count, get and set choice, text, text length, get and set data, exact search, set and
  // get item height.
  static const TMsgSet m{LB_ADDSTRING,  LB_INSERTSTRING,    LB_DELETESTRING, LB_RESETCONTENT,  LB_GETCOUNT,
                         LB_GETCURSEL,  LB_SETCURSEL,       LB_GETTEXT,      LB_GETTEXTLEN,    LB_GETITEMDATA,
                         LB_SETITEMDATA, LB_FINDSTRINGEXACT, LB_SETITEMHEIGHT, LB_GETITEMHEIGHT};
  return m;
}

void TCustomListBox::CreateParams(TCreateParams& params) {
  // Indexed by fStyle, so the entries must stay in the order of TListBoxStyle; a style without
  // owner drawing adds 0.
  static constexpr Cardinal kStyle[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE, 0, LBS_OWNERDRAWFIXED};
  inherited::CreateParams(params);
  CreateSubClass(params, u"LISTBOX");
  // LBS_HASSTRINGS makes the window keep the texts for owner-drawn items too, which reading an
  // item's text back depends on.
  params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | kStyle[fStyle];
  if (fSorted) params.Style |= LBS_SORT;
  // The extended kind of selection counts only together with fMultiSelect; alone it adds no style
  // bit.
  if (fMultiSelect) params.Style |= fExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!fIntegralHeight) params.Style |= LBS_NOINTEGRALHEIGHT;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
  inherited::CreateWnd();
  TCreateParams p;
  CreateParams(p);
  ApplyListStyle(this, p.Style);
  if (fScrollWidth > 0) SendMessage(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(fScrollWidth), 0);
  // Sent after the items and the style are in the window, since both bear on how high the items
  // are, and the scroll bar follows once that is settled.
  SendMessage(Handle(), LBM_MEASUREITEMS, 0, 0);
  SendMessage(Handle(), LBM_SYNCBAR, 0, 0);
}

void TCustomListBox::SetScrollWidth(Integer value) {
  value = std::max<Integer>(0, value);
  if (value == fScrollWidth) return;
  fScrollWidth = value;
  if (HandleAllocated()) SendMessage(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(value), 0);
}

Integer TCustomListBox::ItemIndex() {
  // With multiple selection the index is the caret's item, which need not be selected. Selected()
  // tells which items are.
  if (fMultiSelect) return Live() ? static_cast<Integer>(SendMessage(Handle(), LB_GETCARETINDEX, 0, 0)) : Pending().CaretIndex;
  return inherited::ItemIndex();
}

void TCustomListBox::SetItemIndex(Integer value) {
  if (!Live() && !fMultiSelect) {
    // The chosen item is the caret's too, as in the window.
    inherited::SetItemIndex(value);
    Pending().CaretIndex = Pending().ItemIndex;
    return;
  }
  if (!Live() && fMultiSelect) {
    TNativeState& n = Pending();
    FitNativeItems(n);
    // Choosing an item here makes it the one selected, so the others are cleared first. An index
    // out of range stops after that: nothing is selected and the caret stays where it was.
    std::fill(n.Selected.begin(), n.Selected.end(), false);
    if (value >= 0 && value < fItems->Count()) {
      n.Selected[static_cast<size_t>(value)] = true;
      n.CaretIndex = value;
    }
    return;
  }
  if (fMultiSelect) {
    // An item of -1 in LB_SETSEL means every item, so this clears the whole selection before the
    // one item is set.
    SendMessage(Handle(), LB_SETSEL, 0, -1);
    if (value >= 0 && value < fItems->Count()) {
      SendMessage(Handle(), LB_SETSEL, 1, value);
      SendMessage(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(value), 0);
    }
    Invalidate();
    return;
  }
  inherited::SetItemIndex(value);
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  if (fStyle == value) return;
  fStyle = value;
  RecreateWnd();
}
void TCustomListBox::SetIntegralHeight(bool value) {
  if (fIntegralHeight == value) return;
  fIntegralHeight = value;
  RecreateWnd();
}
// The chosen item stays chosen, the one item selected, in the other kind of selection.
void TCustomListBox::SetMultiSelect(bool value) {
  if (fMultiSelect == value) return;
  // Read before the flag changes, because ItemIndex and SetItemIndex both go by fMultiSelect: the
  // old kind of selection gives the index and the new kind takes it.
  const Integer index = ItemIndex();
  fMultiSelect = value;
  RecreateWnd();
  SetItemIndex(index);
}
void TCustomListBox::SetExtendedSelect(bool value) {
  if (fExtendedSelect == value) return;
  fExtendedSelect = value;
  RecreateWnd();
}

bool TCustomListBox::Selected(Integer index) {
  if (index < 0 || index >= fItems->Count()) IndexError(index);
  // LB_GETSEL answers above zero for a selected item, 0 for one that is not and a negative value
  // for an error, hence the comparison rather than a plain test for non-zero.
  if (Live()) return SendMessage(Handle(), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  if (!fMultiSelect) return Pending().ItemIndex == index;
  FitNativeItems(Pending());
  return Pending().Selected[static_cast<size_t>(index)];
}

void TCustomListBox::SetSelected(Integer index, bool value) {
  if (index < 0 || index >= fItems->Count()) IndexError(index);
  // In single selection, setting true moves the choice here, and setting false clears it only if
  // this item is the chosen one. With item 2 chosen, SetSelected(1, false) changes nothing.
  if (!fMultiSelect) {
    if (value)
      SetItemIndex(index);
    else if (ItemIndex() == index)
      SetItemIndex(-1);
    return;
  }
  if (!Live()) {
    TNativeState& n = Pending();
    FitNativeItems(n);
    n.Selected[static_cast<size_t>(index)] = value;
    // The caret moves to the item whether it was selected or deselected, so ItemIndex gives this
    // item afterwards.
    n.CaretIndex = index;
    return;
  }
  SendMessage(Handle(), LB_SETSEL, value, index);
  Invalidate();
}

Integer TCustomListBox::SelCount() {
  if (!fMultiSelect) return ItemIndex() >= 0 ? 1 : 0;
  if (!Live()) return static_cast<Integer>(std::count(Pending().Selected.begin(), Pending().Selected.end(), true));
  return static_cast<Integer>(SendMessage(Handle(), LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::RestoreSelection(const TNativeState& pending) {
  if (!fMultiSelect) return inherited::RestoreSelection(pending);
  HWND h = Handle();
  // Selected may be shorter than Items; the loop stops at the shorter of the two, and items
  // without a flag count as not selected.
  for (size_t i = 0; i < pending.Selected.size() && i < pending.Items.size(); ++i)
    if (pending.Selected[i]) SendMessage(h, LB_SETSEL, 1, static_cast<LPARAM>(i));
  if (pending.CaretIndex >= 0) SendMessage(h, LB_SETCARETINDEX, static_cast<WPARAM>(pending.CaretIndex), 0);
}

Integer TCustomListBox::TopIndex() { return static_cast<Integer>(SendMessage(Handle(), LB_GETTOPINDEX, 0, 0)); }
void TCustomListBox::SetTopIndex(Integer value) {
  // Repaints only if the window accepted the index.
  if (SendMessage(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(value), 0) != LB_ERR) Invalidate();
}

Integer TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
  TRect rc = GetClientRect();
  // The answer holds the item in its low word and, in its high word, whether the point lies
  // outside it. With 3 items, 0x00000002 gives 2; 0x00010002, a point below the last item, gives
  // -1 if an existing item is asked for and otherwise 3, the place for a new one.
  LRESULT r = SendMessage(Handle(), LB_ITEMFROMPOINT, 0, MakeLParam(pos.X, pos.Y));
  if (!rc.Contains(pos)) return -1;
  if ((r >> 16) & 0xFFFF) return existing ? -1 : fItems->Count();
  return static_cast<Integer>(r & 0xFFFF);
}

TRect TCustomListBox::ItemRect(Integer index) {
  TRect r;
  const Integer count = fItems->Count();
  if (index >= 0 && index < count) {
    SendMessage(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  } else if (index == count) {
    // The place a new item would take.
    if (count > 0) {
      SendMessage(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&r));
      // The last item's rectangle moved down by its own height: from 26 to 39 it becomes 39 to 52.
      // An index outside 0 to count leaves the rectangle as it was constructed.
      r.Offset(0, r.Height());
    } else {
      r = TRect{0, 0, GetClientRect().Right, ItemHeight()};
    }
  }
  return r;
}

void TCustomListBox::SelectAll() {
  if (!fMultiSelect) return;
  SendMessage(Handle(), LB_SETSEL, 1, -1);
  Invalidate();
}

void TCustomListBox::ClearSelection() {
  if (fMultiSelect) {
    SendMessage(Handle(), LB_SETSEL, 0, -1);
    Invalidate();
  } else {
    SetItemIndex(-1);
  }
}

void TCustomListBox::CNCommand(TMessage& msg) {
  switch (msg.WParamHi()) {
    case LBN_SELCHANGE:
      // The selection is painted by this control, so a change of it needs a repaint before the
      // handlers are told. OnClick comes before OnChange.
      Invalidate();
      if (OnClick) OnClick(this);
      if (OnChange) OnChange(this);
      break;
    case LBN_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    default:
      break;
  }
}

void TCustomListBox::PaintWindow(HDC dc) {
  // The items are painted first and the inherited painting follows, so whatever that draws lies on
  // top of them.
  if (dc && HandleAllocated()) PaintOnDc(this, dc, [this](TCanvas* canvas) { PaintItems(canvas); });
  inherited::PaintWindow(dc);
}

void TCustomListBox::PaintItems(TCanvas* canvas) {
  TRect client = GetClientRect();
  canvas->Brush()->SetColor(Color());
  // The whole client area is filled first, since the items may end above its bottom edge.
  canvas->FillRect(client);
  HWND h = Handle();
  // A descendant may ask for owner drawing in its window style alone.
  const bool ownerDraw = fStyle == lbOwnerDrawFixed || fStyle == lbOwnerDrawVariable || fStyle == lbVirtualOwnerDraw ||
                         (GetWindowLong(h, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
  // The focused item is the caret's (the selected one unless several may be).
  const Integer caretIndex = static_cast<Integer>(SendMessage(h, LB_GETCARETINDEX, 0, 0));
  // The focus falls on the caret's item, else the chosen one, else item 0, so a focused list with
  // nothing chosen still shows where the keyboard is.
  const Integer count = fItems->Count(), focusIndex = caretIndex >= 0 ? caretIndex : std::max<Integer>(ItemIndex(), 0);
  for (Integer i = TopIndex(); i < count; ++i) {
    TRect r = ItemRect(i);
    // An item partly in view is still painted; the loop ends at the first that begins at or below
    // the bottom edge.
    if (r.Top >= client.Bottom) break;
    const bool selected = SendMessage(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
    if (ownerDraw) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_LISTBOX;
      dis.itemID = i;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (Focused() && i == focusIndex ? ODS_FOCUS : 0) |
                      (Enabled() ? 0 : ODS_DISABLED);
      dis.hwndItem = h;
      dis.hDC = canvas;
      dis.rcItem = r;
      dis.itemData = SendMessage(h, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      // The parent gets the request as it would from a platform list box, and the item is drawn
      // when it comes back to this control as CN_DRAWITEM. The focus is passed as a state bit, so
      // the drawing of the item decides how to show it.
      SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&dis));
    } else {
      DrawItemText(canvas, r, fItems->Strings(i), selected);
      if (Focused() && i == focusIndex) canvas->DrawFocusRect(r);
    }
  }
}

void TCustomListBox::RegisterMessages() {
  RegisterListControlMessages(StaticClass());
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TCustomListBox::CNCommand)});
}

// --- TCustomComboBox ---

TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomListControl(owner) {
  fControlStyle = csSetCaption | csDoubleClicks;
  SetBounds(fLeft, fTop, 145, 21);
}

const TCustomListControl::TMsgSet& TCustomComboBox::Msgs() const {
  // The same order as in the list box's table, with the combo box's numbers; the shared item code
  // works on either.
  static const TMsgSet m{CB_ADDSTRING,   CB_INSERTSTRING,    CB_DELETESTRING,  CB_RESETCONTENT,  CB_GETCOUNT,
                         CB_GETCURSEL,   CB_SETCURSEL,       CB_GETLBTEXT,     CB_GETLBTEXTLEN,  CB_GETITEMDATA,
                         CB_SETITEMDATA, CB_FINDSTRINGEXACT, CB_SETITEMHEIGHT, CB_GETITEMHEIGHT};
  return m;
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
  // Indexed by fStyle, in the order of TComboBoxStyle. Both owner-draw styles build on the
  // drop-down list, so they have no text to edit.
  static constexpr Cardinal kStyle[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                        CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  inherited::CreateParams(params);
  CreateSubClass(params, u"COMBOBOX");
  params.Style |= kStyle[fStyle] | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  if (fSorted) params.Style |= CBS_SORT;
}

// The window takes the text and the choice as they were kept, the text never matched to the
// items again (which could choose another item); a list style shows its chosen item or none.
void TCustomComboBox::CreateWnd() {
  // Must come before the inherited call, which takes the kept state away and starts a new one.
  Pending().Text = fText;
  inherited::CreateWnd();
  TCreateParams p;
  CreateParams(p);
  ApplyListStyle(this, p.Style);
  HWND h = Handle();
  if (ListStyle()) SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(ItemIndex()), 0);
  // The drop-down count, the text limit and the font live in the control, so each new window has
  // to be given them again.
  SendMessage(h, LBM_MEASUREITEMS, 0, 0);
  SendMessage(h, CB_SETMINVISIBLE, static_cast<WPARAM>(fDropDownCount), 0);
  SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(fMaxLength), 0);
  SendMessage(h, CBM_SYNCEDIT, 0, 0);
  SendFont();
}

// An open list goes with the window, as the platform closes it: the control hears it close
// (unless it is being freed), and the state kept for the next window has it closed.
void TCustomComboBox::DestroyWnd() {
  if (!(ComponentState() & csDestroying) && SendMessage(Handle(), CB_GETDROPPEDSTATE, 0, 0))
    SendMessage(Handle(), CB_SHOWDROPDOWN, false, 0);
  inherited::DestroyWnd();
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (fStyle == value) return;
  fStyle = value;
  RecreateWnd();
  // Without a window no one else brings the text in line with the new style: going from an edit
  // style to a list style may leave a text that is no item's.
  if (!Live()) KeptItemsChanged();
}

// Without a window the text follows the items as the window's does: a list style's shows the
// chosen item, or none when it goes.
void TCustomComboBox::KeptItemsChanged() {
  TNativeState& n = Pending();
  n.Text = fText;
  if (ListStyle()) ShowChosenNativeItem(n);
  // An unchanged text keeps its stamp; a new one is taken only when the text differs.
  if (n.Text == fText) return;
  fText = n.Text;
  fTextStamp = NewTextStamp();
}

Integer TCustomComboBox::ItemIndex() { return inherited::ItemIndex(); }

void TCustomComboBox::SetItemIndex(Integer value) {
  if (!Live()) {
    // The text shows the chosen item, or none, as the window's would; the item chosen again
    // changes nothing.
    const bool same = value >= 0 && value < fItems->Count() && value == Pending().ItemIndex;
    // Keeps a text that matches the item but is spelled otherwise. If "RED" was set and picked the
    // item "Red", choosing that item again leaves "RED".
    if (same) return;
    inherited::SetItemIndex(value);
    const Integer i = Pending().ItemIndex;
    Pending().Text = i >= 0 ? fItems->Strings(i) : String();
    fText = Pending().Text;
    fTextStamp = NewTextStamp();
    return;
  }
  // Sent directly rather than through the inherited method, which does nothing when the index is
  // already -1: a text typed into the edit part would then stay.
  if (value < 0 || value >= fItems->Count()) {
    // None chosen: the list styles show nothing, the edit styles keep no text either.
    SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Invalidate();
    return;
  }
  inherited::SetItemIndex(value);
}

// Without a window the text picks the first item it matches (case aside), else none; a list
// style takes only an item, and shows that item's text, as the window does. The text held
// already changes nothing, the choice neither.
void TCustomComboBox::WMSetText(TMessage& msg) {
  if (Live()) return VCL_INHERITED(msg);
  if (SameTextSet(msg)) return;
  const String text = msg.LParam ? String(reinterpret_cast<const Char*>(msg.LParam)) : String();
  TNativeState& n = Pending();
  // The first match wins. With an item "Red" and the text "RED", both kinds of style choose that
  // item; the edit styles keep "RED", while a list style shows "Red".
  const auto found = std::find_if(n.Items.begin(), n.Items.end(), [&](const String& item) { return SameText(item, text); });
  const Integer i = found == n.Items.end() ? -1 : static_cast<Integer>(found - n.Items.begin());
  if (ListStyle() && i < 0) {
    // A list style refuses a text that is no item's: the caller gets CB_ERR, and the text and
    // choice stay as they were.
    msg.Result = CB_ERR;
    return;
  }
  const String shown = ListStyle() ? *found : text;
  n.ItemIndex = i;
  n.Text = shown;
  const LPARAM given = msg.LParam;
  // The inherited handler reads the text from the message, so it is pointed at the spelling to be
  // kept, and the caller's pointer is put back afterwards.
  msg.LParam = reinterpret_cast<LPARAM>(shown.c_str());
  VCL_INHERITED(msg);
  msg.LParam = given;
}

bool TCustomComboBox::DroppedDown() { return Live() && SendMessage(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0; }
void TCustomComboBox::SetDroppedDown(bool value) { SendMessage(Handle(), CB_SHOWDROPDOWN, value, 0); }

void TCustomComboBox::SetDropDownCount(Integer value) {
  // At least one item is shown; zero and negative counts become 1.
  fDropDownCount = std::max(1, value);
  if (Live()) SendMessage(Handle(), CB_SETMINVISIBLE, static_cast<WPARAM>(fDropDownCount), 0);
}

void TCustomComboBox::SetMaxLength(Integer value) {
  // Negative limits become 0, which CB_LIMITTEXT takes as no limit of the program's own.
  fMaxLength = std::max(0, value);
  if (Live()) SendMessage(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(fMaxLength), 0);
}

HWND TCustomComboBox::EditHandle() {
  COMBOBOXINFO info;
  return GetComboBoxInfo(Handle(), &info) ? info.hwndItem : 0;
}

HWND TCustomComboBox::ListHandle() {
  COMBOBOXINFO info;
  return GetComboBoxInfo(Handle(), &info) ? info.hwndList : 0;
}

Integer TCustomComboBox::SelStart() {
  HWND e = EditHandle();
  // Without an edit part the selection reads as 0, and the setters below do nothing.
  if (!e) return 0;
  Cardinal start = 0, end = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(start);
}

Integer TCustomComboBox::SelLength() {
  HWND e = EditHandle();
  if (!e) return 0;
  Cardinal start = 0, end = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(end - start);
}

// An end of -1 reaches to the end of the text, as EM_SETSEL defines it; SelectAll and the
// completion in KeyPress use that.
void TCustomComboBox::SetEditSel(Integer start, Integer end) {
  if (HWND e = EditHandle()) SendMessage(e, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// Start and end are the same, so any selection is dropped and the caret is placed. A start
// therefore has to be set before the length.
void TCustomComboBox::SetSelStart(Integer value) { SetEditSel(value, value); }

void TCustomComboBox::SetSelLength(Integer value) {
  const Integer start = SelStart();
  SetEditSel(start, SelectionEnd(start, value));
}

String TCustomComboBox::SelText() {
  Integer start = SelStart(), length = SelLength();
  String text = Text();
  // Also keeps substr from throwing, which it does for a start beyond the end of the text.
  if (start >= static_cast<Integer>(text.size())) return String();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TCustomComboBox::SetSelText(const String& value) {
  if (HWND e = EditHandle()) SendMessage(e, EM_REPLACESEL, 0, Str(value));
}

void TCustomComboBox::SelectAll() { SetEditSel(0, -1); }

void TCustomComboBox::KeyPress(Char& key) {
  // The inherited method runs first, so a key it sets to 0 ends here with the control characters,
  // such as Backspace (8) and Enter (13), which take no part in completion.
  inherited::KeyPress(key);
  if (key < 32 || !Live()) return;
  if (fAutoDropDown && !DroppedDown()) SetDroppedDown(true);
  if (!fAutoComplete) return;
  const UInt64 now = os::GetTickCount64();
  // A character beyond the first plane searches as one: its high half waits for the low one.
  const Char high = std::exchange(fTypedHalf, Char(0));
  if (fStyle == csDropDown || fStyle == csSimple) {
    // The high half goes on to the edit part, which holds it for the low one, and the low
    // half completes with both.
    if (IsHighHalf(key)) {
      fTypedHalf = key;
      return;
    }
    // A low half with no high half before it goes on to the edit part and completes nothing.
    if (IsLowHalf(key) && !high) return;
    // What is typed before the selection plus the key: an item starting so completes it and
    // the rest stays selected, so typing on replaces it.
    String typed = Text().substr(0, static_cast<size_t>(std::min<Integer>(SelStart(), Text().size())));
    if (IsLowHalf(key)) typed += high;
    typed += key;
    LRESULT i = SendMessage(Handle(), CB_FINDSTRING, static_cast<WPARAM>(-1), Str(typed));
    // With no item starting so, the key is left as it is, and the edit part inserts it as usual.
    if (i == CB_ERR) return;
    key = 0;
    // With the items "apple" and "apricot" and "ap" typed, the key "r" makes "apr". "apricot" is
    // found and becomes the text, and the selection from 3 to the end covers "icot". The key was
    // set to 0 because the item's text already contains it.
    SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    const auto length = static_cast<Integer>(typed.size());
    SetEditSel(length, -1);
    // Called directly, since choosing an item by CB_SETCURSEL sends no notification.
    Change();
    return;
  }
  // The list styles search by what was typed within the delay; a pause starts afresh.
  if (IsHighHalf(key) || (IsLowHalf(key) && !high)) {
    if (IsHighHalf(key)) fTypedHalf = key;
    key = 0;
    return;
  }
  // Once the delay has passed since the last key, the search begins anew; until then the key is
  // added to what was typed before.
  if (now - fLastTyped >= fAutoCompleteDelay) fFilter.clear();
  fLastTyped = now;
  if (IsLowHalf(key)) fFilter += high;
  fFilter += key;
  LRESULT i = SendMessage(Handle(), CB_FINDSTRING, static_cast<WPARAM>(-1), Str(fFilter));
  // The key is used up whether an item is found or not, so nothing further acts on it.
  key = 0;
  if (i == CB_ERR) {
    // Takes back the character that found nothing, both halves of it if it has two, so that the
    // next key is tried on the part that did match. With "beta" in the list, "b" is found, "x" is
    // dropped, and "e" then searches for "be".
    fFilter.resize(static_cast<size_t>(PreviousPoint(fFilter, static_cast<Integer>(fFilter.size()))));
    return;
  }
  // Typing on within the same item's name finds it again, and that is not reported as a new
  // choice.
  if (i != ItemIndex()) {
    SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    Invalidate();
    Select();
  }
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  // A handler for OnSelect takes the place of OnChange for a choice from the list; without one,
  // the choice is told through Change.
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::CNCommand(TMessage& msg) {
  switch (msg.WParamHi()) {
    case CBN_SELCHANGE:
      Invalidate();
      // A choice is told as a click first and then as a selection.
      Click();
      Select();
      break;
    case CBN_EDITCHANGE:
      Change();
      break;
    case CBN_DROPDOWN:
      DropDown();
      break;
    case CBN_CLOSEUP:
      CloseUp();
      break;
    case CBN_SELENDOK:
      if (fAutoCloseUp && DroppedDown()) SetDroppedDown(false);
      break;
    default:
      break;
  }
}

void TCustomComboBox::CMCancelMode(TMessage& msg) {
  // LParam names the control the message concerns. When that is the box itself, nothing is
  // cancelled, so using the box does not end its own mode.
  if (reinterpret_cast<TControl*>(msg.LParam) != this && Live()) SendMessage(Handle(), WM_CANCELMODE, 0, 0);
}

void TCustomComboBox::PaintWindow(HDC dc) {
  if (dc && HandleAllocated()) PaintOnDc(this, dc, [this](TCanvas* canvas) { PaintFace(canvas, ItemIndex(), Text()); });
  inherited::PaintWindow(dc);
}

void TCustomComboBox::PaintFace(TCanvas* canvas, Integer index, const String& value) {
  canvas->Font()->Assign(Font());
  TRect client = GetClientRect();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  TRect text = client;
  // Leaves 18 pixels at the right for the button drawn below; the two widths must agree.
  text.Right -= 18;
  if (fStyle == csOwnerDrawFixed || fStyle == csOwnerDrawVariable) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_COMBOBOX;
    // The index is -1 when nothing is chosen. ODS_COMBOBOXEDIT tells the drawing code that this is
    // the box's field and not a row of its list.
    dis.itemID = index;
    dis.itemState = ODS_COMBOBOXEDIT | (Focused() ? ODS_SELECTED | ODS_FOCUS : 0);
    dis.hwndItem = Handle();
    dis.hDC = canvas;
    dis.rcItem = text;
    SendMessage(GetParent(Handle()), WM_DRAWITEM, static_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&dis));
  } else {
    // Highlighted only for a focused drop-down list. Where there is an edit part, PaintEditPart
    // draws the text and its selection.
    DrawItemText(canvas, text, value, fStyle == csDropDownList && Focused());
  }
  if (fStyle == csSimple) return;
  // The button: pushed while the list is open, hot under the mouse, grey when disabled.
  TRect button{client.Right - 18, client.Top, client.Right, client.Bottom};
  const bool down = DroppedDown();
  DrawFrameControl(canvas->Handle(), button, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (down ? DFCS_PUSHED : 0) | (Enabled() ? 0 : DFCS_INACTIVE) |
                       (fMouseIn && !down && Enabled() ? DFCS_HOT : 0));
}

void TCustomComboBox::PaintEditPart(HWND part, HDC given) {
  PAINTSTRUCT ps;
  // A device context given by the caller is painted on as it is; otherwise BeginPaint supplies
  // one, and EndPaint must follow on every way out.
  HDC dc = given ? given : BeginPaint(part, &ps);
  if (!dc) return;
  TScopeExit endPaint([&] {
    if (!given) EndPaint(part, &ps);
  });
  TCanvas canvas;
  canvas.SetHandle(dc);
  // Scope exits run in reverse order, so the canvas lets go of the device context before EndPaint
  // takes it back.
  TScopeExit release([&] { canvas.SetHandle(nullptr); });
  canvas.Font()->Assign(Font());
  if (!Enabled()) canvas.Font()->SetColor(clGrayText);
  TRect client;
  ::GetClientRect(part, &client);
  // The box answers for its edit part's colour, as a parent is asked by its edit: a style's
  // hook with the style's colour, else the box's own.
  if (auto brush = reinterpret_cast<HBRUSH>(
          Perform(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), static_cast<LPARAM>(part)))) {
    FillRect(dc, client, brush);
  } else {
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(client);
  }
  // Disabled while focused, it shows neither selection nor caret.
  const bool focused = Focused() && Enabled();
  TEditLineView(part, Font()->LogFont()).Paint(&canvas, focused, fBlink.Drawn(focused));
}

void TCustomComboBox::CMEditPart(TMessage& msg) {
  auto* asked = reinterpret_cast<TEditPartMessage*>(msg.LParam);
  const auto part = reinterpret_cast<HWND>(msg.WParam);
  if (!asked || !part) return;
  TEditLineView line(part, Font()->LogFont());
  if (!line.Valid()) return;
  // msg.Result says whether the box handled the request, and asked->Result carries the answer
  // itself. The cases that handle nothing set it back to 0.
  msg.Result = 1;
  switch (asked->Msg) {
    case WM_PAINT:
      PaintEditPart(part, reinterpret_cast<HDC>(asked->WParam));
      break;
    case EM_CHARFROMPOS:
      // The edit part has a single line, so only X matters and the line is 0.
      asked->Result = MakeCharPos(line.CharFromPos(PointFromLParam(asked->LParam).X), 0);
      break;
    case EM_SCROLLCARET:
      asked->Result = 1;
      if (line.ScrollCaret()) InvalidateRect(part, nullptr, false);
      // Starting the blinking again shows the caret at once where it has moved to.
      if (Focused()) fBlink.Restart(part);
      break;
    case WM_TIMER:
      // A hidden box or one that lost the focus on the way blinks no more.
      if (fBlink.Tick(part, asked->WParam, Focused() && IsWindowVisible(part)))
        InvalidateRect(part, nullptr, false);
      else
        msg.Result = 0;
      break;
    default:
      msg.Result = 0;
      break;
  }
}

void TCustomComboBox::WMSetFocus(TMessage& msg) {
  VCL_INHERITED(msg);
  if (HWND part = EditHandle()) {
    fBlink.Restart(part);
    InvalidateRect(part, nullptr, false);
  }
}

void TCustomComboBox::WMKillFocus(TMessage& msg) {
  VCL_INHERITED(msg);
  // The window may already be gone when the focus is lost, so the edit part is looked up only if
  // there is one.
  HWND part = HandleAllocated() ? EditHandle() : HWND{};
  // The blinking stops before the repaint is asked for, so that the repaint leaves the caret out.
  fBlink.Stop(part);
  if (part) InvalidateRect(part, nullptr, false);
}

void TCustomComboBox::CMMouseEnter(TMessage& msg) {
  VCL_INHERITED(msg);
  // A message about another control is passed over, and fMouseIn keeps a repeated one from
  // repainting the button again.
  if (reinterpret_cast<TControl*>(msg.LParam) != this || fMouseIn) return;
  fMouseIn = true;
  Invalidate();
}

void TCustomComboBox::CMMouseLeave(TMessage& msg) {
  VCL_INHERITED(msg);
  if (reinterpret_cast<TControl*>(msg.LParam) != this || !fMouseIn) return;
  fMouseIn = false;
  Invalidate();
}

void TCustomComboBox::SendFont() {
  // Without a window there is nothing to tell; CreateWnd sends the font when one is made.
  if (Live()) SendMessage(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
}

void TCustomComboBox::CMFontChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  SendFont();
}

void TCustomComboBox::CMDrawListItem(TMessage& msg) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(msg.LParam);
  if (!dis) return;
  TCanvas canvas;
  // Here hDC is a real device context, so a canvas is put around it for this one row. It is taken
  // off again before the canvas is destroyed, also on the way out of an exception.
  canvas.SetHandle(static_cast<HDC>(dis->hDC));
  {
    TScopeExit release([&] { canvas.SetHandle(nullptr); });
    canvas.Font()->Assign(Font());
    PrepareItemColors(&canvas, dis->itemState & odSelected);
    TValueRollback itemCanvas(tItemCanvas, &canvas);
    DrawItem(dis->itemID, dis->rcItem, dis->itemState);
  }
  msg.Result = 1;
}

void TCustomComboBox::RegisterMessages() {
  RegisterListControlMessages(StaticClass());
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TCustomComboBox::CNCommand),
                                          PM_MESSAGE(CM_CANCELMODE, TCustomComboBox::CMCancelMode),
                                          PM_MESSAGE(CM_FONTCHANGED, TCustomComboBox::CMFontChanged),
                                          PM_MESSAGE(CBM_DRAWLISTITEM, TCustomComboBox::CMDrawListItem),
                                          PM_MESSAGE(CBM_EDITPART, TCustomComboBox::CMEditPart),
                                          PM_MESSAGE(WM_CONTEXTMENU, TCustomComboBox::WMContextMenu),
                                          PM_MESSAGE(WM_SETTEXT, TCustomComboBox::WMSetText),
                                          PM_MESSAGE(WM_SETFOCUS, TCustomComboBox::WMSetFocus),
                                          PM_MESSAGE(WM_KILLFOCUS, TCustomComboBox::WMKillFocus),
                                          PM_MESSAGE(CM_MOUSEENTER, TCustomComboBox::CMMouseEnter),
                                          PM_MESSAGE(CM_MOUSELEAVE, TCustomComboBox::CMMouseLeave)});
}

namespace {
// Ends with a null entry, which the loops stop at. Starting up and finishing share the list, so a
// class added here is registered and removed alike.
const TClass* ListClasses() {
  static const TClass classes[] = {TListControlItems::StaticClass(), TCustomListControl::StaticClass(),
                                   TCustomListBox::StaticClass(),    TListBox::StaticClass(),
                                   TCustomComboBox::StaticClass(),   TComboBox::StaticClass(),
                                   nullptr};
  return classes;
}
}  // namespace

void InitializeStdCtrlsLists() {
  // The message handlers go in before the classes are made known by the loop below.
  TCustomListBox::RegisterMessages();
  TCustomComboBox::RegisterMessages();
  for (const TClass* c = ListClasses(); *c; ++c) {
    RegisterPublishedProperties(*c, {});
    RegisterClass(*c);
  }
  using L = TCustomListControl;
  // ItemIndex() is not const, as it may have to ask the window, hence the cast. Both properties
  // are entered at the common base, for list boxes and combo boxes together.
  RegisterPublishedProperties(L::StaticClass(), {PublishedProperty<L>(u"ItemIndex", [](const L* c) { return const_cast<L*>(c)->ItemIndex(); }, &L::SetItemIndex),
                                                 PublishedProperty<L>(u"Sorted", &L::Sorted, &L::SetSorted)});
  using B = TCustomListBox;
  RegisterPublishedProperties(B::StaticClass(),
                              {PublishedProperty<B>(u"MultiSelect", &B::MultiSelect, &B::SetMultiSelect)});
  using C = TCustomComboBox;
  RegisterPublishedProperties(
      C::StaticClass(), {PublishedProperty<C>(u"DropDownCount", &C::DropDownCount, &C::SetDropDownCount),
                         PublishedProperty<C>(u"MaxLength", &C::MaxLength, &C::SetMaxLength)});
  // Only the two final classes get a component factory; the classes they derive from are
  // registered by class alone.
  RegisterComponentClass<TListBox>();
  RegisterComponentClass<TComboBox>();
}

void FinalizeStdCtrlsLists() {
  for (const TClass* c = ListClasses(); *c; ++c) {
    UnregisterMessageHandlers(*c);
    UnregisterPublishedProperties(*c);
    UnregisterComponentFactory(*c);
    UnRegisterClass(*c);
  }
}
