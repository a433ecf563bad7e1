// Random bytes from a counter and fixed memory figures instead of the system's: names,
// salts and GUIDs made while an input runs, and lines showing the process's memory, take
// the same branches in every run.
#include <cstdint>
#include <cstring>

#include "sys/os/OsServices.h"
#include "sys/os/Random.h"

namespace {
const bool kFixedProcess = [] {
  os::SetMemoryFiguresSource([] { return os::TMemoryFigures{48u << 20, 64u << 20}; });
  os::SetRandomSource([](void* out, std::size_t n) {
    static std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto* p = static_cast<unsigned char*>(out);
    while (n) {
      // splitmix64
      std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      z ^= z >> 31;
      std::size_t k = n < sizeof z ? n : sizeof z;
      std::memcpy(p, &z, k);
      p += k;
      n -= k;
    }
  });
  return true;
}();
}  // namespace
