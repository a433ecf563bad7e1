/*
 * Paints a styled combo box and takes over the window procedure of its drop-down list so that the
 * list's frame and vertical scroll bar are drawn and operated here. Messages of the box enter
 * through HandleMessage, which first adopts the list and the edit part; painting then goes through
 * Paint. Messages of the list enter through the static ListProc, which finds the hook by window
 * handle and passes them to ListBoxWndProc. The bar's geometry is not stored: ListBar computes it
 * afresh from the list for drawing, hit testing and dragging, while pressed states, mouse
 * positions and the repeat code live in fields shared by the mouse and timer handlers.
 */
#include "editors/uNCLComboBoxStyleHook.h"

#include "controls/uPmImageListACe.h"
#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLComboBox.h"
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustComboBoxStyleHook)

namespace {
// The same range is tested twice in IsColourMessage: as sent by Windows to a parent, and shifted
// by CN_BASE as the control library reflects it back to the control.
constexpr UINT kCtlColorFirst = 0x0132, kCtlColorLast = 0x0138;  // WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC
constexpr Integer kButtonWidth = 15, kButtonWidthRtl = 18;

bool IsColourMessage(UINT m) {
  return (m >= kCtlColorFirst && m <= kCtlColorLast) || (m >= CN_BASE + kCtlColorFirst && m <= CN_BASE + kCtlColorLast);
}

// An explicit colour, not a system one.
bool IsRGB(TColor c) { return c >= 0; }

// The list's scroll bar repeats a held part after kListFirstRepeat, then every kListRepeat.
constexpr NativeUInt kListTimer = 1;
constexpr UINT kListFirstRepeat = 300, kListRepeat = 50;  // ms
constexpr UINT kNCLButtonDblClk = 0x00A3, kNCMouseLeave = 0x02A2;  // the layer never sends these itself
// These first-delay codes have repeating twins four higher, so a held line-down starts as 2 and
// becomes 6 after its first timer tick. Renumbering them breaks the arithmetic in ListStep and the
// WM_TIMER case.
constexpr Integer kCodeLineUp = 1, kCodeLineDown = 2, kCodePageUp = 3, kCodePageDown = 4;

// Which hook serves a hooked list window.
std::mutex gListsLock;
// A window procedure receives just a handle, so this map leads from it back to the hook. The
// pointers are not owned; an entry has to be erased before its hook dies, which the destructor
// does through UnhookList. Access it with gListsLock held.
std::unordered_map<HWND, TNCLCustComboBoxStyleHook*>& HookedLists() {
  static std::unordered_map<HWND, TNCLCustComboBoxStyleHook*> map;
  return map;
}

// Right and bottom edges are outside, so rectangles that share an edge, such as the up arrow and
// the track, never both claim a point.
bool Inside(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }
}  // namespace

TNCLCustComboBoxStyleHook::TNCLCustComboBoxStyleHook() { OverridePaint = true; }

// The timer goes first because StopListTimer needs FListHandle, which UnhookList clears.
TNCLCustComboBoxStyleHook::~TNCLCustComboBoxStyleHook() {
  StopListTimer();
  UnhookList();
  fButtonImageList = nullptr;
}

// Under the system style the image list stays unset, and PaintBorder then draws no arrow button.
void TNCLCustComboBoxStyleHook::Attach(TWinControl* control) {
  inherited::Attach(control);
  TCustomStyleServices* s = StyleServices();
  if (s && s->Available() && !s->IsSystemStyle()) fButtonImageList = ComponentImages();
}

// The layer makes the list with the combo box's window, before any hook: it is taken with the
// next message (asking for it is a message itself); a list made later comes by WM_PARENTNOTIFY.
void TNCLCustComboBoxStyleHook::AdoptChildren() {
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  if (FListHandle || FAdopting || !combo) return;
  // ListHandle() can send messages that come back into HandleMessage while FListHandle is still
  // empty. The flag stops that from starting a second adoption, and the scope exit clears it on
  // every way out.
  FAdopting = true;
  TScopeExit atEnd([&] { FAdopting = false; });
  HookList(combo->ListHandle());
  FEditHandle = combo->EditHandle();
  PlaceEditPart();
}

// Fits the edit part between the frame and the arrow button. In a client area 120 wide and 24 high
// the button starts at 103, so the edit part gets x 2 to 102 and y 2 to 22, that is 100 by 20.
// From right to left the button takes 2 to 20 and the edit part starts at 21. A csSimple box has
// no button and keeps its own layout.
void TNCLCustComboBoxStyleHook::PlaceEditPart() {
  if (!FEditHandle || !IsWindow(FEditHandle) || ComboStyle() == csSimple) return;
  // The frame runs one pixel in from the edge; the edit part starts inside it.
  const TRect client = fControl->GetClientRect(), button = ButtonRect();
  TRect r = Rect(client.Left + 2, client.Top + 2, client.Right - 2, client.Bottom - 2);
  if (fControl->BiDiMode() == bdRightToLeft)
    r.Left = button.Right + 1;
  else
    r.Right = button.Left - 1;
  // MoveWindow takes a width and height, not corners; the clamps keep a very small box from
  // passing negative sizes.
  MoveWindow(FEditHandle, r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top), true);
}

