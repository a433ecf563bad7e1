// The colours that highlight edited components, records, groupings and signals.
#pragma once

#include "sys/vcl/gfx/Graphics.h"

class CFxHighlightColors {
 public:
  CFxHighlightColors() = delete;
  static TColor Highlight();
  static TColor Validation();
  static TColor GroupingColor();
  static TColor GridDynamicGroupingColor();
  // 0 green, 1 yellow, 2 red; white for any other value.
  static TColor SCMSuppliersColors(Integer AColorType);
};
