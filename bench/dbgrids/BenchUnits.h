// The units of the platform grid's benches, started once per process, with the headless
// backend and the pango text measurer.
#pragma once

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "dbgrids/DBGridsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

// The first call does the work in a static's initializer and later calls return at once. As the
// function is inline, all source files that include this header share that one static. Call it
// before creating a grid or window.
inline void StartDBGridBenchUnits() {
  static const bool started = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                               BusinessObjectsUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(),
                               DBGridsUnits()});
    // The measurer and the backend are set after the units have started and before the function
    // returns, so callers create their windows with both in place.
    SetTextMeasurer(&TPangoTextMeasurer::Shared());
    SetGuiBackend(CreateHeadlessBackend());
    return true;
  }();
  (void)started;
}
