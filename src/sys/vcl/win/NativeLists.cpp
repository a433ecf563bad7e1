// The list box and combo box procedures. As with the other native classes, each message
// works on a copy of the record's state and writes it back before anyone is notified.
#include "sys/system/ScopeExit.h"
#include "sys/vcl/win/NativeLists.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "sys/system/Saturate.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/win/NativeClasses.h"
#include "sys/vcl/win/NativeItems.h"

const Char* const COMBOLBOX_CLASS = u"ComboLBox";

namespace {

const Char* TextParam(LPARAM lParam) { return lParam ? reinterpret_cast<const Char*>(lParam) : u""; }

// The tallest item, as LB_SETITEMHEIGHT takes it; a measured item is no taller.
constexpr Integer kMaxItemHeight = 255;

Integer WidthOf(const TRect& r) { return std::max(0, SatSub(r.Right, r.Left)); }

// The item operations both classes share, over a copy of the state.
struct TItems {
  TNativeState& n;
  bool sorted;
  Integer Count() const { return static_cast<Integer>(n.Items.size()); }
  bool Valid(LRESULT i) const { return i >= 0 && i < Count(); }
  void Fit() { FitNativeItems(n); }
  // At `at`, -1 for the end; LB_ERR (CB_ERR) past the end.
  LRESULT Insert(LRESULT at, const String& s) {
    Fit();
    if (at == -1) at = Count();
    if (at < 0 || at > Count()) return LB_ERR;
    InsertNativeItem(n, static_cast<Integer>(at), s);
    return at;
  }
  Integer Add(const String& s) { return static_cast<Integer>(Insert(sorted ? SortedNativePlace(n, s) : Count(), s)); }
  LRESULT Delete(LRESULT at) {
    if (!Valid(at)) return LB_ERR;
    DeleteNativeItem(n, static_cast<Integer>(at));
    return Count();
  }
  void Reset() { ResetNativeItems(n); }
  // Starting after `after` and wrapping: a prefix match, or with exact the whole text.
  LRESULT Find(LRESULT after, const String& s, bool exact) const {
    if (Count() == 0) return LB_ERR;
    LRESULT start = after < 0 || after >= Count() ? -1 : after;
    for (LRESULT k = 1; k <= Count(); ++k) {
      auto i = static_cast<Integer>((start + k) % Count());
      const String& item = n.Items[i];
      if (exact ? SameText(item, s) : (item.size() >= s.size() && SameText(item.substr(0, s.size()), s))) return i;
    }
    return LB_ERR;
  }
  LRESULT GetText(LRESULT i, LPARAM out) const {
    if (!Valid(i)) return LB_ERR;
    const String& s = n.Items[i];
    if (Char* p = reinterpret_cast<Char*>(out)) std::copy(s.begin(), s.end(), p), p[s.size()] = 0;
    return static_cast<LRESULT>(s.size());
  }
  Integer Height(Integer i) const {
    if (i >= 0 && i < static_cast<Integer>(n.ItemHeights.size()) && n.ItemHeights[i] > 0) return n.ItemHeights[i];
    return n.ItemHeight > 0 ? n.ItemHeight : kDefaultItemHeight;
  }
};

// Asks the parent of a variable owner-drawn list or combo box to measure the items, as each
// comes, and keeps their heights in the window's state and in n, the caller's copy of it. An
// item measured is never 0 high: 0 is one not measured yet.
void MeasureItems(HWND wnd, UINT ctlType, TNativeState& n, const std::vector<Integer>& items, Integer height) {
  const HWND parent = GetParent(wnd);
  for (Integer i : items) {
    MEASUREITEMSTRUCT mis{ctlType, 0, i, 0, static_cast<UINT>(height), 0, wnd};
    if (parent) SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(wnd), reinterpret_cast<LPARAM>(&mis));
    TNativeState now;
    if (!GetNativeState(wnd, &now) || i >= static_cast<Integer>(now.Items.size())) continue;
    FitNativeItems(now);
    now.ItemHeights[static_cast<size_t>(i)] = static_cast<Integer>(std::clamp<UINT>(mis.itemHeight, 1, kMaxItemHeight));
    SetNativeState(wnd, now);
    FitNativeItems(n);
    if (i < static_cast<Integer>(n.ItemHeights.size())) n.ItemHeights[static_cast<size_t>(i)] = now.ItemHeights[static_cast<size_t>(i)];
  }
}

// The items a window brought back with its state, or took while there was none, that a
// variable owner-drawn window has not measured; other windows have one height for all.
std::vector<Integer> Unmeasured(TNativeState& n, bool variable) {
  FitNativeItems(n);
  std::vector<Integer> items;
  for (size_t i = 0; i < n.ItemHeights.size(); ++i)
    if (!variable)
      n.ItemHeights[i] = 0;
    else if (n.ItemHeights[i] == 0)
      items.push_back(static_cast<Integer>(i));
  return items;
}

// --- List boxes ---

