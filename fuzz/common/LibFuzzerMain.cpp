// libFuzzer's entry points (the clang build, scripts/fuzz): coverage-guided random fuzzing.
#include <cstring>
#include <string>
#include <vector>

#include "common/FuzzRegistry.h"

namespace {
TFuzzTargetRun gRun = nullptr;

// The target's -max_len appended to the arguments, unless they name one (libFuzzer reads the
// arguments after this initialisation).
void AddMaxLen(int* argc, char*** argv, size_t maxLen) {
  if (maxLen == 0) return;
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  static std::vector<char*> args;
  static std::string flag;
  flag = "-max_len=" + std::to_string(maxLen);
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argv = args.data();
  ++*argc;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const TFuzzTargetEntry& target = ChooseFuzzTarget(*argc > 0 ? (*argv)[0] : nullptr);
  gRun = target.Run;
  AddMaxLen(argc, argv, target.MaxLen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gRun(data, size); }
