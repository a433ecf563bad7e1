/*
 * Shows modal dialogs and message boxes and puts the surrounding windows back afterwards. A dialog
 * request passes from NCLDialog::ShowModal, which settles the parent form, through
 * ShowOnMainThread, which prepares the form and its surroundings, to InternalShowModal. Nested
 * TryFinally blocks undo the steps in reverse order, also when something raises. The other helpers
 * find the active window, walk the parent chain to reveal and focus controls, and convert sizes
 * between 96 DPI and the screen's DPI.
 */
#include "controls/iNCLDialogs.h"

#include <algorithm>
#include <cmath>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iInteractiveACe.h"
#include "appservices/iPellamClientACe.h"
#include "appservices/iPmProfiler.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogKinds.h"
#include "controls/uPmWaitWin.h"
#include "runtime/iZOZFloats.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/Threads.h"
#include "sys/vcl/style/Themes.h"
#include "sys/system/ScopeExit.h"

// The control's own CanFocus is not enough: the outermost form must also be visible and enabled. A
// control without a parent form is refused.
bool TWinControlHelper::CanSetFocus(TWinControl* Self) {
  if (!Self->CanFocus()) return false;
  TCustomForm* form = GetParentForm(Self, true);
  return form && form->Visible() && form->Enabled();
}

void TWinControlHelper::SetFocusIfPossible(TWinControl* Self) {
  if (CanSetFocus(Self)) Self->SetFocus();
}

void TWinControlHelper::RevealAndFocus(TWinControl* Self) {
  if (RevealControl(Self)) SetFocusIfPossible(Self);
}

// Climbs the parent chain and succeeds only when it ends at an enabled form. A tab sheet first has
// its page control revealed and only then becomes the active page, so a failure further out leaves
// the page unchanged. Any other hidden control that supports it reveals itself before its parent
// is handled.
bool TWinControlHelper::RevealControl(TControl* C) {
  IPtr<INCLTabSheet> sheet;
  if (ObjSupports(C, sheet)) {
    IPtr<INCLPageControl> pages = sheet->GetPageControl();
    if (!pages || !RevealControl(pages->GetControl())) return false;
    return pages->PmSetActivePage(sheet.get());
  }
  IPtr<IPmRevealableControl> revealable;
  if (!C->Visible() && ObjSupports(C, revealable)) revealable->Reveal();
  if (C->Parent()) return RevealControl(C->Parent());
  return C->InheritsFrom(TCustomForm::StaticClass()) && C->Enabled();
}

// Visible must hold at each level, and a tab sheet must also be its page control's active page. An
// edit on the second page is thus reported as not visible while the first page is active, whatever
// its own Visible says.
bool TWinControlHelper::IsOnVisiblePage(TWinControl* Self) {
  if (!Self->Visible()) return false;
  TWinControl* parent = Self->Parent();
  if (parent && ObjSupports(Self, INCLTabSheet::IID)) {
    IPtr<INCLPageControl> pages;
    if (!ObjSupports(parent, pages)) return false;
    IPtr<INCLTabSheet> active = pages->GetActivePage();
    if (!active || active->GetControl() != Self) return false;
  }
  return parent ? IsOnVisiblePage(parent) : true;
}

// Builds the path from the outermost parent inwards. It starts as "TSiteForm" at a control owned
// by a site-form owner, and from there page controls and sheets add their names while other
// controls add nothing: a sheet tsA in pcMain gives "TSiteForm.pcMain.tsA". Without such a start
// the path stays empty, and a parent that lacks IPmWinControl breaks the chain.
String TWinControlHelper::TabbedParentPath(TWinControl* Self) {
  String path;
  IPtr<IPmWinControl> parent;
  if (ObjSupports(Self->Parent(), parent)) path = parent->TabbedParentPath();
  if (path.empty() && ObjSupports(Self->Owner(), IPmSiteFormOwner::IID)) path = u"TSiteForm";
  if (!path.empty() && (ObjSupports(Self, INCLPageControl::IID) || ObjSupports(Self, INCLTabSheet::IID)))
    path += u"." + Self->Name();
  return path;
}

