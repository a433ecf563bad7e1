// Hex texts of stream images for the persistence tests.
#pragma once

#include <cstdio>
#include <string>

#include "sys/system/Types.h"

// "02 01 12" -> bytes; blanks are ignored.
inline TBytes Hex(const std::string& text) {
  TBytes r;
  // Holds the first digit of a pair, -1 when none is waiting. Other characters are skipped even
  // inside a pair, so "0 2" gives 02; a lone last digit is dropped.
  int hi = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (hi < 0) {
      hi = v;
    } else {
      r.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  return r;
}

inline std::string ToHex(const TBytes& bytes) {
  std::string r;
  // Room for a blank, two digits and the terminator.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    r += buf;
  }
  return r;
}
