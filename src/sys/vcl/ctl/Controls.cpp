/*
 * Builds the tree of controls, from plain ones drawn on their parent's window to windowed ones
 * that wrap a native window. Changes travel as messages: Perform calls fWindowProc, which leads
 * through WndProc and Dispatch to the registered handlers and to DefaultHandler, where text is
 * stored in fText or passed to the native window procedure. A windowed control makes its window on
 * demand, its parent's first, and can drop and remake it while fSavedState carries the native
 * state across. fControls lists the children from bottom to top and also guides the order of their
 * windows. InitializeControls registers the handlers that all of this relies on.
 */
#include "sys/vcl/ctl/Controls.h"

#include <algorithm>
#include <utility>

#include "sys/system/Exceptions.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Canvas.h"

PM_CLASS_IMPL(TMargins)
PM_CLASS_IMPL(TControl)
PM_CLASS_IMPL(TWinControl)
PM_CLASS_IMPL(TGraphicControl)
PM_CLASS_IMPL(TCustomControl)

namespace {
thread_local TWinControl* tCreationControl = nullptr;  // the control whose window is being made
}  // namespace

// In ControlsInput.cpp: hands the exception to the application; false when none is installed.
bool HandleWndProcException(TObject* sender);

// --- TMargins ---

void TMargins::Set(Integer& field, Integer value) {
  // An unchanged value tells nobody, which spares the control a needless alignment.
  if (field == value) return;
  field = value;
  if (OnChange) OnChange(this);
}
void TMargins::Assign(TPersistent* source) {
  auto* m = dynamic_cast<TMargins*>(source);
  if (!m) return inherited::Assign(source);
  // The fields are written directly so that OnChange is called once for all four sides, not once
  // per side.
  fLeft = m->fLeft, fTop = m->fTop, fRight = m->fRight, fBottom = m->fBottom;
  if (OnChange) OnChange(this);
}

// --- TControl ---

