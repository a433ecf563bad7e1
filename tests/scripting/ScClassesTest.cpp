// Host classes on a fake class: members through their handlers, replacement of members,
// inherited lookup, typecasts and new instances, and script handlers on events.
#include <gtest/gtest.h>

#include "scripting/uScClasses.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScScript.h"
#include "scripting/uScStatements.h"
#include "scripting/uScTypes.h"
#include "sys/system/Dispatch.h"
#include "sys/system/PropInfo.h"

namespace {

using Log = std::vector<String>;

class TFakeHost : public TComponent {
  PM_CLASS(TFakeHost, TComponent)
 public:
  using TComponent::TComponent;
  TNotifyEvent OnChange;
  TNotifyEvent GetOnChange() const { return OnChange; }
  void SetOnChange(TNotifyEvent v) { OnChange = v; }
};
PM_CLASS_IMPL(TFakeHost)

class TFakeChild : public TFakeHost {
  // Adds no members: what counts is that it is a class of its own below TFakeHost, for inherited
  // lookup, type checks and new instances.
  PM_CLASS(TFakeChild, TFakeHost)
 public:
  using TFakeHost::TFakeHost;
};
PM_CLASS_IMPL(TFakeChild)

// Not a component: nothing but the object model tells of its end.
class TFakePlain : public TObject {
  PM_CLASS(TFakePlain, TObject)
 public:
  TNotifyEvent OnChange;
  TNotifyEvent GetOnChange() const { return OnChange; }
  void SetOnChange(TNotifyEvent v) { OnChange = v; }
};
PM_CLASS_IMPL(TFakePlain)

// The host's handlers: they log what they were called with.
struct THostHandlers {
  Log log;
  // Get returns this for whatever property is read, so a test changes it to steer the next read.
  Variant answer = 5;
  Variant Get(TObject* o, TClass c, const String& name) {
    log.push_back(u"get " + name + (o ? u" on object" : u" on nil"));
    return answer;
  }
  void Set(TObject*, TClass, const String& name, const Variant& v) { log.push_back(u"set " + name + u" " + VarToStr(v)); }
  Variant Call(TObject*, TClass, const String& name, Variant& params) {
    // The logged number is the count of elements passed, the high bound plus one, or 0 when there
    // is no array. An index property with two indexes therefore shows 2 on a read and 3 on a
    // write, where the assigned value comes last.
    log.push_back(u"call " + name + u" with " + IntToStr(params.IsArray() ? params.ArrayHighBound(1) + 1 : 0));
    // Element 1 is overwritten so that a test can see whether a var parameter is copied back to
    // the caller.
    if (params.IsArray() && params.ArrayHighBound(1) >= 1) params.PutElement({1}, u"changed");
    return 7;
  }
  Variant CallNew(TObject*, TClass, const String& name, TscMethodHelper* caller) {
    // This form of handler gets the helper instead of an argument array. The assigned value lies
    // in the slot just after the declared parameters, hence the index Count().
    log.push_back(u"new " + name + u" " + VarToStr(caller->GetVParam(caller->Count())));
    return 1;
  }
};

// The host's event class for notify events: calls the script handler, then the next one.
std::vector<String> gHostFired;
class THostNotifyEvent : public TscCustomEvent {
  PM_CLASS(THostNotifyEvent, TscCustomEvent)
 public:
  using TscCustomEvent::TscCustomEvent;
  TMethod GetMethod() override { return TNotifyEvent(this, &THostNotifyEvent::Fire).ToMethod(); }
  void Fire(TObject* sender) {
    // Just the name of the script handler is recorded; its body is not run. The list is global
    // because the script creates the event objects and the tests do not hold them, so a test
    // clears it before firing.
    gHostFired.push_back(Handler()->Name());
    if (Next()) static_cast<THostNotifyEvent*>(Next())->Fire(sender);
    // Original holds the handler that was on the object before the script's own. It runs last and
    // may be empty.
    if (!Original().IsEmpty()) TNotifyEvent::FromMethod(Original())(sender);
  }
};
PM_CLASS_IMPL(THostNotifyEvent)

class ScClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPublishedProperties(TFakeHost::StaticClass(), {PublishedProperty<TFakeHost>(u"OnChange", &TFakeHost::GetOnChange,
                                                                                      &TFakeHost::SetOnChange)});
    s = New<TscScript>(nullptr);
    for (const Char* t : {u"Integer", u"String", u"Boolean"}) {
      // Wrapping the literal in String makes == compare the characters; two plain pointers would
      // be compared by address.
      auto* type = New<TscVariable>(t, t == String(u"Integer") ? svtInt : t == String(u"String") ? svtString : svtBool, t);
      s->Add(t, type);
    }
    s->Add(u"Constructor", New<TscVariable>(u"Constructor", svtConstructor, u""));
    base = New<TscClassVariable>(TFakeHost::StaticClass(), u"");
    // The program is set before members are added, since the class item reports to it: a member
    // with an unknown type ends up in this script's UnRegisteredTypes().
    base->SetProgram(s);
    s->Add(base->Name(), base);
    s->RegisterAliasClass(u"TFakeHost", base);
    host = New<TFakeHost>(nullptr);
  }
  void TearDown() override {
    // Both objects go while the published property is still registered, so whatever they undo on
    // the way can still reach OnChange.
    FreeObj(host);
    FreeObj(s);
    UnregisterPublishedProperties(TFakeHost::StaticClass());
  }
  Variant Ref(TObject* o) { return ScriptObjects::Enter(o); }
  template <class H>
  H* On(H* helper, TObject* o) {
    // Helpers keep the object they act on as state, so parent and program are set anew before each
    // use. No object becomes a Null parent, which reads and writes treat differently.
    helper->SetParentValue(o ? Ref(o) : Variant::Null());
    helper->SetProg(s);
    return helper;
  }
  TscScript* s = nullptr;
  TscClassVariable* base = nullptr;
  TFakeHost* host = nullptr;
  THostHandlers h;
};

