// The profiler's helpers: the data-version check of its records and the hash that names a
// method on a thread.
#pragma once

#include <limits>

#include "appservices/iPmProfiler.h"

class CFxProfilerFunc {
 public:
  CFxProfilerFunc() = delete;
  // Passes when 1 <= AReadDataVersion <= ACurrentDataVersion; otherwise raises
  // EProfilerDataVersion "Data nejsou konzistentní.".
  static void CheckDataVersion(Byte AReadDataVersion, Byte ACurrentDataVersion);
  // The profiler's 32-bit CRC over the text's UTF-16LE bytes: generator 0x04C11DB7 most
  // significant bit first, register from 0xFFFFFFFF, each byte entering after the table
  // step, four zero bytes at the end, no final inversion.
  static Cardinal Crc(const String& AText);
  // The key text of a call at a grouping level: the thread id in decimal, then the area,
  // class and method (level 0), area and method (1) or the area alone (2).
  static String MethodKey(Cardinal AThreadID, const String& AArea, const String& AClass, const String& AMethod,
                          TPmOutputGroupBy AGroupBy);
  // The method id of a method on a thread (the call data's hash at level 0).
  static Cardinal MethodID(Cardinal AThreadID, const String& AArea, const String& AClass, const String& AMethod);

  // Record reading: the version byte checked against the reader's own (returned), and an
  // Int32 count of items at least AMinItemSize bytes each. A negative count raises EProfiler
  // "Data nejsou konzistentní.", one larger than the bytes left can hold EReadError.
  static Byte ReadDataVersion(TStream* AStream, Byte ACurrentDataVersion);
  static Integer ReadCount(TStream* AStream, Integer AMinItemSize);
  [[noreturn]] static void RaiseInconsistent();

  // Sums and differences of figures that may come from a file: held at the type's limits
  // instead of overflowing.
  template <class T>
  static T SaturatedAdd(T a, T b) {
    T r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  }
  template <class T>
  static T SaturatedSub(T a, T b) {
    T r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  }
};
