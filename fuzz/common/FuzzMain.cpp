// libFuzzer's entry points for the one program that holds every target. The target is the
// program's file name (fuzzers/<target> is a link to the program) or PM_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/FuzzTarget.h"

namespace {
struct TTarget {
  TFuzzTargetRun Run;
  size_t MaxLen;
};
std::map<std::string, TTarget>& Targets() {
  static std::map<std::string, TTarget> targets;
  return targets;
}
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

bool RegisterFuzzTarget(const char* name, TFuzzTargetRun run, size_t maxLen) {
  if (!Targets().emplace(name, TTarget{run, maxLen}).second) {
    std::fprintf(stderr, "fuzz target %s registered twice\n", name);
    std::abort();
  }
  return true;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* chosen = std::getenv("PM_FUZZ_TARGET");
  if (!chosen || !*chosen) {
    chosen = *argc > 0 ? (*argv)[0] : "";
    if (const char* slash = std::strrchr(chosen, '/')) chosen = slash + 1;
  }
  auto it = Targets().find(chosen);
  if (it == Targets().end()) {
    std::fprintf(stderr, "no fuzz target named '%s'; start the program as one of:\n", chosen);
    for (const auto& [name, target] : Targets()) std::fprintf(stderr, "  %s\n", name.c_str());
    std::exit(2);
  }
  gRun = it->second.Run;
  AddMaxLen(argc, argv, it->second.MaxLen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gRun(data, size); }
