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
std::map<std::string, TFuzzTargetRun>& Targets() {
  static std::map<std::string, TFuzzTargetRun> targets;
  return targets;
}
std::map<std::string, size_t>& MaxLens() {
  static std::map<std::string, size_t> lens;
  return lens;
}
TFuzzTargetRun gRun = nullptr;

// The target's own -max_len after the program's arguments, unless they give one.
void AddMaxLen(const std::string& name, int* argc, char*** argv) {
  auto it = MaxLens().find(name);
  if (it == MaxLens().end()) return;
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  static std::string flag;
  static std::vector<char*> args;
  flag = "-max_len=" + std::to_string(it->second);
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}
}  // namespace

bool SetFuzzTargetMaxLen(const char* name, size_t maxLen) {
  MaxLens()[name] = maxLen;
  return true;
}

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
  AddMaxLen(it->first, argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gRun(data, size); }
