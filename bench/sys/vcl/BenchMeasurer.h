// The fixed-metric text measurer for one benchmark: installed while the returned guard lives,
// the measurer before it put back when the guard goes, so that the benchmarks run after it in
// the same program measure with the one they say they do.
#pragma once

#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/TextMeasure.h"

[[nodiscard]] inline auto FixedMeasurerWhileBenchmarking() {
  static TFixedTextMeasurer measurer;
  ITextMeasurer* previous = SetTextMeasurer(&measurer);
  return TScopeExit([previous] { SetTextMeasurer(previous); });
}
