#include "driver/uExceptionHookLog.h"

#include "appservices/iPmProfiler.h"
#include "appservices/uPmLogsManager.h"
#include "sys/system/IniFiles.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmExceptionHookLog)

namespace {
constinit std::atomic<TPmExceptionHookLog*> gExceptionHookLog{nullptr};
}  // namespace

TPmExceptionHookLog::TPmExceptionHookLog(const String& aName, bool aCanReadConfiguration)
    : TPmErrorLog(aName, aCanReadConfiguration) {}

void TPmExceptionHookLog::ReadConfiguration(TMemIniFile* aFile) {
  inherited::ReadConfiguration(aFile);
  bool callStack = true;
  for (const String& section : LogConfigurationSections(Name()))
    callStack = aFile->ReadBool(section, u"CallStack", callStack);
  fCallStack.store(callStack, std::memory_order_relaxed);
}

TPmExceptNotifyMethod TPmExceptionHookLog::ExceptNotifier() const {
  return TPmExceptNotifyMethod(this, &TPmExceptionHookLog::ExceptNotifyProc);
}

void TPmExceptionHookLog::AtomicGetAndClear(UInt64& aExceptionCount) { aExceptionCount = fExceptionCount.exchange(0); }

void TPmExceptionHookLog::WriteExceptionDetails(const TObject* e) {
  inherited::WriteExceptionDetails(e);
  if (!CallStack()) return;
  const auto* ex = dynamic_cast<const Exception*>(e);
  if (!ex) return;
  // One line per frame; the event's own line break ends the last one.
  String stack = ex->StackTrace();
  while (!stack.empty() && (stack.back() == u'\n' || stack.back() == u'\r')) stack.pop_back();
  if (!stack.empty()) WriteEvent(logError, u"CallStack:\r\n" + stack);
}

void TPmExceptionHookLog::ExceptNotifyProc(TObject* aExceptObj, void*, bool) {
  // Recorded in the exception area while profiling runs. The reference is counted, so the
  // profiler outlives a shut-down that clears the variable meanwhile.
  IPtr<IPmProfiler> profiler = GlobalEProfiler();
  String cls;
  if (profiler) {
    cls = ClassName();
    profiler->EnterProc(cls, u"ExceptNotifyProc", nullptr);
  }
  TScopeExit atEnd([&] {
    if (profiler) profiler->ExitProc(cls, u"ExceptNotifyProc", nullptr);
  });
  fExceptionCount.fetch_add(1);
  if (GetEnabled()) LogException(aExceptObj);
}

TPmExceptionHookLog* ExceptionHookLog() { return gExceptionHookLog.load(std::memory_order_acquire); }

void InitializeExceptionHookLog() {
  gExceptionHookLog.store(New<TPmExceptionHookLog>(u"ExceptionHook", true), std::memory_order_release);
}

void FinalizeExceptionHookLog() {
  TPmExceptionHookLog* log = gExceptionHookLog.exchange(nullptr);
  if (!log) return;
  // A project that never shut down would leave the notifier on a freed log.
  CFxExceptionProvider::RemoveNotifier(log->ExceptNotifier());
  FreeObj(log);
}
