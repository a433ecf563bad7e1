// The user's registry file: any bytes parse without a fault, and what is written back
// reads back as the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "sys/os/Registry.h"

PM_FUZZ_TARGET(fuzz_registry_text) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  os::TRegStore store = os::ParseRegistryText(text);
  std::string written = os::FormatRegistryText(store);
  os::TRegStore again = os::ParseRegistryText(written);
  if (again.size() != store.size()) std::abort();
  for (const auto& [key, k] : store) {
    auto it = again.find(key);
    if (it == again.end() || it->second.Values.size() != k.Values.size()) std::abort();
    for (const auto& [name, v] : k.Values) {
      auto w = it->second.Values.find(name);
      if (w == it->second.Values.end() || w->second.Value != v.Value) std::abort();
    }
  }
  return 0;
}
