// The exception hook and its log, in a program linked with the throw hook.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "common/TestSupport.h"
#include "driver/uExceptionHookLog.h"
#include "driver/uExceptionProvider.h"
#include "driver/uPmStackWalk.h"
#include "profiler/RecordingFixture.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/ExceptionTracking.h"
#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/IniFiles.h"
#include "sys/system/SyncObjs.h"

// Exported, so that the frames of the stack name it.
extern "C" __attribute__((visibility("default"), noinline)) void PmHookTestRaise(const char16_t* message) {
  throw EConvertError(String(message));
}

namespace {

// The exception log with its lines kept in memory, each as the text of its event.
class TCapturedHookLog : public TPmExceptionHookLog {
 public:
  using TPmExceptionHookLog::TPmExceptionHookLog;
  String FormatLinePrefix(TDateTime, TPmLogLevel, const String& aText) override { return aText; }
  void WriteLine(const String& aLine) override {
    std::lock_guard g(fLock);
    fLines.push_back(aLine);
  }
  std::vector<String> Lines() {
    std::lock_guard g(fLock);
    return fLines;
  }

 private:
  std::mutex fLock;
  std::vector<String> fLines;
};

UInt64 TakeCount(TPmExceptionHookLog* log) {
  UInt64 count = 0;
  log->AtomicGetAndClear(count);
  return count;
}

template <class F>
void OnOtherThread(F f) {
  std::thread t([&] {
    f();
    CallThreadFinalizeProcs();  // as platform threads do when they end
  });
  t.join();
}

class ExceptionHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fLog.reset(New<TCapturedHookLog>(u"ExceptionHook", false));
    fLog->SetEnabled(true);
    fLog->SetLevel(logError);
    ASSERT_TRUE(CFxExceptionProvider::Hook());
    ASSERT_TRUE(CFxExceptionProvider::AddNotifier(fLog->ExceptNotifier()));
  }
  void TearDown() override {
    CFxExceptionProvider::RemoveNotifier(fLog->ExceptNotifier());
    while (CFxExceptionProvider::Unhook()) {
    }
  }
  TOwned<TCapturedHookLog> fLog;
};

TEST_F(ExceptionHookTest, ARaiseCaughtInAnotherThreadWritesOneBlockWithItsStack) {
  OnOtherThread([] {
    try {
      PmHookTestRaise(u"bad value");
    } catch (const EConvertError&) {
    }
  });
  const std::vector<String> lines = fLog->Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], u"EConvertError exception\r\n");
  EXPECT_EQ(lines[1], u"-----\r\n");
  EXPECT_EQ(lines[2], u"Message:\r\n  bad value\r\n");
  EXPECT_TRUE(StartsStr(u"CallStack:\r\n  [", lines[3])) << U8(lines[3]);
  EXPECT_NE(lines[3].find(u"PmHookTestRaise"), String::npos) << U8(lines[3]);
  EXPECT_EQ(lines[4], u"-----\r\n");
  EXPECT_EQ(lines[5], u"\r\n");
  EXPECT_EQ(TakeCount(fLog.get()), 1u);
  EXPECT_EQ(TakeCount(fLog.get()), 0u);
}

TEST_F(ExceptionHookTest, ExcludedAndForeignObjectsAreCountedButNotWritten) {
  const struct {
    const char* Name;
    void (*Raise)();
  } cases[] = {
      {"EAbort", [] { throw EAbort(); }},
      {"excluded PmError code", [] { throw PmError(1511, u"hidden", esSerious); }},
      {"an object outside the object model", [] { throw std::runtime_error("plain"); }},
  };
  for (const auto& c : cases) {
    try {
      c.Raise();
    } catch (...) {
    }
    EXPECT_TRUE(fLog->Lines().empty()) << c.Name;
    EXPECT_EQ(TakeCount(fLog.get()), 1u) << c.Name;
  }
}

TEST_F(ExceptionHookTest, ADisabledLogCountsOnly) {
  fLog->SetEnabled(false);
  EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError);
  EXPECT_TRUE(fLog->Lines().empty());
  EXPECT_EQ(TakeCount(fLog.get()), 1u);
}

