// The register of non-native clients (its log lines, the first registration staying, thread
// ids that come again) and the filling of the language branch under the machine's lock.
#include <gtest/gtest.h>

#include <thread>

#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "backend/support/FakeServerLock.h"
#include "backend/support/FakeStorage.h"
#include "backend/uNonNativeClient.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {

// Reads what was logged since the last call and empties the list, so each check sees just the
// entries of the step before it. The terminators at the end are cut off so that the expected texts
// need not contain them.
String TakeLines() {
  String s = TLogRedirect::MemoryLines();
  while (!s.empty() && s.back() == MonitorSummaryTerminator) s.pop_back();
  MonitorList()->Remove();
  return s;
}

// Tests of repeated thread ids take their ID from here, because the platform doesn't promise to
// give an ended thread's ID to the next one. It is atomic because other threads read it.
std::atomic<Cardinal> gFakeId{0};
Cardinal FakeId() { return gFakeId.load(); }

// Runs proc on a thread of its own, which ends without the platform's finalizers.
void OnThread(const std::function<void()>& proc) { std::thread(proc).join(); }

}  // namespace

TEST(BackendNonNativeClient, RegistersOnceAndLogsTheClient) {
  // The format starts each entry with a bar, so several entries in a row can be told apart in one
  // string.
  TLogRedirect redirect(NonNativeClientsLog(), ltMemory, u"|%3:s [%1:s]", true, logDebug);
  // The register is keyed by the thread ID as decimal text, so IndexOf(id) further down finds this
  // thread's entry.
  const String id = IntToStr(ZOZSystem::GetCurrentThreadId());

  CFxNonNativeClient::SetClientLanguage(u"cs");
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient()) << "the interface language registers nothing";
  CFxNonNativeClient::DeleteClient();
  EXPECT_EQ(TakeLines(), u"") << "no entry, nothing written";

  CFxNonNativeClient::SetClientLanguage(u"en");
  EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient());
  EXPECT_EQ(TakeLines(), u"|NonNativeClients [5] New client id = " + id + u"|NonNativeClients [5] Client id = " + id +
                             u"; Language = en; IsNonNative = -1");
  CFxNonNativeClient::SetClientLanguage(u"de");
  EXPECT_EQ(TakeLines(), u"") << "the first registration stays";
  Integer index = CFxNonNativeClient::List()->IndexOf(id);
  // A fatal check, because the next line uses the index to fetch the object.
  ASSERT_GE(index, 0);
  EXPECT_EQ(static_cast<TPmNonNativeClientInfo*>(CFxNonNativeClient::List()->Objects(index))->ClientLanguage(), u"en");
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"cs") << "every client reads the interface language's branch";

  OnThread([] { EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient()) << "another thread is no client"; });

  CFxNonNativeClient::DeleteClient();
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());
  // The Czech text says that the client has ended; removing an entry is logged at level 4,
  // registering one at level 5.
  EXPECT_EQ(TakeLines(), u"|NonNativeClients [4] Ukončen klient " + id);
}

TEST(BackendNonNativeClient, AThreadNeverInheritsTheEntryOfAnEndedThread) {
  // The former source is kept and put back at the end; otherwise later tests in this process would
  // see every thread under the ID 4242.
  auto previous = CFxNonNativeClient::SetClientIdSource(FakeId);
  gFakeId = 4242;
  OnThread([] {
    CFxNonNativeClient::SetClientLanguage(u"en");
    EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient());
  });
  EXPECT_EQ(CFxNonNativeClient::List()->IndexOf(u"4242") >= 0, true) << "ended without DeleteClient";
  // This thread finds an entry under its own ID that the ended thread left. The ID alone therefore
  // doesn't make it a client, and registering again replaces the old "en" with "de", unlike a
  // second registration from the same thread.
  OnThread([] {
    EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient()) << "same id, another thread";
    CFxNonNativeClient::SetClientLanguage(u"de");
    EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient()) << "registers afresh";
    Integer i = CFxNonNativeClient::List()->IndexOf(u"4242");
    EXPECT_EQ(static_cast<TPmNonNativeClientInfo*>(CFxNonNativeClient::List()->Objects(i))->ClientLanguage(), u"de");
    // A platform thread's finalizers remove its entry as it ends.
    CallThreadFinalizeProcs();
    EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());
  });
  EXPECT_LT(CFxNonNativeClient::List()->IndexOf(u"4242"), 0);
  CFxNonNativeClient::SetClientIdSource(previous);
}

