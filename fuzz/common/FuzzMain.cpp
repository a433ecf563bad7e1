// libFuzzer's entry points for the one program that holds every target. The target is the
// program's file name (fuzzers/<target> is a link to the program) or PM_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "common/FuzzTarget.h"

namespace {
std::map<std::string, TFuzzTargetRun>& Targets() {
  static std::map<std::string, TFuzzTargetRun> targets;
  return targets;
}
TFuzzTargetRun gRun = nullptr;
}  // namespace

bool RegisterFuzzTarget(const char* name, TFuzzTargetRun run) {
  if (!Targets().emplace(name, run).second) {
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
    for (const auto& [name, run] : Targets()) std::fprintf(stderr, "  %s\n", name.c_str());
    std::exit(2);
  }
  gRun = it->second;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gRun(data, size); }
