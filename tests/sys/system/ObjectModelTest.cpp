/*
 * Exercises the base object model: metaclasses and the class registry, interface queries,
 * reference counting, owned objects, checked casts, method pointers and exceptions. TThing and
 * TSelfRef are the probes; their destructors count into gDestroyed, and TThing logs
 * BeforeDestruction in gEvents, so a test can tell when an object was told of its end and when it
 * really went. Both globals are shared, and the ObjectModel fixture resets them before its tests.
 * The last tests cover how errors are raised, kept and converted, and what a scope guard does when
 * its own work fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"
#include "sys/system/ScopeExit.h"

namespace {

struct IAlpha : IInterface {
  static constexpr TGUID IID = "{11111111-0000-0000-0000-000000000001}"_guid;
  virtual int Alpha() = 0;
};
struct IBeta : IInterface {
  static constexpr TGUID IID = "{11111111-0000-0000-0000-000000000002}"_guid;
  virtual int Beta() = 0;
};
// Derives from IBeta, yet TThing lists only IAlpha and IGamma; a query for IBeta therefore fails
// although Beta() can be called through IGamma.
struct IGamma : IBeta {
  static constexpr TGUID IID = "{11111111-0000-0000-0000-000000000003}"_guid;
  virtual int Gamma() = 0;
};
// No class here implements it, so it serves for the queries that must fail.
struct IUnused : IInterface {
  static constexpr TGUID IID = "{11111111-0000-0000-0000-000000000004}"_guid;
};

int gDestroyed = 0;
std::vector<String> gEvents;

class TThing : public TImplements<TInterfacedObject, IAlpha, IGamma> {
  PM_CLASS(TThing, TImplements<TInterfacedObject, IAlpha, IGamma>)
 public:
  ~TThing() override { ++gDestroyed; }
  int Alpha() override { return 1; }
  int Beta() override { return 2; }
  int Gamma() override { return 3; }
  void BeforeDestruction() override { gEvents.push_back(u"before"); }
};
PM_CLASS_IMPL(TThing)

// Passes itself around as an interface while it is being built.
class TSelfRef : public TImplements<TInterfacedObject, IAlpha> {
  PM_CLASS(TSelfRef, TImplements<TInterfacedObject, IAlpha>)
 public:
  // The local reference is released before the constructor returns. That release must not destroy
  // the object, although no outside reference exists yet.
  TSelfRef() {
    IPtr<IAlpha> me(this);
    seen = me->Alpha();
  }
  ~TSelfRef() override { ++gDestroyed; }
  int Alpha() override { return 5; }
  int seen = 0;
};
PM_CLASS_IMPL(TSelfRef)

class ObjectModel : public ::testing::Test {
 protected:
  void SetUp() override {
    gDestroyed = 0;
    gEvents.clear();
  }
};

TEST_F(ObjectModel, MetaclassesAndRegistry) {
  TOwned<TThing> t(New<TThing>());
  EXPECT_EQ(t->ClassName(), u"TThing");
  EXPECT_TRUE(t->InheritsFrom(TInterfacedObject::StaticClass()));
  EXPECT_FALSE(t->InheritsFrom(Exception::StaticClass()));
  EXPECT_TRUE(t->ClassNameIs(u"tthing"));
  // TImplements adds no level of its own to the metaclass chain: the parent is the class it wraps.
  EXPECT_EQ(TThing::StaticClass()->Parent, TInterfacedObject::StaticClass());

  RegisterClass(TThing::StaticClass());
  EXPECT_EQ(GetClass(u"TTHING"), TThing::StaticClass());
  TOwned<TObject> made(FindClass(u"TThing")->Create());
  // Create builds the class found by name, although the result is typed as a plain TObject.
  EXPECT_EQ(made->ClassType(), TThing::StaticClass());
  UnRegisterClass(TThing::StaticClass());
  // For an unknown name GetClass returns nullptr, while FindClass raises EClassNotFound.
  EXPECT_EQ(GetClass(u"TThing"), nullptr);
  try {
    FindClass(u"TThing");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), u"Class TThing not found");
  }
}

TEST_F(ObjectModel, QueryInterfaceAnswersListedInterfacesOnly) {
  IPtr<IAlpha> a = New<TThing>();
  // Taking the new object into an IPtr makes the count 1. The cast goes down to TThing first,
  // because IAlpha and TInterfacedObject are separate bases of it.
  EXPECT_EQ(static_cast<TInterfacedObject*>(static_cast<TThing*>(a.get()))->RefCount(), 1);
  IPtr<IGamma> g;
  ASSERT_TRUE(Supports(a, g));
  EXPECT_EQ(g->Gamma(), 3);
  EXPECT_EQ(g->Beta(), 2);
  IPtr<IBeta> b;
  EXPECT_FALSE(Supports(a, b));  // an ancestor interface is not in the table
  EXPECT_FALSE(Supports(a, IUnused::IID));
  EXPECT_TRUE(Supports(a, IInterface::IID));
  // Where Supports answers false, AsIntf raises.
  EXPECT_THROW(AsIntf<IUnused>(a), EIntfCastError);

  // Identity: every interface of the object leads to the same IInterface.
  IPtr<IInterface> u1 = AsIntf<IInterface>(a), u2 = AsIntf<IInterface>(g);
  EXPECT_EQ(u1, u2);
  a = nullptr;
  g = nullptr;
  u1 = nullptr;
  // Four references were held, in a, g, u1 and u2; with three dropped the object must still live,
  // and clearing u2 destroys it.
  EXPECT_EQ(gDestroyed, 0);
  u2 = nullptr;
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(gEvents, std::vector<String>{u"before"});
}

TEST_F(ObjectModel, ConstructionReferenceKeepsObjectAlive) {
  IPtr<IAlpha> p = New<TSelfRef>();
  // The call made through the interface inside the constructor already reached TSelfRef's own
  // Alpha.
  EXPECT_EQ(static_cast<TSelfRef*>(p.get())->seen, 5);
  EXPECT_EQ(gDestroyed, 0);
  p = nullptr;
  EXPECT_EQ(gDestroyed, 1);
}

TEST_F(ObjectModel, FreeWithLiveReferencesDefersTheObject) {
  TThing* t = New<TThing>();
  IPtr<IAlpha> keep(t);
  // The count is 1 at this point, held by keep, so the object stays callable until keep is
  // cleared.
  FreeObj(t);  // BeforeDestruction now, memory with the last reference
  EXPECT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gDestroyed, 0);
  EXPECT_EQ(keep->Alpha(), 1);
  keep = nullptr;
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(gEvents.size(), 1u);  // not run a second time
}

TEST_F(ObjectModel, OwnedObjectsAreFreedAtScopeEnd) {
  {
    TOwned<TThing> t = NewOwned<TThing>();
    // TOwned frees the object itself and takes no counted reference, so the count stays 0.
    EXPECT_EQ(t->RefCount(), 0);
  }
  EXPECT_EQ(gDestroyed, 1);
  TThing* p = New<TThing>();
  FreeAndNil(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(gDestroyed, 2);
}

TEST_F(ObjectModel, CheckedCasts) {
  TOwned<TThing> t = NewOwned<TThing>();
  TObject* o = t.get();
  EXPECT_EQ(As<TThing>(o), t.get());
  EXPECT_THROW(As<Exception>(o), EInvalidCast);
  EXPECT_TRUE(Is<TInterfacedObject>(o));
  // A null pointer passes through the cast as null; only an object of the wrong class raises.
  EXPECT_EQ(As<TThing>(nullptr), nullptr);
}

struct Listener {
  int calls = 0;
  void OnEvent(TObject*) { ++calls; }
  void Other(TObject*) {}
};

TEST(MethodPtr, ComparesByObjectAndMethod) {
  Listener a, b;
  TNotifyEvent e1(&a, &Listener::OnEvent), e2(&a, &Listener::OnEvent);
  // Each differs from e1 in one half: e3 in the object, e4 in the method.
  TNotifyEvent e3(&b, &Listener::OnEvent), e4(&a, &Listener::Other), none;
  EXPECT_TRUE(e1 == e2);
  EXPECT_FALSE(e1 == e3);
  EXPECT_FALSE(e1 == e4);
  EXPECT_TRUE(none == nullptr);
  EXPECT_FALSE(static_cast<bool>(none));
  e1(nullptr);
  e2(nullptr);
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(e1.Data(), &a);

  auto fn = [](void* data, TObject*) { ++*static_cast<int*>(data); };
  int counter = 0;
  // The plus sign turns the captureless lambda into a plain function pointer, which can be
  // compared; the data pointer comes back as its first argument.
  TNotifyEvent p1(&counter, +fn), p2(&counter, +fn);
  EXPECT_TRUE(p1 == p2);
  p1(nullptr);
  EXPECT_EQ(counter, 1);
}

TEST(Exceptions, ClassesMessagesAndAssertions) {
  try {
    throw EAbort();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), u"EAbort");
    EXPECT_EQ(e.Message(), u"Operation aborted");
    EXPECT_STREQ(e.what(), "Operation aborted");
  }
  try {
    PM_ASSERT(1 + 1 == 3, u"Špatná velikost bufferu.");
    FAIL();
  } catch (const EAssertionFailed& e) {
    // Only the start is compared, so the line number can change when this file is edited. The unit
    // name appears without folder or extension.
    EXPECT_TRUE(StartsStr(S("Špatná velikost bufferu. (ObjectModelTest, line "), e.Message())) << U8(e.Message());
  }
  try {
    PM_ASSERT(false);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(StartsStr(u"Assertion failure (ObjectModelTest, line ", e.Message()));
  }
  // A kept exception raises again with its own class.
  std::unique_ptr<Exception> kept(EConvertError(u"bad").Clone());
  // The pointer's type is the base class, so a plain throw of *kept would slice it to Exception;
  // Raise throws the object's own class.
  EXPECT_THROW(kept->Raise(), EConvertError);
  // The current exception as an object and as text, whatever was thrown.
  const struct {
    // Library exceptions keep their class, bad_alloc becomes EOutOfMemory, other standard
    // exceptions become Exception with the text of what(), and a thrown int gets a fixed message.
    std::function<void()> Raise;
    String ClassName, Message;
  } current[] = {{[] { throw EConvertError(u"bad"); }, u"EConvertError", u"bad"},
                 {[] { throw std::runtime_error("boom"); }, u"Exception", u"boom"},
                 {[] { throw std::bad_alloc(); }, u"EOutOfMemory", EOutOfMemory().Message()},
                 {[] { throw 7; }, u"Exception", u"Unknown exception"}};
  for (const auto& c : current) {
    try {
      c.Raise();
    } catch (...) {
      // The caller owns the returned object, hence the unique_ptr.
      std::unique_ptr<Exception> e(AcquireCurrentException());
      EXPECT_EQ(e->ClassName(), c.ClassName);
      EXPECT_EQ(e->Message(), c.Message);
      EXPECT_EQ(CurrentExceptionMessage(), c.Message);
    }
  }
  try {
    RaiseListIndexError(7);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (7)");
  }
}

// The guard runs its work on every way out; a failing work's error reaches the caller, unless
// another error is already unwinding: then the first one goes on and the second is reported.
TEST(Exceptions, ScopeExitPassesTheCleanupErrorUnlessAnotherIsInFlight) {
  int runs = 0;
  {
    TScopeExit guard([&] { ++runs; });
  }
  {
    TScopeExit guard([&] { ++runs; });
    guard.Dismiss();
  }
  // Only the first guard has run; the dismissed one left the count at 1.
  EXPECT_EQ(runs, 1);
  auto failingCleanup = [&] {
    TScopeExit guard([&] {
      ++runs;
      throw EConvertError(u"clean-up");
    });
  };
  EXPECT_THROW(failingCleanup(), EConvertError);
  DebugOutputCapture debug;
  try {
    TScopeExit guard([&] {
      ++runs;
      throw EConvertError(u"clean-up");
    });
    throw EAbort();
  } catch (const EAbort&) {
  }
  // One run from the first guard, one from failingCleanup and one during the EAbort unwinding make
  // 3: the work runs even when its error is only reported.
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(debug.Lines().size(), 1u);
  EXPECT_EQ(debug.Lines()[0], u"Error in clean-up while another error passes: EConvertError: clean-up");
}

}  // namespace
