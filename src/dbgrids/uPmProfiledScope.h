// The profiler's enter and exit around a grid's method, apart from the grid headers so that
// the multi-column grid can use it too.
#pragma once

#include "sys/system/Types.h"

namespace pm_dbgrid {

// Any owner of ProfilerEnter and ProfilerExit will do. Unlike TScopeExit it drops the exit's
// own failure on every way out: a profiler that fails must not fail the work it measures.
template <class TOwner>
class TProfiledScope {
 public:
  TProfiledScope(TOwner& AOwner, const String& AName) : fOwner(AOwner), fName(AName) { fOwner.ProfilerEnter(fName); }
  ~TProfiledScope() {
    try {
      fOwner.ProfilerExit(fName);
    } catch (...) {
    }
  }
  TProfiledScope(const TProfiledScope&) = delete;
  TProfiledScope& operator=(const TProfiledScope&) = delete;

 private:
  TOwner& fOwner;
  String fName;
};

}  // namespace pm_dbgrid
