// The in-place editor with a button: an ellipsis that fires an event, or an arrow that drops
// down a pick list the user chooses from, types into, or cycles through by double-clicking.
#include <algorithm>

#include "grids/uVclGrids.h"
#include "sys/os/Clock.h"
#include "sys/system/MessageMap.h"
#include "sys/system/LocaleText.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/TypedPair.h"
#include "sys/vcl/win/WinApi.h"

// Adds a button at the right end of the in-place editor and, for pick-list cells, a floating list
// beneath it. UpdateContents reads the cell's edit style, and that style then steers layout, keys,
// mouse and painting. DropDown fills, sizes and places the list; CloseUp hides it and, when
// accepting, writes the chosen item to both the editor window and the grid. The focus stays in the
// editor while the list is open, so WndProc takes the keys first and passes on to the list those
// that do not close it. The mouse path is press, tracking with the capture held, then either a
// release on the button or a drag that the list takes over.
PM_CLASS_IMPL(TNVclInplaceEditList)
PM_CLASS_IMPL(TPopupListbox)

namespace {
// The search text restarts after this pause and grows to at most this length.
constexpr Cardinal kSearchPause = 2000;
constexpr size_t kSearchLength = 32;
}  // namespace

// --- The pick list ---

TPopupListbox::TPopupListbox(TComponent* owner) : TCustomListBox(owner) { SetVisible(false); }

void TPopupListbox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A top-level window of its own: it floats over the form and never takes the focus.
  Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
  Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  // Without WS_CHILD the window is placed in screen coordinates, which is what DropDown hands to
  // ShowAt.
  Params.WndParent = 0;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

// Shown through SetWindowPos because SWP_NOACTIVATE leaves the activation where it is. The size
// set beforehand is kept, and the visible flag is set by hand to match the window.
void TPopupListbox::ShowAt(Integer X, Integer Y) {
  SetWindowPos(Handle(), HWND_TOP, X, Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  fVisible = true;
}

void TPopupListbox::HideList() {
  if (HandleAllocated())
    SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  fVisible = false;
}

// Searches by typing: the first item that starts with the collected text, ignoring case, gets
// selected. Typing "b" and then "e" within the pause looks for "BE"; after a longer pause "e"
// starts a new search. Without a match the selection stays where it was, and Backspace or Escape
// empties the search text.
void TPopupListbox::KeyPress(Char& Key) {
  if (Key == u'\b' || Key == 27) {
    FSearchText.clear();
  } else if (Key >= u' ') {
    const Cardinal now = os::GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 100 ticks before the
    // wrap to 100 after it gives 200.
    if (now - FSearchTickCount > kSearchPause) FSearchText.clear();
    FSearchTickCount = now;
    // A pair searches whole, at its low half.
    if (AddTypedChar(FSearchText, Key, kSearchLength)) {
      const String wanted = AnsiUpperCase(FSearchText);
      for (Integer i = 0; i < Items()->Count(); ++i)
        if (AnsiUpperCase(Items()->Strings(i)).starts_with(wanted)) {
          SetItemIndex(i);
          break;
        }
    }
    // Zero marks the character as used, so the inherited handling has none left to act on.
    Key = 0;
  }
  inherited::KeyPress(Key);
}

// A release within the list's bounds accepts the selected item; one outside closes the list and
// leaves the cell alone. If the inherited call has already closed the list through ListMouseUp,
// this CloseUp finds it closed and returns at once.
void TPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (auto* editor = dynamic_cast<TNVclInplaceEditList*>(Owner()))
    editor->CloseUp(X >= 0 && Y >= 0 && X < Width() && Y < Height());
}

// --- The editor ---

TNVclInplaceEditList::TNVclInplaceEditList(TComponent* owner) : TNVclInplaceEdit(owner) {
  // A first value from the system; UpdateContents replaces it with the width for the grid's own
  // scale.
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
}

// As wide as a scroll bar on the grid's monitor.
Integer TNVclInplaceEditList::ScrollBarWidth() {
  return FGrid ? GetSystemMetricsForDpi(SM_CXVSCROLL, FGrid->CurrentPPI()) : GetSystemMetrics(SM_CXVSCROLL);
}

// The button width has to be renewed before BoundsChanged, which subtracts it from the room for
// the text.
void TNVclInplaceEditList::ChangeScale(Integer M, Integer D) {
  inherited::ChangeScale(M, D);
  SetButtonWidth(ScrollBarWidth());
  BoundsChanged();
}

