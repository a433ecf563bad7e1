// All fuzz targets are linked into one program (the layers are linked once, not once a
// target); the name the program is started by picks the target. Each target's entry:
//   PM_FUZZ_TARGET(fuzz_name) { ... use data and size ... }
#pragma once

#include <cstddef>
#include <cstdint>

using TFuzzTargetRun = int (*)(const uint8_t* data, size_t size);

// maxLen: the target's longest input (libFuzzer's -max_len) unless the run names one; 0 leaves
// libFuzzer's own choice.
bool RegisterFuzzTarget(const char* name, TFuzzTargetRun run, size_t maxLen = 0);

#define PM_FUZZ_TARGET(name) PM_FUZZ_TARGET_MAX_LEN(name, 0)

// A target whose inputs must be long to reach its paths (long chains, deep nesting).
#define PM_FUZZ_TARGET_MAX_LEN(name, maxLen)                                   \
  static int name##_Run(const uint8_t* data, size_t size);                    \
  [[maybe_unused]] static const bool name##_Registered = RegisterFuzzTarget(#name, name##_Run, maxLen); \
  static int name##_Run(const uint8_t* data, size_t size)