// Searches depth first. Self does not count as its own content, and a null control is never found.
bool TWinControlHelper::ContainsControlDeep(TWinControl* Self, TControl* AControl) {
  if (!AControl) return false;
  for (Integer i = 0; i < Self->ControlCount(); ++i) {
    TControl* c = Self->Controls(i);
    if (c == AControl) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && ContainsControlDeep(w, AControl)) return true;
  }
  return false;
}

Integer TWinControlHelper::SetStyledScrollInfo(HWND AHandle, Integer ABar, const SCROLLINFO& AScrollInfo,
                                               bool ARedraw) {
  ShowScrollBar(AHandle, ABar, ARedraw);
  const Integer result = SetScrollInfo(AHandle, ABar, &AScrollInfo, ARedraw);
  TCustomStyleServices* style = TStyleManager::ActiveStyle();
  // A custom style draws the scroll bars itself, so the frame is asked to repaint with the new
  // values; the system style needs no such request.
  if (style->Enabled() && !style->IsSystemStyle()) SendMessage(AHandle, WM_NCPAINT, 0, 0);
  return result;
}

// csRecreating is set while the handle is destroyed, so that code reacting to it can tell a coming
// recreation from the final end. If the flag is already set, an outer caller owns it; clearing it
// here would end that caller's state too early.
void TWinControlHelper::DestroyHandleForRecreate(TWinControl* Self) {
  if (!Self->HandleAllocated() || (Self->ControlState() & csRecreating)) {
    Self->DestroyHandle();
    return;
  }
  Self->SetControlState(Self->ControlState() | csRecreating);
  TScopeExit atEnd([&] { Self->SetControlState(Self->ControlState() & ~csRecreating); });
  Self->DestroyHandle();
}

void TWinControlHelper::DoSelectNext(TWinControl* Self, TWinControl* ACurControl, bool AGoForward,
                                     bool ACheckTabStop) {
  Self->SelectNext(ACurControl, AGoForward, ACheckTabStop);
}

bool TWinControlHelper::CallDoKeyPress(TWinControl* Self, TMessage& AMessage) { return Self->DoKeyPress(AMessage); }

// --- The cover ---

PM_CLASS_IMPL(TBluringForm)

namespace {
// UnblurDialog recognises the cover by this name alone, so no other child control may use it.
const Char kBlurerName[] = u"_blurer";

// Runs AFinally after ABody, also when ABody raises (the exception then goes on).
template <class F, class G>
void TryFinally(F&& ABody, G&& AFinally) {
  TScopeExit atEnd([&] { AFinally(); });
  ABody();
}

// Kept from the first ShowModal that finds a profiler until FinalizeNCLDialogs. While none is
// found, each ShowModal asks again.
IPtr<IPmProfiler> gProfiler;

// Returns null for a switched-off log too, so callers need only one test.
TPmCustomLog* ModalLog() {
  TPmCustomLog* log = ModalWindowsLog();
  return log && log->GetActive() ? log : nullptr;
}
}  // namespace

void TBluringForm::Cover(TWinControl* AControl, TColor AColor, Integer ABlendValue) {
  SetName(kBlurerName);
  SetBorderStyle(bsNone);
  // The client rectangle leaves the parent's title bar and frame uncovered.
  SetBoundsRect(AControl->GetClientRect());
  SetColor(AColor);
  SetAlphaBlend(true);
  SetAlphaBlendValue(static_cast<uint8_t>(ABlendValue));
  SetParent(AControl);
  // Windows makes a hidden window visible when it gets WM_SETREDRAW with 1, so the cover appears
  // without a call to Show.
  SendMessage(Handle(), WM_SETREDRAW, 1, 0);
}

// Each ancestor is compared, because the active window may be any form around the control and not
// just the nearest.
bool TWinControlHelper::IsInActiveWindow(TWinControl* Self) {
  const HWND active = CFxShowWindows::ActiveWindowHandle();
  for (TWinControl* c = Self; c; c = c->Parent())
    if (c->Handle() == active) return true;
  return false;
}

