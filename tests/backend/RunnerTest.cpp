// The command runner against fake application contexts, and a command end to end through
// the in-process backend over the byte wire.
#include <gtest/gtest.h>

#include <thread>

#include "backend/support/FakeBusinessStubs.h"
#include "backend/support/Fakes.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uThreadFinalizers.h"

namespace {

// Drives commands through Run::Cmd, Run::Ops and Run::Op on fake application contexts and checks
// what they call, in which order. The fakes and the probe command all write to the one fLog, so
// the order of its lines is the order of the work. A context's lines start with its name, which is
// how tests with two contexts tell them apart. The runner keeps pool and profiler per thread, so a
// test starts without them only because TearDown drops them.
class BackendRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    TCmd::Register({TProbeCmd::StaticClass()});
    TProbeCmd::gLog = &fLog;
    fSession = IPtr<ISession>(::New<TFakeSession>(&fLog, NewFakeServerContext()));
    fA = NewContext("A");
  }
  void TearDown() override {
    // The main thread's per-thread references go now, not at the program's end.
    CallThreadFinalizeProcs();
    // The static pointer refers to a member of this fixture and would dangle once the fixture is
    // destroyed.
    TProbeCmd::gLog = nullptr;
  }
  // Contexts share the session and the log; only the name, used as the line prefix, differs.
  IPtr<TFakeAppContext> NewContext(const std::string& name) {
    IPtr<TFakeAppContext> c(::New<TFakeAppContext>(&fLog, name, fSession));
    return c;
  }
  static IPtr<IPmApplicationContext> Ctx(const IPtr<TFakeAppContext>& c) { return IPtr<IPmApplicationContext>(c.get()); }
  // Pairs a probe command with a handler that logs when it runs and returns the reply's text. The
  // handler captures the fixture, so the operation must not outlive the test.
  TOp<String> TextOp(const char16_t* s) {
    return TOp<String>::Create(TProbeCmd::New(s), [this](const IPtr<IMsg>& r) {
      String v = AsIntf<IValueMsg>(r)->Value().AsString();
      fLog.Add("handle " + Narrow(v));
      return v;
    });
  }

  TCallLog fLog;
  IPtr<ISession> fSession;
  IPtr<TFakeAppContext> fA;
  TConnection fNoConnection;
};

using Lines = std::vector<std::string>;

}  // namespace

// A null command gives a null reply and empty lists give empty results. The empty log shows that
// not even the service pool is asked for.
TEST_F(BackendRunner, NothingToRunTouchesNothing) {
  EXPECT_FALSE(Run::Cmd(Ctx(fA), fNoConnection, nullptr));
  EXPECT_EQ(Run::Ops<String>(Ctx(fA), fNoConnection, {}).GetCount(), 0);
  Run::Ops(Ctx(fA), fNoConnection, std::vector<TOp<TVoid>>{});
  EXPECT_TRUE(fLog.Lines.empty());
}

TEST_F(BackendRunner, OneOperationSendsItsOwnCommand) {
  TVec<String> r = Run::Ops<String>(Ctx(fA), fNoConnection, {TextOp(u"a")});
  ASSERT_EQ(r.GetCount(), 1);
  EXPECT_EQ(r.GetItem(0), u"a");
  // A new context has an empty pool, so Acquire gives none and the service comes from
  // CreateObject. The command travels as TProbeCmd, without a batch around it, and "handle a"
  // comes last because the service is returned before the handler runs.
  EXPECT_EQ(fLog.Lines, (Lines{"A.GetServicePool", "A.pool.Acquire none",
                               "A.CreateObject {367F14E9-D501-4398-8A7A-359A269A6ED5}", "A.GetBackendProfiler",
                               "A.profiler.Enter Run TProbeCmd", "A.created.Execute TProbeCmd", "Run a",
                               "A.profiler.Exit Run TProbeCmd", "A.pool.Release service", "handle a"}));
}

