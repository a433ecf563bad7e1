#include "runtime/uThreadPrinter.h"

#include "runtime/uThreadFinalizers.h"
#include "sys/system/SyncObjs.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TThreadPrinter)

namespace {
TCriticalSection* gPrintLock = nullptr;
thread_local TThreadPrinter* tPrinter = nullptr;

// Frees the thread's printer unless the process-wide printer is it (the main
// thread's stays installed).
void FreeThreadPrinter() {
  TThreadPrinter* p = tPrinter;
  if (!p || IsProcessPrinter(p)) return;
  tPrinter = nullptr;
  FreeObj(p);
}
}  // namespace

TThreadPrinter* TThreadPrinter::ThreadPrinter() {
  if (!tPrinter) tPrinter = New<TThreadPrinter>();
  return tPrinter;
}

void TThreadPrinter::LockPrint(const std::function<void()>& proc) {
  TLockGuard guard(*gPrintLock);
  proc();
}

void TThreadPrinter::SetPrinterIndex(Integer value) {
  LockPrint([&] {
    TPrinter* previous = SetPrinter(this);
    TScopeExit atEnd([&] { SetPrinter(previous); });
    Printer()->TPrinter::SetPrinterIndex(value);
  });
}

void InitializeThreadPrinter() {
  gPrintLock = New<TCriticalSection>();
  FreeObj(SetPrinter(TThreadPrinter::ThreadPrinter()));
  AddThreadFinalizeProc(FreeThreadPrinter);
}

void FinalizeThreadPrinter() {
  RemoveThreadFinalizeProc(FreeThreadPrinter);
  // The process-wide printer stays with the printers unit, which frees it.
  tPrinter = nullptr;
  TCriticalSection* lock = gPrintLock;
  gPrintLock = nullptr;
  FreeObj(lock);
}