TComboBoxStyle TNCLCustComboBoxStyleHook::ComboStyle() {
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  return combo ? combo->Style() : csDropDown;
}

bool TNCLCustComboBoxStyleHook::IsReadOnly() {
  auto* combo = dynamic_cast<TNCLCustComboBox*>(fControl);
  return combo && combo->ReadOnly();
}

// FontColor is what later replies to colour messages use for the text. The brush colour set here
// lasts only until the next colour message, which replaces it with EditBackColor.
void TNCLCustComboBoxStyleHook::UpdateColors() {
  TCustomStyleServices* s = StyleServices();
  const bool enabled = fControl && fControl->Enabled();
  Brush()->SetColor(s->GetStyleColor(enabled ? scComboBox : scComboBoxDisabled));
  FontColor = s->GetStyleFontColor(enabled ? sfComboBoxItemNormal : sfComboBoxItemDisabled);
}

// Painting, edit placement and mouse tracking all take the button from here, so a change of its
// size or side moves them together.
TRect TNCLCustComboBoxStyleHook::ButtonRect() {
  TRect r = fControl->GetClientRect();
  r = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  if (fControl->BiDiMode() == bdRightToLeft)
    r.Right = r.Left + kButtonWidthRtl;
  else
    r.Left = r.Right - kButtonWidth;
  return r;
}

// The images come in pairs, the odd one of each for the focused box: 0 and 1 disabled, 2 and 3
// normal, 4 and 5 with the mouse over the control. A focused box under the mouse gives 4 + 1 = 5.
Integer TNCLCustComboBoxStyleHook::ArrowImageIndex() {
  if (!fControl->Visible()) return 2;
  Integer index = !fControl->Enabled() ? 0 : MouseInControl() ? 4 : 2;
  if (ComboFocused()) ++index;
  return index;
}

// An editable box has the focus in its edit part.
bool TNCLCustComboBoxStyleHook::ComboFocused() {
  if (fControl->Focused()) return true;
  const HWND focus = GetFocus();
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  return focus && combo && (focus == combo->EditHandle() || focus == FListHandle);
}

// The control's own colour wins only when it is an explicit RGB value. System colours such as
// clWindow have the high bit set, so they are negative as TColor and fall through to the style's
// colour.
TColor TNCLCustComboBoxStyleHook::EditBackColor() {
  if (!fControl->Enabled()) return OstrelColor(u"acl_EditBackDisabled");
  auto* combo = dynamic_cast<TNCLCustComboBox*>(fControl);
  if (combo && IsRGB(combo->Color())) return combo->Color();
  return OstrelColor(u"acl_EditBackEnabled");
}

// Builds frame, background and arrow in a bitmap and copies it in one go. The clip exclusions made
// before the copy remain on the canvas afterwards, so the caller has to save and restore the
// device context, as Paint does.
void TNCLCustComboBoxStyleHook::PaintBorder(TCanvas* canvas) {
  TCustomStyleServices* s = StyleServices();
  if (!s || !s->Available()) return;
  const Integer w = fControl->Width(), h = fControl->Height();
  TOwned<TBitmap> bmp{New<TBitmap>()};
  bmp->SetSize(w, h);
  TCanvas* b = bmp->Canvas();
  // Two white one-pixel frames fill the outer edge first; the rounded rectangle drawn over them
  // leaves its corners and the outermost pixel white.
  b->Brush()->SetColor(clWhite);
  b->FrameRect(Rect(0, 0, w, h));
  b->FrameRect(Rect(1, 1, w - 1, h - 1));
  // A read-only box gets the disabled colours even when it is enabled, and in that case focus does
  // not change its frame.
  const bool editable = fControl->Enabled() && !IsReadOnly();
  TColor back, frame;
  if (editable && ComboFocused()) {
    back = OstrelColor(u"acl_EditBackFocused"), frame = OstrelColor(u"acl_ControlBasicColorFull");
  } else if (editable) {
    back = OstrelColor(u"acl_EditBackEnabled"), frame = OstrelColor(u"acl_EditFrameUnfocused");
  } else {
    back = OstrelColor(u"acl_EditBackDisabled"), frame = OstrelColor(u"acl_EditFrameDisabled");
  }
  b->Pen()->SetColor(frame);
  b->Brush()->SetStyle(bsSolid);
  b->Brush()->SetColor(back);
  b->RoundRect(1, 1, w - 1, h - 1, 2, 2);
  if (!s->IsSystemStyle() && ComboStyle() != csSimple && fButtonImageList) {
    const TRect button = ButtonRect();
    fButtonImageList->Draw(b, button.Left, button.Top, ArrowImageIndex(), true);
  }
  // The item and the edit part paint themselves: they are kept out of the copy.
  HDC dc = canvas->Handle();
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  HWND edit = combo ? combo->EditHandle() : 0;
  if (edit) {
    // The edit part is known in screen coordinates, so the box's own window origin is subtracted
    // to get the area to leave out of the copy.
    TRect er, wr;
    GetWindowRect(edit, &er);
    GetWindowRect(Handle(), &wr);
    ExcludeClipRect(dc, er.Left - wr.Left, er.Top - wr.Top, er.Right - wr.Left, er.Bottom - wr.Top);
  } else if (combo && combo->ItemIndex() >= 0) {
    const TRect button = ButtonRect();
    ExcludeClipRect(dc, 3, 3, button.Left - 2, h - 3);
  }
  BitBlt(dc, 0, 0, w, h, b->Handle(), 0, 0, SRCCOPY);
}

