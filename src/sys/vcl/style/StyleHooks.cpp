/*
 * Paints controls in the active custom style and tracks the mouse state that the drawing needs.
 * TWinControl::OfferStyleHook creates the control's hook on demand and passes it each message; a
 * true result means the hook has finished with it. Derived hooks first update their hot, pressed
 * or drag state, then call their base, down to TStyleHook, which answers paint and colour messages
 * through Paint, PaintBackground and PaintNC and dispatches the rest. A hook dropped while it is
 * handling a message is deleted only when its outermost call returns.
 */
#include "sys/vcl/style/StyleHooks.h"

#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/win/NativeTabs.h"

PM_CLASS_IMPL(TStyleHook)

TStyleHook::TStyleHook() : fBrush(new TBrush), fCanvas(new TCanvas) {}

// Undoes the newest subclassing first. Each call removes the record it was given, which is what
// ends the loop.
TStyleHook::~TStyleHook() {
  while (!fSubclassed.empty()) RestoreChildProc(fSubclassed.back().Child);
  delete fCanvas;
  delete fBrush;
}

// Returns the procedure that was in place before, for the new one to call on. Null means that
// nothing was replaced or recorded. One child may be subclassed more than once, with a record for
// each.
WNDPROC TStyleHook::SubclassChild(HWND child, WNDPROC proc) {
  if (!IsWindow(child) || !proc) return nullptr;
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(child, GWL_WNDPROC, reinterpret_cast<NativeInt>(proc)));
  fSubclassed.push_back({child, old, proc});
  return old;
}

void TStyleHook::RestoreChildProc(HWND child) {
  // Searches from the back, so a child subclassed twice gets its latest procedure undone first,
  // one per call.
  for (auto it = fSubclassed.end(); it != fSubclassed.begin();) {
    --it;
    if (it->Child != child) continue;
    // Only while ours is still in place: a procedure put in after ours stays. Handles are
    // never reused, so a gone child is simply skipped.
    if (IsWindow(child) && GetWindowLongPtr(child, GWL_WNDPROC) == reinterpret_cast<NativeInt>(it->Ours))
      SetWindowLongPtr(child, GWL_WNDPROC, reinterpret_cast<NativeInt>(it->Old));
    // The record goes even when nothing was put back. The erase invalidates the iterator, so the
    // method returns at once.
    fSubclassed.erase(it);
    return;
  }
}

// The control is set before the colours are taken because the edit and memo hooks choose theirs by
// its Enabled state.
void TStyleHook::Attach(TWinControl* control) {
  fControl = control;
  UpdateColors();
}

// The brush colour serves twice: PaintBackground fills with it, and PaintMessage returns the brush
// for colour messages.
void TStyleHook::UpdateColors() {
  TCustomStyleServices* s = StyleServices();
  fBrush->SetColor(s->GetSystemColor(clBtnFace));
  FontColor = s->GetStyleFontColor(sfWindowTextNormal);
}

// False once the control is gone, so a hook that has been dropped paints nothing more.
bool TStyleHook::Allows(TStyleElements part) const { return fControl && (fControl->StyleElements() & part); }

// Lends the caller's DC to the shared canvas for one call. The scope exit takes it back even after
// an exception, so the canvas never keeps a DC that the caller is about to release.
void TStyleHook::OnCanvas(HDC dc, void (TStyleHook::*what)(TCanvas*)) {
  fCanvas->SetHandle(dc);
  TScopeExit release([&] { fCanvas->SetHandle(nullptr); });
  if (fControl) fCanvas->Font()->Assign(fControl->Font());
  (this->*what)(fCanvas);
}

void TStyleHook::DoPaint(HDC dc, bool erase) {
  if (!DoubleBuffered) {
    // The erase flag counts only without double buffering; the buffered path below always paints
    // the background.
    if (erase) OnCanvas(dc, &TStyleHook::PaintBackground);
    return OnCanvas(dc, &TStyleHook::Paint);
  }
  // Off screen first, then one copy: the background never shows alone.
  TRect rc;
  ::GetClientRect(Handle(), &rc);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(rc.Width(), rc.Height());
  // The DC goes first, the bitmap selected into it after.
  TScopeExit freeBitmap([&] { DeleteObject(bmp); });
  TScopeExit freeDc([&] { DeleteDC(mem); });
  SelectObject(mem, bmp);
  OnCanvas(mem, &TStyleHook::PaintBackground);
  OnCanvas(mem, &TStyleHook::Paint);
  BitBlt(dc, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
}

// WM_PAINT, WM_ERASEBKGND, WM_NCPAINT and the colour messages, when the switches and the
// control's StyleElements give them to the hook.
bool TStyleHook::PaintMessage(TMessage& msg) {
  HWND h = Handle();
  switch (msg.Msg) {
    case WM_PAINT: {
      if (!OverridePaint || !Allows(seClient) || !h) return false;
      // A DC in WParam means that the sender wants the picture drawn there, so BeginPaint and
      // EndPaint are left out.
      if (msg.WParam) {
        DoPaint(reinterpret_cast<HDC>(msg.WParam), false);
      } else {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // EndPaint has to follow BeginPaint even when the drawing throws, or the window stays in
        // its paint cycle.
        TScopeExit endPaint([&] { EndPaint(h, &ps); });
        DoPaint(dc, false);
      }
      msg.Result = 0;
      return true;
    }
    case WM_ERASEBKGND:
      if (!OverrideEraseBkgnd || !Allows(seClient) || !msg.WParam) return false;
      // A double-buffered hook paints its background with the rest.
      if (!(DoubleBuffered && OverridePaint)) OnCanvas(reinterpret_cast<HDC>(msg.WParam), &TStyleHook::PaintBackground);
      // Reports the background as erased even when a double-buffered hook has drawn nothing yet,
      // so that nobody else fills it in between.
      msg.Result = 1;
      return true;
    case WM_NCPAINT: {
      if (!OverridePaintNC || !Allows(seBorder) || !h) return false;
      TRect wr, cr;
      GetWindowRect(h, &wr);
      ::GetClientRect(h, &cr);
      TPoint org{0, 0};
      ClientToScreen(h, &org);
      // The client area's place inside the window DC: a window at 100,100 whose client starts at
      // 103,122 on the screen gives 3 and 22.
      Integer dx = org.X - wr.Left, dy = org.Y - wr.Top;
      HDC dc = GetWindowDC(h);
      TScopeExit release([&] { ReleaseDC(h, dc); });
      // Cuts the client area out, so PaintNC may draw across the whole window without touching the
      // content.
      ExcludeClipRect(dc, dx, dy, dx + cr.Width(), dy + cr.Height());
      OnCanvas(dc, &TStyleHook::PaintNC);
      msg.Result = 0;
      return true;
    }
    default:
      break;
  }
  // Colour messages reflected back to the control arrive with CN_BASE added; taking it off lets
  // one range test serve both forms.
  UINT m = msg.Msg >= CN_BASE ? msg.Msg - CN_BASE : msg.Msg;
  if (m < WM_CTLCOLOREDIT || m > WM_CTLCOLORSTATIC || !msg.WParam) return false;
  // Either switch is enough to answer. The text colour changes only with seFont, but the
  // background colour and brush are given in both cases.
  if (!Allows(seClient) && !Allows(seFont)) return false;
  HDC dc = reinterpret_cast<HDC>(msg.WParam);
  if (Allows(seFont)) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(FontColor)));
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(fBrush->Color())));
  // The brush still belongs to the hook and is freed with it; the receiver only borrows it.
  msg.Result = reinterpret_cast<LRESULT>(fBrush->Handle());
  return true;
}

