// The process's resident size now, for benches that print memory beside time.
#pragma once

#include <cstdio>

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