TEST_F(ScClasses, PropertiesThroughTheirHandlers) {
  auto* name = base->AddProperty(u"Caption", u"String", TscGetValueEvent(&h, &THostHandlers::Get),
                                 TscSetValueEvent(&h, &THostHandlers::Set));
  auto* flag = base->AddProperty(u"Visible", u"Boolean", TscGetValueEvent(&h, &THostHandlers::Get));
  EXPECT_EQ(VarToStr(On(name, host)->GetValue()), u"5");
  On(name, host)->SetValue(u"x");
  EXPECT_TRUE(On(flag, host)->GetValue().AsBoolean());  // 5 reads as True
  h.answer = 0;
  EXPECT_FALSE(On(flag, nullptr)->GetValue().AsBoolean());  // a Null parent reads with a nil object
  EXPECT_TRUE(flag->IsReadOnly());
  On(flag, host)->SetValue(true);  // no setter: ignored
  // Without an object a write throws before the handler is reached, while a read still calls it
  // with nil. That is why the log below has no entry for "y", nor for the ignored write to
  // Visible.
  EXPECT_THROW(On(name, nullptr)->SetValue(u"y"), EVariantTypeCastError);
  EXPECT_EQ(h.log, (Log{u"get CAPTION on object", u"set CAPTION x", u"get VISIBLE on object", u"get VISIBLE on nil"}));

  // An unknown type is kept for the later check; an empty one fails at once.
  base->AddProperty(u"Owner", u"TUnknown", TscGetValueEvent(&h, &THostHandlers::Get));
  // The entry has the form Class.Member=Type, which keeps enough to name the member when the type
  // is checked later.
  EXPECT_EQ(s->UnRegisteredTypes()->Strings(0), u"TFakeHost.Owner=TUnknown");
  try {
    base->AddProperty(u"Bad", u"", TscGetValueEvent(&h, &THostHandlers::Get));
    // FAIL() returns from the test, so a missing exception is reported here and the catch block is
    // reached just by the expected type.
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Proměnná \"Bad\" nemá definovaný typ.");
  }
}

