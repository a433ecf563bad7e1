#include "sys/vcl/packs/PacksUnits.h"

#include "sys/vcl/packs/SynEdit.h"

std::span<const TUnitInfo> SysVclPacksUnits() {
  static const TUnitInfo units[] = {
      {"SynEdit", InitializeSynEdit, FinalizeSynEdit},
  };
  return units;
}