// Does nothing unless the client extension is present and has the veil switched on. UnblurDialog
// then finds no cover and does nothing either, so callers can pair the two without asking.
void TWinControlHelper::BlurDialog(TWinControl* Self, IPmApplicationContext* AAppContext) {
  PM_ASSERT(AAppContext, u"BlurDialog");
  IPtr<IPmPellamClientACe> client;
  if (!AAppContext->SupportsExtension(IPmPellamClientACe::IID, client.out()) || !client ||
      !client->GetModalDialogVeil())
    return;
  auto* cover = New<TBluringForm>(nullptr);
  {
    // Until Cover has finished, the cover belongs to this function and is freed if a step raises.
    // After Dismiss it stays on the control until UnblurDialog frees it.
    TScopeExit undo([&] { FreeObj(cover); });
    // An alpha of 180 out of 255 makes the white about 71 per cent opaque, so the parent shows
    // through faintly.
    cover->Cover(Self, clWhite, 180);
    undo.Dismiss();
  }
}

void TWinControlHelper::UnblurDialog(TWinControl* Self) {
  for (Integer i = 0; i < Self->ControlCount(); ++i) {
    TControl* c = Self->Controls(i);
    if (auto* cover = dynamic_cast<TComponent*>(c); cover && cover->Name() == kBlurerName) {
      c->SetParent(nullptr);
      FreeObj(c);
      // One call takes off one cover, which matches one BlurDialog. Leaving at once also matters
      // because the removal has changed the list this loop walks.
      return;
    }
  }
}

// --- Window services ---

TCustomForm* CFxShowWindows::ActiveForm() {
  return dynamic_cast<TCustomForm*>(FindControl(ActiveFormHandle()));
}

// Tries three sources in turn: the application's own event, the thread's active window, and the
// application's last active popup. A window that is not visible is dropped and the next source is
// asked. The result is 0 when none fits, so callers need a fallback.
HWND CFxShowWindows::ActiveFormHandle() {
  static const Char kName[] = u"CFxShowWindows.ActiveFormHandle";
  TPmWindowsInfoLog* log = WindowsInfoLog();
  CFxLog::Log(log, llEnter, kName);
  HWND h = 0;
  if (Application()->OnGetActiveFormHandle) h = Application()->OnGetActiveFormHandle();
  if (!IsWindowVisible(h)) h = 0;
  CFxLog::LogFmt(log, llDebug, u"%s - event - %d", {String(u"ActiveFormHandle"), static_cast<NativeInt>(h)});
  if (!h) {
    h = GetActiveWindow();
    if (!IsWindowVisible(h)) h = 0;
    CFxLog::LogFmt(log, llDebug, u"%s - GetActiveWindow - %d", {String(u"ActiveFormHandle"), static_cast<NativeInt>(h)});
  }
  if (!h) {
    const HWND app = Application()->Handle();
    h = GetLastActivePopup(app);
    // GetLastActivePopup returns the window it was given when that has no popup, so getting the
    // application window back means that nothing was found.
    if (!IsWindowVisible(h) || h == app) h = 0;
    CFxLog::LogFmt(log, llDebug, u"%s - GetLastActivePopup - %d",
                   {String(u"ActiveFormHandle"), static_cast<NativeInt>(h)});
  }
  CFxLog::Log(log, llLeave, kName);
  return h;
}

// From a hidden active window the search goes down the Z order to the first visible one. The
// result is 0 when there is none.
HWND CFxShowWindows::ActiveWindowHandle() {
  HWND h = GetActiveWindow();
  while (h && !IsWindowVisible(h)) h = GetWindow(h, GW_HWNDNEXT);
  return h;
}

// Acts on the flag that NCLDialog::ShowModal sets for ParentFormWithoutPopup, so it affects only a
// window created after that.
void CFxShowWindows::CreateModalFormParamsWithoutPopupForm(TForm* AForm, TCreateParams& AParams) {
  IPtr<IPmShowWithoutPopupForm> f;
  if (ObjSupports(AForm, f) && f->GetShowWithoutPopupForm()) AParams.WndParent = GetDesktopWindow();
}

