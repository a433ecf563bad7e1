// The printer stand-in: the printers known to the print system and the selected one.
// No print system is connected on this platform, so the list is empty unless a
// source is installed.
#pragma once

#include <vector>

#include "sys/system/Exceptions.h"

PM_DECLARE_EXCEPTION(EPrinter, Exception, u"")

class TPrinter : public TObject {
  PM_CLASS(TPrinter, TObject)
 public:
  // The printer names, as the print system reports them now.
  std::vector<String> Printers() const;
  // The selected printer; -1 when none is (no printers).
  Integer PrinterIndex() const;
  // -1 selects the default printer (the first one); an index outside the list raises
  // EPrinter "Printer index out of range".
  virtual void SetPrinterIndex(Integer value);

 private:
  Integer fPrinterIndex = -1;
};

// The process-wide printer, created on first use.
TPrinter* Printer();
// True when printer is the process-wide printer now (creates none).
bool IsProcessPrinter(const TPrinter* printer);
// Installs another process-wide printer and returns the previous one (possibly null),
// which the caller then owns.
TPrinter* SetPrinter(TPrinter* printer);

// Where the printer names come from (the print system, or a test).
using TPrinterListSource = std::vector<String> (*)();
void SetPrinterListSource(TPrinterListSource source);

// Unit finalisation: frees the process-wide printer.
void FinalizePrinters();