// The plain picture is the control's text on one line. The background is painted separately, by
// WM_ERASEBKGND or by the buffered path of DoPaint.
void TStyleHook::Paint(TCanvas* canvas) {
  if (!fControl) return;
  TRect r;
  ::GetClientRect(Handle(), &r);
  DrawControlText(canvas, StyleServices()->GetElementDetails(tpPanelBackground), fControl->Text(), r,
                  TextFormat({tfLeft, tfVerticalCenter, tfSingleLine}));
}

void TStyleHook::PaintBackground(TCanvas* canvas) {
  TRect r;
  ::GetClientRect(Handle(), &r);
  canvas->Brush()->Assign(fBrush);
  canvas->FillRect(r);
}

void TStyleHook::PaintNC(TCanvas* canvas) { StyleServices()->PaintBorder(fControl, true, canvas->Handle()); }

void TStyleHook::DrawControlText(TCanvas* canvas, const TThemedElementDetails& details, const String& text, TRect& r,
                                 TTextFormat flags) {
  // The disabled colour is looked up at each drawing, so FontColor need not change when the
  // control is disabled.
  TColor color = fControl && !fControl->Enabled() ? StyleServices()->GetStyleFontColor(sfWindowTextDisabled) : FontColor;
  // A clear brush keeps the text from filling a box over what has already been drawn.
  canvas->Brush()->SetStyle(bsClear);
  StyleServices()->DrawText(canvas->Handle(), details, text, r, flags, color);
}

// Gives 0 when the control is gone or has no window yet; the callers test for it instead of having
// a window made.
HWND TStyleHook::Handle() const { return fControl && fControl->HandleAllocated() ? fControl->Handle() : 0; }

// Clears Handled before anything else, so a derived hook that has finished a message must return
// true itself and not call on to here. Otherwise the result is whatever the dispatched handlers
// leave in Handled.
bool TStyleHook::HandleMessage(TMessage& msg) {
  Handled = false;
  if (PaintMessage(msg)) return Handled = true;
  WndProc(msg);
  return Handled;
}

// Looks for a message handler in the hook's class and ends in DefaultHandler when there is none.
void TStyleHook::WndProc(TMessage& msg) { Dispatch(&msg); }

// What no handler of the hook took stays the control's.
void TStyleHook::DefaultHandler(void*) { Handled = false; }

// Runs the control's own handling from inside the hook. The flag makes OfferStyleHook decline the
// next message and is cleared there at once, so messages sent during that handling reach the hook
// again. Clearing it here covers the case where no offer took place.
void TStyleHook::CallDefaultProc(TMessage& msg) {
  if (!fControl) return;
  fControl->fStyleHookBypass = true;
  fControl->WindowProc()(msg);
  fControl->fStyleHookBypass = false;
}

void TStyleHook::Invalidate() {
  // Only marks the window for a later WM_PAINT, so callers may use it before the control has
  // stored its new state.
  if (HWND h = Handle()) InvalidateRect(h, nullptr, false);
}

// Unlike Invalidate this paints the frame at once, as WM_NCPAINT is sent directly; WParam 1 stands
// for the whole frame. State that the frame shows must be set before the call.
void TStyleHook::InvalidateNC() {
  if (HWND h = Handle()) SendMessage(h, WM_NCPAINT, 1, 0);
}

TStyleHook* StyleHookOf(TWinControl* control) { return control ? control->fStyleHook : nullptr; }

// May be called from inside the hook's own handler. The hook then loses its control at once, but
// the delete waits for OfferStyleHook to see fRunning fall to zero.
void TWinControl::DropStyleHook() {
  TStyleHook* hook = fStyleHook;
  fStyleHook = nullptr;
  fStyleHookGen = 0;
  if (hook) {
    hook->fControl = nullptr;
    if (hook->fRunning > 0) hook->fDropPending = true;
    else delete hook;
  }
}

bool TWinControl::OfferStyleHook(TMessage& msg) {
  // Set by CallDefaultProc and good for one message only.
  if (fStyleHookBypass) {
    fStyleHookBypass = false;
    return false;
  }
  // The hook goes and the control still receives the message. The next message that meets the
  // conditions below builds a new hook.
  if (msg.Msg == CM_STYLECHANGED) {
    DropStyleHook();
    return false;
  }
  uint32_t gen = StyleHookGeneration();
  if (fStyleHookGen != gen) {
    // The registry changed (or was never asked): find the hook class again.
    fStyleHookGen = gen;
    std::vector<TStyleHookClass> classes = TCustomStyleEngine::StyleHooks(ClassType());
    TClass want = classes.empty() ? nullptr : classes.front();
    // The first registered class decides. A hook of another class is dropped, which also zeroes
    // fStyleHookGen, so the generation is stored again afterwards.
    if (fStyleHook && fStyleHook->ClassType() != want) {
      DropStyleHook();
      fStyleHookGen = gen;
    }
  }
  if (!fStyleHook) {
    // Without a window, style elements or a custom style no hook is made. One that already exists
    // is kept but stays idle while the last two conditions fail.
    if (!fHandle || fStyleElements == 0 || !TStyleManager::IsCustomStyleActive()) return false;
    std::vector<TStyleHookClass> classes = TCustomStyleEngine::StyleHooks(ClassType());
    if (classes.empty()) return false;
    auto* hook = dynamic_cast<TStyleHook*>(classes.front()->Create());
    if (!hook) return false;
    hook->Attach(this);
    fStyleHook = hook;
  } else if (fStyleElements == 0 || !TStyleManager::IsCustomStyleActive()) {
    return false;
  }
  // Kept in a local because DropStyleHook may clear the member while the message is being handled.
  TStyleHook* hook = fStyleHook;
  // A count and not a flag: handlers send messages that come back through here, and only the
  // outermost return may delete the hook.
  ++hook->fRunning;
  TScopeExit done([&] {
    if (--hook->fRunning == 0 && hook->fDropPending) delete hook;
  });
  return hook->HandleMessage(msg);
}

void TControl::SetStyleElements(TStyleElements value) {
  // An unchanged value must not drop the hook; a real change does so through CM_STYLECHANGED.
  if (value == fStyleElements) return;
  fStyleElements = value;
  Perform(CM_STYLECHANGED, 0, 0);
}

// --- Mouse tracking ---

PM_CLASS_IMPL(TMouseTrackControlStyleHook)

