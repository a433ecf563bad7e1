// The operation catalogue, the permission check against fake security services and a
// recording script engine, the operation path and the system-event hook.
#include <gtest/gtest.h>

#include "backend/iTCPComm.h"
#include "businessobjects/support/FakeSecurityStubs.h"
#include "businessobjects/uSysEventHook.h"
#include "common/TestSupport.h"
#include "runtime/iPmObjects.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/Lists.h"

namespace sysevent_test {

const TGUID kShow = "{AB5BCECE-839D-492D-B3F8-F4FB32518A85}"_guid;
const TGUID kCopyList = "{C514B726-C989-444B-92BF-7F56C291AE8F}"_guid;
// This ID serves twice: as the security point in the permission tests, and as an operation that is
// added to the catalogue for a while and taken out again.
const TGUID kPoint = "{0D7B3C2A-5E61-4F7A-9B8C-1A2B3C4D5E6F}"_guid;

TEST(SecurityOperations, CatalogueInOrderWithNamesByGuid) {
  // The count is asserted and not merely expected, because the test goes on to read by index up to
  // 274.
  ASSERT_EQ(OperationCount(), 275);
  const char16_t* first[] = {u"Zobrazit", u"Použít", u"Provést/zrušit uzávěrku skladu", u"Vystavit", u"Zpracovat"};
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(OperationAt(i).second, first[i]);
  EXPECT_EQ(OperationAt(0).first, kShow);
  EXPECT_EQ(OperationAt(274).second, u"Synchronizovat pracovníky");
  EXPECT_EQ(GetOperationName(kShow), u"Zobrazit");
  EXPECT_EQ(GetOperationName(kCopyList), u"Kopírovat seznam do schránky / exportovat seznam");
  EXPECT_EQ(GetOperationName(TGUID{}), u"Nedefinováno");
  std::set<TGUID> guids;
  for (Integer i = 0; i < OperationCount(); ++i) guids.insert(OperationAt(i).first);
  EXPECT_EQ(guids.size(), 275u);  // a name may repeat, a GUID never

  // The catalogue is shared and is changed here. A new GUID raises the count to 276, renaming it
  // leaves the count alone, and the last call takes the entry out, so other tests find 275 again.
  SetOperationName(kPoint, u"Nová");
  EXPECT_EQ(GetOperationName(kPoint), u"Nová");
  EXPECT_EQ(OperationCount(), 276);
  SetOperationName(kPoint, u"Jiná");
  EXPECT_EQ(GetOperationName(kPoint), u"Jiná");
  SetOperationName(kPoint, u"");
  EXPECT_EQ(GetOperationName(kPoint), u"Nedefinováno");
  EXPECT_EQ(OperationCount(), 275);
}

// What the fakes do and what they saw.
struct TWorld {
  // The fakes are created anew for each request and keep only a pointer to this world, so settings
  // and records live here. The world must outlive the context made from it.
  enum TPointMode { pmFound, pmAbsent, pmRaises, pmDisconnects } Point = pmFound;
  enum TRightsMode { rmAllow, rmDeny, rmRaises, rmDisconnects } Rights = rmAllow;
  // The index the point reports for the operation. It becomes one bit of the mask sent to the
  // security manager, so 3 gives 8.
  Integer Index = 3;
  bool ScriptAvailable = true;
  enum TVerdict { vNone, vRefuse, vGrant } Script = vNone;  // what the service script sets
  std::vector<Integer> Masks;           // asked of the security manager
  std::vector<String> Logins;
  std::vector<std::vector<String>> Hooks;  // hook name, then the elements as text (the context as "ctx")
  // Filled in by the constructor of TContext, so that the engine can check which context a hook
  // was given.
  TObject* Context = nullptr;
};

class TPoint : public TImplements<TInterfacedObject, TStub<IPmSecurityPoint>> {
  PM_CLASS_INLINE(TPoint, u"TPoint", TImplements<TInterfacedObject, TStub<IPmSecurityPoint>>)
 public:
  explicit TPoint(TWorld* w) : fWorld(w) {}
  String Get_Name() override { return u"Karty"; }
  String Get_GroupName() override { return u"Sklad"; }
  // The operation itself is ignored and the index comes from the world, where -1 means that the
  // point does not list it. A lost connection is raised here, after the point has been found.
  Integer GetOperationID(const TGUID& op) override {
    if (fWorld->Point == TWorld::pmDisconnects) throw ETCPDisconnected();
    return fWorld->Index;
  }