TEST_F(ExceptionHookTest, NothingIsSeenAfterUnhookOrRemovingTheNotifier) {
  EXPECT_TRUE(CFxExceptionProvider::RemoveNotifier(fLog->ExceptNotifier()));
  EXPECT_FALSE(CFxExceptionProvider::RemoveNotifier(fLog->ExceptNotifier()));
  EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError);
  EXPECT_EQ(TakeCount(fLog.get()), 0u);

  EXPECT_TRUE(CFxExceptionProvider::AddNotifier(fLog->ExceptNotifier()));
  EXPECT_FALSE(CFxExceptionProvider::AddNotifier(fLog->ExceptNotifier()));  // held once
  EXPECT_TRUE(CFxExceptionProvider::Unhook());
  EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError);
  EXPECT_TRUE(fLog->Lines().empty());
  EXPECT_EQ(TakeCount(fLog.get()), 0u);
}

TEST_F(ExceptionHookTest, HookCountsItsStartsAndUnhookEndsOneAtATime) {
  EXPECT_TRUE(CFxExceptionProvider::IsHooked());
  EXPECT_FALSE(CFxExceptionProvider::Hook());
  try {
    PmHookTestRaise(u"x");
  } catch (const EConvertError& e) {
    EXPECT_NE(e.StackTrace().find(u"PmHookTestRaise"), String::npos);
  }
  EXPECT_TRUE(CFxExceptionProvider::Unhook());
  // One start is left: raises are still seen, but the stack-trace text is gone.
  EXPECT_TRUE(CFxExceptionProvider::IsHooked());
  try {
    PmHookTestRaise(u"x");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.StackTrace(), u"");
  }
  EXPECT_EQ(TakeCount(fLog.get()), 2u);
  EXPECT_TRUE(CFxExceptionProvider::Unhook());
  EXPECT_FALSE(CFxExceptionProvider::IsHooked());
  EXPECT_FALSE(CFxExceptionProvider::Unhook());
}

// A notifier that raises: the raise in progress goes on unchanged and the notifier's own
// raise is not reported again.
struct TRaisingNotifier {
  int Calls = 0;
  void Notify(TObject*, void*, bool) {
    ++Calls;
    throw EAbort();
  }
};

TEST_F(ExceptionHookTest, ANotifierThatRaisesDoesNotDisturbTheRaise) {
  TRaisingNotifier raising;
  const TPmExceptNotifyMethod method(&raising, &TRaisingNotifier::Notify);
  ASSERT_TRUE(CFxExceptionProvider::AddNotifier(method));
  try {
    PmHookTestRaise(u"original");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"original");
  }
  CFxExceptionProvider::RemoveNotifier(method);
  EXPECT_EQ(raising.Calls, 1);
  EXPECT_EQ(TakeCount(fLog.get()), 1u);
}

TEST_F(ExceptionHookTest, ManyThreadsRaisingAreAllCounted) {
  fLog->SetEnabled(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) try {
          PmHookTestRaise(u"x");
        } catch (const EConvertError&) {
        }
      CallThreadFinalizeProcs();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(TakeCount(fLog.get()), 200u);
}

// The switch "CallStack" is read from the log's own and the machine's sections only.
TEST_F(ExceptionHookTest, CallStackSwitchComesFromTheLogsOwnSections) {
  const String machine = ZOZSystem::GetMachineName();
  const struct {
    String Text;
    bool CallStack;
  } cases[] = {
      {u"[Logs]\nCallStack=0\n", true},
      {u"[Log.ExceptionHook]\nCallStack=0\n[" + machine + u":Log.ExceptionHook]\nCallStack=1\n", true},
      {u"[" + machine + u":Logs]\nCallStack=0\n", false},
      {u"[Log.ExceptionHook]\nCallStack=0\n", false},  // the last one stays for the raise below
  };
  const String file = os::GetTempPath() + u"ExceptionHookTest-" + IntToStr(os::GetCurrentProcessId()) + u".cfg";
  for (const auto& c : cases) {
    {
      std::ofstream out(ToPosixPath(file), std::ios::binary | std::ios::trunc);
      out << U8(u"[Client]\n" + c.Text);
    }
    TMemIniFile ini(file);
    fLog->ReadConfiguration(&ini);
    EXPECT_EQ(fLog->CallStack(), c.CallStack) << U8(c.Text);
  }
  DeleteFile(file);

  // Off: the block has no stack part.
  fLog->SetEnabled(true);
  fLog->SetLevel(logError);
  EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError);
  const std::vector<String> lines = fLog->Lines();
  ASSERT_EQ(lines.size(), 5u);
  for (const String& line : lines) EXPECT_EQ(line.find(u"CallStack:"), String::npos);
}