// The counterpart for ParentFormTopMost: with no form as owner, the topmost style is what keeps
// the dialog above other windows.
void CFxShowWindows::CreateModalFormTopMostForm(TForm* AForm, TCreateParams& AParams) {
  IPtr<IPmShowTopMostForm> f;
  if (ObjSupports(AForm, f) && f->GetShowTopMostForm()) {
    AParams.WndParent = GetDesktopWindow();
    AParams.ExStyle |= WS_EX_TOPMOST;
  }
}

void CFxShowWindows::CreatePopupFormParams(TForm* AForm, TCreateParams& AParams) {
  // WS_EX_APPWINDOW gives the form its own task-bar button, and the tool-window style, which would
  // keep it off the task bar, is cleared.
  AParams.ExStyle = (AParams.ExStyle | WS_EX_APPWINDOW) & ~WS_EX_TOOLWINDOW;
  AParams.WndParent = GetDesktopWindow();
}

void CFxShowWindows::CreateRuntimePopupFormParams(TForm* AForm, TCreateParams& AParams) {
  CreatePopupFormParams(AForm, AParams);
  // The window no longer hangs on the main form, so it also leaves that form's list of popup
  // children; otherwise the main form would go on treating it as one.
  if (TCustomForm* main = Application()->MainForm()) {
    auto& children = TFormHelper::GetPopupChildren(main);
    auto it = std::find(children.begin(), children.end(), AForm);
    if (it != children.end()) children.erase(it);
  }
}

// The window neither takes the activation when shown or clicked nor forces a task-bar button, so
// it does not disturb the window in use.
void CFxShowWindows::CreateTestingPopupFormParams(TForm* AForm, TCreateParams& AParams) {
  AParams.ExStyle = (AParams.ExStyle & ~WS_EX_APPWINDOW) | WS_EX_NOACTIVATE;
}

NativeInt CFxShowWindows::GetAppExtStyle() { return GetWindowLong(Application()->Handle(), GWL_EXSTYLE); }
void CFxShowWindows::SetAppExtStyle(NativeInt AExtStyle) {
  SetWindowLong(Application()->Handle(), GWL_EXSTYLE, AExtStyle);
}

void CFxShowWindows::HideAppOnTaskBar(HWND AHandle) {
  SetWindowLong(AHandle, GWL_EXSTYLE, GetWindowLong(AHandle, GWL_EXSTYLE) & ~NativeInt{WS_EX_APPWINDOW});
  // SWP_FRAMECHANGED makes Windows take up the changed style. The call also hides the window, so
  // whoever uses this must show it again.
  SetWindowPos(AHandle, 0, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_HIDEWINDOW);
}

void CFxShowWindows::ShowWindowOnTaskBar(HWND AHandle) {
  SetWindowLong(AHandle, GWL_EXSTYLE,
                (GetWindowLong(AHandle, GWL_EXSTYLE) | WS_EX_APPWINDOW) & ~NativeInt{WS_EX_TOOLWINDOW});
}

void CFxShowWindows::SetWindowText(HWND AHandle, const String& AText) { ::SetWindowText(AHandle, AText); }

