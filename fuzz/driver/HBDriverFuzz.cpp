// The driver's readers of host bytes: a settings blob and a payment order. Only the
// system's own exceptions may come out (the exports turn them into failure results).
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "driver/DriverUnits.h"
#include "driver/uHBDriver.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"

namespace {
void HBDriverInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(),
                             PersistenceUnits(), DriverUnits()});
}
}  // namespace

PM_FUZZ_TARGET(fuzz_hbdriver) {
  HBDriverInitUnitsOnce();
  if (size > 1 << 20) return 0;
  Integer n = static_cast<Integer>(size);
  HBDriver->SetProperties(data, n);
  try {
    Integer bank = HBDriver->GetBankInfo();
    if (bank != 9 && bank != 13 && bank != 2 && bank != -1) __builtin_trap();
  } catch (const Exception&) {
  }
  try {
    HBDriver->SendPaymentOrder(static_cast<const void*>(data), n);
  } catch (const Exception&) {
  }
  return 0;
}
