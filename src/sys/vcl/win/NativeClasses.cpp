// The native control classes and the clipboard. Each procedure reads the record's state (an
// edit its fields, its text where the window keeps it), works on the copy and writes it back
// before it notifies anyone: no lock is held while the parent runs.
#include "sys/vcl/win/NativeClasses.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "sys/system/Saturate.h"
#include "sys/system/Strings.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/TextMeasure.h"

const Char* const PROGRESS_CLASS = u"msctls_progress32";

void StoreNativeFont(TNativeFields& n, WPARAM font) {
  n.HasFont = font && GetObjectLogFont(reinterpret_cast<HFONT>(font), n.Font) > 0;
}

LOGFONTW NativeFont(const TNativeFields& n) {
  LOGFONTW font;
  if (n.HasFont) return n.Font;
  GetObjectLogFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), font);
  return font;
}

void NotifyParent(HWND wnd, Word code) {
  HWND parent = GetParent(wnd);
  if (!parent || parent == HWND_MESSAGE) return;
  auto id = static_cast<Integer>(GetWindowLong(wnd, GWL_ID));
  SendMessage(parent, WM_COMMAND, MakeWParam(id, code), static_cast<LPARAM>(wnd));
}

bool IsKeyDown(Integer vk) { return (GetKeyState(vk) & 0x8000) != 0; }

TRect EditFormatRect(HWND wnd, const TNativeFields& n) {
  if (!n.FormatRect.IsEmpty()) return n.FormatRect;
  TRect rc;
  GetClientRect(wnd, &rc);
  rc.Left += 2 + n.LeftMargin;
  rc.Right -= 2 + n.RightMargin;
  return rc;
}

Integer TextLimitParam(WPARAM count) {
  constexpr WPARAM kLargest = 0x7FFFFFFE;  // EM_GETLIMITTEXT's answer without a limit
  return count >= kLargest ? 0 : static_cast<Integer>(count);
}

Integer EditCaret(const TNativeFields& n) { return n.CaretAtStart ? n.SelStart : n.SelStart + n.SelLength; }
Integer EditAnchor(const TNativeFields& n) { return n.CaretAtStart ? n.SelStart + n.SelLength : n.SelStart; }

Integer EditFirstVisible(const TNativeFields& n, const String& text, Integer width,
                         const std::function<Integer(Integer, Integer)>& widthOf) {
  const auto len = static_cast<Integer>(text.size());
  // Every start tried is a code point's: a measurer may give half a pair a width of its own,
  // and a start inside a pair would show that half.
  auto startAtOrAfter = [&](Integer pos) { return SplitsPair(text, pos) ? pos + 1 : pos; };
  const Integer caret = PointStart(text, std::clamp(EditCaret(n), 0, len));
  const Integer room = width > 1 ? width - 1 : 1;  // the caret's pixel
  Integer first = PointStart(text, std::clamp(n.FirstVisible, 0, len));
  // The smallest start in [lo, hi] from which [start, to) fits the room; hi is a start.
  auto fitFrom = [&](Integer lo, Integer hi, Integer to) {
    lo = std::min(startAtOrAfter(lo), hi);
    while (lo < hi) {
      const Integer mid = PointStart(text, lo + (hi - lo) / 2);
      if (widthOf(mid, to) <= room)
        hi = mid;
      else
        lo = NextPoint(text, mid);
    }
    return lo;
  };
  if (caret < first)
    first = caret;
  else if (caret - first > room || widthOf(first, caret) > room)
    first = fitFrom(std::max(first, caret - room), caret, caret);
  // Text taken away at the end brings the scrolled-out start back into view.
  if (first > 0 && len - first <= room && widthOf(first, len) < room)
    first = std::min(first, fitFrom(std::max(0, len - room), first, len));
  return first;
}