// Picks an owner, asks whether a window may be shown, brings the application window to the right
// monitor and disables the task's other windows for the duration of the box. The inner clean-up
// restores the windows before the exception or the result goes on.
Integer CFxShowWindows::MessageBox(const String& Text, const String& Caption, Integer Flags, HWND APopupWnd,
                                   const std::map<Integer, String>& AButtonCaptions) {
  static const Char kName[] = u"CFxShowWindows.MessageBox";
  TPmWindowsInfoLog* log = WindowsInfoLog();
  CFxLog::Log(log, llEnter, kName);
  Integer result = 0;
  TryFinally(
      [&] {
        const HWND active = ActiveFormHandle();
        CFxLog::LogFmt(log, llDebug, u"ShowWindows.MessageBox: ActiveWindow - %d", {static_cast<NativeInt>(active)});
        const HWND app = Application()->Handle();
        HWND owner = app;
        // APopupWnd may be a marker instead of a real window. ParentFormTopMost becomes owner 0
        // here and so gets MB_TOPMOST below; ParentFormWithoutPopup passes through and becomes 0
        // only just before the call, without that flag. Otherwise a given window wins over the
        // active form, and that over the application window.
        if (APopupWnd == reinterpret_cast<HWND>(ParentFormTopMost))
          owner = 0;
        else if (APopupWnd)
          owner = APopupWnd;
        else if (active)
          owner = active;
        CFxLog::LogFmt(log, llDebug, u"ShowWindows.MessageBox: TaskActiveWindow - %d", {static_cast<NativeInt>(owner)});
        // Asked before any window is moved or disabled, so if it raises there is nothing to
        // restore.
        AsIntf<IPmInteractiveACe>(GetGlobalApplicationContext())->CheckCanShowWindow(Caption + u" " + Text, nullptr);
        // The box opens on the monitor of the active form: the application window goes there.
        constexpr UINT kMove = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
        TMonitor* activeMonitor = active ? Screen()->MonitorFromWindow(active) : nullptr;
        TMonitor* appMonitor = Screen()->MonitorFromWindow(app);
        bool moved = false;
        TRect appRect;
        if (activeMonitor && activeMonitor != appMonitor) {
          GetWindowRect(app, &appRect);
          const TRect r = activeMonitor->BoundsRect();
          // Moves the application window to the monitor's centre without resizing or activating
          // it. A monitor of 1920 by 1080 starting at 1920, 0 gives 2880, 540.
          SetWindowPos(app, 0, r.Left + r.Width() / 2, r.Top + r.Height() / 2, 0, 0, kMove);
          moved = true;
        }
        const TTaskWindowList disabled = DisableTaskWindows(active);
        const TFocusState focus = SaveFocusState();
        TryFinally(
            [&] {
              UINT flags = static_cast<UINT>(Flags);
              if (owner == reinterpret_cast<HWND>(ParentFormWithoutPopup))
                owner = 0;
              else if (!owner)
                flags |= MB_TOPMOST;
              result = MessageBoxW(owner, Text, Caption, flags, AButtonCaptions);
            },
            [&] {
              if (moved)
                SetWindowPos(app, 0, appRect.Left + appRect.Width() / 2, appRect.Top + appRect.Height() / 2, 0, 0, kMove);
              // The windows must be enabled before the earlier one is activated and the focus
              // restored, since a disabled window cannot take the focus.
              EnableTaskWindows(disabled);
              SetActiveWindow(active);
              RestoreFocusState(focus);
            });
      },
      [&] { CFxLog::Log(log, llLeave, kName); });
  return result;
}

// Call it in pairs, before and after the box; a missing second call leaves the wait windows
// broken.
void CFxShowWindows::MessageBoxHandler(HWND APopupWnd, bool ABefore) {
  if (ABefore)
    GetWaitWinManager()->Break();
  else
    GetWaitWinManager()->UnBreak();
}

// --- DPI ---

bool CFxDPIScaling::ScaleUI(IPmApplicationContext* AAppContext) {
  PM_ASSERT(AAppContext, u"CFxDPIScaling.ScaleUI(): param AAppContext = nil");
  if (IsDefaultDPI()) return false;
  IPtr<IPmPellamClientACe> client;
  if (AAppContext->SupportsExtension(IPmPellamClientACe::IID, client.out()) && client) return client->GetScaleUI();
  return true;
}

bool CFxDPIScaling::IsDefaultDPI() { return Screen()->PixelsPerInch() == 96; }

// The height is negative because Windows then reads it as character height and not cell height.
// Floor rounds negative numbers away from zero, so the font never comes out too small: 120 DPI
// gives -13.75 and thus -14. At 96 DPI or less it stays -11.
Integer CFxDPIScaling::FontHeightForDPI(Integer ADPI) {
  if (ADPI <= 96) return -11;
  return static_cast<Integer>(std::floor(static_cast<double>(ADPI) * -11.0 / 96.0));
}

