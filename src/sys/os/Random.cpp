#include "sys/os/Random.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>

namespace os {
namespace {
std::mutex gLock;
constinit std::atomic<bool> gHasSource{false};
TRandomSource& Source() {
  static TRandomSource s;
  return s;
}
}  // namespace

bool RandomBytes(void* out, std::size_t n) {
  if (gHasSource.load(std::memory_order_acquire)) {
    std::lock_guard g(gLock);
    if (Source()) {
      Source()(out, n);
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
  std::lock_guard g(gLock);
  TRandomSource old = std::move(Source());
  Source() = std::move(source);
  gHasSource.store(static_cast<bool>(Source()), std::memory_order_release);
  return old;
}

}  // namespace os
