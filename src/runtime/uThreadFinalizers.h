// Per-thread finalizers: every unit that keeps thread-local data registers a procedure
// that frees the calling thread's copy; platform threads call them all as they end.
#pragma once

using TThreadFinalizeProc = void (*)();

// Inserts proc at the front (newest first).
void AddThreadFinalizeProc(TThreadFinalizeProc proc);
// Removes the first occurrence and then calls it once on the calling thread; an
// exception of the procedure passes to the caller. Unknown procedures are ignored.
void RemoveThreadFinalizeProc(TThreadFinalizeProc proc);
// Calls every registered procedure, newest registration first, swallowing exceptions.
void CallThreadFinalizeProcs() noexcept;

void InitializeThreadFinalizers();
void FinalizeThreadFinalizers();
