// Times our code and a peer library on the same data in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Each iteration runs ours `batch` times, then the peer as often. The reported time is
// ours for the batch (register the benchmark with UseManualTime()); the counters give
// ours and the peer's time per run ("ns", "peer_ns") and "ratio", the peer's time over
// ours: 1.0 is the peer's speed, above it faster.
template <class Ours, class Peer>
void RunBesidePeer(benchmark::State& state, int batch, Ours&& ours, Peer&& peer) {
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTotal{}, peerTotal{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) ours();
    const auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) peer();
    const auto t2 = Clock::now();
    oursTotal += t1 - t0;
    peerTotal += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double o = std::chrono::duration<double>(oursTotal).count();
  const double p = std::chrono::duration<double>(peerTotal).count();
  state.counters["ratio"] = o > 0 ? p / o : 0;
  const double runs = static_cast<double>(state.iterations()) * batch;
  state.counters["ns"] = runs > 0 ? o * 1e9 / runs : 0;
  state.counters["peer_ns"] = runs > 0 ? p * 1e9 / runs : 0;
}
