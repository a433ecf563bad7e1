// Loading and unloading the module with dlopen in one process, as a host does: without a
// configuration file beside it, with a short one and with a long one. The ratio of each to
// the load without a file is printed as the counter "x_no_file", in CPU time of the process
// (the machine's other load does not count).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The short file: the two sections that make the file count and a few log keys.
std::string ShortConfig() { return "[Client]\n[Server]\n[Logs]\nEnabled=0\nLevel=3\nTarget=file\n"; }

// A configuration as an installation keeps it: client and server settings, the [Logs]
// globals, a section for many logs and the settings of other parts; 556 lines.
std::string LongConfig() {
  std::string t = "[Client]\n";
  for (int i = 0; i < 120; ++i) t += "ClientSetting" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
  t += "[Server]\n";
  for (int i = 0; i < 120; ++i) t += "ServerSetting" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
  t += "[Logs]\nEnabled=0\nLevel=3\nTarget=file\nRefreshConfigurationInterval=60\nMaxLogSize=10485760\n";
  const char* names[] = {"SQL",      "Proxy",   "Error",   "Debugger", "Profiling", "WinMsg",  "LogsManager",
                         "SysLog",   "Persist", "Threads", "Timers",   "Bank",      "Driver",  "Project",
                         "Monitor",  "Scripts", "Network", "Reports",  "Exports",   "Imports", "Cache",
                         "Security", "Session", "Tasks",   "Telemetry"};
  for (const char* n : names) {
    t += std::string("[Log.") + n + "]\nEnabled=0\nLevel=4\nTarget=file;memory\nCanFormatText=1\n";
  }
  int lines = 0;
  for (char c : t) lines += c == '\n';
  for (int s = 0; lines < 556; ++s) {
    t += "[Settings" + std::to_string(s) + "]\n";
    ++lines;
    for (int k = 0; k < 9 && lines < 556; ++k, ++lines)
      t += "Key" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\n";
  }
  return t;
}

// A copy of the module in a folder of its own, with the given configuration (none when
// empty); removed at the end of the program.
struct ModuleCopy {
  std::string Path;
  std::string Dir;
  // PM_BENCH_KEEP leaves the copies for a profiler to find their symbols.
  ~ModuleCopy() {
    std::error_code ec;
    if (!Dir.empty() && !getenv("PM_BENCH_KEEP")) fs::remove_all(Dir, ec);
  }
};

const std::string& CopyFor(const std::string& config) {
  static std::map<std::string, ModuleCopy> copies;
  ModuleCopy& m = copies[config];
  if (m.Path.empty()) {
    char tmpl[] = "/tmp/pm-bench-module-XXXXXX";
    if (!mkdtemp(tmpl)) return m.Path;
    m.Dir = tmpl;
    fs::copy_file(PM_MODULE_PATH, m.Dir + "/Qrnl.hbd");
    if (!config.empty()) {
      const std::string cfg = m.Dir + "/PELLAM.CFG";
      std::ofstream(cfg, std::ios::binary) << config;
      // A configuration is written long before the host loads the module.
      std::error_code ec;
      fs::last_write_time(cfg, fs::last_write_time(cfg, ec) - std::chrono::hours(1), ec);
    }
    m.Path = m.Dir + "/Qrnl.hbd";
  }
  return m.Path;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double LoadSeconds(const std::string& path, benchmark::State* state) {
  const double start = ProcessCpuSeconds();
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    if (state) state->SkipWithError(dlerror());
    return 0;
  }
  dlclose(lib);
  return ProcessCpuSeconds() - start;
}

// The mean of a few loads without a file, taken once: the base of the ratios.
double BaseSeconds() {
  static const double base = [] {
    const std::string& path = CopyFor("");
    LoadSeconds(path, nullptr);
    double sum = 0;
    constexpr int n = 50;
    for (int i = 0; i < n; ++i) sum += LoadSeconds(path, nullptr);
    return sum / n;
  }();
  return base;
}

void RunLoads(benchmark::State& state, const std::string& config) {
  const std::string& path = CopyFor(config);
  if (path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const double base = BaseSeconds();
  double sum = 0;
  for (auto _ : state) sum += LoadSeconds(path, &state);
  // dlclose must really unload, or later loads would measure nothing.
  if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
    state.SkipWithError("the module stayed loaded after dlclose");
    return;
  }
  if (state.iterations() > 0 && base > 0) state.counters["x_no_file"] = sum / state.iterations() / base;
}

void BM_LoadModuleWithoutConfiguration(benchmark::State& state) { RunLoads(state, ""); }
void BM_LoadModuleWithShortConfiguration(benchmark::State& state) { RunLoads(state, ShortConfig()); }
void BM_LoadModuleWithLongConfiguration(benchmark::State& state) { RunLoads(state, LongConfig()); }

BENCHMARK(BM_LoadModuleWithoutConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModuleWithShortConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModuleWithLongConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace
