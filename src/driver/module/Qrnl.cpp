// The module "Qrnl.hbd": its load and unload notifications and the thirteen exports.
// No exception ever reaches the host: every export answers its failure result instead.
#include <cstring>
#include <atomic>
#include <exception>
#include <new>

#include "appservices/AppServicesUnits.h"
#include "driver/DriverUnits.h"
#include "driver/uHBDriver.h"
#include "driver/uHbdSAProject.h"
#include "sys/system/DllEntry.h"
#include "persistence/PersistenceUnits.h"
#include "driver/module/HbdExports.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/system/UnitInit.h"
#include "threadpool/ThreadPoolUnits.h"

#define PM_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*)(void*), void*, void*);

namespace {
// Made at load and freed at unload, never by a static destructor: at process exit those run
// before the library's own unload.
constinit TUnitRunner* gUnits = nullptr;
constinit std::atomic<bool> gUnloaded{false};

// A module whose start-up failed has no driver: every export then gives its failure result.
template <class F>
int32_t Guard(F body) noexcept {
  try {
    if (!HBDriver) return 0;
    return body();
  } catch (...) {
    return 0;
  }
}

void Detach() noexcept {
  try {
    if (TDLLProc proc = DllProc()) proc(DLL_PROCESS_DETACH);
  } catch (...) {
    // The units still finalise.
  }
  DllProc() = nullptr;
}

// A host that exits with the library loaded runs the exit handlers, and with them the
// destructors of statics, before the library's unload. The project still stops (threads,
// logs, hooks) from here, registered after the load's own statics; the units are not
// finalised, since statics made after the load may already be gone, and the process ends.
void DetachAtExit(void*) {
  if (!gUnloaded.exchange(true)) Detach();
}

__attribute__((constructor)) void ModuleLoad() noexcept {
  gUnits = new (std::nothrow) TUnitRunner;
  if (!gUnits) return;
  try {
    gUnits->Initialize(SysSystemUnits());
    gUnits->Initialize(SysOsUnits());
    gUnits->Initialize(SysVclUnits());
    gUnits->Initialize(RuntimeUnits());
    gUnits->Initialize(AppServicesUnits());
    gUnits->Initialize(PersistenceUnits());
    gUnits->Initialize(ThreadPoolUnits());
    gUnits->Initialize(ScriptingUnits());
    gUnits->Initialize(DriverUnits());
    try {
      TPmDLLProject::RunApp(TPmHbdSAProject::StaticClass(), DllProc());
    } catch (...) {
      // A failed start has been logged and its project disposed; the exports still work.
    }
  } catch (...) {
    // The library still loads; the exports answer their failure results.
  }
  __cxa_atexit(DetachAtExit, nullptr, &__dso_handle);
}

__attribute__((destructor)) void ModuleUnload() noexcept {
  if (gUnloaded.exchange(true) || !gUnits) return;
  Detach();
  gUnits->Finalize();
  delete gUnits;
  gUnits = nullptr;
}

}  // namespace

// A null buffer with a positive size would crash here rather than raise, so it is refused
// by the driver's methods and gives the export's failure result like any other error.
PM_EXPORT int32_t GetDriverName(char16_t* buffer, int32_t size) {
  return Guard([=] { return HBDriver->GetDriverName(buffer, size); });
}

PM_EXPORT void GetDriverID(void* guid16) {
  if (!guid16) return;
  unsigned char bytes[16] = {};
  try {
    if (!HBDriver) throw EAbort();
    TGUID g;
    HBDriver->GetDriverID(g);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(g.D1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<unsigned char>(g.D2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<unsigned char>(g.D3 >> (8 * i));
    std::memcpy(bytes + 8, g.D4, 8);
  } catch (...) {
    std::memset(bytes, 0, sizeof bytes);
  }
  std::memcpy(guid16, bytes, sizeof bytes);
}

PM_EXPORT int32_t GetBankInfo() { return Guard([] { return HBDriver->GetBankInfo(); }); }
PM_EXPORT int32_t GetSupportedStructureID() { return Guard([] { return HBDriver->GetSupportedStructureID(); }); }
PM_EXPORT int32_t GetWhoIsWho() { return Guard([] { return HBDriver->GetWhoIsWho(); }); }

PM_EXPORT int32_t InitDriverProperties(const void* data, int32_t size) {
  return Guard([=] {
    HBDriver->SetProperties(data, size);
    return 1;
  });
}

// The settings dialog comes with the dialog layer; until then the call changes nothing.
PM_EXPORT int32_t EditProperties(int32_t) { return Guard([] { return 0; }); }

PM_EXPORT int32_t GetPropertiesSize() { return Guard([] { return HBDriver->GetPropertiesSize(); }); }

PM_EXPORT int32_t GetPropertiesData(void* buffer, int32_t size) {
  return Guard([=] { return HBDriver->GetPropertiesData(buffer, size); });
}

PM_EXPORT int32_t SendPaymentOrder(const void* data, int32_t size) {
  return Guard([=] { return HBDriver->SendPaymentOrder(data, size); });
}

PM_EXPORT int32_t ReceiveBankStatement() { return Guard([] { return HBDriver->ReceiveBankStatement(); }); }

PM_EXPORT int32_t GetReceivedData(void* buffer, int32_t size) {
  return Guard([=] { return HBDriver->GetReceivedData(buffer, size); });
}

PM_EXPORT int32_t SetExtraProperty(const char16_t* name, const char16_t* value) {
  return Guard([=] {
    HBDriver->SetExtraProperty(name, value);
    return 1;
  });
}
