/*
 * Tests how application contexts register, find, initialise and dispose extensions. One
 * configurable probe class stands in for every kind of extension: it answers to a chosen GUID, can
 * demand others first, can fail on purpose, and appends its init and dispose calls to a shared
 * event list. The tests compare that list with the expected order, so it is cleared before each
 * fixture test. A shared count of living probes is checked at teardown, after the contexts have
 * been disposed and released, to show that none is kept alive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "appservices/uAppContext.h"
#include "common/TestSupport.h"
#include "runtime/iZOZStyle.h"

namespace {

struct IProbeACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{7A0C9E10-0000-4000-8000-000000000001}"_guid;
  virtual std::string Tag() = 0;
};

constexpr TGUID kA = "{7A0C9E10-0000-4000-8000-00000000000A}"_guid;
constexpr TGUID kB = "{7A0C9E10-0000-4000-8000-00000000000B}"_guid;
constexpr TGUID kC = "{7A0C9E10-0000-4000-8000-00000000000C}"_guid;

std::vector<std::string> gEvents;
// Atomic because it counts constructions and destructions wherever they happen; it must be back at
// zero after each fixture test.
std::atomic<int> gAlive{0};

// An extension that serves the GUID it is given, records its init and dispose calls,
// and can be made to fail or to require others.
class TProbe : public TACeImplements<TPmApplicationContextExtension, IProbeACe> {
  PM_CLASS(TProbe, TACeImplements<TPmApplicationContextExtension, IProbeACe>)
 public:
  TProbe(const std::string& tag, const TGUID& serves, std::vector<String> reqs = {})
      : fTag(tag), fServes(serves), fRequires(std::move(reqs)) {
    ++gAlive;
  }
  ~TProbe() override { --gAlive; }
  std::string Tag() override { return fTag; }
  bool GetInterface(const TGUID& iid, void** obj) override {
    // Hands out IProbeACe under whichever GUID the probe was given, so one class can play kA, kB,
    // kC or even IPmStyle. The reference is added here because the caller's smart pointer releases
    // it.
    if (iid == fServes) {
      _AddRef();
      *obj = static_cast<IProbeACe*>(this);
      return true;
    }
    return inherited::GetInterface(iid, obj);
  }
  int failInits = 0;
  std::atomic<int> inits{0};

 protected:
  void DoInitialize() override {
    // Counts down one planned failure per call and throws before inits or gEvents change, so both
    // record successful initialisations only.
    if (failInits > 0) {
      --failInits;
      throw EInvalidOperation(u"init failed");
    }
    ++inits;
    gEvents.push_back("init " + fTag);
  }
  void DoDispose() override { gEvents.push_back("dispose " + fTag); }
  void GetRequiredExtensions(std::vector<String>& list) override {
    // Appends to the list and leaves what is already in it; the entries are GUID texts, which is
    // how a test can also pass a malformed one.
    list.insert(list.end(), fRequires.begin(), fRequires.end());
  }

 private:
  std::string fTag;
  TGUID fServes;
  std::vector<String> fRequires;
};
PM_CLASS_IMPL(TProbe)

class AppContext : public ::testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  void TearDown() override {
    // Disposes explicitly before the references are dropped, because a test may already have
    // disposed a context; a second Dispose has to be harmless for this loop to work.
    for (auto& c : fContexts) AsIntf<IPmDisposable>(c)->Dispose();
    fContexts.clear();
    EXPECT_EQ(gAlive.load(), 0) << "the contexts' teardown must free every extension";
  }
  IPtr<IPmApplicationContext> NewContext(const IPtr<IPmApplicationContext>& parent = nullptr) {
    IPtr<IPmApplicationContext> c(New<TPmApplicationContext>(parent));
    fContexts.push_back(c);
    return c;
  }
  // The child is not added to fContexts, so TearDown does not dispose it. Tests that use a child
  // dispose it themselves, before its parent.
  static IPtr<IPmApplicationContext> Child(const IPtr<IPmApplicationContext>& parent) {
    return AsIntf<IPmApplicationContextInternals>(parent)->CreateChildContext();
  }
  static TProbe* Register(const IPtr<IPmApplicationContext>& ctx, const std::string& tag, const TGUID& iid,
                          std::vector<String> reqs = {}) {
    IPtr<IProbeACe> p(New<TProbe>(tag, iid, std::move(reqs)));
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(iid, p.get());
    // The local reference ends on return, so the raw pointer is valid only while the context or
    // another holder keeps the probe alive.
    return static_cast<TProbe*>(p.get());
  }
  static std::string Lookup(const IPtr<IPmApplicationContext>& ctx, const TGUID& iid) {
    IPtr<IProbeACe> p;
    ctx->GetExtension(iid, p.out());
    // A failed lookup throws in GetExtension, so p is set whenever this line is reached.
    return p->Tag();
  }
  // Catches only E and its descendants; an exception of another type passes through and fails the
  // test, so the type is checked together with the message.
  template <class E>
  static String MessageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const E& e) {
      return e.Message();
    }
    return u"<no exception>";
  }
  std::vector<IPtr<IPmApplicationContext>> fContexts;
};

TEST_F(AppContext, MissUnknownGuid) {
  auto ctx = NewContext();
  // Written in lower case on purpose: the GUID is held in binary form, and the message shows it in
  // upper case.
  const TGUID lower = "{7a0c9e10-0000-4000-8000-0000000000ff}"_guid;
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { Lookup(ctx, lower); }),
            S("Doplněk {7A0C9E10-0000-4000-8000-0000000000FF} není zaregistrovaný."));
  // A pointer to itself is a value no lookup would return, so finding it unchanged proves that a
  // miss leaves the output alone. The expected result code is E_NOINTERFACE.
  void* sentinel = &sentinel;
  void* obj = sentinel;
  EXPECT_EQ(ctx->QueryExtension(lower, &obj), static_cast<HRESULT>(0x80004002u));
  EXPECT_EQ(obj, sentinel);
  EXPECT_FALSE(ctx->SupportsExtension(lower, &obj));
  EXPECT_FALSE(Supports(ctx, lower));
}

TEST_F(AppContext, AContextIsTheStyleMarkerItself) {
  auto ctx = NewContext();
  IPtr<IPmStyle> style;
  ASSERT_EQ(ctx->QueryInterface(IPmStyle::IID, style.out()), S_OK);
  IPtr<IPmApplicationContext> back;
  ASSERT_EQ(style->QueryInterface(IPmApplicationContext::IID, back.out()), S_OK);
  EXPECT_EQ(back.get(), ctx.get());
  // The marker is the context's own answer; the extension lookup still finds a service
  // registered under the same GUID.
  Register(ctx, "style service", IPmStyle::IID);
  EXPECT_EQ(Lookup(ctx, IPmStyle::IID), "style service");
  IPtr<IPmStyle> again;
  ASSERT_EQ(ctx->QueryInterface(IPmStyle::IID, again.out()), S_OK);
  EXPECT_EQ(again.get(), style.get());
}

TEST_F(AppContext, LookupThroughParents) {
  auto top = NewContext();
  auto child = Child(top);
  auto grandchild = Child(child);
  // Probe A lives in the top context and is requested two levels below, which shows that the
  // owning context, not the asking one, initialises it.
  TProbe* a = Register(top, "top A", kA);
  Register(child, "child B", kB);

  EXPECT_EQ(Lookup(grandchild, kA), "top A");
  EXPECT_EQ(a->GetAppContext(), top) << "an extension found in an ancestor is initialised with it";
  EXPECT_TRUE(Supports(grandchild, kB)) << "the context's own QueryInterface looks extensions up too";
  EXPECT_FALSE(Supports(top, kB));

  // A GUID an ancestor holds is refused below it; a duplicate in one context too.
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { Register(grandchild, "again", kA); }),
            S("Doplněk {7A0C9E10-0000-4000-8000-00000000000A} obsahuje rodičovský kontext."));
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { Register(top, "again", kA); }),
            S("Doplněk {7A0C9E10-0000-4000-8000-00000000000A} je již zaregistrovaný."));
  EXPECT_EQ(Lookup(top, kA), "top A");

  // A parent may take a GUID its child already holds; the child keeps finding its own.
  Register(top, "top B", kB);
  // The search goes from the nearest context upwards: grandchild has no kB, child has one, so
  // top's later registration is not reached from here.
  EXPECT_EQ(Lookup(grandchild, kB), "child B");
  EXPECT_EQ(Lookup(top, kB), "top B");

  // Goes from the innermost context outwards; top follows in TearDown.
  for (auto& c : {grandchild, child}) AsIntf<IPmDisposable>(c)->Dispose();
}

TEST_F(AppContext, InitAndDisposeOrder) {
  auto ctx = NewContext();
  TProbe* b = Register(ctx, "B", kB);
  TProbe* a = Register(ctx, "A", kA, {kB.ToString()});
  // Keeps A alive beyond the context's Dispose, so that its state can still be read through the
  // raw pointer a afterwards.
  IPtr<IProbeACe> holdA(a);
  Register(ctx, "C", kC);
  EXPECT_TRUE(gEvents.empty()) << "registration initialises nothing";

  EXPECT_EQ(Lookup(ctx, kA), "A");
  // The second lookup must not initialise again; the counters below stay at 1, for B as well,
  // which was initialised only because A requires it.
  EXPECT_EQ(Lookup(ctx, kA), "A");
  EXPECT_EQ(a->inits.load(), 1);
  EXPECT_EQ(b->inits.load(), 1);

  // Registered as B, A, C, with A requiring B. The first pass disposes the initialised ones, A and
  // then B; the second walks the registrations backwards as C, A, B. With the two init events that
  // makes seven entries.
  AsIntf<IPmDisposable>(ctx)->Dispose();
  // Dependents first, then every registration from the last; an initialised extension
  // is disposed twice, one never requested once.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init B", "init A", "dispose A", "dispose B", "dispose C",
                                               "dispose A", "dispose B"}));
  // Disposal clears the context reference but leaves the initialised mark set.
  EXPECT_TRUE(a->GetInitialized());
  EXPECT_EQ(a->GetAppContext(), nullptr);

  // Disposed: registration refuses, lookups find nothing, a second Dispose is harmless.
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { Register(ctx, "late", kC); }),
            S("Operace není proveditelná, protože instance již uvolnila své zdroje!"));
  EXPECT_THROW(AsIntf<IPmApplicationContextInternals>(ctx)->UnregisterExtension(kA, true), EApplicationContext);
  EXPECT_THROW(Lookup(ctx, kA), EApplicationContext);
  AsIntf<IPmDisposable>(ctx)->Dispose();
  // Still seven entries, so the second Dispose reached no extension.
  EXPECT_EQ(gEvents.size(), 7u);
  holdA = nullptr;
}

TEST_F(AppContext, FailedInitStaysRegisteredAndRetries) {
  auto ctx = NewContext();
  // A is registered before the extension it requires. That is accepted, because requirements are
  // resolved at the first lookup and not at registration.
  TProbe* a = Register(ctx, "A", kA, {kB.ToString()});
  EXPECT_EQ(MessageOf<EApplicationContextDependenceNotFound>([&] { Lookup(ctx, kA); }),
            S("Inicializace vyžaduje doplněk {7A0C9E10-0000-4000-8000-00000000000B}."));
  EXPECT_FALSE(a->GetInitialized());
  EXPECT_EQ(a->GetAppContext(), ctx) << "the context stays set after a failed Init";

  TProbe* b = Register(ctx, "B", kB);
  // B fails once: the first lookup of A stops in B, and the next one initialises B and then A. The
  // event list therefore holds just the two successes.
  b->failInits = 1;
  EXPECT_THROW(Lookup(ctx, kA), EInvalidOperation) << "the required extension's own failure passes through";
  EXPECT_EQ(Lookup(ctx, kA), "A");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init B", "init A"}));

  // Bad requirements: a malformed GUID text, and a cycle, fail instead of looping.
  Register(ctx, "bad", kC, {u"not a guid"});
  EXPECT_THROW(Lookup(ctx, kC), EConvertError);
  // A separate context is needed, since kA and kB are already taken in ctx and a duplicate would
  // be refused. X needs Y and Y needs X, so neither can finish first.
  auto cyc = NewContext();
  Register(cyc, "X", kA, {kB.ToString()});
  Register(cyc, "Y", kB, {kA.ToString()});
  EXPECT_THROW(Lookup(cyc, kA), EApplicationContext);
}

TEST_F(AppContext, UnregisterAndRegisterAgain) {
  auto ctx = NewContext();
  auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
  internals->UnregisterExtension(kA, true);  // unknown: nothing

  Register(ctx, "A1", kA);
  IPtr<IProbeACe> kept;
  ctx->GetExtension(kA, kept.out());
  // With false the extension only leaves the context and no dispose event is recorded; with true,
  // as for A2 below, it is disposed as well.
  internals->UnregisterExtension(kA, false);
  EXPECT_EQ(kept->Tag(), "A1") << "not disposed: the caller's reference stays valid";
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init A1"}));
  EXPECT_FALSE(Supports(ctx, kA));

  Register(ctx, "A2", kA);
  EXPECT_EQ(Lookup(ctx, kA), "A2");
  internals->UnregisterExtension(kA, true);
  Register(ctx, "A3", kA);
  AsIntf<IPmDisposable>(ctx)->Dispose();
  // A1 has no dispose event because it was removed without one. A3 was never looked up, so it has
  // no init event, yet the context's Dispose still reaches it.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init A1", "init A2", "dispose A2", "dispose A3"}));
  kept = nullptr;
}

TEST_F(AppContext, ObjectsThatCannotServe) {
  auto ctx = NewContext();
  // Registration accepts a plain object and even nullptr without checking; the cast to the
  // extension interface is made, and fails, only when the entry is requested.
  IPtr<IInterface> plain(New<TInterfacedObject>());
  AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(kA, plain.get());
  AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(kB, nullptr);
  void* obj = nullptr;
  EXPECT_THROW(ctx->QueryExtension(kA, &obj), EIntfCastError);
  EXPECT_THROW(ctx->QueryExtension(kB, &obj), EIntfCastError);

  // Registered under a GUID it does not serve: found, initialised, but not delivered.
  IPtr<IProbeACe> wrong(New<TProbe>("serves B", kB));
  AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(kC, wrong.get());
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { Lookup(ctx, kC); }),
            S("Doplněk {7A0C9E10-0000-4000-8000-00000000000C} není zaregistrovaný."));
  // The failed delivery comes after initialisation, so the init event is recorded although the
  // caller received nothing.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init serves B"}));
}

TEST_F(AppContext, ConcurrentFirstRequestsInitialiseOnce) {
  auto top = NewContext();
  auto child = Child(top);
  TProbe* a = Register(top, "A", kA);
  // B sits in the child and requires A from the parent, so a first request for B has to initialise
  // across both contexts while other threads may be asking for A directly.
  TProbe* b = Register(child, "B", kB, {kA.ToString()});
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 50; ++n) {
        IPtr<IProbeACe> p;
        // Odd rounds ask for kA and even ones for kB; four threads of fifty rounds must give 200
        // hits.
        if (child->QueryExtension(n % 2 ? kA : kB, p.out()) == S_OK) ++found;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), 200);
  EXPECT_EQ(a->inits.load(), 1);
  EXPECT_EQ(b->inits.load(), 1);
  // The child goes first; TearDown disposes only top.
  AsIntf<IPmDisposable>(child)->Dispose();
}

TEST(GlobalApplicationContext, TopContextWithChildren) {
  // The global context is shared by the whole process, so the test registers nothing in it and
  // disposes just its own child.
  auto global = GetGlobalApplicationContext();
  ASSERT_TRUE(global);
  void* obj = nullptr;
  EXPECT_THROW(global->GetExtension(kA, &obj), EApplicationContext);
  auto child = AsIntf<IPmApplicationContextInternals>(global)->CreateChildContext();
  EXPECT_FALSE(Supports(child, kA));
  AsIntf<IPmDisposable>(child)->Dispose();
}

}  // namespace
