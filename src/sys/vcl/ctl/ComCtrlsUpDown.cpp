#include "sys/vcl/ctl/ComCtrlsUpDown.h"

#include <algorithm>
#include <cstdlib>

#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TCustomUpDown)
PM_CLASS_IMPL(TUpDown)

TCustomUpDown::TCustomUpDown(TComponent* owner) : TWinControl(owner) {
  SetBounds(fLeft, fTop, 17, 25);
}

void TCustomUpDown::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, UPDOWN_CLASS);
  params.Style |= UDS_SETBUDDYINT | UDS_NOTHOUSANDS;
  if (fWrap) params.Style |= UDS_WRAP;
  if (fArrowKeys) params.Style |= UDS_ARROWKEYS;
  if (fOrientation == udHorizontal) params.Style |= UDS_HORZ;
}

void TCustomUpDown::CreateWnd() {
  inherited::CreateWnd();
  TCreateParams p;
  CreateParams(p);
  HWND h = Handle();
  SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) & 0xFFFF0000) | (p.Style & 0xFFFF));
  SendRange();
  SendMessage(h, UDM_SETPOS32, 0, fPosition);
  if (fAssociate) SendMessage(h, UDM_SETBUDDY, static_cast<WPARAM>(fAssociate->Handle()), 0);
}

void TCustomUpDown::DestroyWnd() {
  fPosition = Position();
  inherited::DestroyWnd();
}

// The window clamps its position into a new range; without one the kept position is clamped
// alike, so that each order of changes ends where it would with the window.
void TCustomUpDown::SendRange() {
  if (HandleAllocated())
    SendMessage(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(fMin), fMax);
  else
    fPosition = std::clamp(fPosition, std::min(fMin, fMax), std::max(fMin, fMax));
}

void TCustomUpDown::SetMin(Integer value) {
  fMin = value;
  SendRange();
}
void TCustomUpDown::SetMax(Integer value) {
  fMax = value;
  SendRange();
}

Integer TCustomUpDown::Position() {
  if (HandleAllocated()) return static_cast<Integer>(SendMessage(Handle(), UDM_GETPOS32, 0, 0));
  return fPosition;
}

void TCustomUpDown::SetPosition(Integer value) {
  fPosition = std::clamp(value, std::min(fMin, fMax), std::max(fMin, fMax));
  if (HandleAllocated()) {
    SendMessage(Handle(), UDM_SETPOS32, 0, fPosition);
  } else if (fAssociate) {
    fAssociate->SetText(IntToStr(fPosition));
  }
}

void TCustomUpDown::SetWrap(bool value) {
  if (fWrap == value) return;
  fWrap = value;
  RecreateWnd();
}
void TCustomUpDown::SetArrowKeys(bool value) {
  if (fArrowKeys == value) return;
  fArrowKeys = value;
  RecreateWnd();
}
void TCustomUpDown::SetOrientation(TUDOrientation value) {
  if (fOrientation == value) return;
  fOrientation = value;
  RecreateWnd();
}

void TCustomUpDown::SetAssociate(TWinControl* value) {
  if (fAssociate) fAssociate->RemoveFreeNotification(this);
  fAssociate = value;
  if (value) {
    value->FreeNotification(this);
    value->SetText(IntToStr(Position()));
  }
  if (HandleAllocated()) SendMessage(Handle(), UDM_SETBUDDY, value ? static_cast<WPARAM>(value->Handle()) : 0, 0);
}

void TCustomUpDown::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == fAssociate) {
    fAssociate = nullptr;
    if (HandleAllocated()) SendMessage(Handle(), UDM_SETBUDDY, 0, 0);
  }
}

void TCustomUpDown::WndProc(TMessage& msg) {
  if (msg.Msg == CN_HSCROLL || msg.Msg == CN_VSCROLL) {
    Scrolled();
    return;
  }
  const bool arrow = msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONDBLCLK || msg.Msg == WM_KEYDOWN;
  if (arrow && HandleAllocated()) {
    fPosition = Position();  // where the step starts
    if (OnChanging) OnChanging(this);
  }
  inherited::WndProc(msg);
}

void TCustomUpDown::Scrolled() {
  // The native arrows step by one and tell the parent, which reflects it here: a larger
  // increment takes the rest of the step, then the click is told.
  // In 64 bits: the range may end at either end of Integer.
  const Int64 before = fPosition, after = Position();
  if (after == before) return;
  // The native step is one: a longer move wrapped round.
  const bool wrapped = std::abs(after - before) > 1;
  TUDBtnType button = ((after > before) != wrapped) == (fMax >= fMin) ? btNext : btPrev;
  if (fIncrement > 1 && !fWrap) {
    const Int64 target = before + (button == btNext ? fIncrement : -fIncrement) * (fMax >= fMin ? 1 : -1);
    SetPosition(static_cast<Integer>(std::clamp<Int64>(target, std::min(fMin, fMax), std::max(fMin, fMax))));
  }
  fPosition = Position();
  if (OnClick) OnClick(this, button);
}

void InitializeComCtrlsUpDown() {
  for (TClass c : {TCustomUpDown::StaticClass(), TUpDown::StaticClass()}) RegisterClass(c);
  RegisterComponentClass<TUpDown>();
}

void FinalizeComCtrlsUpDown() {
  for (TClass c : {TCustomUpDown::StaticClass(), TUpDown::StaticClass()}) {
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
