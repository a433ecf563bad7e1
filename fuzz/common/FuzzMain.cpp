// The registry of the one program that holds every target (common/FuzzRegistry.h). Its
// driver is libFuzzer in the clang build (common/LibFuzzerMain.cpp) and our own replay
// driver elsewhere (common/ReplayMain.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "common/FuzzRegistry.h"

namespace {
std::map<std::string, TFuzzTargetEntry>& Targets() {
  static std::map<std::string, TFuzzTargetEntry> targets;
  return targets;
}
}  // namespace

bool RegisterFuzzTarget(const char* name, TFuzzTargetRun run, size_t maxLen) {
  if (!Targets().emplace(name, TFuzzTargetEntry{name, run, maxLen}).second) {
    std::fprintf(stderr, "fuzz target %s registered twice\n", name);
    std::abort();
  }
  return true;
}

const TFuzzTargetEntry& ChooseFuzzTarget(const char* argv0) {
  const char* chosen = std::getenv("PM_FUZZ_TARGET");
  if (!chosen || !*chosen) {
    chosen = argv0 ? argv0 : "";
    if (const char* slash = std::strrchr(chosen, '/')) chosen = slash + 1;
  }
  auto it = Targets().find(chosen);
  if (it == Targets().end()) {
    std::fprintf(stderr, "no fuzz target named '%s'; start the program as one of:\n", chosen);
    for (const auto& [name, target] : Targets()) std::fprintf(stderr, "  %s\n", name.c_str());
    std::exit(2);
  }
  return it->second;
}
