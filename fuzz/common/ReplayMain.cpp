// CI's fuzz driver where there is no libFuzzer (the g++ sanitizer tree, scripts/test): the
// kept inputs run first, then a fixed number of inputs made from them with a fixed seed, so
// that one commit always gives one result. It has no coverage feedback; coverage-guided
// random fuzzing is libFuzzer's, in the clang build (scripts/fuzz).
//
//   <target> [-seed=N] [-runs=N] [-max_len=N] [-timeout=SECONDS] [-artifact_prefix=PATH]
//            [DIR|FILE]...
//
// A failing input (a sanitizer report, a deadly signal, an exception left uncaught, a run
// longer than the timeout) is written to PATH + "crash-<hash>" and named in the log as
// libFuzzer names it ("Test unit written to ..."), which scripts/fuzz-lib.sh reads. Leaks are
// found at the exit, for the whole run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>


#include "common/FuzzRegistry.h"

// The layers are never finalised here (fuzz/common), so the blocks that the object pool keeps
// for its next objects are still there at the exit, chained through their first words in
// poisoned memory: the leak checker is to read those words too, or it takes the blocks for
// leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() { return "use_poisoned=1"; }

namespace {

using TBytes = std::vector<uint8_t>;

// libFuzzer's limits when neither the target nor the run names one.
constexpr size_t kMinDefaultMaxLen = 4096;
constexpr int kMutationsPerInput = 5;

// The input being run, for the crash hooks below.
const uint8_t* gData = nullptr;
size_t gSize = 0;
const char* gKeptPath = nullptr;
std::string gArtifactPrefix;
unsigned gTimeout = 0;
std::atomic<bool> gDumped{false};

void Say(const char* text) { (void)!::write(2, text, std::strlen(text)); }

// Writes the running input once, with the calls a signal handler may make.
void DumpInput() {
  if (gDumped.exchange(true) || !gData) return;
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (size_t i = 0; i < gSize; ++i) hash = (hash ^ gData[i]) * 0x100000001b3u;
  char path[4096];
  std::snprintf(path, sizeof path, "%scrash-%016" PRIx64, gArtifactPrefix.c_str(), hash);
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    for (size_t done = 0; done < gSize;) {
      ssize_t n = ::write(fd, gData + done, gSize - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    Say("Test unit written to ");
    Say(path);
    Say("\n");
  }
  if (gKeptPath) {
    Say("(the kept input ");
    Say(gKeptPath);
    Say(")\n");
  }
}

void SayError(const char* what) {
  char line[256];
  std::snprintf(line, sizeof line, "==%d== ERROR: pm-fuzz: %s\n", static_cast<int>(::getpid()), what);
  Say(line);
}

void OnDeadlySignal(int sig) {
  if (!gDumped.load()) SayError(sig == SIGALRM ? "timeout (deadly signal)" : "deadly signal");
  DumpInput();
  if (sig == SIGALRM) ::_exit(70);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallHooks() {
  // A sanitizer report (with abort_on_error, before the abort). Looked up rather than linked,
  // so that a tree built without sanitizers links too. g++ links the undefined-behaviour
  // checker as a run time of its own, with its own callback.
  using TSetCallback = void (*)(void (*)());
  if (auto set = reinterpret_cast<TSetCallback>(::dlsym(RTLD_DEFAULT, "__sanitizer_set_death_callback"))) set(DumpInput);
  if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
    if (auto set = reinterpret_cast<TSetCallback>(::dlsym(ubsan, "__sanitizer_set_death_callback"))) set(DumpInput);
    ::dlclose(ubsan);
  }
  std::set_terminate([] {
    SayError("uncaught exception (deadly signal)");
    DumpInput();
    std::abort();
  });
  // The sanitizers handle the faults themselves and end through the callback above.
  for (int sig : {SIGABRT, SIGALRM}) {
    struct sigaction sa{};
    sa.sa_handler = OnDeadlySignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

TFuzzTargetRun gRun = nullptr;

void RunOne(const TBytes& input, const char* keptPath) {
  // A buffer of the input's exact size, so that a read past its end is reported.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size()]);
  if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
  gData = copy.get();
  gSize = input.size();
  gKeptPath = keptPath;
  if (gTimeout) ::alarm(gTimeout);
  gRun(copy.get(), input.size());
  if (gTimeout) ::alarm(0);
  gData = nullptr;
}

// splitmix64: the same numbers from one seed on every machine and library.
struct TRandom {
  uint64_t State;
  uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
};

const uint8_t kInteresting[] = {0, 1, 0x7f, 0x80, 0xff, '0', '9', '-', ' ', '\t', '\n', '\r', '"', '\'',
                                '<', '>', '/', '\\', '(', ')', '[', ']', '{', '}', ';', ',', '.', '=', '%', '&'};

// One change: a bit flipped, a byte replaced, bytes inserted or erased, a piece copied from
// elsewhere in the input, or a splice with another kept input.
void Mutate(TBytes& b, const std::vector<TBytes>& pool, TRandom& r, size_t maxLen) {
  const TBytes& other = pool[r.Below(pool.size())];
  switch (r.Below(9)) {
    case 0:
      if (!b.empty()) b[r.Below(b.size())] ^= static_cast<uint8_t>(1u << r.Below(8));
      break;
    case 1:
      if (!b.empty()) b[r.Below(b.size())] = static_cast<uint8_t>(r.Next());
      break;
    case 2:
      if (!b.empty()) b[r.Below(b.size())] = kInteresting[r.Below(sizeof kInteresting)];
      break;
    case 3: {  // a few random bytes
      size_t at = r.Below(b.size() + 1), n = 1 + r.Below(8);
      TBytes add(n);
      for (auto& c : add) c = static_cast<uint8_t>(r.Next());
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
      break;
    }
    case 4: {  // a run of one byte, for lengths and repetitions
      size_t at = r.Below(b.size() + 1), n = 1 + r.Below(128);
      uint8_t c = r.Below(2) ? kInteresting[r.Below(sizeof kInteresting)] : static_cast<uint8_t>(r.Next());
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), n, c);
      break;
    }
    case 5:
      if (!b.empty()) {
        size_t at = r.Below(b.size()), n = 1 + r.Below(std::min<size_t>(b.size() - at, b.size() / 4 + 1));
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
      }
      break;
    case 6:
      if (!b.empty()) {  // a piece of the input again elsewhere
        size_t from = r.Below(b.size()), n = 1 + r.Below(std::min<size_t>(b.size() - from, 64));
        TBytes piece(b.begin() + static_cast<std::ptrdiff_t>(from),
                     b.begin() + static_cast<std::ptrdiff_t>(from + n));
        size_t at = r.Below(b.size() + 1);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
      }
      break;
    case 7:
      if (!other.empty()) {  // a piece of another input inserted
        size_t from = r.Below(other.size()), n = 1 + r.Below(other.size() - from);
        size_t at = r.Below(b.size() + 1);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                 other.begin() + static_cast<std::ptrdiff_t>(from + n));
      }
      break;
    default: {  // this input's head with another's tail
      size_t keep = r.Below(b.size() + 1), from = r.Below(other.size() + 1);
      b.resize(keep);
      b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
      break;
    }
  }
  if (b.size() > maxLen) b.resize(maxLen);
}

bool ReadFile(const std::filesystem::path& p, TBytes& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Usage(const char* bad) {
  std::fprintf(stderr,
               "unknown argument '%s'\nusage: <target> [-seed=N] [-runs=N] [-max_len=N] [-timeout=SECONDS] "
               "[-artifact_prefix=PATH] [DIR|FILE]...\n",
               bad);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const TFuzzTargetEntry& target = ChooseFuzzTarget(argc > 0 ? argv[0] : nullptr);
  gRun = target.Run;
  uint64_t seed = 1;
  size_t runs = 10000, maxLen = target.MaxLen;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [a](const char* flag) -> const char* {
      size_t n = std::strlen(flag);
      return std::strncmp(a, flag, n) == 0 ? a + n : nullptr;
    };
    if (const char* v = value("-seed=")) seed = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-runs=")) runs = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-max_len=")) maxLen = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-timeout=")) gTimeout = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    else if (const char* v = value("-artifact_prefix=")) gArtifactPrefix = v;
    else if (a[0] == '-') return Usage(a);
    else if (std::filesystem::is_directory(a)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(a);
    }
  }
  // In path order, so that the mutations depend on the seed and the inputs alone.
  std::sort(files.begin(), files.end());

  std::vector<TBytes> pool;
  pool.reserve(files.size());
  for (const auto& f : files) {
    pool.emplace_back();
    if (!ReadFile(f, pool.back())) {
      std::fprintf(stderr, "cannot read %s\n", f.c_str());
      return 2;
    }
  }
  if (maxLen == 0) {
    maxLen = kMinDefaultMaxLen;
    for (const auto& p : pool) maxLen = std::max(maxLen, p.size());
  }

  InstallHooks();
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < pool.size(); ++i) RunOne(pool[i], files[i].c_str());
  if (pool.empty()) pool.emplace_back();

  TRandom random{seed};
  TBytes input;
  for (size_t run = 0; run < runs; ++run) {
    // Mostly a fresh copy of a kept input; now and then the last input changed further.
    if (run == 0 || random.Below(4) != 0) input = pool[random.Below(pool.size())];
    const int changes = 1 + static_cast<int>(random.Below(kMutationsPerInput));
    for (int k = 0; k < changes; ++k) Mutate(input, pool, random, maxLen);
    RunOne(input, nullptr);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("Done: %zu kept inputs and %zu runs (seed %" PRIu64 ", max_len %zu) in %.1f s\n", files.size(), runs,
              seed, maxLen, seconds);
  return 0;
}