TEST_F(ScClasses, MethodsIndexPropertiesAndConstructors) {
  auto* m = base->AddMethod(u"function Swap(a: Integer; var b: String): Integer", TscCallMethodEvent(&h, &THostHandlers::Call));
  m->GetParam(0)->SetValue(1);
  m->GetParam(1)->SetValue(u"b");
  EXPECT_EQ(On(m, host)->GetValue().AsInteger(), 7);
  // Swap declares b as var, so the "changed" that the handler wrote into element 1 comes back into
  // the parameter.
  EXPECT_EQ(m->GetParam(1)->GetValue().AsString(), u"changed");  // var parameters come back
  EXPECT_EQ(m->GetParam(0)->GetValue().AsInteger(), 1);

  auto* items = base->AddIndexProperty(u"Items", u"Integer,String", u"TObject", TscCallMethodEvent(&h, &THostHandlers::Call), false);
  // The list of index types turns into numbered parameters, p0 for Integer and p1 for String, and
  // the property is then handled as a function.
  EXPECT_EQ(items->Syntax(), u"function Items(p0: Integer; p1: String): TObject");
  EXPECT_TRUE(items->IndexMethod());
  On(items, host)->GetValue();
  On(items, host)->SetValue(9);
  auto* def = base->AddDefaultProperty(u"Values", u"Integer", u"String", TscCallMethodNewEvent(&h, &THostHandlers::CallNew), false);
  EXPECT_EQ(base->DefProperty(), def);
  On(def, host)->SetValue(u"v");

  auto* ctor = base->AddConstructor(u"constructor Create(AOwner: TComponent)", TscCallMethodEvent(&h, &THostHandlers::Call));
  EXPECT_EQ(ctor->Syntax(), u"function Create(AOwner: TComponent): Constructor");
  EXPECT_EQ(ctor->Typ(), svtConstructor);
  auto* none = base->AddMethod(u"procedure Nothing", TscCallMethodEvent());
  // With an empty handler nothing is called, and the result is a zero of type varByte instead of
  // Null.
  const Variant zero = On(none, host)->GetValue();
  EXPECT_EQ(zero.VarType(), varByte);
  EXPECT_EQ(h.log, (Log{u"call SWAP with 2", u"call ITEMS.GET with 2", u"call ITEMS.SET with 3", u"new VALUES.SET v"}));

  // A second method of one name replaces the first; a property beside it stays.
  const Integer before = base->MembersCount();
  auto* again = base->AddMethod(u"procedure Swap", TscCallMethodEvent(&h, &THostHandlers::Call));
  base->AddProperty(u"Swap", u"Integer", TscGetValueEvent(&h, &THostHandlers::Get));
  // The new Swap takes the place of the old one in the count, so just the property adds to it.
  EXPECT_EQ(base->MembersCount(), before + 1);
  // The replacement stands next to last, with the property after it: the old method left its slot
  // and the new one was appended. Code that keeps member indexes must expect them to shift.
  EXPECT_EQ(base->GetMembers(base->MembersCount() - 2), again);
  EXPECT_EQ(base->Find(u"swap"), again);  // the first of that name in member order
}

TEST_F(ScClasses, InheritedLookupTypecastAndNewInstance) {
  auto* own = base->AddProperty(u"Tag", u"Integer", TscGetValueEvent(&h, &THostHandlers::Get));
  auto* child = New<TscClassVariable>(TFakeChild::StaticClass(), u"TFakeHost");
  child->SetProgram(s);
  s->Add(child->Name(), child);
  // The ancestor is given as a name and resolved through the script, so the child finds Tag only
  // because TFakeHost was added to the same script.
  EXPECT_EQ(child->Find(u"TAG"), own);  // through the ancestor item
  auto* mine = child->AddProperty(u"Tag", u"Integer", TscGetValueEvent(&h, &THostHandlers::Get));
  EXPECT_EQ(child->Find(u"Tag"), mine);
  EXPECT_EQ(child->Find(u"Missing"), nullptr);

  EXPECT_TRUE(child->GetValue().IsNull());
  // Parameter 0 of a class item is the operand of a typecast. GetValue() hands it on and sets it
  // back to Null, so a later use of the class cannot pick up an old operand.
  child->GetParam(0)->SetValue(42);
  EXPECT_EQ(child->GetValue().AsInteger(), 42);
  EXPECT_TRUE(child->GetParam(0)->GetValue().IsNull());  // the typecast is used once
  child->SetDoNewInstance(true);
  const Variant made = child->GetValue();
  // The new instance comes back as an integer holding its address. The test takes it over and has
  // to free it.
  auto* obj = reinterpret_cast<TObject*>(static_cast<intptr_t>(made.AsInt64()));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassType(), TFakeChild::StaticClass());
  FreeObj(obj);
}

