/*
 * Collects timers handed over for later release and frees them together when the extension is
 * disposed or initialised again.
 */
#include "appservices/uFreeTimerLaterACe.h"

#include "appservices/uPmTimer.h"
#include "sys/system/Lists.h"

PM_CLASS_IMPL(TPmFreeTimerLaterACe)

void TPmFreeTimerLaterACe::DoInitialize() {
  inherited::DoInitialize();
  TObjectList* old = fTimers;
  fTimers = New<TObjectList>(true);
  FreeObj(old);
}

void TPmFreeTimerLaterACe::DoDispose() {
  TObjectList* timers = fTimers;
  // Cleared first, so an Add made while the timers are being freed cannot reach the dying list.
  fTimers = nullptr;
  FreeObj(timers);
  inherited::DoDispose();
}

void TPmFreeTimerLaterACe::Add(TPmTimer* aTimer) {
  if (!aTimer) throw ETimerNotAssigned(rsTimerNotAssigned);
  if (fTimers) fTimers->Add(aTimer);
}
