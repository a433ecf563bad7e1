/*
 * Exercises the logging helpers of an extension base class through one small derived class. Log
 * and LogFmt write to whatever GetLog returns while that log is active; when it is inactive, only
 * severe events go on to the system log. Each block redirects the logs into a memory list for its
 * own scope, then reads and empties that list.
 */
#include <gtest/gtest.h>

#include "appservices/LogRedirect.h"
#include "appservices/uAppContextExt.h"
#include "appservices/uMonitor.h"
#include "common/TestSupport.h"
#include "sys/system/Threads.h"

namespace {

class TLoggingExt : public TPmACeWithLogSupport {
  PM_CLASS(TLoggingExt, TPmACeWithLogSupport)
 public:
  TPmCustomLog* Own = nullptr;
  bool UseOwn = false;
  TPmCustomLog* GetLog() override { return UseOwn ? Own : inherited::GetLog(); }
};

// Sets a log to write "|name [level] text" lines to the memory list, and puts it back.
class MemoryLines : public TLogRedirect {
 public:
  MemoryLines(TPmCustomLog* log, bool enabled, Byte level)
      : TLogRedirect(log, ltMemory, u"|%3:s [%1:s]", enabled, level) {}
};

// Strips the closing terminators so expected texts can be written without them, then removes the
// list so the next block starts empty.
String TakeLines() {
  String s = MonitorList()->Summary(TThread::CurrentThreadId());
  while (!s.empty() && s.back() == MonitorSummaryTerminator) s.pop_back();
  MonitorList()->Remove();
  return s;
}

}  // namespace

PM_CLASS_IMPL(TLoggingExt)

TEST(ExtensionWithLog, WritesToItsLogOrHandsSevereEventsToTheSystemLog) {
  MonitorList()->Remove();
  IPtr<IPmApplicationContextExtension> hold(New<TLoggingExt>());
  auto* ext = static_cast<TLoggingExt*>(hold.get());
  ASSERT_EQ(ext->GetLog(), AppContextExtensionLog());
  ASSERT_EQ(AppContextExtensionLog()->Name(), u"AppContextExtension");
  {
    // At logInfo the llText and llWarning lines pass and the llDebug one is dropped; the bracketed
    // 5 and 3 are the levels of the two that remain.
    MemoryLines lines(AppContextExtensionLog(), true, logInfo);
    ext->Log(llText, u"ready");
    ext->LogFmt(llWarning, u"n=%d", {4});
    ext->Log(llDebug, u"dropped");
    EXPECT_EQ(TakeLines(), u"|AppContextExtension [5] ready|AppContextExtension [3] n=4");
  }
  {
    // Inactive: only system, critical and error events reach the system log.
    MemoryLines own(AppContextExtensionLog(), false, logDebug);
    MemoryLines sys(SysLog(), true, logDebug);
    ext->Log(llException, u"failed");
    ext->Log(llWarning, u"not shown");
    ext->LogFmt(llCritical, u"c%d", {1});
    ext->Log(llText, u"not shown");
    EXPECT_EQ(TakeLines(), u"|SysLog [2] failed|SysLog [1] c1");
  }
  // A derived class may write to its own log; without one the helpers assert.
  TOwned<TPmCustomLog> mine(New<TPmCustomLog>(u"Mine", false));
  // Own is a bare pointer, so mine has to outlive its use through ext.
  ext->Own = mine.get();
  ext->UseOwn = true;
  {
    MemoryLines lines(mine.get(), true, logDebug);
    ext->Log(llText, u"own");
    EXPECT_EQ(TakeLines(), u"|Mine [5] own");
  }
  ext->Own = nullptr;
  EXPECT_THROW(ext->Log(llText, u"x"), EAssertionFailed);
  EXPECT_THROW(ext->LogFmt(llText, u"x", {}), EAssertionFailed);
}