TEST_F(ScClasses, EventsAttachChainAndDetach) {
  auto* ev = base->AddEvent(u"OnChange", EventClassOf<THostNotifyEvent>(u"TNotifyEvent"));
  auto* proc = New<TscProcVariable>(u"Changed", svtUnknown, u"", s, false);
  s->Add(u"Changed", proc);
  struct TOriginal {
    void Fire(TObject*) { gHostFired.push_back(u"original"); }
  } original;
  host->OnChange = TNotifyEvent(&original, &TOriginal::Fire);
  gHostFired.clear();
  // The value assigned to an event is the name of a script procedure. The handler found on the
  // object is kept as Original, which is why "original" still fires after "Changed".
  On(ev, host)->SetValue(u"Changed");
  host->OnChange(host);
  EXPECT_EQ(gHostFired, (std::vector<String>{u"Changed", u"original"}));
  On(ev, host)->SetValue(u"Changed");  // the same script again: no second handler
  EXPECT_EQ(ev->GetObserver(host, Variant())->Count(), 1);
  EXPECT_THROW(On(ev, host)->SetValue(u"Nope"), Exception);
  // The text "0" stands for no handler, while a name that is not in the script throws, as just
  // above.
  On(ev, host)->SetValue(u"0");  // detached: the handler from before is back
  gHostFired.clear();
  host->OnChange(host);
  EXPECT_EQ(gHostFired, (std::vector<String>{u"original"}));

  // A freed component's observer goes at the next assignment.
  auto* other = New<TFakeHost>(nullptr);
  On(ev, other)->SetValue(u"Changed");
  EXPECT_TRUE(ev->ExistObserverForInstance(other));
  FreeObj(other);
  On(ev, host)->SetValue(u"Changed");
  EXPECT_FALSE(ev->ExistObserverForInstance(other));
  // Clearing puts the earlier handler back on objects that are still alive, so host fires
  // "original" again.
  ev->ClearAllCustomEvents();
  gHostFired.clear();
  host->OnChange(host);
  EXPECT_EQ(gHostFired, (std::vector<String>{u"original"}));
}

TEST_F(ScClasses, ClassTypesAcceptTheirDescendants) {
  auto* child = New<TscClassVariable>(TFakeChild::StaticClass(), u"TFakeHost");
  child->SetProgram(s);
  s->Add(child->Name(), child);
  const TscType hostType{svtClass, u"TFakeHost"}, childType{svtClass, u"TFakeChild"};
  EXPECT_TRUE(TypeAccepts(hostType, childType, s));   // through the ancestor name
  EXPECT_FALSE(TypeAccepts(childType, hostType, s));
  // The first type is the one assigned to and the second the one offered. A Variant is accepted
  // for a class type, but a class name the script does not know is not.
  EXPECT_TRUE(TypeAccepts(hostType, {svtVariant, u""}, s));
  EXPECT_FALSE(TypeAccepts(hostType, {svtClass, u"TUnknown"}, s));
  // A platform descendant without a class item of its own is seen as its registered ancestor.
  EXPECT_TRUE(ClassMatchesTypeName(TFakeChild::StaticClass(), u"TFakeHost", s));
  EXPECT_FALSE(ClassMatchesTypeName(TObject::StaticClass(), u"TFakeHost", s));
}

TEST_F(ScClasses, AliasesAndClassLookup) {
  EXPECT_EQ(s->FindClass(u"TFakeHost"), base);
  EXPECT_EQ(s->FindClass(u"Integer"), nullptr);
  auto* nested = New<TscScript>(nullptr);
  nested->SetParent(s);
  // FindAliasClass climbs to the parent script, while the Local form stays in the nested one.
  // Event classes are looked up through the parent too, without regard to case.
  EXPECT_EQ(nested->FindAliasClass(u"TFakeHost"), base);  // only the root has it
  EXPECT_EQ(nested->FindAliasClassLocal(u"TFakeHost"), nullptr);
  s->AddEventClass(EventClassOf<THostNotifyEvent>(u"TNotifyEvent"));
  EXPECT_NE(nested->FindEventClass(u"tnotifyevent"), nullptr);
  EXPECT_EQ(nested->FindEventClass(u"TOther"), nullptr);
  FreeObj(nested);
  auto* comp = New<TFakeHost>(host);
  // AddComponent files the helper under the component's name, so the name has to be set first. The
  // component belongs to host and is freed with it.
  comp->SetName(u"Button1");
  base->AddComponent(comp);
  auto* helper = dynamic_cast<TscComponentHelper*>(base->Find(u"Button1"));
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->TypeName(), u"TFakeHost");
  // The cast to TObject* comes before the conversion to an integer, so the number compared is the
  // address of the TObject part.
  EXPECT_EQ(helper->GetValue().AsInt64(), static_cast<Int64>(reinterpret_cast<intptr_t>(static_cast<TObject*>(comp))));
}

}  // namespace

