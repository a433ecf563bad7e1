/*
 * Runs the tool bar's window procedure and the functions it measures and edits buttons with.
 * ToolBarProc works on a copy of the window's native state for each message, and a handler that
 * changes it must store it again through the save lambda, which also asks for a repaint. The
 * buttons are parallel vectors in that state, one entry per button in each, so Insert and Erase
 * change them together. Rectangles aren't stored: Layout works them out anew from the state and
 * the client width whenever a message needs them.
 */
#include "sys/vcl/win/NativeToolBar.h"

#include <algorithm>
#include <limits>

#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/gfx/TextMeasure.h"

const Char* const TOOLBARCLASSNAME = u"ToolbarWindow32";

// Named inside: the unity build shares one anonymous namespace with the other native classes.
namespace {
namespace toolbar {

size_t Count(const TNativeState& n) { return n.Items.size(); }
// A negative index becomes a huge size_t and fails the same comparison.
bool Valid(const TNativeState& n, WPARAM index) { return static_cast<size_t>(index) < Count(n); }

// The button of a command read at full width (one beyond Integer names none); -1 when none.
Integer IndexOfCommand(const TNativeState& n, WPARAM param) {
  const auto command = static_cast<NativeInt>(param);
  if (command < std::numeric_limits<Integer>::min() || command > std::numeric_limits<Integer>::max()) return -1;
  // The first match wins, so when two buttons share a command the later one can be reached by
  // index only.
  for (size_t i = 0; i < Count(n); ++i)
    if (n.ItemCommands[i] == command) return static_cast<Integer>(i);
  return -1;
}

// The state holds the list as a bare pointer, so it must point to a live TCustomImageList whenever
// widths are measured.
TSize ImageSize(const TNativeState& n) {
  const auto* images = static_cast<const TCustomImageList*>(n.ImageList);
  return images ? TSize{images->Width(), images->Height()} : TSize{0, 0};
}

// With TBSTYLE_EX_MIXEDBUTTONS a text counts only on a BTNS_SHOWTEXT button; without it any text
// that isn't empty does.
bool ShowsText(const TNativeState& n, size_t i) {
  if (n.Items[i].empty()) return false;
  return !(n.ToolExStyle & TBSTYLE_EX_MIXEDBUTTONS) || (n.ItemStyles[i] & BTNS_SHOWTEXT);
}

// A whole drop-down button qualifies by its own style, a BTNS_DROPDOWN one only while the extended
// style draws arrows.
bool HasDropDown(const TNativeState& n, size_t i) {
  return (n.ItemStyles[i] & BTNS_WHOLEDROPDOWN) ||
         ((n.ItemStyles[i] & BTNS_DROPDOWN) && (n.ToolExStyle & TBSTYLE_EX_DRAWDDARROWS));
}

// Where the rows end: buttons further on get empty rectangles there, and no sum of a place
// and a size overflows.
constexpr Int64 kMaxPlace = 0x3FFFFFFF;

// No wider than a window holds: a wider one (a separator's width is any image index) is cut.
Integer ButtonWidth(const TNativeState& n, size_t i) {
  // A separator with a zero or negative iBitmap gets 8 pixels.
  if (n.ItemStyles[i] & BTNS_SEP) return n.ItemImages[i] > 0 ? std::min(n.ItemImages[i], kMaxWindowSide) : 8;
  // A width set with TBIF_SIZE wins over the text, and no arrow width is added to it.
  if (n.ItemWidths[i] > 0) return std::min(n.ItemWidths[i], kMaxWindowSide);
  Int64 w = n.ButtonSize.X;
  if (ShowsText(n, i)) {
    const Int64 text = TextMeasurer()->TextWidth(NativeFont(n), n.Items[i]);
    const bool image = n.ImageList && n.ItemImages[i] >= 0;
    // List style puts the text beside the image and drops the common button width: a 16 pixel
    // image and a 40 pixel text give 16 + 3 + 40 + 8 = 67. Otherwise the common width is a lower
    // bound: with 23 the same text gives max(23, 48) = 48.
    if (n.Style & TBSTYLE_LIST)
      w = (image ? ImageSize(n).cx + 3 : 0) + text + 8;
    else
      w = std::max(w, text + 8);
    if (!(n.ItemStyles[i] & BTNS_AUTOSIZE) && !(n.Style & TBSTYLE_LIST)) w = std::max<Int64>(w, n.ButtonSize.X);
  }
  if (HasDropDown(n, i)) w += kToolDropDownWidth;
  return static_cast<Integer>(std::clamp<Int64>(w, 0, kMaxWindowSide));
}

// The buttons' rectangles in client coordinates (empty for hidden ones).
std::vector<TRect> Layout(HWND wnd, const TNativeState& n) {
  // The result has an entry for hidden buttons too, so a button's index is also that of its
  // rectangle.
  TRect client;
  GetClientRect(wnd, &client);
  std::vector<TRect> rects(Count(n));
  Int64 x = 0, y = 0;
  auto place = [](Int64 v) { return static_cast<Integer>(std::min(v, kMaxPlace)); };
  for (size_t i = 0; i < Count(n); ++i) {
    // Skipped before its wrap bit is read, so a hidden TBSTATE_WRAP button starts no new row.
    if (n.ItemStates[i] & TBSTATE_HIDDEN) continue;
    const Integer w = ButtonWidth(n, i);
    // In a client 100 wide, a third button of 40 would end at 120 and moves to the next row. The x
    // > 0 test keeps a button wider than the client from leaving an empty row above it.
    if ((n.Style & TBSTYLE_WRAPABLE) && x > 0 && x + w > client.Width())
      x = 0, y = std::min(y + n.ButtonSize.Y, kMaxPlace);
    rects[i] = Rect(place(x), place(y), place(x + w), place(y + n.ButtonSize.Y));
    x = std::min(x + w, kMaxPlace);
    // The wrap bit acts after its own button is placed: that button ends the row and the next one
    // starts at x = 0.
    if (n.ItemStates[i] & TBSTATE_WRAP) x = 0, y = std::min(y + n.ButtonSize.Y, kMaxPlace);
  }
  return rects;
}

TRect DropDownRect(const TNativeState& n, size_t i, const TRect& button) {
  if (!HasDropDown(n, i)) return TRect{};
  return Rect(button.Right - kToolDropDownWidth, button.Top, button.Right, button.Bottom);
}

// The text is left out (iString stays 0); callers get it with TB_GETBUTTONTEXT or
// TB_GETBUTTONINFO.
TBBUTTON ButtonOf(const TNativeState& n, size_t i) {
  TBBUTTON b;
  b.iBitmap = n.ItemImages[i];
  b.idCommand = n.ItemCommands[i];
  b.fsState = static_cast<uint8_t>(n.ItemStates[i]);
  b.fsStyle = n.ItemStyles[i];
  b.dwData = static_cast<NativeUInt>(n.ItemData[i]);
  return b;
}

// An index past the end appends. The fixed width starts at 0, which makes ButtonWidth measure the
// button. The hot index moves along so that it keeps naming the same button: hot 2 becomes 3 after
// an insertion at 0, 1 or 2.
void Insert(TNativeState& n, size_t at, const TBBUTTON& b) {
  at = std::min(at, Count(n));
  const auto* text = reinterpret_cast<const Char*>(b.iString);
  n.Items.insert(n.Items.begin() + at, text ? String(text) : String());
  n.ItemCommands.insert(n.ItemCommands.begin() + at, b.idCommand);
  n.ItemImages.insert(n.ItemImages.begin() + at, b.iBitmap);
  n.ItemStates.insert(n.ItemStates.begin() + at, b.fsState);
  n.ItemStyles.insert(n.ItemStyles.begin() + at, b.fsStyle);
  n.ItemData.insert(n.ItemData.begin() + at, static_cast<NativeInt>(b.dwData));
  n.ItemWidths.insert(n.ItemWidths.begin() + at, 0);
  if (n.HotIndex >= static_cast<Integer>(at)) ++n.HotIndex;
}

// The caller must have checked the index. Deleting the hot button leaves none hot, and deleting an
// earlier one shifts the index: hot 3 becomes 2 when button 1 goes.
void Erase(TNativeState& n, size_t at) {
  n.Items.erase(n.Items.begin() + at);
  n.ItemCommands.erase(n.ItemCommands.begin() + at);
  n.ItemImages.erase(n.ItemImages.begin() + at);
  n.ItemStates.erase(n.ItemStates.begin() + at);
  n.ItemStyles.erase(n.ItemStyles.begin() + at);
  n.ItemData.erase(n.ItemData.begin() + at);
  n.ItemWidths.erase(n.ItemWidths.begin() + at);
  const auto i = static_cast<Integer>(at);
  if (n.HotIndex == i) n.HotIndex = -1;
  else if (n.HotIndex > i) --n.HotIndex;
}

// Without a buffer the full length is returned, otherwise the number of characters copied. The
// result is cut to leave room for the terminator: "hello" into a size of 4 gives "hel" and returns
// 3.
Integer CopyText(const String& text, Char* out, Integer size) {
  if (!out || size <= 0) return static_cast<Integer>(text.size());
  const Integer count = std::min<Integer>(static_cast<Integer>(text.size()), size - 1);
  std::copy_n(text.data(), count, out);
  out[count] = 0;
  return count;
}

// The button a TBBUTTONINFO names: by index or by command; -1 when none.
Integer InfoIndex(const TNativeState& n, WPARAM id, const TBBUTTONINFOW& info) {
  if (info.dwMask & TBIF_BYINDEX) return Valid(n, id) ? static_cast<Integer>(id) : -1;
  return IndexOfCommand(n, id);
}

// The record lives on the stack, so the parent may use it only while it handles the message.
// rcButton is the whole button, not just its arrow part.
LRESULT DropDown(HWND wnd, const TNativeState& n, size_t i, const TRect& button) {
  HWND parent = GetParent(wnd);
  if (!parent || parent == HWND_MESSAGE) return TBDDRET_DEFAULT;
  NMTOOLBARW nm;
  nm.hdr = NMHDR{wnd, static_cast<NativeUInt>(GetWindowLong(wnd, GWL_ID)), TBN_DROPDOWN};
  nm.iItem = n.ItemCommands[i];
  nm.tbButton = ButtonOf(n, i);
  nm.rcButton = button;
  return SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

LRESULT ToolBarProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeState n;
  if (!GetNativeState(wnd, &n)) return 0;
  auto save = [&] {
    SetNativeState(wnd, n);
    InvalidateRect(wnd, nullptr, true);
  };
  // Finds the button by the command in wParam. An unknown command gives 0 and stores nothing.
  auto setStateBit = [&](uint8_t bit, bool on) -> LRESULT {
    const Integer i = IndexOfCommand(n, wParam);
    if (i < 0) return 0;
    Cardinal& s = n.ItemStates[static_cast<size_t>(i)];
    s = on ? s | bit : s & ~Cardinal{bit};
    save();
    return 1;
  };
  switch (msg) {
    // Neither needs work: buttons are read with the TBBUTTON declared here, and Layout reads the
    // current client width each time.
    case TB_BUTTONSTRUCTSIZE:
    case TB_AUTOSIZE:
      return 0;
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
      const auto* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!buttons) return 0;
      // wParam is a count when adding but an index when inserting. Adding two buttons to three
      // puts them at 3 and 4, in array order.
      const size_t count = msg == TB_ADDBUTTONSW ? static_cast<size_t>(wParam) : 1;
      size_t at = msg == TB_ADDBUTTONSW ? Count(n) : static_cast<size_t>(wParam);
      for (size_t k = 0; k < count; ++k) Insert(n, at++, buttons[k]);
      save();
      return 1;
    }
    case TB_DELETEBUTTON:
      if (!Valid(n, wParam)) return 0;
      Erase(n, static_cast<size_t>(wParam));
      save();
      return 1;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(Count(n));
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      if (!out || !Valid(n, wParam)) return 0;
      *out = ButtonOf(n, static_cast<size_t>(wParam));
      return 1;
    }
    case TB_COMMANDTOINDEX:
      return IndexOfCommand(n, wParam);
    case TB_GETBUTTONINFOW: {
      auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
      // Failure is -1 here because 0 is a valid index; TB_SETBUTTONINFO answers 0 instead.
      if (!info || info->cbSize != sizeof(TBBUTTONINFOW)) return -1;
      const Integer i = InfoIndex(n, wParam, *info);
      if (i < 0) return -1;
      const auto k = static_cast<size_t>(i);
      if (info->dwMask & TBIF_COMMAND) info->idCommand = n.ItemCommands[k];
      if (info->dwMask & TBIF_IMAGE) info->iImage = n.ItemImages[k];
      if (info->dwMask & TBIF_STATE) info->fsState = static_cast<uint8_t>(n.ItemStates[k]);
      if (info->dwMask & TBIF_STYLE) info->fsStyle = n.ItemStyles[k];
      if (info->dwMask & TBIF_LPARAM) info->lParam = static_cast<NativeUInt>(n.ItemData[k]);
      // This is the width as laid out, so a hidden button reports 0, whatever fixed width it has.
      if (info->dwMask & TBIF_SIZE) info->cx = static_cast<Word>(Layout(wnd, n)[k].Width());
      if (info->dwMask & TBIF_TEXT) CopyText(n.Items[k], info->pszText, info->cchText);
      return i;
    }
    case TB_SETBUTTONINFOW: {
      const auto* info = reinterpret_cast<const TBBUTTONINFOW*>(lParam);
      if (!info || info->cbSize != sizeof(TBBUTTONINFOW)) return 0;
      const Integer i = InfoIndex(n, wParam, *info);
      if (i < 0) return 0;
      const auto k = static_cast<size_t>(i);
      // The index was found before the command changes, so the remaining fields still go to the
      // same button.
      if (info->dwMask & TBIF_COMMAND) n.ItemCommands[k] = info->idCommand;
      if (info->dwMask & TBIF_IMAGE) n.ItemImages[k] = info->iImage;
      if (info->dwMask & TBIF_STATE) n.ItemStates[k] = info->fsState;
      if (info->dwMask & TBIF_STYLE) n.ItemStyles[k] = info->fsStyle;
      if (info->dwMask & TBIF_LPARAM) n.ItemData[k] = static_cast<NativeInt>(info->lParam);
      // A cx of 0 removes the fixed width and the button is measured again.
      if (info->dwMask & TBIF_SIZE) n.ItemWidths[k] = info->cx;
      if (info->dwMask & TBIF_TEXT) n.Items[k] = info->pszText ? String(info->pszText) : String();
      save();
      return 1;
    }
    case TB_GETBUTTONTEXTW: {
      const Integer i = IndexOfCommand(n, wParam);
      if (i < 0) return -1;
      const String& text = n.Items[static_cast<size_t>(i)];
      // The message carries no buffer size: the buffer must hold the text and its terminator. A
      // first call with a null lParam returns the length without the terminator.
      if (auto* out = reinterpret_cast<Char*>(lParam)) CopyText(text, out, static_cast<Integer>(text.size()) + 1);
      return static_cast<LRESULT>(text.size());
    }
    case TB_GETITEMRECT:
    case TB_GETITEMDROPDOWNRECT: {
      auto* out = reinterpret_cast<TRect*>(lParam);
      if (!out || !Valid(n, wParam) || (n.ItemStates[wParam] & TBSTATE_HIDDEN)) return 0;
      const TRect button = Layout(wnd, n)[wParam];
      *out = msg == TB_GETITEMRECT ? button : DropDownRect(n, wParam, button);
      // A button without a drop-down part gets an empty rectangle and the answer 0.
      return msg == TB_GETITEMRECT || HasDropDown(n, wParam) ? 1 : 0;
    }
    case TB_GETHOTITEM:
      return n.HotIndex;
    case TB_SETHOTITEM: {
      const Integer old = n.HotIndex;
      const auto i = static_cast<Integer>(wParam);
      // An index out of range, such as -1, or a separator leaves no button hot.
      n.HotIndex = Valid(n, wParam) && !(n.ItemStyles[wParam] & BTNS_SEP) ? i : -1;
      save();
      return old;
    }
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
      // The reference picks one of three slots, so the same lines serve each list. The old pointer
      // goes back to the caller, and nothing is freed here.
      void*& slot = msg == TB_SETIMAGELIST ? n.ImageList : msg == TB_SETHOTIMAGELIST ? n.HotImageList : n.DisabledImageList;
      void* old = slot;
      slot = reinterpret_cast<void*>(lParam);
      save();
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(n.ImageList);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(n.HotImageList);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(n.DisabledImageList);
    case TB_SETBUTTONSIZE:
      // Width in the low word, height in the high one: 0x00160017 means 23 by 22.
      n.ButtonSize = TPoint{std::min(static_cast<Integer>(lParam & 0xFFFF), kMaxWindowSide),
                            std::min(static_cast<Integer>((lParam >> 16) & 0xFFFF), kMaxWindowSide)};
      save();
      return 1;
    case TB_SETEXTENDEDSTYLE: {
      const Cardinal old = n.ToolExStyle;
      n.ToolExStyle = static_cast<Cardinal>(lParam);
      save();
      return old;
    }
    case TB_GETEXTENDEDSTYLE:
      return n.ToolExStyle;
    case TB_ENABLEBUTTON: return setStateBit(TBSTATE_ENABLED, lParam != 0);
    case TB_CHECKBUTTON: return setStateBit(TBSTATE_CHECKED, lParam != 0);
    case TB_PRESSBUTTON: return setStateBit(TBSTATE_PRESSED, lParam != 0);
    case TB_HIDEBUTTON: return setStateBit(TBSTATE_HIDDEN, lParam != 0);
    case TB_GETSTATE: {
      const Integer i = IndexOfCommand(n, wParam);
      return i < 0 ? -1 : static_cast<LRESULT>(n.ItemStates[static_cast<size_t>(i)]);
    }
    case TB_SETSTATE: {
      const Integer i = IndexOfCommand(n, wParam);
      if (i < 0) return 0;
      // Replaces all the state bits at once, where TB_ENABLEBUTTON and its like change one.
      n.ItemStates[static_cast<size_t>(i)] = static_cast<Cardinal>(lParam & 0xFF);
      save();
      return 1;
    }
    case WM_LBUTTONDOWN: {
      // The signed casts keep coordinates left of or above the client negative: 0xFFFF is -1.
      const TPoint p{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
      const std::vector<TRect> rects = Layout(wnd, n);
      for (size_t i = 0; i < rects.size(); ++i) {
        if (!rects[i].Contains(p) || !(n.ItemStates[i] & TBSTATE_ENABLED)) continue;
        const bool whole = n.ItemStyles[i] & BTNS_WHOLEDROPDOWN;
        // A split button reacts on its arrow part only, a whole drop-down one anywhere. The state
        // isn't saved after the call, so changes the parent makes to the bar meanwhile aren't
        // overwritten.
        if (HasDropDown(n, i) && (whole || DropDownRect(n, i, rects[i]).Contains(p))) DropDown(wnd, n, i, rects[i]);
        break;
      }
      return 0;
    }
    case WM_SETFONT:
      StoreNativeFont(n, wParam);
      save();
      return 0;
    default:
      return DefWindowProc(wnd, msg, wParam, lParam);
  }
}
}  // namespace toolbar
}  // namespace

void RegisterNativeToolBarClass() {
  RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &toolbar::ToolBarProc, TOOLBARCLASSNAME});
}
