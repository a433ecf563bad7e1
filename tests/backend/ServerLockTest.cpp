// The server-lock facade against a fake lock service in the global application context.
#include <gtest/gtest.h>

#include "backend/support/FakeServerLock.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iRARIduDedid.h"
#include "runtime/iZOZGuids.h"

namespace {

// Checks which calls TPmServerLock makes on the lock service and how it builds their keys. The
// fixture wraps a logging fake in a global factory, through which the facade finds it, so the
// factory must exist before a lock is used. Short keys from the caller get a prefix of two packed
// GUIDs on the way out and lose it on the way back.
class BackendServerLock : public ::testing::Test {
 protected:
  void SetUp() override {
    fService = ::New<TFakeComServerLock>(&fLog);
    fFactory = std::make_unique<TGlobalLockFactory>(IPtr<IPmComServerLock>(fService));
  }
  // The factory was given the counted reference to the fake, so fService must not be used after
  // this.
  void TearDown() override { fFactory.reset(); }

  TCallLog fLog;
  TFakeComServerLock* fService = nullptr;
  std::unique_ptr<TGlobalLockFactory> fFactory;
  const TGUID fKind = "{11111111-2222-3333-4444-555555555555}"_guid;
  const TGUID fConn = "{66666666-7777-8888-9999-AAAAAAAAAAAA}"_guid;
};

std::string Prefix(const TGUID& a, const TGUID& b) { return Narrow(ZOZGuid::Pack(a) + ZOZGuid::Pack(b)); }

}  // namespace

TEST_F(BackendServerLock, KeysAreFullKeysOnTheService) {
  std::string p = Prefix(fKind, fConn);
  ASSERT_EQ(p.size(), 52u);
  {
    // The 7 comes back at the end of the Lock lines; the release and query lines do not carry it.
    TOwned<TPmServerLock> lock(::New<TPmServerLock>(fKind, fConn, 7));
    TPmLockInfo info;
    EXPECT_TRUE(lock->Acquire(u"K"));
    // The key is held since the line above, so the second attempt is refused.
    EXPECT_FALSE(lock->Acquire(u"K", info));
    // Reaches the same service call as the Acquire above; only the last flag differs, False
    // instead of True.
    lock->AcquireWA(u"W", info);
    lock->Acquire(u"P", info, nullptr);
    lock->IsAcquired(u"K");
    // An empty key leaves the bare prefix, which asks about the whole kind and connection.
    lock->IsAnyAcquired(u"");
    lock->Release(u"K");
    lock->ReleaseAll();
    // Marks the end of the scope: a call made by the lock's destructor would be logged after it.
    fLog.Lines.push_back("--");
  }
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Lock1 " + p + "K 7", "Lock2 " + p + "K 7 True",
                                                  "Lock2 " + p + "W 7 False", "Lock3 " + p + "P 7 True",
                                                  "IsLocked9 " + p + "K", "IsAnyLocked8 " + p, "Unlock5 " + p + "K",
                                                  "UnlockAll11", "--"}))
      << "freeing the facade makes no call";
}

TEST_F(BackendServerLock, SetsAreTranslatedBothWays) {
  TOwned<TPmServerLock> lock(::New<TPmServerLock>(fKind, fConn, 0));
  std::string p = Prefix(fKind, fConn);
  IPtr<IPmHashSet<String>> keys = CFxHashSetFactory<String>::New(0);
  keys->Add(u"a");
  keys->Add(u"b");
  // The fake already holds the full key of "b", so of the two keys only "a" can be taken.
  fService->Held.push_back(ZOZGuid::Pack(fKind) + ZOZGuid::Pack(fConn) + u"b");
  IPtr<IPmHashSet<String>> got = lock->Acquire(keys);
  EXPECT_EQ(got->ToArray(), std::vector<String>{u"a"}) << "the caller's form of the keys the service took";
  // Both keys are sent for release, although only "a" was acquired.
  lock->Release(keys);
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Lock4 " + p + "a " + p + "b", "Unlock7 " + p + "a " + p + "b"}));
  EXPECT_EQ(lock->Acquire(CFxHashSetFactory<String>::New(0))->GetCount(), 0);
}

TEST_F(BackendServerLock, LocalFileAccessWaitsAndReleasesAfterARaisingProcedure) {
  std::string key = Prefix("{C8D83020-198C-413A-99D0-B804D5A84202}"_guid, ZOZGuid::NullGuid) +
                    Narrow(RARIduDedid::GetLocalComputerName()) + " C:\\a.txt";
  // Two refusals, then success: the log has three Lock1 lines before the procedure runs once.
  fService->DenyLeft = 2;
  EXPECT_THROW(TPmServerLock::ClientAccessToLocalFile(u"C:\\a.txt", [&] {
                 fLog.Add("proc");
                 throw EAbort();
               }),
               EAbort);
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Lock1 " + key + " -1", "Lock1 " + key + " -1", "Lock1 " + key + " -1",
                                                  "proc", "Unlock5 " + key}));
  EXPECT_TRUE(fService->Held.empty());
}
