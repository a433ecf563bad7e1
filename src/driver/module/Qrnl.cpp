// The module "Qrnl.hbd": its load and unload notifications and the thirteen exports.
// No exception ever reaches the host: every export answers its failure result instead,
// also once the module has begun to finalise.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "driver/uHbdExports.h"
#include "driver/uHbdSAProject.h"
#include "driver/module/HbdExports.h"
#include "driver/module/ModuleUnits.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/DllEntry.h"
#include "sys/system/ForkChild.h"
#include "sys/system/Strings.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/backend/X11Backend.h"

#define PM_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" void* __dso_handle;
// The module is linked with --wrap=__cxa_atexit: its own registrations come to
// __wrap___cxa_atexit below, __real___cxa_atexit is the C library's.
extern "C" int __real___cxa_atexit(void (*)(void*), void*, void*);

namespace {
// The destructors of the module's statics, newest first. They run at the unload, after the
// units' finalisation, and never among the process's exit handlers: a host's exit handler
// may still call the exports, and a static first used after the host registered its
// handler would otherwise be destroyed before that handler runs.
struct TStaticDestructor {
  void (*Func)(void*);
  void* Arg;
  TStaticDestructor* Next;
};
constinit std::mutex gStaticsLock;
constinit TStaticDestructor* gStatics = nullptr;

void DestroyStatics() noexcept {
  for (;;) {
    TStaticDestructor* d;
    {
      std::lock_guard g(gStaticsLock);
      d = gStatics;
      if (!d) return;
      gStatics = d->Next;
    }
    d->Func(d->Arg);
    std::free(d);
  }
}
}  // namespace

extern "C" int __wrap___cxa_atexit(void (*func)(void*), void* arg, void* dso) {
  auto* d = static_cast<TStaticDestructor*>(std::malloc(sizeof(TStaticDestructor)));
  if (!d) return __real___cxa_atexit(func, arg, dso);
  std::lock_guard g(gStaticsLock);
  *d = {func, arg, gStatics};
  gStatics = d;
  return 0;
}

namespace {
// Made at load and freed at unload.
constinit TUnitRunner* gUnits = nullptr;
constinit std::atomic<bool> gUnloaded{false};

void Detach() noexcept {
  try {
    if (TDLLProc proc = DllProc()) proc(DLL_PROCESS_DETACH);
  } catch (...) {
    // The units still finalise.
  }
  DllProc() = nullptr;
}

// A host that exits with the library loaded runs the exit handlers before the library's
// unload, which then does not come. The project still stops (threads, logs, hooks) from
// here; the units are not finalised and the statics stay, as the process ends. A host's exit
// handler that runs later gets failure results.
// A child of a host's fork stops nothing: the project's threads, its log and recording files and
// its display connection are the parent's, and a lock the child finds held would never be let
// go. Its exit and its unload leave them all to the parent.
void DetachAtExit(void*) {
  if (gUnloaded.exchange(true)) return;
  HbdExports::Close();
  if (!IsForkChild()) Detach();
}

// The graphics libraries stay loaded once loaded: unloading them with the module and loading
// them again costs the host memory at every cycle (their constructors allocate, GLib's types
// can never go). Already loaded as the module's dependencies, they are only marked.
void PinGraphicsLibraries() noexcept {
  static const char* const kLibraries[] = {
      "libcairo.so.2",    "libpangocairo-1.0.so.0", "libpangoft2-1.0.so.0", "libpango-1.0.so.0",
      "libharfbuzz.so.0", "libfontconfig.so.1",     "libfreetype.so.6",     "libgobject-2.0.so.0",
      "libglib-2.0.so.0", "libX11.so.6",            "libXext.so.6",         "libXrender.so.1",
      "libXinerama.so.1", "libXrandr.so.2",         "libjpeg.so.62"};
  for (const char* name : kLibraries)
    if (void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
}

// The module's own file, for its children.
constinit char gOwnPath[4096] = {};

// A child's unload frees nothing of the parent's, and so cannot take back every registration that
// points into the module (a thread key's destructor, a signal action, the display library's error
// handlers): in a child the module stays mapped after its unload, closed.
void KeepMappedInChild(const TForkChild&) {
  if (!gOwnPath[0]) return;
  if (void* self = dlopen(gOwnPath, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(self);
}

void NoteOwnPath() noexcept {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&KeepMappedInChild), &info) || !info.dli_fname) return;
  const size_t n = std::strlen(info.dli_fname);
  if (n < sizeof gOwnPath) std::memcpy(gOwnPath, info.dli_fname, n + 1);
}

__attribute__((constructor)) void ModuleLoad() noexcept {
  NoteOwnPath();
  AddForkChildHandler(KeepMappedInChild);
  PinGraphicsLibraries();
  gUnits = new (std::nothrow) TUnitRunner;
  if (!gUnits) return;
  try {
    // Before the units, which choose the display: this constructor runs ahead of the
    // registration the X11 backend's own statics make.
    RegisterX11Backend();
    StartModuleLibraries(*gUnits, ModuleLibraries());
    try {
      TPmDLLProject::RunApp(TPmHbdSAProject::StaticClass(), DllProc());
    } catch (...) {
      // A failed start has been logged and its project disposed; the exports still work.
    }
  } catch (...) {
    // The library still loads; the exports answer their failure results.
  }
  __real___cxa_atexit(DetachAtExit, nullptr, &__dso_handle);
}

// In a fork's child the unload is the child's exit (DetachAtExit): the units' finalisation and
// the statics' destructors would free the parent's windows, forms and stores through its threads'
// messages and locks, which the child lacks. What they hold stays in the child's copy of memory.
__attribute__((destructor)) void ModuleUnload() noexcept {
  if (gUnloaded.exchange(true)) return;
  HbdExports::Close();
  if (IsForkChild()) return;
  if (gUnits) {
    Detach();
    gUnits->Finalize();
    delete gUnits;
    gUnits = nullptr;
  }
  DestroyStatics();
}

}  // namespace

// The bodies, their lock and their guard are the driver's (driver/uHbdExports.h).
PM_EXPORT int32_t GetDriverName(char16_t* buffer, int32_t size) { return HbdExports::GetDriverName(buffer, size); }
PM_EXPORT void GetDriverID(void* guid16) { HbdExports::GetDriverID(guid16); }
PM_EXPORT int32_t GetBankInfo() { return HbdExports::GetBankInfo(); }
PM_EXPORT int32_t GetSupportedStructureID() { return HbdExports::GetSupportedStructureID(); }
PM_EXPORT int32_t GetWhoIsWho() { return HbdExports::GetWhoIsWho(); }
PM_EXPORT int32_t InitDriverProperties(const void* data, int32_t size) {
  return HbdExports::InitDriverProperties(data, size);
}
PM_EXPORT int32_t EditProperties(int32_t unused) { return HbdExports::EditProperties(unused); }
PM_EXPORT int32_t GetPropertiesSize() { return HbdExports::GetPropertiesSize(); }
PM_EXPORT int32_t GetPropertiesData(void* buffer, int32_t size) { return HbdExports::GetPropertiesData(buffer, size); }
PM_EXPORT int32_t SendPaymentOrder(const void* data, int32_t size) { return HbdExports::SendPaymentOrder(data, size); }
PM_EXPORT int32_t ReceiveBankStatement() { return HbdExports::ReceiveBankStatement(); }
PM_EXPORT int32_t GetReceivedData(void* buffer, int32_t size) { return HbdExports::GetReceivedData(buffer, size); }
PM_EXPORT int32_t SetExtraProperty(const char16_t* name, const char16_t* value) {
  return HbdExports::SetExtraProperty(name, value);
}
