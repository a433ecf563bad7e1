// The exception log "ExceptionHook": an error log that the exception provider's notifier
// feeds with every raised exception, with its call stack when "CallStack" asks for it.
#pragma once

#include <atomic>

#include "appservices/uPmLog.h"
#include "driver/uExceptionProvider.h"

class TPmExceptionHookLog : public TPmErrorLog {
  PM_CLASS(TPmExceptionHookLog, TPmErrorLog)
 public:
  TPmExceptionHookLog(const String& aName, bool aCanReadConfiguration);

  TPmLogLevel GetDefaultLevel() const override { return logError; }
  // The error log's keys, then "CallStack" from the log's own and the machine's sections
  // (not from [Logs]); true when none sets it.
  void ReadConfiguration(TMemIniFile* aFile) override;

  // The notification method bound to this log.
  TPmExceptNotifyMethod ExceptNotifier() const;
  // Hands out the count of exceptions notified so far and starts it again from 0.
  void AtomicGetAndClear(UInt64& aExceptionCount);
  bool CallStack() const { return fCallStack.load(std::memory_order_relaxed); }

 protected:
  // The exception's call stack, when the switch is on and there is one.
  void WriteExceptionDetails(const TObject* e) override;

 private:
  void ExceptNotifyProc(TObject* aExceptObj, void* aExceptAddr, bool aOSException);

  std::atomic<UInt64> fExceptionCount{0};
  std::atomic<bool> fCallStack{true};
};

// The process-wide exception log; nil outside the unit's life.
TPmExceptionHookLog* ExceptionHookLog();

void InitializeExceptionHookLog();
void FinalizeExceptionHookLog();
