/*
 * Exercises Variants that wrap an object in a shared, counted record: copying raises the count,
 * and the release that brings it to zero decides whether the object is freed. The tests mostly
 * wrap a TTracked or TTrackedComp, drop the Variants by Clear or by leaving a scope, and then read
 * gFreed or gCompFreed, which the destructors raise. Later tests look at what the record stores at
 * creation, the observers it tells, and components that have an owner. Counters, switches, the
 * scripting context and the callstack hook are shared state, so whatever a test changes there has
 * to be put back.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uHelperTObject.h"
#include "runtime/uPmObjects.h"
#include "appservices/LogRedirect.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uPellamClientACe.h"
#include "appservices/uPmLogKinds.h"
#include "runtime/iZOZSystem.h"
#include "scripting/uARCData.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Threads.h"

#include <thread>
#include <vector>

namespace {

// A plain int is enough even for the thread test, because v holds a reference until the joins are
// done and the final release runs on the main thread.
int gFreed = 0;
class TTracked : public TObject {
  PM_CLASS(TTracked, TObject)
 public:
  ~TTracked() override { ++gFreed; }
};
PM_CLASS_IMPL(TTracked)

class ARCData : public ::testing::Test {
 protected:
  void SetUp() override { gFreed = 0; }
  // Restored here and not in the test body, so counting is on again for later tests even if the
  // switched-off test is left early.
  void TearDown() override { ARCEnabled = true; }
};

TEST_F(ARCData, LastCopyFreesTheObjectOnce) {
  Variant a = TARCData::New(New<TTracked>());
  EXPECT_TRUE(TARCData::IsARC(a));
  Variant b = a, c = a;
  // The copies share one record: a, b and c make 3. Two Clear calls leave 1, so the object must
  // still be alive at the first gFreed check.
  EXPECT_EQ(TARCData::RefCount(a), 3);
  a.Clear();
  b.Clear();
  EXPECT_EQ(gFreed, 0);
  c.Clear();
  EXPECT_EQ(gFreed, 1);
}

TEST_F(ARCData, SwitchedOffGivesTheAddress) {
  ARCEnabled = false;
  TTracked* t = New<TTracked>();
  {
    Variant v = TARCData::New(t);
    EXPECT_EQ(v.VarType(), varInt64);
    EXPECT_EQ(v.AsInt64(), reinterpret_cast<intptr_t>(t));
  }
  EXPECT_EQ(gFreed, 0);
  // With counting off the Variant is a bare number without a record, so nothing but this call
  // frees t.
  FreeObj(t);
}

TEST_F(ARCData, ExpropriatedAndCustomFreeRoutines) {
  TTracked* t = New<TTracked>();
  {
    Variant v = TARCData::New(t);
    // The record goes at the end of this scope but t stays, which is what lets the next block wrap
    // the same pointer again.
    TARCData::ExpropriateOwnership(v);
  }
  EXPECT_EQ(gFreed, 0);
  int calls = 0;
  {
    // The given routine replaces the default freeing, so it has to call FreeObj itself. One call
    // and one destruction show that the release does not free t a second time.
    Variant v = TARCData::NewWithFreeProc(t, [&](TObject* o) {
      ++calls;
      FreeObj(o);
    });
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gFreed, 1);
  // A free routine that raises does not stop the release.
  {
    Variant v = TARCData::NewWithFreeProc(New<TTracked>(), [](TObject* o) {
      FreeObj(o);
      throw Exception(u"no");
    });
  }
  // One from the block above plus this one. The exception is raised during a Variant's
  // destruction, so it has to be swallowed inside the release and not reach the test.
  EXPECT_EQ(gFreed, 2);
  Variant other(5);
  TARCData::ExpropriateOwnership(other);  // left alone
  EXPECT_EQ(other.AsInteger(), 5);
}

TEST_F(ARCData, CountedObjectWithReferencesSurvives) {
  IPtr<IPmInstance> keep = New<TPmInterfacedObject>();
  { Variant v = TARCData::New(keep->GetInstance()); }
  EXPECT_NE(keep->GetInstance(), nullptr);  // still alive for its interface reference
}

TEST_F(ARCData, CastsAndComparisons) {
  TTracked* t = New<TTracked>();
  Variant v = TARCData::New(t);
  EXPECT_EQ(v.AsInt64(), reinterpret_cast<intptr_t>(t));
  try {
    v.AsString();
    FAIL();
  } catch (const EVariantARCUnsupportedCastTo& e) {
    // The number in the message is the requested target type: 258 for the string cast here, 5 for
    // the double cast further down.
    EXPECT_EQ(e.Message(), S("Konverze z variant ARC typu do variant typu 258 není podporovaná"));
  }
  Variant same = v;
  EXPECT_TRUE(v == same);
  Variant nil = TARCData::New(nullptr);
  // A null pointer can be wrapped too, and comparing with a byte 0 serves as the nil test: true
  // for nil, false for v, which holds an object.
  EXPECT_TRUE(nil == Variant(static_cast<uint8_t>(0)));
  EXPECT_FALSE(v == Variant(static_cast<uint8_t>(0)));
  try {
    v.AsDouble();
    FAIL();
  } catch (const EVariantARCUnsupportedCastTo& e) {
    EXPECT_EQ(e.Message(), S("Konverze z variant ARC typu do variant typu 5 není podporovaná"));
  }
  EXPECT_THROW((void)(v < same), EVariantInvalidOpError);
  EXPECT_THROW(v + Variant(1), EVariantInvalidOpError);
  EXPECT_THROW((void)(v == Variant(0)), EVariantInvalidOpError);  // only the byte 0 compares
}

TEST_F(ARCData, RuntimeHelperGoesThroughTheHook) {
  Variant v = ToARCScriptingInstance(New<TTracked>());
  EXPECT_TRUE(TARCData::IsARC(v));
  v.Clear();
  EXPECT_EQ(gFreed, 1);
}

int gCompFreed = 0;
class TTrackedComp : public TComponent {
  PM_CLASS(TTrackedComp, TComponent)
 public:
  using TComponent::TComponent;
  ~TTrackedComp() override { ++gCompFreed; }
};
PM_CLASS_IMPL(TTrackedComp)

class ARCComponents : public ARCData {
 protected:
  void SetUp() override {
    // This override hides the base version, so without the call gFreed would keep the count of an
    // earlier test.
    ARCData::SetUp();
    gCompFreed = 0;
  }
};

TEST_F(ARCData, CopiesOnFourThreadsCountExactly) {
  Variant v = TARCData::New(New<TTracked>());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&v] {
      for (int i = 0; i < 2000; ++i) {
        // Each pass takes two references and drops two, b by Clear and a at the end of the scope.
        // Over 4 threads and 2000 passes that is 32,000 count changes; a single lost one would
        // show as a count other than 1 or as an early free.
        Variant a = v, b = a;
        b.Clear();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(TARCData::RefCount(v), 1);
  EXPECT_EQ(gFreed, 0);
  v.Clear();
  EXPECT_EQ(gFreed, 1);
}

TEST_F(ARCData, ScriptCallStackAndTypeAtCreation) {
  TScriptingContext* ctx = GetScriptingContext();
  ctx->SetLastNewType(u"TFoo");
  ctx->PushFrame(u"Script1", u"", u"TscScript.Execute");
  ctx->PushCallstack([] { return String(u"Make (2:3)"); });
  Variant v = TARCData::New(New<TTracked>());
  // The context is unwound before the checks, so the type and callstack compared below must come
  // from what the record took at creation, not from the current state.
  ctx->PopCallstack();
  ctx->PopFrame();
  ctx->SetLastNewType(u"");
  EXPECT_EQ(TARCData::Info(v)->fScriptingType, u"TFoo");
  EXPECT_EQ(TARCData::Info(v)->ScriptingInfo(),
            u"Scripting type: TFoo\r\nScripting callstack when created:\r\n\r\nTscScript.Execute (Script1):  Make (2:3)");
}

TEST_F(ARCData, ObjectFreedByAScript) {
  TTracked* t = New<TTracked>();
  Variant v = TARCData::New(t);
  // Only marks the record; t itself is still alive, so its address can be read and the test frees
  // it at the end.
  TARCData::Info(v)->MarkAsFreeByScripting();
  EXPECT_EQ(v.AsInt64(), reinterpret_cast<intptr_t>(t));  // the check is off
  ARCCheckUseAfterFree = true;
  EXPECT_THROW(v.AsInt64(), EVariantARCUseAfterScriptingFreeCall);
  ARCCheckUseAfterFree = false;
  v.Clear();
  EXPECT_EQ(gFreed, 0);  // never freed twice
  FreeObj(t);
  // A collection item belongs to its collection.
  TCollectionItem* item = New<TCollectionItem>(nullptr);
  { Variant w = TARCData::New(item); }
  // The release must have left the item alone although it was made without a collection; otherwise
  // this would free it twice.
  FreeObj(item);
}

namespace {
class TCallstackClient : public TPmPellamClientACE {
 public:
  bool GetScriptingARCELogCallstackWhenCreated() override { return wanted; }
  bool wanted = false;
};
}  // namespace

// The thread's call stack is kept with a new record only when the client setting asks for it.
TEST_F(ARCData, TheCallstackAtCreationFollowsTheClientSetting) {
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  ASSERT_TRUE(ctx);
  auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
  IPtr<TCallstackClient> client(New<TCallstackClient>());
  internals->RegisterExtension(IPmPellamClientACe::IID, IPtr<IPmPellamClientACe>(client.get()).get());
  int reads = 0;
  ZOZSystem::SetRetrieveCallstack([&reads](NativeUInt) {
    ++reads;
    return String(u"Run\r\nMain");
  });
  for (bool wanted : {false, true}) {
    client->wanted = wanted;
    Variant v = TARCData::New(New<TTracked>());
    EXPECT_EQ(TARCData::Info(v)->fCallstack, wanted ? u"Run\r\nMain" : u"") << wanted;
    // The off pass comes first, so 0 proves that the callstack is not even fetched when the
    // setting is off, rather than fetched and dropped.
    EXPECT_EQ(reads, wanted ? 1 : 0);
  }
  internals->UnregisterExtension(IPmPellamClientACe::IID, true);
  Variant v = TARCData::New(New<TTracked>());
  EXPECT_TRUE(TARCData::Info(v)->fCallstack.empty());  // no client: none
  EXPECT_EQ(reads, 1);
  // The hook holds reads, a local variable, by reference, so it has to be removed before the test
  // returns.
  ZOZSystem::SetRetrieveCallstack(nullptr);
}

// A record inside a group counts on every record up the chain; the group's count decides when
// the object goes, and the inner record goes with the group.
TEST_F(ARCData, TheGroupChainCountsAndDropsTogether) {
  TARCInfo* outer = TARCInfo::New(New<TTracked>(), TARCFreeProc(+[](TObject* o) { FreeObj(o); }));
  // Only outer has an object and a routine that frees it, so gFreed speaks for the outermost
  // record alone. Each record starts with a count of 1.
  TARCInfo* middle = TARCInfo::New(nullptr, TARCFreeProc(+[](TObject*) {}));
  TARCInfo* inner = TARCInfo::New(nullptr, TARCFreeProc(+[](TObject*) {}));
  middle->fGroupInfo = outer;
  inner->fGroupInfo = middle;
  inner->IncRefCounter();
  EXPECT_EQ(inner->fRefCounter.load(), 2);
  EXPECT_EQ(middle->fRefCounter.load(), 2);
  EXPECT_EQ(outer->fRefCounter.load(), 2);
  EXPECT_EQ(inner->GetRefCounter(), 2);  // the outermost record's
  // Raises middle and outer but not inner. The outermost count goes from 2 to 3 here, then down to
  // 2, 1 and 0 with the three releases, and those are the numbers returned.
  middle->IncRefCounter();
  EXPECT_EQ(inner->GetRefCounter(), 3);
  EXPECT_EQ(inner->DecRefCounter(), 2);
  EXPECT_EQ(middle->DecRefCounter(), 1);
  EXPECT_EQ(gFreed, 0);
  // The last release drops the whole chain and frees the group's object once.
  EXPECT_EQ(inner->DecRefCounter(), 0);
  inner->Drop();
  EXPECT_EQ(gFreed, 1);
}

TEST_F(ARCData, FreeObserversAreToldOnce) {
  TObject* seen = nullptr;
  int told = 0;
  TTracked* t = New<TTracked>();
  Variant v = TARCData::New(t);
  TARCObserver* gone = TARCData::AddFreeObserver(v, [&](TObject*) { ++told; });
  // Placed between the other two on purpose: its exception must not keep the third observer from
  // being told.
  TARCData::AddFreeObserver(v, [](TObject*) { throw Exception(u"ignored"); });
  TARCData::AddFreeObserver(v, [&](TObject* o) {
    seen = o;
    ++told;
  });
  FreeObj(gone);  // leaves the list
  Variant copy = v;
  v.Clear();
  EXPECT_EQ(told, 0);
  copy.Clear();
  EXPECT_EQ(told, 1);
  // Compared as an address only, since the object is gone by now.
  EXPECT_EQ(seen, t);
}

TEST_F(ARCComponents, OwnedComponentOutlivesTheLastRelease) {
  TComponent* owner = New<TComponent>(nullptr);
  TTrackedComp* c = New<TTrackedComp>(owner);
  int told = 0;
  {
    Variant v = TARCData::New(c);
    TARCData::AddFreeObserver(v, [&](TObject*) { ++told; });
  }
  EXPECT_EQ(gCompFreed, 0);
  // The last Variant is gone, but the component belongs to its owner, so both the freeing and the
  // notice wait until the owner is freed.
  EXPECT_EQ(told, 0);
  FreeObj(owner);  // the waiting record goes with it (the leak check sees it)
  EXPECT_EQ(gCompFreed, 1);
  EXPECT_EQ(told, 1);

  TTrackedComp* alone = New<TTrackedComp>(nullptr);
  { Variant v = TARCData::New(alone); }
  EXPECT_EQ(gCompFreed, 2);
}

TEST_F(ARCComponents, UseAfterTheOwnerFreedIt) {
  TComponent* owner = New<TComponent>(nullptr);
  TTrackedComp* c = New<TTrackedComp>(owner);
  GetScriptingContext()->SetLastNewType(u"TComp");
  Variant v = TARCData::New(c);
  GetScriptingContext()->SetLastNewType(u"");
  int told = 0;
  TARCData::AddFreeObserver(v, [&](TObject*) { ++told; });
  // Destroys c while v still refers to it. The record outlives the component, which is how the
  // later read can be refused with details instead of touching freed memory.
  FreeObj(owner);
  EXPECT_EQ(told, 1);
  try {
    v.AsInt64();
    FAIL();
  } catch (const EVariantARCUseAfterInstanceRelease& e) {
    EXPECT_TRUE(StartsStr(S("Objekt je použit po svém uvolnění\r\n\r\nScripting type: TComp\r\n"), e.Message()));
    EXPECT_NE(e.Message().find(u"ARC: class: TTrackedComp, rc: 1, owned: -1, already released !!!"), String::npos);
  }
  // Redirected just before the Clear, which has to report the earlier release without freeing or
  // notifying again.
  TLogRedirect log(ARCScriptingLog(), ltMemory, u"%s", true, logDebug);
  v.Clear();
  EXPECT_EQ(gCompFreed, 1);
  EXPECT_EQ(told, 1);
  EXPECT_NE(TLogRedirect::MemoryLines().find(u"instance of type TTrackedComp already released"), String::npos);
}

TEST_F(ARCComponents, LogLinesFollowTheLevel) {
  {
    TLogRedirect log(ARCScriptingLog(), ltMemory, u"%s", true, logNotice);
    { Variant v = TARCData::New(New<TTrackedComp>(nullptr)); }
    String lines = TLogRedirect::MemoryLines();
    EXPECT_NE(lines.find(u"create guard for instance "), String::npos);
    EXPECT_NE(lines.find(u"guard destroyed instance "), String::npos);
    EXPECT_EQ(lines.find(u"arc free instance"), String::npos);  // llText is below the level
  }
  {
    TLogRedirect log(ARCScriptingLog(), ltMemory, u"%s", true, logInfo);
    { Variant v = TARCData::New(New<TTracked>()); }
    EXPECT_NE(TLogRedirect::MemoryLines().find(u": TTracked"), String::npos);
  }
  {
    // With false as the fourth argument nothing about the object is captured, even at logDebug.
    TLogRedirect log(ARCScriptingLog(), ltMemory, u"%s", false, logDebug);
    { Variant v = TARCData::New(New<TTracked>()); }
    EXPECT_EQ(TLogRedirect::MemoryLines().find(u"TTracked"), String::npos);
  }
}

}  // namespace