// Sends the control a draw request like the one Windows sends for owner-drawn items. The state is
// 0 even when the caller reports focus, so neither selection nor focus flags reach the drawing
// code.
void TNCLCustComboBoxStyleHook::DrawItem(TCanvas* canvas, Integer index, const TRect& rect, bool) {
  // The closed box shows its item without selection colours.
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_COMBOBOX;
  dis.itemID = index;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = 0;
  dis.hwndItem = Handle();
  dis.hDC = canvas;
  dis.rcItem = rect;
  // The control's own item drawing (its OnDrawItem or the plain text).
  fControl->Perform(CN_DRAWITEM, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&dis));
}

void TNCLCustComboBoxStyleHook::Paint(TCanvas* canvas) {
  {
    // The inner scope restores the clip region before the item is drawn; without it the area
    // PaintBorder excluded, which is the item's own, would stay blocked.
    TSavedDeviceContext saved(canvas->Handle());
    PaintBorder(canvas);
  }
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  // With an edit part, that window shows the text itself; with no selection or a csSimple box
  // there is no closed item to draw.
  if (!combo || ComboStyle() == csSimple || combo->EditHandle() || combo->ItemIndex() < 0) return;
  const TRect client = fControl->GetClientRect(), button = ButtonRect();
  TRect item = Rect(client.Left + 3, client.Top + 3, client.Right - 3, client.Bottom - 3);
  if (fControl->BiDiMode() == bdRightToLeft)
    item.Left = button.Right;
  else
    item.Right = button.Left;
  TSavedDeviceContext again(canvas->Handle());
  // Owner drawing can run past its rectangle, so the item is clipped to keep it off the frame and
  // the arrow button.
  IntersectClipRect(canvas->Handle(), item.Left, item.Top, item.Right, item.Bottom);
  canvas->Font()->Assign(fControl->Font());
  DrawItem(canvas, combo->ItemIndex(), item, ComboFocused());
}

bool TNCLCustComboBoxStyleHook::HandleMessage(TMessage& msg) {
  // Adoption is tried on each message until a list is found, but not during destruction, when
  // asking for the list would be pointless and the window is going away.
  if (!FListHandle && msg.Msg != WM_DESTROY && msg.Msg != WM_NCDESTROY) AdoptChildren();
  if (IsColourMessage(msg.Msg)) {
    // Windows passes the device context in WParam and expects a brush as the result. Text colours
    // are set on the context only if there is one, but the brush is returned either way. It
    // belongs to the hook, so the receiver must not delete it.
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    const TColor back = EditBackColor();
    Brush()->SetColor(back);
    if (dc) {
      SetTextColor(dc, ColorToRGB(FontColor));
      SetBkColor(dc, ColorToRGB(back));
    }
    msg.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
    return Handled = true;
  }
  switch (msg.Msg) {
    case CB_SETCURSEL:
      return Handled = false;
    // The switch is left with break, so the base hook still processes the focus change after the
    // repaint is requested.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();  // the frame and the arrow show the focus
      break;
    case CM_ENABLEDCHANGED:
      UpdateColors();
      // The colours are refreshed, but the message is reported as not handled so that the control
      // also reacts to it.
      return Handled = false;
    case WM_DRAWITEM:
    case CN_DRAWITEM:
      // Marked handled after the default processing, so the base hook does not work on the item a
      // second time.
      CallDefaultProc(msg);
      return Handled = true;
    case WM_PARENTNOTIFY:
      // The low word names the event and LParam holds the child's handle. The adoption at the top
      // of this method may already have taken the very window announced here, so the comparison
      // keeps the list from being recorded as the edit part.
      if ((msg.WParam & 0xFFFF) == WM_CREATE) {
        HWND child = static_cast<HWND>(msg.LParam);
        if (!FListHandle)
          HookList(child);
        else if (child != FListHandle)
          FEditHandle = child;
      }
      break;
    case WM_SIZE:
      // The box places its edit part first; the frame then takes its edge back.
      CallDefaultProc(msg);
      inherited::HandleMessage(msg);
      PlaceEditPart();
      return Handled = true;
    case WM_COMMAND:
    case CN_COMMAND: {
      // The high word of WParam is the notification code. A list that closes while a bar part is
      // held may never see the button released, so the repeat is stopped here, and the button's
      // hover flag is cleared for the next mouse move to set again.
      const Word code = static_cast<Word>(msg.WParam >> 16);
      if (code == CBN_SELCHANGE || code == CBN_DROPDOWN || code == CBN_CLOSEUP || code == CBN_SELENDOK ||
          code == CBN_SELENDCANCEL) {
        StopListTimer();
        FMouseOnButton = false;
        Invalidate();
      }
      break;
    }
    case WM_MOUSEMOVE: {
      CallDefaultProc(msg);
      inherited::HandleMessage(msg);
      // The coordinates are signed 16-bit values: with the mouse captured, a point left of the box
      // arrives as 0xFFFF and must read as -1, not 65535.
      const TPoint p{static_cast<int16_t>(msg.LParam & 0xFFFF), static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF)};
      const TRect button = ButtonRect();
      const bool on = p.X >= button.Left && p.X < button.Right && p.Y >= button.Top && p.Y < button.Bottom;
      // Only crossing the button's edge causes a repaint, and then just of the button.
      if (on != FMouseOnButton) {
        FMouseOnButton = on;
        InvalidateRect(Handle(), &button, false);
      }
      return Handled = true;
    }
    default:
      break;
  }
  return inherited::HandleMessage(msg);
}

