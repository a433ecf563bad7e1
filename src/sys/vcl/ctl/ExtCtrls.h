// Timers as components: a utility window of the creating thread receives WM_TIMER, so a
// timer fires only while that thread pumps its queue.
#pragma once

#include "sys/system/Component.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Method.h"
#include "sys/vcl/win/WinApi.h"

PM_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory, u"")

class TTimer : public TComponent {
  PM_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner = nullptr);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return fInterval; }
  void SetInterval(Cardinal value);
  TNotifyEvent OnTimer() const { return fOnTimer; }
  void SetOnTimer(TNotifyEvent value);
  HWND WindowHandle() const { return fWindowHandle; }

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& msg);

  bool fEnabled = true;
  Cardinal fInterval = 1000;
  TNotifyEvent fOnTimer;
  HWND fWindowHandle = 0;
};

void InitializeExtCtrls();
void FinalizeExtCtrls();
