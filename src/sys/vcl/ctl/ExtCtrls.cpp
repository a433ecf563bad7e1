#include "sys/vcl/ctl/ExtCtrls.h"

#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(EOutOfResources)
PM_CLASS_IMPL(TTimer)

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

void TTimer::AfterConstruction() {
  inherited::AfterConstruction();
  fWindowHandle = AllocateHWnd(TWndMethod(this, &TTimer::WndProc));
}

void TTimer::BeforeDestruction() {
  fEnabled = false;
  UpdateTimer();
  if (fWindowHandle) DeallocateHWnd(fWindowHandle);
  fWindowHandle = 0;
  inherited::BeforeDestruction();
}

void TTimer::UpdateTimer() {
  if (!fWindowHandle) return;
  KillTimer(fWindowHandle, 1);
  if (fInterval != 0 && fEnabled && fOnTimer)
    if (SetTimer(fWindowHandle, 1, fInterval, nullptr) == 0) throw EOutOfResources(u"Not enough timers available");
}

void TTimer::SetEnabled(bool value) {
  if (value == fEnabled) return;
  fEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (value == fInterval) return;
  fInterval = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent value) {
  fOnTimer = value;
  UpdateTimer();
}

void TTimer::Timer() {
  if (fEnabled && fOnTimer) fOnTimer(this);
}

void TTimer::WndProc(TMessage& msg) {
  if (msg.Msg == WM_TIMER) {
    Timer();
    return;
  }
  msg.Result = DefWindowProc(fWindowHandle, msg.Msg, msg.WParam, msg.LParam);
}

void InitializeExtCtrls() {
  RegisterComponentClass<TTimer>();
  RegisterPublishedProperties(TTimer::StaticClass(),
                              {PublishedProperty<TTimer>(u"Enabled", &TTimer::Enabled, &TTimer::SetEnabled),
                               PublishedProperty<TTimer>(u"Interval", &TTimer::Interval, &TTimer::SetInterval),
                               PublishedProperty<TTimer>(u"OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer)});
}

void FinalizeExtCtrls() {
  UnregisterPublishedProperties(TTimer::StaticClass());
  UnregisterComponentFactory(TTimer::StaticClass());
  UnRegisterClass(TTimer::StaticClass());
}
