/*
 * Paints a tool bar under a custom style: edges, background, buttons and then the children without
 * a window. Buttons are read from the window by toolbar messages, so a bar with no TToolBar behind
 * it is drawn too, with fixed choices where the component's properties are missing. The message
 * handlers keep two indexes, the hot button and the one whose arrow is down, with -1 for none, and
 * invalidate the bar when they change. PaintButton combines these with the window's state bits,
 * and the two element functions turn the result into theme parts.
 */
#include "editors/uNCLToolBar.h"

#include "controls/uPmComponentHelpers.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/GraphUtil.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustToolBar)
PM_CLASS_IMPL(TNCLToolBar)
PM_CLASS_IMPL(TNCLToolBarStyleHook)

namespace {
constexpr Integer kArrowFallback = 15;  // when the window gives no drop-down rectangle
}  // namespace

void TNCLCustToolBar::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, nullptr, Caption())) SetCaption(newName);
}

bool TNCLCustToolBar::IsCaptionStored() const {
  auto* self = const_cast<TNCLCustToolBar*>(this);
  return TComponentHelper::IsDataCaptionStored(self, nullptr, self->Caption()) && TControlHelper::IsCaptionStored(self);
}

TThemedToolBar ToolButtonElement(uint8_t style, uint8_t state, bool hot, bool arrowPressed) {
  const bool whole = style & BTNS_WHOLEDROPDOWN;
  const bool checked = state & TBSTATE_CHECKED;
  // On a split button a press on the arrow is not a press on the body. Enabled and pressed with
  // arrowPressed set gives ttbButtonHot, or ttbButtonCheckedHot when checked, while a whole
  // drop-down button with the same bits is drawn pressed.
  const bool pressed = (state & TBSTATE_PRESSED) && (whole || !arrowPressed);
  if (!whole) hot = hot || arrowPressed;
  // First match wins: disabled, pressed, checked and pressed or hot, checked, hot, normal.
  if (!(state & TBSTATE_ENABLED)) return whole ? ttbDropDownButtonDisabled : ttbButtonDisabled;
  if (pressed) return whole ? ttbDropDownButtonPressed : ttbButtonPressed;
  if (checked && ((state & TBSTATE_PRESSED) || hot)) return whole ? ttbDropDownButtonCheckedHot : ttbButtonCheckedHot;
  if (checked) return whole ? ttbDropDownButtonChecked : ttbButtonChecked;
  if (hot) return whole ? ttbDropDownButtonHot : ttbButtonHot;
  return whole ? ttbDropDownButtonNormal : ttbButtonNormal;
}

TThemedToolBar ToolButtonArrowElement(uint8_t state, bool hot, bool arrowPressed) {
  // Pressed is tested before disabled here, the other way round from ToolButtonElement, so an
  // arrow held down keeps its pressed look whatever the enabled bit says.
  if (arrowPressed || (state & TBSTATE_PRESSED)) return ttbSplitButtonDropDownPressed;
  if (!(state & TBSTATE_ENABLED)) return ttbSplitButtonDropDownDisabled;
  return hot ? ttbSplitButtonDropDownHot : ttbSplitButtonDropDownNormal;
}

// --- The style hook ---

TNCLToolBarStyleHook::TNCLToolBarStyleHook() {
  OverridePaint = OverridePaintNC = DoubleBuffered = true;
  TCustomStyleServices* s = StyleServices();
  // Read once, when the hook is made; ButtonText chooses its message by this flag.
  FRuntimeThemesEnabled = s && s->Enabled();
}

