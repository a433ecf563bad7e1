/*
 * Wraps a procedure so that calls following too soon are dropped, and supplies the predicate for
 * testing vectors of bool.
 */
#include "runtime/Core.Types.h"

#include "runtime/iZOZSystem.h"

TProcRef Func::Debounce(TProcRef proc, Cardinal interval) {
  // Copies of the returned procedure share this stamp, so they are held back together.
  auto stamp = std::make_shared<Cardinal>(ZOZSystem::GetTickCount());
  return [proc = std::move(proc), interval, stamp]() {
    Cardinal t = ZOZSystem::GetTickCount();
    if (t >= *stamp && t - *stamp < interval) return;
    proc();
    *stamp = ZOZSystem::GetTickCount();
  };
}

bool Vec::All(const TVec<bool>& v) {
  return All<bool>(v, [](const bool& b) { return b; });
}

bool Vec::Any(const TVec<bool>& v) {
  return Any<bool>(v, [](const bool& b) { return b; });
}
