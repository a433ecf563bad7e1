// Positions, sizes and counts at the ends of Integer: a host or a message may hand any value,
// and a sum of them must stay on its own side instead of wrapping (or being undefined).
#pragma once

#include <algorithm>
#include <limits>

#include "sys/system/Types.h"

// The most a window holds on a side; sizes, extents and widths a control keeps stay within it,
// so that no paint walks more pixels than a window can have.
constexpr Integer kMaxWindowSide = 0x7FFF;

// Any whole number, brought to the nearer end of Integer.
constexpr Integer SatInteger(Int64 v) {
  return static_cast<Integer>(
      std::clamp<Int64>(v, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

// a + b and a - b, saturated at the ends of Integer; the operands may be any 64-bit values
// (a parameter read at full width), the sum is taken without overflow.
constexpr Integer SatAdd(Int64 a, Int64 b) {
  Int64 s = 0;
  if (__builtin_add_overflow(a, b, &s)) return b > 0 ? std::numeric_limits<Integer>::max()
                                                     : std::numeric_limits<Integer>::min();
  return SatInteger(s);
}
constexpr Integer SatSub(Int64 a, Int64 b) {
  Int64 s = 0;
  if (__builtin_sub_overflow(a, b, &s)) return b < 0 ? std::numeric_limits<Integer>::max()
                                                     : std::numeric_limits<Integer>::min();
  return SatInteger(s);
}
// The midpoint of two Integers, without overflow.
constexpr Integer SatMid(Integer a, Integer b) { return static_cast<Integer>((Int64{a} + b) / 2); }
// A coordinate to paint at, cut at one window's side beyond a window: what lies further never
// shows, and a paint that adds its insets and borders to it cannot wrap.
constexpr Integer PaintedCoord(Int64 v) {
  return static_cast<Integer>(std::clamp<Int64>(v, -kMaxWindowSide, 2 * kMaxWindowSide));
}
