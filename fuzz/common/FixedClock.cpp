// Every target runs at one fixed time of day and without the log configuration's refresh
// timer. Fuzzing keeps the inputs that reach new code: dates written into logs and names
// take other branches at other times, and the timer thread's work lands in whatever input
// runs meanwhile, so two runs of one commit would otherwise keep different inputs.
#include "sys/system/DateUtils.h"

// Weak: the targets below the application services do not link the logs manager.
void SetLogsRefreshAllowed(bool allowed) __attribute__((weak));

namespace {
const bool kFixedClock = [] {
  SetNowSource([] { return TDateTime(46037.43802083); });  // 15 January 2026, 10:30:45
  if (SetLogsRefreshAllowed) SetLogsRefreshAllowed(false);
  return true;
}();
}  // namespace
