// Takes over timers whose owners cannot free them at once; frees them with the context.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"

class TPmTimer;

struct IPmFreeTimerLaterACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{02591FA7-202B-4D63-BEC7-636B00BA1A8C}"_guid;
  // From now on the extension owns the timer; after its disposal the call does nothing
  // and the timer stays with the caller.
  virtual void Add(TPmTimer* aTimer) = 0;
};

PM_DECLARE_EXCEPTION(EFreeTimerLater, Exception, u"")
PM_DECLARE_EXCEPTION(ETimerNotAssigned, EFreeTimerLater, u"")

extern const Char* const rsTimerNotAssigned;  // "Timer není přiřazen!"
