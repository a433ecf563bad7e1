/*
 * Lists the profiler's units with their start and finish routines; the table is static, so the
 * returned span outlives the call.
 */
#include "profiler/ProfilerUnits.h"

#include "profiler/fProfilingForm.h"
#include "profiler/iProfilerAreas.h"
#include "profiler/uProfilerACe.h"

std::span<const TUnitInfo> ProfilerUnits() {
  static const TUnitInfo units[] = {
      {"uProfilerACe", InitializeProfilerACe, FinalizeProfilerACe},
      {"rProfilerArea", InitializeProfilerAreaForms, FinalizeProfilerAreaForms},
      {"fProfilingForm", InitializeProfilingForm, FinalizeProfilingForm},
  };
  return units;
}