// Repaints but does not lay out the text again: a caller that changes the width of a shown editor
// also has to call BoundsChanged, as ChangeScale does.
void TNVclInplaceEditList::SetButtonWidth(Integer Value) {
  if (FButtonWidth == Value) return;
  FButtonWidth = Value;
  if (HandleAllocated()) Invalidate();
}

// Runs for the cell being loaded. Clearing the loaded flag makes the next DropDown or double click
// ask for the items again, as they may differ from cell to cell.
void TNVclInplaceEditList::UpdateContents() {
  FActiveList = nullptr;
  FPickListLoaded = false;
  FButtonWidth = ScrollBarWidth();
  FEditStyle = FGrid->GetEditStyle(FGrid->Col(), FGrid->Row());
  if (FEditStyle == esPickList) FActiveList = PickList();
  inherited::UpdateContents();
}

// Puts back the text from before the edit and then writes it to the cell, which has been following
// the changes all along.
void TNVclInplaceEditList::RestoreContents() {
  Reset();
  FGrid->UpdateText();
}

// The layer lays out left to right only, so the button sits at the right.
TRect TNVclInplaceEditList::ButtonRect() { return Rect(Width() - FButtonWidth, 0, Width(), Height()); }

bool TNVclInplaceEditList::OverButton(const TPoint& P) { return ButtonRect().Contains(P); }

// Keeps the text clear of the button. With a width of 100 and a button of 17, the text ends at 98
// - 19 = 79 and the button starts at 83.
void TNVclInplaceEditList::BoundsChanged() {
  TRect R = Rect(2, 2, Width() - 2, Height());
  if (FEditStyle != esSimple) R.Right -= FButtonWidth + 2;
  SetFormatRect(R);
}

// The button looks pressed only while the held mouse is over it. Just the button is repainted, and
// only when that state flips.
void TNVclInplaceEditList::TrackButton(Integer X, Integer Y) {
  const TRect R = ButtonRect();
  const bool pressed = R.Contains(TPoint{X, Y});
  if (FPressed == pressed) return;
  FPressed = pressed;
  if (HandleAllocated()) InvalidateRect(Handle(), &R, false);
}

void TNVclInplaceEditList::StopTracking() {
  if (!FTracking) return;
  // A point above the client area is outside the button, so this releases its pressed look and
  // repaints it.
  TrackButton(-1, -1);
  FTracking = false;
  SetMouseCapture(false);
}

// Created at first use with the editor as owner, which is how the list's MouseUp finds its way
// back to CloseUp. The item height set here is provisional; DropDown fits it to the font.
TCustomListBox* TNVclInplaceEditList::PickList() {
  if (!FPickList) {
    auto* list = New<TPopupListbox>(this);
    list->SetVisible(false);
    list->OnMouseUp = TMouseEvent(this, &TNVclInplaceEditList::ListMouseUp);
    list->SetIntegralHeight(true);
    list->SetItemHeight(11);
    FPickList = list;
  }
  return FPickList;
}

// The handler receives the items as the previous cell left them. An empty result does not count as
// loaded, so the next call asks again.
void TNVclInplaceEditList::DoGetPickListItems() {
  if (FPickListLoaded) return;
  if (OnGetPickListItems) OnGetPickListItems(FGrid->Col(), FGrid->Row(), PickList()->Items());
  FPickListLoaded = PickList()->Items()->Count() > 0;
}

