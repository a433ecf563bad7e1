/*
 * Binds the library's functions into one table of pointers, gApi, whose function entries start as
 * stubs that raise EPCREError, so callers need no check before a call. Loading and unloading
 * replace the whole table under gPcreLock. Pcre16 returns a reference to that same table, so a
 * pointer copied out of it must not be used after UnloadPcre16.
 */
#include "sys/system/Pcre16.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "sys/system/Pcre16Api.h"

PM_CLASS_IMPL(EPCREError)

namespace {

[[noreturn]] void RaiseNotLoaded() { throw EPCREError(u"PCRE library not loaded"); }

template <class F>
struct TNotLoaded;
template <class R, class... A>
struct TNotLoaded<R (*)(A...)> {
  // Takes its signature from the slot's own pointer type, so it fits without a cast; it needs no
  // return value because the raise never returns.
  static R Call(A...) { RaiseNotLoaded(); }
};

constexpr TPcre16Api MakeUnbound() {
  // Zeroing leaves the variable addresses null; only the functions get stubs. SetPcre16Callout
  // relies on that null.
  TPcre16Api a{};
#define PM_UNBOUND(f) a.f = &TNotLoaded<decltype(a.f)>::Call;
  PM_UNBOUND(compile) PM_UNBOUND(compile2) PM_UNBOUND(config) PM_UNBOUND(copy_named_substring)
  PM_UNBOUND(copy_substring) PM_UNBOUND(dfa_exec) PM_UNBOUND(exec) PM_UNBOUND(free_substring)
  PM_UNBOUND(free_substring_list) PM_UNBOUND(fullinfo) PM_UNBOUND(get_named_substring)
  PM_UNBOUND(get_stringnumber) PM_UNBOUND(get_stringtable_entries) PM_UNBOUND(get_substring)
  PM_UNBOUND(get_substring_list) PM_UNBOUND(maketables) PM_UNBOUND(refcount) PM_UNBOUND(study)
  PM_UNBOUND(free_study) PM_UNBOUND(version) PM_UNBOUND(jit_stack_alloc) PM_UNBOUND(jit_stack_free)
  PM_UNBOUND(assign_jit_stack)
#undef PM_UNBOUND
  return a;
}

std::mutex gPcreLock;
void* gHandle = nullptr;
// Constant-initialised: the module binds the library before dynamic initialisers run.
constinit TPcre16Api gApi = MakeUnbound();

template <class F>
void Bind(void* handle, const char* name, F& slot) {
  // A name the library does not export keeps the handler, which raises, rather than
  // an empty entry that would crash at the first call.
  if (void* p = dlsym(handle, name)) slot = reinterpret_cast<F>(p);
}

}  // namespace

const TPcre16Api& Pcre16() { return gApi; }

bool LoadPcre16(const char* fileName) {
  std::lock_guard g(gPcreLock);
  if (gHandle) return true;
  // dlopen treats a name with a slash as a path and skips the library search: "libpcre16.so.3"
  // passes, "./libpcre16.so.3" does not.
  if (!fileName || !*fileName || std::strchr(fileName, '/')) return false;
  void* h = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  TPcre16Api a = MakeUnbound();
// The field name gives the symbol: compile is looked up as "pcre16_compile".
#define PM_BIND(f) Bind(h, "pcre16_" #f, a.f);
  PM_BIND(compile) PM_BIND(compile2) PM_BIND(config) PM_BIND(copy_named_substring) PM_BIND(copy_substring)
  PM_BIND(dfa_exec) PM_BIND(exec) PM_BIND(free_substring) PM_BIND(free_substring_list) PM_BIND(fullinfo)
  PM_BIND(get_named_substring) PM_BIND(get_stringnumber) PM_BIND(get_stringtable_entries) PM_BIND(get_substring)
  PM_BIND(get_substring_list) PM_BIND(maketables) PM_BIND(refcount) PM_BIND(study) PM_BIND(free_study)
  PM_BIND(version) PM_BIND(jit_stack_alloc) PM_BIND(jit_stack_free) PM_BIND(assign_jit_stack)
#undef PM_BIND
  Bind(h, "pcre16_malloc", a.malloc_var);
  Bind(h, "pcre16_free", a.free_var);
  Bind(h, "pcre16_stack_malloc", a.stack_malloc_var);
  Bind(h, "pcre16_stack_free", a.stack_free_var);
  Bind(h, "pcre16_callout", a.callout_var);
  gApi = a;
  gHandle = h;
  return true;
}

void UnloadPcre16() {
  std::lock_guard g(gPcreLock);
  if (!gHandle) return;
  // The stubs return before dlclose, so the table keeps no address inside the unloaded library.
  gApi = MakeUnbound();
  dlclose(gHandle);
  gHandle = nullptr;
}

bool IsPcre16Loaded() {
  std::lock_guard g(gPcreLock);
  return gHandle != nullptr;
}

void SetPcre16Callout(TPcre16CalloutProc proc) {
  // Both calls take gPcreLock themselves, and it is not recursive, so it must not be held here.
  // The load result can be ignored: after a failure callout_var is still null and the next line
  // raises.
  if (!IsPcre16Loaded()) LoadPcre16();
  if (!gApi.callout_var) RaiseNotLoaded();
  *gApi.callout_var = reinterpret_cast<int (*)(pcre16_callout_block*)>(proc);
}
