/*
 * Fills buffers from an installed source or, without one, from /dev/urandom. Installing swaps the
 * source under a lock and then updates an atomic flag that readers check first.
 */
#include "sys/os/Random.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>

namespace os {
namespace {
std::mutex gRandomLock;
constinit std::atomic<bool> gHasRandomSource{false};
TRandomSource& RandomSource() {
  static TRandomSource s;
  return s;
}
}  // namespace

bool RandomBytes(void* out, std::size_t n) {
  // The flag spares the lock while no source is installed; the second test below covers a source
  // removed meanwhile.
  if (gHasRandomSource.load(std::memory_order_acquire)) {
    std::lock_guard g(gRandomLock);
    if (RandomSource()) {
      // Runs under the lock, so a source must not call back into these functions.
      RandomSource()(out, n);
      return true;
    }
  }
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, static_cast<char*>(out) + done, n - done);
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return done == n;
}

unsigned RandomSeed() {
  unsigned seed = 0;
  if (!RandomBytes(&seed, sizeof seed)) seed = std::random_device{}();
  return seed;
}

TRandomSource SetRandomSource(TRandomSource source) {
  std::lock_guard g(gRandomLock);
  TRandomSource old = std::move(RandomSource());
  RandomSource() = std::move(source);
  gHasRandomSource.store(static_cast<bool>(RandomSource()), std::memory_order_release);
  return old;
}

}  // namespace os
