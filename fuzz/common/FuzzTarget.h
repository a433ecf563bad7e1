// All fuzz targets are linked into one program (the layers are linked once, not once a
// target); the name the program is started by picks the target. Each target's entry:
//   PM_FUZZ_TARGET(fuzz_name) { ... use data and size ... }
// A target whose inputs must be longer than libFuzzer's default length names its own:
//   PM_FUZZ_MAX_LEN(fuzz_name, 65536);
// (a -max_len given on the command line wins).
#pragma once

#include <cstddef>
#include <cstdint>

using TFuzzTargetRun = int (*)(const uint8_t* data, size_t size);

bool RegisterFuzzTarget(const char* name, TFuzzTargetRun run);
bool SetFuzzTargetMaxLen(const char* name, size_t maxLen);

#define PM_FUZZ_TARGET(name)                                                   \
  static int name##_Run(const uint8_t* data, size_t size);                    \
  [[maybe_unused]] static const bool name##_Registered = RegisterFuzzTarget(#name, name##_Run); \
  static int name##_Run(const uint8_t* data, size_t size)

#define PM_FUZZ_MAX_LEN(name, bytes) \
  [[maybe_unused]] static const bool name##_MaxLen = SetFuzzTargetMaxLen(#name, bytes)