// Does nothing when the list is already open or the cell has none. An active list other than the
// built-in one is only given the editor's width and placed; its contents and height are left
// alone.
void TNVclInplaceEditList::DropDown() {
  if (FListVisible || !FActiveList) return;
  FActiveList->SetWidth(Width());
  if (FActiveList == FPickList) {
    DoGetPickListItems();
    // A list with nothing to choose from stays closed.
    if (FPickList->Items()->Count() == 0) return;
    FPickList->SetColor(Color());
    FPickList->Font()->Assign(Font());
    FPickList->SetStyleElements(StyleElements());
    TCanvas* canvas = FGrid->Canvas();
    // The canvas must carry the list's font before the row height and the item widths are measured
    // with it.
    canvas->Font()->Assign(Font());
    // A standard list box's rows follow its font: a taller font would clip the items.
    FPickList->SetItemHeight(std::max(11, canvas->TextHeight(u"Wg")));
    const Integer count = FPickList->Items()->Count(), itemHeight = FPickList->ItemHeight();
    // With 8 rows allowed, 20 items show 8 rows and 3 items show 3; a limit of zero or less shows
    // them all.
    const Integer rows = FDropDownRows > 0 && count >= FDropDownRows ? FDropDownRows : count;
    FPickList->SetHeight(rows * itemHeight + 4);
    const String text = Text();
    // Text that is not among the items selects nothing, and CloseUp then has nothing to accept.
    FPickList->SetItemIndex(text.empty() ? -1 : FPickList->Items()->IndexOf(text));
    Integer widest = 0;
    for (Integer i = 0; i < count; ++i) widest = std::max(widest, canvas->TextWidth(FPickList->Items()->Strings(i)));
    // Room for the text and the list's inner margins and scroll bar.
    const Integer extra = FPickList->Width() - FPickList->ClientWidth();
    // The list only grows beyond the cell's width. With a client width of 78 in an 80 wide list
    // and a widest item of 120, the new width is 120 + 4 + 2 = 126.
    if (widest + 4 > FPickList->ClientWidth()) FPickList->SetWidth(widest + 4 + extra);
  }
  TPoint P = ClientToScreen(TPoint{0, Height()});
  const Integer listHeight = FActiveList->Height();
  const TRect screen = Screen()->MonitorFromWindow(Handle())->BoundsRect();
  // Flips above the cell when there is no room below. For a cell from 900 to 920, a list 132 high
  // and a screen ending at 1000, 920 + 132 is too far, so the list starts at 900 - 132 = 768.
  if (P.Y + listHeight > screen.Bottom) P.Y = ClientToScreen(TPoint{0, 0}).Y - listHeight;
  if (auto* popup = dynamic_cast<TPopupListbox*>(FActiveList))
    popup->ShowAt(P.X, P.Y);
  else
    SetWindowPos(FActiveList->Handle(), HWND_TOP, P.X, P.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FListVisible = true;
  Invalidate();
  // The editor needs the focus, since the list gets its keys through the editor's WndProc.
  if (CanFocus()) SetFocus();
}

// Harmless when the list is already closed, so the several events that end a choice can all call
// it. Accepting without a selection, or with the text already shown, writes nothing and does not
// mark the editor as modified.
void TNVclInplaceEditList::CloseUp(bool Accept) {
  if (!FListVisible || FActiveList != FPickList) return;
  // Whichever window of this thread holds the mouse gives it up first, so neither the button nor
  // the list goes on tracking after the list is gone.
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE);
  String value;
  const bool chosen = FPickList->ItemIndex() >= 0;
  if (chosen) value = FPickList->Items()->Strings(FPickList->ItemIndex());
  if (auto* popup = dynamic_cast<TPopupListbox*>(FPickList)) popup->HideList();
  FListVisible = false;
  Invalidate();
  if (Accept && chosen && value != Text()) {
    // Set in the window itself, so the text from before the edit stays for RestoreContents.
    SetWindowText(Handle(), value);
    SetModified(true);
    FGrid->SetEditText(FGrid->Col(), FGrid->Row(), value);
  }
}

// Sets Key to 0 when the list used it, which WndProc takes as the sign to stop. Enter accepts and
// Escape cancels, but only while the list is open; Alt with Up or Down opens it, or closes it and
// accepts.
void TNVclInplaceEditList::DoDropDownKeys(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
      if (FListVisible && !(Shift & ssAlt)) {
        CloseUp(Key == VK_RETURN);
        Key = 0;
      }
      break;
    case VK_UP:
    case VK_DOWN:
      if (Shift & ssAlt) {
        if (FListVisible)
          CloseUp(true);
        else
          DropDown();
        Key = 0;
      }
      break;
    default: break;
  }
}

void TNVclInplaceEditList::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(FGrid);
}

void TNVclInplaceEditList::ListMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // The client area decides here, so a release on the list's border or scroll bar does not accept.
  if (Button == mbLeft) CloseUp(FPickList->GetClientRect().Contains(TPoint{X, Y}));
}

// For pick-list cells the order is: keys that open or close the list, then the open list, then the
// editor. While the list is open, arrows therefore move its selection and letters feed its search
// instead of changing the cell.
void TNVclInplaceEditList::WndProc(TMessage& Message) {
  const UINT m = Message.Msg;
  if (FEditStyle == esPickList && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_CHAR)) {
    Word key = static_cast<Word>(Message.WParam);
    DoDropDownKeys(key, KeyDataToShiftState(Message.LParam));
    if (key == 0) {
      // A key the list took types nothing either (Enter would end the edit in the grid).
      MSG pending;
      if (m != WM_CHAR) PeekMessage(&pending, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
      return;
    }
    if (FListVisible && FActiveList) {
      SendMessage(FActiveList->Handle(), m, key, Message.LParam);
      return;
    }
    Message.WParam = key;
  }
  inherited::WndProc(Message);
}

