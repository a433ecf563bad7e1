/*
 * Sends a debug text to the installed sink, or else to stderr if the environment enables it; one
 * lock spans the choice, the write and a sink swap.
 */
#include "sys/system/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "sys/system/Strings.h"

namespace {
// Recursive, so a sink may itself call OutputDebugString on the same thread without blocking on
// the lock.
std::recursive_mutex gLock;
TDebugOutputSink& Sink() {
  static TDebugOutputSink sink;
  return sink;
}
bool StderrEnabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("PM_DEBUG_OUTPUT");
    return v && *v && !(v[0] == '0' && v[1] == 0);
  }();
  return enabled;
}
}  // namespace

void OutputDebugString(const String& text) noexcept {
  try {
    std::lock_guard g(gLock);
    if (Sink()) {
      Sink()(text);
    } else if (StderrEnabled()) {
      std::string s = StringToUTF8(text);
      s.push_back('\n');
      std::fwrite(s.data(), 1, s.size(), stderr);
    }
  } catch (...) {
    // Debug output is best effort by nature.
  }
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink) {
  std::lock_guard g(gLock);
  TDebugOutputSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}
