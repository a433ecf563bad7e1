/*
 * Tests how the runtime's base classes count references, destroy themselves and convert to other
 * forms. Small probe classes hook into destruction and finalization and record it in globals,
 * because the object itself is gone when the test looks. The fixture clears the counters before
 * each test, but a probe still referenced at the end goes after the checks. The order of
 * assignments to null therefore matters: the last one dropped triggers the destruction.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uHelperTObject.h"
#include "runtime/uPmObjects.h"
#include "sys/system/Exceptions.h"

namespace {

int gDestroyed = 0;
int gFinalized = 0;

struct IProbe : IInterface {
  static constexpr TGUID IID = "{22222222-0000-0000-0000-000000000001}"_guid;
  virtual void Touch() = 0;
};

// Hands itself to a routine as an interface while it is destroyed.
class TPassesSelf : public TImplements<TNRLInterfacedObject, IProbe> {
  PM_CLASS(TPassesSelf, TImplements<TNRLInterfacedObject, IProbe>)
 public:
  void Touch() override {}
  // Takes and gives back a reference while the object is already going. Without protection this
  // inner release would reach zero and start a second destruction.
  void BeforeDestruction() override {
    IPtr<IProbe> me(this);
    // Detach hands over the reference without releasing it, so this explicit call is the only
    // release and its result can be recorded.
    innerRelease = me.Detach()->_Release();
    inherited::BeforeDestruction();
  }
  ~TPassesSelf() override { ++gDestroyed; }
  // Static, so that it can be read after the object is gone; -99 is no result of a release and
  // would show that the hook never ran.
  static inline Integer innerRelease = -99;
};
PM_CLASS_IMPL(TPassesSelf)

class TRaisesOnDestroy : public TImplements<TNRLInterfacedObject, IProbe> {
  PM_CLASS(TRaisesOnDestroy, TImplements<TNRLInterfacedObject, IProbe>)
 public:
  void Touch() override {}
  // Fails in the hook before the destructor, so a test can see whether the destructor still runs.
  void BeforeDestruction() override { throw EInvalidOperation(u"cannot go"); }
  ~TRaisesOnDestroy() override { ++gDestroyed; }
};
PM_CLASS_IMPL(TRaisesOnDestroy)

class TConnected : public TNRLInterfacedObject2 {
  PM_CLASS(TConnected, TNRLInterfacedObject2)
 protected:
  void DoFinalize() override { ++gFinalized; }
};
PM_CLASS_IMPL(TConnected)

class TCom : public TPmCOMObject {
  PM_CLASS(TCom, TPmCOMObject)
 public:
  using TPmCOMObject::TPmCOMObject;
  ~TCom() override { ++gDestroyed; }
};
PM_CLASS_IMPL(TCom)

// A class that counts for itself through the shared counting code.
class TSelfCounting : public TObject, public IProbe {
  PM_CLASS(TSelfCounting, TObject)
 public:
  // Counting starts in the constructor and is settled in AfterConstruction, so the count is back
  // at 0 once New returns and the first real reference makes it 1.
  TSelfCounting() { TPmRefCountImplementation::MyNewInstance(fCount); }
  void AfterConstruction() override { TPmRefCountImplementation::MyAfterConstruction(fCount); }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    return TPmRefCountImplementation::QueryInterface(this, iid, obj);
  }
  Integer _AddRef() override { return TPmRefCountImplementation::AddRef(fCount); }
  // The shared code needs the object as well as the counter, because it destroys the object when
  // the count reaches zero.
  Integer _Release() override { return TPmRefCountImplementation::Release(this, fCount); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IProbe::IID || iid == IInterface::IID) {
      *obj = static_cast<IProbe*>(this);
      // The caller receives a reference of its own and has to release it.
      _AddRef();
      return true;
    }
    return false;
  }
  void Touch() override {}
  ~TSelfCounting() override { ++gDestroyed; }
  Integer fCount = 0;
};
PM_CLASS_IMPL(TSelfCounting)

class RuntimeObjects : public ::testing::Test {
 protected:
  // The counters are global, so what earlier tests destroyed must not count here.
  void SetUp() override {
    gDestroyed = 0;
    gFinalized = 0;
  }
};

TEST_F(RuntimeObjects, ReleaseDuringDestructionIsIgnored) {
  IPtr<IProbe> p = New<TPassesSelf>();
  p = nullptr;
  // Exactly one destruction: the inner reference went up and down without setting off another.
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(TPassesSelf::innerRelease, 0);
}

TEST_F(RuntimeObjects, DirectFreeWithReferencesRaisesNothing) {
  auto* o = New<TPassesSelf>();
  IPtr<IProbe> keep(o);
  EXPECT_NO_THROW(FreeObj(o));
  keep = nullptr;
  EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RuntimeObjects, FailingLastReleaseIsReportedAndPassedOn) {
  // Capturing has to start before the release, since the report is written while the exception is
  // on its way.
  DebugOutputCapture capture;
  IPtr<IProbe> p = New<TRaisesOnDestroy>();
  try {
    p = nullptr;
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"cannot go");
  }
  EXPECT_EQ(gDestroyed, 1);  // freed all the same
  ASSERT_EQ(capture.Lines().size(), 1u);
  // The report names the actual class, followed by the message on a second line of the same entry.
  EXPECT_EQ(capture.Lines()[0], u"Error in TRaisesOnDestroy.ObjRelease()\r\ncannot go");
}

TEST_F(RuntimeObjects, DisposeThenLastReleaseFinalizesTwice) {
  IPtr<IPmDisposable> d = New<TConnected>();
  // All three pointers lead to the same object, so it stays alive until the last of them is
  // cleared.
  IPtr<IPmAppContext2> c2 = AsIntf<IPmAppContext2>(d);
  IPtr<IPmAppContext> c = AsIntf<IPmAppContext>(d);
  EXPECT_EQ(c->GetAppContext(), nullptr);
  d->Dispose();
  EXPECT_EQ(gFinalized, 1);
  EXPECT_EQ(c->GetAppContext(), nullptr);
  d = nullptr;
  c2 = nullptr;
  c = nullptr;
  // Dispose finalized once and destruction did so again, so a DoFinalize override must cope with a
  // second call.
  EXPECT_EQ(gFinalized, 2);
}

TEST_F(RuntimeObjects, HoldKeepsAliveUntilReleaseHold) {
  IPtr<IPmHeldObject> h = New<TPmInterfacedObject>();
  h->Hold();
  h->Hold();  // replaces the holder without touching zero
  // An uncounted pointer, valid after the next line only because the hold keeps the object alive.
  IPmHeldObject* raw = h.get();
  h = nullptr;
  IPtr<IPmInstance> inst;
  ASSERT_TRUE(Supports(raw, inst));
  EXPECT_NE(inst->GetInstance(), nullptr);
  // This reference has to go first, or ReleaseHold below would not be the last release.
  inst = nullptr;
  raw->ReleaseHold();  // the last reference: the object goes
}

TEST_F(RuntimeObjects, Interface2Instance) {
  EXPECT_EQ(CFxCOMObjects::Interface2Instance(nullptr), nullptr);
  IPtr<IPmInstance> com = New<TCom>();
  EXPECT_NE(CFxCOMObjects::Interface2Instance(com.get()), nullptr);
  IPtr<IPmInstance> plain = New<TPmInterfacedObject>();
  // The object has an instance to give, but not one of the COM class, hence the cast error; one
  // without IPmInstance fails earlier with the interface error.
  EXPECT_THROW(CFxCOMObjects::Interface2Instance(plain.get()), EInvalidCast);
  IPtr<IProbe> noInstance = New<TPassesSelf>();
  EXPECT_THROW(CFxCOMObjects::Interface2Instance(noInstance.get()), EIntfCastError);
  com = nullptr;
  // noInstance is still referenced and plain does not count, so the 1 stands for com alone.
  EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RuntimeObjects, FastClassNameIsIsCaseSensitive) {
  EXPECT_TRUE(TNRLCOMObject::FastClassNameIs(TCom::StaticClass(), "TCom"));
  EXPECT_FALSE(TNRLCOMObject::FastClassNameIs(TCom::StaticClass(), "TCOM"));
  // The beginning of a name is not a match: the whole length has to agree.
  EXPECT_FALSE(TNRLCOMObject::FastClassNameIs(TCom::StaticClass(), "TCo"));
}

TEST_F(RuntimeObjects, SharedCountingCode) {
  Integer counter = 2;
  auto* o = New<TSelfCounting>();
  EXPECT_EQ(o->fCount, 0);
  // Release works on the counter it is given, not on the object's own fCount: 2 goes to 1 and the
  // object stays, while 1 goes to 0 and frees it.
  EXPECT_EQ(TPmRefCountImplementation::Release(o, counter), 1);
  EXPECT_EQ(gDestroyed, 0);
  counter = 1;
  EXPECT_EQ(TPmRefCountImplementation::Release(o, counter), 0);
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(TPmNoRefCountImplementation::AddRef(), -1);
  // Lives on the stack, so its release must not free it; -1 stands for an object that is not
  // counted.
  TPmNoRefCountObject plain;
  EXPECT_EQ(plain._AddRef(), -1);
  EXPECT_EQ(plain._Release(), -1);
}

TEST_F(RuntimeObjects, ObjectConversionsWithoutScripting) {
  TOwned<TPmInterfacedObject> o = NewOwned<TPmInterfacedObject>();
  EXPECT_EQ(ToPointer(o.get()), static_cast<void*>(o.get()));
  EXPECT_EQ(PmToNativeInt(o.get()), reinterpret_cast<NativeInt>(o.get()));
  EXPECT_EQ(ToScriptingInstance(o.get()), o.get());
  Variant v = ToARCScriptingInstance(o.get());
  // Without scripting the variant holds just the address as a 64-bit number, so it is of use only
  // as long as o keeps the object.
  EXPECT_EQ(v.VarType(), varInt64);
  EXPECT_EQ(v.AsInt64(), reinterpret_cast<intptr_t>(o.get()));
}

TEST_F(RuntimeObjects, DebugText) {
  IPtr<IProbe> p = New<TPassesSelf>();
  String text = static_cast<TPassesSelf*>(p.get())->GetDebugText();
  EXPECT_TRUE(StartsStr(u"TPassesSelf (", text)) << U8(text);
  // The length is fixed: 13 characters up to the bracket, 16 after it and one to close, 30 in all.
  EXPECT_EQ(text.size(), String(u"TPassesSelf (").size() + 16 + 1);
}

}  // namespace