bool TMouseTrackControlStyleHook::HandleMessage(TMessage& msg) {
  // The layer's enter/leave notices also reach the parents (LParam: the control it is about).
  bool mine = !msg.LParam || msg.LParam == reinterpret_cast<LPARAM>(fControl);
  // A plain mouse move also counts as entering, which makes up for a missed enter notice.
  // fMouseInControl keeps MouseEnter to one call per visit.
  bool enter = (msg.Msg == CM_MOUSEENTER && mine) || msg.Msg == WM_MOUSEMOVE;
  bool leave = (msg.Msg == CM_MOUSELEAVE && mine) || msg.Msg == WM_MOUSELEAVE;
  if (enter && !fMouseInControl) {
    // Set before the call, so that code run from MouseEnter already sees MouseInControl as true.
    fMouseInControl = true;
    MouseEnter();
  } else if (leave && fMouseInControl) {
    fMouseInControl = false;
    MouseLeave();
  }
  return TStyleHook::HandleMessage(msg);
}

void TMouseTrackControlStyleHook::MouseEnter() { Invalidate(); }

void TMouseTrackControlStyleHook::MouseLeave() { Invalidate(); }

// --- Edits ---

PM_CLASS_IMPL(TEditStyleHook)

TEditStyleHook::TEditStyleHook() { OverridePaintNC = true; }

// Takes the hook as a parameter because the memo hook uses the same colours without sharing this
// class's UpdateColors.
void TEditStyleHook::EditColors(TStyleHook* hook, bool enabled) {
  TCustomStyleServices* s = hook->StyleServices();
  hook->Brush()->SetColor(s->GetStyleColor(enabled ? scEdit : scEditDisabled));
  hook->FontColor = s->GetStyleFontColor(enabled ? sfEditBoxTextNormal : sfEditBoxTextDisabled);
}

void TEditStyleHook::UpdateColors() { EditColors(this, !fControl || fControl->Enabled()); }