 private:
  TWorld* fWorld;
};

class TDefinitions : public TImplements<TInterfacedObject, TStub<IPmSecurityDefinitionManager>> {
  PM_CLASS_INLINE(TDefinitions, u"TDefinitions", TImplements<TInterfacedObject, TStub<IPmSecurityDefinitionManager>>)
 public:
  explicit TDefinitions(TWorld* w) : fWorld(w) {}
  // A disconnecting point is still handed out normally, since it fails only when asked for its
  // index. The check on the ID shows that callers pass the GUID in packed form.
  IPtr<IPmSecurityPoint> GetPoint(const String& id) override {
    EXPECT_EQ(id, ZOZGuid::Pack(kPoint));
    if (fWorld->Point == TWorld::pmAbsent) return nullptr;
    if (fWorld->Point == TWorld::pmRaises) throw EConvertError(u"broken point");
    return IPtr<IPmSecurityPoint>(::New<TPoint>(fWorld));
  }

 private:
  TWorld* fWorld;
};

class TSecurity : public TImplements<TInterfacedObject, TStub<IPmSecurityManager>> {
  PM_CLASS_INLINE(TSecurity, u"TSecurity", TImplements<TInterfacedObject, TStub<IPmSecurityManager>>)
 public:
  explicit TSecurity(TWorld* w) : fWorld(w) {}
  bool PointAccessCheck(const String& login, const String& point, Integer mask) override {
    // Mask and login are recorded before any error is raised, so a test can see what was asked
    // even when the check fails.
    fWorld->Masks.push_back(mask);
    fWorld->Logins.push_back(login);
    EXPECT_EQ(point, ZOZGuid::Pack(kPoint));
    if (fWorld->Rights == TWorld::rmRaises) throw EConvertError(u"rights");
    if (fWorld->Rights == TWorld::rmDisconnects) throw ETCPDisconnected();
    return fWorld->Rights == TWorld::rmAllow;
  }

 private:
  TWorld* fWorld;
};

// Records the hooks it runs; the service script may set the answer (element 2 after the context).
class TEngine : public TImplements<TInterfacedObject, TStub<IPmScriptingEngine>> {
  PM_CLASS_INLINE(TEngine, u"TEngine", TImplements<TInterfacedObject, TStub<IPmScriptingEngine>>)
 public:
  explicit TEngine(TWorld* w) : fWorld(w) {}
  bool IsAvailableScript(TPmScriptKind kind, const String& id) override {
    EXPECT_EQ(kind, skService);
    EXPECT_EQ(id, ZOZGuid::Pack(cSysEventHookScript));
    return fWorld->ScriptAvailable;
  }
  // For the permission hook the array holds the context, the operation, the answer so far and the
  // path, at 0 to 3. A script answers by changing the array, so the return value stays empty.
  Variant Run1(TPmScriptKind kind, const String& id, const String& hook, Variant& params) override {
    std::vector<String> seen{hook};
    Integer high = params.ArrayHighBound(1);
    // The context travels as an object address in a number. It is checked here and recorded as
    // "ctx", because the address differs from run to run.
    EXPECT_EQ(params.GetElement({0}).AsInt64(), reinterpret_cast<NativeInt>(fWorld->Context));
    seen.push_back(u"ctx");
    for (Integer i = 1; i <= high; ++i) seen.push_back(params.GetElement({i}).AsString());
    // The elements are recorded before the verdict is written, so the record shows the answer
    // given to the script and not the one it set.
    fWorld->Hooks.push_back(seen);
    if (fWorld->Script != TWorld::vNone) params.PutElement({2}, Variant(fWorld->Script == TWorld::vGrant));
    return Variant();
  }

 private:
  TWorld* fWorld;
};

class TCentral : public TImplements<TInterfacedObject, TStub<IPmCentralCache>> {
  PM_CLASS_INLINE(TCentral, u"TCentral", TImplements<TInterfacedObject, TStub<IPmCentralCache>>)
 public:
  explicit TCentral(TWorld* w) : fWorld(w) {}
  IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override {
    return IPtr<IPmSecurityDefinitionManager>(::New<TDefinitions>(fWorld));
  }
  IPtr<IPmSecurityManager> GetSecurityManager() override { return IPtr<IPmSecurityManager>(::New<TSecurity>(fWorld)); }
  IPtr<IPmScriptingEngine> GetScriptEngine() override { return IPtr<IPmScriptingEngine>(::New<TEngine>(fWorld)); }

