// The module "Qrnl.hbd": its load and unload notifications and the thirteen exports.
// No exception ever reaches the host: every export answers its failure result instead.
#include <cstring>
#include <exception>

#include "appservices/AppServicesUnits.h"
#include "driver/DriverUnits.h"
#include "persistence/PersistenceUnits.h"
#include "driver/module/HbdExports.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/UnitInit.h"
#include "threadpool/ThreadPoolUnits.h"

#define PM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
TUnitRunner gUnits;

template <class F>
int32_t Guard(F body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

__attribute__((constructor)) void ModuleLoad() noexcept {
  try {
    gUnits.Initialize(SysSystemUnits());
    gUnits.Initialize(SysOsUnits());
    gUnits.Initialize(RuntimeUnits());
    gUnits.Initialize(AppServicesUnits());
    gUnits.Initialize(PersistenceUnits());
    gUnits.Initialize(ThreadPoolUnits());
    gUnits.Initialize(ScriptingUnits());
    gUnits.Initialize(DriverUnits());
  } catch (...) {
    // The library still loads; the exports answer their failure results.
  }
}

__attribute__((destructor)) void ModuleUnload() noexcept { gUnits.Finalize(); }
}  // namespace

PM_EXPORT int32_t GetDriverName(char16_t*, int32_t) { return Guard([] { return 0; }); }

PM_EXPORT void GetDriverID(void* guid16) {
  if (guid16) std::memset(guid16, 0, 16);
}

PM_EXPORT int32_t GetBankInfo() { return Guard([] { return 0; }); }
PM_EXPORT int32_t GetSupportedStructureID() { return Guard([] { return 0; }); }
PM_EXPORT int32_t GetWhoIsWho() { return Guard([] { return 0; }); }
PM_EXPORT int32_t InitDriverProperties(const void*, int32_t) { return Guard([] { return 0; }); }
PM_EXPORT int32_t EditProperties(int32_t) { return Guard([] { return 0; }); }
PM_EXPORT int32_t GetPropertiesSize() { return Guard([] { return 0; }); }
PM_EXPORT int32_t GetPropertiesData(void*, int32_t) { return Guard([] { return 0; }); }
PM_EXPORT int32_t SendPaymentOrder(const void*, int32_t) { return Guard([] { return 0; }); }
PM_EXPORT int32_t ReceiveBankStatement() { return Guard([] { return 0; }); }
PM_EXPORT int32_t GetReceivedData(void*, int32_t) { return Guard([] { return 0; }); }
PM_EXPORT int32_t SetExtraProperty(const char16_t*, const char16_t*) { return Guard([] { return 0; }); }
