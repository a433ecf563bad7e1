#include "frames/FramesUnits.h"

#include "frames/uOstrelStylesACe.h"

std::span<const TUnitInfo> FramesUnits() {
  static const TUnitInfo units[] = {
      {"uOstrelStylesACe", InitializeOstrelStylesACe, FinalizeOstrelStylesACe},
  };
  return units;
}
