#include "driver/uPmStackWalk.h"

#include <algorithm>
#include <limits>

#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/ExceptionTracking.h"
#include "sys/os/OsServices.h"
#include "sys/os/StackCapture.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(EPmStackWalkException)

namespace {

// The thread's frames, the first one the instruction it is at; -1 when the thread cannot
// be read (gone, not answering).
int ThreadFrames(NativeUInt aThreadHandle, void** aFrames, int aMaxFrames) {
  if (aThreadHandle == 0 || aThreadHandle > std::numeric_limits<Cardinal>::max()) return -1;
  const auto threadId = static_cast<Cardinal>(aThreadHandle);
  if (threadId != os::GetCurrentThreadId() && !os::IsThreadStackCaptureEnabled())
    throw EPmStackWalkException(u"Cannot read the call stack of another thread: the stack capture is not installed");
  return os::CaptureThreadStack(threadId, aFrames, aMaxFrames);
}

}  // namespace

Word StackWalk(NativeUInt aThreadHandle, Cardinal aFramesToSkip, Cardinal aFramesToCapture, void** aBackTrace, void*) {
  // Also nothing for a capture count of 0, which would otherwise walk without a bound.
  if (!aBackTrace || aFramesToSkip >= aFramesToCapture) return 0;
  void* frames[os::MaxStackFrames + 1];
  const int n = ThreadFrames(aThreadHandle, frames, os::MaxStackFrames + 1);
  if (n <= 1) return 0;
  const Cardinal count = std::min<Cardinal>(static_cast<Cardinal>(n - 1), aFramesToCapture - aFramesToSkip);
  std::copy(frames + 1, frames + 1 + count, aBackTrace);
  return static_cast<Word>(count);
}

String GetThreadCallStackText(NativeUInt aThreadHandle) {
  String result;
  try {
    void* frames[os::MaxStackFrames];
    const int n = ThreadFrames(aThreadHandle, frames, os::MaxStackFrames);
    if (n >= 0) {
      // The calling thread's own first frame is a return address too.
      result = os::FormatStackFrames(frames, n, aThreadHandle == os::GetCurrentThreadId());
    } else {
      result = u"no callstack returned\r\n";
    }
  } catch (const Exception& e) {
    result += Format(u"Exception when try to get callstack %0:s: %1:s", {e.ClassName(), e.Message()}) + u"\r\n";
  }
  return result;
}

void InitializePmStackWalk() {
  // The signal is taken only when another thread's stack is first asked for; without one
  // the calling thread's own stack still reads.
  os::EnableThreadStackCapture();
  ZOZSystem::SetRetrieveCallstack([](NativeUInt aThreadHandle) { return GetThreadCallStackText(aThreadHandle); });
  AddThreadFinalizeProc(os::ReleaseThreadExceptionStack);
}

void FinalizePmStackWalk() {
  RemoveThreadFinalizeProc(os::ReleaseThreadExceptionStack);
  // The records of threads that still run, and the freeing at their end, go with the module.
  os::ReleaseAllExceptionStacks();
  ZOZSystem::SetRetrieveCallstack(nullptr);
  os::DisableThreadStackCapture();
}