Integer CFxDPIScaling::DefaultFontHeight() { return FontHeightForDPI(Screen()->PixelsPerInch()); }

// Scales by the ratio of the rounded font heights, so sizes keep step with the text and not with
// the exact DPI. At 120 DPI, 100 becomes 100 * 14 / 11, rounded to 127, where ScaleValue gives
// 125; do not mix the two for one layout.
Integer CFxDPIScaling::ScaleByFontHeight(Integer AValue) {
  return IsDefaultDPI() ? AValue : MulDiv(AValue, DefaultFontHeight(), -11);
}

// Must use the same font ratio as ScaleByFontHeight: at 120 DPI, 127 returns to 100.
Integer CFxDPIScaling::UnscaleByFontHeight(Integer AValue) {
  return IsDefaultDPI() ? AValue : MulDiv(AValue, -11, DefaultFontHeight());
}

// Uses the exact DPI ratio: at 144 DPI the factor is 1.5 and 10 becomes 15.
Integer CFxDPIScaling::ScaleValue(Integer AValue) {
  if (IsDefaultDPI()) return AValue;
  return static_cast<Integer>(ZOZFloat::Round(AValue * (Screen()->PixelsPerInch() / 96.0), ctArithmetic, 0));
}

// Rounding can lose a pixel on the way there and back: at 288 DPI, 10 becomes 3, which scales up
// to 9. Keep the original where both values are needed.
Integer CFxDPIScaling::UnscaleValue(Integer AValue) {
  if (IsDefaultDPI()) return AValue;
  return static_cast<Integer>(ZOZFloat::Round(AValue / (Screen()->PixelsPerInch() / 96.0), ctArithmetic, 0));
}

// --- The modal-dialog service ---

TCustomForm* NCLDialog::GetParentForm(TControl* AControl) {
  PM_ASSERT(AControl);
  TControl* c = AControl;
  while (c && !dynamic_cast<TCustomForm*>(c)) c = c->Parent();
  PM_ASSERT(c);
  return static_cast<TCustomForm*>(c);
}

Integer NCLDialog::ShowModal(TCustomForm* AForm, TControl* AParentControl) {
  return ShowModal(AForm, GetParentForm(AParentControl));
}