class TList : public TItems {
 public:
  TList(HWND wnd, TNativeState& state) : TItems{state, (state.Style & LBS_SORT) != 0}, fWnd(wnd) { Fit(); }
  bool Multi() const { return n.Style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
  bool Extended() const { return n.Style & LBS_EXTENDEDSEL; }

  TRect ItemRect(Integer i) const {
    TRect rc;
    GetClientRect(fWnd, &rc);
    Integer y = 0;
    if (i >= n.TopIndex)
      for (Integer k = n.TopIndex; k < i; ++k) y = SatAdd(y, Height(k));
    else
      for (Integer k = i; k < n.TopIndex; ++k) y = SatAdd(y, -Height(k));
    // Items as wide as the horizontal extent, scrolled with it.
    const Integer left = -HorzPos(rc);
    return TRect{left, y, SatAdd(left, std::max<Integer>(rc.Right, n.HorzExtent)), SatAdd(y, Height(i))};
  }
  LRESULT ItemAt(TPoint pt) const {
    TRect rc;
    GetClientRect(fWnd, &rc);
    Integer y = 0;
    for (Integer k = n.TopIndex; k < Count() && y < rc.Bottom; ++k) {
      if (pt.Y >= y && pt.Y < y + Height(k)) return k;
      y += Height(k);
    }
    return LB_ERR;
  }
  Integer PageSize() const {
    TRect rc;
    GetClientRect(fWnd, &rc);
    return std::max(1, rc.Height() / Height(-1));
  }
  // The horizontal scroll position in range for a client rectangle.
  Integer HorzPos(const TRect& rc) const { return std::clamp(n.HorzPos, 0, std::max(0, n.HorzExtent - rc.Width())); }
  void ScrollHorzTo(Integer pos) {
    TRect rc;
    GetClientRect(fWnd, &rc);
    n.HorzPos = std::clamp(pos, 0, std::max(0, n.HorzExtent - rc.Width()));
    fRepaint = true;
  }
  // The last top index: the last page stays full.
  Integer LastTop() const { return std::max(0, Count() - PageSize()); }
  // The top moves as little as shows item i whole: up from it while the rows fit, so the
  // time goes by the rows of a page, not by the distance.
  void ShowItem(Integer i) {
    if (i < 0) return;
    if (i <= n.TopIndex) {
      n.TopIndex = i;
      return;
    }
    const Integer room = PageSize() * Height(-1);
    Integer top = i, used = Height(i);
    while (top > n.TopIndex && used + Height(top - 1) <= room) used += Height(--top);
    n.TopIndex = top;
  }
  // Scrolls the rows (wheel, scroll bar) without touching the selection.
  void ScrollTo(Integer top) {
    top = std::clamp(top, 0, LastTop());
    if (top == n.TopIndex) return;
    n.TopIndex = top;
    fRepaint = true;
  }

  // The single selection (or the multi-selection's caret); true when it moved.
  bool Select(Integer i) {
    if (Multi()) {
      bool changed = n.CaretIndex != i;
      for (Integer k = 0; k < Count(); ++k) {
        bool want = k == i;
        changed |= n.Selected[k] != want;
        n.Selected[k] = want;
      }
      n.CaretIndex = n.AnchorIndex = i;
      ShowItem(i);
      return changed;
    }
    if (n.ItemIndex == i) return false;
    n.ItemIndex = i;
    n.CaretIndex = i;
    ShowItem(i);
    return true;
  }
  void SelectRange(Integer from, Integer to) {
    for (Integer k = 0; k < Count(); ++k) n.Selected[k] = k >= std::min(from, to) && k <= std::max(from, to);
  }

  LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    auto w = static_cast<LRESULT>(wParam);
    switch (msg) {
      case LB_ADDSTRING:
        return Changed(Add(TextParam(lParam)));
      case LBM_ADDSTRINGS:
        if (!lParam && wParam) return LB_ERR;
        for (WPARAM k = 0; k < wParam; ++k) Add(reinterpret_cast<const String*>(lParam)[k]);
        return Changed(Count());
      case LB_INSERTSTRING:
        return Changed(Insert(w, TextParam(lParam)));
      case LB_DELETESTRING:
        return Changed(Delete(w));
      case LB_RESETCONTENT:
        Reset();
        return Changed(0);
      case LB_GETCOUNT:
        return Count();
      case LB_GETCURSEL:
        return Multi() ? n.CaretIndex : n.ItemIndex;
      case LB_SETCURSEL:
        if (Multi()) return LB_ERR;
        if (!Valid(w)) {
          // -1 (or any index outside the items) clears the selection and answers LB_ERR.
          Moved(Select(-1));
          return LB_ERR;
        }
        Moved(Select(static_cast<Integer>(w)));
        return w;
      case LB_GETSEL:
        // wParam alone names the item.
        if (!Valid(w)) return LB_ERR;
        return Multi() ? n.Selected[w] : n.ItemIndex == w;
      case LB_SETSEL:
        // wParam selects or not; lParam is the item, -1 for all.
        if (!Multi()) return LB_ERR;
        if (static_cast<LRESULT>(lParam) == -1) {
          std::fill(n.Selected.begin(), n.Selected.end(), wParam != 0);
        } else {
          if (!Valid(lParam)) return LB_ERR;
          n.Selected[lParam] = wParam != 0;
          n.CaretIndex = static_cast<Integer>(lParam);
        }
        return Changed(0);
      case LB_GETSELCOUNT:
        return Multi() ? std::count(n.Selected.begin(), n.Selected.end(), true) : LB_ERR;
      case LB_GETSELITEMS: {
        auto* out = reinterpret_cast<Integer*>(lParam);
        if (!Multi() || (!out && w > 0)) return LB_ERR;
        LRESULT got = 0;
        for (Integer k = 0; k < Count() && got < w; ++k)
          if (n.Selected[k]) out[got++] = k;
        return got;
      }
      case LB_GETTEXT:
        return GetText(w, lParam);
      case LB_GETTEXTLEN:
        return Valid(w) ? static_cast<LRESULT>(n.Items[w].size()) : LB_ERR;
      case LB_GETITEMDATA:
        return Valid(w) ? n.ItemData[w] : LB_ERR;
      case LB_SETITEMDATA:
        if (!Valid(w)) return LB_ERR;
        n.ItemData[w] = lParam;
        return 1;
      case LB_FINDSTRING:
        return Find(w, TextParam(lParam), false);
      case LB_FINDSTRINGEXACT:
        return Find(w, TextParam(lParam), true);
      case LB_SELECTSTRING: {
        LRESULT i = Find(w, TextParam(lParam), false);
        if (i != LB_ERR && !Multi()) Moved(Select(static_cast<Integer>(i)));
        return i;
      }
      case LB_GETTOPINDEX:
        return n.TopIndex;
      case LB_SETTOPINDEX:
        if (!Valid(w) && !(w == 0 && Count() == 0)) return LB_ERR;
        n.TopIndex = static_cast<Integer>(w);
        return Changed(0);
      case LB_GETCARETINDEX:
        return n.CaretIndex;
      case LB_SETCARETINDEX:
        if (!Valid(w)) return LB_ERR;
        n.CaretIndex = static_cast<Integer>(w);
        ShowItem(n.CaretIndex);
        return Changed(0);
      case LB_GETITEMRECT: {
        if (!Valid(w) && !(w == 0 && Count() == 0)) return LB_ERR;
        if (auto* out = reinterpret_cast<TRect*>(lParam)) *out = ItemRect(static_cast<Integer>(w));
        return 1;
      }
      case LB_ITEMFROMPOINT: {
        LRESULT i = ItemAt(PointFromLParam(lParam));
        // The low word is the nearest item, the high word 1 when the point is outside all.
        return i == LB_ERR ? MakeLParam(std::max(0, Count() - 1), 1) : i;
      }
      case LB_SETHORIZONTALEXTENT:
        n.HorzExtent = static_cast<Integer>(std::clamp<LRESULT>(w, 0, kMaxWindowSide));
        fRepaint = true;
        return 0;
      case LB_GETHORIZONTALEXTENT:
        return n.HorzExtent;
      case LB_GETITEMHEIGHT:
        return Height(Valid(w) ? static_cast<Integer>(w) : -1);
      case LB_SETITEMHEIGHT: {
        Integer h = static_cast<Integer>(lParam & 0xFFFF);
        if (h <= 0 || h > 255) return LB_ERR;
        if ((n.Style & LBS_OWNERDRAWVARIABLE) && Valid(w))
          n.ItemHeights[w] = h;
        else
          n.ItemHeight = h;
        return Changed(0);
      }
      default:
        handled = false;
        return 0;
    }
  }