 private:
  TWorld* fWorld;
};

class TCompany : public TImplements<TInterfacedObject, TStub<IPmCompanyCache>> {
  PM_CLASS_INLINE(TCompany, u"TCompany", TImplements<TInterfacedObject, TStub<IPmCompanyCache>>)
 public:
  String GetLoginID() override { return u"LOGIN7"; }
};

class TContext : public TImplements<TInterfacedObject, TStub<IPmContext>, IPmInstance> {
  PM_CLASS_INLINE(TContext, u"TContext", TImplements<TInterfacedObject, TStub<IPmContext>, IPmInstance>)
 public:
  // The pointer is stored as TObject, the same type that GetInstance returns. A class with several
  // bases can have different addresses for its interfaces, so comparing one of those could fail.
  explicit TContext(TWorld* w) : fWorld(w) { w->Context = this; }
  IPtr<IPmCentralCache> GetCentralCache() override { return IPtr<IPmCentralCache>(::New<TCentral>(fWorld)); }
  IPtr<IPmCompanyCache> GetCompanyCache() override { return IPtr<IPmCompanyCache>(::New<TCompany>()); }
  TObject* GetInstance() override { return this; }

 private:
  TWorld* fWorld;
};

class PermissionCheck : public ::testing::Test {
 protected:
  // Scripting is a global switch. Each test starts with it on and leaves it off, even when the
  // test has switched it in between.
  void SetUp() override { CFxScripting::SetOn(); }
  void TearDown() override { CFxScripting::Stop(); }
  IPtr<IPmContext> Context(TWorld& w) { return IPtr<IPmContext>(static_cast<IPmContext*>(::New<TContext>(&w))); }
};

// Each failure of the check, and each answer, with no hook script and with one that refuses or
// grants: the script always has the last word.
TEST_F(PermissionCheck, TruthTable) {
  const String path = u"Sklad->Karty->Zobrazit";
  // The rights in the first three cases are the opposite of the expected answer, which shows that
  // they are not consulted. An absent point or an unlisted operation is allowed, while an error in
  // the definitions refuses.
  const struct TCase {
    const char* Name;
    TWorld::TPointMode Point;
    Integer Index;
    TWorld::TRightsMode Rights;
    bool Before;                 // the answer the hook is given
    // The mask is 1 shifted left by the index: 0 gives 1, 3 gives 8 and 5 gives 32. An empty list
    // means that the manager was not asked.
    std::vector<Integer> Masks;  // asked of the security manager
    bool PathKnown;
  } cases[] = {
      {"nil point", TWorld::pmAbsent, 3, TWorld::rmDeny, true, {}, false},
      {"definitions raise", TWorld::pmRaises, 3, TWorld::rmAllow, false, {}, false},
      {"unlisted", TWorld::pmFound, -1, TWorld::rmDeny, true, {}, true},
      {"allowed", TWorld::pmFound, 3, TWorld::rmAllow, true, {8}, true},
      {"refused", TWorld::pmFound, 0, TWorld::rmDeny, false, {1}, true},
      {"security raises", TWorld::pmFound, 5, TWorld::rmRaises, false, {32}, true},
  };
  const struct {
    const char* Name;
    TWorld::TVerdict Script;
  } scripts[] = {{"no hook", TWorld::vNone}, {"refusing hook", TWorld::vRefuse}, {"granting hook", TWorld::vGrant}};
  for (const TCase& c : cases)
    for (const auto& script : scripts) {
      SCOPED_TRACE(std::string(c.Name) + ", " + script.Name);
      // A new world for each combination keeps the recorded masks and hooks from adding up across
      // the 18 runs.
      TWorld w;
      w.Point = c.Point;
      w.Index = c.Index;
      w.Rights = c.Rights;
      w.Script = script.Script;
      const bool expected = script.Script == TWorld::vNone ? c.Before : script.Script == TWorld::vGrant;
      EXPECT_EQ(CanPerformOperation(Context(w), kPoint, kShow), expected);
      EXPECT_EQ(w.Masks, c.Masks);
      // A login is recorded only together with a mask, so without this condition the first element
      // might not exist.
      if (!c.Masks.empty()) {
        EXPECT_EQ(w.Logins[0], u"LOGIN7");
      }
      // The hook also runs when the script sets no verdict. It then sees the answer and leaves it
      // as it was.
      ASSERT_EQ(w.Hooks.size(), 1u);
      // The path can be built only when the point was obtained. If it is absent or the definitions
      // raise an error, the script gets an empty string.
      EXPECT_EQ(w.Hooks[0], (std::vector<String>{u"_CanBasePerformOperation_Hook", u"ctx", ZOZGuid::Pack(kShow),
                                                 c.Before ? u"True" : u"False", c.PathKnown ? path : String()}));
    }
  // Scripting off, or no service script: the answer stands.
  for (bool scripting : {false, true}) {
    TWorld w;
    // The two rounds switch off one condition each: first scripting is stopped with a script
    // available, then scripting is on but the script is missing. The refusing verdict would show
    // if the script ran anyway.
    w.ScriptAvailable = !scripting;
    w.Script = TWorld::vRefuse;
    scripting ? CFxScripting::SetOn() : CFxScripting::Stop();
    EXPECT_TRUE(CanPerformOperationPacked(Context(w), ZOZGuid::Pack(kPoint), kShow));
    EXPECT_TRUE(w.Hooks.empty());
  }
}

TEST_F(PermissionCheck, ALostConnectionReachesTheCaller) {
  TWorld index;
  index.Point = TWorld::pmDisconnects;
  // Other errors become a refusal, as the table above shows, but a lost connection must pass
  // through. It is tried at both places where it can occur: reading the index and asking for the
  // rights.
  EXPECT_THROW(CanPerformOperation(Context(index), kPoint, kShow), ETCPDisconnected);
  TWorld rights;
  rights.Rights = TWorld::rmDisconnects;
  EXPECT_THROW(CanPerformOperation(Context(rights), kPoint, kShow), ETCPDisconnected);
  // The error leaves before the hook is reached, so no script can turn a lost connection into an
  // answer.
  EXPECT_TRUE(rights.Hooks.empty());
}

TEST_F(PermissionCheck, PointsPathsAndTheHookItself) {
  TWorld w;
  IPtr<IPmContext> ctx = Context(w);
  EXPECT_EQ(GetSecurityOperationPath(ctx, ZOZGuid::Pack(kPoint), kShow), u"Sklad->Karty->Zobrazit");
  EXPECT_EQ(GetSecurityOperationIndex(ctx, ZOZGuid::Pack(kPoint), kShow), 3);
  const IPtr<IPmSecurityDefinitionManager> definitions = ctx->GetCentralCache()->GetSecurityDefinitionManager();
  for (auto mode : {TWorld::pmAbsent, TWorld::pmRaises}) {
    // The context and the definitions hold a pointer to this world, so changing the mode here
    // affects objects that already exist.
    w.Point = mode;
    // The path function hides both failures behind an empty result, while GetSecurityPoint reports
    // them as error 3105.
    EXPECT_EQ(GetSecurityOperationPath(ctx, ZOZGuid::Pack(kPoint), kShow), u"");
    try {
      GetSecurityPoint(definitions, kPoint);
      ADD_FAILURE() << "no error";
    } catch (const PmError& e) {
      EXPECT_EQ(e.ErrorCode(), 3105);
      EXPECT_EQ(e.Message(), u"SecurityPointNotFound");
      EXPECT_EQ(e.Severity(), esFatal);
      // Code, message and severity are the same in both cases. Only the type differs: an absent
      // point raises the hidden error, a failing look-up does not.
      EXPECT_EQ(dynamic_cast<const PmHiddenError*>(&e) != nullptr, mode == TWorld::pmAbsent);
    }
  }

  // The hook hands the script's changes back without the context in front.
  w.Script = TWorld::vRefuse;
  // The caller's array has no context. Inside the hook everything moves up by one, so the script's
  // change to element 2 comes back as element 1.
  Variant params = Variant::ArrayOf({Variant(String(u"a")), Variant(true)});
  FireSysEventHook(ctx, u"AnyHook", params);
  ASSERT_EQ(w.Hooks.size(), 1u);
  EXPECT_EQ(w.Hooks[0], (std::vector<String>{u"AnyHook", u"ctx", u"a", u"True"}));
  // An upper bound of 1 means two elements, so the context put in front for the script has been
  // taken out again.
  EXPECT_EQ(params.ArrayHighBound(1), 1);
  EXPECT_EQ(params.GetElement({0}).AsString(), u"a");
  EXPECT_FALSE(params.GetElement({1}).AsBoolean());
  CFxScripting::Stop();
  FireSysEventHook(ctx, u"AnyHook", params);
  EXPECT_EQ(w.Hooks.size(), 1u);
  // The value is still the one the script set in the call before, since a stopped engine leaves
  // the parameters alone.
  EXPECT_FALSE(params.GetElement({1}).AsBoolean());
  // Scripting is stopped at this point, so the context is checked even when no script would run.
  EXPECT_THROW(FireSysEventHook(nullptr, u"AnyHook", params), EAssertionFailed);
}

TEST(SecurityEnumFunc, AddsToTheInterfaceListOnly) {
  TWorld w;
  IPtr<IPmSecurityCommon> point(static_cast<IPmSecurityPoint*>(::New<TPoint>(&w)));
  IPtr<TInterfaceList> list(::New<TInterfaceList>());
  // The list is passed as a plain IInterface, so the function has to ask it for the list
  // interface. The object below does not offer one, and that raises EInvalidCast.
  TPmSecurityEnumFunc::SecurityEnumFunc(point, IPtr<IInterface>(list.get()));
  EXPECT_EQ(list->Count(), 1);
  IPtr<IInterface> other(::New<TInterfacedObject>());
  EXPECT_THROW(TPmSecurityEnumFunc::SecurityEnumFunc(point, other), EInvalidCast);
}

}  // namespace sysevent_test
