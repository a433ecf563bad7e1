// The general commands and replies at run time, their environments, the operations'
// combinators and the with-lock command against the server's lock table.
#include <gtest/gtest.h>

#include "backend/support/Fakes.h"
#include "backend/Backend.Rc.h"
#include "runtime/iZOZGuids.h"

using BackendEnv::New;

namespace {

// GoogleTest builds a new fixture object for each test, so log lines and lock entries never carry
// over. The context is built on the session and the session on the server, which is how a lock
// entry added through fServer becomes visible to a command run with fContext.
class BackendCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    TCmd::Register({TProbeCmd::StaticClass()});
    // The probes are created from a text alone, so they find the log through this static pointer
    // rather than through a constructor argument.
    TProbeCmd::gLog = &fLog;
    fServer = NewFakeServerContext();
    fSession = IPtr<ISession>(::New<TFakeSession>(&fLog, fServer));
    fContext = IPtr<IContext>(::New<TFakeContext>(&fLog, fSession, New::Empty()));
  }
  // The static pointer outlives the fixture, so it is cleared before fLog is destroyed and would
  // otherwise dangle into the next test.
  void TearDown() override { TProbeCmd::gLog = nullptr; }

  static String ValueOf(const IPtr<IMsg>& msg) { return AsIntf<IValueMsg>(msg)->Value().AsString(); }

  // Declared ahead of the interface pointers on purpose: members are destroyed in reverse order,
  // so the fakes that were given its address go first.
  TCallLog fLog;
  IPtr<IInterface> fServer;
  IPtr<ISession> fSession;
  IPtr<IContext> fContext;
};

// Turns the outcome of f into text, so a test can compare part of the message. Only
// EAssertionFailed is caught; another exception type passes through and fails the test.
template <class F>
std::string AssertionOf(F f) {
  try {
    f();
  } catch (const EAssertionFailed& e) {
    return Narrow(e.Message());
  }
  return "<none>";
}

// Empty and Null are tested before the conversion so that they stay distinct from each other and
// from a value holding an empty string, which prints as nothing at all.
std::string Str(const Variant& v) {
  if (v.IsEmpty()) return "<empty>";
  if (v.IsNull()) return "<null>";
  return Narrow(v.AsString());
}

}  // namespace

TEST_F(BackendCommands, BatchRunsInOrderAndRefusesANilReply) {
  IPtr<IMsg> reply = AsCmd(TBatchCmd::New({TProbeCmd::New(u"a"), TProbeCmd::New(u"b")}))->Run(fContext);
  TVec<IPtr<IMsg>> items = AsIntf<IBatchMsg>(reply)->Items();
  ASSERT_EQ(items.GetCount(), 2);
  EXPECT_EQ(ValueOf(items.GetItem(0)), u"a");
  EXPECT_EQ(ValueOf(items.GetItem(1)), u"b");
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Run a", "Run b"}));

  fLog.Lines.clear();
  IPtr<ICmd> bad = AsCmd(TBatchCmd::New({TProbeCmd::New(u"nil"), TProbeCmd::New(u"later")}));
  // Each reply is checked before the next item starts, so the nil from the first probe raises
  // while "later" is still waiting.
  std::string m = AssertionOf([&] { bad->Run(fContext); });
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // result is 0 or npos, and the message may continue after the quoted part.
  EXPECT_EQ(m.rfind("The return value of class \"TProbeCmd\" is Nil, it must be a child of IMsg.", 0), 0u) << m;
  EXPECT_EQ(fLog.Lines, std::vector<std::string>{"Run nil"}) << "later items do not run";
  // A batch without items still answers with a batch reply, so callers can read Items without a
  // special case.
  EXPECT_EQ(AsIntf<IBatchMsg>(AsCmd(TBatchCmd::New({}))->Run(fContext))->Items().GetCount(), 0);
}

TEST_F(BackendCommands, NestedPassesTheParentReplyToTheChild) {
  // The key x becomes a name prefix in the child's environment: "x.Value" loses "x." and "Value"
  // is then looked up in the parent's reply, which gives "p".
  IPtr<IMsg> reply = AsCmd(TNestedCmd::New(u"x", TProbeCmd::New(u"p"), TProbeCmd::New(u"x.Value")))->Run(fContext);
  IPtr<INestedMsg> nested = AsIntf<INestedMsg>(reply);
  EXPECT_EQ(ValueOf(nested->Parent()), u"p");
  EXPECT_EQ(ValueOf(nested->Child()), u"p") << "the child resolved x.Value in the parent's reply";
}

