#include "editors/EditorsUnits.h"

std::span<const TUnitInfo> EditorsUnits() {
  static const TUnitInfo units[] = {
      {"uDataLinkEventStates", nullptr, nullptr},
  };
  return units;
}
