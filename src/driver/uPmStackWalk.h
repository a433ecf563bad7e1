// Call stacks of the process's threads as text, and the call-stack reader behind
// ZOZSystem::GetCallstack. A thread handle is the thread's kernel id.
#pragma once

#include "sys/system/Exceptions.h"

class EPmStackWalkException : public Exception {
  PM_EXCEPTION(EPmStackWalkException, Exception)
};

// Stores in aBackTrace the return addresses of the thread's stack from its current
// function outwards (the current instruction itself is not among them), at most
// aFramesToCapture - aFramesToSkip of them; the skip count shortens the walk and skips
// nothing. 0 when the thread's stack cannot be read. aBackTraceHash is not used.
Word StackWalk(NativeUInt aThreadHandle, Cardinal aFramesToSkip, Cardinal aFramesToCapture, void** aBackTrace,
               void* aBackTraceHash);

// One line per frame (module + offset, and the symbol when it is known), each ended by
// a line break; "no callstack returned" when the thread cannot be read.
String GetThreadCallStackText(NativeUInt aThreadHandle);

void InitializePmStackWalk();
void FinalizePmStackWalk();
