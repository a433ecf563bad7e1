// Coordinates of the code editor: buffer positions (character and line, 1-based, tabs as
// one character) and display positions (column and row, 1-based, tabs expanded, wrapped
// lines counted as rows).
#pragma once

#include <cstdint>

#include "sys/system/Types.h"

struct TBufferCoord {
  Integer Char = 1;
  Integer Line = 1;
  friend bool operator==(const TBufferCoord&, const TBufferCoord&) = default;
  friend bool operator<(const TBufferCoord& a, const TBufferCoord& b) {
    return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
  }
  friend bool operator<=(const TBufferCoord& a, const TBufferCoord& b) { return !(b < a); }
};

struct TDisplayCoord {
  Integer Column = 1;
  Integer Row = 1;
  friend bool operator==(const TDisplayCoord&, const TDisplayCoord&) = default;
};

inline TBufferCoord BufferCoord(Integer ch, Integer line) { return {ch, line}; }
inline TDisplayCoord DisplayCoord(Integer column, Integer row) { return {column, row}; }

// The highlighter's state between lines (comment or string open at the line's end).
using TSynRange = intptr_t;

enum TSynSelectionMode { smNormal, smLine, smColumn };