namespace {


// --- Buttons ---

LRESULT ButtonProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeFields n;
  if (!GetNativeFields(wnd, &n)) return 0;
  const Cardinal type = n.Style & BS_TYPEMASK;
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_SPLITBUTTON ||
                    type == BS_DEFSPLITBUTTON || type == BS_COMMANDLINK || type == BS_DEFCOMMANDLINK ||
                    type == BS_OWNERDRAW;
  // The auto styles change their own check before the parent hears of the click.
  auto click = [&] {
    if (GetNativeFields(wnd, &n)) {
      if (type == BS_AUTOCHECKBOX)
        n.Check = n.Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      else if (type == BS_AUTO3STATE)
        n.Check = n.Check == BST_UNCHECKED ? BST_CHECKED : n.Check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED;
      else if (type == BS_AUTORADIOBUTTON)
        n.Check = BST_CHECKED;
      SetNativeFields(wnd, n);
    }
    NotifyParent(wnd, BN_CLICKED);
  };
  auto setPushed = [&](bool value) {
    if (n.Pushed == value) return;
    n.Pushed = value;
    SetNativeFields(wnd, n);
    InvalidateRect(wnd, nullptr, false);
  };
  switch (msg) {
    case BM_GETCHECK:
      return n.Check;
    case BM_SETCHECK:
      // Only BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE are states; any other value
      // leaves the check as it is (the control wrapping the window ignores it too).
      if (wParam <= static_cast<WPARAM>(BST_INDETERMINATE) && n.Check != static_cast<Integer>(wParam)) {
        n.Check = static_cast<Integer>(wParam);
        SetNativeFields(wnd, n);
        InvalidateRect(wnd, nullptr, false);
      }
      return 0;
    case BM_GETSTATE:
      return n.Check | (n.Pushed ? BST_PUSHED : 0) | (GetFocus() == wnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      setPushed(wParam != 0);
      return 0;
    case BM_SETSTYLE:
      n.Style = (n.Style & ~0xFFFFu) | (static_cast<Cardinal>(wParam) & 0xFFFF);
      SetNativeFields(wnd, n);
      if (lParam) InvalidateRect(wnd, nullptr, false);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(wnd)) click();
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(wnd, nullptr, false);  // the focus mark
      // A radio button reached by the keyboard (the arrows in its group) is chosen.
      if ((type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) && n.Check != BST_CHECKED && !IsKeyDown(VK_LBUTTON))
        click();
      return 0;
    case WM_GETDLGCODE:
      if (push) return DLGC_BUTTON | ((type & 1) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return type == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) break;
      SetCapture(wnd);
      if (GetFocus() != wnd) SetFocus(wnd);
      setPushed(true);
      return 0;
    case WM_LBUTTONUP:
      if (n.Pushed) {
        setPushed(false);
        if (GetCapture() == wnd) ReleaseCapture();
        TRect rc;
        GetClientRect(wnd, &rc);
        auto x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        if (!rc.Contains(TPoint{x, y})) return 0;
        // The split part of a split button asks for its drop-down instead of clicking.
        if ((type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON) && x >= rc.Right - kSplitWidth) {
          HWND parent = GetParent(wnd);
          NMBCDROPDOWN info;
          info.hdr = NMHDR{wnd, static_cast<NativeUInt>(GetWindowLong(wnd, GWL_ID)), BCN_DROPDOWN};
          info.rcButton = rc;
          if (parent && parent != HWND_MESSAGE)
            SendMessage(parent, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
          return 0;
        }
        click();
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) setPushed(true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && n.Pushed) {
        setPushed(false);
        click();
      }
      return 0;
    case WM_KILLFOCUS:
      setPushed(false);
      InvalidateRect(wnd, nullptr, false);  // the focus mark
      break;
    default:
      break;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

// --- Edits ---

// An edit's fields, copied, and its text where the window keeps it: a key or a caret move in a
// long text copies none of it. Only the edit's procedure changes the text, through
// ReplaceWindowText, so the reference stays the window's text throughout a message.
struct TEditState : TNativeFields {
  const String& Text() const { return *fText; }
  const String* fText = nullptr;
};

bool ReadEditState(HWND wnd, TEditState* n) {
  n->fText = WindowTextRef(wnd);
  return n->fText && GetNativeFields(wnd, n);
}

Integer TextLength(const TEditState& n) { return static_cast<Integer>(n.Text().size()); }
Integer CaretOf(const TEditState& n) { return EditCaret(n); }
Integer AnchorOf(const TEditState& n) { return EditAnchor(n); }

// Both ends rest on code point boundaries: a place inside a pair moves to the pair's start.
void SetSel(TEditState& n, Integer anchor, Integer caret) {
  anchor = PointStart(n.Text(), std::clamp(anchor, 0, TextLength(n)));
  caret = PointStart(n.Text(), std::clamp(caret, 0, TextLength(n)));
  n.SelStart = std::min(anchor, caret);
  n.SelLength = std::abs(caret - anchor);
  n.CaretAtStart = caret < anchor;
  n.GoalColumn = -1;
}

// A position or line number a message carries, read at full width and unsigned: anything
// past the text (a negative value other than -1 included) stands for its end, as the
// platform's unsigned reading has it. Only the full-width -1 asks for the selection's place.
constexpr WPARAM kCurrent = static_cast<WPARAM>(-1);
Integer PositionParam(const TEditState& n, UInt64 value) {
  return static_cast<Integer>(std::min<UInt64>(value, static_cast<UInt64>(TextLength(n))));
}

bool IsBlank(Char c) { return c == u' ' || c == u'\t'; }
bool IsBreak(Char c) { return c == u'\r' || c == u'\n'; }

// Past the line break at `pos`: CR LF, a lone CR and a lone LF each end a line.
Integer BreakEnd(const TEditState& n, Integer pos) {
  return pos + (n.Text()[pos] == u'\r' && pos + 1 < TextLength(n) && n.Text()[pos + 1] == u'\n' ? 2 : 1);
}

// The hard line holding a position: [start, end) without the line break. A position inside a
// CR LF is the line's before it.
void LineAround(const TEditState& n, Integer pos, Integer& start, Integer& end) {
  pos = std::clamp(pos, 0, TextLength(n));
  if (SplitsBreak(n.Text(), pos)) --pos;
  start = pos;
  while (start > 0 && !IsBreak(n.Text()[start - 1])) --start;
  end = pos;
  while (end < TextLength(n) && !IsBreak(n.Text()[end])) ++end;
}

// Ctrl+Right: past the word and the blanks after it; a line break is a stop of its own.
Integer NextWordStart(const TEditState& n, Integer pos) {
  const Integer len = TextLength(n);
  if (pos < len && IsBreak(n.Text()[pos])) return BreakEnd(n, pos);
  while (pos < len && !IsBlank(n.Text()[pos]) && !IsBreak(n.Text()[pos])) ++pos;
  while (pos < len && IsBlank(n.Text()[pos])) ++pos;
  return pos;
}

// Ctrl+Left: back over blanks, then to the start of the word before them.
Integer PreviousWordStart(const TEditState& n, Integer pos) {
  if (pos > 0 && IsBreak(n.Text()[pos - 1]))
    return pos - (n.Text()[pos - 1] == u'\n' && pos > 1 && n.Text()[pos - 2] == u'\r' ? 2 : 1);
  while (pos > 0 && IsBlank(n.Text()[pos - 1])) --pos;
  while (pos > 0 && !IsBlank(n.Text()[pos - 1]) && !IsBreak(n.Text()[pos - 1])) --pos;
  return pos;
}

Integer LineStarts(const TEditState& n, std::vector<Integer>* starts) {
  Integer count = 1;
  if (starts) starts->assign(1, 0);
  for (Integer i = 0; i < TextLength(n); ++i)
    if (IsBreak(n.Text()[i])) {
      i = BreakEnd(n, i) - 1;
      ++count;
      if (starts) starts->push_back(i + 1);
    }
  return count;
}

// --- A multi-line edit's scrolling ---

// What the bars and scrolling go by: the control's lines when it answers, else hard lines at
// the font's height and 8 pixels a character (the bare class's guess, as for EM_CHARFROMPOS).
// Whatever the answer, every figure is one the sums below can take.
TEditScrollMetrics EditScrollMetrics(HWND wnd, const TEditState& n, bool widest) {
  TEditScrollMetrics m;
  m.Widest = widest;
  if (!SendMessage(wnd, EM_SCROLLMETRICS, 0, reinterpret_cast<LPARAM>(&m))) {
    const TRect rc = EditFormatRect(wnd, n);
    const Integer height = std::max(1, TextMeasurer()->Metrics(NativeFont(n)).Height);
    std::vector<Integer> starts;
    m.Lines = LineStarts(n, &starts);
    m.Page = (rc.Height() - 4) / height;
    m.View = rc.Width();
    m.CharWidth = 8;
    m.Width = 0;
    if (widest)
      for (Integer start : starts) {
        Integer s, e;
        LineAround(n, start, s, e);
        m.Width = SatInteger(std::max<Int64>(m.Width, Int64{e - s} * 8));
      }
  }
  m.Lines = std::max(1, m.Lines);
  m.Page = std::max(1, m.Page);
  m.Width = widest ? std::max(0, m.Width) : 0;
  m.View = std::max(1, m.View);
  m.CharWidth = std::max(1, m.CharWidth);
  return m;
}

// The farthest the first line and the sideways offset go: the last page shows the last lines,
// and the widest line's end, the caret's pixel after it included, the right edge.
Integer EditLastTop(const TEditScrollMetrics& m) { return std::max(0, m.Lines - m.Page); }
Integer EditLastLeft(const TEditScrollMetrics& m) { return SatInteger(std::max<Int64>(0, Int64{m.Width} - m.View + 1)); }

// A bar told its range, page and position only when one of them changes, so an edit that
// scrolls nothing repaints no frame. The page is what the bar keeps of it: no more than the range.
void SetEditBar(HWND wnd, Integer bar, Integer max, Integer page, Integer pos) {
  SCROLLINFO now;
  now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (!GetScrollInfo(wnd, bar, &now)) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0, si.nMax = max, si.nPage = static_cast<UINT>(std::min<Int64>(page, Int64{max} + 1)), si.nPos = pos;
  if (now.nMin != si.nMin || now.nMax != si.nMax || now.nPage != si.nPage || now.nPos != si.nPos)
    SetScrollInfo(wnd, bar, &si, true);
}

// Puts a multi-line edit's first shown line and sideways offset at the places asked, kept
// within the text (sideways only where the widest line is known: with a horizontal bar, or
// when `widest` asks), repaints when they moved and sets the bars from them. The caret stays.
void PlaceEditView(HWND wnd, Int64 top, Int64 left, bool widest) {
  TEditState n;
  if (!ReadEditState(wnd, &n) || !(n.Style & ES_MULTILINE)) return;
  const auto style = static_cast<Cardinal>(GetWindowLong(wnd, GWL_STYLE));
  widest = widest || (style & WS_HSCROLL);
  const TEditScrollMetrics m = EditScrollMetrics(wnd, n, widest);
  const auto first = static_cast<Integer>(std::clamp<Int64>(top, 0, EditLastTop(m)));
  const Integer horz =
      widest ? static_cast<Integer>(std::clamp<Int64>(left, 0, EditLastLeft(m))) : SatInteger(std::max<Int64>(0, left));
  if (first != n.FirstVisible || horz != n.HorzPos) {
    n.FirstVisible = first;
    n.HorzPos = horz;
    SetNativeFields(wnd, n);
    InvalidateRect(wnd, nullptr, true);
  }
  if (style & WS_VSCROLL) SetEditBar(wnd, SB_VERT, m.Lines - 1, m.Page, first);
  if (style & WS_HSCROLL) SetEditBar(wnd, SB_HORZ, m.Width, m.View, horz);
}

// A held arrow or page part of the bar repeats its scroll: one timer a bar and code, so the
// timer names what it repeats.
constexpr NativeUInt kEditBarTimer = 0x4542;
constexpr UINT kEditBarFirstDelay = 400, kEditBarRepeatDelay = 50;  // ms
NativeUInt EditBarTimer(Integer bar, UINT code) { return kEditBarTimer + static_cast<NativeUInt>(bar) * 4 + code; }

void StopEditBarRepeat(HWND wnd) {
  for (Integer bar : {SB_HORZ, SB_VERT})
    for (UINT code : {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN}) KillTimer(wnd, EditBarTimer(bar, code));
}

// WM_VSCROLL and WM_HSCROLL: a line (a line of text, an average character sideways), a page
// (the lines shown, the width shown), the thumb's place, or an end.
void EditBarScroll(HWND wnd, Integer bar, WPARAM wParam) {
  const UINT code = wParam & 0xFFFF;
  if (code == SB_ENDSCROLL) return StopEditBarRepeat(wnd);
  TEditState n;
  if (!ReadEditState(wnd, &n) || !(n.Style & ES_MULTILINE)) return;
  const bool vert = bar == SB_VERT;
  const TEditScrollMetrics m = EditScrollMetrics(wnd, n, !vert);
  const Int64 at = vert ? n.FirstVisible : n.HorzPos, line = vert ? 1 : m.CharWidth, page = vert ? m.Page : m.View;
  Int64 to = at;
  switch (code) {
    case SB_LINEUP: to = at - line; break;
    case SB_LINEDOWN: to = at + line; break;
    case SB_PAGEUP: to = at - page; break;
    case SB_PAGEDOWN: to = at + page; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = vert ? EditLastTop(m) : EditLastLeft(m); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = ScrollThumbPlace(wnd, bar, wParam); break;
    default: return;
  }
  PlaceEditView(wnd, vert ? to : n.FirstVisible, vert ? n.HorzPos : to, !vert);
}

// The line or page code of a bar's part under a screen point; SB_ENDSCROLL for the thumb and
// anywhere else.
UINT EditBarCodeAt(HWND wnd, Integer bar, TPoint screen) {
  SCROLLBARINFO info;
  if (!GetScrollBarInfo(wnd, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info) || !info.rcScrollBar.Contains(screen))
    return SB_ENDSCROLL;
  const bool vert = bar == SB_VERT;
  const Integer at = vert ? screen.Y - info.rcScrollBar.Top : screen.X - info.rcScrollBar.Left;
  const Integer length = vert ? info.rcScrollBar.Height() : info.rcScrollBar.Width();
  if (at < info.dxyLineButton) return SB_LINEUP;
  if (at >= length - info.dxyLineButton) return SB_LINEDOWN;
  if (info.xyThumbTop == info.xyThumbBottom) return SB_ENDSCROLL;
  if (at < info.xyThumbTop) return SB_PAGEUP;
  return at >= info.xyThumbBottom ? SB_PAGEDOWN : SB_ENDSCROLL;
}

class TEdit {
 public:
  explicit TEdit(HWND wnd) : fWnd(wnd) { fValid = ReadEditState(wnd, &n); }
  bool Valid() const { return fValid; }
  bool ReadOnly() const { return n.Style & ES_READONLY; }
  bool MultiLine() const { return n.Style & ES_MULTILINE; }

  // Replaces the selection; false when nothing changed.
  bool Replace(String text, bool undoable, bool typing = false) {
    if (auto nul = text.find(u'\0'); nul != String::npos) text.resize(nul);
    if (!MultiLine())
      if (auto br = text.find_first_of(u"\r\n"); br != String::npos) text.resize(br);
    if (n.Style & ES_UPPERCASE) text = UpperCase(text);
    if (n.Style & ES_LOWERCASE) text = LowerCase(text);
    const Integer rest = TextLength(n) - n.SelLength;
    if (n.TextLimit > 0 && rest + static_cast<Integer>(text.size()) > n.TextLimit) {
      // The limit keeps whole code points: a pair it would cut stays out.
      text.resize(static_cast<size_t>(PointStart(text, std::max(0, n.TextLimit - rest))));
      fMaxText = true;
    }
    if (text.empty() && n.SelLength == 0) return false;
    if (undoable)
      KeepUndo(n.SelStart, n.SelLength, static_cast<Integer>(text.size()), typing && n.UndoTyping && n.CanUndo);
    else
      ForgetUndo();
    n.UndoTyping = typing;
    ReplaceWindowText(fWnd, n.SelStart, n.SelLength, text);
    const Integer caret = CaretOffFormedPair(n.Text(), n.SelStart + static_cast<Integer>(text.size()), !text.empty());
    SetSel(n, caret, caret);
    n.Modified = true;
    fChanged = true;
    return true;
  }

  // The undo step is a piece of the text, [UndoAt, UndoAt + UndoLength), and what it held
  // before (UndoText). Typing on extends it over the hull of both pieces, whose units between
  // them are as they were; a new step keeps the piece replaced now.
  void KeepUndo(Integer at, Integer removed, Integer inserted, bool extend) {
    const StringView text = n.Text();
    if (!extend) {
      n.UndoText = String(text.substr(static_cast<size_t>(at), static_cast<size_t>(removed)));
      n.UndoAt = at;
      n.UndoLength = inserted;
      n.UndoSelStart = n.SelStart;
      n.UndoSelLength = n.SelLength;
      n.CanUndo = true;
      return;
    }
    const Integer from = std::min(n.UndoAt, at), end = n.UndoAt + n.UndoLength, to = std::max(end, at + removed);
    String before(text.substr(static_cast<size_t>(from), static_cast<size_t>(n.UndoAt - from)));
    before += n.UndoText;
    if (to > end) before += text.substr(static_cast<size_t>(end), static_cast<size_t>(to - end));
    n.UndoText = std::move(before);
    n.UndoAt = from;
    n.UndoLength = to - from - removed + inserted;
  }
  // A change that cannot be undone leaves no step to take back: the piece would be stale.
  void ForgetUndo() {
    n.CanUndo = false;
    n.UndoText.clear();
  }

  bool Undo() {
    if (!n.CanUndo || ReadOnly()) return false;
    // Taken back, the step holds what it replaced, so a second undo redoes it.
    String now(StringView(n.Text()).substr(static_cast<size_t>(n.UndoAt), static_cast<size_t>(n.UndoLength)));
    ReplaceWindowText(fWnd, n.UndoAt, n.UndoLength, n.UndoText);
    n.UndoLength = static_cast<Integer>(n.UndoText.size());
    n.UndoText = std::move(now);
    const Integer start = n.UndoSelStart, length = n.UndoSelLength;
    n.UndoSelStart = n.SelStart;
    n.UndoSelLength = n.SelLength;
    SetSel(n, start, start + length);
    n.UndoTyping = false;
    n.Modified = true;
    fChanged = true;
    return true;
  }

  bool Copy() {
    if (n.SelLength == 0 || n.PasswordChar || (n.Style & ES_PASSWORD)) return false;
    if (!OpenClipboard(fWnd)) return false;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, n.Text().substr(static_cast<size_t>(n.SelStart), static_cast<size_t>(n.SelLength)));
    CloseClipboard();
    return true;
  }

  bool Paste() {
    if (ReadOnly() || !OpenClipboard(fWnd)) return false;
    String text;
    bool got = GetClipboardData(CF_UNICODETEXT, text);
    CloseClipboard();
    return got && Replace(text, true);
  }

  bool Clear() { return !ReadOnly() && n.SelLength > 0 && Replace(String(), true); }
  void Cut() {
    if (!ReadOnly() && Copy()) Clear();
  }

  void TypeChar(Char ch) {
    // A character beyond the first plane comes as two units: the pair goes in as one, and a
    // half without its partner goes nowhere.
    const Char high = std::exchange(n.PendingHalf, Char(0));
    if (IsHighHalf(ch)) {
      n.PendingHalf = ch;
      return;
    }
    if (IsLowHalf(ch)) {
      if (!high) return;
      if (ReadOnly() || (n.Style & ES_NUMBER)) return Refuse();
      if (!Replace(String{high, ch}, true, true) && fMaxText) Refuse();
      return;
    }
    if (ch == VK_BACK) {
      if (ReadOnly()) return Refuse();
      if (n.SelLength == 0 && n.SelStart > 0) {
        Integer from = PreviousPoint(n.Text(), n.SelStart);
        if (from > 0 && n.Text()[from] == u'\n' && n.Text()[from - 1] == u'\r') --from;
        SetSel(n, n.SelStart, from);
      }
      Replace(String(), true);
      return;
    }
    if (ch == u'\r' || ch == u'\n') {
      if (!MultiLine()) return;
      if (ReadOnly()) return Refuse();
      Replace(u"\r\n", true, true);
      return;
    }
    if (ch == u'\t' && !MultiLine()) return;
    if (ch < 32 && ch != u'\t') return;
    if (ReadOnly()) return Refuse();
    if ((n.Style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return Refuse();
    if (!Replace(String(1, ch), true, true) && fMaxText) Refuse();
  }

  // `data` is the key's: Alt in it with Ctrl is AltGr on the platform, whose character types
  // and whose letters are none of Ctrl's shortcuts.
  void Key(Word vk, LPARAM data) {
    const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
    const bool altGr = ctrl && (data & (1 << 29)) && vk >= 'A' && vk <= 'Z';
    const Integer caret = CaretOf(n), anchor = AnchorOf(n);
    auto move = [&](Integer to) {
      SetSel(n, shift ? anchor : to, to);
      n.UndoTyping = false;
      fMoved = true;
    };
    if (ctrl && !altGr) {
      switch (vk) {
        case 'C':
        case VK_INSERT:
          Copy();
          return;
        case 'X':
          Cut();
          return;
        case 'V':
          Paste();
          return;
        case 'Z':
          Undo();
          return;
        case 'A':
          // As the menu's Select All: what is typed next is an undo step of its own.
          SetSel(n, 0, TextLength(n));
          n.UndoTyping = false;
          fMoved = true;
          return;
        case VK_HOME:
          return move(0);
        case VK_END:
          return move(TextLength(n));
        case VK_LEFT:
          return move(PreviousWordStart(n, caret));
        case VK_RIGHT:
          return move(NextWordStart(n, caret));
        default:
          break;
      }
    }
    Integer lineStart, lineEnd;
    LineAround(n, caret, lineStart, lineEnd);
    switch (vk) {
      case VK_LEFT:
        if (!shift && n.SelLength) return move(n.SelStart);
        return move(caret > 0 && n.Text()[caret - 1] == u'\n' && caret > 1 && n.Text()[caret - 2] == u'\r'
                        ? caret - 2
                        : PreviousPoint(n.Text(), caret));
      case VK_RIGHT:
        if (!shift && n.SelLength) return move(n.SelStart + n.SelLength);
        return move(caret < TextLength(n) && IsBreak(n.Text()[caret]) ? BreakEnd(n, caret) : NextPoint(n.Text(), caret));
      case VK_HOME:
        return move(MultiLine() ? lineStart : 0);
      case VK_END:
        return move(MultiLine() ? lineEnd : TextLength(n));
      case VK_UP:
      case VK_DOWN:
        if (!MultiLine()) return move(vk == VK_UP ? PreviousPoint(n.Text(), caret) : NextPoint(n.Text(), caret));
        MoveLines(vk == VK_UP ? -1 : 1, move);
        return;
      case VK_PRIOR:
      case VK_NEXT: {
        if (!MultiLine()) return;
        // A page: the caret and the view go by the lines shown (the view as far as the caret
        // could go, so the caret keeps its place on the screen).
        const Integer page = EditScrollMetrics(fWnd, n, false).Page;
        const Integer moved = MoveLines(vk == VK_PRIOR ? -page : page, move);
        n.FirstVisible = SatAdd(n.FirstVisible, moved);
        return;
      }
      case VK_DELETE:
        if (shift) return Cut();
        if (ReadOnly()) return Refuse();
        if (n.SelLength == 0)
          SetSel(n, caret, caret < TextLength(n) && IsBreak(n.Text()[caret]) ? BreakEnd(n, caret) : NextPoint(n.Text(), caret));
        Replace(String(), true);
        return;
      case VK_INSERT:
        if (shift) Paste();
        return;
      default:
        break;
    }
  }

  // Up and Down by `count` lines (down when positive), as far as there are lines, keeping the
  // caret's x (word-wrapped, the control moves over the lines it shows) or, by hard lines, its
  // column; answers the lines moved.
  template <typename TMove>
  Integer MoveLines(Integer count, const TMove& move) {
    const Integer caret = CaretOf(n);
    const auto line = static_cast<Integer>(std::max<LRESULT>(0, SendMessage(fWnd, EM_LINEFROMCHAR, caret, 0)));
    const auto lines = static_cast<Integer>(SendMessage(fWnd, EM_GETLINECOUNT, 0, 0));
    count = static_cast<Integer>(std::clamp<Int64>(count, -Int64{line}, std::max(0, lines - 1 - line)));
    if (count == 0) return 0;
    TEditLineMove shown{caret, count, n.GoalColumn, -1};
    if (SendMessage(fWnd, EM_MOVEBYLINES, 0, reinterpret_cast<LPARAM>(&shown))) {
      if (shown.Result < 0) return 0;
      move(shown.Result);
      n.GoalColumn = shown.GoalX;
      return count;
    }
    // The column held before a shorter line is passed comes back on a longer one.
    Integer s, e;
    LineAround(n, caret, s, e);
    const Integer column = n.GoalColumn >= 0 ? n.GoalColumn : caret - s;
    for (Integer k = 0; k < std::abs(count) && (count < 0 ? s > 0 : e < TextLength(n)); ++k)
      LineAround(n, count < 0 ? s - 1 : BreakEnd(n, e), s, e);
    move(std::min(s + column, e));
    n.GoalColumn = column;
    return count;
  }

  // Writes the state back, then tells the parent.
  void Finish() {
    if (!fValid) return;
    SetNativeFields(fWnd, n);
    if (fPlaced) SyncEditScrollBars(fWnd);
    if (fChanged || fMoved || fRepaint) {
      SendMessage(fWnd, EM_SCROLLCARET, 0, 0);
      InvalidateRect(fWnd, nullptr, true);
    }
    if (fMaxText) NotifyParent(fWnd, EN_MAXTEXT);
    if (fChanged) {
      NotifyParent(fWnd, EN_UPDATE);
      NotifyParent(fWnd, EN_CHANGE);
    }
  }
  void Refuse() { MessageBeep(0); }
  // Moves the caret to pos, the anchor staying when extending.
  void Place(Integer pos, bool extend) {
    SetSel(n, extend ? AnchorOf(n) : pos, pos);
    n.UndoTyping = false;
    fMoved = true;
  }
  // Selects the word holding pos (a double click).
  void SelectWord(Integer pos) {
    Integer start = pos, end = pos;
    while (start > 0 && !IsBlank(n.Text()[start - 1]) && !IsBreak(n.Text()[start - 1])) --start;
    while (end < TextLength(n) && !IsBlank(n.Text()[end]) && !IsBreak(n.Text()[end])) ++end;
    SetSel(n, start, end);
    n.UndoTyping = false;
    fMoved = true;
  }

  TEditState n;
  bool fChanged = false;
  bool fRepaint = false;
  bool fPlaced = false;  // a multi-line edit's view moved: its bars follow

 private:
  HWND fWnd;
  bool fValid = false;
  bool fMoved = false;
  bool fMaxText = false;
};

// A click places the caret at the character under it (Shift extends), a drag with the button
// held extends, a double click selects the word. Where the characters lie is asked with
// EM_CHARFROMPOS, which the control class above answers from the font it draws with.
LRESULT EditMouse(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONUP) {
    if (GetCapture() == wnd) ReleaseCapture();
    return 0;
  }
  // The capture taken on the button going down marks the drag.
  if (msg == WM_MOUSEMOVE && GetCapture() != wnd)
    return DefWindowProc(wnd, msg, wParam, lParam);
  // Taking the focus may select everything first; the click decides afterwards. A combo box
  // keeps the focus for its edit part and hands it the keys.
  TNativeFields part;
  const HWND focus = GetNativeFields(wnd, &part) && part.PartOf ? part.PartOf : wnd;
  if (msg != WM_MOUSEMOVE && GetFocus() != focus) SetFocus(focus);
  const Integer pos = CharPosIndex(SendMessage(wnd, EM_CHARFROMPOS, 0, lParam));
  TEdit e(wnd);
  if (!e.Valid()) return 0;
  if (msg == WM_LBUTTONDBLCLK)
    e.SelectWord(pos);
  else
    e.Place(pos, msg == WM_MOUSEMOVE || (wParam & MK_SHIFT));
  e.Finish();
  if (msg == WM_LBUTTONDOWN) SetCapture(wnd);
  return 0;
}

LRESULT EditProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP)
    return EditMouse(wnd, msg, wParam, lParam);
  if (msg == WM_PAINT || msg == EM_CHARFROMPOS || msg == EM_SCROLLCARET || msg == WM_TIMER) {
    TNativeFields part;
    TEditPartMessage asked{msg, wParam, lParam, 0};
    if (GetNativeFields(wnd, &part) && part.PartOf &&
        SendMessage(part.PartOf, CBM_EDITPART, reinterpret_cast<WPARAM>(wnd), reinterpret_cast<LPARAM>(&asked)))
      return asked.Result;
  }
  // An edit part's menu is the box's to show, as a child window asks its parent. The fields
  // are read for this message only: every message passes here.
  if (msg == WM_CONTEXTMENU) {
    if (TNativeFields part; GetNativeFields(wnd, &part) && part.PartOf) {
      SendMessage(part.PartOf, msg, wParam, lParam);
      return 0;
    }
  }
  TEdit e(wnd);
  if (!e.Valid()) return 0;
  TEditState& n = e.n;
  LRESULT result = 0;
  switch (msg) {
    case WM_SETTEXT:
      ReplaceWindowText(wnd, 0, TextLength(n), lParam ? StringView(reinterpret_cast<const Char*>(lParam)) : StringView());
      n.PendingHalf = 0;
      SetSel(n, 0, 0);
      n.FirstVisible = n.HorzPos = 0;
      n.CanUndo = false;
      n.UndoText.clear();
      n.Modified = false;
      // A multi-line edit tells nobody of text set from outside.
      e.fChanged = !e.MultiLine();
      e.fRepaint = true;
      result = 1;
      break;
    case WM_CHAR:
      e.TypeChar(static_cast<Char>(wParam));
      break;
    case WM_KEYDOWN:
      e.Key(static_cast<Word>(wParam), lParam);
      break;
    // Alt+Backspace is the second Undo key; its character types nothing and opens no menu.
    case WM_SYSKEYDOWN:
      if (wParam != VK_BACK) return DefWindowProc(wnd, msg, wParam, lParam);
      e.Undo();
      break;
    case WM_SYSCHAR:
      if (wParam != VK_BACK) return DefWindowProc(wnd, msg, wParam, lParam);
      return 0;
    case WM_CUT:
      e.Cut();
      break;
    case WM_COPY:
      e.Copy();
      break;
    case WM_PASTE:
      e.Paste();
      break;
    case WM_CLEAR:
      e.Clear();
      break;
    case WM_UNDO:
    case EM_UNDO:
      result = e.Undo();
      break;
    case EM_CANUNDO:
      return n.CanUndo;
    case EM_EMPTYUNDOBUFFER:
      n.CanUndo = false;
      n.UndoText.clear();
      break;
    case EM_REPLACESEL:
      e.Replace(lParam ? String(reinterpret_cast<const Char*>(lParam)) : String(), wParam != 0);
      break;
    case EM_SETSEL:
      // -1 drops the selection where the caret is; an end past the text (or negative) is its end.
      if (wParam == kCurrent)
        SetSel(n, CaretOf(n), CaretOf(n));
      else
        SetSel(n, PositionParam(n, wParam), PositionParam(n, static_cast<UInt64>(lParam)));
      n.UndoTyping = false;
      e.fRepaint = true;
      break;
    case EM_GETSEL: {
      const Integer start = n.SelStart, end = n.SelStart + n.SelLength;
      if (wParam) *reinterpret_cast<Cardinal*>(wParam) = static_cast<Cardinal>(start);
      if (lParam) *reinterpret_cast<Cardinal*>(lParam) = static_cast<Cardinal>(end);
      // The packed answer has 16 bits an end: past them it says -1, as the platform's does
      // (the pointers carry the full positions).
      return start > 0xFFFF || end > 0xFFFF ? -1 : MakeLParam(start, end);
    }
    case EM_SETREADONLY:
      n.Style = wParam ? (n.Style | ES_READONLY) : (n.Style & ~ES_READONLY);
      result = 1;
      break;
    case EM_LIMITTEXT:
      n.TextLimit = TextLimitParam(wParam);
      break;
    case EM_GETLIMITTEXT:
      return n.TextLimit ? n.TextLimit : 0x7FFFFFFE;
    case EM_GETMODIFY:
      return n.Modified;
    case EM_SETMODIFY:
      n.Modified = wParam != 0;
      break;
    case EM_SETMARGINS:
      // Signed words; a negative margin (0xFFFF asks for the font's own) is none.
      if (wParam & EC_LEFTMARGIN) n.LeftMargin = std::max<Integer>(0, static_cast<int16_t>(lParam & 0xFFFF));
      if (wParam & EC_RIGHTMARGIN) n.RightMargin = std::max<Integer>(0, static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      e.fPlaced = e.MultiLine();  // the width shown is the horizontal bar's page
      break;
    case EM_GETMARGINS:
      return MakeLParam(n.LeftMargin, n.RightMargin);
    case EM_SETRECT:
    case EM_SETRECTNP:
      n.FormatRect = lParam ? *reinterpret_cast<const TRect*>(lParam) : TRect{};
      for (Integer* edge : {&n.FormatRect.Left, &n.FormatRect.Top, &n.FormatRect.Right, &n.FormatRect.Bottom})
        *edge = std::clamp(*edge, -kMaxWindowSide, kMaxWindowSide);
      e.fRepaint = msg == EM_SETRECT;
      e.fPlaced = e.MultiLine();
      break;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<TRect*>(lParam) = EditFormatRect(wnd, n);
      break;
    case EM_SETPASSWORDCHAR:
      n.PasswordChar = static_cast<Char>(wParam);
      n.Style = n.PasswordChar ? (n.Style | ES_PASSWORD) : (n.Style & ~ES_PASSWORD);
      break;
    case EM_GETPASSWORDCHAR:
      return n.PasswordChar;
    case EM_SETCUEBANNER:
      n.CueBanner = lParam ? String(reinterpret_cast<const Char*>(lParam)) : String();
      result = 1;
      break;
    case EM_GETLINECOUNT:
      return LineStarts(n, nullptr);
    case EM_LINEINDEX: {
      // -1 is the caret's line; a line past the last answers -1.
      if (wParam == kCurrent) {
        Integer s, en;
        LineAround(n, CaretOf(n), s, en);
        return s;
      }
      std::vector<Integer> starts;
      LineStarts(n, &starts);
      return wParam < starts.size() ? starts[wParam] : -1;
    }
    case EM_LINEFROMCHAR: {
      // -1 is the selection's start (the caret's place without one); past the text, the last line.
      const Integer pos = wParam == kCurrent ? n.SelStart : PositionParam(n, wParam);
      Integer line = 0;  // the breaks that end before it (not one it lies inside)
      for (Integer i = 0; i < pos; ++i)
        if (IsBreak(n.Text()[i])) {
          i = BreakEnd(n, i) - 1;
          if (i < pos) ++line;
        }
      return line;
    }
    case EM_LINELENGTH: {
      Integer s, en;
      if (wParam == kCurrent) {
        // The characters left unselected on the lines the selection touches.
        Integer s2, en2;
        LineAround(n, n.SelStart, s, en);
        LineAround(n, n.SelStart + n.SelLength, s2, en2);
        return (n.SelStart - s) + (en2 - std::max(n.SelStart + n.SelLength, s2));
      }
      LineAround(n, PositionParam(n, wParam), s, en);
      return en - s;
    }
    case WM_GETDLGCODE: {
      // Escape closes the dialog from a multi-line edit too.
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      const bool escape = key && key->message == WM_KEYDOWN && key->wParam == VK_ESCAPE;
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             (e.MultiLine() ? (escape ? 0 : DLGC_WANTALLKEYS) | DLGC_WANTTAB : 0);
    }
    case EM_CHARFROMPOS: {
      // Bare, with no control class to know the font: an average width of 8 on one line.
      const auto x = static_cast<int16_t>(lParam & 0xFFFF);
      return MakeCharPos(
          std::clamp((x - EditFormatRect(wnd, n).Left + 4) / 8 + (e.MultiLine() ? 0 : n.FirstVisible), 0, TextLength(n)),
          0);
    }
    case EM_SCROLLCARET:
      if (!e.MultiLine()) {
        const TRect rc = EditFormatRect(wnd, n);
        n.FirstVisible = EditFirstVisible(n, n.Text(), rc.Width(), [](Integer from, Integer to) { return (to - from) * 8; });
      } else {
        // Bare, by hard lines and 8 pixels a character: the caret's line and column in view.
        const TEditScrollMetrics m = EditScrollMetrics(wnd, n, false);
        Integer start, end;
        LineAround(n, CaretOf(n), start, end);
        const auto line = static_cast<Integer>(SendMessage(wnd, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0));
        n.FirstVisible = std::clamp(n.FirstVisible, std::max(0, line - m.Page + 1), line);
        const Int64 x = Int64{CaretOf(n) - start} * 8, room = m.View - 1;
        n.HorzPos = SatInteger(x < n.HorzPos ? std::max<Int64>(0, x - room / 2) : std::max<Int64>(n.HorzPos, x - room));
        e.fPlaced = true;
      }
      result = 1;
      break;
    case EM_GETFIRSTVISIBLELINE:
      return std::max(0, n.FirstVisible);
    case EM_LINESCROLL:
      // Characters sideways in wParam, lines down in lParam, each signed at full width.
      if (!e.MultiLine()) return 0;
      {
        const TEditScrollMetrics m = EditScrollMetrics(wnd, n, wParam != 0);
        constexpr Int64 kFar = Int64{1} << 40;  // past any text, and the sums stay far from the ends
        const Int64 chars = std::clamp<Int64>(static_cast<NativeInt>(wParam), -kFar, kFar);
        const Int64 lines = std::clamp<Int64>(static_cast<NativeInt>(lParam), -kFar, kFar);
        PlaceEditView(wnd, n.FirstVisible + lines, n.HorzPos + chars * m.CharWidth, wParam != 0);
      }
      return 1;
    case EM_SCROLL: {
      // By a line or a page up or down; the answer has the lines it moved in its low word.
      const UINT code = static_cast<UINT>(wParam);
      if (!e.MultiLine() || wParam > SB_PAGEDOWN) return 0;
      const Integer was = n.FirstVisible;
      EditBarScroll(wnd, SB_VERT, code);
      TNativeFields now;
      const Integer moved = GetNativeFields(wnd, &now) ? now.FirstVisible - was : 0;
      return MakeLParam(moved, 1);
    }
    case WM_MOUSEWHEEL:
      // Three lines a notch (120), up for a positive delta.
      if (!e.MultiLine()) return DefWindowProc(wnd, msg, wParam, lParam);
      PlaceEditView(wnd, n.FirstVisible - Int64{static_cast<int16_t>((wParam >> 16) & 0xFFFF)} * 3 / 120, n.HorzPos,
                    false);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      EditBarScroll(wnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wParam);
      return 0;
    case WM_SIZE:
      SyncEditScrollBars(wnd);
      return DefWindowProc(wnd, msg, wParam, lParam);
    case WM_NCLBUTTONDOWN: {
      // A press on an arrow or the page part repeats while it is held there.
      if (wParam != static_cast<WPARAM>(HTVSCROLL) && wParam != static_cast<WPARAM>(HTHSCROLL))
        return DefWindowProc(wnd, msg, wParam, lParam);
      const Integer bar = wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ;
      const UINT code = EditBarCodeAt(wnd, bar, PointFromLParam(lParam));  // before the first step moves the thumb
      DefWindowProc(wnd, msg, wParam, lParam);
      if (code != SB_ENDSCROLL) SetTimer(wnd, EditBarTimer(bar, code), kEditBarFirstDelay, nullptr);
      return 0;
    }
    case WM_TIMER: {
      if (wParam < kEditBarTimer || wParam >= EditBarTimer(SB_VERT, SB_PAGEDOWN + 1))
        return DefWindowProc(wnd, msg, wParam, lParam);
      // It goes on while the mouse stays on the part pressed; the release ends it (SB_ENDSCROLL).
      const auto bar = static_cast<Integer>((wParam - kEditBarTimer) / 4);
      const auto code = static_cast<UINT>((wParam - kEditBarTimer) % 4);
      TPoint cur;
      if (!IsWindowVisible(wnd) || !GetCursorPos(&cur) || EditBarCodeAt(wnd, bar, cur) != code) {
        KillTimer(wnd, wParam);
        return 0;
      }
      SetTimer(wnd, wParam, kEditBarRepeatDelay, nullptr);
      SendMessage(wnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, code, 0);
      return 0;
    }
    default:
      return DefWindowProc(wnd, msg, wParam, lParam);
  }
  e.Finish();
  return result;
}

// --- Static and progress ---

LRESULT StaticProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_STATIC;
  if (msg == WM_SETTEXT) {
    LRESULT r = DefWindowProc(wnd, msg, wParam, lParam);
    InvalidateRect(wnd, nullptr, true);
    return r;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

LRESULT ProgressProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeFields n;
  if (!GetNativeFields(wnd, &n)) return 0;
  const Integer old = n.Position;
  // Positions are summed in 64 bits and kept within the range.
  auto store = [&](Int64 position, LRESULT result) {
    n.Position = static_cast<Integer>(std::clamp<Int64>(position, n.RangeMin, std::max(n.RangeMin, n.RangeMax)));
    SetNativeFields(wnd, n);
    InvalidateRect(wnd, nullptr, false);
    return result;
  };
  switch (msg) {
    case PBM_SETRANGE:
      n.RangeMin = static_cast<int16_t>(lParam & 0xFFFF);
      n.RangeMax = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      return store(n.Position, 0);
    case PBM_SETRANGE32:
      n.RangeMin = SatInteger(static_cast<NativeInt>(wParam));
      n.RangeMax = SatInteger(lParam);
      return store(n.Position, 0);
    case PBM_GETRANGE:
      return wParam ? n.RangeMin : n.RangeMax;
    case PBM_SETPOS:
      return store(SatInteger(static_cast<NativeInt>(wParam)), old);
    case PBM_DELTAPOS:
      return store(Int64{n.Position} + SatInteger(static_cast<NativeInt>(wParam)), old);
    case PBM_SETSTEP: {
      const Integer previous = n.Step;
      n.Step = SatInteger(static_cast<NativeInt>(wParam));
      return store(n.Position, previous);
    }
    case PBM_STEPIT: {
      // Stepping past the end starts over from the start, as the native bar does: what went
      // past the end counts on from the start, round the range's places as often as it takes.
      Int64 next = Int64{n.Position} + n.Step;
      if (next > n.RangeMax && n.RangeMax >= n.RangeMin)
        next = n.RangeMin + (next - n.RangeMax - 1) % (Int64{n.RangeMax} - n.RangeMin + 1);
      return store(next, old);
    }
    case PBM_GETPOS:
      return n.Position;
    default:
      return DefWindowProc(wnd, msg, wParam, lParam);
  }
}

// --- Clipboard ---

struct TClipboardState {
  std::mutex M;
  HWND OpenWindow = 0;  // 0 while closed (an open with no window counts as ours too)
  bool IsOpen = false;
  HWND Owner = 0;
  bool HeldByOther = false;
  HWND OtherWindow = 0, OtherOwner = 0;
};
TClipboardState& Clip() {
  static TClipboardState s;
  return s;
}

}  // namespace

Integer ScrollThumbPlace(HWND wnd, Integer bar, WPARAM wParam) {
  const auto place = static_cast<Integer>((wParam >> 16) & 0xFFFF);
  SCROLLINFO si;
  si.fMask = SIF_TRACKPOS;
  return GetScrollInfo(wnd, bar, &si) && (si.nTrackPos & 0xFFFF) == place ? si.nTrackPos : place;
}

void SyncEditScrollBars(HWND wnd) {
  // The sideways offset too is brought back within the widest line (none when wrapped), with
  // a horizontal bar or without one.
  TNativeFields n;
  if (GetNativeFields(wnd, &n)) PlaceEditView(wnd, n.FirstVisible, n.HorzPos, true);
}

void RegisterNativeControlClasses() {
  RegisterWindowClass(WNDCLASS{0, &StaticProc, u"STATIC"});
  RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &EditProc, u"EDIT"});
  RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &ButtonProc, u"BUTTON"});
  RegisterWindowClass(WNDCLASS{0, &ProgressProc, PROGRESS_CLASS});
}