TControl::TControl(TComponent* owner)
    : TComponent(owner),
      fConstraints(New<TSizeConstraints>(this)),
      fMargins(New<TMargins>()),
      fFont(New<TFont>()),
      fWindowProc(this, &TControl::WndProc) {
  // Connected only now that all three objects exist, so nothing done while they were being made
  // calls back into a half-built control.
  fConstraints->OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
  fMargins->OnChange = TNotifyEvent(this, &TControl::MarginsChanged);
  fFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

TControl::~TControl() {
  FreeActionLink();
  if (fParent) std::erase(fParent->fControls, this);  // a plain delete: unlink without messages
  FreeObj(fFont);
  FreeObj(fMargins);
  FreeObj(fConstraints);
}

// Runs while the object is still whole, so virtual methods and message handlers of descendants
// still work. Focus and drag are released before SetParent takes the control out of the tree.
void TControl::BeforeDestruction() {
  if (!(ComponentState() & csDestroying)) Destroying();
  ControlDestroying(this);
  DragControlGone(this);
  SetParent(nullptr);
  inherited::BeforeDestruction();
}

// Walks from the candidate up to its root. True also when the candidate is this control itself,
// false for null.
bool TControl::IsControlParentLoop(TWinControl* candidate) const {
  for (TControl* p = candidate; p; p = p->fParent)
    if (p == this) return true;
  return false;
}

void TControl::SetParent(TWinControl* value) {
  if (fParent == value) return;
  // The loop test below would catch this case too; it comes first to give its own message.
  if (value && static_cast<TControl*>(value) == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (IsControlParentLoop(value)) throw EInvalidOperation(u"A control cannot have one of its children as its parent");
  // Both checks are done by now, so a refused parent leaves the control where it was. A null value
  // only removes it.
  if (fParent) fParent->RemoveControl(this);
  if (value) value->InsertControl(this);
}

TComponent* TControl::GetParentComponent() { return fParent; }

void TControl::SetParentComponent(TComponent* value) {
  // A component that is not a windowed control is ignored, and so is null: this cannot take a
  // control off its parent.
  if (auto* parent = dynamic_cast<TWinControl*>(value); parent && parent != fParent) SetParent(parent);
}

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // Checked before the comparison, so that a request which ends at the present size changes
  // nothing.
  CheckNewSize(width, height);
  if (left == fLeft && top == fTop && width == fWidth && height == fHeight) return;
  bool sized = width != fWidth || height != fHeight;
  // Invalidate works on the current bounds: this call covers the old place, the one after the
  // assignment the new place. Without both, a moved control would leave its old picture behind.
  Invalidate();
  fLeft = left, fTop = top, fWidth = width, fHeight = height;
  UpdateAnchorRules();
  Invalidate();
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  RequestAlign();
  if (sized) SizeChanged();
  // While loading, OnResize is not called.
  if (sized && !(ComponentState() & csLoading)) Resize();
}

// Takes over bounds the window already has. It sends no WM_WINDOWPOSCHANGED and moves no window,
// so the report of a move cannot set off another one.
void TControl::UpdateBoundsFromWindow(const TRect& rc) {
  bool sized = rc.Width() != fWidth || rc.Height() != fHeight;
  if (rc == BoundsRect()) return;
  fLeft = rc.Left, fTop = rc.Top, fWidth = rc.Width(), fHeight = rc.Height();
  UpdateAnchorRules();
  RequestAlign();
  if (sized) SizeChanged();
  if (sized && !(ComponentState() & csLoading)) Resize();
}

TRect TControl::GetClientRect() { return Rect(0, 0, fWidth, fHeight); }

void TControl::SetClientSize(Integer width, Integer height) {
  TRect rc = GetClientRect();
  // The frame is the outer size less the client size: 200 outside and 184 inside make 16, so a
  // client width of 100 asks for 116. The difference is taken in 64 bits and the sum is saturated,
  // so neither wraps round.
  SetBounds(fLeft, fTop, SatAdd(Int64{fWidth} - rc.Width(), width), SatAdd(Int64{fHeight} - rc.Height(), height));
}

TPoint TControl::ClientOrigin() {
  // Without a parent Left and Top count as screen coordinates. Otherwise the offsets add up along
  // the parents until one with a window asks the system.
  if (!fParent) return TPoint{fLeft, fTop};
  TPoint p = fParent->ClientOrigin();
  return TPoint{SatAdd(p.X, fLeft), SatAdd(p.Y, fTop)};
}

TPoint TControl::ClientToScreen(const TPoint& pt) {
  TPoint o = ClientOrigin();
  return TPoint{SatAdd(pt.X, o.X), SatAdd(pt.Y, o.Y)};
}

TPoint TControl::ScreenToClient(const TPoint& pt) {
  TPoint o = ClientOrigin();
  return TPoint{SatSub(pt.X, o.X), SatSub(pt.Y, o.Y)};
}

// Adds the offsets of this control and of each parent below the given one. A control at 10, 5 in a
// panel at 20, 30 takes point 1, 1 to 31, 36 for the panel's parent. A null parent means the
// direct one.
TPoint TControl::ClientToParent(const TPoint& pt, TWinControl* parent) {
  if (!parent) parent = fParent;
  TPoint r = pt;
  for (TControl* c = this; c != parent; c = c->fParent) {
    // The top of the tree was passed without meeting the given parent.
    if (!c) throw EInvalidOperation(u"Control '" + Name() + u"' is not a child of the given parent");
    r.X = SatAdd(r.X, c->fLeft), r.Y = SatAdd(r.Y, c->fTop);
  }
  return r;
}

TPoint TControl::ParentToClient(const TPoint& pt, TWinControl* parent) {
  // The own origin seen from the parent is the offset to take away; a parent that is not above
  // this control throws here as well.
  TPoint z = ClientToParent(TPoint{}, parent);
  return TPoint{SatSub(pt.X, z.X), SatSub(pt.Y, z.Y)};
}

void TControl::SetAlign(TAlign value) {
  if (fAlign == value) return;
  TAlign old = fAlign;
  fAlign = value;
  if (!(ComponentState() & csLoading) && (old != alNone || value != alNone)) RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (fAnchors == value) return;
  fAnchors = value;
  UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool value) {
  if (AlignWithMargins() == value) return;
  fControlStyle = value ? (fControlStyle | csAlignWithMargins) : (fControlStyle & ~csAlignWithMargins);
  RequestAlign();
}

// Setting the same bounds again sends the size through CheckNewSize under the new limits; a size
// that still fits changes nothing.
void TControl::ConstraintsChanged(TObject*) { SetBounds(fLeft, fTop, fWidth, fHeight); }

void TControl::MarginsChanged(TObject*) {
  if (AlignWithMargins()) RequestAlign();
}

void TControl::RequestAlign() {
  if (fParent) fParent->AlignControl(this);
}

void TControl::SetVisible(bool value) {
  if (fVisible == value) return;
  // Called while fVisible still holds the old value: an exception from it leaves the control as it
  // was.
  VisibleChanging();
  fVisible = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool value) {
  if (fEnabled == value) return;
  fEnabled = value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

// Asks by message, so that a window or a handler can answer in place of fText. For a text of 3
// characters the buffer has 4, one for the terminator that WM_GETTEXT writes.
String TControl::Text() {
  LRESULT len = Perform(WM_GETTEXTLENGTH, 0, 0);
  if (len <= 0) return String();
  String buf(static_cast<size_t>(len) + 1, u'\0');
  LRESULT got = Perform(WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  // The count is held between 0 and the length, as the text may have changed between the two
  // messages.
  buf.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, len)));
  return buf;
}

// The value is compared with the text once the control's own WM_SETTEXT handling has made it
// what the control would hold (see SameTextSet): a masked edit put out of shape takes the
// mask's shape again from the same text, and the same text set again changes nothing.
void TControl::SetText(const String& value) {
  bool same = false;
  {
    // Asked marks the coming WM_SETTEXT as this call's own. The old state returns at the end of
    // the block, also on an exception, so nested calls do not mix; the answer must be read before
    // that.
    TValueRollback asked(fTextSet, TTextSet::Asked);
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    same = fTextSet == TTextSet::Same;
  }
  if (!same) Perform(CM_TEXTCHANGED, 0, 0);
}

bool TControl::SameTextSet(TMessage& msg) {
  // A WM_SETTEXT that did not come from SetText is not compared and is stored as usual.
  if (msg.Msg != WM_SETTEXT || fTextSet != TTextSet::Asked) return false;
  fTextSet = TTextSet::None;  // this message alone: its handling may set texts of its own
  const Char* text = msg.LParam ? reinterpret_cast<const Char*>(msg.LParam) : u"";
  if (Text() != text) return false;
  fTextSet = TTextSet::Same;
  msg.Result = 1;
  return true;
}