bool TEditStyleHook::HandleMessage(TMessage& msg) {
  switch (msg.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The frame shows the focus, so it is repainted; the message still goes on to the control.
      InvalidateNC();
      break;
    case CM_ENABLEDCHANGED:
      // New colours first, since InvalidateNC paints immediately.
      UpdateColors();
      InvalidateNC();
      break;
    default:
      break;
  }
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

// The order is the priority: disabled beats focused, and focused beats hot. An edit with the focus
// looks the same whether or not the mouse is over it.
TThemedElementDetails TEditStyleHook::BorderDetails() {
  TCustomStyleServices* s = StyleServices();
  if (!fControl || !fControl->Enabled()) return s->GetElementDetails(teEditBorderNoScrollDisabled);
  if (Handle() && GetFocus() == Handle()) return s->GetElementDetails(teEditBorderNoScrollFocused);
  return s->GetElementDetails(MouseInControl() ? teEditBorderNoScrollHot : teEditBorderNoScrollNormal);
}

void TEditStyleHook::PaintNC(TCanvas* canvas) {
  TRect wr;
  GetWindowRect(Handle(), &wr);
  // The client area is clipped away: only the frame shows.
  StyleServices()->DrawElement(canvas->Handle(), BorderDetails(), Rect(0, 0, wr.Width(), wr.Height()));
}

// --- Check boxes and radio buttons ---

PM_CLASS_IMPL(TCheckBoxStyleHook)

TCheckBoxStyleHook::TCheckBoxStyleHook() { OverridePaint = OverrideEraseBkgnd = true; }

bool TCheckBoxStyleHook::HandleMessage(TMessage& msg) {
  bool was = fPressed;
  // A double click sends WM_LBUTTONDBLCLK in place of the second button-down message, so both have
  // to count as a press.
  if (msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONDBLCLK) fPressed = true;
  else if (msg.Msg == WM_LBUTTONUP || msg.Msg == WM_CAPTURECHANGED || msg.Msg == WM_KILLFOCUS) fPressed = false;
  if (was != fPressed) Invalidate();
  // The control has not stored the new check yet, but the repaint is only queued and will read it
  // later.
  if (msg.Msg == BM_SETCHECK || msg.Msg == CM_ENABLEDCHANGED) Invalidate();
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

// The result is a column in the tables of CheckDetails: 0 normal, 1 hot, 2 pressed, 3 disabled.
Integer TCheckBoxStyleHook::StateIndex() {
  if (!fControl || !fControl->Enabled()) return 3;
  if (fPressed) return 2;
  return MouseInControl() ? 1 : 0;
}

namespace {
// Asks the window instead of keeping a copy, so the drawing follows the control's real state.
Integer CheckState(HWND h) { return h ? static_cast<Integer>(SendMessage(h, BM_GETCHECK, 0, 0)) : BST_UNCHECKED; }
}  // namespace

TThemedElementDetails TCheckBoxStyleHook::CheckDetails() {
  // The rows follow BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE, which are 0, 1 and 2, and
  // the columns follow StateIndex. A checked box under the mouse is table[1][1].
  static const TThemedButton table[3][4] = {
      {tbCheckBoxUncheckedNormal, tbCheckBoxUncheckedHot, tbCheckBoxUncheckedPressed, tbCheckBoxUncheckedDisabled},
      {tbCheckBoxCheckedNormal, tbCheckBoxCheckedHot, tbCheckBoxCheckedPressed, tbCheckBoxCheckedDisabled},
      {tbCheckBoxMixedNormal, tbCheckBoxMixedHot, tbCheckBoxMixedPressed, tbCheckBoxMixedDisabled}};
  Integer check = CheckState(Handle());
  // Keeps an unexpected reply from indexing outside the three rows.
  if (check < BST_UNCHECKED || check > BST_INDETERMINATE) check = BST_UNCHECKED;
  return StyleServices()->GetElementDetails(table[check][StateIndex()]);
}

void TCheckBoxStyleHook::PaintBackground(TCanvas* canvas) {
  // The parent shows through around the box and the text; the plain brush is used only when the
  // parent's background cannot be drawn.
  if (!StyleServices()->DrawParentBackground(Handle(), canvas->Handle(), nullptr, false)) TStyleHook::PaintBackground(canvas);
}

void TCheckBoxStyleHook::Paint(TCanvas* canvas) {
  TRect r;
  ::GetClientRect(Handle(), &r);
  TThemedElementDetails d = CheckDetails();
  // A starting size for styles that give none.
  TSize box{13, 13};
  StyleServices()->GetElementSize(canvas->Handle(), d, esActual, box);
  // Centres the box: a 13 pixel box in a 17 pixel control starts at 2.
  Integer top = r.Top + (r.Height() - box.cy) / 2;
  StyleServices()->DrawElement(canvas->Handle(), d, Rect(r.Left, top, r.Left + box.cx, top + box.cy));
  TRect text = Rect(r.Left + box.cx + 4, r.Top, r.Right, r.Bottom);
  DrawControlText(canvas, d, fControl ? fControl->Text() : String(), text,
                  TextFormat({tfLeft, tfVerticalCenter, tfSingleLine}));
}

PM_CLASS_IMPL(TRadioButtonStyleHook)

TThemedElementDetails TRadioButtonStyleHook::CheckDetails() {
  // There are just two rows, so any reply other than BST_CHECKED draws as unchecked. The columns
  // are those of StateIndex.
  static const TThemedButton table[2][4] = {{tbRadioButtonUncheckedNormal, tbRadioButtonUncheckedHot,
                                             tbRadioButtonUncheckedPressed, tbRadioButtonUncheckedDisabled},
                                            {tbRadioButtonCheckedNormal, tbRadioButtonCheckedHot,
                                             tbRadioButtonCheckedPressed, tbRadioButtonCheckedDisabled}};
  return StyleServices()->GetElementDetails(table[CheckState(Handle()) == BST_CHECKED ? 1 : 0][StateIndex()]);
}

// --- Group boxes ---

PM_CLASS_IMPL(TGroupBoxStyleHook)

TGroupBoxStyleHook::TGroupBoxStyleHook() { OverridePaint = OverrideEraseBkgnd = true; }

// Starts 8 pixels in and leaves 2 pixels on either side of the text, without passing the right
// edge: a text 50 wide gives 8 to 62. Without a caption the rectangle is empty, which Paint tests
// by its width.
TRect TGroupBoxStyleHook::GetCaptionRect(TCanvas* canvas) {
  String text = fControl ? fControl->Text() : String();
  if (text.empty()) return Rect(0, 0, 0, 0);
  TSize size = canvas->TextExtent(text);
  TRect r;
  ::GetClientRect(Handle(), &r);
  return Rect(8, 0, std::min<Integer>(8 + size.cx + 4, r.Right), size.cy);
}

void TGroupBoxStyleHook::PaintBackground(TCanvas* canvas) {
  if (!StyleServices()->DrawParentBackground(Handle(), canvas->Handle(), nullptr, false)) TStyleHook::PaintBackground(canvas);
}

void TGroupBoxStyleHook::Paint(TCanvas* canvas) {
  TRect r;
  ::GetClientRect(Handle(), &r);
  TRect caption = GetCaptionRect(canvas);
  TCustomStyleServices* s = StyleServices();
  TThemedElementDetails d =
      s->GetElementDetails(fControl && fControl->Enabled() ? tbGroupBoxNormal : tbGroupBoxDisabled);
  // The frame runs through the caption's middle; the caption cuts it.
  Integer saved = SaveDC(canvas->Handle());
  // Cuts the caption's area out so that the frame line does not run through the text.
  if (caption.Width() > 0) ExcludeClipRect(canvas->Handle(), caption.Left, caption.Top, caption.Right, caption.Bottom);
  // A caption 16 high puts the frame's top at 8; without one it stays at the client's top edge.
  s->DrawElement(canvas->Handle(), d, Rect(r.Left, r.Top + caption.Height() / 2, r.Right, r.Bottom));
  // The clipping must be undone before the text is drawn, since the text lies in the very area
  // that was cut out.
  RestoreDC(canvas->Handle(), saved);
  if (caption.Width() > 0) {
    TRect t = Rect(caption.Left + 2, caption.Top, caption.Right, caption.Bottom);
    // A caption with some width implies a non-empty text, and so a control; no further null test
    // is needed.
    DrawControlText(canvas, d, fControl->Text(), t, TextFormat({tfLeft, tfSingleLine}));
  }
}

// --- Scrolling ---

PM_CLASS_IMPL(TScrollingStyleHook)
PM_CLASS_IMPL(TListBoxStyleHook)
PM_CLASS_IMPL(TTreeViewStyleHook)
PM_CLASS_IMPL(TMemoStyleHook)

void TMemoStyleHook::UpdateColors() { TEditStyleHook::EditColors(this, !fControl || fControl->Enabled()); }

// Only the frame with its bars is taken over; the client area stays the control's to paint.
TScrollingStyleHook::TScrollingStyleHook() { OverridePaintNC = true; }

namespace {

// The client edge is tested first, so a window with both styles counts as 2 pixels.
Integer BorderWidth(HWND h) {
  Cardinal style = static_cast<Cardinal>(GetWindowLong(h, GWL_STYLE));
  Cardinal ex = static_cast<Cardinal>(GetWindowLong(h, GWL_EXSTYLE));
  return (ex & WS_EX_CLIENTEDGE) ? 2 : (style & WS_BORDER) ? 1 : 0;
}

// Non-client mouse messages carry screen coordinates. The signed 16-bit casts keep places left of
// or above the main screen negative: 0xFFF6 becomes -10.
TPoint ScreenToWindow(HWND h, LPARAM lp) {
  TRect wr;
  GetWindowRect(h, &wr);
  return TPoint{static_cast<int16_t>(lp & 0xFFFF) - wr.Left, static_cast<int16_t>((lp >> 16) & 0xFFFF) - wr.Top};
}

// Used for client mouse messages; the result is in the same window coordinates as BarRect, so both
// can be compared directly.
TPoint ClientToWindow(HWND h, LPARAM lp) {
  TRect wr;
  GetWindowRect(h, &wr);
  TPoint org{0, 0};
  ClientToScreen(h, &org);
  return TPoint{static_cast<int16_t>(lp & 0xFFFF) + org.X - wr.Left,
                static_cast<int16_t>((lp >> 16) & 0xFFFF) + org.Y - wr.Top};
}

// Right and bottom edges are outside, so neighbouring parts never both claim a point.
bool Inside(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

}  // namespace

// Gives a bar part in window coordinates: 0 is the whole bar, 1 the up or left arrow, 2 the down
// or right arrow, 3 the slider. A missing bar, or one with nothing to scroll for part 3, gives an
// empty rectangle.
TRect TScrollingStyleHook::BarRect(bool vert, Integer which) {
  HWND h = Handle();
  if (!h) return TRect{};
  Cardinal style = static_cast<Cardinal>(GetWindowLong(h, GWL_STYLE));
  bool hasV = style & WS_VSCROLL, hasH = style & WS_HSCROLL;
  if (vert ? !hasV : !hasH) return TRect{};
  TRect wr;
  GetWindowRect(h, &wr);
  Integer b = BorderWidth(h), w = wr.Width(), ht = wr.Height();
  Integer cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  // With both bars present each one stops short of the shared corner. In a 200 by 100 window with
  // a border of 2 and bars of 16, the vertical bar is 182,2 to 198,82.
  TRect bar = vert ? Rect(w - b - cx, b, w - b, ht - b - (hasH ? cy : 0))
                   : Rect(b, ht - b - cy, w - b - (hasV ? cx : 0), ht - b);
  if (which == 0) return bar;
  // On a very short bar the arrows shrink to half its length each, so they never overlap.
  Integer len = vert ? bar.Height() : bar.Width(), arrow = std::min<Integer>(vert ? cy : cx, len / 2);
  Integer start = vert ? bar.Top : bar.Left;
  auto span = [&](Integer a, Integer z) {
    return vert ? Rect(bar.Left, a, bar.Right, z) : Rect(a, bar.Top, z, bar.Bottom);
  };
  if (which == 1) return span(start, start + arrow);
  if (which == 2) return span(start + len - arrow, start + len);
  // The slider: its length by the page, its place by the position (or the dragged one).
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(h, vert ? SB_VERT : SB_HORZ, &si);
  // The scroll range includes both ends, hence the 1: from 0 to 99 there are 100 positions.
  Integer track = len - 2 * arrow, range = si.nMax - si.nMin + 1;
  // No room between the arrows, or a page that covers the range, means no slider.
  if (track <= 0 || range <= 0 || (si.nPage && static_cast<Integer>(si.nPage) >= range)) return TRect{};
  // The slider takes the page's share of the track: 100 pixels, range 100 and page 20 give 20. It
  // is at least 8 pixels so that it can be grabbed, and as long as an arrow when no page is set.
  Integer thumb = si.nPage ? std::max<Integer>(8, track * static_cast<Integer>(si.nPage) / range) : arrow;
  thumb = std::min(thumb, track);
  // The last position that still shows a full page, counted from nMin: 99 - 19 - 0 is 80.
  Integer maxPos = si.nMax - std::max<Integer>(static_cast<Integer>(si.nPage) - 1, 0) - si.nMin;
  // During a drag the hook's own position counts, as the control may not have moved its bar yet.
  Integer pos = (fDragging && fDragVert == vert ? FScrollPos : si.nPos) - si.nMin;
  // Scales the position to the free track: position 40 of 80 with 80 free pixels gives an offset
  // of 40.
  Integer off = maxPos > 0 ? (track - thumb) * std::clamp<Integer>(pos, 0, maxPos) / maxPos : 0;
  return span(start + arrow + off, start + arrow + off + thumb);
}

// Takes a press on either bar and returns true. False means that the point is on neither, and the
// message goes on to the control.
bool TScrollingStyleHook::MouseDown(TPoint p) {
  HWND h = Handle();
  for (bool vert : {true, false}) {
    TRect bar = BarRect(vert, 0);
    if (bar.Width() <= 0 || !Inside(bar, p)) continue;
    UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
    TRect slider = BarRect(vert, 3);
    if (Inside(BarRect(vert, 1), p)) {
      (vert ? FVertUpState : FHorzUpState) = vert ? tsArrowBtnUpPressed : tsArrowBtnLeftPressed;
      // The first line scrolls at once; the timer started next repeats it while the button stays
      // down.
      SendMessage(h, msg, SB_LINEUP, 0);
      StartRepeat(vert, SB_LINEUP);
    } else if (Inside(BarRect(vert, 2), p)) {
      (vert ? FVertDownState : FHorzDownState) = vert ? tsArrowBtnDownPressed : tsArrowBtnRightPressed;
      SendMessage(h, msg, SB_LINEDOWN, 0);
      StartRepeat(vert, SB_LINEDOWN);
    } else if (slider.Width() > 0 && Inside(slider, p)) {
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      GetScrollInfo(h, vert ? SB_VERT : SB_HORZ, &si);
      fDragging = true, fDragVert = vert;
      FScrollPos = si.nPos;
      // Remembers where in the slider it was grabbed, so it does not jump to put its edge under
      // the mouse.
      fDragOffset = vert ? p.Y - slider.Top : p.X - slider.Left;
      (vert ? FVertSliderState : FHorzSliderState) = vert ? tsThumbBtnVertPressed : tsThumbBtnHorzPressed;
      // With the capture, moves arrive as WM_MOUSEMOVE even outside the window, which is why the
      // drag is followed there and not under WM_NCMOUSEMOVE.
      SetCapture(h);
    } else {
      bool before = vert ? p.Y < slider.Top : p.X < slider.Left;
      SendMessage(h, msg, before ? SB_PAGEUP : SB_PAGEDOWN, 0);
    }
    InvalidateNC();
    return true;
  }
  return false;
}

// Recomputes the hot state of all six parts and repaints once, only if one changed. The point
// -1,-1 lies in no part and so clears them.
void TScrollingStyleHook::UpdateHot(TPoint p) {
  bool changed = false;
  auto set = [&](TThemedScrollBar& state, TThemedScrollBar normal, TThemedScrollBar hot, const TRect& r) {
    if (state != normal && state != hot) return;  // pushed or disabled
    TThemedScrollBar want = r.Width() > 0 && Inside(r, p) ? hot : normal;
    changed |= want != state;
    state = want;
  };
  set(FVertUpState, tsArrowBtnUpNormal, tsArrowBtnUpHot, BarRect(true, 1));
  set(FVertDownState, tsArrowBtnDownNormal, tsArrowBtnDownHot, BarRect(true, 2));
  set(FVertSliderState, tsThumbBtnVertNormal, tsThumbBtnVertHot, BarRect(true, 3));
  set(FHorzUpState, tsArrowBtnLeftNormal, tsArrowBtnLeftHot, BarRect(false, 1));
  set(FHorzDownState, tsArrowBtnRightNormal, tsArrowBtnRightHot, BarRect(false, 2));
  set(FHorzSliderState, tsThumbBtnHorzNormal, tsThumbBtnHorzHot, BarRect(false, 3));
  if (changed) InvalidateNC();
}

namespace {
constexpr NativeUInt kArrowRepeatTimer = 0x5352;
// A held arrow scrolls at once, again after 400 ms and then every 50 ms, about twenty lines a
// second.
constexpr UINT kArrowFirstDelay = 400, kArrowRepeatDelay = 50;  // ms
}  // namespace

// fRepeatCode tells whether a repeat is running: SB_ENDSCROLL means none, any other value is the
// code to send again.
void TScrollingStyleHook::StartRepeat(bool vert, UINT code) {
  fRepeatVert = vert, fRepeatCode = code;
  SetTimer(Handle(), kArrowRepeatTimer, kArrowFirstDelay, nullptr);
}

void TScrollingStyleHook::StopRepeat() {
  // Makes the call cheap when nothing repeats, so it can be made on every mouse move.
  if (fRepeatCode == SB_ENDSCROLL) return;
  fRepeatCode = SB_ENDSCROLL;
  if (Handle()) KillTimer(Handle(), kArrowRepeatTimer);
}

void TScrollingStyleHook::MouseLeave() {
  StopRepeat();
  UpdateHot(TPoint{-1, -1});
}

bool TScrollingStyleHook::HandleMessage(TMessage& msg) {
  HWND h = Handle();
  switch (msg.Msg) {
    case WM_NCMOUSEMOVE:
      // While the slider is dragged the other parts do not light up.
      if (h && !fDragging) UpdateHot(ScreenToWindow(h, msg.LParam));
      break;
    case WM_TIMER: {
      // Timers with another id belong to the control and pass through.
      if (msg.WParam != kArrowRepeatTimer) break;
      Handled = true;
      TPoint cur;
      GetCursorPos(&cur);
      TRect wr;
      if (!h || fRepeatCode == SB_ENDSCROLL || !GetWindowRect(h, &wr)) {
        StopRepeat();
        return true;
      }
      // Off the arrow it was pressed on, the repeat ends.
      TRect arrow = BarRect(fRepeatVert, fRepeatCode == SB_LINEUP ? 1 : 2);
      if (!Inside(arrow, TPoint{cur.X - wr.Left, cur.Y - wr.Top})) {
        StopRepeat();
        return true;
      }
      // Setting the same id again replaces the long first delay by the short one. It is done
      // before the scroll message, so a StopRepeat during that message also ends this timer.
      SetTimer(h, kArrowRepeatTimer, kArrowRepeatDelay, nullptr);
      SendMessage(h, fRepeatVert ? WM_VSCROLL : WM_HSCROLL, fRepeatCode, 0);
      InvalidateNC();
      return true;
    }

    case WM_NCLBUTTONDOWN:
      // A press taken here does not reach the control, whose default handling would start a scroll
      // loop of its own.
      if (h && MouseDown(ScreenToWindow(h, msg.LParam))) {
        Handled = true;
        return true;
      }
      break;
    case WM_MOUSEMOVE:
      if (fDragging && h) {
        // The slider follows the mouse; the control hears SB_THUMBTRACK at each new place.
        TPoint p = ClientToWindow(h, msg.LParam);
        TRect up = BarRect(fDragVert, 1), down = BarRect(fDragVert, 2), slider = BarRect(fDragVert, 3);
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, fDragVert ? SB_VERT : SB_HORZ, &si);
        // Only the slider's length is used; its new place is worked out below from the mouse.
        Integer thumb = fDragVert ? slider.Height() : slider.Width();
        Integer a = fDragVert ? up.Bottom : up.Right, z = fDragVert ? down.Top : down.Left;
        // Unlike maxPos in BarRect this is an absolute position, so nMin is taken off when
        // scaling.
        Integer maxPos = si.nMax - std::max<Integer>(static_cast<Integer>(si.nPage) - 1, 0);
        Integer at = (fDragVert ? p.Y : p.X) - fDragOffset - a, room = z - a - thumb;
        // The reverse of the offset in BarRect: with range 0 to 99, page 20 and 80 free pixels, an
        // offset of 40 gives position 40. The clamp keeps the slider between the arrows however
        // far the mouse goes.
        Integer pos = room > 0 ? si.nMin + (maxPos - si.nMin) * std::clamp<Integer>(at, 0, room) / room : si.nMin;
        // Several pixels may map to one position; the control is told only when the position
        // changes.
        if (pos != FScrollPos) {
          FScrollPos = pos;
          SendMessage(h, fDragVert ? WM_VSCROLL : WM_HSCROLL, MakeWParam(SB_THUMBTRACK, pos), 0);
          InvalidateNC();
        }
        Handled = true;
        return true;
      }
      if (h) UpdateHot(TPoint{-1, -1});  // over the client area: no part is hot
      StopRepeat();
      break;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // The drag flag is cleared before the capture is released, because that release sends
      // WM_CAPTURECHANGED back to this case and would otherwise end the drag twice.
      if (fDragging && h) {
        // Released: the final place, then the end of the scroll.
        fDragging = false;
        UINT m = fDragVert ? WM_VSCROLL : WM_HSCROLL;
        (fDragVert ? FVertSliderState : FHorzSliderState) = fDragVert ? tsThumbBtnVertNormal : tsThumbBtnHorzNormal;
        // On WM_CAPTURECHANGED the capture is already lost, so only a real button release gives it
        // up.
        if (msg.Msg == WM_LBUTTONUP) ReleaseCapture();
        SendMessage(h, m, MakeWParam(SB_THUMBPOSITION, FScrollPos), 0);
        SendMessage(h, m, SB_ENDSCROLL, 0);
        InvalidateNC();
        Handled = true;
        return true;
      }
      StopRepeat();
      // Brings pushed arrows back to normal; UpdateHot leaves pushed parts alone and would never
      // do it.
      FVertUpState = tsArrowBtnUpNormal, FVertDownState = tsArrowBtnDownNormal;
      FHorzUpState = tsArrowBtnLeftNormal, FHorzDownState = tsArrowBtnRightNormal;
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      InvalidateNC();
      break;
    default:
      break;
  }
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

void TScrollingStyleHook::DrawBar(HDC dc, bool vert) {
  TRect bar = BarRect(vert, 0);
  if (bar.Width() <= 0) return;
  TCustomStyleServices* s = StyleServices();
  // The track goes first and fills the whole bar; the arrows and the slider are drawn over it.
  s->DrawElement(dc, s->GetElementDetails(vert ? tsUpperTrackVertNormal : tsUpperTrackHorzNormal), bar);
  s->DrawElement(dc, s->GetElementDetails(vert ? FVertUpState : FHorzUpState), BarRect(vert, 1));
  s->DrawElement(dc, s->GetElementDetails(vert ? FVertDownState : FHorzDownState), BarRect(vert, 2));
  TRect slider = BarRect(vert, 3);
  if (slider.Width() > 0) s->DrawElement(dc, s->GetElementDetails(vert ? FVertSliderState : FHorzSliderState), slider);
}

void TScrollingStyleHook::DrawVertScroll(HDC dc) { DrawBar(dc, true); }

void TScrollingStyleHook::DrawHorzScroll(HDC dc) { DrawBar(dc, false); }

void TScrollingStyleHook::DrawBorder(HDC dc) { StyleServices()->PaintBorder(fControl, true, dc); }

void TScrollingStyleHook::PaintScroll(HDC dc) {
  DrawVertScroll(dc);
  DrawHorzScroll(dc);
}

void TScrollingStyleHook::PaintNC(TCanvas* canvas) {
  DrawBorder(canvas->Handle());
  PaintScroll(canvas->Handle());
}

// --- Forms ---

PM_CLASS_IMPL(TFormStyleHook)

TFormStyleHook::TFormStyleHook() { OverridePaintNC = true; }

// Measures the window afresh and stores the frame width, caption and system menu button. The
// methods below call it before they use those fields, so a changed style or size is picked up
// without a cache to clear.
void TFormStyleHook::UpdateLayout() {
  HWND h = Handle();
  if (!h) return;
  Cardinal style = static_cast<Cardinal>(GetWindowLong(h, GWL_STYLE));
  Cardinal ex = static_cast<Cardinal>(GetWindowLong(h, GWL_EXSTYLE));
  TRect wr;
  GetWindowRect(h, &wr);
  // The heaviest frame style wins, as a window may carry several of these bits.
  FWidth = (style & WS_THICKFRAME)          ? GetSystemMetrics(SM_CXFRAME)
           : (style & WS_DLGFRAME)          ? GetSystemMetrics(SM_CXDLGFRAME)
           : (style & WS_BORDER)            ? 1
                                            : 0;
  Integer caption = 0;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain test
  // would take any bordered window for one with a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // The style's caption height when it gives one, else the system's.
    bool tool = ex & WS_EX_TOOLWINDOW;
    TSize size{};
    TCustomStyleServices* s = StyleServices();
    if (s && s->GetElementSize(0, s->GetElementDetails(tool ? twSmallCaptionActive : twCaptionActive), esActual, size) &&
        size.cy > 0)
      caption = size.cy;
    else
      caption = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  }
  TPoint org{0, 0};
  ClientToScreen(h, &org);
  FXOffset = org.X - wr.Left, FYOffset = org.Y - wr.Top;
  // The caption lies inside the frame: a frame of 4, a caption of 20 and a window 300 wide give
  // 4,4 to 296,24.
  FCaptionRect = caption ? Rect(FWidth, FWidth, wr.Width() - FWidth, FWidth + caption) : TRect{};
  // The button is a square with 2 pixels of caption above and below: 16 for a caption of 20, here
  // 6,6 to 22,22.
  Integer b = caption - 4;
  FSysMenuButtonRect = caption && (style & WS_SYSMENU)
                           ? Rect(FCaptionRect.Left + 2, FCaptionRect.Top + 2, FCaptionRect.Left + 2 + b, FCaptionRect.Top + 2 + b)
                           : TRect{};
}

// The result holds four edge widths, not a place. A frame of 4 and a caption of 20 give 4, 24, 4
// and 4.
TRect TFormStyleHook::GetBorderSize() {
  UpdateLayout();
  return Rect(FWidth, FWidth + FCaptionRect.Height(), FWidth, FWidth);
}

TRect TFormStyleHook::CloseButtonRect() {
  UpdateLayout();
  bool sys = GetWindowLong(Handle(), GWL_STYLE) & WS_SYSMENU;
  return sys ? CaptionButtonRect(FCaptionRect, 0) : TRect{};
}

// Either box style is enough to give both buttons their places, so a form that can only be
// minimized still has this one at place 1.
TRect TFormStyleHook::MaxButtonRect() {
  Cardinal style = static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  if (!(style & WS_SYSMENU) || !(style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) return TRect{};
  UpdateLayout();
  return CaptionButtonRect(FCaptionRect, 1);
}

TRect TFormStyleHook::MinButtonRect() {
  Cardinal style = static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  if (!(style & WS_SYSMENU) || !(style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) return TRect{};
  UpdateLayout();
  return CaptionButtonRect(FCaptionRect, 2);
}

// Shares place 1 with the maximize button. The two never meet, because help is given only when
// both the minimize and maximize styles are absent.
TRect TFormStyleHook::HelpButtonRect() {
  Cardinal style = static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  auto* form = dynamic_cast<TCustomForm*>(fControl);
  if (!form || !(form->BorderIcons() & biHelp) || !(style & WS_SYSMENU) || (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)))
    return TRect{};
  UpdateLayout();
  return CaptionButtonRect(FCaptionRect, 1);
}

// The title gets what lies between the system menu button and the leftmost caption button, with 4
// pixels free at both ends.
TRect TFormStyleHook::CaptionTextRect() {
  UpdateLayout();
  TRect close = CloseButtonRect(), text = FCaptionRect;
  if (text.Height() <= 0) return TRect{};
  text.Left = FSysMenuButtonRect.Right + 4;
  text.Right = (close.Width() > 0 ? close.Left : FCaptionRect.Right) - 4;
  // Buttons that are absent have no width and are skipped; the leftmost of the others sets the
  // limit.
  for (TRect r : {MaxButtonRect(), MinButtonRect(), HelpButtonRect()})
    if (r.Width() > 0) text.Right = std::min(text.Right, r.Left - 4);
  return text;
}

// Names the button by the system command it sends, 0 for none. The place for maximizing answers
// SC_RESTORE in a maximized window, and PaintNC uses the same codes to find the state to draw.
UINT TFormStyleHook::ButtonAt(TPoint p) {
  Cardinal style = static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  return Inside(CloseButtonRect(), p)  ? SC_CLOSE
         : Inside(MaxButtonRect(), p)  ? ((style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE)
         : Inside(MinButtonRect(), p)  ? SC_MINIMIZE
         : Inside(HelpButtonRect(), p) ? SC_CONTEXTHELP
                                       : 0;
}

void TFormStyleHook::SetButtons(UINT hot, UINT pressed) {
  // Mouse moves arrive constantly, so the frame is repainted only when something changed.
  if (hot == fHotButton && pressed == fPressedButton) return;
  fHotButton = hot, fPressedButton = pressed;
  InvalidateNC();
}

// The pressed button is kept, so coming back with the button still down shows it pushed again.
void TFormStyleHook::MouseLeave() { SetButtons(0, fPressedButton); }

bool TFormStyleHook::HandleMessage(TMessage& msg) {
  HWND h = Handle();
  switch (msg.Msg) {
    case WM_NCCALCSIZE: {
      // The styled frame: borders and caption from the style, the menu bar under the caption,
      // the scroll bars inside. wParam 0 passes the window rectangle alone.
      if (!h || !msg.LParam) break;
      // With a nonzero wParam, lParam points to NCCALCSIZE_PARAMS, whose first member is the new
      // window rectangle, so one cast serves both forms.
      auto* r = reinterpret_cast<TRect*>(msg.LParam);
      TRect border = GetBorderSize();
      if (auto* form = dynamic_cast<TCustomForm*>(fControl)) border.Top += MenuBarHeight(form);
      Cardinal style = static_cast<Cardinal>(GetWindowLong(h, GWL_STYLE));
      // Turns the window rectangle into the client's: 0,0 to 300,200 with edges 4, 24, 4 and 4
      // becomes 4,24 to 296,196.
      TRect c = Rect(r->Left + border.Left, r->Top + border.Top, r->Right - border.Right, r->Bottom - border.Bottom);
      if (style & WS_VSCROLL) c.Right -= GetSystemMetrics(SM_CXVSCROLL);
      if (style & WS_HSCROLL) c.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
      // A window smaller than its frame gets an empty client area, not one of negative size.
      c.Right = std::max(c.Left, c.Right), c.Bottom = std::max(c.Top, c.Bottom);
      *r = c;
      msg.Result = 0;
      Handled = true;
      return true;
    }
    case WM_NCLBUTTONDOWN: {
      if (!h) break;
      UINT at = ButtonAt(ScreenToWindow(h, msg.LParam));
      if (!at) break;
      // Pressed now, acting on release over the same button.
      SetButtons(at, at);
      Handled = true;
      return true;
    }
    case WM_NCMOUSEMOVE:
      if (h) SetButtons(ButtonAt(ScreenToWindow(h, msg.LParam)), fPressedButton);
      break;
    case WM_NCLBUTTONUP: {
      if (!h || !fPressedButton) break;
      // Read before SetButtons clears it.
      UINT pressed = fPressedButton, at = ButtonAt(ScreenToWindow(h, msg.LParam));
      SetButtons(at, 0);
      // Letting go over another place cancels the press.
      if (at == pressed) SendMessage(h, WM_SYSCOMMAND, at, msg.LParam);
      Handled = true;
      return true;
    }
    case CM_DIALOGCHAR: {
      // The controls' accelerators first; then Alt with an accelerator of the bar the hook
      // paints opens that item.
      auto* form = dynamic_cast<TCustomForm*>(fControl);
      if (!form || !form->Menu()) break;
      CallDefaultProc(msg);
      Handled = true;
      Char ch = static_cast<Char>(msg.WParam);
      // Only when no control took the character, shown by a zero result, and with bit 29 of
      // lParam, which is set while Alt is down.
      if (msg.Result == 0 && (msg.LParam & (1 << 29)) && MenuBarHasHotkey(form, ch)) {
        msg.Result = 1;
        MenuBarKey(form, ch);
      }
      return true;
    }
    case WM_NCACTIVATE:
      // Kept for PaintNC, which chooses the active or inactive frame by it; the control still gets
      // the message.
      FFormActive = msg.WParam != 0;
      InvalidateNC();
      break;
    case WM_SETTEXT:
      // The control must store the text first, because InvalidateNC draws the title at once.
      // Returning true keeps the control from handling the message a second time.
      CallDefaultProc(msg);
      InvalidateNC();
      Handled = true;
      return true;
    case WM_SIZE:
      UpdateLayout();
      InvalidateNC();
      break;
    default:
      break;
  }
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

// Paints from the outside in: frame, menu bar, caption, title, then the buttons over the caption.
void TFormStyleHook::PaintNC(TCanvas* canvas) {
  UpdateLayout();
  HDC dc = canvas->Handle();
  TCustomStyleServices* s = StyleServices();
  TRect wr;
  GetWindowRect(Handle(), &wr);
  bool a = FFormActive;
  TRect all = Rect(0, 0, wr.Width(), wr.Height());
  if (FWidth > 0) {
    s->DrawElement(dc, s->GetElementDetails(a ? twFrameLeftActive : twFrameLeftInactive), Rect(0, 0, FWidth, all.Bottom));
    s->DrawElement(dc, s->GetElementDetails(a ? twFrameRightActive : twFrameRightInactive),
                   Rect(all.Right - FWidth, 0, all.Right, all.Bottom));
    s->DrawElement(dc, s->GetElementDetails(a ? twFrameBottomActive : twFrameBottomInactive),
                   Rect(0, all.Bottom - FWidth, all.Right, all.Bottom));
    // The top strip is drawn with the bottom edge's element; the caption begins below it.
    s->DrawElement(dc, s->GetElementDetails(a ? twFrameBottomActive : twFrameBottomInactive), Rect(0, 0, all.Right, FWidth));
  }
  // The main menu's bar lies in the frame under the caption: the hook paints over the frame, so
  // it draws the bar again.
  if (auto* form = dynamic_cast<TCustomForm*>(fControl); form && form->Menu()) PaintMenuBar(form, dc);
  if (FCaptionRect.Height() <= 0) return;
  // The title reads alike in every window and state: the active caption and its text colour.
  TThemedElementDetails cap = s->GetElementDetails(twCaptionActive);
  s->DrawElement(dc, cap, FCaptionRect);
  TRect close = CloseButtonRect(), text = CaptionTextRect();
  canvas->Brush()->SetStyle(bsClear);
  s->DrawText(dc, cap, fControl ? fControl->Text() : String(), text,
              TextFormat({tfLeft, tfVerticalCenter, tfSingleLine, tfEndEllipsis}), s->GetStyleFontColor(sfCaptionTextNormal));
  // Each button in its state: pushed while held over it, hot under the mouse, disabled when
  // the form is.
  bool enabled = fControl && fControl->Enabled();
  auto draw = [&](const TRect& r, UINT code, TThemedWindow normal) {
    if (r.Width() <= 0) return;
    // A button pressed and then left shows as normal, and as pushed again once the mouse is back
    // over it. A disabled form overrides all of this.
    Integer state = !enabled ? 3 : code == fPressedButton && code == fHotButton ? 2 : code == fHotButton ? 1 : 0;
    // Adds the state to the normal element, so normal, hot, pushed and disabled must follow one
    // another in TThemedWindow for each button.
    s->DrawElement(dc, s->GetElementDetails(static_cast<TThemedWindow>(normal + state)), r);
  };
  Cardinal style = static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  bool zoomed = style & WS_MAXIMIZE;
  draw(close, SC_CLOSE, twCloseButtonNormal);
  draw(MaxButtonRect(), zoomed ? SC_RESTORE : SC_MAXIMIZE, zoomed ? twRestoreButtonNormal : twMaxButtonNormal);
  draw(MinButtonRect(), SC_MINIMIZE, twMinButtonNormal);
  draw(HelpButtonRect(), SC_CONTEXTHELP, twHelpButtonNormal);
}

// --- Tab controls ---

PM_CLASS_IMPL(TTabControlStyleHook)

TTabControlStyleHook::TTabControlStyleHook() { OverridePaint = OverrideEraseBkgnd = true; }

Integer TTabControlStyleHook::TabCount() {
  return Handle() ? static_cast<Integer>(SendMessage(Handle(), TCM_GETITEMCOUNT, 0, 0)) : 0;
}

// Without a window the rectangle stays empty and no point falls inside it.
TRect TTabControlStyleHook::TabRect(Integer index) {
  TRect r{};
  if (Handle()) SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

String TTabControlStyleHook::TabText(Integer index) {
  if (!Handle()) return String();
  // Holds up to 255 characters and the closing zero; cchTextMax below must match its size.
  Char buf[256] = {};
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  item.cchTextMax = 256;
  if (!SendMessage(Handle(), TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return String();
  return String(buf);
}

bool TTabControlStyleHook::HandleMessage(TMessage& msg) {
  if (msg.Msg == WM_MOUSEMOVE) {
    TPoint p = PointFromLParam(msg.LParam);
    Integer hot = -1;
    // Stops at the first tab under the mouse; -1 is left when there is none. The whole control is
    // repainted only when the hot tab changes.
    for (Integer i = 0, n = TabCount(); i < n && hot < 0; ++i)
      if (Inside(TabRect(i), p)) hot = i;
    if (hot != fHotTabIndex) {
      fHotTabIndex = hot;
      Invalidate();
    }
  }
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

void TTabControlStyleHook::MouseLeave() {
  fHotTabIndex = -1;
  Invalidate();
}

void TTabControlStyleHook::PaintBackground(TCanvas* canvas) {
  // The strip beside the tabs is covered by neither the tabs nor the page, so the parent has to
  // show there.
  if (!StyleServices()->DrawParentBackground(Handle(), canvas->Handle(), nullptr, false)) TStyleHook::PaintBackground(canvas);
}

void TTabControlStyleHook::DrawTab(TCanvas* canvas, Integer index) {
  TCustomStyleServices* s = StyleServices();
  // The reply is -1 when no tab is selected, which matches no index.
  Integer sel = static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  // Disabled comes before selected and selected before hot, so the current tab does not change
  // under the mouse.
  TThemedTab t = !fControl->Enabled() ? ttTabItemDisabled
                 : index == sel       ? ttTabItemSelected
                 : index == fHotTabIndex ? ttTabItemHot
                                         : ttTabItemNormal;
  TThemedElementDetails d = s->GetElementDetails(t);
  TRect r = TabRect(index);
  s->DrawElement(canvas->Handle(), d, r);
  DrawControlText(canvas, d, TabText(index), r, TextFormat({tfCenter, tfVerticalCenter, tfSingleLine}));
  if (index == sel && fControl->Focused()) canvas->DrawFocusRect(TRect{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3});
}

void TTabControlStyleHook::Paint(TCanvas* canvas) {
  TRect client;
  ::GetClientRect(Handle(), &client);
  Integer n = TabCount();
  // The page under the tabs, then each tab.
  TRect page = client;
  // The page begins under the lowest tab, which also holds for several rows. Without tabs it fills
  // the client area.
  for (Integer i = 0; i < n; ++i) page.Top = std::max(page.Top, TabRect(i).Bottom);
  StyleServices()->DrawElement(canvas->Handle(), StyleServices()->GetElementDetails(ttPane), page);
  // The tabs come after the page so that they lie over its edge.
  for (Integer i = 0; i < n; ++i) DrawTab(canvas, i);
}