TEST_F(BackendRunner, SeveralOperationsGoAsOneBatchFromThePool) {
  Run::Cmd(Ctx(fA), fNoConnection, TProbeCmd::New(u"warm"));  // leaves a service in the pool
  fLog.Lines.clear();
  // The three commands share one service and one profiler entry, yet each result stays at the
  // index of its operation.
  TVec<String> r = Run::Ops<String>(Ctx(fA), fNoConnection, {TextOp(u"a"), TextOp(u"b"), TextOp(u"c")});
  EXPECT_EQ(std::vector<String>(r.begin(), r.end()), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(fLog.Lines, (Lines{"A.pool.Acquire service", "A.profiler.Enter Run TBatchCmd",
                               "A.created.Execute TBatchCmd", "Run a", "Run b", "Run c",
                               "A.profiler.Exit Run TBatchCmd", "A.pool.Release service", "handle a", "handle b",
                               "handle c"}))
      << "pool and profiler are looked up once per thread; handlers run after the whole reply";
}

TEST_F(BackendRunner, AFailingRunStillClosesTheProfilerEntryAndReturnsTheService) {
  // The text "raise" makes the probe throw while it runs, after the profiler entry has been
  // opened.
  EXPECT_THROW(Run::Cmd(Ctx(fA), fNoConnection, TProbeCmd::New(u"raise")), TError);
  EXPECT_EQ(fLog.Lines.back(), "A.pool.Release service");
  EXPECT_EQ(fLog.Lines[fLog.Lines.size() - 2], "A.profiler.Exit Run TProbeCmd");

  // A factory object that is no service: the cast fails and the pool still gets its call.
  IPtr<TFakeAppContext> b = NewContext("B");
  // A fresh context is needed here: A's pool now holds a service and would not go to the factory.
  b->FactoryMakesNonService = true;
  fLog.Lines.clear();
  EXPECT_THROW(Run::Cmd(Ctx(b), fNoConnection, TProbeCmd::New(u"x")), EIntfCastError);
  // No service was obtained, so the pool is released with none instead of being skipped.
  EXPECT_EQ(fLog.Lines.back(), "B.pool.Release none");
}

TEST_F(BackendRunner, WithoutAProfilerNothingIsRecorded) {
  // Must be set before the first run, because the thread looks the profiler up once and keeps it.
  fA->HasProfiler = false;
  Run::Cmd(Ctx(fA), fNoConnection, TProbeCmd::New(u"a"));
  // The lower-case search matches "A.profiler.Enter" but not "A.GetBackendProfiler", so the lookup
  // itself may still be logged.
  for (const std::string& line : fLog.Lines) EXPECT_EQ(line.find("profiler"), std::string::npos) << line;
}

TEST_F(BackendRunner, EachContextOnAThreadHasItsOwnPoolAndProfiler) {
  IPtr<TFakeAppContext> b = NewContext("B");
  Run::Cmd(Ctx(fA), fNoConnection, TProbeCmd::New(u"a"));
  fLog.Lines.clear();
  Run::Cmd(Ctx(b), fNoConnection, TProbeCmd::New(u"b"));
  // The thread already holds A's pool; a lookup on B shows that what is kept is tied to the
  // context as well as to the thread.
  EXPECT_EQ(fLog.Lines.front(), "B.GetServicePool");
  for (const std::string& line : fLog.Lines) EXPECT_NE(line.rfind("A.", 0), 0u) << line;
}

TEST_F(BackendRunner, AThreadReleasesItsReferencesAsItEnds) {
  Integer before = fA->Pool->RefCount();
  std::thread t([&] {
    Run::Cmd(Ctx(fA), fNoConnection, TProbeCmd::New(u"a"));
    // The finished command leaves the thread with its own reference to the pool, so the count
    // stays raised.
    EXPECT_GT(fA->Pool->RefCount(), before);
    // Has to be called on the worker itself, since it releases the references of the calling
    // thread.
    CallThreadFinalizeProcs();
  });
  t.join();
  EXPECT_EQ(fA->Pool->RefCount(), before);
  // The main thread ran no command in this test, so just one reference to the profiler remains.
  EXPECT_EQ(fA->Profiler->RefCount(), 1);
}

TEST_F(BackendRunner, ACommandRunsEndToEndOverTheByteWire) {
  TSessionConnectionItem item = TSessionConnectionItem::Create(ZOZGuid::CreateNew(), true, u"secret", u"client", false);
  IPtr<ICmd> cmd = AsCmd(TNestedCmd::New(u"x", TProbeCmd::New(u"p"), AsCmd(TWithLockCmd::New(u"L", TProbeCmd::New(u"x.Value")))));
  IPtr<IMsg> reply = Run::Cmd(Ctx(fA), Maybe::Some(item), cmd);
  IPtr<INestedMsg> nested = AsIntf<INestedMsg>(reply);
  // The nested reply holds its child as an optional reply, which has to be unwrapped before the
  // value can be read.
  EXPECT_EQ(AsIntf<IValueMsg>(AsIntf<IOptionalMsg>(nested->Child())->Msg())->Value().AsString(), u"p");
  TFakeService* service = fA->LastCreated;
  ASSERT_TRUE(service);
  ASSERT_TRUE(service->LastConnection.GetIsJust());
  const TSessionConnectionItem& got = service->LastConnection.fValue;
  EXPECT_EQ(got.SessionID, item.SessionID);
  EXPECT_EQ(got.ID, item.ID);
  EXPECT_TRUE(got.ServiceMode);
  EXPECT_EQ(got.Passphrase, u"secret");
  EXPECT_EQ(got.ClientIdentifier, u"client");
  EXPECT_FALSE(got.IsSupporting);
  // Non-empty request and reply bytes show that the command was serialized and not handed over as
  // an object.
  EXPECT_FALSE(service->LastRequest.empty());
  EXPECT_FALSE(service->LastReply.empty());
}

TEST_F(BackendRunner, ObjectSpaceFormsSendTheConnectionItem) {
  class TSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>, IConnectionItem> {
   public:
    IPtr<IPmApplicationContext> GetAppContext() override { return fCtx; }
    // The space is its own connection item. It hands out a new reference on each call and stores
    // none, so it does not keep itself alive.
    IPtr<IConnectionItem> GetConnection() override { return IPtr<IConnectionItem>(this); }
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    void Reserved7() override {}
    TSessionConnectionItem GetSessionConnectionItem() override { return fItem; }
    IPtr<IPmApplicationContext> fCtx;
    TSessionConnectionItem fItem;
  };
  TSpace* space = ::New<TSpace>();
  // This reference owns the object; the raw pointer above serves only to fill in the fields and is
  // valid while os lives.
  IPtr<IPmObjectSpace> os(static_cast<IPmObjectSpace*>(space));
  space->fCtx = Ctx(fA);
  space->fItem.ClientIdentifier = u"os";
  Run::Op(os, Op::FromCmd(TProbeCmd::New(u"a")));
  ASSERT_TRUE(fA->LastCreated);
  EXPECT_EQ(fA->LastCreated->LastConnection.fValue.ClientIdentifier, u"os");
}

// Both getters return null. The runner has to raise an assertion before the probe runs, hence the
// empty log.
TEST_F(BackendRunner, AnObjectSpaceWithoutConnectionIsAClearError) {
  class TBareSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>> {
   public:
    IPtr<IPmApplicationContext> GetAppContext() override { return nullptr; }
    IPtr<IConnectionItem> GetConnection() override { return nullptr; }
  };
  IPtr<IPmObjectSpace> os(::New<TBareSpace>());
  EXPECT_THROW(Run::Cmd(os, TProbeCmd::New(u"a")), EAssertionFailed);
  EXPECT_TRUE(fLog.Lines.empty());
}
