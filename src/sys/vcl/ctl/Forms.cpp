/*
 * Puts top-level forms on the window system and runs the message loop that drives them. The
 * application object takes messages from the queue, offers them to event handlers and to the
 * focused control, and dispatches the rest; when the queue is empty it updates the actions of the
 * forms and waits. A form turns activation, focus, show and close messages into its own state and
 * events, and its modal loop borrows the application's pump. The screen object keeps the list of
 * forms, most recently activated first, which decides who is activated next and where an action
 * goes. The two globals are made by InitializeForms and cleared by FinalizeForms, and most code
 * here tests them for null because forms can exist outside that span.
 */
#include "sys/vcl/ctl/Forms.h"

#include <algorithm>
#include <atomic>

#include "sys/system/Exceptions.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/win/WinState.h"

PM_CLASS_IMPL(TMonitor)
PM_CLASS_IMPL(TCustomForm)
PM_CLASS_IMPL(TForm)
PM_CLASS_IMPL(TCustomDockForm)

TCustomDockForm::TCustomDockForm(TComponent* owner) : TCustomForm(owner) {
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
}
PM_CLASS_IMPL(TScreen)
PM_CLASS_IMPL(TApplication)
PM_CLASS_IMPL(TApplicationEvents)

namespace {
TApplication* gApplication = nullptr;
TScreen* gScreen = nullptr;
// Built on first use: a module's load constructor may install the hook before this unit's
// globals are constructed.
TModalDriverHook& ModalDriver() {
  static TModalDriverHook hook;
  return hook;
}
// Filled by the TApplicationEvents constructor and emptied by its BeforeDestruction; the
// components own themselves, the vector only points at them.
std::vector<TApplicationEvents*> gAppEvents;
Integer gFocusCount = 0;  // bumped by every focus change, so a nested one is noticed

// Showing a form makes the windows of its visible children.
void CreateShowingHandles(TWinControl* parent) {
  // An invisible child ends the descent, so nothing below it gets a window either, even where the
  // grandchildren are marked visible.
  for (Integer i = 0; i < parent->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i)); w && w->Visible()) {
      w->HandleNeeded();
      CreateShowingHandles(w);
    }
}

bool IsMainThread() { return TThread::CurrentThreadId() == MainThreadID(); }

// Adding 48, half of 96, rounds to the nearest pixel instead of down: Scale(17, 144) is (2448 +
// 48) / 96 = 26, where the exact value is 25.5.
Integer Scale(Integer v, Integer dpi) { return (v * dpi + 48) / 96; }

// Timers of the calling thread's queue (a modal loop waiting on one is driven).
bool ThreadHasTimers() {
  auto& s = pm_win::State();
  // Two locks are needed: the state lock covers the lookup of the queue, and the queue's own mutex
  // covers its timers. They are taken in this order, state first; taking them the other way round
  // elsewhere could deadlock.
  std::lock_guard g(s.Lock);
  pm_win::TQueue* q = pm_win::CurrentQueueLocked();
  std::lock_guard g2(q->M);
  return !q->Timers.empty();
}

template <class F>
void ForEachAppEvents(F f) {
  // A handler may create or destroy event components, which would break iteration over the live
  // vector. The copy fixes the set for this pass, and the lookup before each call skips a
  // component that has gone since, comparing the pointer without following it. A component added
  // during the pass is first called on the next one.
  std::vector<TApplicationEvents*> copy = gAppEvents;
  for (TApplicationEvents* e : copy)
    if (std::find(gAppEvents.begin(), gAppEvents.end(), e) != gAppEvents.end()) f(e);
}
}  // namespace

TApplication* Application() { return gApplication; }
TScreen* Screen() { return gScreen; }
// The former hook is returned so that the caller can chain to it or put it back.
TModalDriverHook SetModalDriverHook(TModalDriverHook hook) {
  TModalDriverHook old = std::move(ModalDriver());
  ModalDriver() = std::move(hook);
  return old;
}

// --- TMonitor ---

Integer TMonitor::PixelsPerInch() const { return GuiBackend().ScreenPixelsPerInch(); }

// --- TCustomForm ---

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  fControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  fVisible = false;
  fColor = clBtnFace;
  fParentColor = false;
  fParentFont = false;
  fLeft = 0, fTop = 0, fWidth = 320, fHeight = 240;
  fFormState = fsCreating;
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::AfterConstruction() {
  inherited::AfterConstruction();
  // The form is listed and fsCreating is cleared before OnCreate runs, so the handler already
  // finds the form in the screen's list.
  if (gScreen) gScreen->AddForm(this);
  fFormState &= ~fsCreating;
  if (OnCreate) OnCreate(this);
}

void TCustomForm::BeforeDestruction() {
  if (!(ComponentState() & csDestroying)) Destroying();
  if (OnDestroy) {
    // An exception from OnDestroy is reported here and goes no further, because the unlinking
    // below has to run in any case: the screen, the application and the popup relatives still hold
    // pointers to this form.
    try {
      OnDestroy(this);
    } catch (...) {
      if (gApplication) gApplication->HandleException(this);
    }
  }
  SetPopupParent(nullptr);
  // Iterates over a copy because SetPopupParent(nullptr) erases the child from this form's
  // fPopupChildren while the loop runs.
  for (TCustomForm* c : std::vector<TCustomForm*>(fPopupChildren)) c->SetPopupParent(nullptr);
  if (gScreen) gScreen->RemoveForm(this);
  if (gApplication && gApplication->MainForm() == this) gApplication->SetMainForm(nullptr);
  inherited::BeforeDestruction();
}