// Does the work that needs no window of its own: profiling, logging, the permission check, the
// form's flags and the choice of parent. AParentForm may be null, a real form or one of the marker
// values. The result is the form's modal result, and sections opened in the profiler and logs are
// closed even when the dialog raises.
Integer NCLDialog::ShowModal(TCustomForm* AForm, TCustomForm* AParentForm) {
  static const Char kClass[] = u"NCLDialog", kMethod[] = u"PmShowModal", kLine[] = u"NCLDialog.PmShowModal";
  PM_ASSERT(AForm);
  if (!gProfiler) {
    IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
    IPtr<IPmProfilerACe> profilerACe;
    if (ctx && ctx->SupportsExtension(IPmProfilerACe::IID, profilerACe.out()) && profilerACe)
      gProfiler = profilerACe->GetUserInteractionProfiler();
  }
  // The local reference makes ExitProc reach the same profiler as EnterProc, even if the global is
  // cleared while the dialog is open.
  IPtr<IPmProfiler> profiler = gProfiler;
  if (profiler) profiler->EnterProc(kClass, kMethod, nullptr);
  Integer result = 0;
  TryFinally(
      [&] {
        CFxLog::Log(WindowsInfoLog(), llEnter, kLine);
        TryFinally(
            [&] {
              IPtr<IPmCannotShowFormErrorMessage> message;
              ObjSupports(AForm, message);
              AsIntf<IPmInteractiveACe>(GetGlobalApplicationContext())
                  ->CheckCanShowWindow(AForm->Caption() + u" (" + AForm->ClassName() + u")", message.get());
              // Both flags are written in either case, so a form shown a second time does not keep
              // the setting of its previous parent.
              const bool noPopupParent = AParentForm == ParentFormWithoutPopup;
              IPtr<IPmShowWithoutPopupForm> withoutPopup;
              if (ObjSupports(AForm, withoutPopup))
                withoutPopup->SetShowWithoutPopupForm(noPopupParent);
              IPtr<IPmShowTopMostForm> topMost;
              if (ObjSupports(AForm, topMost)) topMost->SetShowTopMostForm(AParentForm == ParentFormTopMost);
              // The markers are not real forms and must not be dereferenced. From here on the
              // parent is a form or null.
              TCustomForm* parent = IsParentFormSentinel(AParentForm) ? nullptr : AParentForm;
              TPmCustomLog* modalLog = ModalLog();
              if (modalLog) modalLog->EnterSection(kMethod, logInfo);
              TryFinally(
                  [&] {
                    if (modalLog) {
                      modalLog->WriteEventFmt(logInfo, u"FormClass: %s", {AForm->ClassName()});
                      if (parent) modalLog->WriteEventFmt(logInfo, u"ParentFormClass: %s", {parent->ClassName()});
                    }
                    PM_ASSERT(parent != AForm);
                    if (parent) {
                      IPtr<IPmParentFormRedirect> redirect;
                      if (ObjSupports(parent, redirect)) parent = redirect->RedirectParentForm(true);
                      // A hidden parent may have its controls placed in another form. The first
                      // component that is a control decides: the outermost form around it becomes
                      // the parent. If it has none, the hidden form stays, and later controls are
                      // not tried.
                      if (dynamic_cast<TForm*>(parent) && !parent->Visible() && parent->ComponentCount() > 0) {
                        for (Integer i = 0; i < parent->ComponentCount(); ++i) {
                          if (auto* control = dynamic_cast<TControl*>(parent->Components(i))) {
                            if (TCustomForm* f = ::GetParentForm(control, true)) parent = f;
                            break;
                          }
                        }
                      }
                    }
                    // On the main thread ShowOnMainThread breaks the wait windows itself. From
                    // another thread that is done here, so it gets false and does not do it twice.
                    if (IsGuiThread()) {
                      result = ShowOnMainThread(AForm, parent, noPopupParent, true);
                    } else {
                      // Windows are made and touched on the main thread only: the rest goes
                      // there in one hand-over, while this thread's wait windows stay broken.
                      CFxShowWindows::ModalDialogHandler(0, true);
                      TryFinally(
                          [&] {
                            // The lambda writes to this frame's locals, so the hand-over has to
                            // wait until the dialog is closed before it returns.
                            ZOZThreadHelper::CallOnMainThread(
                                [&] { result = ShowOnMainThread(AForm, parent, noPopupParent, false); });
                          },
                          [&] { CFxShowWindows::ModalDialogHandler(0, false); });
                    }
                  },
                  [&] {
                    if (modalLog) modalLog->LeaveSection(kMethod, logInfo);
                  });
            },
            [&] { CFxLog::Log(WindowsInfoLog(), llLeave, kLine); });
      },
      [&] {
        if (profiler) profiler->ExitProc(kClass, kMethod, nullptr);
      });
  return result;
}

