// A printer per thread, so that printing from worker threads does not disturb the
// process-wide printer; selecting a printer goes through the process-wide one for a
// moment, one thread at a time.
#pragma once

#include <functional>

#include "sys/system/Printers.h"

class TThreadPrinter : public TPrinter {
  PM_CLASS(TThreadPrinter, TPrinter)
 public:
  // The calling thread's printer, created on its first use.
  static TThreadPrinter* ThreadPrinter();
  // Runs proc while holding the process-wide printer lock.
  static void LockPrint(const std::function<void()>& proc);
  // Installs this printer as the process-wide one, selects through it and puts the
  // previous one back, under the lock.
  void SetPrinterIndex(Integer value) override;
};

void InitializeThreadPrinter();
void FinalizeThreadPrinter();