  LRESULT Changed(LRESULT result = 0) {
    fRepaint = true;
    return result;
  }
  bool Moved(bool moved) {
    fRepaint |= moved;
    return moved;
  }

  void Key(Word vk) {
    if (Count() == 0) return;
    Integer from = Multi() ? n.CaretIndex : n.ItemIndex, to = from;
    switch (vk) {
      case VK_UP:
        to = from < 0 ? 0 : std::max(0, from - 1);
        break;
      case VK_DOWN:
        to = std::min(Count() - 1, from + 1);
        break;
      case VK_HOME:
        to = 0;
        break;
      case VK_END:
        to = Count() - 1;
        break;
      case VK_PRIOR:
        to = std::max(0, from - PageSize() + 1);
        break;
      case VK_NEXT:
        to = std::min(Count() - 1, std::max(0, from) + PageSize() - 1);
        break;
      case VK_SPACE:
        if (Multi() && Valid(n.CaretIndex)) {
          n.Selected[n.CaretIndex] = !n.Selected[n.CaretIndex];
          fSelChange = fRepaint = true;
        }
        return;
      default:
        return;
    }
    if (Multi() && !Extended()) {
      n.CaretIndex = to;
      ShowItem(to);
      fRepaint = true;
      return;
    }
    if (Extended() && IsKeyDown(VK_SHIFT)) {
      if (n.AnchorIndex < 0) n.AnchorIndex = std::max(0, from);
      SelectRange(n.AnchorIndex, to);
      n.CaretIndex = to;
      ShowItem(to);
      fSelChange = fRepaint = true;
      return;
    }
    if (Select(to)) fSelChange = fRepaint = true;
  }

  void TypeChar(Char ch) {
    // A character beyond the first plane selects as one: its high half waits for the low one.
    const Char high = std::exchange(n.PendingHalf, Char(0));
    if (IsHighHalf(ch)) {
      n.PendingHalf = ch;
      return;
    }
    if (ch < 32 || Count() == 0 || (IsLowHalf(ch) && !high)) return;
    const String typed = IsLowHalf(ch) ? String{high, ch} : String(1, ch);
    LRESULT i = Find(Multi() ? n.CaretIndex : n.ItemIndex, typed, false);
    if (i != LB_ERR && Select(static_cast<Integer>(i))) fSelChange = fRepaint = true;
  }

  void Press(TPoint pt) {
    LRESULT hit = ItemAt(pt);
    if (hit == LB_ERR) return;
    auto i = static_cast<Integer>(hit);
    if (Multi() && (!Extended() || IsKeyDown(VK_CONTROL))) {
      n.Selected[i] = !n.Selected[i];
      n.CaretIndex = n.AnchorIndex = i;
      fSelChange = fRepaint = true;
    } else if (Extended() && IsKeyDown(VK_SHIFT)) {
      if (n.AnchorIndex < 0) n.AnchorIndex = i;
      SelectRange(n.AnchorIndex, i);
      n.CaretIndex = i;
      fSelChange = fRepaint = true;
    } else if (Select(i)) {
      fSelChange = fRepaint = true;
    }
  }

  // Writes the state back, measures new variable items, then tells the parent.
  void Finish(const std::vector<Integer>& measure = {}, bool resized = false) {
    SetNativeState(fWnd, n);
    MeasureItems(fWnd, ODT_LISTBOX, n, measure, Height(-1));
    if ((fRepaint || resized) && SyncBar()) {
      SetNativeState(fWnd, n);
      fRepaint = true;
    }
    if (fRepaint) InvalidateRect(fWnd, nullptr, true);
    if (fSelChange && (n.Style & LBS_NOTIFY)) NotifyParent(fWnd, LBN_SELCHANGE);
  }

  // The vertical bar shows while the items outrun the client area and stands at the top
  // index; true when the top index had to come back into range.
  bool SyncBar() {
    TRect rc;
    GetClientRect(fWnd, &rc);
    if (rc.Height() <= 0) return false;  // not sized yet
    Integer total = 0;
    for (Integer k = 0; k < Count() && total <= rc.Height(); ++k) total += Height(k);
    const bool need = total > rc.Height();
    const Integer top = need ? std::clamp(n.TopIndex, 0, LastTop()) : 0;
    const bool moved = top != n.TopIndex;
    n.TopIndex = top;
    const bool shown = GetWindowLong(fWnd, GWL_STYLE) & WS_VSCROLL;
    if (need) {
      SCROLLINFO now;
      now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      GetScrollInfo(fWnd, SB_VERT, &now);
      SCROLLINFO si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0, si.nMax = Count() - 1, si.nPage = static_cast<UINT>(PageSize()), si.nPos = top;
      if (now.nMin != si.nMin || now.nMax != si.nMax || now.nPage != si.nPage || now.nPos != si.nPos)
        SetScrollInfo(fWnd, SB_VERT, &si, shown);
    }
    if (need != shown) ShowScrollBar(fWnd, SB_VERT, need);
    // The horizontal bar while the extent outruns the client area.
    GetClientRect(fWnd, &rc);
    const bool needHorz = n.HorzExtent > rc.Width();
    const bool shownHorz = GetWindowLong(fWnd, GWL_STYLE) & WS_HSCROLL;
    const Integer pos = needHorz ? HorzPos(rc) : 0;
    const bool movedHorz = pos != n.HorzPos;
    n.HorzPos = pos;
    if (needHorz) {
      SCROLLINFO si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0, si.nMax = n.HorzExtent - 1, si.nPage = static_cast<UINT>(rc.Width()), si.nPos = pos;
      SetScrollInfo(fWnd, SB_HORZ, &si, shownHorz);
    }
    if (needHorz != shownHorz) ShowScrollBar(fWnd, SB_HORZ, needHorz);
    return moved || movedHorz;
  }