// When the parent's reply is empty or cached there is nothing for the child to work on, so the
// nested command answers with a reply of that same kind and skips the child.
TEST_F(BackendCommands, NestedAnswersAnEmptyOrCachedParentItself) {
  struct TCase {
    IPtr<ICmd> parent;
    TGUID iid;
  };
  for (const TCase& c : {TCase{AsCmd(TEmptyCmd::New()), IEmptyMsg::IID}, TCase{AsCmd(TNopeCmd::New()), IEmptyMsg::IID},
                         TCase{TProbeCmd::New(u"cachedK"), ICachedMsg::IID}}) {
    fLog.Lines.clear();
    IPtr<IMsg> reply = AsCmd(TNestedCmd::New(u"x", c.parent, TProbeCmd::New(u"child")))->Run(fContext);
    EXPECT_TRUE(Supports(reply, c.iid));
    EXPECT_FALSE(Supports(reply, INestedMsg::IID));
    // The parent may leave lines of its own, so the loop rules out just the child's line instead
    // of expecting an empty log.
    for (const std::string& line : fLog.Lines) EXPECT_NE(line, "Run child");
  }
  // The same replies as the client's operation takes them apart.
  TOp<TNestedResult<TVoid, TVoid>> op = Op::Nested(u"x", Op::FromCmd(TProbeCmd::New(u"p")), Op::FromCmd(TProbeCmd::New(u"c")));
  // The handle is called directly on a prepared reply; no command runs. A cached reply fills the
  // key alone and an empty one fills none of the three parts, so the caller tells the cases apart
  // by which parts are present.
  TNestedResult<TVoid, TVoid> r = op.fHandle(AsMsg(TCachedMsg::New(u"KEY")));
  EXPECT_EQ(r.fKey.fValue, u"KEY");
  EXPECT_TRUE(r.fParent.GetIsNothing());
  TNestedResult<TVoid, TVoid> e = op.fHandle(AsMsg(TEmptyMsg::New()));
  EXPECT_TRUE(e.fKey.GetIsNothing() && e.fParent.GetIsNothing() && e.fChild.GetIsNothing());
}

TEST_F(BackendCommands, NopeAndReleaseSessionTouchTheSession) {
  EXPECT_TRUE(Supports(AsCmd(TNopeCmd::New())->Run(fContext), IEmptyMsg::IID));
  EXPECT_TRUE(Supports(AsCmd(TReleaseSessionCmd::New())->Run(fContext), IEmptyMsg::IID));
  // Both commands answer with the same empty reply, so the log is what shows that each reached a
  // different operation.
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Session.GetConnection", "Context.ReleaseSession"}));
}

TEST(BackendEnvs, RepliesNameTheirValues) {
  IPtr<IMsg> value = AsMsg(TValueMsg::New(Variant(5)));
  IPtr<IMsg> other = AsMsg(TValueMsg::New(Variant(6)));
  struct TCase {
    const char* what;
    IPtr<IMsg> msg;
    const char* value;
  };
  // The values 5 and 6 differ so that the result shows which part answered. In the batch the last
  // item has no value, so the search steps back to 6 and never gets to 5.
  const TCase cases[] = {
      {"empty", AsMsg(TEmptyMsg::New()), "<empty>"},
      {"cached", AsMsg(TCachedMsg::New(u"k")), "<empty>"},
      {"value", value, "5"},
      {"optional with", AsMsg(TOptionalMsg::New(value)), "5"},
      {"optional without", AsMsg(TOptionalMsg::New(nullptr)), "<empty>"},
      {"nested: the parent's", AsMsg(TNestedMsg::New(value, other)), "5"},
      {"batch: the last item first", AsMsg(TBatchMsg::New({value, other, AsMsg(TEmptyMsg::New())})), "6"},
  };
  for (const TCase& c : cases) {
    IPtr<IEnv> env = c.msg->NewEnv();
    EXPECT_EQ(Str(env->Apply(u"Value")), c.value) << c.what;
    EXPECT_EQ(Str(env->Apply(u"value")), "<empty>") << c.what << ": names heed letter case";
  }
}