bool OpenClipboard(HWND wnd) {
  auto& c = Clip();
  std::lock_guard g(c.M);
  if (c.HeldByOther || (c.IsOpen && c.OpenWindow != wnd)) return false;
  c.IsOpen = true;
  c.OpenWindow = wnd;
  return true;
}

bool CloseClipboard() {
  auto& c = Clip();
  std::lock_guard g(c.M);
  if (!c.IsOpen) return false;
  c.IsOpen = false;
  c.OpenWindow = 0;
  return true;
}

bool EmptyClipboard() {
  {
    auto& c = Clip();
    std::lock_guard g(c.M);
    if (!c.IsOpen) return false;
    c.Owner = c.OpenWindow;
  }
  GuiBackend().SetClipboardText(String());
  return true;
}

bool SetClipboardData(UINT format, const String& data) {
  if (format != CF_UNICODETEXT && format != CF_TEXT) return false;
  {
    auto& c = Clip();
    std::lock_guard g(c.M);
    if (!c.IsOpen) return false;
  }
  GuiBackend().SetClipboardText(data);
  return true;
}

bool GetClipboardData(UINT format, String& data) {
  if (format != CF_UNICODETEXT && format != CF_TEXT) return false;
  {
    auto& c = Clip();
    std::lock_guard g(c.M);
    if (!c.IsOpen) return false;
  }
  data = GuiBackend().ClipboardText();
  return !data.empty();
}

bool IsClipboardFormatAvailable(UINT format) {
  return (format == CF_UNICODETEXT || format == CF_TEXT) && !GuiBackend().ClipboardText().empty();
}

HWND GetOpenClipboardWindow() {
  auto& c = Clip();
  std::lock_guard g(c.M);
  return c.HeldByOther ? c.OtherWindow : c.OpenWindow;
}

HWND GetClipboardOwner() {
  auto& c = Clip();
  std::lock_guard g(c.M);
  return c.HeldByOther ? c.OtherOwner : c.Owner;
}

void SetClipboardHeldByOther(bool held, HWND openWindow, HWND owner) {
  auto& c = Clip();
  std::lock_guard g(c.M);
  c.HeldByOther = held;
  c.OtherWindow = held ? openWindow : 0;
  c.OtherOwner = held ? owner : 0;
}

void ResetClipboardState() {
  auto& c = Clip();
  std::lock_guard g(c.M);
  c.OpenWindow = c.Owner = c.OtherWindow = c.OtherOwner = 0;
  c.IsOpen = c.HeldByOther = false;
}
