/*
 * Keeps one process-wide printer object, created at the first request, and reads the printer names
 * from a replaceable source function. The list is fetched again for each index check, so a
 * selection follows changes in it.
 */
#include "sys/system/Printers.h"

#include <atomic>
#include <mutex>

PM_CLASS_IMPL(EPrinter)
PM_CLASS_IMPL(TPrinter)

namespace {
std::vector<String> NoPrinters() { return {}; }

std::atomic<TPrinterListSource> gSource{&NoPrinters};
std::mutex gPrintersLock;
TPrinter* gPrinter = nullptr;
}  // namespace

std::vector<String> TPrinter::Printers() const { return gSource.load()(); }

Integer TPrinter::PrinterIndex() const {
  // A selection the list no longer has falls back to the default printer.
  const Integer count = static_cast<Integer>(Printers().size());
  if (fPrinterIndex >= 0 && fPrinterIndex < count) return fPrinterIndex;
  // With 2 stored and two printers left, the result is 0; with an empty list it is -1.
  return count > 0 ? 0 : -1;
}

void TPrinter::SetPrinterIndex(Integer value) {
  const Integer count = static_cast<Integer>(Printers().size());
  if (value == -1) {
    fPrinterIndex = count > 0 ? 0 : -1;
    return;
  }
  if (value < 0 || value >= count) throw EPrinter(u"Printer index out of range");
  fPrinterIndex = value;
}

TPrinter* Printer() {
  std::lock_guard g(gPrintersLock);
  if (!gPrinter) gPrinter = New<TPrinter>();
  return gPrinter;
}

bool IsProcessPrinter(const TPrinter* printer) {
  std::lock_guard g(gPrintersLock);
  return printer && printer == gPrinter;
}

TPrinter* SetPrinter(TPrinter* printer) {
  std::lock_guard g(gPrintersLock);
  TPrinter* old = gPrinter;
  gPrinter = printer;
  return old;
}

// Null puts the empty list back, so Printers can call the source unchecked.
void SetPrinterListSource(TPrinterListSource source) { gSource = source ? source : &NoPrinters; }

// SetPrinter detaches the object and releases the lock before it is freed.
void FinalizePrinters() { FreeObj(SetPrinter(nullptr)); }