TEST(BackendEnvs, BuildingBlocks) {
  IPtr<IEnv> x1 = New::Value(u"X", Variant(1));
  // Extend asks its first environment and falls back to the second only on Empty. Null ends the
  // search, although x1 would have given 1.
  EXPECT_EQ(Str(New::Extend(New::Value(u"X", Variant::Null()), x1)->Apply(u"X")), "<null>") << "Null is a value";
  EXPECT_EQ(Str(New::Extend(New::Empty(), x1)->Apply(u"X")), "1");
  // Each level strips its own name and the dot: "P.B.c" becomes "B.c", then "c", which the
  // innermost environment resolves to "v".
  IPtr<IEnv> nested = New::Nested(u"P", New::Nested(u"B", New::Value(u"c", Variant(u"v"))));
  // The misses pin the matching rule: the whole name must be equal, letter case included, and a
  // dot must follow. "P.B" fails one level down, where "B" arrives without its dot.
  const std::pair<const char16_t*, const char*> names[] = {
      {u"P.B.c", "v"}, {u"P", "<empty>"}, {u"P.", "<empty>"}, {u"Pa.B.c", "<empty>"}, {u"p.B.c", "<empty>"},
      {u"Q.B.c", "<empty>"}, {u"P.B", "<empty>"}, {u"", "<empty>"}};
  for (const auto& [name, want] : names) EXPECT_EQ(Str(nested->Apply(name)), want) << Narrow(name);
  EXPECT_EQ(Str(New::Nested(u"Par", x1)->Apply(u"Pa.X")), "<empty>");
  EXPECT_EQ(Str(New::Nested(u"P", New::Value(u"", Variant(3)))->Apply(u"P.")), "3") << "P. asks for the empty name";
  IPtr<IEnv> chain = New::Empty();
  // Each round puts the new value in front of the older chain, so the latest one hides the rest: i
  // = 9 for "odd" and i = 8 for "even".
  for (int i = 0; i < 10; ++i) chain = New::Extend(New::Value(i % 2 ? u"odd" : u"even", Variant(i)), chain);
  EXPECT_EQ(Str(chain->Apply(u"odd")), "9");
  EXPECT_EQ(Str(chain->Apply(u"even")), "8");
}

TEST(BackendOps, CombinatorsTakeTheReplyApart) {
  // Pairs a probe command with a handle that reads the reply's text. This test feeds the handles
  // by hand, so the commands are never run.
  auto text = [](const char16_t* s) {
    return TOp<String>::Create(TProbeCmd::New(s), [](const IPtr<IMsg>& r) { return AsIntf<IValueMsg>(r)->Value().AsString(); });
  };
  // Builds a one-character text from '0' + n, so n must stay within 0 to 9; v(4) carries "4".
  auto v = [](int n) { return AsMsg(TValueMsg::New(Variant(String(1, char16_t(u'0' + n))))); };

  TOp<TVec<String>> none = Op::Join(std::vector<TOp<String>>{});
  EXPECT_EQ(AsIntf<IBatchCmd>(none.fCmd)->Items().GetCount(), 0);
  EXPECT_EQ(none.fHandle(AsMsg(TBatchMsg::New({}))).GetCount(), 0);

  TOp<TVec<String>> joined = Op::Join(std::vector<String>{u"a", u"b"}, [&](const String& s) { return text(s.c_str()); });
  TVec<String> got = joined.fHandle(AsMsg(TBatchMsg::New({v(1), v(2)})));
  EXPECT_EQ(got.GetItem(0), u"1");
  EXPECT_EQ(got.GetItem(1), u"2");
  EXPECT_THROW(joined.fHandle(AsMsg(TBatchMsg::New({v(1)}))), EAssertionFailed) << "count differs";
  EXPECT_THROW(joined.fHandle(v(1)), EAssertionFailed) << "not a batch";

  TOp<TPair<String, String>> zip = Op::Zip(text(u"a"), text(u"b"));
  // Zip reads the first two items and accepts a third, whereas Join above insists on equal counts.
  TPair<String, String> pair = zip.fHandle(AsMsg(TBatchMsg::New({v(1), v(2), v(3)})));
  EXPECT_EQ(pair.fFirst, u"1");
  EXPECT_EQ(pair.fSecond, u"2");
  EXPECT_THROW(zip.fHandle(v(1)), EAssertionFailed);

  TOp<size_t> mapped = Op::Map(text(u"a"), [](const String& s) { return s.size(); });
  EXPECT_EQ(mapped.fHandle(AsMsg(TValueMsg::New(Variant(u"abc")))), 3u);

  // Void drops the result but not the checks, so a reply of the wrong kind still raises.
  TOp<TVoid> voided = Op::Void(joined);
  EXPECT_THROW(voided.fHandle(v(1)), EAssertionFailed) << "the inner handle still runs";

  TOp<TNestedResult<String, String>> nested = Op::Nested(u"x", text(u"p"), text(u"c"));
  TNestedResult<String, String> n = nested.fHandle(AsMsg(TNestedMsg::New(v(4), v(5))));
  EXPECT_EQ(n.fParent.fValue, u"4");
  EXPECT_EQ(n.fChild.fValue, u"5");
  EXPECT_TRUE(n.fKey.GetIsNothing());
  EXPECT_THROW(nested.fHandle(v(1)), EAssertionFailed);
}

