/*
 * Lists five sets of unit records as non-owning spans, so the records must outlive the list.
 */
#include "common/TestSupport.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/packs/PacksUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), SysVclPacksUnits()};
}