void TNCLCustComboBoxStyleHook::MouseLeave() {
  inherited::MouseLeave();
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  // While the list is down the hover flag is kept; the close-up notification in HandleMessage
  // clears it.
  if ((!combo || !combo->DroppedDown()) && FMouseOnButton) {
    FMouseOnButton = false;
    const TRect button = ButtonRect();
    InvalidateRect(Handle(), &button, false);
  }
}

// --- The drop-down list's scroll bar ---

void TNCLCustComboBoxStyleHook::HookList(HWND list) {
  if (FListHandle || !list || !IsWindow(list)) return;
  {
    std::lock_guard g(gListsLock);
    HookedLists()[list] = this;
  }
  FListHandle = list;
  FDefListBoxProc = SubclassChild(list, &TNCLCustComboBoxStyleHook::ListProc);
  // The frame is ours from now on.
  SetWindowPos(list, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The original procedure is put back before the map entry goes, so messages do not reach ListProc
// without a hook to serve them. The final frame change makes a surviving list recompute its native
// border; a window already destroyed is skipped.
void TNCLCustComboBoxStyleHook::UnhookList() {
  if (!FListHandle) return;
  const HWND list = FListHandle;
  RestoreChildProc(list);
  {
    std::lock_guard g(gListsLock);
    HookedLists().erase(list);
  }
  FListHandle = 0;
  FDefListBoxProc = nullptr;
  if (IsWindow(list))
    SetWindowPos(list, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT TNCLCustComboBoxStyleHook::ListProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNCLCustComboBoxStyleHook* hook;
  {
    // The lock covers the lookup only. Handling a message sends further messages to the same list,
    // which re-enter this procedure on the same thread, and std::mutex cannot be locked twice by
    // one thread.
    std::lock_guard g(gListsLock);
    auto it = HookedLists().find(wnd);
    hook = it == HookedLists().end() ? nullptr : it->second;
  }
  if (!hook) return DefWindowProc(wnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  hook->ListBoxWndProc(m);
  return m.Result;
}

// Goes to the list's former procedure directly, past ListBoxWndProc, so a message sent this way is
// not handled here again.
LRESULT TNCLCustComboBoxStyleHook::CallListDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  return FDefListBoxProc ? CallWindowProc(FDefListBoxProc, FListHandle, msg, wParam, lParam)
                         : DefWindowProc(FListHandle, msg, wParam, lParam);
}

bool TNCLCustComboBoxStyleHook::ListHasBar() {
  // The WS_VSCROLL style alone decides whether there is a bar; the list itself sets it according
  // to its contents.
  return FListHandle && (GetWindowLong(FListHandle, GWL_STYLE) & WS_VSCROLL);
}

// The client area within the window, so that client points and window points meet.
TRect TNCLCustComboBoxStyleHook::ListClientInWindow() {
  TRect wr, cr;
  GetWindowRect(FListHandle, &wr);
  GetClientRect(FListHandle, &cr);
  TPoint origin{0, 0};
  ClientToScreen(FListHandle, &origin);
  const TPoint at{origin.X - wr.Left, origin.Y - wr.Top};
  return Rect(at.X, at.Y, at.X + cr.Width(), at.Y + cr.Height());
}

// Mouse messages count from the client area, the bar from the window's corner. From right to left
// with a 17-pixel bar the client area starts at 18, so a click on the bar at client x -8 becomes
// window x 10.
TPoint TNCLCustComboBoxStyleHook::ListPointFromClient(LPARAM lParam) {
  const TRect c = ListClientInWindow();
  return TPoint{static_cast<int16_t>(lParam & 0xFFFF) + c.Left, static_cast<int16_t>((lParam >> 16) & 0xFFFF) + c.Top};
}

// Returns the bar's parts in window coordinates. It asks the list for item heights one by one, so
// the cost grows with the item count, and it runs on mouse moves as well as on painting. An empty
// list yields arrows and track but no thumb.
TNCLCustComboBoxStyleHook::TListBar TNCLCustComboBoxStyleHook::ListBar() {
  TListBar b;
  if (!FListHandle || !ListHasBar()) return b;
  TRect wr;
  GetWindowRect(FListHandle, &wr);
  const Integer w = wr.Width(), h = wr.Height();
  const Integer sw = GetSystemMetrics(SM_CXVSCROLL);
  const bool rtl = fControl && fControl->BiDiMode() == bdRightToLeft;
  // Area is the full-height strip that counts as the bar for the mouse; it matches the width
  // WM_NCCALCSIZE takes from the client area. Bar is the part that is painted.
  b.Area = rtl ? Rect(1, 0, 1 + sw, h) : Rect(w - 1 - sw, 0, w - 1, h);
  TRect r = Rect(2, 2, w, h);
  if (rtl)
    r.Right = r.Left + sw;
  else
    r.Left = r.Right - sw;
  // For a window 120 by 100 and a 17-pixel bar this gives x 102 to 119 and y 1 to 99. With
  // 17-pixel arrows the track then runs from 18 to 82, a height of 64.
  if (h > 30) r = Rect(r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1);
  b.Bar = r;
  if (r.Width() <= 0) return b;
  const Integer arrow = GetSystemMetrics(SM_CYVTHUMB);
  b.Up = Rect(r.Left, r.Top, r.Right, r.Top + arrow);
  b.Down = Rect(r.Left, r.Bottom - arrow, r.Right, r.Bottom);
  b.Track = Rect(r.Left, b.Up.Bottom, r.Right, std::max(b.Up.Bottom, b.Down.Top));
  // The thumb: where the top item stands in the list, as long as the part that shows.
  const auto count = static_cast<Integer>(SendMessage(FListHandle, LB_GETCOUNT, 0, 0));
  const auto top = static_cast<Integer>(SendMessage(FListHandle, LB_GETTOPINDEX, 0, 0));
  if (count <= 0) return b;
  auto height = [&](Integer i) { return static_cast<Integer>(SendMessage(FListHandle, LB_GETITEMHEIGHT, i, 0)); };
  const Integer room = h - (ComboStyle() == csSimple ? 4 : 2);
  Integer shown = 0, all = 0, last = top;
  // Item heights may differ, so whole items are added up from the top one until the next no longer
  // fits; last ends as the lowest fully visible item.
  for (Integer i = top; i < count && shown + height(i) <= room; ++i) shown += height(i), last = i;
  FInvsibleCount = 0;
  for (Integer i = 0; i < count; ++i) {
    all += height(i);
    if (all > h && FInvsibleCount == 0) FInvsibleCount = count - i;
  }
  const Integer th = b.Track.Height();
  // With 20 items of 16 pixels, window height 100 and top item 5, six items (96 pixels) show. In
  // the 64-pixel track that starts at 18, the thumb begins at 18 + 5 / 20 * 64 = 34 and is 96 /
  // 321 * 64, rounded to 19, high. The added 1 also keeps the divisor above zero.
  Integer thumbTop = b.Track.Top + static_cast<Integer>(std::lround(static_cast<double>(top) / count * th));
  FSliderSize = static_cast<Integer>(std::lround(static_cast<double>(shown) / (1 + all) * th));
  // Once the last item shows, the thumb is set flush with the track's end, since the proportional
  // position and the rounding would not land there exactly. In the example, top item 14 puts it at
  // 82 - 19 = 63.
  if (last >= count - 1) thumbTop = b.Track.Bottom - FSliderSize;
  b.Thumb = Rect(r.Left, thumbTop, r.Right, thumbTop + FSliderSize);
  return b;
}

// Measured by the first item's height alone, so it is an estimate for lists with mixed heights. It
// is at least 1, also when the height query fails.
Integer TNCLCustComboBoxStyleHook::ListPage() {
  TRect cr;
  GetClientRect(FListHandle, &cr);
  const auto first = static_cast<Integer>(SendMessage(FListHandle, LB_GETITEMHEIGHT, 0, 0));
  return first > 0 ? std::max<Integer>(1, cr.Height() / first) : 1;
}

// Clamps the request, so callers may pass -1 or a position past the end. Redrawing is off while
// the list moves, which hides its native scrolling, and has to be back on before RedrawWindow or
// nothing would be painted. The bar comes last, when the new top index can be read.
void TNCLCustComboBoxStyleHook::ListScroll(Integer top) {
  const auto count = static_cast<Integer>(SendMessage(FListHandle, LB_GETCOUNT, 0, 0));
  top = std::clamp(top, 0, std::max(0, count - 1));
  SendMessage(FListHandle, WM_SETREDRAW, 0, 0);
  // Sent past the hook, because the LB_SETTOPINDEX case there would paint the bar too early, with
  // redrawing still off.
  CallListDefault(LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessage(FListHandle, WM_SETREDRAW, 1, 0);
  RedrawWindow(FListHandle, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RedrawListBar();
}

// One step of a repeat code: 1 and 5 a line up, 2 and 6 a line down, 3 and 7 a page up, 4 and 8 a page down.
void TNCLCustComboBoxStyleHook::ListStep(Integer code) {
  const auto top = static_cast<Integer>(SendMessage(FListHandle, LB_GETTOPINDEX, 0, 0));
  // Folds repeating codes onto the first ones: 7 gives (7 - 1) % 4 + 1 = 3. Page steps move one
  // item less than a page, so with six items showing from 5 to 10 a page down makes 10 the new
  // top.
  switch ((code - 1) % 4 + 1) {
    case kCodeLineUp:
      return ListScroll(top - 1);
    case kCodeLineDown:
      return ListScroll(top + 1);
    case kCodePageUp:
      return ListScroll(std::max(0, top - ListPage() + 1));
    case kCodePageDown:
      return ListScroll(top + ListPage() - 1);
    default:
      return;
  }
}

// Codes up to 4 wait the long first delay, higher ones start at the repeat rate at once. The old
// timer is stopped before the new code is stored, since stopping resets the code to 0.
void TNCLCustComboBoxStyleHook::StartListTimer(Integer code) {
  StopListTimer();
  FListBoxTimerCode = code;
  SetTimer(FListHandle, kListTimer, code <= kCodePageDown ? kListFirstRepeat : kListRepeat, nullptr);
}

// The code doubles as the running flag: 0 means no timer. Calling this twice, or after the list is
// gone, does no harm.
void TNCLCustComboBoxStyleHook::StopListTimer() {
  if (FListBoxTimerCode > 0 && FListHandle && IsWindow(FListHandle)) KillTimer(FListHandle, kListTimer);
  FListBoxTimerCode = 0;
}

void TNCLCustComboBoxStyleHook::DrawListBar(HDC dc) {
  TCustomStyleServices* s = StyleServices();
  const TListBar b = ListBar();
  if (!s || !s->Available() || b.Bar.Width() <= 0 || b.Bar.Height() <= 0) return;
  // Off screen first, then one copy: the bar never flickers.
  TOwned<TBitmap> bmp{New<TBitmap>()};
  bmp->SetSize(b.Bar.Width(), b.Bar.Height());
  HDC m = bmp->Canvas()->Handle();
  // Shifts window coordinates to the bitmap, whose origin is the bar's corner.
  auto at = [&](const TRect& r) { return Rect(r.Left - b.Bar.Left, r.Top - b.Bar.Top, r.Right - b.Bar.Left, r.Bottom - b.Bar.Top); };
  if (b.Track.Height() > 0) s->DrawElement(m, s->GetElementDetails(tsUpperTrackVertNormal), at(b.Track));
  // Drawn after the track, which it covers. An empty list has a thumb of height 0 and skips this.
  if (b.Thumb.Height() > 0) s->DrawElement(m, s->GetElementDetails(FVSliderState), at(b.Thumb));
  s->DrawElement(m, s->GetElementDetails(FVUpState), at(b.Up));
  s->DrawElement(m, s->GetElementDetails(FVDownState), at(b.Down));
  BitBlt(dc, b.Bar.Left, b.Bar.Top, b.Bar.Width(), b.Bar.Height(), m, 0, 0, SRCCOPY);
}

// Fills the whole window except the client area, the bar's strip included, so the bar has to be
// drawn after it. The device context must have its origin at the window's corner.
void TNCLCustComboBoxStyleHook::DrawListFrame(HDC dc) {
  TRect wr;
  GetWindowRect(FListHandle, &wr);
  const TRect c = ListClientInWindow();
  TCustomStyleServices* s = StyleServices();
  HBRUSH frame = CreateSolidBrush(ColorToRGB(s ? s->GetSystemColor(clWindowFrame) : clWindowFrame));
  TScopeExit brush([frame] { DeleteObject(frame); });
  TSavedDeviceContext saved(dc);
  ExcludeClipRect(dc, c.Left, c.Top, c.Right, c.Bottom);
  FillRect(dc, Rect(0, 0, wr.Width(), wr.Height()), frame);
}

// Paints at once on the window's own device context instead of invalidating, so state changes show
// during a drag or a repeat.
void TNCLCustComboBoxStyleHook::RedrawListBar() {
  if (!FListHandle || !ListHasBar() || !IsWindowVisible(FListHandle)) return;
  HDC dc = GetWindowDC(FListHandle);
  if (!dc) return;
  TScopeExit atEnd([&] { ReleaseDC(FListHandle, dc); });
  DrawListBar(dc);
}

void TNCLCustComboBoxStyleHook::ResetListStates() {
  // Leaving early when nothing is lit matters because mouse moves outside the bar come here each
  // time.
  if (FVSliderState == tsThumbBtnVertNormal && FVUpState == tsArrowBtnUpNormal && FVDownState == tsArrowBtnDownNormal)
    return;
  FVSliderState = tsThumbBtnVertNormal, FVUpState = tsArrowBtnUpNormal, FVDownState = tsArrowBtnDownNormal;
  RedrawListBar();
}

void TNCLCustComboBoxStyleHook::ListPress(TPoint p) {
  const TListBar b = ListBar();
  FDownPos = FMovePos = p;
  if (!Inside(b.Area, p)) return ResetListStates();
  // With the capture, moves and the release keep arriving when the mouse leaves the list, so a
  // drag can go on outside and the press is ended by ListRelease.
  SetCapture(FListHandle);
  if (Inside(b.Thumb, p)) {
    FVSliderState = tsThumbBtnVertPressed;
    // Where within the thumb it was grabbed; ListMouseMove subtracts it so that the thumb does not
    // jump to the mouse.
    FDownSliderPos = p.Y - b.Thumb.Top;
    RedrawListBar();
  } else if (Inside(b.Down, p)) {
    FVDownState = tsArrowBtnDownPressed;
    FListBoxDownBtnDown = true;
    // The first step happens at once; the timer supplies only the repeats. The other arrow and the
    // track work the same way.
    ListStep(kCodeLineDown);
    StartListTimer(kCodeLineDown);
  } else if (Inside(b.Up, p)) {
    FVUpState = tsArrowBtnUpPressed;
    FListBoxUpBtnDown = true;
    ListStep(kCodeLineUp);
    StartListTimer(kCodeLineUp);
  } else if (Inside(b.Track, p) && p.Y < b.Thumb.Top) {
    FListBoxTrackUpDown = true;
    ListStep(kCodePageUp);
    StartListTimer(kCodePageUp);
  } else if (Inside(b.Track, p)) {
    FListBoxTrackDownDown = true;
    ListStep(kCodePageDown);
    StartListTimer(kCodePageDown);
  }
}

void TNCLCustComboBoxStyleHook::ListMouseMove(TPoint p) {
  FMovePos = p;
  const TListBar b = ListBar();
  if (FVSliderState == tsThumbBtnVertPressed) {
    const auto count = static_cast<Integer>(SendMessage(FListHandle, LB_GETCOUNT, 0, 0));
    const Integer th = std::max<Integer>(1, b.Track.Height());
    // The reverse of the thumb position in ListBar. With the thumb grabbed 6 pixels down, track
    // top 18, height 64 and 20 items, the mouse at y 56 gives (56 - 6 - 18) / 64 * 20 = 10.
    // Results outside the list are clamped by ListScroll.
    const auto top = static_cast<Integer>(
        std::lround(static_cast<double>(p.Y - FDownSliderPos - b.Track.Top) / th * count));
    if (top != SendMessage(FListHandle, LB_GETTOPINDEX, 0, 0)) ListScroll(top);
    // A drag ends here whatever the mouse is over, so the test for leaving the bar below does not
    // interrupt it.
    return;
  }
  if (!Inside(b.Area, p)) {
    StopListTimer();
    return ResetListStates();
  }
  const bool onUp = Inside(b.Up, p), onDown = Inside(b.Down, p);
  const TThemedScrollBar up = FListBoxUpBtnDown && onUp ? tsArrowBtnUpPressed : onUp ? tsArrowBtnUpHot : tsArrowBtnUpNormal;
  const TThemedScrollBar down =
      FListBoxDownBtnDown && onDown ? tsArrowBtnDownPressed : onDown ? tsArrowBtnDownHot : tsArrowBtnDownNormal;
  const TThemedScrollBar thumb = Inside(b.Thumb, p) ? tsThumbBtnVertHot : tsThumbBtnVertNormal;
  // A held arrow repeats only while the mouse is on it.
  if (FListBoxUpBtnDown || FListBoxDownBtnDown) {
    const bool on = FListBoxUpBtnDown ? onUp : onDown;
    if (!on && FListBoxTimerCode > 0)
      StopListTimer();
    else if (on && FListBoxTimerCode == 0)
      StartListTimer(FListBoxUpBtnDown ? kCodeLineUp + 4 : kCodeLineDown + 4);
  }
  if (up != FVUpState || down != FVDownState || thumb != FVSliderState) {
    FVUpState = up, FVDownState = down, FVSliderState = thumb;
    RedrawListBar();
  }
}

void TNCLCustComboBoxStyleHook::ListRelease(TPoint p) {
  // The held flags are cleared before the states are worked out, so the part under the mouse
  // becomes hot rather than pressed.
  FListBoxUpBtnDown = FListBoxDownBtnDown = FListBoxTrackUpDown = FListBoxTrackDownDown = false;
  if (GetCapture() == FListHandle) ReleaseCapture();
  const TListBar b = ListBar();
  FVSliderState = Inside(b.Thumb, p) ? tsThumbBtnVertHot : tsThumbBtnVertNormal;
  FVUpState = Inside(b.Up, p) ? tsArrowBtnUpHot : tsArrowBtnUpNormal;
  FVDownState = Inside(b.Down, p) ? tsArrowBtnDownHot : tsArrowBtnDownNormal;
  RedrawListBar();
  StopListTimer();
}

// Frame size and painting are handled for the list with or without a bar; the messages after the
// first switch are treated here only when the list has one.
void TNCLCustComboBoxStyleHook::ListBoxWndProc(TMessage& msg) {
  const bool bar = ListHasBar();
  const bool simple = ComboStyle() == csSimple;
  auto def = [&] { msg.Result = CallListDefault(msg.Msg, msg.WParam, msg.LParam); };
  switch (msg.Msg) {
    case WM_NCCALCSIZE: {
      if (!msg.LParam) return def();
      // One pixel of frame all round; the bar's side gives up its width as well.
      auto* r = reinterpret_cast<TRect*>(msg.LParam);
      const Integer side = bar ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 1;
      const bool rtl = fControl && fControl->BiDiMode() == bdRightToLeft;
      TRect c{r->Left + (rtl ? side : 1), r->Top + 1, r->Right - (rtl ? 1 : side), r->Bottom - 1};
      c.Right = std::max(c.Left, c.Right), c.Bottom = std::max(c.Top, c.Bottom);
      *r = c;
      msg.Result = 0;
      return;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(FListHandle);
      if (!dc) return;
      {
        TScopeExit atEnd([&] { ReleaseDC(FListHandle, dc); });
        // The order counts: the frame fills the bar's strip as well and would wipe out a bar drawn
        // first.
        DrawListFrame(dc);
        if (bar) DrawListBar(dc);
      }
      msg.Result = 0;
      return;
    }
    default:
      break;
  }
  if (!bar) return def();
  switch (msg.Msg) {
    case WM_NCHITTEST:
      // In a csSimple box the bar's strip is reported as client area, so presses on it arrive as
      // WM_LBUTTONDOWN with client coordinates.
      if (simple) {
        msg.Result = HTCLIENT;
        return;
      }
      return def();
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: {
      TPoint p;
      if (msg.Msg == WM_NCLBUTTONDOWN) {
        // Non-client messages carry screen coordinates, so the window's corner is subtracted;
        // client ones go through ListPointFromClient. Both end as window points, which is what
        // ListBar uses.
        TRect wr;
        GetWindowRect(FListHandle, &wr);
        p = PointFromLParam(msg.LParam);
        p = TPoint{p.X - wr.Left, p.Y - wr.Top};
      } else {
        p = ListPointFromClient(msg.LParam);
      }
      if (Inside(ListBar().Area, p)) {
        ListPress(p);
        msg.Result = 0;
        return;
      }
      ResetListStates();
      return def();
    }
    case WM_MOUSEMOVE: {
      const TPoint p = ListPointFromClient(msg.LParam);
      // Read before ListMouseMove, which may scroll the list.
      const bool ours = GetCapture() == FListHandle || Inside(ListBar().Area, p);
      ListMouseMove(p);
      if (ours) {
        msg.Result = 0;
        return;
      }
      return def();
    }
    case WM_LBUTTONUP: {
      if (GetCapture() != FListHandle) return def();
      ListRelease(ListPointFromClient(msg.LParam));
      msg.Result = 0;
      return;
    }
    case kNCLButtonDblClk: {
      TRect wr;
      GetWindowRect(FListHandle, &wr);
      const TPoint s = PointFromLParam(msg.LParam), p{s.X - wr.Left, s.Y - wr.Top};
      const TListBar b = ListBar();
      // The second of two quick clicks arrives as a double-click instead of a press; stepping here
      // keeps it from being lost. No repeat is started for it.
      if (Inside(b.Up, p)) ListStep(kCodeLineUp);
      if (Inside(b.Down, p)) ListStep(kCodeLineDown);
      msg.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL:
      // Only the sign of the wheel movement counts: a delta of 120 or 240 moves one line up, a
      // negative one moves one line down.
      ListStep(static_cast<int16_t>((msg.WParam >> 16) & 0xFFFF) > 0 ? kCodeLineUp : kCodeLineDown);
      msg.Result = 0;
      return;
    case WM_TIMER: {
      if (msg.WParam != kListTimer) return def();
      if (FListBoxTimerCode <= 0) {
        KillTimer(FListHandle, kListTimer);
        return;
      }
      if (FListBoxTimerCode <= kCodePageDown) {
        // The first tick turns a code into its repeating twin, and setting a timer with the same
        // id replaces the 300 ms one by one of 50 ms.
        FListBoxTimerCode += 4;
        SetTimer(FListHandle, kListTimer, kListRepeat, nullptr);
      }
      // A page repeat goes on only while the mouse stays on its side of the thumb.
      const TListBar b = ListBar();
      // As the pages scroll, the thumb moves towards the mouse. When it reaches FMovePos the
      // condition fails and the repeat stops, so the thumb does not run past the pointer and back.
      if ((FListBoxTimerCode == kCodePageUp + 4 && !(Inside(b.Track, FMovePos) && FMovePos.Y < b.Thumb.Top)) ||
          (FListBoxTimerCode == kCodePageDown + 4 && !(Inside(b.Track, FMovePos) && FMovePos.Y >= b.Thumb.Bottom)))
        return StopListTimer();
      ListStep(FListBoxTimerCode);
      msg.Result = 0;
      return;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case LB_SETTOPINDEX:
      // The list moves first, because the bar is computed from the top index it then reports.
      def();
      RedrawListBar();
      return;
    case WM_PRINT:
      def();
      // The printed image goes to the caller's device context, not the window's, so frame and bar
      // are drawn into that one, over what the default processing left there.
      if (msg.LParam & PRF_NONCLIENT) {
        HDC dc = reinterpret_cast<HDC>(msg.WParam);
        DrawListFrame(dc);
        DrawListBar(dc);
      }
      return;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
    case WM_UPDATEUISTATE:
      msg.Result = 0;
      return;
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
      if (FIgnoreStyleChanged) {
        msg.Result = 0;
        return;
      }
      return def();
    case kNCMouseLeave:
    case WM_MOUSELEAVE:
      if (simple) ResetListStates();
      return def();
    case WM_DESTROY:
      StopListTimer();
      // The former procedure has to see the destruction before UnhookList forgets it. Clearing
      // FListHandle there also lets a later list be adopted.
      def();
      UnhookList();
      return;
    default:
      return def();
  }
}

// The class has to be registered before it can be found by the style system; the matching
// finalizer takes it out again.
void InitializeNCLComboBoxStyleHook() { RegisterClass(TNCLCustComboBoxStyleHook::StaticClass()); }

void FinalizeNCLComboBoxStyleHook() { UnRegisterClass(TNCLCustComboBoxStyleHook::StaticClass()); }
