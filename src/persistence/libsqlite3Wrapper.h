// SQLite reached through the library loaded at run time: "sqlite3_64.dll" (Debian's
// "libsqlite3.so.0") is loaded at the first call, each entry point at its own first call.
#pragma once

#include <atomic>

#include "persistence/libsqlite3.h"
#include "sys/system/Exceptions.h"

namespace sqlite3binding {
enum : int {
#define PM_SQLITE3_SLOT(name) k_##name,
  PM_SQLITE3_OPERATIONS(PM_SQLITE3_SLOT)
#undef PM_SQLITE3_SLOT
  kCount
};
extern std::atomic<void*> gLibrary;
extern std::atomic<void*> gSlots[kCount];
// Loads the library and the slot's entry point; raises the wrapper's exceptions.
void* Resolve(int slot);

// Shapes narrower than the C API: the format functions take their format only.
template <class Sig>
struct Shape {
  using Decl = Sig;
  using Real = Sig;
};
template <>
struct Shape<decltype(::sqlite3_mprintf)> {
  using Decl = char*(const char*);
  using Real = decltype(::sqlite3_mprintf);
};
template <>
struct Shape<decltype(::sqlite3_snprintf)> {
  using Decl = char*(int, char*, const char*);
  using Real = decltype(::sqlite3_snprintf);
};
template <>
struct Shape<decltype(::sqlite3_test_control)> {
  using Decl = int(int);
  using Real = decltype(::sqlite3_test_control);
};

template <int Slot, class Decl, class Real>
struct Op;
template <int Slot, class R, class... A, class Real>
struct Op<Slot, R(A...), Real> {
  R operator()(A... args) const {
    void* p = gSlots[Slot].load(std::memory_order_acquire);
    if (!gLibrary.load(std::memory_order_acquire) || !p) p = Resolve(Slot);
    return reinterpret_cast<Real*>(p)(args...);
  }
};
}  // namespace sqlite3binding

class CFxSQLite3Wrapper {
 public:
  CFxSQLite3Wrapper() = delete;

  class ESQLite3WrapperLoadLibrary : public Exception {
    PM_EXCEPTION(ESQLite3WrapperLoadLibrary, Exception)
  };
  class ESQLite3WrapperLoadProcedure : public Exception {
    PM_EXCEPTION(ESQLite3WrapperLoadProcedure, Exception)
  };

  // One class operation per C function, called as CFxSQLite3Wrapper::sqlite3_step(stmt).
#define PM_SQLITE3_OP(name)                                                                \
  static constexpr sqlite3binding::Op<sqlite3binding::k_##name,                            \
                                      sqlite3binding::Shape<decltype(::name)>::Decl,       \
                                      sqlite3binding::Shape<decltype(::name)>::Real> name{};
  PM_SQLITE3_OPERATIONS(PM_SQLITE3_OP)
#undef PM_SQLITE3_OP
};

// Tests only: the library the binding loads ("sqlite3_64.dll" when empty); frees the
// library now loaded, so the next call loads the new one.
void SetSQLite3LibraryName(const String& aFileName);
void FinalizeSQLite3Wrapper();
