// Call stacks of the threads of this process and their text.
//
// Another thread is asked through a real-time signal sent to it alone: its handler
// records the thread's own stack and wakes the caller, who waits a bounded time. A thread
// that is gone, blocks the signal or does not answer in time gives no stack. Requests are
// served one at a time.
#pragma once

#include "sys/system/Types.h"

namespace os {

inline constexpr int MaxStackFrames = 128;

// The caller's stack: frames[0] is the return address into the caller's caller after
// `skip` more frames are left out. Returns the count stored.
int CaptureCurrentStack(void** frames, int maxFrames, int skip = 0);

// The stack of the thread with this kernel id: frames[0] is the instruction the thread
// was at, the rest return addresses. -1 when it cannot be captured; the calling thread's
// own id captures directly.
int CaptureThreadStack(Cardinal threadId, void** frames, int maxFrames);

// Enabling lets other threads' stacks be asked for; the signal and its handler are taken
// at the first such request (none when no signal is free), not before, so a host that never
// asks keeps all its signals. Disabling drops unanswered requests and puts the previous
// action back, but only while the action is still the module's own: a handler the host has
// installed since stays. Both run on one thread at start-up and shut-down.
void EnableThreadStackCapture();
void DisableThreadStackCapture();
bool IsThreadStackCaptureEnabled();
// The signal taken for the requests; 0 before the first request and after disabling.
int ThreadStackCaptureSignal();
// How long a request waits for the thread's answer; returns the previous value.
Cardinal SetThreadStackCaptureTimeout(Cardinal milliseconds);

// One frame as "[address] module + 0xoffset symbol + 0xoffset" (the parts that are known).
// A return address is looked up one byte back, in the call that it returns from.
String FormatStackFrame(void* address, bool isReturnAddress);
// The frames one per line, each ended by "\r\n"; frames after the first are return
// addresses, the first one too when firstIsReturnAddress.
String FormatStackFrames(void* const* frames, int count, bool firstIsReturnAddress);

}  // namespace os