bool TNCLToolBarStyleHook::HandleMessage(TMessage& msg) {
  switch (msg.Msg) {
    case WM_MOUSEMOVE: {
      const bool handled = inherited::HandleMessage(msg);
      const TPoint p = PointFromLParam(msg.LParam);
      const auto count = static_cast<Integer>(SendMessage(Handle(), TB_BUTTONCOUNT, 0, 0));
      Integer hot = -1;
      // The first enabled button under the mouse wins and ends the search. Over a disabled button
      // or a gap the index stays -1, and the bar is invalidated only when the index differs from
      // the last one.
      for (Integer i = 0; i < count && hot < 0; ++i) {
        TRect r;
        TBBUTTON b;
        if (SendMessage(Handle(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) && r.Contains(p) &&
            SendMessage(Handle(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)) && (b.fsState & TBSTATE_ENABLED))
          hot = i;
      }
      if (hot != FHotButtonIndex) {
        FHotButtonIndex = hot;
        Invalidate();
      }
      return handled;
    }
    case TB_SETHOTITEM:
      // The window has to store its new hot item first, since PaintButton asks for it with
      // TB_GETHOTITEM.
      CallDefaultProc(msg);
      Invalidate();
      return Handled = true;
    case CM_MOUSELEAVE:
      // A button's leave reaches the bar from the button: the hot look ends with it.
      if (msg.LParam != reinterpret_cast<LPARAM>(fControl) && FHotButtonIndex >= 0) {
        FHotButtonIndex = -1;
        Invalidate();
      }
      break;
    case CN_NOTIFY: {
      auto* nm = reinterpret_cast<NMTOOLBAR*>(msg.LParam);
      if (!nm || nm->hdr.code != TBN_DROPDOWN || nm->hdr.hwndFrom != Handle()) break;
      // The arrow stays drawn pressed while the drop-down shows.
      FArrowDownButtonIndex = static_cast<Integer>(SendMessage(Handle(), TB_COMMANDTOINDEX, nm->iItem, 0));
      Invalidate();
      // Paints the pressed arrow now, because the default handling may not return before the
      // drop-down closes.
      UpdateWindow(Handle());
      FHotButtonIndex = -1;
      {
        // Resets the arrow even when the drop-down's handler throws; otherwise the button would
        // stay drawn as pressed.
        TScopeExit atEnd([&] {
          FArrowDownButtonIndex = -1;
          Invalidate();
        });
        CallDefaultProc(msg);
      }
      return Handled = true;
    }
    case WM_SIZE: {
      auto* bar = dynamic_cast<TToolBar*>(fControl);
      // The edges are painted outside the client area and follow the control's size, so a resize
      // has to redraw them.
      if (bar && bar->EdgeBorders() != 0) InvalidateNC();
      break;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased. Paint fills the whole rectangle itself, and erasing
      // first would only add flicker.
      msg.Result = 1;
      return Handled = true;
    default:
      break;
  }
  return inherited::HandleMessage(msg);
}

void TNCLToolBarStyleHook::MouseLeave() {
  if (FHotButtonIndex < 0) return;
  FHotButtonIndex = -1;
  Invalidate();
}

void TNCLToolBarStyleHook::PaintNC(TCanvas* canvas) {
  auto* bar = dynamic_cast<TToolBar*>(fControl);
  TCustomStyleServices* s = StyleServices();
  if (!bar || bar->EdgeBorders() == 0 || !s || !s->Available()) return;
  // Sunken round the whole control, raised one pixel in.
  TRect r = Rect(0, 0, fControl->Width(), fControl->Height());
  DrawEdge(canvas->Handle(), r, EDGE_SUNKEN, BF_RECT);
  r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  DrawEdge(canvas->Handle(), r, EDGE_RAISED, BF_RECT);
}

void TNCLToolBarStyleHook::Paint(TCanvas* canvas) {
  TCustomStyleServices* s = StyleServices();
  auto* bar = dynamic_cast<TToolBar*>(fControl);
  if (!s || !s->Available() || !fControl) return;
  const TRect all = Rect(0, 0, fControl->Width(), fControl->Height());
  if (bar && bar->DrawingStyle() == dsGradient) {
    GradientFillCanvas(canvas, s->GetStyleColor(scToolBarGradientBase), s->GetStyleColor(scToolBarGradientEnd), all,
                       gdVertical);
  } else {
    const TThemedElementDetails d = s->GetElementDetails(ttbToolBarRoot);
    // Where the style's element lets something show through, the parent's background must be down
    // before the element is drawn over it.
    if (s->HasTransparentParts(d)) s->DrawParentBackground(Handle(), canvas->Handle(), &d, false);
    s->DrawElement(canvas->Handle(), d, all);
  }
  const auto count = static_cast<Integer>(SendMessage(Handle(), TB_BUTTONCOUNT, 0, 0));
  for (Integer i = 0; i < count; ++i) PaintButton(canvas, i, bar);
  PaintChildren(canvas);
}

String TNCLToolBarStyleHook::ButtonText(Integer index, Integer command) {
  // Without a buffer the message returns the length, not counting the terminator, or -1 on
  // failure. A text of 4 characters gets a buffer of 5, and the resize at the end cuts it back to
  // the terminator.
  const auto length = SendMessage(Handle(), TB_GETBUTTONTEXT, static_cast<WPARAM>(command), 0);
  if (length <= 0) return String();
  String text(static_cast<size_t>(length) + 1, u'\0');
  if (FRuntimeThemesEnabled) {
    TBBUTTONINFOW info;
    // TBIF_BYINDEX makes wParam a position; without it the message would take the index for a
    // command identifier.
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = text.data();
    info.cchText = static_cast<Integer>(text.size());
    if (SendMessage(Handle(), TB_GETBUTTONINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)) < 0)
      return String();
  } else {
    SendMessage(Handle(), TB_GETBUTTONTEXT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(text.data()));
  }
  text.resize(std::char_traits<Char>::length(text.c_str()));
  return text;
}

void TNCLToolBarStyleHook::PaintChildren(TCanvas* canvas) {
  // The tool buttons are the ones drawn above; other non-windowed children paint themselves
  // when their box meets what is being painted.
  HDC dc = canvas->Handle();
  TRect clip;
  GetClipBox(dc, &clip);
  for (Integer i = 0; i < fControl->ControlCount(); ++i) {
    TControl* c = fControl->Controls(i);
    if (dynamic_cast<TWinControl*>(c) || dynamic_cast<TToolButton*>(c) || !c->Visible()) continue;
    if (IntersectRect(c->BoundsRect(), clip).IsEmpty()) continue;
    // Restores origin and clipping after each child, so that neither shifts or cuts the next one.
    TSavedDeviceContext saved(dc);
    TPoint org;
    GetWindowOrgEx(dc, &org);
    // Moves the origin so that the child can paint from 0,0: for a child at Left 40 an origin of 0
    // becomes -40. The clip rectangle below is in the child's coordinates and so has to be set
    // after this.
    SetWindowOrgEx(dc, org.X - c->Left(), org.Y - c->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
}

void TNCLToolBarStyleHook::PaintButton(TCanvas* canvas, Integer index, TToolBar* bar) {
  TCustomStyleServices* s = StyleServices();
  TBBUTTON b;
  TRect r;
  if (!SendMessage(Handle(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b)) || (b.fsState & TBSTATE_HIDDEN) ||
      !SendMessage(Handle(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)))
    return;
  HDC dc = canvas->Handle();
  // Hot comes from the tracked mouse position or from the window's own hot item, which can also be
  // set without the mouse. TB_GETHOTITEM gives -1 for none, which matches no index.
  const bool hot = (index == FHotButtonIndex && MouseInControl()) ||
                   SendMessage(Handle(), TB_GETHOTITEM, 0, 0) == static_cast<LRESULT>(index);
  const bool arrowPressed = index == FArrowDownButtonIndex;
  const bool enabled = b.fsState & TBSTATE_ENABLED;
  const TThemedToolBar element = ToolButtonElement(b.fsStyle, b.fsState, hot, arrowPressed);
  const TTBDrawingStyle drawing = bar ? bar->DrawingStyle() : dsNormal;
  // Outside dsNormal an idle button gets no body, so the bar's background shows behind its text
  // and image.
  const bool back = drawing == dsNormal || (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || hot || arrowPressed;
  auto draw = [&](TThemedToolBar e, const TRect& at) { s->DrawElement(dc, s->GetElementDetails(e), at); };
  // A separator ends here, with neither text nor image.
  if (b.fsStyle & BTNS_SEP) return draw(ttbSeparatorNormal, r);
  if (b.fsStyle & BTNS_WHOLEDROPDOWN) {
    draw(element, r);
  } else if (b.fsStyle & BTNS_DROPDOWN) {
    TRect drop;
    const Integer arrow = SendMessage(Handle(), TB_GETITEMDROPDOWNRECT, index, reinterpret_cast<LPARAM>(&drop))
                              ? drop.Width()
                              : kArrowFallback;
    // The arrow is cut from the right end: a button from 0 to 40 with an arrow 15 wide has its
    // body from 0 to 25 and its arrow from 25 to 40.
    const TRect part = Rect(r.Left, r.Top, r.Right - arrow, r.Bottom);
    TRect arrowRect = Rect(part.Right, r.Top, r.Right, r.Bottom);
    if (back) draw(element, part);
    const TThemedToolBar a = ToolButtonArrowElement(b.fsState, hot, arrowPressed);
    if (drawing == dsGradient && (a == ttbSplitButtonDropDownNormal || a == ttbSplitButtonDropDownDisabled))
      draw(ttbDropDownButtonGlyphNormal, Rect(arrowRect.Left - 1, arrowRect.Top, arrowRect.Right - 1, arrowRect.Bottom));
    else
      draw(a, arrowRect);
    // From here on r is the body alone, so that text and image are centred beside the arrow and
    // not under it.
    r = part;
  } else if (back) {
    draw(element, r);
  }
  // The window may hold more buttons than the component knows; those have no TToolButton and never
  // count as text buttons.
  TToolButton* button = bar && index < bar->ButtonCount() ? bar->Buttons(index) : nullptr;
  const String text = ButtonText(index, b.idCommand);
  // The window's own list: whatever control owns the window, its images are drawn from it.
  auto* images = reinterpret_cast<TCustomImageList*>(SendMessage(Handle(), TB_GETIMAGELIST, 0, 0));
  const bool image = b.iBitmap >= 0 && images;
  TRect imageRect = image ? Rect(r.Left + (r.Width() - images->Width()) / 2, r.Top + (r.Height() - images->Height()) / 2,
                                 0, 0)
                          : TRect{};
  if (image) imageRect.Right = imageRect.Left + images->Width(), imageRect.Bottom = imageRect.Top + images->Height();
  // Without a TToolBar any text is shown. With one, captions have to be on for the whole bar, or
  // text buttons allowed and this button be one.
  const bool caption = !text.empty() && (!bar || bar->ShowCaptions() ||
                                         (bar->AllowTextButtons() && button && button->Style() == tbsTextButton));
  if (caption) {
    canvas->Font()->Assign(fControl->Font());
    TRect t = Rect(0, 0, r.Width(), r.Height());
    // Only measures: t goes in with the button's size, so that lines wrap at its width, and comes
    // back with the size of the text.
    DrawText(dc, text, t, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    TRect textRect = Rect(r.Left + (r.Width() - t.Width()) / 2, r.Top + (r.Height() - t.Height()) / 2, 0, 0);
    textRect.Right = textRect.Left + t.Width(), textRect.Bottom = textRect.Top + t.Height();
    TTextFormat format = TextFormat({tfWordBreak});
    if (image && (GetWindowLong(Handle(), GWL_STYLE) & TBSTYLE_LIST)) {
      // In a list-style bar the text stands beside the image: for a button at 0 with an image 16
      // wide, the image covers 5 to 21 and the text starts at 24.
      imageRect = Rect(r.Left + 5, imageRect.Top, r.Left + 5 + images->Width(), imageRect.Bottom);
      textRect = Rect(imageRect.Right + 3, textRect.Top, imageRect.Right + 3 + t.Width(), textRect.Bottom);
    } else if (image) {
      // Both start centred and are pushed apart by half of each other's height. In a height of 40,
      // an image 16 high moves from 12 up to 5 and a text 14 high from 13 down to 21, so the text
      // begins where the image ends.
      const Integer dy = images->Height() / 2, iy = t.Height() / 2;
      textRect = Rect(textRect.Left, textRect.Top + dy, textRect.Right, textRect.Bottom + dy);
      imageRect = Rect(imageRect.Left, imageRect.Top - iy, imageRect.Right, imageRect.Bottom - iy);
      format = TextFormat({tfCenter, tfWordBreak});
    }
    // Disabled buttons grey their text whatever colour the style gives the element.
    const TColor color = enabled && fControl->Enabled() ? FontColor : s->GetStyleFontColor(sfToolItemTextDisabled);
    canvas->Brush()->SetStyle(bsClear);
    s->DrawText(dc, s->GetElementDetails(element), text, textRect, format, color);
  }
  if (!image) return;
  if (!bar) {
    if (b.iBitmap < images->Count()) images->Draw(canvas, imageRect.Left, imageRect.Top, b.iBitmap);
    return;
  }
  // Disabled from DisabledImages and hot from HotImages when they hold the image, else Images greyed.
  TCustomImageList* from = images;
  if (!enabled && bar->DisabledImages() && b.iBitmap < bar->DisabledImages()->Count())
    from = bar->DisabledImages();
  else if (hot && bar->HotImages() && b.iBitmap < bar->HotImages()->Count())
    from = bar->HotImages();
  // The index is checked against the chosen list, as Images itself may be too short. Only a
  // disabled button drawn from Images is passed as not enabled; a picture from DisabledImages
  // already has its look and must not be greyed again.
  if (b.iBitmap < from->Count()) from->Draw(canvas, imageRect.Left, imageRect.Top, b.iBitmap, enabled || from != images);
}

void InitializeNCLToolBar() {
  RegisterClass(TNCLCustToolBar::StaticClass());
  RegisterComponentClass<TNCLToolBar>();
  // The hook is bound to TNCLToolBar, not to its base class.
  TCustomStyleEngine::RegisterStyleHook(TNCLToolBar::StaticClass(), TNCLToolBarStyleHook::StaticClass());
}

void FinalizeNCLToolBar() {
  // Undoes the registration in reverse, so the hook is unbound before the class it refers to is
  // unregistered.
  TCustomStyleEngine::UnRegisterStyleHook(TNCLToolBar::StaticClass(), TNCLToolBarStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLToolBar::StaticClass());
  UnRegisterClass(TNCLToolBar::StaticClass());
  UnRegisterClass(TNCLCustToolBar::StaticClass());
}