  bool fSelChange = false;
  bool fRepaint = false;

 private:
  HWND fWnd;
};

constexpr Integer kColorWindow = 5, kColorWindowFrame = 6, kColorWindowText = 8, kColorHighlight = 13,
                  kColorHighlightText = 14;

// The drop-down list paints itself: it has no control object of its own. An owner-draw combo
// box draws each item through CBM_DRAWLISTITEM; the plain look is the fallback. Its frame is
// non-client, around the items and the scroll bar.
void PaintDropList(HWND wnd, const TNativeState& n, const TList& l, HDC given) {
  PAINTSTRUCT ps;
  HDC dc = given ? given : BeginPaint(wnd, &ps);
  if (!dc) return;
  TScopeExit endPaint([&] {
    if (!given) EndPaint(wnd, &ps);
  });
  TRect client;
  GetClientRect(wnd, &client);
  HBRUSH back = CreateSolidBrush(GetSysColor(kColorWindow));
  TScopeExit freeBack([&] { DeleteObject(back); });
  HBRUSH mark = CreateSolidBrush(GetSysColor(kColorHighlight));
  TScopeExit freeMark([&] { DeleteObject(mark); });
  TSavedDeviceContext outer(dc);
  FillRect(dc, client, back);
  const HWND combo = GetParent(wnd);
  const bool ownerDraw = combo && (GetWindowLong(combo, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
  const LOGFONTW font = NativeFont(n);
  SetBkMode(dc, TRANSPARENT);
  for (Integer i = n.TopIndex; i < l.Count(); ++i) {
    const TRect r = l.ItemRect(i);
    if (r.Top >= client.Bottom) break;
    const bool selected = i == n.ItemIndex;
    const Integer saved = SaveDC(dc);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, std::min(r.Bottom, client.Bottom));
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, 0, i, ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, wnd, dc, r,
                       n.ItemData[static_cast<size_t>(i)]};
    if (!ownerDraw || !SendMessage(combo, CBM_DRAWLISTITEM, 0, reinterpret_cast<LPARAM>(&dis))) {
      if (selected) FillRect(dc, r, mark);
      String text = n.Items[static_cast<size_t>(i)];
      TRect tr{r.Left + 2, r.Top, r.Right, r.Bottom};
      DrawTextMeasured(dc, font, GetSysColor(selected ? kColorHighlightText : kColorWindowText), text, tr,
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // A failing item leaves this state to the outer restore.
    RestoreDC(dc, saved);
  }
}

// A held arrow or page part of the bar repeats its scroll: one timer per code, so the timer
// names what it repeats.
constexpr NativeUInt kBarRepeatTimer = 0x4C42;
constexpr UINT kBarFirstDelay = 400, kBarRepeatDelay = 50;  // ms

// The line or page code of the bar's part under a screen point; SB_ENDSCROLL for the thumb
// and anywhere else.
UINT BarCodeAt(HWND wnd, TPoint screen) {
  SCROLLBARINFO info;
  if (!GetScrollBarInfo(wnd, OBJID_VSCROLL, &info) || !info.rcScrollBar.Contains(screen)) return SB_ENDSCROLL;
  const Integer at = screen.Y - info.rcScrollBar.Top;
  if (at < info.dxyLineButton) return SB_LINEUP;
  if (at >= info.rcScrollBar.Height() - info.dxyLineButton) return SB_LINEDOWN;
  if (info.xyThumbTop == info.xyThumbBottom) return SB_ENDSCROLL;
  if (at < info.xyThumbTop) return SB_PAGEUP;
  return at >= info.xyThumbBottom ? SB_PAGEDOWN : SB_ENDSCROLL;
}

void StopBarRepeat(HWND wnd) {
  for (UINT code : {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN}) KillTimer(wnd, kBarRepeatTimer + code);
}

LRESULT ListBoxProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeState n;
  if (!GetNativeState(wnd, &n)) return 0;
  const bool popup = (GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
  TList l(wnd, n);
  bool handled = false;
  LRESULT result = l.Message(msg, wParam, lParam, handled);
  if (handled) {
    std::vector<Integer> measure;
    if ((n.Style & LBS_OWNERDRAWVARIABLE) && (msg == LB_ADDSTRING || msg == LB_INSERTSTRING) && result >= 0)
      measure.push_back(static_cast<Integer>(result));
    // Items added in one go are measured as each added alone would be.
    if ((n.Style & LBS_OWNERDRAWVARIABLE) && msg == LBM_ADDSTRINGS && result >= 0)
      for (auto k = static_cast<Integer>(std::clamp<LRESULT>(result - static_cast<LRESULT>(wParam), 0, result)); k < result; ++k)
        measure.push_back(k);
    l.Finish(measure);
    return result;
  }
  switch (msg) {
    case WM_SETFONT:
      StoreNativeFont(n, wParam);
      l.fRepaint = lParam != 0;
      l.Finish();
      return 0;
    case WM_PAINT:
      if (!popup) break;
      PaintDropList(wnd, n, l, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
      if (popup) return MA_NOACTIVATE;
      break;
    case WM_KEYDOWN:
      if (popup && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        // The owner decides what Enter and Esc mean for its popup list.
        NotifyParent(wnd, wParam == VK_RETURN ? LBN_DBLCLK : LBN_SELCANCEL);
        return 0;
      }
      l.Key(static_cast<Word>(wParam));
      l.Finish();
      return 0;
    case WM_CHAR:
      l.TypeChar(static_cast<Char>(wParam));
      l.Finish();
      return 0;
    case WM_LBUTTONDOWN:
      if (!popup && GetFocus() != wnd) SetFocus(wnd);
      l.Press(PointFromLParam(lParam));
      l.Finish();
      return 0;
    case WM_LBUTTONDBLCLK:
      if (l.ItemAt(PointFromLParam(lParam)) != LB_ERR && (n.Style & LBS_NOTIFY)) NotifyParent(wnd, LBN_DBLCLK);
      return 0;
    case WM_MOUSEWHEEL:
      // Three rows a notch (120), up for a positive delta.
      l.ScrollTo(n.TopIndex - static_cast<short>((wParam >> 16) & 0xFFFF) * 3 / 120);
      l.Finish();
      return 0;
    case WM_VSCROLL: {
      const Integer page = l.PageSize();
      Integer top = n.TopIndex;
      switch (wParam & 0xFFFF) {
        case SB_LINEUP:
          --top;
          break;
        case SB_LINEDOWN:
          ++top;
          break;
        case SB_PAGEUP:
          top -= page;
          break;
        case SB_PAGEDOWN:
          top += page;
          break;
        case SB_TOP:
          top = 0;
          break;
        case SB_BOTTOM:
          top = l.LastTop();
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          top = ScrollThumbPlace(wnd, SB_VERT, wParam);
          break;
        case SB_ENDSCROLL:
          StopBarRepeat(wnd);
          return 0;
        default:
          return 0;
      }
      l.ScrollTo(top);
      l.Finish();
      return 0;
    }
    case WM_HSCROLL: {
      TRect rc;
      GetClientRect(wnd, &rc);
      Integer pos = n.HorzPos;
      switch (wParam & 0xFFFF) {
        case SB_LINELEFT: pos -= 8; break;
        case SB_LINERIGHT: pos += 8; break;
        case SB_PAGELEFT: pos -= rc.Width(); break;
        case SB_PAGERIGHT: pos += rc.Width(); break;
        case SB_LEFT: pos = 0; break;
        case SB_RIGHT: pos = n.HorzExtent; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = ScrollThumbPlace(wnd, SB_HORZ, wParam); break;
        default: return 0;
      }
      l.ScrollHorzTo(pos);
      l.Finish();
      return 0;
    }
    case WM_SIZE:
      l.Finish({}, true);
      break;
    case WM_NCLBUTTONDOWN: {
      if (wParam != static_cast<WPARAM>(HTVSCROLL)) break;
      const UINT code = BarCodeAt(wnd, PointFromLParam(lParam));  // before the first step moves the thumb
      DefWindowProc(wnd, msg, wParam, lParam);
      if (code != SB_ENDSCROLL) SetTimer(wnd, kBarRepeatTimer + code, kBarFirstDelay, nullptr);
      return 0;
    }
    case WM_TIMER: {
      if (wParam < kBarRepeatTimer || wParam > kBarRepeatTimer + SB_PAGEDOWN) break;
      // It goes on while the mouse stays on the part pressed; the release ends it (SB_ENDSCROLL).
      const auto code = static_cast<UINT>(wParam - kBarRepeatTimer);
      TPoint cur;
      if (!IsWindowVisible(wnd) || !GetCursorPos(&cur) || BarCodeAt(wnd, cur) != code) {
        KillTimer(wnd, wParam);
        return 0;
      }
      SetTimer(wnd, wParam, kBarRepeatDelay, nullptr);
      SendMessage(wnd, WM_VSCROLL, code, 0);
      return 0;
    }
    case LBM_SYNCBAR:
      l.Finish({}, true);
      return 0;
    case LBM_MEASUREITEMS:
      l.Finish(Unmeasured(n, n.Style & LBS_OWNERDRAWVARIABLE), true);
      return 0;
    case WM_NCCALCSIZE: {
      if (!popup || !lParam) break;
      // The popup's one-pixel frame, then the bar.
      auto* r = reinterpret_cast<TRect*>(lParam);
      TRect c{SatAdd(r->Left, 1), SatAdd(r->Top, 1), SatAdd(r->Right, -1), SatAdd(r->Bottom, -1)};
      if (GetWindowLong(wnd, GWL_STYLE) & WS_VSCROLL) c.Right = SatAdd(c.Right, -GetSystemMetrics(SM_CXVSCROLL));
      c.Right = std::max(c.Left, c.Right), c.Bottom = std::max(c.Top, c.Bottom);
      *r = c;
      return 0;
    }
    case WM_NCPAINT: {
      if (!popup) break;
      DefWindowProc(wnd, msg, wParam, lParam);
      TRect wr;
      GetWindowRect(wnd, &wr);
      HDC dc = GetWindowDC(wnd);
      HBRUSH frame = CreateSolidBrush(GetSysColor(kColorWindowFrame));
      FrameRect(dc, TRect{0, 0, wr.Width(), wr.Height()}, frame);
      DeleteObject(frame);
      ReleaseDC(wnd, dc);
      return 0;
    }
    case WM_LBUTTONUP:
      // A click in a popup list chooses.
      if (popup && l.ItemAt(PointFromLParam(lParam)) != LB_ERR) NotifyParent(wnd, LBN_DBLCLK);
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(wnd, nullptr, false);  // the focused item's mark
      if (n.Style & LBS_NOTIFY) NotifyParent(wnd, LBN_SETFOCUS);
      break;
    case WM_KILLFOCUS:
      InvalidateRect(wnd, nullptr, false);
      if (n.Style & LBS_NOTIFY) NotifyParent(wnd, LBN_KILLFOCUS);
      break;
    default:
      break;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

// --- Combo boxes ---

// The edit and list windows belong to the combo box's window, not to the state RecreateWnd
// carries over: they are kept apart.
struct TComboChildren {
  HWND Edit = 0, List = 0;
};
std::mutex gChildrenLock;
std::unordered_map<HWND, TComboChildren>& Children() {
  static std::unordered_map<HWND, TComboChildren> map;
  return map;
}
TComboChildren ChildrenOf(HWND wnd) {
  std::lock_guard g(gChildrenLock);
  auto it = Children().find(wnd);
  return it == Children().end() ? TComboChildren{} : it->second;
}

class TCombo : public TItems {
 public:
  TCombo(HWND wnd, TNativeState& state) : TItems{state, (state.Style & CBS_SORT) != 0}, fWnd(wnd) {
    Fit();
    TComboChildren k = ChildrenOf(wnd);
    EditWnd = k.Edit, ListWnd = k.List;
  }
  Cardinal Kind() const { return n.Style & 0x3; }
  bool HasEdit() const { return Kind() == CBS_SIMPLE || Kind() == CBS_DROPDOWN; }
  bool Variable() const { return n.Style & CBS_OWNERDRAWVARIABLE; }

  void EnsureChildren() {
    if (n.Closing) return;
    const HWND edit = EditWnd, list = ListWnd;
    if (HasEdit() && !(IsWindow(EditWnd) && GetParent(EditWnd) == fWnd)) {
      TRect rc;
      GetClientRect(fWnd, &rc);
      EditWnd = CreateWindowEx(0, u"EDIT", n.Text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1, 1,
                                 std::max(0, rc.Width() - (Kind() == CBS_SIMPLE ? 2 : 20)), std::max(0, rc.Height() - 2),
                                 fWnd, 0, nullptr);
      if (n.TextLimit > 0) SendMessage(EditWnd, EM_LIMITTEXT, n.TextLimit, 0);
      TNativeState part;
      if (GetNativeState(EditWnd, &part)) {
        part.PartOf = fWnd;
        SetNativeState(EditWnd, part);
      }
    } else if (!HasEdit()) {
      EditWnd = 0;
    }
    if (!(IsWindow(ListWnd) && GetParent(ListWnd) == fWnd)) {
      ListWnd = CreateWindowEx(kPopupExStyle, COMBOLBOX_CLASS, u"", kPopupStyle | LBS_NOTIFY, 0, 0, 0, 0, fWnd, 0,
                                 nullptr);
    }
    if (edit != EditWnd || list != ListWnd) {
      std::lock_guard g(gChildrenLock);
      Children()[fWnd] = TComboChildren{EditWnd, ListWnd};
    }
  }

  void SetText(const String& text) {
    n.Text = text;
    if (EditWnd) fEditText = true;
  }
  // Selects an item (and shows its text); -1 selects none.
  bool Select(Integer i) {
    if (!Valid(i)) i = -1;
    bool changed = n.ItemIndex != i;
    n.ItemIndex = i;
    if (i >= 0) SetText(n.Items[i]);
    else if (Kind() == CBS_DROPDOWNLIST)
      SetText(String());
    return changed;
  }

  void Save() { SetNativeState(fWnd, n); }

  // Pushes the text to the edit part; the edit's EN_CHANGE comes back as CBN_EDITCHANGE,
  // which a text set from the list must not raise.
  void SyncEdit() {
    if (!fEditText || !IsWindow(EditWnd)) return;
    fSyncing = true;
    SendMessage(EditWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(n.Text.c_str()));
    SendMessage(EditWnd, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    fSyncing = false;
  }

  void FillList() {
    SendMessage(ListWnd, LB_RESETCONTENT, 0, 0);
    // In one message: each message copies the list's whole state.
    SendMessage(ListWnd, LBM_ADDSTRINGS, n.Items.size(), reinterpret_cast<LPARAM>(n.Items.data()));
    SendMessage(ListWnd, LB_SETITEMHEIGHT, 0, Height(-1));
    HFONT font = n.HasFont ? CreateFontIndirect(n.Font) : nullptr;
    SendMessage(ListWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (font) DeleteObject(font);
    ListHeights();
  }

  // The list's rows take the heights the variable items were measured to.
  void ListHeights() {
    TNativeState list;
    if (!Variable() || !GetNativeState(ListWnd, &list)) return;
    list.ItemHeights = n.ItemHeights;
    FitNativeItems(list);
    SetNativeState(ListWnd, list);
  }

  static thread_local bool fSyncing;
  HWND EditWnd = 0, ListWnd = 0;
  bool fEditText = false;

 private:
  HWND fWnd;
};
thread_local bool TCombo::fSyncing = false;

void ShowDropDown(HWND wnd, bool show);

// The screen's size along one side (SM_CXSCREEN, SM_CYSCREEN), at most what a window holds.
Integer ScreenSide(Integer metric) {
  const Integer side = GetSystemMetrics(metric);
  return side > 0 ? std::min(side, kMaxWindowSide) : kMaxWindowSide;
}

// The open list's place, under the box: as wide as the box or its dropped width, as tall as
// its rows, and no larger than the screen.
TRect DropListRect(HWND wnd, const TNativeState& n, const TCombo& c) {
  TRect rc;
  GetWindowRect(wnd, &rc);
  const Integer rows = std::clamp(c.Count(), 1, std::max(1, n.MinVisible));
  const Integer width = std::min(std::max(WidthOf(rc), n.DroppedWidth), ScreenSide(SM_CXSCREEN));
  Int64 rowsHeight = 0;
  for (Integer i = 0; i < rows; ++i) rowsHeight += c.Height(i);
  const auto height = static_cast<Integer>(std::min<Int64>(rowsHeight + 2, ScreenSide(SM_CYSCREEN)));
  return TRect{rc.Left, rc.Bottom, SatAdd(rc.Left, width), SatAdd(rc.Bottom, height)};
}

// Moves the choice to item i with the notifications a keyboard move gives.
void KeyMove(HWND wnd, Integer i) {
  TNativeState n;
  if (!GetNativeState(wnd, &n)) return;
  TCombo c(wnd, n);
  if (!c.Valid(i) || !c.Select(i)) return;
  c.Save();
  c.SyncEdit();
  if (n.Dropped) SendMessage(c.ListWnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  InvalidateRect(wnd, nullptr, true);
  NotifyParent(wnd, CBN_SELCHANGE);
}

// Closes the open list: Enter or a click accepts, Esc or a press elsewhere cancels.
void EndDrop(HWND wnd, bool accept) {
  TNativeState n;
  if (!GetNativeState(wnd, &n) || !n.Dropped) return;
  NotifyParent(wnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  ShowDropDown(wnd, false);
}

void ShowDropDown(HWND wnd, bool show) {
  TNativeState n;
  if (!GetNativeState(wnd, &n) || n.Dropped == show) return;
  if (show) {
    NotifyParent(wnd, CBN_DROPDOWN);  // the parent may fill the items first
    if (!GetNativeState(wnd, &n)) return;
    TCombo c(wnd, n);
    c.EnsureChildren();
    n.Dropped = true;
    n.DropIndex = n.ItemIndex;
    c.Save();
    c.FillList();
    OpenPopup(c.ListWnd, DropListRect(wnd, n, c), wnd, false);
    // Chosen once the list has its size, so it scrolls only as far as it must.
    SendMessage(c.ListWnd, LB_SETCURSEL, static_cast<WPARAM>(n.ItemIndex), 0);
  } else {
    n.Dropped = false;
    SetNativeState(wnd, n);
    ClosePopup(ChildrenOf(wnd).List);
    NotifyParent(wnd, CBN_CLOSEUP);
  }
  InvalidateRect(wnd, nullptr, true);
}

LRESULT ComboBoxProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeState n;
  if (!GetNativeState(wnd, &n)) return 0;
  TCombo c(wnd, n);
  auto w = static_cast<LRESULT>(wParam);
  if (msg != WM_DESTROY && msg != WM_NCDESTROY) c.EnsureChildren();
  auto done = [&](LRESULT result, bool repaint = true) {
    c.Save();
    c.SyncEdit();
    if (repaint) InvalidateRect(wnd, nullptr, true);
    return result;
  };
  // An open list shows the items as they are now: the change is made on it too, so that its
  // rows stay the items' and it keeps its scroll and hot row. A variable item is measured as
  // it comes.
  auto changed = [&](LRESULT result, UINT listMsg, LPARAM text = 0) {
    done(result);
    if (result == CB_ERR) return result;
    if (listMsg == LB_INSERTSTRING && c.Variable())
      MeasureItems(wnd, ODT_COMBOBOX, n, {static_cast<Integer>(result)}, c.Height(-1));
    if (n.Dropped && IsWindow(c.ListWnd)) {
      SendMessage(c.ListWnd, listMsg, static_cast<WPARAM>(listMsg == LB_DELETESTRING ? w : result), text);
      c.ListHeights();
    }
    return result;
  };

  if (msg == CBM_SYNCEDIT) {
    c.fEditText = true;
    return done(0, false);
  }
  switch (msg) {
    case CB_ADDSTRING:
      return changed(c.Add(TextParam(lParam)), LB_INSERTSTRING, lParam);
    case CB_INSERTSTRING:
      return changed(c.Insert(w, TextParam(lParam)), LB_INSERTSTRING, lParam);
    case CB_DELETESTRING: {
      const LRESULT left = c.Delete(w);
      // A drop-down list whose chosen item goes shows none.
      if (left != CB_ERR && c.Kind() == CBS_DROPDOWNLIST) ShowChosenNativeItem(n);
      return changed(left, LB_DELETESTRING);
    }
    case CB_RESETCONTENT:
      // An open list stays down, empty: the items added next show in it.
      c.Reset();
      if (c.Kind() == CBS_DROPDOWNLIST) c.SetText(String());
      return changed(0, LB_RESETCONTENT);
    case LBM_MEASUREITEMS: {
      const std::vector<Integer> items = Unmeasured(n, c.Variable());
      done(0, false);
      MeasureItems(wnd, ODT_COMBOBOX, n, items, c.Height(-1));
      return 0;
    }
    case CB_GETCOUNT:
      return c.Count();
    case CB_GETCURSEL:
      return n.ItemIndex;
    case CB_SETCURSEL:
      // Outside the items: none chosen (CB_ERR; -1 itself is no error).
      c.Select(c.Valid(w) ? static_cast<Integer>(w) : -1);
      if (!c.Valid(w) && c.HasEdit()) c.SetText(String());
      if (n.Dropped) SendMessage(c.ListWnd, LB_SETCURSEL, static_cast<WPARAM>(n.ItemIndex), 0);
      return done(c.Valid(w) ? w : CB_ERR);
    case CB_GETLBTEXT:
      return c.GetText(w, lParam);
    case CB_GETLBTEXTLEN:
      return c.Valid(w) ? static_cast<LRESULT>(n.Items[w].size()) : CB_ERR;
    case CB_GETITEMDATA:
      return c.Valid(w) ? n.ItemData[w] : CB_ERR;
    case CB_SETITEMDATA:
      if (!c.Valid(w)) return CB_ERR;
      n.ItemData[w] = lParam;
      return done(1, false);
    case CB_FINDSTRING:
      return c.Find(w, TextParam(lParam), false);
    case CB_FINDSTRINGEXACT:
      return c.Find(w, TextParam(lParam), true);
    case CB_SELECTSTRING: {
      LRESULT i = c.Find(w, TextParam(lParam), false);
      if (i != CB_ERR) c.Select(static_cast<Integer>(i));
      return done(i);
    }
    case WM_SETFONT:
      StoreNativeFont(n, wParam);
      return done(0, lParam != 0);
    case CB_SHOWDROPDOWN:
      ShowDropDown(wnd, wParam != 0);
      return 1;
    case CB_GETDROPPEDSTATE:
      return n.Dropped;
    case CB_SETDROPPEDWIDTH:
      if (w < 0) return CB_ERR;
      n.DroppedWidth = static_cast<Integer>(std::min<LRESULT>(w, kMaxWindowSide));
      return done(n.DroppedWidth, false);
    case CB_GETDROPPEDWIDTH: {
      TRect rc;
      GetWindowRect(wnd, &rc);
      return std::max(WidthOf(rc), n.DroppedWidth);
    }
    case CB_GETDROPPEDCONTROLRECT: {
      TRect rc;
      GetWindowRect(wnd, &rc);
      if (auto* out = reinterpret_cast<TRect*>(lParam)) {
        const TRect list = DropListRect(wnd, n, c);
        *out = TRect{rc.Left, rc.Top, list.Right, list.Bottom};
      }
      return 1;
    }
    case CB_SETITEMHEIGHT: {
      Integer h = static_cast<Integer>(lParam & 0xFFFF);
      if (h <= 0 || h > 255) return CB_ERR;
      if (w >= 0 && c.Valid(w) && (n.Style & CBS_OWNERDRAWVARIABLE))
        n.ItemHeights[w] = h;
      else if (w != -1)
        n.ItemHeight = h;
      return done(0);
    }
    case CB_SETMINVISIBLE:
      if (w <= 0) return 0;
      n.MinVisible = static_cast<Integer>(std::min<LRESULT>(w, kMaxWindowSide));
      return done(1, false);
    case CB_GETMINVISIBLE:
      return n.MinVisible;
    case CB_GETITEMHEIGHT:
      return c.Height(c.Valid(w) ? static_cast<Integer>(w) : -1);
    case CB_LIMITTEXT:
      n.TextLimit = TextLimitParam(wParam);
      if (c.EditWnd) SendMessage(c.EditWnd, EM_LIMITTEXT, wParam, 0);
      return done(1, false);
    case CB_SETEDITSEL: {
      if (!c.EditWnd) return CB_ERR;
      // Two 16-bit words, each a position up to 65,534; 0xFFFF is -1 (no selection at the
      // start, the text's end at the end).
      const auto start = static_cast<Word>(lParam & 0xFFFF), end = static_cast<Word>((lParam >> 16) & 0xFFFF);
      SendMessage(c.EditWnd, EM_SETSEL, start == 0xFFFF ? static_cast<WPARAM>(-1) : start,
                  end == 0xFFFF ? static_cast<LPARAM>(-1) : end);
      return 1;
    }
    case CB_GETEDITSEL: {
      if (!c.EditWnd) return CB_ERR;
      return SendMessage(c.EditWnd, EM_GETSEL, wParam, lParam);
    }
    case WM_SETTEXT: {
      String text = TextParam(lParam);
      if (c.Kind() == CBS_DROPDOWNLIST) {
        LRESULT i = c.Find(-1, text, true);
        if (i == CB_ERR) return CB_ERR;
        c.Select(static_cast<Integer>(i));
      } else {
        c.SetText(text);
        // The text picks the item it matches exactly, else none.
        LRESULT i = c.Find(-1, text, true);
        n.ItemIndex = i == CB_ERR ? -1 : static_cast<Integer>(i);
      }
      return done(1);
    }
    case WM_COMMAND: {
      auto from = static_cast<HWND>(lParam);
      const Word code = static_cast<Word>((wParam >> 16) & 0xFFFF);
      if (from && from == c.EditWnd && code == EN_CHANGE && !TCombo::fSyncing) {
        String text;
        TNativeState e;
        if (GetNativeState(from, &e)) text = e.Text;
        n.Text = text;
        LRESULT i = c.Find(-1, text, true);
        n.ItemIndex = i == CB_ERR ? -1 : static_cast<Integer>(i);
        c.Save();
        NotifyParent(wnd, CBN_EDITUPDATE);
        NotifyParent(wnd, CBN_EDITCHANGE);
        return 0;
      }
      if (from && from == c.ListWnd && code == LBN_DBLCLK) {
        // A click in the list: the item is chosen, the list closes, then the change is told.
        auto i = static_cast<Integer>(SendMessage(from, LB_GETCURSEL, 0, 0));
        bool changed = c.Select(i);
        c.Save();
        c.SyncEdit();
        EndDrop(wnd, true);
        if (changed) NotifyParent(wnd, CBN_SELCHANGE);
        return 0;
      }
      if (from && from == c.ListWnd && code == LBN_SELCANCEL) {
        EndDrop(wnd, false);
        return 0;
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (n.Dropped ? DLGC_WANTALLKEYS : 0);
    case WM_CANCELMODE:
      EndDrop(wnd, false);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel goes to the focus, which an open list never takes: it scrolls the list.
      if (n.Dropped && IsWindow(c.ListWnd)) return SendMessage(c.ListWnd, msg, wParam, lParam);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool alt = IsKeyDown(VK_MENU);
      if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
        if (n.Dropped)
          EndDrop(wnd, true);
        else if (!(alt && wParam == VK_UP))
          ShowDropDown(wnd, true);
        return 0;
      }
      if (alt) break;
      if (n.Dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        EndDrop(wnd, wParam == VK_RETURN);
        return 0;
      }
      Integer to = -2;
      const Integer cur = n.ItemIndex;
      switch (wParam) {
        case VK_UP:
          to = cur < 0 ? 0 : cur - 1;
          break;
        case VK_DOWN:
          to = cur + 1;
          break;
        case VK_PRIOR:
          to = std::max(0, cur - 7);
          break;
        case VK_NEXT:
          to = std::min(c.Count() - 1, std::max(0, cur) + 7);
          break;
        case VK_HOME:
        case VK_END:
          if (c.HasEdit()) break;
          to = wParam == VK_HOME ? 0 : c.Count() - 1;
          break;
        default:
          break;
      }
      if (to != -2) {
        KeyMove(wnd, to);
        return 0;
      }
      if (c.HasEdit() && IsWindow(c.EditWnd)) return SendMessage(c.EditWnd, msg, wParam, lParam);
      return 0;
    }
    case WM_CHAR:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) return 0;
      if (c.HasEdit() && IsWindow(c.EditWnd)) return SendMessage(c.EditWnd, WM_CHAR, wParam, lParam);
      // Half a pair is no first letter of an item.
      if (wParam >= 32 && !IsHighHalf(static_cast<Char>(wParam)) && !IsLowHalf(static_cast<Char>(wParam))) {
        LRESULT i = c.Find(n.ItemIndex, String(1, static_cast<Char>(wParam)), false);
        if (i != CB_ERR) KeyMove(wnd, static_cast<Integer>(i));
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != wnd) SetFocus(wnd);
      TRect rc;
      GetClientRect(wnd, &rc);
      // A drop-down list opens anywhere; with an edit part only the button opens it.
      if (c.Kind() == CBS_DROPDOWNLIST || (c.Kind() == CBS_DROPDOWN && PointFromLParam(lParam).X >= rc.Right - 20)) {
        if (n.Dropped)
          EndDrop(wnd, false);
        else
          ShowDropDown(wnd, true);
      }
      return 0;
    }
    case WM_SIZE:
      // The edit part follows the box's size, so it never reaches over the button.
      if (c.HasEdit() && IsWindow(c.EditWnd))
        MoveWindow(c.EditWnd, 1, 1, std::max(0, static_cast<Integer>(lParam & 0xFFFF) - (c.Kind() == CBS_SIMPLE ? 2 : 20)),
                   std::max(0, static_cast<Integer>((lParam >> 16) & 0xFFFF) - 2), true);
      break;
    case WM_SETFOCUS:
      NotifyParent(wnd, CBN_SETFOCUS);
      break;
    case WM_KILLFOCUS:
      EndDrop(wnd, false);
      NotifyParent(wnd, CBN_KILLFOCUS);
      break;
    case WM_DESTROY: {
      const HWND list = c.ListWnd;
      n.Closing = true;
      c.ListWnd = c.EditWnd = 0;
      c.Save();
      ClosePopup(list);
      if (IsWindow(list)) DestroyWindow(list);
      break;
    }
    default:
      break;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

}  // namespace

bool GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
  if (!info || SendMessage(combo, CB_GETCOUNT, 0, 0) < 0) return false;  // the parts come with a message
  TComboChildren k = ChildrenOf(combo);
  if (!k.List) return false;
  info->hwndCombo = combo;
  info->hwndItem = k.Edit;
  info->hwndList = k.List;
  return true;
}

void RegisterNativeListClasses() {
  RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &ListBoxProc, u"LISTBOX"});
  RegisterWindowClass(WNDCLASS{CS_DBLCLKS | CS_SAVEBITS, &ListBoxProc, COMBOLBOX_CLASS});
  RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &ComboBoxProc, u"COMBOBOX"});
}
