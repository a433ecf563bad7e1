/*
 * Runs the tab control's window class: for each message TabProc fills a local TNativeState from
 * the window, works on that copy and writes it back when something changed. Tab positions are not
 * kept; Layout works them out afresh from the state, and hit tests, rectangle queries and
 * AdjustRect build on its result. Edits end in the changed step, which settles the scroller before
 * the state is stored and then repaints. Mouse and keyboard picks go through Choose, which asks
 * and tells the parent, while TCM_SETCURSEL sends no notification. The functions after the
 * namespace edit a bare TNativeState, without a window.
 */
#include "sys/vcl/win/NativeTabs.h"

#include <algorithm>
#include <atomic>

#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/win/NativeUpDown.h"

const Char* const WC_TABCONTROL = u"SysTabControl32";

namespace {

// One switch serves every tab control. The exchange reads and clears it in one step, so one
// setting fails at most one operation. Callers test it last in their conditions, so a call refused
// for a bad index leaves it set.
std::atomic<bool> gFailNext{false};

// Consumes the failure switch: true when this operation is the one to fail.
bool FailNow() { return gFailNext.exchange(false); }

constexpr Integer kBorder = 2;
// Where the strip ends: tabs further on are cut there, so no sum of a place and a size
// overflows however many tabs there are.
constexpr Int64 kMaxTabPlace = 0x3FFFFFFF;
// Two values at the limit add up to 0x7FFFFFFE, which still fits an Integer.
Integer TabPlace(Int64 v) { return static_cast<Integer>(std::clamp(v, -kMaxTabPlace, kMaxTabPlace)); }

// Rects has one entry per tab, in item order, in client coordinates. RowHeight is the size across
// the strip, so in a vertical control it is a width. Rows counts the moved rows too.
struct TLayout {
  std::vector<TRect> Rects;
  Integer Rows = 0;
  Integer RowHeight = 0;
  Integer FarRows = 0;  // TCS_SCROLLOPPOSITE: the rows moved to the page's other side
};

TSize ImageSize(const TNativeState& n) {
  const auto* images = static_cast<const TCustomImageList*>(n.ImageList);
  return images ? TSize{images->Width(), images->Height()} : TSize{0, 0};
}
bool HasImage(const TNativeState& n, size_t i) { return n.ImageList && n.ItemImages[i] >= 0; }

// A height set with TCM_SETITEMSIZE wins. Otherwise the taller of text and image gets the padding
// on both sides: text 16, image 20 and padding 3 give 26.
Integer RowHeight(const TNativeState& n) {
  if (n.TabSize.Y > 0) return n.TabSize.Y;
  const Integer text = TextMeasurer()->Metrics(NativeFont(n)).Height;
  return TabPlace(std::max(text, n.ImageList ? ImageSize(n).cy : 0) + Int64{2} * n.Padding.Y);
}

Integer Count(const TNativeState& n) { return static_cast<Integer>(n.Items.size()); }
// An index of -1 turns into a huge unsigned value, so the one comparison rejects it as well.
bool Valid(const TNativeState& n, WPARAM index) { return static_cast<size_t>(index) < n.Items.size(); }

// TabSize.X is the exact width with TCS_FIXEDWIDTH and otherwise a minimum. Text 40, padding 6 and
// an image 16 wide give 40 + 12 + 16 + 6 = 74; a TabSize.X of 90 raises that to 90.
Integer TabWidth(const TNativeState& n, size_t i) {
  if ((n.Style & TCS_FIXEDWIDTH) && n.TabSize.X > 0) return n.TabSize.X;
  // "&" marks the next letter (drawn underlined) and takes no room of its own.
  String text = n.Items[i];
  TRect r;
  DrawTextMeasured(nullptr, NativeFont(n), 0, text, r, DT_SINGLELINE | DT_CALCRECT);
  Int64 w = r.Width() + Int64{2} * n.Padding.X;
  if (HasImage(n, i)) w += ImageSize(n).cx + n.Padding.X;
  return TabPlace(std::max<Int64>(w, n.TabSize.X));
}

// The tabs' rectangles: rows along the strip's edge, the chosen tab's row next to the page;
// a single row scrolled so TopIndex is the first tab shown.
TLayout Layout(HWND wnd, const TNativeState& n) {
  TRect client;
  GetClientRect(wnd, &client);
  const bool vertical = n.Style & TCS_VERTICAL, far = n.Style & TCS_BOTTOM;
  // From here on, places are measured along and across the strip; the axes are swapped for a
  // vertical control only when the rectangles are made.
  const Integer length = vertical ? client.Height() : client.Width();
  const Integer across = vertical ? client.Width() : client.Height();
  TLayout l;
  l.RowHeight = RowHeight(n);
  std::vector<Integer> row(n.Items.size());
  std::vector<Int64> start(n.Items.size());
  Int64 x = 0;
  Integer r = 0;
  const bool multi = n.Style & TCS_MULTILINE;
  for (size_t i = 0; i < n.Items.size(); ++i) {
    const Integer w = TabWidth(n, i);
    // The x > 0 test keeps a tab wider than the strip from leaving an empty row before it. With
    // length 100, widths 60, 50 and 30 get rows 0, 1, 1 and starts 0, 0, 50.
    if (multi && x > 0 && x + w > length) {
      ++r;
      x = 0;
    }
    row[i] = r;
    start[i] = x;
    x = std::min(x + w, kMaxTabPlace);
  }
  l.Rows = n.Items.empty() ? 0 : r + 1;
  // Subtracting the first shown tab's start puts the tabs before it at negative places, outside
  // the client area.
  const Int64 shift = !multi && Valid(n, n.TopIndex) ? start[static_cast<size_t>(n.TopIndex)] : 0;
  // With no tab chosen, the last row takes the chosen row's part.
  const Integer selRow = Valid(n, n.ItemIndex) ? row[static_cast<size_t>(n.ItemIndex)] : l.Rows - 1;
  // With TCS_SCROLLOPPOSITE the rows before the chosen one go to the page's other side, the
  // first of them next to the page; otherwise the rows turn round so the chosen one touches it.
  const bool opposite = multi && (n.Style & TCS_SCROLLOPPOSITE);
  l.FarRows = opposite ? selRow : 0;
  const Integer nearRows = l.Rows - l.FarRows;
  for (size_t i = 0; i < n.Items.size(); ++i) {
    Int64 rowTop;
    const Int64 height = l.RowHeight;
    if (opposite && row[i] < selRow) {
      // For a strip on top with a client height of 200, rows of 20 and row 2 chosen, row 0 starts
      // at 160 and row 1 at 180, below the page.
      rowTop = far ? (l.FarRows - 1 - row[i]) * height : across - (l.FarRows - row[i]) * height;
    } else {
      // Place 0 is next to the page.
      const Int64 place = opposite ? row[i] - selRow : (row[i] - selRow + l.Rows) % l.Rows;
      // With three rows of 20 on top and row 1 chosen, rows 1, 2 and 0 get places 0, 1 and 2 and
      // so tops 40, 20 and 0. Adding Rows before the remainder keeps the place from going
      // negative.
      rowTop = far ? across - nearRows * height + place * height : (nearRows - 1 - place) * height;
    }
    const Integer top = TabPlace(rowTop), left = TabPlace(start[i] - shift), w = TabWidth(n, i);
    l.Rects.push_back(vertical ? TRect{top, left, top + l.RowHeight, left + w}
                               : TRect{left, top, left + w, top + l.RowHeight});
  }
  return l;
}

// The point is in client coordinates. The answer is the tab's index or -1, and flags may be null
// when only the index matters.
Integer HitTest(HWND wnd, const TNativeState& n, TPoint pt, UINT* flags) {
  const TLayout l = Layout(wnd, n);
  for (size_t i = 0; i < l.Rects.size(); ++i) {
    const TRect& r = l.Rects[i];
    if (!r.Contains(pt)) continue;
    if (flags) {
      // The icon part starts at the tab's left edge, padding included: with padding 6 and an image
      // 16 wide it is the first 22 pixels.
      const bool icon = HasImage(n, i) && pt.X < r.Left + n.Padding.X + ImageSize(n).cx;
      *flags = icon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
    }
    return static_cast<Integer>(i);
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// The caller's rectangle may lie anywhere: its edges move in 64 bits and stay within Integer.
void AdjustRect(HWND wnd, const TNativeState& n, bool larger, TRect& rc) {
  const TLayout l = Layout(wnd, n);
  // Without larger, the edges move inwards from the control's rectangle to the page's; with it
  // they move back out. One row of 20 on top turns (0, 0, 200, 100) into (2, 22, 198, 98).
  const Int64 sign = larger ? -1 : 1, border = (n.Style & TCS_BUTTONS) ? 0 : kBorder;
  // The strip's side and, with rows moved there, the other side.
  Int64 nearStrip = Int64{l.Rows - l.FarRows} * l.RowHeight, farStrip = Int64{l.FarRows} * l.RowHeight;
  const bool vertical = n.Style & TCS_VERTICAL, far = n.Style & TCS_BOTTOM;
  // After the swap nearStrip is the room taken at the left or top edge and farStrip the room at
  // the right or bottom, whichever side the tabs are on.
  if (far) std::swap(nearStrip, farStrip);
  auto move = [](Integer& edge, Int64 by) { edge = SatAdd(edge, by); };
  move(rc.Left, sign * (border + (vertical ? nearStrip : 0)));
  move(rc.Top, sign * (border + (vertical ? 0 : nearStrip)));
  move(rc.Right, -sign * (border + (vertical ? farStrip : 0)));
  move(rc.Bottom, -sign * (border + (vertical ? 0 : farStrip)));
}

// Answers the parent's result, or 0 when there is no parent to ask, which Choose takes as consent.
// The header lives on the stack, so it is valid only during the send.
LRESULT Notify(HWND wnd, Integer code) {
  HWND parent = GetParent(wnd);
  if (!parent || parent == HWND_MESSAGE) return 0;
  NMHDR hdr{wnd, static_cast<NativeUInt>(GetWindowLong(wnd, GWL_ID)), code};
  return SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// Brings the tab into a scrolled single row.
void Reveal(HWND wnd, TNativeState& n) {
  if ((n.Style & TCS_MULTILINE) || !Valid(n, n.ItemIndex)) return;
  // Must come before the sum below, which runs from TopIndex up to the chosen tab.
  if (n.ItemIndex < n.TopIndex) n.TopIndex = n.ItemIndex;
  TRect client;
  GetClientRect(wnd, &client);
  const Integer length = (n.Style & TCS_VERTICAL) ? client.Height() : client.Width();
  // Where the chosen tab ends, measured once: each tab left out at the start takes its width off.
  Int64 end = 0;
  // With length 100 and tabs of 40, choosing tab 3 from TopIndex 0 gives 160; dropping two tabs
  // leaves 80 and TopIndex 2. The loop stops at the chosen tab even if that alone is too wide.
  for (Integer i = n.TopIndex; i <= n.ItemIndex; ++i) end += TabWidth(n, static_cast<size_t>(i));
  while (n.TopIndex < n.ItemIndex && end > length) end -= TabWidth(n, static_cast<size_t>(n.TopIndex++));
}

void SyncScroller(HWND wnd, TNativeState& n);

// The user's choice: the parent may refuse it.
void Choose(HWND wnd, Integer index) {
  TNativeState n;
  if (!GetNativeState(wnd, &n) || !Valid(n, static_cast<WPARAM>(index)) || index == n.ItemIndex) return;
  if (Notify(wnd, TCN_SELCHANGING) != 0) return;
  // The parent's handler may have changed the tabs or destroyed the window, so the state is read
  // again and the index checked again; storing the earlier copy would undo the handler's changes.
  if (!GetNativeState(wnd, &n) || !Valid(n, static_cast<WPARAM>(index))) return;
  n.ItemIndex = index;
  Reveal(wnd, n);
  SyncScroller(wnd, n);
  SetNativeState(wnd, n);
  InvalidateRect(wnd, nullptr, false);
  // Sent after the state is stored, so a parent that asks for TCM_GETCURSEL here gets the new tab.
  Notify(wnd, TCN_SELCHANGE);
}

// Fields outside the mask keep their values, and a null text stores an empty one. The side arrays
// must already be as long as Items.
void Store(TNativeState& n, size_t i, const TCITEM& item) {
  if (item.mask & TCIF_TEXT) n.Items[i] = item.pszText ? String(item.pszText) : String();
  if (item.mask & TCIF_IMAGE) n.ItemImages[i] = item.iImage;
  if (item.mask & TCIF_PARAM) n.ItemData[i] = item.lParam;
  // Only bits in dwStateMask change: state 3 with mask 2 and dwState 0 becomes 1.
  if (item.mask & TCIF_STATE) n.ItemStates[i] = (n.ItemStates[i] & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

LPARAM PackSize(TPoint p) { return static_cast<LPARAM>((p.X & 0xFFFF) | ((p.Y & 0xFFFF) << 16)); }
// The halves are sign-extended because mouse positions come through here too: 0xFFFF must read as
// -1, a point just outside the client area, and not as 65535.
TPoint UnpackSize(LPARAM v) {
  return TPoint{static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>((v >> 16) & 0xFFFF)};
}

constexpr Integer kScrollerWidth = 34;

// An overflowing single row gets an up-down at its end that scrolls the tabs; it goes when
// the tabs fit again. Its handle lives in Buddy (checked: a recreated window has none yet).
void SyncScroller(HWND wnd, TNativeState& n) {
  HWND scroller = n.Buddy && IsWindow(n.Buddy) && GetParent(n.Buddy) == wnd ? n.Buddy : 0;
  TRect client;
  GetClientRect(wnd, &client);
  bool overflow = false;
  if (!(n.Style & (TCS_MULTILINE | TCS_VERTICAL)) && !n.Items.empty()) {
    Int64 total = 0;
    // Each width means measuring text, so the sum stops once the strip is known to overflow.
    for (size_t i = 0; i < n.Items.size() && total <= client.Width(); ++i) total += TabWidth(n, i);
    overflow = total > client.Width();
  }
  if (!overflow) {
    if (scroller) DestroyWindow(scroller);
    n.Buddy = 0;
    n.TopIndex = 0;
    return;
  }
  const Integer height = RowHeight(n);
  const Integer top = (n.Style & TCS_BOTTOM) ? client.Height() - height : 0;
  if (!scroller)
    scroller = CreateWindowEx(0, UPDOWN_CLASS, u"", WS_CHILD | WS_VISIBLE | UDS_HORZ, client.Width() - kScrollerWidth,
                              top, kScrollerWidth, height, wnd, 0, nullptr);
  n.Buddy = scroller;
  if (!scroller) return;
  // The up-down's position is a tab index, which lets WM_HSCROLL use it directly as TopIndex. The
  // range goes first because a position is held within it.
  SendMessage(scroller, UDM_SETRANGE32, 0, Count(n) - 1);
  SendMessage(scroller, UDM_SETPOS32, 0, n.TopIndex);
}

LRESULT TabProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeState n;
  if (!GetNativeState(wnd, &n)) return 0;
  // The cases below index the side arrays by tab number, so these are brought to the length of
  // Items first.
  FitNativeTabs(n);
  // SyncScroller may alter Buddy and TopIndex, so it has to run before the state is stored.
  auto changed = [&] {
    SyncScroller(wnd, n);
    SetNativeState(wnd, n);
    InvalidateRect(wnd, nullptr, false);
  };
  switch (msg) {
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEM*>(lParam);
      // A negative index is refused, while one past the end appends: index 10 with three tabs
      // inserts at 3 and answers 3.
      if (!item || static_cast<NativeInt>(wParam) < 0 || FailNow()) return -1;
      const size_t at = std::min(static_cast<size_t>(wParam), n.Items.size());
      InsertNativeTab(n, at, *item);
      changed();
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM: {
      if (!Valid(n, wParam) || FailNow()) return 0;
      DeleteNativeTab(n, wParam);
      changed();
      return 1;
    }
    case TCM_DELETEALLITEMS:
      if (FailNow()) return 0;
      n.Items.clear();
      n.ItemImages.clear();
      n.ItemStates.clear();
      n.ItemData.clear();
      n.ItemIndex = n.HotIndex = -1;
      n.TopIndex = 0;
      changed();
      return 1;
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      if (!item || !Valid(n, wParam)) return 0;
      const size_t i = wParam;
      // One place is kept for the terminator: a cchTextMax of 4 turns "Files" into "Fil". Without
      // a usable buffer the text is skipped and the other fields are still filled.
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const size_t len = std::min(n.Items[i].size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy_n(n.Items[i].begin(), len, item->pszText);
        item->pszText[len] = 0;
      }
      if (item->mask & TCIF_IMAGE) item->iImage = n.ItemImages[i];
      if (item->mask & TCIF_PARAM) item->lParam = n.ItemData[i];
      if (item->mask & TCIF_STATE) item->dwState = n.ItemStates[i] & item->dwStateMask;
      return 1;
    }
    case TCM_SETITEMW: {
      const auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (!item || !Valid(n, wParam) || FailNow()) return 0;
      Store(n, wParam, *item);
      changed();
      return 1;
    }
    case TCM_GETITEMCOUNT:
      return Count(n);
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return n.ItemIndex;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      // -1 chooses no tab.
      if ((!Valid(n, wParam) && wParam != static_cast<WPARAM>(-1)) || FailNow()) return -1;
      // Answers the tab chosen before, which is -1 if there was none.
      const Integer old = n.ItemIndex;
      n.ItemIndex = static_cast<Integer>(wParam);
      Reveal(wnd, n);
      changed();
      return old;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      return info ? HitTest(wnd, n, info->pt, &info->flags) : -1;
    }
    case TCM_ADJUSTRECT:
      if (auto* rc = reinterpret_cast<TRect*>(lParam)) AdjustRect(wnd, n, wParam != 0, *rc);
      return 0;
    case TCM_SETITEMSIZE: {
      // Taken before the new size is stored. While no size has been set, it reports width 0 and
      // the computed row height.
      const LPARAM old = PackSize(n.TabSize.X > 0 || n.TabSize.Y > 0 ? n.TabSize : TPoint{0, RowHeight(n)});
      n.TabSize = UnpackSize(lParam);
      changed();
      return old;
    }
    case TCM_SETPADDING:
      n.Padding = UnpackSize(lParam);
      changed();
      return 0;
    case TCM_SETIMAGELIST: {
      // The control keeps just the pointer: the old list goes back to the sender, and neither list
      // is freed here.
      void* old = n.ImageList;
      n.ImageList = reinterpret_cast<void*>(lParam);
      changed();
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(n.ImageList);
    case TCM_HIGHLIGHTITEM:
      if (!Valid(n, wParam)) return 0;
      if (lParam & 0xFFFF) n.ItemStates[wParam] |= TCIS_HIGHLIGHTED;
      else n.ItemStates[wParam] &= ~TCIS_HIGHLIGHTED;
      changed();
      return 1;
    case TCM_GETITEMRECT: {
      auto* rc = reinterpret_cast<TRect*>(lParam);
      if (!rc || !Valid(n, wParam)) return 0;
      *rc = Layout(wnd, n).Rects[wParam];
      return 1;
    }
    case TCM_GETROWCOUNT:
      return Layout(wnd, n).Rows;
    case WM_LBUTTONDOWN: {
      const Integer hit = HitTest(wnd, n, UnpackSize(lParam), nullptr);
      // Choose loads and stores its own copy of the state, so n is out of date afterwards and must
      // not be written back.
      if (hit >= 0) Choose(wnd, hit);
      if (!(n.Style & TCS_FOCUSNEVER)) SetFocus(wnd);
      return 0;
    }
    case WM_SETFONT:
      // The font decides text widths and the row height, so the scroller has to be settled again.
      StoreNativeFont(n, wParam);
      changed();
      return 0;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: {
      // The tab under the mouse, drawn hot with TCS_HOTTRACK.
      const Integer hot = msg == WM_MOUSELEAVE ? -1 : HitTest(wnd, n, UnpackSize(lParam), nullptr);
      // Moves within one tab end here, without a store or a repaint.
      if (hot == n.HotIndex) break;
      n.HotIndex = hot;
      SetNativeState(wnd, n);
      if (n.Style & TCS_HOTTRACK) InvalidateRect(wnd, nullptr, false);
      break;
    }
    case WM_GETDLGCODE:
      // Asks the dialog's keyboard handling to leave the arrow keys to this window, where
      // WM_KEYDOWN uses them.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(wnd, nullptr, false);  // the chosen tab's focus mark
      break;
    case WM_HSCROLL:
      // Anything but a new position from the control's own up-down gets default handling.
      if (static_cast<HWND>(lParam) != n.Buddy || (wParam & 0xFFFF) != SB_THUMBPOSITION) break;
      // The position came from the scroller, so it need not be sent back there; storing and
      // repainting are enough.
      n.TopIndex = std::clamp(static_cast<Integer>(static_cast<int16_t>((wParam >> 16) & 0xFFFF)), 0,
                              std::max(0, Count(n) - 1));
      SetNativeState(wnd, n);
      InvalidateRect(wnd, nullptr, false);
      return 0;
    case WM_SIZE:
      // The client size decides whether the scroller is needed and where it stands.
      changed();
      break;
    case WM_KEYDOWN: {
      const Integer count = Count(n), sel = n.ItemIndex;
      // Leaving early for an empty control also keeps the remainder below from dividing by zero.
      if (count == 0) break;
      // Ctrl+Tab wraps and the arrows stop at the ends: with four tabs, Ctrl+Tab goes from 3 to 0,
      // while Right stays on 3. With no tab chosen (-1), Left and Right both give 0.
      Integer next = sel;
      if (wParam == VK_TAB && IsKeyDown(VK_CONTROL))
        next = IsKeyDown(VK_SHIFT) ? (sel <= 0 ? count - 1 : sel - 1) : (sel + 1) % count;
      else if (wParam == VK_LEFT || wParam == VK_UP) next = std::max(0, sel - 1);
      else if (wParam == VK_RIGHT || wParam == VK_DOWN) next = std::min(count - 1, sel + 1);
      else if (wParam == VK_HOME) next = 0;
      else if (wParam == VK_END) next = count - 1;
      else break;
      Choose(wnd, next);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

}  // namespace

// Items sets the length for the three side arrays. New slots get no image (-1), no state bits and
// zero data; surplus slots are dropped.
void FitNativeTabs(TNativeState& n) {
  n.ItemImages.resize(n.Items.size(), -1);
  n.ItemStates.resize(n.Items.size(), 0);
  n.ItemData.resize(n.Items.size(), 0);
}

// The position must be at most the number of tabs. A blank slot goes into all four arrays before
// Store fills it, so fields outside the mask keep their defaults.
void InsertNativeTab(TNativeState& n, size_t at, const TCITEM& item) {
  FitNativeTabs(n);
  const auto pos = static_cast<std::ptrdiff_t>(at);
  n.Items.insert(n.Items.begin() + pos, String());
  n.ItemImages.insert(n.ItemImages.begin() + pos, -1);
  n.ItemStates.insert(n.ItemStates.begin() + pos, 0);
  n.ItemData.insert(n.ItemData.begin() + pos, 0);
  Store(n, at, item);
  // The first tab becomes the chosen one without a notification. Later inserts keep the same tab
  // chosen: with tab 2 chosen, an insert at 1 makes it 3.
  if (n.Items.size() == 1)
    n.ItemIndex = 0;
  else if (n.ItemIndex >= static_cast<Integer>(at))
    ++n.ItemIndex;
}

// The position must name an existing tab, since it is not checked here.
void DeleteNativeTab(TNativeState& n, size_t at) {
  FitNativeTabs(n);
  const auto pos = static_cast<std::ptrdiff_t>(at);
  n.Items.erase(n.Items.begin() + pos);
  n.ItemImages.erase(n.ItemImages.begin() + pos);
  n.ItemStates.erase(n.ItemStates.begin() + pos);
  n.ItemData.erase(n.ItemData.begin() + pos);
  const auto index = static_cast<Integer>(at);
  // Deleting the chosen tab leaves none chosen, and no neighbour takes over. With tab 3 chosen,
  // deleting tab 1 makes it 2.
  if (n.ItemIndex == index)
    n.ItemIndex = -1;
  else if (n.ItemIndex > index)
    --n.ItemIndex;
  // The old hot index could now name another tab; the next mouse move finds it again.
  n.HotIndex = -1;
  // The inner max keeps the upper bound at 0 when the last tab has gone, since clamp needs bounds
  // in order.
  n.TopIndex = std::clamp(n.TopIndex, 0, std::max(0, Count(n) - 1));
}

// Passing false cancels a failure that has not been used yet.
void SetTabControlFailNext(bool fail) { gFailNext = fail; }

void RegisterNativeTabClass() { RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &TabProc, WC_TABCONTROL}); }
