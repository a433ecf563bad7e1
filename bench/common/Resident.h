// The process's resident size now, for benches that print memory beside time.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

inline double ResidentKiBNow() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %lf", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

// The growth of the peak resident size, in bytes, while AWork runs in a forked child of its
// own (the parent's heap and peak stay as they were); -1 when the child gives no figure.
// APrepare runs in the child before the starting size is taken (e.g. to drop caches that
// earlier work in the parent left resident).
template <class Work, class Prepare>
long long PeakGrowthInChild(Work&& AWork, Prepare&& APrepare) {
  auto status = [](const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
    return 0LL;
  };
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    APrepare();
    malloc_trim(0);  // free pages of the heap are not counted before and reused after
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long long before = status("VmRSS:");
    AWork();
    const long long grown = status("VmHWM:") - before;
    const ssize_t w = write(fds[1], &grown, sizeof grown);
    _exit(w == sizeof grown ? 0 : 1);
  }
  close(fds[1]);
  long long grown = -1;
  if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return grown;
}

template <class Work>
long long PeakGrowthInChild(Work&& AWork) {
  return PeakGrowthInChild(static_cast<Work&&>(AWork), [] {});
}
