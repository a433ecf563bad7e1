// Loads and unloads the module many times in one process, as a host that opens its bank
// drivers on demand does, calling one export each time. After a few warm-up cycles (the
// libraries the module needs load once and stay), the cycles must not grow the process's
// heap by 1 MB or more a thousand cycles (1000 bytes a cycle), and its threads, descriptors
// and mapped files must be back where they were.
// Usage: module-cycles <module> [cycles, 1000 by default]; prints the figures, exits 1 on a
// failure.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PM_ASAN)
// The sanitizer runtime's own count (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define PM_LIVE_HEAP 1
#endif

namespace {

// Bytes the process's allocator holds for live blocks (freed ones under the sanitizer's
// quarantine do not count).
long long LiveHeap() {
#ifdef PM_LIVE_HEAP
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  malloc_trim(0);
  struct mallinfo2 m = mallinfo2();
  return static_cast<long long>(m.uordblks + m.hblkhd);
#endif
}

int Entries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Mappings of files: a library loaded again at every cycle and never unloaded shows here
// (anonymous ones come and go with the allocator).
int FileMappings() {
  std::ifstream in("/proc/self/maps");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.find(" /") != std::string::npos;
  return n;
}

struct TState {
  long long Heap;
  int Threads, Fds, Maps;
};

TState Now() { return {LiveHeap(), Entries("/proc/self/task"), Entries("/proc/self/fd"), FileMappings()}; }

bool Cycle(const char* module) {
  void* h = dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return false;
  }
  using TWhoIsWho = int32_t (*)();
  auto who = reinterpret_cast<TWhoIsWho>(dlsym(h, "GetWhoIsWho"));
  bool ok = who && who() == 37004;
  if (!ok) std::fprintf(stderr, "GetWhoIsWho did not answer 37004\n");
  dlclose(h);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <module> [cycles]\n", argv[0]);
    return 2;
  }
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int warmUp = 5;
  for (int i = 0; i < warmUp; ++i)
    if (!Cycle(argv[1])) return 1;
  TState before = Now();
  for (int i = 0; i < cycles; ++i)
    if (!Cycle(argv[1])) return 1;
  TState after = Now();
  long long growth = after.Heap - before.Heap;
  std::printf("%d cycles: heap %+lld bytes (%.1f per cycle), threads %d -> %d, descriptors %d -> %d, mappings %d -> %d\n",
              cycles, growth, cycles ? double(growth) / cycles : 0.0, before.Threads, after.Threads, before.Fds,
              after.Fds, before.Maps, after.Maps);
  bool ok = growth < 1000LL * cycles && after.Threads == before.Threads && after.Fds == before.Fds && after.Maps == before.Maps;
  if (!ok) std::printf("FAILED\n");
  return ok ? 0 : 1;
}