// Ctrl+Enter and Alt+Down press the ellipsis button. The comparison is exact, so a further
// modifier makes it an ordinary key. Returning early matters for Alt+Down, as the base KeyDown
// would hand Down to the grid.
void TNVclInplaceEditList::KeyDown(Word& Key, TShiftState Shift) {
  if (FEditStyle == esEllipsis &&
      ((Key == VK_RETURN && Shift == ssCtrl) || (Key == VK_DOWN && Shift == ssAlt))) {
    DoEditButtonClick();
    // The character the key would type is not wanted.
    MSG pending;
    PeekMessage(&pending, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    return;
  }
  inherited::KeyDown(Key, Shift);
}

// A press on the button closes an open list without accepting, or else starts tracking and opens
// the list if there is one. The capture keeps moves and the release coming here when the mouse
// leaves the editor. An ellipsis fires later, in MouseUp.
void TNVclInplaceEditList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && FEditStyle != esSimple && OverButton(TPoint{X, Y})) {
    if (FListVisible) {
      CloseUp(false);
    } else {
      SetMouseCapture(true);
      FTracking = true;
      TrackButton(X, Y);
      if (FActiveList) DropDown();
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TNVclInplaceEditList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    TrackButton(X, Y);
    if (FListVisible && FActiveList) {
      const TPoint P = FActiveList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
      if (FActiveList->GetClientRect().Contains(P)) {
        // The drag continues in the list: it selects under the mouse until the release.
        StopTracking();
        // The press carries the point in the list's own coordinates, so the list starts selecting
        // as if the button had gone down there. The editor has given up the capture by now.
        SendMessage(FActiveList->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(P.X, P.Y));
        return;
      }
    }
  }
  inherited::MouseMove(Shift, X, Y);
}

void TNVclInplaceEditList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Read before StopTracking, which clears it. Dragging off the button before the release thus
  // cancels the click.
  const bool wasPressed = FPressed;
  StopTracking();
  if (Button == mbLeft && FEditStyle == esEllipsis && wasPressed) DoEditButtonClick();
  inherited::MouseUp(Button, Shift, X, Y);
}

// A simple cell, or a grid with its own double-click handler, leaves the event to the base class,
// which passes it to the grid.
void TNVclInplaceEditList::DblClick() {
  if (FEditStyle == esSimple || FGrid->OnDblClick) return inherited::DblClick();
  if (FEditStyle == esPickList) {
    DoGetPickListItems();
    const Integer count = PickList()->Items()->Count();
    if (count == 0) return;
    // Wraps around: with three items, no selection (-1) goes to 0, and 2 goes back to 0.
    const Integer next = (PickList()->ItemIndex() + 1) % count;
    PickList()->SetItemIndex(next);
    const String value = PickList()->Items()->Strings(next);
    SetWindowText(Handle(), value);
    SetModified(true);
    FGrid->SetEditText(FGrid->Col(), FGrid->Row(), value);
    SelectAll();
  } else if (FEditStyle == esEllipsis) {
    DoEditButtonClick();
  }
}

// A press on some other control dismisses the list. The editor and the list are exempt because
// they deal with their own clicks.
void TNVclInplaceEditList::CMCancelMode(TMessage& Message) {
  auto* sender = reinterpret_cast<TControl*>(Message.LParam);
  if (sender != this && sender != FActiveList) CloseUp(false);
}

void TNVclInplaceEditList::WMCancelMode(TMessage& Message) {
  StopTracking();
  VCL_INHERITED(Message);
}

// Leaving the editor drops the choice. Clicking in the pick list does not come through here, as
// that window does not activate.
void TNVclInplaceEditList::WMKillFocus(TMessage& Message) {
  VCL_INHERITED(Message);
  CloseUp(false);
}

// A double click on the button stops here; otherwise DblClick would step to the next item or fire
// the ellipsis once more. The casts keep coordinates signed, so 0xFFFF is read as -1.
void TNVclInplaceEditList::WMLButtonDblClk(TMessage& Message) {
  if (FEditStyle != esSimple && OverButton(TPoint{static_cast<int16_t>(Message.LParamLo()),
                                                 static_cast<int16_t>(Message.LParamHi())}))
    return;
  VCL_INHERITED(Message);
}

// The message carries no position, so the cursor's is asked for. Result 1 tells Windows that the
// cursor is set and keeps the text cursor from replacing the arrow.
void TNVclInplaceEditList::WMSetCursor(TMessage& Message) {
  TPoint P;
  GetCursorPos(&P);
  if (FEditStyle != esSimple && HandleAllocated() && OverButton(ScreenToClient(P))) {
    if (TCustomForm* form = GetParentForm(this); form && form->HandleAllocated())
      GuiBackend().SetCursor(form->Handle(), crArrow);
    Message.Result = 1;
    return;
  }
  VCL_INHERITED(Message);
}

