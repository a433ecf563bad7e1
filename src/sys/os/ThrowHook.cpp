// The throw hook. Alone in this file: only a link with --wrap=__cxa_throw refers to it
// (pm_hook_throws), so no other program pulls it in or needs __real___cxa_throw.
#include <typeinfo>

#include "sys/os/ExceptionTracking.h"

extern "C" [[noreturn]] void __real___cxa_throw(void* thrown, std::type_info* type, void (*destructor)(void*));

extern "C" [[noreturn]] void __wrap___cxa_throw(void* thrown, std::type_info* type, void (*destructor)(void*)) {
  os::detail::NotifyThrow(thrown, type, __builtin_return_address(0));
  __real___cxa_throw(thrown, type, destructor);
}