TEST(ExceptionHookUnit, TheProcessLogStandsAndItsFinalisationTakesItsNotifierAway) {
  TPmExceptionHookLog* log = ExceptionHookLog();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->Name(), u"ExceptionHook");
  EXPECT_EQ(log->GetDefaultLevel(), logError);
  EXPECT_TRUE(log->CallStack());

  const TPmExceptNotifyMethod method = log->ExceptNotifier();
  ASSERT_TRUE(CFxExceptionProvider::AddNotifier(method));
  FinalizeExceptionHookLog();
  EXPECT_EQ(ExceptionHookLog(), nullptr);
  EXPECT_FALSE(CFxExceptionProvider::RemoveNotifier(method));
  InitializeExceptionHookLog();
  EXPECT_NE(ExceptionHookLog(), nullptr);
}

// The raise itself is timed in the exception area, around the notifier's own bracket; a raise
// while profiling is stopped, or after the profiler went, records nothing and still works.
TEST_F(ExceptionHookTest, ARaiseIsRecordedInTheExceptionAreaWhileProfilingRuns) {
  proftest::TProfilerHarness h;
  auto raise = [] {
    try {
      PmHookTestRaise(u"x");
    } catch (const EConvertError&) {
    }
  };
  raise();
  h.Raw->Start();
  raise();
  h.Raw->Stop();
  raise();
  std::vector<std::string> recorded;
  IPtr<proftest::TLogOutput> out = h.Export();
  for (const std::string& line : out->Log) recorded.push_back(line.substr(0, line.find('@')));
  EXPECT_EQ(recorded, (std::vector<std::string>{"EEException.HookedRaiseException",
                                                "EETPmExceptionHookLog.ExceptNotifyProc",
                                                "XETPmExceptionHookLog.ExceptNotifyProc",
                                                "XEException.HookedRaiseException", "F"}));
  h.Context->Dispose();
  raise();
  EXPECT_EQ(TakeCount(fLog.get()), 4u);
}

TEST(ExceptionHookUnit, WithoutTrackingNothingIsRecorded) {
  ASSERT_FALSE(CFxExceptionProvider::IsHooked());
  EXPECT_TRUE(os::IsThrowHookLinked());
  OnOtherThread([] {
    try {
      PmHookTestRaise(u"x");
    } catch (const EConvertError& e) {
      EXPECT_EQ(os::LastExceptionStackText(), u"");
      EXPECT_EQ(e.StackTrace(), u"");
    }
  });
}

}  // namespace

namespace {

// A host's thread ends without the platform's per-thread finalizers: its record goes all
// the same. One still running when the unit finalises is freed by the finalisation, and its
// later end calls nothing of the module.
TEST_F(ExceptionHookTest, RecordsOfHostThreadsGoWhenTheyEndOrAtTheFinalisation) {
  fLog->SetEnabled(false);
  const int before = os::ExceptionStackRecordCount();
  std::thread ended([before] {
    EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError);
    void* frames[4];
    EXPECT_GT(os::GetLastExceptionStack(frames, 4), 0);
    EXPECT_EQ(os::ExceptionStackRecordCount(), before + 1);
  });
  ended.join();
  EXPECT_EQ(os::ExceptionStackRecordCount(), before);

  TEvent raised, release;
  std::thread running([&] {
    EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError);
    raised.SetEvent();
    release.WaitFor(INFINITE);
    // The record went with the finalisation; the thread no longer has one.
    void* frames[4];
    EXPECT_EQ(os::GetLastExceptionStack(frames, 4), 0);
  });
  raised.WaitFor(INFINITE);
  FinalizePmStackWalk();
  EXPECT_EQ(os::ExceptionStackRecordCount(), 0);
  release.SetEvent();
  running.join();
  InitializePmStackWalk();
  // Records are made again after a new start.
  OnOtherThread([] { EXPECT_THROW(PmHookTestRaise(u"x"), EConvertError); });
  EXPECT_EQ(TakeCount(fLog.get()), 3u);
  EXPECT_EQ(os::ExceptionStackRecordCount(), 0);
}

}  // namespace
