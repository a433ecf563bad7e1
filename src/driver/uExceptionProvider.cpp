#include "driver/uExceptionProvider.h"

#include "sys/system/Exceptions.h"

namespace {
// Whatever the exception carries, the text is the stack of the last raise on this thread:
// the notifiers run while the exception is being raised.
String LastRaisedStackTrace(const Exception&) { return os::LastExceptionStackText(); }
}  // namespace

bool CFxExceptionProvider::Hook() {
  if (!os::StartExceptionTracking()) return false;
  SetStackTraceProvider(LastRaisedStackTrace);
  return true;
}

bool CFxExceptionProvider::Unhook() {
  if (!os::IsExceptionTrackingActive()) return false;
  SetStackTraceProvider(nullptr);
  os::StopExceptionTracking();
  return true;
}

bool CFxExceptionProvider::IsHooked() { return os::IsExceptionTrackingActive(); }

bool CFxExceptionProvider::AddNotifier(const TPmExceptNotifyMethod& aNotifyMethod) {
  return os::AddExceptNotifier(aNotifyMethod);
}

bool CFxExceptionProvider::RemoveNotifier(const TPmExceptNotifyMethod& aNotifyMethod) {
  return os::RemoveExceptNotifier(aNotifyMethod);
}
