// The exception notifier records each raised exception in the profiler's exception area.
#include <gtest/gtest.h>

#include "driver/uExceptionHookLog.h"
#include "profiler/RecordingFixture.h"

namespace {

TEST(ExceptionProfiling, ANotifiedExceptionIsRecordedWhileProfilingRuns) {
  proftest::TProfilerHarness h;
  TOwned<TPmExceptionHookLog> log(NewOwned<TPmExceptionHookLog>(u"ProfiledHook", false));
  Exception e(u"boom");
  TPmExceptNotifyMethod notify = log->ExceptNotifier();
  notify(&e, nullptr, false);  // stopped: nothing
  h.Raw->Start();
  notify(&e, nullptr, false);
  h.Raw->Stop();
  auto recorded = h.Export()->Log;
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].substr(0, recorded[0].find('@')), "EETPmExceptionHookLog.ExceptNotifyProc");
  EXPECT_EQ(recorded[1].substr(0, recorded[1].find('@')), "XETPmExceptionHookLog.ExceptNotifyProc");
  // Without the profiler (cleared at shut-down) the notifier still works.
  h.Context->Dispose();
  notify(&e, nullptr, false);
}

}  // namespace