namespace {

// An automation object that logs its calls and fails on the member "Bad".
class TFakeDispatch : public TImplements<TInterfacedObject, IDispatch> {
 public:
  std::vector<String>* log;
  // The log is borrowed and must outlive the object.
  explicit TFakeDispatch(std::vector<String>* l) : log(l) {}
  // Ids come from the length of the name, so the log is easy to read: "Sum" is 3 and "Name" is 4.
  // "Bad" gets 99, the id on which Invoke fails.
  HRESULT GetIDsOfNames(const String& name, uint32_t, int32_t* id) override {
    *id = name == u"Bad" ? 99 : static_cast<int32_t>(name.size());
    return S_OK;
  }
  HRESULT Invoke(int32_t id, uint32_t, uint16_t flags, TDispParams& p, Variant* result, TExcepInfo* info) override {
    String line = u"id " + IntToStr(id) + u" flags " + IntToStr(flags) + u" args";
    // Automation passes arguments in reverse, so a call with 1 and 2 is logged as "args 2 1". An
    // object argument is logged as "obj" because it has no text of its own.
    for (uint32_t i = 0; i < p.cArgs; ++i) line += u" " + VarToStr(p.rgvarg[i].VarType() == varDispatch ? Variant(u"obj") : p.rgvarg[i]);
    if (p.cNamedArgs) line += u" named " + IntToStr(p.rgdispidNamedArgs[0]);
    log->push_back(line);
    // The line is logged before this test, so a failing call counts in the log as well.
    if (id == 99) {
      info->Source = u"Fake";
      info->Description = u"it broke";
      return DISP_E_EXCEPTION;
    }
    // The caller may pass no place for a result, as when it does not want one.
    if (result) *result = 12;
    return S_OK;
  }
};

TEST(ScOLEHelper, GetPutPutRefCallsAndErrors) {
  std::vector<String> log;
  IPtr<IDispatch> fake(New<TFakeDispatch>(&log));
  const Variant object = Variant::FromDispatch(fake.get());
  auto call = NewOwned<TscOLEHelper>(u"Sum");
  call->AddArgument();
  call->AddArgument();
  call->GetParam(0)->SetValue(1);
  call->GetParam(1)->SetValue(2);
  call->SetParentValue(object);
  EXPECT_EQ(call->GetValue().AsInteger(), 12);  // a method whose result is wanted
  // Without a wanted result the flags drop from 3, method or property read, to 1, a plain method
  // call.
  call->SetNeedResult(false);
  call->GetValue();
  auto prop = NewOwned<TscOLEHelper>(u"Name");
  prop->SetParentValue(object);
  prop->SetValue(u"x");
  prop->SetValue(object);  // an object value is put by reference
  EXPECT_EQ(log, (std::vector<String>{u"id 3 flags 3 args 2 1", u"id 3 flags 1 args 2 1", u"id 4 flags 4 args x named -3",
                                      u"id 4 flags 8 args obj named -3"}));
  auto bad = NewOwned<TscOLEHelper>(u"Bad");
  bad->SetParentValue(object);
  try {
    bad->GetValue();
    FAIL();
  } catch (const Exception& e) {
    // 80020009 is the hexadecimal value of DISP_E_EXCEPTION, and the source and description come
    // from the filled TExcepInfo.
    EXPECT_TRUE(e.Message().starts_with(u"OLE error 80020009: Bad: ")) ;
    EXPECT_NE(e.Message().find(u"\r\nSource        ::  Fake\r\nDescription ::  it broke"), String::npos);
  }
  auto many = NewOwned<TscOLEHelper>(u"Many");
  for (int i = 0; i < 65; ++i) many->AddArgument();
  many->SetParentValue(object);
  EXPECT_THROW(many->GetValue(), Exception);
  // Four calls from above and the failed "Bad" make five; the call with 65 arguments added
  // nothing.
  EXPECT_EQ(log.size(), 5u);  // refused before the call
  auto notAnObject = NewOwned<TscOLEHelper>(u"Sum");
  notAnObject->SetParentValue(5);
  EXPECT_THROW(notAnObject->GetValue(), Exception);
}

}  // namespace

