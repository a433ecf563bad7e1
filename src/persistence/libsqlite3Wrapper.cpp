/*
 * Binds SQLite's C functions at run time: the library is loaded when the first call needs it, and
 * a function's address is looked up on that function's first use. Both are kept in atomics that
 * the header's call operators read directly, so Resolve runs only while the handle or the address
 * is absent. Changing the library name or finalizing empties those atomics, and the next call
 * starts the lookup again.
 */
#include "persistence/libsqlite3Wrapper.h"

#include <mutex>

#include "runtime/iZOZFiles.h"
#include "sys/system/Format.h"

// Nested classes: the metaclass carries the bare class name.
TClass CFxSQLite3Wrapper::ESQLite3WrapperLoadLibrary::StaticClass() {
  static const TClassInfo info{u"ESQLite3WrapperLoadLibrary", inherited::StaticClass(),
                               ::pm_detail::FactoryFor<ESQLite3WrapperLoadLibrary>(), sizeof(ESQLite3WrapperLoadLibrary)};
  return &info;
}
TClass CFxSQLite3Wrapper::ESQLite3WrapperLoadProcedure::StaticClass() {
  static const TClassInfo info{u"ESQLite3WrapperLoadProcedure", inherited::StaticClass(),
                               ::pm_detail::FactoryFor<ESQLite3WrapperLoadProcedure>(),
                               sizeof(ESQLite3WrapperLoadProcedure)};
  return &info;
}

namespace sqlite3binding {
std::atomic<void*> gLibrary{nullptr};
std::atomic<void*> gSlots[kCount];

namespace {
// Built from the same list as the slot enum, so kNames[slot] is the name that belongs to that
// slot.
const char16_t* const kNames[kCount] = {
#define PM_SQLITE3_NAME(name) u## #name,
    PM_SQLITE3_OPERATIONS(PM_SQLITE3_NAME)
#undef PM_SQLITE3_NAME
};

const char16_t kDefaultLibrary[] = u"sqlite3_64.dll";
// Guards the name and the library's release; loading itself stays idempotent.
std::mutex gLock;
String gLibraryName = kDefaultLibrary;

String LibraryName() {
  std::lock_guard g(gLock);
  return gLibraryName;
}

// The caller must see to it that no SQLite call is under way, since the library may be unloaded
// beneath it.
void Release() {
  void* lib = gLibrary.exchange(nullptr);
  for (auto& s : gSlots) s.store(nullptr, std::memory_order_relaxed);
  if (lib) ZOZDllFunc::FreeLibrary(lib);
}
}  // namespace

void* Resolve(int slot) {
  void* lib = gLibrary.load(std::memory_order_acquire);
  if (!lib) {
    String name = LibraryName();
    lib = ZOZDllFunc::LoadLibrary(name);
    if (!lib)
      throw CFxSQLite3Wrapper::ESQLite3WrapperLoadLibrary(::Format(u"Knihovnu %s se nepodařilo nahrát.", {name}));
    void* expected = nullptr;
    // Another thread won the race: keep its handle and drop the extra count.
    if (!gLibrary.compare_exchange_strong(expected, lib)) {
      ZOZDllFunc::FreeLibrary(lib);
      lib = expected;
    }
  }
  void* p = gSlots[slot].load(std::memory_order_acquire);
  if (!p) {
    // Two threads may look up one slot together and store the same address. A failed lookup leaves
    // the slot empty, so the next call tries again.
    p = ZOZDllFunc::GetProcAddress(lib, kNames[slot]);
    if (!p)
      throw CFxSQLite3Wrapper::ESQLite3WrapperLoadProcedure(
          ::Format(u"Proceduru %s se nepodařilo dohledat v knihovně %s.", {String(kNames[slot]), LibraryName()}));
    gSlots[slot].store(p, std::memory_order_release);
  }
  return p;
}
}  // namespace sqlite3binding

void SetSQLite3LibraryName(const String& aFileName) {
  sqlite3binding::Release();
  std::lock_guard g(sqlite3binding::gLock);
  sqlite3binding::gLibraryName = aFileName.empty() ? String(sqlite3binding::kDefaultLibrary) : aFileName;
}

void FinalizeSQLite3Wrapper() { sqlite3binding::Release(); }
