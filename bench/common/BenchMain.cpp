// The main of every benchmark program: Google Benchmark's console output, then the
// ratio of each registered pair of benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/PeerRatio.h"

namespace benchbase {
namespace {

// Gathers the pairs registered before main, lets the reporter print each run as usual while it
// keeps one time per function name and argument string, and prints the ratios once all runs are
// done. The pair list is a local static, so it is built on first use, even when a registration in
// another source file runs ahead of this file's own initialisers.
std::vector<std::pair<std::string, std::string>>& Pairs() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // A failed run has no time worth keeping, so without another run its pair prints no ratio.
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate;
      if (median && r.aggregate_name != "median") continue;
      // Real time for benchmarks measured by it (several threads), else CPU time.
      const double t = r.run_name.time_type.empty() ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      TTime& slot = fTimes[{r.run_name.function_name, r.run_name.args}];
      // A median replaces a single run and is not replaced by one; without medians the last run's
      // time stays.
      if (median || !slot.median) slot = {t, median};
    }
  }

  void Finalize() override {
    bool header = false;
    for (const auto& [ours, peer] : Pairs()) {
      for (const auto& [key, time] : fTimes) {
        if (key.first != ours) continue;
        auto p = fTimes.find({peer, key.second});
        // Skipped when the peer has no run with the same arguments, or when our time would make
        // the division meaningless. Ours at 2 ms and the peer at 5 ms print 2.50x.
        if (p == fTimes.end() || time.value <= 0) continue;
        if (!header) std::printf("\nRatio to the peer (peer's time / ours; above 1 is faster than the peer):\n");
        header = true;
        const std::string args = key.second.empty() ? "" : "/" + key.second;
        std::printf("  %-44s vs %-36s %8.2fx\n", (ours + args).c_str(), (peer + args).c_str(),
                    p->second.value / time.value);
      }
    }
    std::fflush(stdout);
    ConsoleReporter::Finalize();
  }

 private:
  // The value is in the benchmark's own time unit, so both sides of a pair must be registered with
  // the same unit.
  struct TTime {
    double value = 0;
    bool median = false;
  };
  std::map<std::pair<std::string, std::string>, TTime> fTimes;
};

}  // namespace

int PeerRatio(const char* ours, const char* peer) {
  Pairs().emplace_back(ours, peer);
  return 0;
}

}  // namespace benchbase

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchbase::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