TEST_F(ScClasses, OnlyLiveObjectsHandedOutAreReachedFromIntegers) {
  auto* tag = base->AddProperty(u"Tag", u"Integer", TscGetValueEvent(&h, &THostHandlers::Get));
  // The registry is shared by the whole process, so the test compares against the count found
  // here, not against zero.
  const size_t before = ScriptObjects::Count();
  auto* obj = New<TFakeHost>(nullptr);
  const long long handedOut = ScriptObjects::Enter(obj);
  EXPECT_EQ(ScriptObjects::Enter(obj), handedOut);  // entered once
  EXPECT_EQ(ScriptObjects::Count(), before + 1);
  tag->SetParentValue(handedOut);
  EXPECT_EQ(tag->GetValue().AsInteger(), 5);

  // A stale integer: its object is gone, and so is its entry.
  FreeObj(obj);
  EXPECT_EQ(ScriptObjects::Count(), before);
  const auto refused = [&](const Variant& v) {
    tag->SetParentValue(v);
    try {
      tag->GetValue();
    } catch (const Exception& e) {
      return e.Message();
    }
    // Both returns have to be of type String for the lambda's return type to be deduced, hence the
    // explicit conversion.
    return String(u"not refused");
  };
  EXPECT_EQ(refused(handedOut), u"Invalid object reference: " + IntToStr(static_cast<Int64>(handedOut)));
  // A forged one: a live object's address the host never handed out, and plain numbers.
  auto* hidden = New<TFakeHost>(nullptr);
  const Int64 hiddenAddress = reinterpret_cast<intptr_t>(hidden);
  // Being alive is not enough: the address is refused until the object has been entered, so a
  // script cannot reach an object by guessing its number.
  EXPECT_EQ(refused(static_cast<long long>(hiddenAddress)), u"Invalid object reference: " + IntToStr(hiddenAddress));
  EXPECT_EQ(refused(12345), u"Invalid object reference: 12345");
  FreeObj(hidden);
  h.log.clear();
  tag->SetParentValue(0);  // nil stays nil
  tag->GetValue();
  EXPECT_EQ(h.log, (Log{u"get TAG on nil"}));

  // An object the host answers for a class-typed member becomes reachable.
  auto* answered = New<TFakeHost>(nullptr);
  auto* owner = base->AddProperty(u"Owner", u"TFakeHost", TscGetValueEvent(&h, &THostHandlers::Get));
  // The raw address is answered without a call to Enter. Reading a property whose type is a
  // registered class enters it, and so the next read through Tag accepts it.
  h.answer = static_cast<long long>(reinterpret_cast<intptr_t>(answered));
  const Variant got = On(owner, host)->GetValue();
  tag->SetParentValue(got);
  h.log.clear();
  tag->GetValue();
  EXPECT_EQ(h.log, (Log{u"get TAG on object"}));
  FreeObj(answered);
}

TEST_F(ScClasses, ObserversGoWithTheirObject) {
  // TFakePlain does not descend from TFakeHost and needs its own registration. TearDown does not
  // know of it, so the test removes it at its end.
  RegisterPublishedProperties(TFakePlain::StaticClass(), {PublishedProperty<TFakePlain>(u"OnChange", &TFakePlain::GetOnChange,
                                                                                        &TFakePlain::SetOnChange)});
  auto* ev = base->AddEvent(u"OnChange", EventClassOf<THostNotifyEvent>(u"TNotifyEvent"));
  s->Add(u"Changed", New<TscProcVariable>(u"Changed", svtUnknown, u"", s, false));
  auto* plain = New<TFakePlain>();
  On(ev, plain)->SetValue(u"Changed");
  EXPECT_TRUE(ev->ExistObserverForInstance(plain));
  FreeObj(plain);  // no component notifier: the registry tells the helper
  ev->ClearAllCustomEvents();
  // The freed object's observer has to be gone from the helper by now, so that nothing is left
  // that would write to its OnChange.
  EXPECT_FALSE(ev->ExistObserver());

  // A new object is keyed by its own entry even where it reuses a freed address.
  auto* next = New<TFakePlain>();
  ScriptObjects::Enter(next);
  EXPECT_FALSE(ev->ExistObserverForInstance(next));
  FreeObj(next);
  UnregisterPublishedProperties(TFakePlain::StaticClass());
}
