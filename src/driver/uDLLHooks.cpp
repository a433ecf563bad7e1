#include "driver/uDLLHooks.h"

#include <mutex>

#include "sys/os/OsServices.h"

namespace {
struct THookList {
  std::mutex Lock;
  std::vector<std::pair<String, void*>> Items;
};
constinit THookList* gHooks = nullptr;  // from the unit's initialisation to its finalisation
}  // namespace

void CFxDllHooks::FreeHookLibraries() {
  if (!gHooks) return;
  std::vector<std::pair<String, void*>> items;
  {
    std::lock_guard g(gHooks->Lock);
    items.swap(gHooks->Items);
  }
  for (auto& [name, handle] : items)
    if (handle) os::FreeLibrary(handle);
}

void CFxDllHooks::Add(const String& aName, void* aHandle) {
  if (!gHooks) return;
  std::lock_guard g(gHooks->Lock);
  gHooks->Items.emplace_back(aName, aHandle);
}

size_t CFxDllHooks::Count() {
  if (!gHooks) return 0;
  std::lock_guard g(gHooks->Lock);
  return gHooks->Items.size();
}


void InitializeuDLLHooks() {
  gHooks = new THookList;
  CFxDllHooks::FreeHookLibraries();
}

void FinalizeuDLLHooks() {
  // Nothing is freed at this point: the libraries went with the project's shut-down.
  delete gHooks;
  gHooks = nullptr;
}
