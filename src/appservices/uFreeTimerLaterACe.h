#pragma once

#include "appservices/iFreeTimerLaterACe.h"
#include "appservices/uAppContext.h"

class TObjectList;

class TPmFreeTimerLaterACe : public TACeImplements<TPmApplicationContextExtension, IPmFreeTimerLaterACe> {
  PM_CLASS(TPmFreeTimerLaterACe, TACeImplements<TPmApplicationContextExtension, IPmFreeTimerLaterACe>)
 public:
  // Not guarded: callers that add from several threads use Lock/Unlock.
  void Add(TPmTimer* aTimer) override;

 protected:
  void DoInitialize() override;
  void DoDispose() override;

 private:
  TObjectList* fTimers = nullptr;  // owns its timers
};