TEST_F(BackendCommands, WithLockRunsOnlyWhenTheIdIsFree) {
  // Held by another session: no run, an empty optional reply, the table unchanged.
  TGUID other = ZOZGuid::CreateNew();
  LockTableAdd(fServer, u"L", other);
  IPtr<IMsg> reply = AsCmd(TWithLockCmd::New(u"L", TProbeCmd::New(u"a")))->Run(fContext);
  // The missing inner message is how the caller learns that the command did not run.
  EXPECT_FALSE(AsIntf<IOptionalMsg>(reply)->Msg());
  EXPECT_EQ(LockTableIds(fServer), std::vector<std::string>{"L"});
  EXPECT_TRUE(fLog.Lines.empty());

  // Free: runs, and removes its own entry afterwards.
  reply = AsCmd(TWithLockCmd::New(u"M", TProbeCmd::New(u"b")))->Run(fContext);
  EXPECT_EQ(ValueOf(AsIntf<IOptionalMsg>(reply)->Msg()), u"b");
  EXPECT_EQ(LockTableIds(fServer), std::vector<std::string>{"L"});
}

TEST_F(BackendCommands, WithLockRemovesOnlyItsOwnEntryAlsoWhenTheCommandRaises) {
  class TReplacingCmd : public TCmd {
   public:
    IPtr<IMsg> Run(const IPtr<IContext>& c) override {
      // Another session took the id over meanwhile, and an entry before it shifted the index.
      LockTableAdd(fServer, u"A", ZOZGuid::CreateNew());
      LockTableReplace(fServer, u"M", ZOZGuid::CreateNew());
      return AsMsg(TEmptyMsg::New());
    }
    IPtr<IInterface> fServer;
  };
  // The raw pointer is kept because fServer is not reachable through ICmd; it stays valid as long
  // as cmd holds the object.
  TReplacingCmd* replacing = ::New<TReplacingCmd>();
  IPtr<ICmd> cmd(static_cast<ICmd*>(replacing));
  replacing->fServer = fServer;
  AsCmd(TWithLockCmd::New(u"M", cmd))->Run(fContext);
  std::vector<std::string> ids = LockTableIds(fServer);
  std::sort(ids.begin(), ids.end());
  // M survives because its entry now carries another session's GUID. Removal therefore cannot go
  // by the id alone, nor by a position remembered from before the run.
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "M"})) << "the replaced entry stays";

  // The exception reaches the caller, and the entry for R is taken out on the way.
  EXPECT_THROW(AsCmd(TWithLockCmd::New(u"R", TProbeCmd::New(u"raise")))->Run(fContext), TError);
  ids = LockTableIds(fServer);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "M"})) << "no stale entry after a raising command";
}

TEST(BackendRc, TheLastReferenceDisposesOrFrees) {
  std::vector<std::string> events;
  class TThing : public TObject {
   public:
    explicit TThing(std::vector<std::string>* e) : fEvents(e) {}
    ~TThing() override { fEvents->push_back("freed"); }
    std::vector<std::string>* fEvents;
  };
  {
    IPtr<IRc<TThing>> a = TRc<TThing>::New(new TThing(&events));
    IPtr<IRc<TThing>> b = a;
    // One of two references is dropped here, and the log must stay empty until b goes at the end
    // of the block.
    a = nullptr;
    b->Use([&](TThing* t) { EXPECT_EQ(t, b->Get()); });
    EXPECT_TRUE(events.empty());
  }
  EXPECT_EQ(events, std::vector<std::string>{"freed"});
  {
    TThing* t = new TThing(&events);
    // A given disposer replaces the default freeing, so it has to delete the object itself. The
    // single "freed" after "disposed" shows that no second delete follows.
    IPtr<IRc<TThing>> c = TRc<TThing>::New(t, [&](TThing* x) {
      events.push_back("disposed");
      delete x;
    });
  }
  EXPECT_EQ(events, (std::vector<std::string>{"freed", "disposed", "freed"}));
}
