/*
 * Keeps a popup on screen while the owning edit holds on to focus and activation. Show places the
 * window without activating it, WMMouseActivate and WndProc turn away what a click would bring,
 * and keys come in through PopupKeyDown. DoCloseUp only reports the closing through OnCloseUp;
 * taking the window off the screen is a separate call to Hide.
 */
#include "editors/uNCLPopupWindow.h"

#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/Input.h"

PM_CLASS_IMPL(TNCLPopupWindow)

TNCLPopupWindow::TNCLPopupWindow(TComponent* AOwner)
    : TCustomControl(AOwner), fEditor(dynamic_cast<TWinControl*>(AOwner)) {
  fControlStyle |= csAcceptsControls;
  SetVisible(false);
  SetParent(fEditor);
  OnMouseUp = {this, &TNCLPopupWindow::PopupMouseUp};
}

void TNCLPopupWindow::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Replaces the inherited style outright, so the child style that comes with a parent is gone and
  // positions are screen coordinates.
  params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER;
  params.WindowClassStyle |= CS_SAVEBITS;
}

void TNCLPopupWindow::DoCloseUp(bool Accept) {
  if (OnCloseUp) OnCloseUp(Accept);
}

void TNCLPopupWindow::Show(TPoint Origin) {
  SetWindowPos(Handle(), HWND_TOP, Origin.X, Origin.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetVisible(true);
}

void TNCLPopupWindow::Hide() {
  // Without a window there is nothing to hide, and reading Handle would create one.
  if (HandleAllocated())
    SetWindowPos(Handle(), 0, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  SetVisible(false);
}

void TNCLPopupWindow::WMMouseActivate(TMessage& msg) {
  VCL_INHERITED(msg);
  msg.Result = MA_NOACTIVATE;
}

// The popup never takes the focus.
void TNCLPopupWindow::WndProc(TMessage& msg) {
  if (msg.Msg == WM_SETFOCUS) return;
  inherited::WndProc(msg);
}

void TNCLPopupWindow::PopupMouseUp(TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
  if (button != mbLeft) return;
  const TRect r = GetClientRect();
  // Mouse capture can deliver a release from outside: in a client 100 pixels wide, x 99 accepts
  // and x 100 cancels.
  DoCloseUp(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
}

void TNCLPopupWindow::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_MOUSEACTIVATE, TNCLPopupWindow::WMMouseActivate)});
}

void InitializeNCLPopupWindow() { TNCLPopupWindow::RegisterMessages(); }

void FinalizeNCLPopupWindow() { UnregisterMessageHandlers(TNCLPopupWindow::StaticClass()); }