void TNVclInplaceEditList::CMMouseEnter(TMessage& Message) {
  VCL_INHERITED(Message);
  // Only the themed button has a hot look, so hovering is tracked and repainted only with styles
  // enabled.
  if (StyleServices()->Enabled() && !FMouseInControl) {
    FMouseInControl = true;
    Invalidate();
  }
}

void TNVclInplaceEditList::CMMouseLeave(TMessage& Message) {
  VCL_INHERITED(Message);
  if (StyleServices()->Enabled() && FMouseInControl) {
    FMouseInControl = false;
    Invalidate();
  }
}

// Paints the button first and the text area last, through the inherited call. Pressed takes
// precedence over hot when the look is chosen.
void TNVclInplaceEditList::PaintWindow(HDC DC) {
  const bool customClient = TStyleManager::IsCustomStyleActive() && (StyleElements() & seClient);
  if (FEditStyle != esSimple) {
    TRect R = ButtonRect();
    if (!customClient) {
      const Integer saved = SaveDC(DC);
      HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(DC, GetClientRect(), brush);
      DeleteObject(brush);
      RestoreDC(DC, saved);
    }
    TCustomStyleServices* style = StyleServices();
    if (FEditStyle == esEllipsis) {
      if (style->Enabled()) {
        const auto part = FPressed ? tgEllipsisButtonPressed : FMouseInControl ? tgEllipsisButtonHot : tgEllipsisButtonNormal;
        style->DrawElement(DC, style->GetElementDetails(part), R);
      } else {
        TRect edge = R;
        DrawEdge(DC, edge, FPressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | BF_MIDDLE | (FPressed ? BF_FLAT : 0));
      }
      // Three dots in the middle, one dot apart.
      const Integer dot = std::max(1, FButtonWidth / 8);
      // The left edge of the middle dot; a pressed button shifts the dots one pixel right and
      // down.
      Integer x = R.Left + R.Width() / 2 - 1 + (FPressed ? 1 : 0);
      const Integer y = R.Top + R.Height() / 2 - 1 + (FPressed ? 1 : 0);
      TColor color = clBlack;
      if (style->Enabled() && TStyleManager::IsCustomStyleActive()) {
        const auto part = FPressed ? tbPushButtonPressed : FMouseInControl ? tbPushButtonHot : tbPushButtonNormal;
        if (!style->GetElementColor(style->GetElementDetails(part), ecTextColor, color) || color == clNone)
          color = clBtnText;
      }
      HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
      // A button 17 wide gives dots of 17 / 8 = 2 pixels, starting at x - 4, x and x + 4.
      for (Integer i = -1; i <= 1; ++i) FillRect(DC, Rect(x + i * dot * 2, y, x + i * dot * 2 + dot, y + dot), brush);
      DeleteObject(brush);
    } else if (style->Enabled()) {
      const auto part = !FActiveList ? tgDropDownButtonDisabled
                        : FPressed   ? tgDropDownButtonPressed
                        : FMouseInControl ? tgDropDownButtonHot
                                          : tgDropDownButtonNormal;
      style->DrawElement(DC, style->GetElementDetails(part), R);
    } else {
      UINT flags = DFCS_SCROLLCOMBOBOX;
      if (!FActiveList) flags |= DFCS_INACTIVE;
      if (FPressed) flags |= DFCS_FLAT | DFCS_PUSHED;
      DrawFrameControl(DC, R, DFC_SCROLL, flags);
    }
    // Takes the button out of the clip region, so the inherited painting cannot draw over it.
    ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  }
  inherited::PaintWindow(DC);
}

void TNVclInplaceEditList::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_CANCELMODE, TNVclInplaceEditList::CMCancelMode),
                                          PM_MESSAGE(WM_CANCELMODE, TNVclInplaceEditList::WMCancelMode),
                                          PM_MESSAGE(WM_KILLFOCUS, TNVclInplaceEditList::WMKillFocus),
                                          PM_MESSAGE(WM_LBUTTONDBLCLK, TNVclInplaceEditList::WMLButtonDblClk),
                                          PM_MESSAGE(WM_SETCURSOR, TNVclInplaceEditList::WMSetCursor),
                                          PM_MESSAGE(CM_MOUSEENTER, TNVclInplaceEditList::CMMouseEnter),
                                          PM_MESSAGE(CM_MOUSELEAVE, TNVclInplaceEditList::CMMouseLeave)});
}