void TCustomForm::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  // A form is a top-level window, so the child style goes. WS_VISIBLE goes too, because the window
  // must first appear through ShowWindow in CMVisibleChangedForm, after the form is placed and
  // OnShow has run.
  p.Style &= ~(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  p.Style |= WS_CLIPCHILDREN;
  p.ExStyle &= ~WS_EX_CONTROLPARENT;
  switch (fBorderStyle) {
    case bsNone:
      p.Style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      p.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (fBorderStyle == bsToolWindow || fBorderStyle == bsSizeToolWin) p.ExStyle |= WS_EX_TOOLWINDOW;
  if (fBorderStyle != bsNone && (fBorderIcons & biSystemMenu)) p.Style |= WS_SYSMENU;
  // A bsDialog or borderless form gets no minimize or maximize box whatever fBorderIcons says,
  // which is what leaves room for the help button on a dialog below.
  if (fBorderStyle != bsNone && fBorderStyle != bsDialog) {
    if (fBorderIcons & biMinimize) p.Style |= WS_MINIMIZEBOX;
    if (fBorderIcons & biMaximize) p.Style |= WS_MAXIMIZEBOX;
  }
  // The help button shows where the minimize and maximize pair does not.
  if ((fBorderIcons & biHelp) && (p.Style & WS_SYSMENU) && !(p.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
    p.ExStyle |= WS_EX_CONTEXTHELP;
  if (fFormStyle == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  if (fAlphaBlend) p.ExStyle |= WS_EX_LAYERED;
  // For a top-level window this is the owner, not a parent. A popup parent without a window yet
  // counts as none; its handle is not created just for this.
  p.WndParent = fPopupParent && fPopupParent->HandleAllocated() ? fPopupParent->Handle() : 0;
}

void TCustomForm::CreateWnd() {
  inherited::CreateWnd();
  // The modelled frame goes into the window record, so client points and hit tests follow it.
  Integer b = FrameWidth();
  // The top inset is the frame plus the caption plus the menu bar. A bsSizeable form at 96 dpi
  // with no menu height gets 8 at the sides and bottom and 8 + 23 = 31 at the top. GetClientRect,
  // ClientOrigin and UpdateMenuBand use the same sum, so a change here must be made there as well.
  SetWindowFrame(fHandle, Rect(b, b + CaptionHeight() + MenuBarHeight(this), b, b));
  if (fFormStyle == fsStayOnTop) SetWindowPos(fHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ApplyAlpha();
}

void TCustomForm::SetAlphaBlend(bool value) {
  if (fAlphaBlend == value) return;
  fAlphaBlend = value;
  // Without a window the flag alone is enough: CreateParams turns it into WS_EX_LAYERED and
  // CreateWnd applies the alpha value.
  if (!fHandle) return;
  Cardinal ex = static_cast<Cardinal>(GetWindowLong(fHandle, GWL_EXSTYLE));
  SetWindowLong(fHandle, GWL_EXSTYLE, value ? (ex | WS_EX_LAYERED) : (ex & ~WS_EX_LAYERED));
  if (value)
    ApplyAlpha();
  else
    GuiBackend().SetAlpha(fHandle, 255);
}

void TCustomForm::SetAlphaBlendValue(uint8_t value) {
  if (fAlphaBlendValue == value) return;
  fAlphaBlendValue = value;
  ApplyAlpha();
}

void TCustomForm::ApplyAlpha() {
  // Does nothing until there is both a window and blending, so the value may be set in any order
  // with the flag; CreateWnd calls this again once the window exists.
  if (fHandle && fAlphaBlend) SetLayeredWindowAttributes(fHandle, 0, fAlphaBlendValue, LWA_ALPHA);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (fBorderStyle == value) return;
  fBorderStyle = value;
  // The border style decides both the window styles from CreateParams and the frame insets from
  // CreateWnd, so a live window is rebuilt. SetFormStyle gets by with moving the window in the
  // z-order.
  if (fHandle) RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  if (fFormStyle == value) return;
  fFormStyle = value;
  if (fHandle)
    SetWindowPos(fHandle, value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetPopupParent(TCustomForm* value) {
  if (fPopupParent == value) return;
  // The two ends of the link change together: fPopupParent here and fPopupChildren on the other
  // form. BeforeDestruction relies on this to leave no pointer to a destroyed form on either side.
  if (fPopupParent) std::erase(fPopupParent->fPopupChildren, this);
  fPopupParent = value;
  if (value) {
    value->fPopupChildren.push_back(this);
    // Setting a parent lifts the mode from pmNone to pmExplicit; clearing the parent later does
    // not lower it again.
    if (fPopupMode == pmNone) fPopupMode = pmExplicit;
  }
  // On a top-level window GWL_HWNDPARENT changes the owner, so the existing window follows without
  // being recreated.
  if (fHandle) SetWindowLong(fHandle, GWL_HWNDPARENT, value && value->HandleAllocated() ? value->fHandle : 0);
}

Integer TCustomForm::PixelsPerInch() const { return GuiBackend().ScreenPixelsPerInch(); }

// Heights are given for 96 dpi and scaled, with the lower caption for the two tool window styles.
Integer TCustomForm::CaptionHeight() const {
  switch (fBorderStyle) {
    case bsNone:
      return 0;
    case bsToolWindow:
    case bsSizeToolWin:
      return Scale(17, PixelsPerInch());
    default:
      return Scale(23, PixelsPerInch());
  }
}

Integer TCustomForm::FrameWidth() const {
  switch (fBorderStyle) {
    case bsNone:
      return 0;
    case bsSizeable:
    case bsSizeToolWin:
      return Scale(8, PixelsPerInch());
    default:
      return Scale(3, PixelsPerInch());
  }
}

TRect TCustomForm::GetClientRect() {
  Integer b = FrameWidth();
  // The client area is what the frame insets leave over. A 320 by 240 bsSizeable form at 96 dpi
  // without a menu bar has 320 - 16 = 304 by 240 - 16 - 23 = 201. The clamp to 0 covers a form
  // smaller than its own frame.
  return Rect(0, 0, std::max(0, fWidth - 2 * b), std::max(0, fHeight - 2 * b - CaptionHeight() - MenuBarHeight(this)));
}

TPoint TCustomForm::ClientOrigin() {
  TRect r = BoundsRect();
  // The window's real rectangle replaces the stored bounds when there is a window. The sum below
  // is made in 64 bits before it is added, so large coordinates do not wrap.
  if (fHandle) GetWindowRect(fHandle, &r);
  return TPoint{SatAdd(r.Left, FrameWidth()),
                SatAdd(r.Top, Int64{FrameWidth()} + CaptionHeight() + MenuBarHeight(this))};
}

TMonitor* TCustomForm::Monitor() {
  if (!gScreen) return nullptr;
  return fHandle ? gScreen->MonitorFromWindow(fHandle) : gScreen->MonitorFromRect(BoundsRect());
}

void TCustomForm::ApplyPosition() {
  if (!gScreen) return;
  // Centers the form at its present size. In an area 1920 wide, a 320 wide form is offset by (1920
  // - 320) / 2 = 800. A form larger than the area gets a negative offset, which the work area step
  // at the end corrects. The difference is taken in 64 bits so that extreme sizes do not overflow.
  auto centerIn = [&](const TRect& area) {
    SetBounds(SatAdd(area.Left, (Int64{area.Width()} - fWidth) / 2),
              SatAdd(area.Top, (Int64{area.Height()} - fHeight) / 2), fWidth, fHeight);
  };
  switch (fPosition) {
    case poScreenCenter: {
      // The monitor of the active form (the one the user works on), else the primary.
      TCustomForm* ref = gScreen->ActiveForm();
      TMonitor* m = ref && ref != this && ref->Visible() ? ref->Monitor() : gScreen->PrimaryMonitor();
      if (m) centerIn(m->BoundsRect());
      break;
    }
    case poDesktopCenter: {
      TRect all;
      for (Integer i = 0; i < gScreen->MonitorCount(); ++i) all = UnionRect(all, gScreen->Monitors(i)->BoundsRect());
      centerIn(all);
      break;
    }
    case poMainFormCenter:
    case poOwnerFormCenter: {
      // An owner that is not a form, or no owner at all, leaves this null, and the main form is
      // tried next. If that is missing too, or is this form itself, the primary monitor is used.
      TCustomForm* ref = fPosition == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
      if (!ref && gApplication) ref = gApplication->MainForm();
      if (ref && ref != this)
        centerIn(ref->BoundsRect());
      else if (TMonitor* m = gScreen->PrimaryMonitor())
        centerIn(m->BoundsRect());
      break;
    }
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly:
    case poDesigned:
      break;
  }
  // Keep the caption on the work area of its monitor.
  if (fPosition != poDesigned) {
    if (TMonitor* m = Monitor()) {
      TRect wa = m->WorkareaRect();
      // The outer max makes the left and top edges win when the form does not fit. With a work
      // area from 0 to 1920 and a 2000 wide form centered at -40, the min gives -80 and the max
      // gives 0, so the form hangs over on the right and keeps its title reachable.
      Integer l = std::max(wa.Left, std::min(fLeft, SatSub(wa.Right, fWidth)));
      Integer t = std::max(wa.Top, std::min(fTop, SatSub(wa.Bottom, fHeight)));
      if (l != fLeft || t != fTop) SetBounds(l, t, fWidth, fHeight);
    }
  }
}

namespace {
Integer ShowCommandOf(TWindowState state) {
  return state == wsMaximized ? SW_SHOWMAXIMIZED : state == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
}
}  // namespace

void TCustomForm::SetWindowState(TWindowState value) {
  if (value == fWindowState) return;
  fWindowState = value;
  // A form not on screen only records the state; CMVisibleChangedForm passes it to ShowWindow when
  // the form is shown. The handle is tested again after ShowWindow because the messages it sends
  // run handlers that may destroy the window.
  if (!fVisible || !fHandle || !IsWindowVisible(fHandle)) return;
  ShowWindow(fHandle, ShowCommandOf(value));
  // A state the platform refused (a minimize with no window manager to carry it out): the
  // form tells what its window is.
  if (fHandle) fWindowState = IsIconic(fHandle) ? wsMinimized : IsZoomed(fHandle) ? wsMaximized : wsNormal;
}

// A shown window's size tells its state: the title's buttons, the window manager's own.
void TCustomForm::WMSize(TMessage& msg) {
  // Size messages of a hidden window are ignored here, since they would overwrite a state
  // requested for the next show.
  if (fHandle && IsWindowVisible(fHandle))
    fWindowState = msg.WParam == SIZE_MAXIMIZED   ? wsMaximized
                   : msg.WParam == SIZE_MINIMIZED ? wsMinimized
                                                  : wsNormal;
  VCL_INHERITED(msg);
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::CMVisibleChangedForm(TMessage& msg) {
  if (fVisible) {
    fFormState |= fsShowing;
    {
      TScopeExit shown([&] { fFormState &= ~fsShowing; });
      // The order matters: the form is placed, then it and its visible children get windows, then
      // OnShow runs, and only then does the window appear. OnShow can thus use the handles and
      // change the form before it is seen. If it throws, the guard drops fsShowing and fsVisible
      // is never set. Placement runs at each show, so a centered form is centered again.
      ApplyPosition();
      HandleNeeded();
      CreateShowingHandles(this);
      DoShow();
      ShowWindow(fHandle, ShowCommandOf(fWindowState));
      SetActiveWindow(fHandle);
    }
    fFormState |= fsVisible;
  } else {
    fFormState &= ~fsVisible;
    if (fHandle) {
      // Read before OnHide and ShowWindow, since either may move the activation and the answer
      // would be lost.
      bool wasActive = GetActiveWindow() == fHandle;
      DoHide();
      ShowWindow(fHandle, SW_HIDE);
      if (wasActive) {
        // The next visible form of the screen's order takes the activation.
        HWND next = 0;
        // SetActive keeps the last activated form at the front of fForms, so the first match is
        // the one used most recently. Disabled windows are passed over: during a modal show they
        // are the ones the dialog has blocked.
        if (gScreen)
          for (TCustomForm* f : gScreen->fForms)
            if (f != this && f->Visible() && f->HandleAllocated() && IsWindowEnabled(f->fHandle)) {
              next = f->fHandle;
              break;
            }
        SetActiveWindow(next);
      }
    }
  }
  TControl::CMVisibleChanged(msg);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Close() {
  // A modal form is not closed here. The result is only noted, and the modal loop finds it in
  // CheckModalResult, which then asks CloseQuery and OnClose. Running them here as well would ask
  // the user twice.
  if (fFormState & fsModal) {
    fModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // Hiding is the default; an OnClose handler that sets caNone leaves the form as it is.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else if (action == caFree)
    Release();
}

void TCustomForm::Release() {
  // Always through the queue: the caller may be one of the form's own handlers.
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage&) { FreeObj(this); }

void TCustomForm::CloseModal() {
  try {
    // The action starts as caNone, so a refused CloseQuery and an OnClose that answers caNone end
    // the same way: the result goes back to mrNone and the modal loop carries on. An exception
    // from either handler also keeps the form open. For caFree the release is only posted, because
    // ShowModalHere still uses the form after this call.
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    if (action == caNone)
      fModalResult = mrNone;
    else if (action == caFree)
      Release();
  } catch (...) {
    fModalResult = mrNone;
    if (gApplication) gApplication->HandleException(this);
  }
}

void TCustomForm::CheckModalResult() {
  // fModalAccepted makes sure that an accepted result is not put to CloseQuery and OnClose a
  // second time.
  if (!(fFormState & fsModal) || fModalAccepted || fModalResult == mrNone) return;
  CloseModal();
  fModalAccepted = fModalResult != mrNone;
}

TModalResult TCustomForm::ShowModal() {
  if (IsGuiThread()) return ShowModalHere();
  // The whole show (the window included) is the main thread's; its exception comes back here.
  TModalResult result = mrNone;
  // Synchronize returns after the call has run, so capturing the local result by reference is
  // valid.
  TThread::Synchronize(nullptr, [&] { result = ShowModalHere(); });
  return result;
}

TModalResult TCustomForm::ShowModalHere() {
  // Checked before anything is changed, so a refused call has nothing to undo.
  if (fVisible || !fEnabled || (fFormState & fsModal) || fFormStyle == fsMDIChild)
    throw EInvalidOperation(u"Cannot make a visible window modal");
  ReleaseCapture();
  // Saved before windows are disabled and the form is shown, as both can move the activation and
  // the focus.
  TFocusState focusState = SaveFocusState();
  // One guard a step, declared in the reverse of the order they end in: the modal end last.
  if (gApplication) gApplication->ModalStarted();
  TScopeExit finished([&] {
    if (gApplication) gApplication->ModalFinished();
  });
  // The window it came from takes the top and the keyboard back: its owner, else the window
  // that was active.
  TScopeExit giveBack([&] {
    HWND back = fHandle ? GetWindow(fHandle, GW_OWNER) : HWND(0);
    if (!back || !IsWindowVisible(back)) back = focusState.Active;
    if (back && back != fHandle && IsWindowVisible(back)) {
      if (back != GetActiveWindow()) SetActiveWindow(back);
      GuiBackend().Activate(back);
    }
  });
  TScopeExit refocus([&] { RestoreFocusState(focusState); });
  // At the end of the show the guards run from the bottom up: fsModal is cleared, the other
  // windows are enabled, the form is hidden, the focus is restored, the owner is activated, and
  // ModalFinished comes last. Enabling must come before hiding and refocusing, because
  // CMVisibleChangedForm and RestoreFocusState both pass over disabled windows. The same happens
  // when an exception leaves the loop.
  TScopeExit hide([&] {
    if (fVisible) Hide();
  });
  // No window has to be excluded: the form is still hidden, and DisableOne touches visible windows
  // only. The call must therefore stay ahead of Show.
  TTaskWindowList disabled = DisableTaskWindows(0);
  TScopeExit enable([&] { EnableTaskWindows(disabled); });
  fFormState |= fsModal;
  TScopeExit notModal([&] { fFormState &= ~fsModal; });
  Show();
  SendMessage(fHandle, CM_ACTIVATE, 0, 0);
  // Reset after Show, so a result that OnShow set does not end the loop.
  fModalResult = mrNone;
  fModalAccepted = false;
  // The hook runs when the form is on screen and its result is cleared, but before the first wait.
  // A result it sets is picked up by the first CheckModalResult.
  if (ModalDriver()) ModalDriver()(this);
  bool headless = GuiBackend().Name() == u"headless";
  for (;;) {
    // The end of the application or the loss of the display cancels without asking CloseQuery or
    // OnClose, since a refusal could not be honored.
    if ((gApplication && gApplication->Terminated()) || GuiBackend().Lost()) {
      fModalResult = mrCancel;
      break;
    }
    CheckModalResult();
    if (fModalAccepted) break;
    MSG peek;
    // With no display, an empty queue and no timers, the wait below might never end, so the loop
    // fails with the form's name instead. PM_NOREMOVE leaves a message found here in the queue for
    // the pump. The guards above undo the modal state as the exception passes.
    if (headless && !PeekMessage(&peek, 0, 0, 0, PM_NOREMOVE) && !ThreadHasTimers())
      throw EInvalidOperation(u"Modal form '" + Name() + u"' waits for input that nothing will give");
    if (gApplication) {
      gApplication->HandleMessage();
    } else if (PeekMessage(&peek, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&peek);
      DispatchMessage(&peek);
    } else {
      WaitMessage();
    }
  }
  fModalAccepted = false;
  // Copied before CM_DEACTIVATE, whose OnDeactivate handler could change fModalResult.
  const TModalResult result = fModalResult;
  SendMessage(fHandle, CM_DEACTIVATE, 0, 0);
  return result;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (fActiveControl == control) return;
  // While the form is being loaded the checks are skipped, because the control may not be able to
  // take the focus yet.
  if (control && (control == this || GetParentForm(control) != this || !control->CanFocus()) &&
      !(ComponentState() & csLoading))
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  fActiveControl = control;
  // An inactive form only remembers the control; WMActivate gives it the focus when the form is
  // activated.
  if (!fActive || (ComponentState() & csLoading)) return;
  if (control && control->HandleAllocated())
    control->SetFocus();
  else if (!control && fHandle)
    ::SetFocus(fHandle);  // none: the form's window holds the focus
}

void TCustomForm::DefocusControl(TWinControl* control) {
  // Nothing to do unless the form's active control is this control or lies inside it. If the
  // window focus has already moved elsewhere in the form, the pointer is just cleared; otherwise
  // SetActiveControl(nullptr) moves the focus to the form's own window.
  if (!control->ContainsControl(fActiveControl)) return;
  // A control left for another one (hidden while it loses the focus) no longer holds the
  // window focus: the form follows the control taking it, not its own window.
  const HWND focus = GetFocus();
  const bool holds = control->HandleAllocated() && (focus == control->Handle() || IsChild(control->Handle(), focus));
  if (!holds && focus && fHandle && (focus == fHandle || IsChild(fHandle, focus))) {
    fActiveControl = nullptr;
    return;
  }
  SetActiveControl(nullptr);
}

void TCustomForm::SetFocus() {
  if (fActive) return;
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  TWinControl* target = fActiveControl && fActiveControl->CanFocus() ? fActiveControl : this;
  ::SetFocus(target->Handle());
}

void TCustomForm::FocusControl(TWinControl* control) {
  TValueRollback active(fActive, true);
  control->SetFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // CM_EXIT and CM_ENTER run user handlers that may move the focus themselves. Each move raises
  // the counter, so after each handler a difference from this copy shows that a newer move has
  // taken over, and this one stops and leaves the newer state alone.
  Integer count = ++gFocusCount;
  TWinControl* oldFocused = fFocusedControl;
  TWinControl* oldActive = fActiveControl;
  // The form's own focus is stored as no active control.
  fActiveControl = control != this ? control : nullptr;
  if (gScreen) gScreen->SetActive(this, control);
  // The control is already taking the focus further up the call stack, and that outer call
  // finishes the move.
  if (control->ControlState() & csFocusing) return false;
  control->SetControlState(control->ControlState() | csFocusing);
  TScopeExit clear([&] { control->SetControlState(control->ControlState() & ~csFocusing); });
  if (!fFocusedControl) fFocusedControl = this;
  if (fFocusedControl == control) return true;
  try {
    // Leaves containers from the inside out until one holds the new control. Going from an edit in
    // panel A to an edit in panel B, the first edit and then A get CM_EXIT and the climb stops at
    // the form; the loop further down then sends CM_ENTER to B and to the second edit.
    while (fFocusedControl && !fFocusedControl->ContainsControl(control)) {
      TWinControl* leaving = fFocusedControl;
      // Moved up before CM_EXIT is sent, so a handler that changes the focus starts from the
      // parent and does not leave this control again.
      fFocusedControl = leaving->Parent();
      leaving->Perform(CM_EXIT, 0, 0);
      if (count != gFocusCount) return false;
    }
  } catch (...) {
    // Kept: OnExit refused the move, and only then does the focus go back where it was (the
    // early returns above keep the new state, which a guard would undo).
    fFocusedControl = oldFocused;
    fActiveControl = oldActive;
    if (gScreen) gScreen->SetActive(this, oldFocused);
    // The guard would clear this flag only on unwinding, after the focus messages sent by the next
    // line, so it is cleared by hand first.
    control->SetControlState(control->ControlState() & ~csFocusing);
    if (oldFocused && oldFocused->HandleAllocated()) ::SetFocus(oldFocused->Handle());
    throw;
  }
  // Goes down one level at a time. The inner search climbs from the target to the child directly
  // below fFocusedControl, which works because the loop above stopped at a container of the
  // target.
  while (fFocusedControl != control) {
    TWinControl* t = control;
    while (t->Parent() != fFocusedControl) t = t->Parent();
    fFocusedControl = t;
    t->Perform(CM_ENTER, 0, 0);
    if (count != gFocusCount) return false;
  }
  // Sent once the whole chain of exits and enters is complete; a move that was overtaken returns
  // earlier and sends nothing.
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  return true;
}

void FormControlGone(TControl* control) {
  auto* w = dynamic_cast<TWinControl*>(control);
  if (!w) return;
  if (gScreen) {
    // This is the hook InitializeForms installs for a control that goes away. Each pointer to the
    // control, or to something inside it, is dropped so that the screen and the form do not follow
    // it later.
    if (gScreen->fActiveControl && w->ContainsControl(gScreen->fActiveControl)) gScreen->fActiveControl = nullptr;
    if (gScreen->fFocusedForm == w) gScreen->fFocusedForm = nullptr;
  }
  auto* form = dynamic_cast<TCustomForm*>(TopWinControl(control));
  if (!form || form == control) return;
  if (form->fActiveControl && w->ContainsControl(form->fActiveControl)) form->fActiveControl = nullptr;
  // Set to the parent and not to null, so the next focus change still sends CM_EXIT to the
  // containers that remain entered.
  if (form->fFocusedControl && w->ContainsControl(form->fFocusedControl)) form->fFocusedControl = w->Parent();
}

bool TCustomForm::IsShortCut(TMessage& msg) {
  bool handled = false;
  // The form's handler comes first, then the menu, then the action lists the form owns; the first
  // to take the key ends the search.
  if (OnShortCut) OnShortCut(msg, handled);
  if (handled) return true;
  if (fMenu && fMenu->IsShortCut(msg)) return true;
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i)); list && list->IsShortCut(msg)) return true;
  return false;
}

namespace {
// Offers an action to the visible controls below `container` until one takes it.
bool OfferToClients(TWinControl* container, TBasicAction* action, bool execute) {
  if (!container->Visible()) return false;
  for (Integer i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (!c->Visible()) continue;
    // The control is asked before its own children, and the first to accept ends the search. A
    // hidden control is skipped with everything inside it.
    if (execute ? c->ExecuteAction(action) : c->UpdateAction(action)) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && OfferToClients(w, action, execute)) return true;
  }
  return false;
}

void InitiateClients(TWinControl* container) {
  for (Integer i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (!c->Visible()) continue;
    c->InitiateAction();
    if (auto* w = dynamic_cast<TWinControl*>(c)) InitiateClients(w);
  }
}
}  // namespace

// The active control, the form, then its visible controls.
void TCustomForm::OfferAction(TMessage& msg, bool execute) {
  auto* action = reinterpret_cast<TBasicAction*>(msg.LParam);
  if (!Visible() || !action) return;
  auto offer = [&](TControl* c) { return c && (execute ? c->ExecuteAction(action) : c->UpdateAction(action)); };
  // A result of 1 is how TApplication::DispatchAction learns that the action was taken and the
  // main form need not be tried.
  if (offer(fActiveControl) || offer(this) || OfferToClients(this, action, execute)) msg.Result = 1;
}

void TCustomForm::CMActionExecute(TMessage& msg) { OfferAction(msg, true); }
void TCustomForm::CMActionUpdate(TMessage& msg) { OfferAction(msg, false); }

void TCustomForm::SetMenu(TMainMenu* value) {
  if (value == fMenu) return;
  // The free notification is what brings the menu's destruction to Notification, which clears
  // fMenu. It has to move along with the pointer, or fMenu could outlive the menu.
  if (fMenu) fMenu->RemoveFreeNotification(this);
  fMenu = value;
  if (value) value->FreeNotification(this);
  UpdateMenuBand();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Runs for insertions and removals alike, and tells UpdateActions that its cached action lists
  // may be out of date or hold a pointer to a list being removed.
  if (component->Owner() == this) fActionListsStale = true;
  if (operation == opRemove && component == static_cast<TComponent*>(fMenu)) {
    fMenu = nullptr;
    UpdateMenuBand();
  }
}

// The bar's band comes and goes with the menu: the frame follows, so the client area does.
void TCustomForm::UpdateMenuBand() {
  // Without a window there is nothing to adjust, as CreateWnd computes the same frame; during
  // destruction the frame no longer matters.
  if (!fHandle || (ComponentState() & csDestroying)) return;
  Integer b = FrameWidth();
  SetWindowFrame(fHandle, Rect(b, b + CaptionHeight() + MenuBarHeight(this), b, b));
  RedrawWindow(fHandle, nullptr, 0, RDW_INVALIDATE | RDW_FRAME);
}

void TCustomForm::WMNCHitTest(TMessage& msg) {
  VCL_INHERITED(msg);
  TPoint pt = PointFromLParam(msg.LParam);
  // The menu bar lies in the band above the client area that the inherited test reports as
  // caption. Only points over an item become HTMENU, which WMNCLButtonDown then handles; the empty
  // part of the bar still acts as caption.
  if (fMenu && msg.Result == HTCAPTION && MenuBarItemAt(this, pt) >= 0) msg.Result = HTMENU;
}

void TCustomForm::WMNCLButtonDown(TMessage& msg) {
  if (msg.WParam == static_cast<WPARAM>(HTMENU)) {
    MenuBarMouseDown(this, PointFromLParam(msg.LParam));
    return;
  }
  VCL_INHERITED(msg);
}

void TCustomForm::WMNCPaint(TMessage& msg) {
  VCL_INHERITED(msg);
  if (!fMenu || !fHandle) return;
  HDC dc = GetWindowDC(fHandle);
  PaintMenuBar(this, dc);
  ReleaseDC(fHandle, dc);
}

void TCustomForm::UpdateActions() {
  if (!Visible()) return;
  InitiateAction();
  if (fMenu)
    for (Integer i = 0; i < fMenu->Items()->Count(); ++i)
      if (fMenu->Items()->Items(i)->Visible()) fMenu->Items()->Items(i)->InitiateAction();
  InitiateClients(this);
  // The form's action lists, found again only after its components changed: a form may own
  // thousands of components, and this runs on every idle.
  if (fActionListsStale) {
    fActionLists.clear();
    for (Integer i = 0; i < ComponentCount(); ++i)
      if (auto* list = dynamic_cast<TCustomActionList*>(Components(i))) fActionLists.push_back(list);
    fActionListsStale = false;
  }
  // An Update handler may add or free components, which would leave dangling pointers in
  // fActionLists. Notification raises the stale flag in that case, the loop stops before taking
  // another list, and the next idle pass rebuilds the cache.
  for (size_t i = 0; i < fActionLists.size() && !fActionListsStale; ++i) {
    TCustomActionList* list = fActionLists[i];
    for (Integer k = 0; k < list->Count(); ++k)
      if (list->Actions(k)->Clients().empty()) list->Actions(k)->Update();  // linked ones updated above
  }
}

void TCustomForm::CancelModeFrom(TControl* sender) {
  if (fActiveControl && fActiveControl != sender) fActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

void TCustomForm::CMDialogKey(TMessage& msg) {
  // The high bit of GetKeyState means the key is down. Combinations with Alt are left to the
  // inherited handler, as is Ctrl+Tab.
  if (!(GetKeyState(VK_MENU) & 0x8000)) {
    switch (msg.WParam) {
      case VK_TAB:
        if (!(GetKeyState(VK_CONTROL) & 0x8000)) {
          SelectNext(fActiveControl, !(GetKeyState(VK_SHIFT) & 0x8000), true);
          msg.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // Arrow keys move among the children of the active control's parent, with right and down
        // going forward. Unlike other keys they do not go on to the inherited handler, even with
        // no active control; the result then stays unset.
        if (fActiveControl && fActiveControl->Parent()) {
          fActiveControl->Parent()->SelectNext(fActiveControl, msg.WParam == VK_RIGHT || msg.WParam == VK_DOWN,
                                               false);
          msg.Result = 1;
        }
        return;
      default:
        break;
    }
  }
  VCL_INHERITED(msg);
}

void TCustomForm::CMActivate(TMessage&) {
  fActive = true;
  fFormState |= fsActivated;
  if (OnActivate) OnActivate(this);
}

void TCustomForm::CMDeactivate(TMessage&) {
  fActive = false;
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::WMActivate(TMessage& msg) {
  if ((msg.WParam & 0xFFFF) != WA_INACTIVE) {
    // The screen is told first, so Screen()->ActiveForm() is already this form when CM_ACTIVATE
    // runs OnActivate.
    if (gScreen) gScreen->SetActive(this, fActiveControl);
    if (!fActive) Perform(CM_ACTIVATE, 0, 0);
    // The focus goes to the active control, else to the first in tab order, else the form.
    TWinControl* target = fActiveControl && fActiveControl->CanFocus() ? fActiveControl : nullptr;
    if (!target) target = FindNextControl(nullptr, true, true, false);
    HWND h = target ? target->Handle() : fHandle;
    if (GetFocus() != h) ::SetFocus(h);
  } else {
    // The keyboard gone elsewhere (another program, another window) closes an open menu,
    // choosing nothing.
    CloseActivePopupMenu();
    if (fActive) Perform(CM_DEACTIVATE, 0, 0);
  }
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& msg) {
  // The low four bits of a system command are used by the system itself and have to be masked off
  // before comparing.
  if ((msg.WParam & 0xFFF0) == SC_CLOSE) {
    // A greyed system-menu close does nothing.
    if (fBorderStyle != bsNone && (fBorderIcons & biSystemMenu)) Close();
    return;
  }
  // The keyboard's way into the bar: Alt or F10 alone (0), or Alt with an accelerator.
  if ((msg.WParam & 0xFFF0) == SC_KEYMENU && fMenu) {
    Char ch = static_cast<Char>(msg.LParam);
    // An accelerator the bar does not have falls through to the inherited handler.
    if (ch == 0 || MenuBarHasHotkey(this, ch)) {
      MenuBarKey(this, ch);
      return;
    }
  }
  VCL_INHERITED(msg);
}

// Children pass WM_SETCURSOR up (DefWindowProc), so the form answers for all its controls:
// the screen's cursor when set, else the first set one from the control under the pointer up.
void TCustomForm::WMSetCursor(TMessage& msg) {
  // The low word of LParam is the hit test code; frame and caption keep their standard cursors.
  if (static_cast<int16_t>(msg.LParam & 0xFFFF) != HTCLIENT) return VCL_INHERITED(msg);
  TCursor cursor = gScreen ? gScreen->Cursor() : crDefault;
  if (cursor == crDefault) {
    TControl* c = FindControl(static_cast<HWND>(msg.WParam));
    // The message names only a window. A control without a window of its own has to be looked up
    // by position inside it.
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      TPoint pt;
      GetCursorPos(&pt);
      if (TControl* g = w->ControlAtPos(w->ScreenToClient(pt), false)) c = g;
    }
    // Climbs until some control sets a cursor; if none does, crDefault is what gets shown.
    for (; c && cursor == crDefault; c = c->Parent()) cursor = c->Cursor();
  }
  GuiBackend().SetCursor(fHandle, cursor);
  msg.Result = 1;
}

// A user's sizing drag keeps within the form's constraints (0: no limit).
void TCustomForm::WMGetMinMaxInfo(TMessage& msg) {
  VCL_INHERITED(msg);
  auto* info = reinterpret_cast<MINMAXINFO*>(msg.LParam);
  if (!info) return;
  const TSizeConstraints* c = Constraints();
  // A constraint can only tighten the limits already in the structure: a minimum of 200 against a
  // tracking minimum of 120 gives 200, while one of 100 leaves 120. The test for zero matters most
  // for the maximums, where 0 would otherwise shrink the limit to nothing.
  if (c->MinWidth() > 0) info->ptMinTrackSize.X = std::max<Integer>(info->ptMinTrackSize.X, c->MinWidth());
  if (c->MinHeight() > 0) info->ptMinTrackSize.Y = std::max<Integer>(info->ptMinTrackSize.Y, c->MinHeight());
  if (c->MaxWidth() > 0) info->ptMaxTrackSize.X = std::min<Integer>(info->ptMaxTrackSize.X, c->MaxWidth());
  if (c->MaxHeight() > 0) info->ptMaxTrackSize.Y = std::min<Integer>(info->ptMaxTrackSize.Y, c->MaxHeight());
}

void TCustomForm::WMSetFocusForm(TMessage& msg) {
  // The form itself got the focus: pass it to the active control when it can take it.
  VCL_INHERITED(msg);
}

void TCustomForm::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_DIALOGKEY, TCustomForm::CMDialogKey),
                                          PM_MESSAGE(CM_ACTIONEXECUTE, TCustomForm::CMActionExecute),
                                          PM_MESSAGE(CM_ACTIONUPDATE, TCustomForm::CMActionUpdate),
                                          PM_MESSAGE(CM_ACTIVATE, TCustomForm::CMActivate),
                                          PM_MESSAGE(CM_DEACTIVATE, TCustomForm::CMDeactivate),
                                          PM_MESSAGE(CM_RELEASE, TCustomForm::CMRelease),
                                          PM_MESSAGE(CM_VISIBLECHANGED, TCustomForm::CMVisibleChangedForm),
                                          PM_MESSAGE(WM_CLOSE, TCustomForm::WMClose),
                                          PM_MESSAGE(WM_ACTIVATE, TCustomForm::WMActivate),
                                          PM_MESSAGE(WM_SYSCOMMAND, TCustomForm::WMSysCommand),
                                          PM_MESSAGE(WM_SIZE, TCustomForm::WMSize),
                                          PM_MESSAGE(WM_NCHITTEST, TCustomForm::WMNCHitTest),
                                          PM_MESSAGE(WM_NCLBUTTONDOWN, TCustomForm::WMNCLButtonDown),
                                          PM_MESSAGE(WM_NCPAINT, TCustomForm::WMNCPaint),
                                          PM_MESSAGE(WM_SETCURSOR, TCustomForm::WMSetCursor),
                                          PM_MESSAGE(WM_GETMINMAXINFO, TCustomForm::WMGetMinMaxInfo)});
}

namespace {
bool DisableOne(HWND wnd, LPARAM data) {
  auto* list = reinterpret_cast<std::pair<HWND, TTaskWindowList>*>(data);
  // Only windows that this call disables are recorded. With nested modal forms, the inner one thus
  // does not list windows the outer one blocked, and ending it does not enable them too early.
  if (wnd != list->first && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
    EnableWindow(wnd, false);
    list->second.push_back(wnd);
  }
  return true;
}
}  // namespace

TTaskWindowList DisableTaskWindows(HWND active) {
  std::pair<HWND, TTaskWindowList> list{active, {}};
  // The list lives on this stack frame and is passed by address, which is valid because
  // EnumThreadWindows makes its callbacks before it returns.
  EnumThreadWindows(TThread::CurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&list));
  return std::move(list.second);
}

void EnableTaskWindows(const TTaskWindowList& list) {
  // A window may have been destroyed while the modal form was open.
  for (HWND w : list)
    if (IsWindow(w)) EnableWindow(w, true);
}

TFocusState SaveFocusState() { return {GetActiveWindow(), GetFocus()}; }

void RestoreFocusState(const TFocusState& state) {
  // Activation goes first because a form's WMActivate moves the focus to its own active control;
  // the saved focus set afterwards then has the last word.
  if (IsWindow(state.Active)) SetActiveWindow(state.Active);
  if (IsWindow(state.Focus) && IsWindowEnabled(state.Focus) && IsWindowVisible(state.Focus)) ::SetFocus(state.Focus);
}

TCustomForm* GetParentForm(TControl* control, bool topForm) {
  if (!control) return nullptr;
  // Without topForm the nearest form wins, and a form counts as its own. With it, only the
  // outermost control is looked at, and the answer is null if that is not a form.
  if (!topForm) {
    for (TControl* c = control; c; c = c->Parent())
      if (auto* f = dynamic_cast<TCustomForm*>(c)) return f;
    return nullptr;
  }
  return dynamic_cast<TCustomForm*>(TopWinControl(control));
}

// --- TScreen ---

TScreen::TScreen(TComponent* owner) : TComponent(owner), fMessageFont(New<TFont>()), fMenuFont(New<TFont>()) {
  fMessageFont->SetName(u"Segoe UI");
  fMessageFont->SetSize(9);
  fMenuFont->SetName(u"Segoe UI");
  fMenuFont->SetSize(9);
}

TScreen::~TScreen() {
  for (TMonitor* m : fMonitors) FreeObj(m);
  FreeObj(fMessageFont);
  FreeObj(fMenuFont);
}

void TScreen::AddForm(TCustomForm* form) { fForms.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  std::erase(fForms, form);
  if (fFocusedForm == form) fFocusedForm = nullptr;
  if (fActiveForm == form) {
    fActiveForm = nullptr;
    fActiveControl = nullptr;
    if (OnActiveFormChange) OnActiveFormChange(this);
  }
}

void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  bool formChanged = fActiveForm != form;
  bool controlChanged = fActiveControl != control;
  // The fields and the list order are updated before either event fires, so handlers see the new
  // state. The front position given to a newly active form is what CMVisibleChangedForm relies on
  // to choose the next one.
  fActiveForm = form;
  fActiveControl = control;
  if (formChanged) {
    // The active form goes to the front of the list.
    std::erase(fForms, form);
    fForms.insert(fForms.begin(), form);
  }
  if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
  if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetCursor(TCursor value) {
  // The value travels in CM_CURSORCHANGED to the application's window, whose AppWndProc calls this
  // method again on the thread that owns that window.
  if (!IsGuiThread()) {
    // A GUI thread owns the cursor: the change is posted to the main one.
    if (gApplication) PostMessage(gApplication->Handle(), CM_CURSORCHANGED, static_cast<WPARAM>(value), 0);
    return;
  }
  fCursor = value;
  // Shown at once over the forms; crDefault lets each control's own cursor back at the next move.
  for (TCustomForm* f : fForms)
    if (f->HandleAllocated() && f->Visible()) GuiBackend().SetCursor(f->Handle(), value);
}

Integer TScreen::PixelsPerInch() { return GuiBackend().ScreenPixelsPerInch(); }

void TScreen::RefreshMonitors() {
  auto infos = GuiBackend().Monitors();
  // Monitor objects are reused by index, so a pointer handed out earlier stays valid and sees new
  // data as long as the number of monitors does not fall below it. Objects past the new count are
  // freed.
  while (fMonitors.size() > infos.size()) {
    FreeObj(fMonitors.back());
    fMonitors.pop_back();
  }
  while (fMonitors.size() < infos.size()) fMonitors.push_back(New<TMonitor>());
  for (size_t i = 0; i < infos.size(); ++i) {
    fMonitors[i]->fNum = static_cast<Integer>(i);
    fMonitors[i]->fInfo = infos[i];
  }
}

Integer TScreen::MonitorCount() {
  RefreshMonitors();
  return static_cast<Integer>(fMonitors.size());
}

TMonitor* TScreen::Monitors(Integer index) {
  RefreshMonitors();
  if (index < 0 || index >= static_cast<Integer>(fMonitors.size()))
    throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
  return fMonitors[index];
}

TMonitor* TScreen::PrimaryMonitor() {
  RefreshMonitors();
  for (TMonitor* m : fMonitors)
    if (m->Primary()) return m;
  return fMonitors.empty() ? nullptr : fMonitors.front();
}

TRect TScreen::WorkAreaRect() {
  TMonitor* m = PrimaryMonitor();
  return m ? m->WorkareaRect() : TRect{};
}
Integer TScreen::Width() {
  TMonitor* m = PrimaryMonitor();
  return m ? m->Width() : 0;
}
Integer TScreen::Height() {
  TMonitor* m = PrimaryMonitor();
  return m ? m->Height() : 0;
}

TMonitor* TScreen::MonitorFromPoint(const TPoint& pt) {
  RefreshMonitors();
  for (TMonitor* m : fMonitors)
    if (m->BoundsRect().Contains(pt)) return m;
  return PrimaryMonitor();
}

TMonitor* TScreen::MonitorFromRect(const TRect& rect) {
  RefreshMonitors();
  TMonitor* best = nullptr;
  Int64 bestArea = 0;
  for (TMonitor* m : fMonitors) {
    TRect r = IntersectRect(m->BoundsRect(), rect);
    Int64 area = static_cast<Int64>(r.Width()) * r.Height();
    // The largest overlap wins, and on a tie the earlier monitor. With two 1920 wide screens side
    // by side, a 320 by 240 form at 1800 covers 120 * 240 = 28800 on the first and 200 * 240 =
    // 48000 on the second, so the second is chosen. No overlap at all falls back to the primary.
    if (area > bestArea) best = m, bestArea = area;
  }
  return best ? best : PrimaryMonitor();
}

TMonitor* TScreen::MonitorFromWindow(HWND wnd) {
  TRect r;
  if (!GetWindowRect(wnd, &r)) return PrimaryMonitor();
  return MonitorFromRect(r);
}

// --- TApplication ---

namespace {
LRESULT AppWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only the application's window has this class.
  try {
    if (msg == CM_CURSORCHANGED && gScreen) {
      gScreen->SetCursor(static_cast<TCursor>(wParam));
      return 0;
    }
    if (msg == CM_APPKEYDOWN && gApplication) {
      TMessage m{msg, wParam, lParam, 0};
      return gApplication->IsShortCut(m) ? 1 : 0;
    }
  } catch (...) {
    // Exceptions stop here and do not travel through the window system's call into this procedure.
    if (gApplication) gApplication->HandleException(gApplication);
    return 0;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

bool AppShortCut(TMessage& msg) { return gApplication && gApplication->IsShortCut(msg); }
void AppException(TObject* sender) {
  if (gApplication) gApplication->HandleException(sender);
}
}  // namespace

TApplication::TApplication(TComponent* owner) : TComponent(owner) { fTitle = u"Pellam"; }
TApplication::~TApplication() = default;

void TApplication::BeforeDestruction() {
  // A window can be destroyed only by the thread that created it, so on another thread the handle
  // is merely forgotten.
  if (fHandle && IsWindow(fHandle) && IsMainThread()) DestroyWindow(fHandle);
  fHandle = 0;
  inherited::BeforeDestruction();
}

HWND TApplication::Handle() {
  if (!fHandle || !IsWindow(fHandle)) {
    // The class is registered once, on the first call. The window has no size and is not shown; it
    // serves as an address for messages and is made again if it has been destroyed.
    static bool registered = RegisterWindowClass(WNDCLASS{0, &AppWndProc, u"TApplication"});
    (void)registered;
    fHandle = 0;
    fHandle = CreateWindowEx(WS_EX_TOOLWINDOW, u"TApplication", fTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0,
                             0, 0, nullptr);
  }
  return fHandle;
}

HWND TApplication::ActiveFormHandle() {
  // The handler may override the answer; a zero from it falls through to the active window, then
  // to the form the screen remembers.
  if (OnGetActiveFormHandle)
    if (HWND h = OnGetActiveFormHandle()) return h;
  if (HWND active = GetActiveWindow(); active && active != fHandle) return active;
  if (gScreen && gScreen->ActiveForm() && gScreen->ActiveForm()->HandleAllocated())
    return gScreen->ActiveForm()->Handle();
  return 0;
}

void TApplication::SetTitle(const String& value) {
  fTitle = value;
  if (fHandle && IsWindow(fHandle)) SetWindowText(fHandle, value);
}

void TApplication::Terminate() {
  fTerminated = true;
  // The flag alone would not wake a loop sleeping in WaitMessage; the quit message does.
  PostQuitMessage(0);
}

bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message < WM_KEYDOWN || msg.message > WM_SYSCHAR + 3) return false;
  TWinControl* c = FindVCLWindow(msg.hwnd);
  if (!c || !c->HandleAllocated()) return false;
  // The control sees the key first, shifted by CN_BASE. A nonzero answer means it was taken, and
  // ProcessMessage then neither translates nor dispatches it, so a taken WM_KEYDOWN produces no
  // character message.
  if (SendMessage(c->Handle(), CN_BASE + msg.message, msg.wParam, msg.lParam)) return true;
  // Alt with a character the control left alone: the form's accelerators (CM_DIALOGCHAR) take
  // it before the window sees WM_SYSCHAR (Alt+Space stays the window menu's).
  if (msg.message == WM_SYSCHAR && msg.wParam != VK_SPACE)
    if (TCustomForm* form = GetParentForm(c); form && form->Perform(CM_DIALOGCHAR, msg.wParam, msg.lParam)) return true;
  return false;
}

namespace {
// A control's window that can no longer take input (disabled or hidden, itself or through a
// parent) acts on no key or click read from the queue: typed keys already went to the focus of
// their reading, so what still names such a window was posted to it (the character of a key it
// took before it was disabled, one code posted) or clicked on it before. Windows that never
// show (a menu session's key window) keep what is sent to them. False: the message is dropped.
bool WindowTakesQueuedInput(const MSG& msg) {
  const bool key = msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR;
  // The window that holds the mouse capture keeps its mouse messages even when disabled, so that
  // it can end a drag.
  const bool mouse = msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEHWHEEL && msg.hwnd != GetCapture();
  if ((!key && !mouse) || !IsWindow(msg.hwnd) || WindowTakesInput(msg.hwnd)) return true;
  return !FindControl(msg.hwnd) && !(GetWindowLong(msg.hwnd, GWL_STYLE) & WS_CHILD);
}
}  // namespace

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return false;
  // True means that a message was removed from the queue, whether dropped or handled. False is
  // kept for an empty queue, since HandleMessage goes idle on it and ProcessMessages stops.
  if (!WindowTakesQueuedInput(msg)) return true;
  if (msg.message == WM_QUIT) {
    fTerminated = true;
    return true;
  }
  try {
    bool handled = false;
    // The application's handler goes first, then the event components until one handles the
    // message, then the key routing. An exception from any of these is reported below and the loop
    // goes on.
    if (OnMessage) OnMessage(msg, handled);
    if (!handled) ForEachAppEvents([&](TApplicationEvents* e) {
        if (!handled && e->OnMessage) e->OnMessage(msg, handled);
      });
    if (!handled && !IsKeyMsg(msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  } catch (...) {
    HandleException(this);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::Idle(const MSG&) {
  // Any idle handler may set this to false to be called again without waiting for a message; the
  // same variable is passed from one handler to the next, so the last to write it decides.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
    ForEachAppEvents([&](TApplicationEvents* e) {
      if (e->OnIdle) e->OnIdle(this, done);
    });
    // The actions of the visible forms follow their state.
    if (gScreen)
      for (TCustomForm* f : std::vector<TCustomForm*>(gScreen->FormList())) f->UpdateActions();
  } catch (...) {
    HandleException(this);
  }
  // Runs the calls other threads have queued through Synchronize. If there were any, the method
  // returns without waiting, because they may have changed what the next pass has to do.
  if (IsMainThread() && CheckSynchronize()) return;
  if (done) WaitMessage();
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::HandleException(TObject* sender) {
  // This method owns the exception from here on and frees it on each path that follows.
  Exception* e = AcquireCurrentException();
  if (!e) return;
  // An exception raised while another is being handled is dropped, which prevents endless
  // recursion through a failing handler. For the same reason the block below swallows what its
  // handlers throw.
  if (fHandlingException) {
    FreeObj(e);
    return;
  }
  fHandlingException = true;
  try {
    bool byEvents = false;
    ForEachAppEvents([&](TApplicationEvents* ev) {
      // Event components are told in addition to OnException, but one that answers also suppresses
      // the default ShowException.
      if (ev->OnException) ev->OnException(sender, e), byEvents = true;
    });
    if (OnException)
      OnException(sender, e);
    else if (!byEvents)
      ShowException(e);
  } catch (...) {
  }
  fHandlingException = false;
  FreeObj(e);
}

void TApplication::ShowException(Exception* e) {
  // No message box yet: the exception is recorded (the tests read it) and beeped.
  ExceptionLog.push_back(e->Message());
  MessageBeep(MB_ICONHAND);
}

bool TApplication::HelpCommand(Word command, NativeInt data) {
  HelpLog.push_back(THelpRecord{command, data});
  bool callHelp = true, result = false;
  if (OnHelp) result = OnHelp(command, data, callHelp);
  ForEachAppEvents([&](TApplicationEvents* ev) {
    // The call stands left of the || so that each component is asked even when an earlier one
    // already returned true.
    if (ev->OnHelp) result = ev->OnHelp(command, data, callHelp) || result;
  });
  return result;
}

namespace {
// The application's handler, then each event component's, until one handles the action.
bool AskActionHandlers(const TActionEvent& own, TActionEvent TApplicationEvents::*event, TBasicAction* action) {
  bool handled = false;
  if (own) own(action, handled);
  ForEachAppEvents([&](TApplicationEvents* e) {
    if (!handled && e->*event) (e->*event)(action, handled);
  });
  return handled;
}
}  // namespace

bool TApplication::ExecuteAction(TBasicAction* action) {
  return AskActionHandlers(OnActionExecute, &TApplicationEvents::OnActionExecute, action);
}

bool TApplication::UpdateAction(TBasicAction* action) {
  return AskActionHandlers(OnActionUpdate, &TApplicationEvents::OnActionUpdate, action);
}

bool TApplication::DispatchAction(UINT msg, TBasicAction* action) {
  auto tryForm = [&](TCustomForm* f) { return f && f->Perform(msg, 0, reinterpret_cast<LPARAM>(action)) != 0; };
  TCustomForm* active = gScreen ? gScreen->ActiveForm() : nullptr;
  // The main form is tried only when it is not the active form, so no form is asked twice.
  return tryForm(active) || (fMainForm != active && tryForm(fMainForm));
}

bool TApplication::IsShortCut(TMessage& msg) {
  bool handled = false;
  if (OnShortCut) OnShortCut(msg, handled);
  ForEachAppEvents([&](TApplicationEvents* e) {
    if (!handled && e->OnShortCut) e->OnShortCut(msg, handled);
  });
  return handled;
}

void TApplication::ModalStarted() {
  // Modal forms can nest, and only the outermost one fires the events. A dialog that opens another
  // takes the level through 1, 2, 1, 0: begin fires at the first 1 and end at 0.
  if (++fModalLevel == 1) {
    if (OnModalBegin) OnModalBegin(this);
    ForEachAppEvents([&](TApplicationEvents* e) {
      if (e->OnModalBegin) e->OnModalBegin(this);
    });
  }
}

void TApplication::ModalFinished() {
  if (--fModalLevel == 0) {
    if (OnModalEnd) OnModalEnd(this);
    ForEachAppEvents([&](TApplicationEvents* e) {
      if (e->OnModalEnd) e->OnModalEnd(this);
    });
  }
}

// --- TApplicationEvents ---

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) { gAppEvents.push_back(this); }
void TApplicationEvents::BeforeDestruction() {
  // Done before the inherited teardown, so ForEachAppEvents cannot reach a component that is
  // partly destroyed.
  std::erase(gAppEvents, this);
  inherited::BeforeDestruction();
}
const std::vector<TApplicationEvents*>& TApplicationEvents::All() { return gAppEvents; }

// --- The unit ---

namespace {
const TClass* FormClasses() {
  // The null at the end is what stops the loop in FinalizeForms.
  static const TClass classes[] = {TCustomForm::StaticClass(), TForm::StaticClass(), TScreen::StaticClass(),
                                   TApplication::StaticClass(), TApplicationEvents::StaticClass(), nullptr};
  return classes;
}
}  // namespace

void InitializeForms() {
  TCustomForm::RegisterMessages();
  RegisterPublishedProperties(TCustomForm::StaticClass(), {});
  RegisterComponentClass<TForm>();
  // The message handlers are registered before any form can exist, and the hooks go in last
  // because they rely on the two globals made here.
  gScreen = New<TScreen>();
  gApplication = New<TApplication>();
  SetApplicationHooks(&AppShortCut, &AppException);
  SetControlGoneHook(&FormControlGone);
}

void FinalizeForms() {
  // The hooks are removed first, so the destruction below does not call back into the globals
  // being taken down.
  SetApplicationHooks(nullptr, nullptr);
  SetControlGoneHook(nullptr);
  // From the live list, one at a time: a form's destruction may free others (those it made).
  for (;;) {
    // Only forms without an owner are freed here, as owned ones go with their owners. The search
    // starts over after each one because its destruction changes the list.
    const std::vector<TCustomForm*>& forms = gScreen->FormList();
    const auto first = std::find_if(forms.begin(), forms.end(), [](TCustomForm* f) { return !f->Owner(); });
    if (first == forms.end()) break;
    TCustomForm* form = *first;
    FreeObj(form);
    // Only the pointer value is compared. Without this exit, a form that does not leave the list
    // would be found again forever.
    if (std::ranges::find(gScreen->FormList(), form) != gScreen->FormList().end()) break;  // it stays listed
  }
  // The application goes before the screen because forms it owns are destroyed with it, and their
  // BeforeDestruction still calls gScreen->RemoveForm.
  FreeObj(gApplication);
  gApplication = nullptr;
  FreeObj(gScreen);
  gScreen = nullptr;
  for (const TClass* c = FormClasses(); *c; ++c) {
    UnregisterMessageHandlers(*c);
    UnregisterPublishedProperties(*c);
    UnregisterComponentFactory(*c);
    UnRegisterClass(*c);
  }
}