// A window keeps a stamp of its own; fTextStamp counts only while there is none. TWinControl's
// constructor sets fWindowed, which makes the cast valid.
UInt64 TControl::TextStamp() {
  if (fWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    return WindowTextStamp(static_cast<TWinControl*>(this)->Handle());
  return fTextStamp;
}

void TControl::SetColor(TColor value) {
  if (fColor == value) return;
  fColor = value;
  // A colour of its own ends following the parent. CMParentColorChanged comes through here too and
  // sets the flag again afterwards.
  fParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool value) {
  if (fParentColor == value) return;
  fParentColor = value;
  // Turning it on takes the parent's colour at once. While the control is being read from a stream
  // nothing is sent.
  if (value && fParent && !(ComponentState() & csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
  // Runs on every change of fFont, also when the parent's font is assigned; CMParentFontChanged
  // therefore restores the flag after its Assign.
  fParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
  if (fParentFont == value) return;
  fParentFont = value;
  if (value && fParent && !(ComponentState() & csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor value) {
  if (fCursor == value) return;
  fCursor = value;
  // The cast to 16 bits keeps a negative cursor from filling the whole WParam with its sign: -1
  // travels as 65535.
  Perform(CM_CURSORCHANGED, static_cast<WPARAM>(static_cast<uint16_t>(value)), 0);
}

void TControl::SetShowHint(bool value) {
  if (fShowHint == value) return;
  fShowHint = value;
  fParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool value) {
  if (fParentShowHint == value) return;
  fParentShowHint = value;
  if (value && fParent && !(ComponentState() & csReading)) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

// Delivers the message straight to fWindowProc, so it works without a window and a replaced
// fWindowProc sees it too. A message nobody answers gives 0.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  fWindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& msg) {
  // A drag may take the message for itself; then no handler sees it.
  if (DragFilter(this, msg)) return;
  Dispatch(&msg);
}

void TControl::DefaultHandler(void* message) {
  TMessage& m = *static_cast<TMessage*>(message);
  // The handlers have had their turn by now, so the comparison sees the text as they left it.
  if (SameTextSet(m)) return;
  switch (m.Msg) {
    case WM_GETTEXT: {
      Char* out = reinterpret_cast<Char*>(m.LParam);
      // A size of 0 must stop here: m.WParam - 1 would wrap to a huge count.
      if (!out || m.WParam == 0) {
        m.Result = 0;
        break;
      }
      // One place is kept for the terminator: "hello" in a buffer of 4 gives "hel" and the result
      // 3.
      size_t n = std::min<size_t>(fText.size(), m.WParam - 1);
      std::copy_n(fText.begin(), n, out);
      out[n] = 0;
      m.Result = static_cast<LRESULT>(n);
      break;
    }
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(fText.size());
      break;
    case WM_SETTEXT:
      fText = m.LParam ? String(reinterpret_cast<const Char*>(m.LParam)) : String();
      // Renewed for each text stored. TWinControl::DefaultHandler tells by it whether a message
      // really set a text.
      fTextStamp = NewTextStamp();
      m.Result = 1;
      break;
    default:
      break;
  }
}

// A plain control has no window, so its rectangle in the parent's window is marked instead. An
// opaque one covers its whole area and needs no erasing.
void TControl::Invalidate() {
  if (fVisible && fParent && fParent->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(fParent->fHandle, &r, !(fControlStyle & csOpaque));
  }
}

// The end of the list is the top. Taking the control out first keeps it from being listed twice.
void TControl::SetZOrder(bool topMost) {
  if (!fParent) return;
  auto& list = fParent->fControls;
  std::erase(list, this);
  if (topMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  Invalidate();
}

void TControl::Click() {
  // An action that handles the click keeps OnClick from being called.
  if (ClickAction()) return;
  if (OnClick) OnClick(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Loaded() { inherited::Loaded(); }

void TControl::CMParentColorChanged(TMessage& msg) {
  if (!fParentColor) return;
  // A nonzero WParam says that LParam carries the colour; otherwise the parent's is read.
  SetColor(msg.WParam ? static_cast<TColor>(msg.LParam) : (fParent ? fParent->fColor : fColor));
  // SetColor has cleared the flag if the colour changed; without this line the control would
  // follow its parent only once.
  fParentColor = true;
}

void TControl::CMParentFontChanged(TMessage& msg) {
  if (!fParentFont) return;
  if (msg.WParam)
    fFont->Assign(reinterpret_cast<TFont*>(msg.LParam));
  else if (fParent)
    fFont->Assign(fParent->fFont);
  fParentFont = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!fParentShowHint || !fParent) return;
  SetShowHint(fParent->fShowHint);
  // SetShowHint clears the flag in the same way.
  fParentShowHint = true;
}

void TControl::CMVisibleChanged(TMessage&) { Invalidate(); }
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

void TControl::WMWindowPosChanged(TMessage& msg) {
  VCL_INHERITED(msg);
}

void TControl::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_DRAG, TControl::CMDrag),
                                          PM_MESSAGE(CM_PARENTCOLORCHANGED, TControl::CMParentColorChanged),
                                          PM_MESSAGE(CM_PARENTFONTCHANGED, TControl::CMParentFontChanged),
                                          PM_MESSAGE(CM_PARENTSHOWHINTCHANGED, TControl::CMParentShowHintChanged),
                                          PM_MESSAGE(CM_VISIBLECHANGED, TControl::CMVisibleChanged),
                                          PM_MESSAGE(CM_ENABLEDCHANGED, TControl::CMEnabledChanged),
                                          PM_MESSAGE(WM_WINDOWPOSCHANGED, TControl::WMWindowPosChanged)});
}

// --- TWinControl ---

TWinControl::TWinControl(TComponent* owner) : TControl(owner), fPadding(New<TPadding>()) {
  fWindowed = true;
  fPadding->OnChange = TNotifyEvent(this, &TWinControl::PaddingChanged);
}

TWinControl::~TWinControl() {
  // BeforeDestruction has already freed the children. Those still here after a plain delete are
  // only unlinked, so that none points to a dead parent.
  for (TControl* c : fControls) c->fParent = nullptr;
  if (fParent) std::erase(fParent->fTabList, this);
  // A window that outlives its control (its destruction was refused, off the main thread)
  // no longer reaches it; its native part still hears of its end (a combo box's list goes).
  if (fHandle) {
    if (fDefWndProc) SetWindowLong(fHandle, GWL_WNDPROC, reinterpret_cast<NativeInt>(fDefWndProc));
    SetWindowObject(fHandle, nullptr);
  }
  FreeObj(fPadding);
}

void TWinControl::BeforeDestruction() {
  if (!(ComponentState() & csDestroying)) Destroying();
  // The window goes first and takes the children's windows along, while all the controls still
  // exist.
  if (fHandle) DestroyHandle();
  // The form and the screen let go of a focused child while the tree still leads to them: the
  // children below are unlinked before they are freed.
  if (!fControls.empty()) ControlDestroying(this);
  while (!fControls.empty()) {
    // Read anew from the end each time, because freeing one child may remove others from the list.
    TControl* c = fControls.back();
    fControls.pop_back();
    if (auto* w = dynamic_cast<TWinControl*>(c)) std::erase(fTabList, w);
    // With no parent left, the SetParent(nullptr) in the child's own BeforeDestruction returns at
    // once and sends this dying control no messages.
    c->fParent = nullptr;
    FreeObj(c);
  }
  inherited::BeforeDestruction();
}

HWND TWinControl::Handle() {
  if (!fHandle) {
    // CreateParams reads the parent's handle, so that window must exist first. Making it may bring
    // this one back as well, which CreateHandle then notices.
    if (fParent) fParent->HandleNeeded();
    CreateHandle();
  }
  return fHandle;
}

void TWinControl::CreateHandle() {
  if (fHandle) return;
  CreateWnd();
  // A new window starts above its siblings; this puts it where fControls has it.
  UpdateZOrder();
  // Children whose windows went with a re-creation get theirs back.
  for (TControl* c : fControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->fHadHandle) {
      // Cleared before the call, so that each window is brought back once.
      w->fHadHandle = false;
      w->CreateHandle();
    }
}

void TWinControl::CreateParams(TCreateParams& p) {
  // Everything is reset here, so an override has to call this method before it adds its own
  // settings.
  p = TCreateParams{};
  p.Caption = fText;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (fControlStyle & csAcceptsControls) {
    p.Style |= WS_CLIPCHILDREN;
    p.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (fVisible) p.Style |= WS_VISIBLE;
  if (!fEnabled) p.Style |= WS_DISABLED;
  if (fTabStop) p.Style |= WS_TABSTOP;
  p.X = fLeft, p.Y = fTop, p.Width = fWidth, p.Height = fHeight;
  // The handle is only read, not created. If the parent has none, CreateWnd refuses the child
  // window.
  p.WndParent = fParent ? fParent->fHandle : fParentWindow;
  p.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // Each control class gets a window class under its own name.
  p.WinClassName = ClassName();
}

// Only notes the name. CreateWnd looks up the native class and takes over its window procedure.
void TWinControl::CreateSubClass(TCreateParams& params, const String& nativeClass) {
  params.NativeClassName = nativeClass;
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if ((p.Style & WS_CHILD) && !p.WndParent) throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
  fDefWndProc = &DefWindowProc;
  if (!p.NativeClassName.empty()) {
    WNDCLASS native;
    // The native procedure becomes the fallback of DefaultHandler: the control sees each message
    // first and the native code does the rest.
    if (GetClassInfo(p.NativeClassName, &native)) fDefWndProc = native.lpfnWndProc;
  }
  if (!GetClassInfo(p.WinClassName, nullptr))
    RegisterWindowClass(WNDCLASS{p.WindowClassStyle, &TWinControl::InitWndProc, p.WinClassName});
  // Set just while the window is being made; the scope guard clears it also when creation throws.
  fControlState |= csCreating;
  {
    TScopeExit atEnd([&] { fControlState &= ~csCreating; });
    CreateWindowHandle(p);
  }
  if (!fHandle) throw EInvalidOperation(u"Error creating window for control '" + Name() + u"'");
  if (fHasSavedState) {
    fHasSavedState = false;
    fTextSetWithoutWindow = false;
    // The flag and the saved state are cleared before they are used, so that code run by
    // SetNativeState cannot restore them a second time.
    const TNativeState saved = std::exchange(fSavedState, TNativeState());
    SetNativeState(fHandle, saved);
    // A text given while there was no window is newer than the saved one: the window takes
    // it as it takes any text (the selection and undo start over, a combo box picks its item).
    if (fText != saved.Text)
      CallWindowProc(fDefWndProc, fHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fText.c_str()));
  }
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  // Making a window may run code that makes another control's window. The outer control is put
  // back afterwards, so that its own creation goes on correctly.
  TWinControl* outer = tCreationControl;
  tCreationControl = this;
  TScopeExit atEnd([&] { tCreationControl = outer; });
  HWND h = CreateWindowEx(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                          0, p.Param);
  // InitWndProc has normally stored the handle at the first message; this covers a window that
  // sent it none.
  if (!fHandle) fHandle = h;
}

LRESULT TWinControl::InitWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = static_cast<TWinControl*>(GetWindowObject(wnd));
  // The first messages arrive before CreateWindowEx returns, when no control is tied to the window
  // yet. The one in tCreationControl is tied to it now; once it has a handle, no other window can
  // be mistaken for its own.
  if (!c && tCreationControl && !tCreationControl->fHandle) {
    c = tCreationControl;
    c->fHandle = wnd;
    SetWindowObject(wnd, c);
  }
  if (!c) return DefWindowProc(wnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  c->MainWndProc(m);  // may free the control: nothing of it is touched afterwards
  return m.Result;
}

void TWinControl::MainWndProc(TMessage& msg) {
  try {
    fWindowProc(msg);
  } catch (...) {
    // Kept: the application may show and swallow the error; only an unhandled one goes on.
    if (!HandleWndProcException(this)) throw;
  }
}

// Children go first, each by its own DestroyWnd, so that their native state is saved too.
// Destroying the parent's window alone would take theirs without that.
void TWinControl::DestroyHandle() {
  if (!fHandle) return;
  for (TControl* c : fControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      // Remembers which children had a window, so that CreateHandle brings back just those.
      w->fHadHandle = w->fHandle != 0;
      w->DestroyHandle();
    }
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // The native state (text, items, checks) is kept for the next window.
  if (GetNativeState(fHandle, &fSavedState)) {
    fHasSavedState = true;
    fTextSetWithoutWindow = false;
    // Text works from here on without a window. CreateWnd compares this copy with the saved state
    // to find a text set in between.
    fText = fSavedState.Text;
    fTextStamp = NewTextStamp();
  }
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  fControlState |= csDestroyingHandle;
  HWND h = fHandle;
  bool ok;
  {
    TScopeExit atEnd([&] { fControlState &= ~csDestroyingHandle; });
    // A window belongs to the thread that made it, and DestroyWindow fails from any other. The
    // exception leaves fHandle set.
    if (GetWindowThreadProcessId(h) != TThread::CurrentThreadId())
      throw EInvalidOperation(u"Windows can be created and destroyed on the main thread only");
    ok = DestroyWindow(h);
  }
  (void)ok;
  fHandle = 0;
}

void TWinControl::WMNCDestroy(TMessage& msg) {
  DropStyleHook();
  VCL_INHERITED(msg);
  // Cleared only after the inherited handling: DefaultHandler needs the handle to pass this last
  // message to the native procedure.
  fHandle = 0;
}

// Without a window there is nothing to remake: CreateParams reads the new settings when one is
// made.
void TWinControl::RecreateWnd() {
  ++fParamsChanges;
  if (fHandle) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  // Asked before the old window goes, as the focus is lost with it. Only the control's own window
  // counts here, not a child's.
  const bool wasFocused = fHandle && GetFocus() == fHandle;
  fControlState |= csRecreating;
  {
    TScopeExit atEnd([&] { fControlState &= ~csRecreating; });
    DestroyHandle();
    CreateHandle();
  }
  // The new window takes the focus the old one had.
  if (wasFocused && fHandle) ::SetFocus(fHandle);
}

void TWinControl::DefaultHandler(void* message) {
  TMessage& m = *static_cast<TMessage*>(message);
  if (!fHandle) {
    // An equal text is dropped by SameTextSet and leaves the stamp alone; the kept undo step then
    // survives.
    const UInt64 stamp = fTextStamp;
    TControl::DefaultHandler(message);
    // A text set ends the kept undo step, as WM_SETTEXT does in the window.
    if (m.Msg == WM_SETTEXT && fHasSavedState && fTextStamp != stamp) {
      fSavedState.CanUndo = false;
      fSavedState.UndoText.clear();
      fSavedState.UndoTyping = false;
      fTextSetWithoutWindow = true;
    }
    return;
  }
  if (SameTextSet(m)) return;
  // Whatever no handler took goes to the native procedure, or to DefWindowProc for a control
  // without a native class.
  m.Result = CallWindowProc(fDefWndProc, fHandle, m.Msg, m.WParam, m.LParam);
}

TControl* TWinControl::Controls(Integer index) const {
  if (index < 0 || index >= ControlCount()) throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
  return fControls[index];
}

namespace {
// The windows of a control's visible children, as showing a form makes them.
void CreateVisibleChildHandles(TWinControl* parent) {
  // A hidden child ends the descent, so the windows below it wait until it is shown. The count is
  // read each time, since making a window may change the list.
  for (Integer i = 0; i < parent->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i)); w && w->Visible()) {
      w->HandleNeeded();
      CreateVisibleChildHandles(w);
    }
}
}  // namespace

// Links the control first and then lets it take over the parent's colour, font and hints, since
// those handlers read fParent. A control being read from a stream skips this and the alignment.
void TWinControl::InsertControl(TControl* c) {
  Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<WPARAM>(c), 1);
  fControls.push_back(c);
  c->fParent = this;
  if (auto* w = dynamic_cast<TWinControl*>(c)) fTabList.push_back(w);
  if (!(c->ComponentState() & csReading)) {
    c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    c->Perform(CM_PARENTFONTCHANGED, 0, 0);
    c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    if (!dynamic_cast<TWinControl*>(c) && fHandle) c->Invalidate();
    c->UpdateAnchorRules();
    AlignControl(c);
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 1);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(c), 1);
  // Put on a parent already on screen: its window comes now, or it would never paint.
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && fHandle && IsWindowVisible(fHandle) &&
                                               !w->HandleAllocated() &&
                                               !(w->ComponentState() & (csLoading | csReading | csDestroying))) {
    w->HandleNeeded();
    CreateVisibleChildHandles(w);
  }
}