// Must run on the main thread. Around the modal call it changes the border, the application
// window, the wait windows and the parent's veil, and takes these back from the inside out, the
// border last. The border icons, popup mode and position stay as set here.
Integer NCLDialog::ShowOnMainThread(TCustomForm* AForm, TCustomForm* AParent, bool ANoPopupParent,
                                    bool ABreakWaitWins) {
  TPmWindowsInfoLog* log = WindowsInfoLog();
  // Asked here, not by the caller: asking for the application window makes it when there is none,
  // and windows are made on the main thread only.
  const bool hideApp = ANoPopupParent && IsWindowVisible(Application()->Handle());
  const TFormBorderStyle savedBorder = AForm->BorderStyle();
  Integer result = 0;
  TryFinally(
      [&] {
        // Turns the styles into their dialog counterparts without changing whether the user can
        // resize the form: fixed borders become bsDialog, and the sizeable tool window becomes
        // bsSizeable.
        switch (savedBorder) {
          case bsSingle:
          case bsToolWindow: AForm->SetBorderStyle(bsDialog); break;
          case bsSizeToolWin: AForm->SetBorderStyle(bsSizeable); break;
          default: break;
        }
        auto* form = dynamic_cast<TForm*>(AForm);
        if (form) form->SetBorderIcons(biSystemMenu);
        AForm->SetPopupMode(pmExplicit);
        IPtr<IPmCutomModalDialog> custom;
        // Has to come before the centring, which reads the form's position mode and size, and
        // these may change when the properties are loaded.
        if (ObjSupports(AForm, custom)) custom->DialogLoadProperties();
        if (form) {
          if (form->Position() == poDefaultPosOnly) form->SetPosition(poScreenCenter);
          if (form->Position() == poScreenCenter) {
            // poDesigned makes the form keep the coordinates computed here. The monitor is the one
            // at the parent's top left corner, or the form's own without a parent. In a work area
            // of 1920 by 1040 starting at 1920, 0, a form of 800 by 600 goes to 2480, 220.
            form->SetPosition(poDesigned);
            TCustomForm* anchor = AParent ? AParent : AForm;
            const TRect area = Screen()->MonitorFromPoint(TPoint{anchor->Left(), anchor->Top()})->WorkareaRect();
            form->SetLeft(area.Left + (area.Width() - form->Width()) / 2);
            form->SetTop(area.Top + (area.Height() - form->Height()) / 2);
          }
        }
        HWND parentHandle = 0;
        if (AParent) {
          parentHandle = AParent->Handle();
          CFxLog::LogFmt(log, llDebug, u"PopupParent: %s, handle: %d",
                         {AParent->ClassName(), static_cast<NativeInt>(parentHandle)});
        }
        if (ABreakWaitWins) CFxShowWindows::ModalDialogHandler(parentHandle, true);
        const HWND app = Application()->Handle();
        TryFinally(
            [&] {
              if (hideApp) CFxShowWindows::HideAppOnTaskBar(app);
              CFxLog::LogFmt(log, llDebug, u"ShowModal: %s, handle: %d",
                             {AForm->ClassName(), static_cast<NativeInt>(AForm->Handle())});
              // Read after the application window has been hidden, so the inner clean-up restores
              // that hidden state and the outer one then brings the window back to the task bar.
              // Swapping the two steps would mix up the styles.
              const NativeInt exStyle = CFxShowWindows::GetAppExtStyle();
              TryFinally(
                  [&] {
                    // Decided once, so that covering and uncovering agree. There is no veil
                    // without a parent or when the form opts out through IPmShowWithoutBlur.
                    const bool cover = AParent && !ObjSupports(AForm, IPmShowWithoutBlur::IID);
                    if (cover) TWinControlHelper::BlurDialog(AParent, GetGlobalApplicationContext().get());
                    TryFinally([&] { result = InternalShowModal(AForm, AParent); },
                               [&] {
                                 if (cover) TWinControlHelper::UnblurDialog(AParent);
                               });
                  },
                  [&] { CFxShowWindows::SetAppExtStyle(exStyle); });
            },
            [&] {
              if (hideApp) {
                CFxShowWindows::ShowAppOnTaskBar(app);
                // It was visible before the dialog: it comes back.
                ShowWindow(app, SW_SHOWNA);
              }
              if (ABreakWaitWins) CFxShowWindows::ModalDialogHandler(parentHandle, false);
            });
      },
      [&] { AForm->SetBorderStyle(savedBorder); });
  return result;
}

Integer NCLDialog::InternalShowModal(TCustomForm* AForm, TCustomForm* AParentForm) {
  // Must precede ShowModal: with the pmExplicit mode set by the caller, the popup parent decides
  // which window owns the dialog and thus stays beneath it.
  AForm->SetPopupParent(AParentForm);
  Integer result = 0;
  ZOZThreadHelper::CallOnMainThread([&] { result = AForm->ShowModal(); });
  return result;
}

void InitializeNCLDialogs() {}
// Releases the cached profiler here, so that no reference is left over for the destruction of the
// globals.
void FinalizeNCLDialogs() { gProfiler = nullptr; }
