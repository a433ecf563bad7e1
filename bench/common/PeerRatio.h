// Ratios of our benchmarks to their peers, printed after the run: a pair names our
// benchmark function and the peer's; instances with the same arguments are paired.
// The ratio is the peer's time over ours (1.0x: as fast as the peer; 0.5x: half its
// speed), from the median of repetitions when there are any.
#pragma once

namespace benchbase {

// Registers a pair at static initialisation; the returned value only anchors the call.
int PeerRatio(const char* ours, const char* peer);

}  // namespace benchbase

#define PM_BENCH_CONCAT2(a, b) a##b
#define PM_BENCH_CONCAT(a, b) PM_BENCH_CONCAT2(a, b)
#define PM_PEER_RATIO(ours, peer) \
  [[maybe_unused]] static const int PM_BENCH_CONCAT(kPeerRatio, __COUNTER__) = benchbase::PeerRatio(#ours, #peer)