// In ControlsInput.cpp: a windowed control leaves its parent, so its form's active and
// focused control no longer point into it (the form may be another one when the control goes).
void ControlLeavingParent(TWinControl* control);

void TWinControl::RemoveControl(TControl* c) {
  // Done first, while the parents still lead from the control to its form.
  if (auto* w = dynamic_cast<TWinControl*>(c)) ControlLeavingParent(w);
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 0);
  Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<WPARAM>(c), 0);
  if (auto* w = dynamic_cast<TWinControl*>(c))
    w->DestroyHandle();
  else if (fHandle)
    c->Invalidate();
  // The unlinking comes after the window is destroyed or the area invalidated, since Invalidate
  // needs fParent to find the window to repaint.
  std::erase(fControls, c);
  if (auto* w = dynamic_cast<TWinControl*>(c)) std::erase(fTabList, w);
  c->fParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(c), 0);
  // The remaining children may take up the space that became free.
  Realign();
}

bool TWinControl::ContainsControl(TControl* control) const {
  for (TControl* c = control; c; c = c->fParent)
    if (c == this) return true;
  return false;
}

TControl* TWinControl::FindChildControl(const String& name) const {
  for (TControl* c : fControls)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

// Walks by index, as a handler may change the list. The first child to set a nonzero result ends
// the round.
void TWinControl::Broadcast(TMessage& msg) {
  for (size_t i = 0; i < fControls.size(); ++i) {
    fControls[i]->fWindowProc(msg);
    if (msg.Result != 0) return;
  }
}

void TWinControl::DisableAlign() { ++fAlignLevel; }

void TWinControl::EnableAlign() {
  // Calls nest, and only the last one aligns, once, however many requests csAlignmentNeeded stood
  // for. An extra call at level 0 does nothing.
  if (fAlignLevel > 0 && --fAlignLevel == 0 && (fControlState & csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* control) {
  if (ComponentState() & csDestroying) return;
  if (fAlignLevel != 0 || (ComponentState() & csLoading)) {
    fControlState |= csAlignmentNeeded;
    return;
  }
  // Moving a child asks its parent to align again. With the level raised, such a request only sets
  // the flag and does not recurse.
  DisableAlign();
  TScopeExit enable([&] { EnableAlign(); });
  // Guards run in reverse order: this one clears the flag before EnableAlign looks at it. The
  // other way round, requests from this very pass would start another one.
  TScopeExit done([&] { fControlState &= ~csAlignmentNeeded; });
  TRect rect;
  AdjustClientRect(rect);
  AlignControls(control, rect);
  TRect client = GetClientRect();
  fAlignedClient = TSize{client.Width(), client.Height()};
}

void TWinControl::Loaded() {
  inherited::Loaded();
  // Does in one go the alignment put off while loading.
  if (fControlState & csAlignmentNeeded) Realign();
}

Integer TWinControl::TabOrder() const {
  if (!fParent) return -1;
  auto& list = fParent->fTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer value) {
  Integer cur = TabOrder();
  if (cur < 0) return;
  auto& list = fParent->fTabList;
  Integer count = static_cast<Integer>(list.size());
  // A position outside the list, negative ones included, means the last.
  if (value < 0 || value >= count) value = count - 1;
  if (value == cur) return;
  // The position counts in the list without this control: moving A to 2 in A B C D leaves B C D
  // and then gives B C A D.
  list.erase(list.begin() + cur);
  list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
  if (fTabStop == value) return;
  fTabStop = value;
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::CMTabStopChanged(TMessage& msg) {
  if (fHandle) {
    // The style bit is changed in place, so the window need not be made again.
    NativeInt style = GetWindowLong(fHandle, GWL_STYLE);
    SetWindowLong(fHandle, GWL_STYLE, fTabStop ? (style | WS_TABSTOP) : (style & ~static_cast<NativeInt>(WS_TABSTOP)));
  }
  VCL_INHERITED(msg);
}

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (!fHandle) return TControl::SetBounds(left, top, width, height);
  CheckNewSize(width, height);
  if (left == fLeft && top == fTop && width == fWidth && height == fHeight) return;
  // The window's WM_WINDOWPOSCHANGED brings the new bounds back into the fields.
  SetWindowPos(fHandle, 0, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetZOrder(bool topMost) {
  TControl::SetZOrder(topMost);
  if (fHandle) SetWindowPos(fHandle, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SetZOrderPosition(Integer position) {
  if (!fParent) return;
  auto& list = fParent->fControls;
  std::erase(list, static_cast<TControl*>(this));
  // 0 is the bottom and the size of the list, now without this control, the top.
  position = std::clamp<Integer>(position, 0, static_cast<Integer>(list.size()));
  list.insert(list.begin() + position, this);
  UpdateZOrder();
}

void TWinControl::UpdateZOrder() {
  if (!fHandle || !fParent) return;
  // Just below the nearest sibling above that has a window, else on top.
  auto& list = fParent->fControls;
  auto it = std::find(list.begin(), list.end(), static_cast<TControl*>(this));
  HWND above = HWND_TOP;
  // Later entries lie higher. In A, B, C, where C has no window, A goes below B and B goes on top.
  for (auto j = it == list.end() ? it : it + 1; j != list.end(); ++j)
    if (auto* w = dynamic_cast<TWinControl*>(*j); w && w->fHandle) {
      above = w->fHandle;
      break;
    }
  SetWindowPos(fHandle, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Works on a copy, because the callback may change the children. Those with another owner than
  // root are left out.
  for (TControl* c : std::vector<TControl*>(fControls))
    if (c->Owner() == root) proc(c);
}

void TWinControl::SetChildOrder(TComponent* child, Integer order) {
  // A windowed child also moves its window; a plain one only changes its place in the list.
  if (auto* w = dynamic_cast<TWinControl*>(child))
    w->SetZOrderPosition(order);
  else if (auto* c = dynamic_cast<TControl*>(child); c && c->fParent == this) {
    std::erase(fControls, c);
    fControls.insert(fControls.begin() + std::clamp<Integer>(order, 0, ControlCount()), c);
  }
}

void TWinControl::Invalidate() {
  if (fHandle) InvalidateRect(fHandle, nullptr, !(fControlStyle & csOpaque));
}

void TWinControl::Update() {
  if (fHandle) UpdateWindow(fHandle);
}

// The system is asked because a window's client area may start inside its border, away from Left
// and Top.
TPoint TWinControl::ClientOrigin() {
  if (!fHandle) return TControl::ClientOrigin();
  TPoint p;
  ::ClientToScreen(fHandle, &p);
  return p;
}

void TWinControl::CMColorChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  // WParam 0 makes each child read the colour from its parent. Those that take it over send
  // CM_COLORCHANGED themselves, so the change runs down the tree.
  TMessage n{CM_PARENTCOLORCHANGED, 0, 0, 0};
  Broadcast(n);
}

void TWinControl::CMFontChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  TMessage n{CM_PARENTFONTCHANGED, 0, 0, 0};
  Broadcast(n);
}

void TWinControl::CMShowHintChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  TMessage n{CM_PARENTSHOWHINTCHANGED, 0, 0, 0};
  Broadcast(n);
}

// A control that can no longer take input gives the focus up before its window goes.
void TWinControl::RemoveFocus() {
  if (!fParent || (ComponentState() & csDestroying)) return;
  if (TWinControl* top = TopWinControl(this); top && top != this && !(top->ComponentState() & csDestroying))
    top->DefocusControl(this);
}

void TWinControl::CMVisibleChanged(TMessage& msg) {
  // Comes before the window is hidden, while it can still hand the focus on.
  if (!fVisible) RemoveFocus();
  if (fHandle) {
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(fHandle, fVisible ? SW_SHOWNA : SW_HIDE);
  } else if (fVisible && fParent && fParent->HandleAllocated() &&
             !(ComponentState() & (csLoading | csDestroying))) {
    // Shown after its parent's window was made (a page chosen later, say): its window and
    // those of its visible children come now, or it would never paint.
    HandleNeeded();
    CreateVisibleChildHandles(this);
  }
  VCL_INHERITED(msg);
}

void TWinControl::CMEnabledChanged(TMessage& msg) {
  if (!fEnabled) RemoveFocus();
  if (fHandle) EnableWindow(fHandle, fEnabled);
  VCL_INHERITED(msg);
}

void TWinControl::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_RECREATEWND, TWinControl::CMRecreateWnd),
                                          PM_MESSAGE(CM_COLORCHANGED, TWinControl::CMColorChanged),
                                          PM_MESSAGE(CM_FONTCHANGED, TWinControl::CMFontChanged),
                                          PM_MESSAGE(CM_SHOWHINTCHANGED, TWinControl::CMShowHintChanged),
                                          PM_MESSAGE(CM_VISIBLECHANGED, TWinControl::CMVisibleChanged),
                                          PM_MESSAGE(CM_ENABLEDCHANGED, TWinControl::CMEnabledChanged),
                                          PM_MESSAGE(CM_TABSTOPCHANGED, TWinControl::CMTabStopChanged),
                                          PM_MESSAGE(WM_NCDESTROY, TWinControl::WMNCDestroy),
                                          PM_MESSAGE(WM_WINDOWPOSCHANGED, TWinControl::WMWindowPosChangedWin)});
}

// The window's own moves (SetWindowPos on the handle) come back into the fields, as the
// window reports where it now lies: not through the screen, whose far edge would cut off a
// child that its parent's offset puts past Integer's end.
void TWinControl::WMWindowPosChangedWin(TMessage& msg) {
  // TControl::SetBounds performs this message with LParam 0, which carries no position.
  if (msg.LParam && fHandle) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(msg.LParam);
    // With both flags set neither place nor size changed, as in the calls that only alter the
    // z-order.
    if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
      UpdateBoundsFromWindow(Bounds(pos->x, pos->y, pos->cx, pos->cy));
  }
  VCL_INHERITED(msg);
}

