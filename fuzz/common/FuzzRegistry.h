// The targets registered in the one fuzz program, and the choice of one by the name the
// program is started by (fuzzers/<target> is a link to it) or PM_FUZZ_TARGET.
#pragma once

#include <cstddef>

#include "common/FuzzTarget.h"

struct TFuzzTargetEntry {
  const char* Name;
  TFuzzTargetRun Run;
  size_t MaxLen;  // 0: the driver's own choice
};

// The chosen target; an unknown name lists the targets and ends the program (exit code 2).
const TFuzzTargetEntry& ChooseFuzzTarget(const char* argv0);
