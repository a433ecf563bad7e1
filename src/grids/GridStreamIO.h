// The 32-bit little-endian values of the grids' own stream layouts.
#pragma once

#include "sys/system/Streams.h"

inline void WriteLE32(TStream* s, Integer v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  s->WriteBuffer(b, 4);
}

// Raises the stream's read error when fewer than four bytes are left.
inline Integer ReadLE32(TStream* s) {
  uint8_t b[4];
  s->ReadBuffer(b, 4);
  return static_cast<Integer>(Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24);
}

// The bytes still to read.
inline Int64 BytesLeft(TStream* s) { return s->GetSize() - s->GetPosition(); }