TWinControl* FindControl(HWND wnd) { return wnd ? static_cast<TWinControl*>(GetWindowObject(wnd)) : nullptr; }

bool WindowTakesInput(HWND wnd) {
  if (!IsWindow(wnd) || !IsWindowVisible(wnd)) return false;
  // Climbs from child window to parent and ends at the first window that is not a child. One
  // disabled window on the way blocks the input.
  for (; wnd; wnd = (GetWindowLong(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : 0)
    if (!IsWindowEnabled(wnd)) return false;
  return true;
}

// --- The unit ---

namespace {
// The names stand for the values by position, so they must follow the order of the enum.
const TTypeInfo* AlignTypeInfo() {
  static const TTypeInfo t =
      MakeEnumTypeInfo(u"TAlign", {u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom"});
  return &t;
}
const TTypeInfo* AnchorsTypeInfo() {
  // Static like the set type below, which is given its address.
  static const TTypeInfo kind = MakeEnumTypeInfo(u"TAnchorKind", {u"akLeft", u"akTop", u"akRight", u"akBottom"});
  static const TTypeInfo t = MakeSetTypeInfo(u"TAnchors", &kind);
  return &t;
}

void RegisterControlProperties() {
  using K = TComponent;
  RegisterPublishedProperties(K::StaticClass(), {PublishedProperty<K>(u"Name", &K::Name, &K::SetName),
                                                 PublishedProperty<K>(u"Tag", &K::Tag, &K::SetTag)});
  using C = TControl;
  // Caption and Text are read through lambdas that cast const away, because their getters send
  // messages and are not const.
  RegisterPublishedProperties(
      C::StaticClass(),
      {PublishedProperty<C>(u"Left", &C::Left, &C::SetLeft), PublishedProperty<C>(u"Top", &C::Top, &C::SetTop),
       PublishedProperty<C>(u"Width", &C::Width, &C::SetWidth),
       PublishedProperty<C>(u"Height", &C::Height, &C::SetHeight),
       PublishedProperty<C>(u"Align", AlignTypeInfo(), &C::Align, &C::SetAlign),
       PublishedProperty<C>(u"Anchors", AnchorsTypeInfo(), &C::Anchors, &C::SetAnchors),
       PublishedProperty<C>(u"Visible", &C::Visible, &C::SetVisible),
       PublishedProperty<C>(u"Enabled", &C::Enabled, &C::SetEnabled),
       PublishedProperty<C>(u"Caption", [](const C* c) { return const_cast<C*>(c)->Caption(); }, &C::SetCaption),
       PublishedProperty<C>(u"Text", [](const C* c) { return const_cast<C*>(c)->Text(); }, &C::SetText),
       PublishedProperty<C>(u"Color", &C::Color, &C::SetColor),
       PublishedProperty<C>(u"ParentColor", &C::ParentColor, &C::SetParentColor),
       PublishedProperty<C>(u"Font", &C::Font, &C::SetFont),
       PublishedProperty<C>(u"ParentFont", &C::ParentFont, &C::SetParentFont),
       PublishedProperty<C>(u"Cursor", &C::Cursor, &C::SetCursor),
       PublishedProperty<C>(u"Hint", &C::Hint, &C::SetHint),
       PublishedProperty<C>(u"ShowHint", &C::ShowHint, &C::SetShowHint),
       PublishedProperty<C>(u"ParentShowHint", &C::ParentShowHint, &C::SetParentShowHint),
       PublishedProperty<C>(u"Constraints", &C::Constraints, &C::SetConstraints),
       PublishedProperty<C>(u"Margins", &C::Margins, &C::SetMargins),
       PublishedProperty<C>(u"AlignWithMargins", &C::AlignWithMargins, &C::SetAlignWithMargins),
       PublishedProperty<C>(u"OnClick", &C::GetOnClick, &C::SetOnClick),
       PublishedProperty<C>(u"OnDblClick", &C::GetOnDblClick, &C::SetOnDblClick),
       PublishedProperty<C>(u"OnResize", &C::GetOnResize, &C::SetOnResize)});
  using W = TWinControl;
  RegisterPublishedProperties(W::StaticClass(), {PublishedProperty<W>(u"TabOrder", &W::TabOrder, &W::SetTabOrder),
                                                 PublishedProperty<W>(u"TabStop", &W::TabStop, &W::SetTabStop)});
  RegisterPublishedProperties(TGraphicControl::StaticClass(), {});
  RegisterPublishedProperties(TCustomControl::StaticClass(), {});
  using F = TFont;
  RegisterPublishedProperties(F::StaticClass(), {PublishedProperty<F>(u"Name", &F::Name, &F::SetName),
                                                 PublishedProperty<F>(u"Size", &F::Size, &F::SetSize),
                                                 PublishedProperty<F>(u"Color", &F::Color, &F::SetColor),
                                                 PublishedProperty<F>(u"Height", &F::Height, &F::SetHeight)});
  using S = TSizeConstraints;
  RegisterPublishedProperties(S::StaticClass(), {PublishedProperty<S>(u"MinWidth", &S::MinWidth, &S::SetMinWidth),
                                                 PublishedProperty<S>(u"MinHeight", &S::MinHeight, &S::SetMinHeight),
                                                 PublishedProperty<S>(u"MaxWidth", &S::MaxWidth, &S::SetMaxWidth),
                                                 PublishedProperty<S>(u"MaxHeight", &S::MaxHeight, &S::SetMaxHeight)});
}

// Ends with nullptr, where the loop in FinalizeControls stops. A class registered here but missing
// from this list would stay registered.
const TClass* ControlClasses() {
  static const TClass classes[] = {TComponent::StaticClass(), TControl::StaticClass(), TWinControl::StaticClass(),
                                   TGraphicControl::StaticClass(), TCustomControl::StaticClass(),
                                   TFont::StaticClass(), TSizeConstraints::StaticClass(), nullptr};
  return classes;
}
}  // namespace

void InitializeControls() {
  // Must run before the first control is made: a constructor that calls SetBounds already sends
  // itself messages.
  TControl::RegisterMessages();
  TWinControl::RegisterMessages();
  TWinControl::RegisterInputMessages();
  TGraphicControl::RegisterMessages();
  TCustomControl::RegisterMessages();
  TWinControl::RegisterPaintMessages();
  RegisterControlProperties();
  RegisterComponentClass<TControl>();
  RegisterComponentClass<TWinControl>();
  RegisterComponentClass<TGraphicControl>();
  RegisterComponentClass<TCustomControl>();
}

// Takes back handlers, properties and factory before the class itself, to which they are attached.
void FinalizeControls() {
  for (const TClass* c = ControlClasses(); *c; ++c) {
    UnregisterMessageHandlers(*c);
    UnregisterPublishedProperties(*c);
    UnregisterComponentFactory(*c);
    UnRegisterClass(*c);
  }
}
