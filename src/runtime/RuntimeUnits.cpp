/*
 * Lists the start-up and shut-down procedures of the runtime units in one table, where a null
 * entry means nothing to do at that end. The order matters: GuiQueues registers a thread finalize
 * procedure, so it stands after uThreadFinalizers.
 */
#include "runtime/RuntimeUnits.h"

#include "runtime/iAnsiStrings.h"
#include "runtime/iDBTypes.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZStyle.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uRegex.h"
#include "runtime/uThreadFinalizers.h"
#include "runtime/uThreadPrinter.h"
#include "sys/vcl/win/WinApi.h"

std::span<const TUnitInfo> RuntimeUnits() {
  // Static because the returned span only points to the array; a local one would be gone when the
  // caller reads it.
  static const TUnitInfo units[] = {
      {"iAnsiStrings", InitializeAnsiStrings, nullptr},
      {"uThreadFinalizers", InitializeThreadFinalizers, FinalizeThreadFinalizers},
      // The GUI layer's message queues are per-thread data.
      {"GuiQueues", [] { AddThreadFinalizeProc(ReleaseThreadMessageQueue); },
       [] { RemoveThreadFinalizeProc(ReleaseThreadMessageQueue); }},
      {"iZOZSystem", InitializeZOZSystem, FinalizeZOZSystem},
      {"iZOZEncoding", InitializeZOZEncoding, FinalizeZOZEncoding},
      {"iZOZDateTime", InitializeZOZDateTime, FinalizeZOZDateTime},
      {"iZOZFiles", nullptr, FinalizeZOZFiles},
      {"uThreadPrinter", InitializeThreadPrinter, FinalizeThreadPrinter},
      {"iZOZStyle", nullptr, FinalizeZOZStyle},
      {"uRegex", InitializeRegex, FinalizeRegex},
      {"iDBTypes", InitializeDBTypes, nullptr},
  };
  return units;
}