namespace {

class BackendInstrumentedStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reference goes to the lock factory and fLockService keeps just a plain pointer for
    // setting DenyLeft and reading Held, so use it only while fLocks stands.
    fLockService = ::New<TFakeComServerLock>(&fLog);
    fLocks = std::make_unique<TGlobalLockFactory>(IPtr<IPmComServerLock>(fLockService));
    fContext = ::New<TFakeStorageContext>();
    fStorage = ::New<TFakeStorage>(&fLog);
    fContext->Local = fStorage;
    // The section without a name fills the branch itself and [PROBES\L] a key below it: loaded
    // into \LANG\cs, N ends up in \LANG\cs\PROBES\L.
    fStorage->LoadText = "[]\nGreeting=string:Dobrý den\n[PROBES\\L]\nN=integer:3\n";
  }
  void TearDown() override {
    // The tests run on the same thread, so a registration left behind would make the next test
    // start as a non-native client.
    CFxNonNativeClient::DeleteClient();
    fLocks.reset();
  }
  void Run() { CFxNonNativeClient::TestInstrumentedStorage(IPtr<IPmApplicationContext>(fContext.get())); }
  // The calls, without the storage's opening and closing.
  std::vector<std::string> Calls() {
    std::vector<std::string> r;
    // The exchange hands over the lines and leaves the log empty, so a second call of Calls()
    // gives just what happened in between.
    for (const std::string& l : std::exchange(fLog.Lines, {}))
      if (l != "Open" && l != "Close") r.push_back(l);
    return r;
  }
  // The lock's name ends with the machine name, so each machine has a lock of its own for filling
  // the branch.
  std::string LockKey() {
    return Narrow(ZOZGuid::Pack(NonNativeInstrumentationLock) + ZOZGuid::NullPacked() + ZOZSystem::GetMachineName());
  }

  TCallLog fLog;
  TFakeComServerLock* fLockService = nullptr;
  std::unique_ptr<TGlobalLockFactory> fLocks;
  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
};

}  // namespace

TEST_F(BackendInstrumentedStorage, DoesNothingForANativeClient) {
  Run();
  EXPECT_EQ(Calls(), std::vector<std::string>{}) << "no lock, no repository";
}

TEST_F(BackendInstrumentedStorage, FillsTheLanguageBranchOnceUnderTheLock) {
  CFxNonNativeClient::SetClientLanguage(u"en");
  // The first two attempts are refused and the third succeeds, which makes the three Lock1 lines
  // below.
  fLockService->DenyLeft = 2;
  Run();
  const std::string file = Narrow(uCoreFunc::IncludeBackslash(ZOZPellamEnv::ZOZPackagePath()) + u"Storage.stf");
  // The branch is looked for only once the lock is held, then loaded from the file, then opened
  // again to note when, by whom and on which machine it was filled. The lock is released last. The
  // branch is cs although the client registered en.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Lock1 " + LockKey() + " -1", "Lock1 " + LockKey() + " -1", "Lock1 " + LockKey() + " -1",
                         "Set_RootKey 0", "KeyExists \\LANG\\cs", "OpenKey \\LANG\\cs 1", "LoadKey " + file, "CloseKey",
                         "OpenKey \\LANG\\cs 0", "WriteData InstrumentedAt 8", "WriteData InstrumentedBy 8",
                         "WriteData MachineName 8", "CloseKey", "Unlock5 " + LockKey()}))
      << "waits for the lock as the local-file access does";
  EXPECT_EQ(fStorage->Get(ROOT, u"\\LANG\\cs", u"Greeting")->Data.AsString(), u"Dobrý den");
  EXPECT_EQ(fStorage->Get(ROOT, u"\\LANG\\cs\\PROBES\\L", u"N")->Data.AsInteger(), 3);
  EXPECT_EQ(fStorage->Get(ROOT, u"\\LANG\\cs", u"MachineName")->Data.AsString(), ZOZSystem::GetMachineName());
  EXPECT_EQ(fStorage->Get(ROOT, u"\\LANG\\cs", u"InstrumentedBy")->Data.AsString(), ZOZSystem::GetUserName());

  // The second run still takes the lock, because the check for the branch has to happen under it,
  // but then loads and writes nothing.
  Run();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Lock1 " + LockKey() + " -1", "Set_RootKey 0", "KeyExists \\LANG\\cs",
                                               "Unlock5 " + LockKey()}))
      << "a present branch is left alone";
}

TEST_F(BackendInstrumentedStorage, AFailedLoadLeavesNoBranchAndReleasesTheLock) {
  CFxNonNativeClient::SetClientLanguage(u"en");
  fStorage->FailLoad = true;
  try {
    Run();
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1805);
    // Only the beginning is compared, Czech for "Cannot open key" with the branch name; more text
    // may follow after the line break.
    EXPECT_EQ(e.Message().rfind(u"Nejde otevřít klíč \\LANG\\cs.\r\n", 0), 0u);
  }
  // The presence of the key is what tells later runs that the work is done, so a branch left half
  // filled would never be completed.
  EXPECT_FALSE(fStorage->Exists(ROOT, u"\\LANG\\cs")) << "a later client tries again";
  EXPECT_EQ(Calls().back(), "Unlock5 " + LockKey());
  EXPECT_TRUE(fLockService->Held.empty());
}

// Each of the 6 threads registers and leaves 200 times and must see its own state after each step,
// whatever the others do to the shared list. Failures are counted in an atomic and checked after
// the join, and the list must be empty in the end.
TEST(BackendNonNativeClient, ThreadsRegisterAndLeaveSideBySide) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        CFxNonNativeClient::SetClientLanguage(u"en");
        if (!CFxNonNativeClient::IsNonNativeClient()) ++wrong;
        CFxNonNativeClient::DeleteClient();
        if (CFxNonNativeClient::IsNonNativeClient()) ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(CFxNonNativeClient::List()->Count(), 0);
}
