// Exception tracking: a hook on the C++ runtime's throw (ThrowHook.cpp, linked in by
// pm_hook_throws) that, while tracking is active, records the raising thread's call stack
// and calls the registered notifiers once per raised object, on the raising thread,
// before any handler runs. Programs linked without the hook cannot start tracking.
#pragma once

#include <typeinfo>

#include "sys/system/Method.h"
#include "sys/system/Object.h"

namespace os {

// The raised object when it is an object of the object model, else null; the address
// the throw returns to; whether the operating system raised it (never here).
using TExceptNotifyProc = TMethodPtr<void(TObject* exceptObj, void* exceptAddr, bool osException)>;

// Whether this program carries the throw hook.
bool IsThrowHookLinked();

// Tracking counts its starts: true only when this call started it (false also when the
// hook is not linked); Stop ends one start and answers false when none is active.
bool StartExceptionTracking();
bool StopExceptionTracking();
bool IsExceptionTrackingActive();

// False when the notifier is there already (add) or not there (remove). Removing waits for
// the notifications in progress on other threads, so the notifier's object may then go.
// A notifier must not add or remove notifiers.
bool AddExceptNotifier(const TExceptNotifyProc& proc);
bool RemoveExceptNotifier(const TExceptNotifyProc& proc);

// The call stack of the last object raised on the calling thread while tracking was active
// (frames from the raising function outwards); 0 when there is none.
int GetLastExceptionStack(void** frames, int maxFrames);
// The same as text, one formatted frame per line ("" when there is none).
String LastExceptionStackText();
// Frees the calling thread's record; registered as a per-thread finalizer. A thread that
// ends without it (a host's thread) frees its record as it ends.
void ReleaseThreadExceptionStack();
// Frees every thread's record and stops the freeing at thread end, so that no thread's end
// calls into the module after its unload; called at the finalisation.
void ReleaseAllExceptionStacks();
// The records that exist (one per thread that raised while tracking was active).
int ExceptionStackRecordCount();

// A higher layer may wrap the hook's work for every raised object (the profiler times it):
// the bracket must call AWork with AContext exactly once and raise nothing. Null removes it.
using TRaiseWork = void (*)(void* context) noexcept;
using TRaiseBracket = void (*)(TRaiseWork work, void* context) noexcept;
void SetRaiseBracket(TRaiseBracket bracket);

namespace detail {
// Called by the throw hook for every raised object.
void NotifyThrow(void* thrown, const std::type_info* type, void* throwSite) noexcept;
}  // namespace detail

}  // namespace os
