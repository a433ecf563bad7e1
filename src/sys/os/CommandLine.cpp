/*
 * Keeps one parameter list, read from the kernel on first use or replaced by SetCommandLineParams,
 * and answers queries from it under one lock.
 */
#include "sys/os/CommandLine.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "sys/system/Strings.h"

namespace os {
namespace {
std::mutex gCommandLineLock;
bool gLoaded = false;  // guarded by gCommandLineLock

std::vector<String>& Params() {
  static std::vector<String> p;
  return p;
}

// argv of this process, NUL-separated, as the kernel keeps it.
std::vector<String> ReadOwnCommandLine() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<String> r;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    // A last piece without its NUL still counts. Empty arguments are kept: "a\0\0b\0" gives "a",
    // "" and "b", with nothing added after the final NUL.
    if (end == std::string::npos) end = all.size();
    r.push_back(UTF8ToString(std::string_view(all).substr(start, end - start)));
    start = end + 1;
  }
  return r;
}

// The caller must hold gCommandLineLock; the reference is valid for use only while it does.
std::vector<String>& Loaded() {
  if (!gLoaded) {
    Params() = ReadOwnCommandLine();
    gLoaded = true;
  }
  return Params();
}
}  // namespace

Integer ParamCount() {
  std::lock_guard g(gCommandLineLock);
  size_t n = Loaded().size();
  return n ? static_cast<Integer>(n - 1) : 0;
}

String ParamStr(Integer index) {
  std::lock_guard g(gCommandLineLock);
  const std::vector<String>& p = Loaded();
  if (index < 0 || static_cast<size_t>(index) >= p.size()) return String();
  return p[static_cast<size_t>(index)];
}

std::vector<String> SetCommandLineParams(std::vector<String> params) {
  std::lock_guard g(gCommandLineLock);
  std::vector<String> old = std::move(Loaded());
  // An empty list leaves gLoaded false, so the next query reads the process's own command line
  // again.
  gLoaded = !params.empty();
  Params() = std::move(params);
  return old;
}

}  // namespace os
