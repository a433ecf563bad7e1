// Registration into a script: classes and their duplicates, constants and variables with
// types registered later, enumerations and sets, components of a form, host functions, and
// items refused by the scripting settings.
#include <gtest/gtest.h>

#include "scripting/uScRegistration.h"
#include "scripting/uScScript.h"
#include "sys/system/DataModule.h"
#include "sys/system/PropInfo.h"

namespace {

// These empty classes supply distinct class references for registration; the tests never create a
// TRegFoo or TRegBase object.
class TRegFoo : public TObject {
  PM_CLASS(TRegFoo, TObject)
};
PM_CLASS_IMPL(TRegFoo)
class TRegBase : public TObject {
  PM_CLASS(TRegBase, TObject)
};
PM_CLASS_IMPL(TRegBase)
class TRegModule : public TDataModule {
  // Inherits the constructors so that a test can create a real module and hand it to AddForm.
  PM_CLASS(TRegModule, TDataModule)
 public:
  using TDataModule::TDataModule;
};
PM_CLASS_IMPL(TRegModule)

// Settings that hide deprecated items.
class THideDeprecated : public TImplements<TInterfacedObject, IPmPellamScriptingACe> {
 public:
  // Only deprecated items are hidden, which lets one test show a deprecated item refused and an
  // experimental one accepted under the same settings.
  bool GetHideDeprecated() override { return true; }
  bool GetHideMalfunction() override { return false; }
  bool GetHideExperimental() override { return false; }
};
// An application context whose single extension is the scripting settings. All three lookups end
// in QueryExtension, so they agree on what is supported.
class TSettingsContext : public TImplements<TInterfacedObject, IPmApplicationContext> {
 public:
  IPtr<IPmPellamScriptingACe> settings{New<THideDeprecated>()};
  // There is no result to report here: for any other iid, *obj keeps the value the caller gave it.
  void GetExtension(const TGUID& iid, void** obj) override { QueryExtension(iid, obj); }
  bool SupportsExtension(const TGUID& iid, void** obj) override { return QueryExtension(iid, obj) == S_OK; }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override {
    if (iid != IPmPellamScriptingACe::IID) return E_NOINTERFACE;
    // The caller receives a raw interface pointer and owns one reference to it, so the count is
    // raised before the pointer is handed out. Without this, the caller's release would take away
    // the reference held by the settings field.
    settings->_AddRef();
    *obj = settings.get();
    return S_OK;
  }
};

TEST(ScRegistration, ClassesAndTheirDuplicates) {
  auto s = NewOwned<TscScript>(nullptr);
  TscClassVariable* base = s->AddClass(TRegBase::StaticClass(), u"");
  TscClassVariable* foo = s->AddClass(TRegFoo::StaticClass(), u"TRegBase");
  EXPECT_EQ(s->FindClass(u"TRegFoo"), foo);
  EXPECT_EQ(s->FindAliasClass(u"TRegBase"), base);
  struct Case {
    const char* name;
    std::function<void()> call;
    const Char* message;
  };
  // All four cases throw the same exception type, so the message is what tells one refusal from
  // another. The own ancestor case passes tobject in lower case to show that class names are
  // compared without regard to case. The empty parentheses after TOther come from its empty
  // ancestor.
  const Case cases[] = {
      {"twice", [&] { s->AddClass(TRegFoo::StaticClass(), u"TRegBase"); },
       u"Skriptingová třída TRegFoo(TRegBase) je již zaregistrovaná."},
      {"own ancestor", [&] { s->AddClass(TObject::StaticClass(), u"tobject"); },
       u"Skriptingová třída TObject je definovaná jako potomek sám sebe."},
      {"class under a second name", [&] { s->AddClass(TRegFoo::StaticClass(), u"TOther", u"", {}); },
       u"Delphi třída TRegFoo je již ve skriptingu zaregistrovaná a pod skriptingovým názvem TOther() ji nelze znovu "
       u"přidat."},
      {"connected twice", [&] { s->ConnectDelphiToScriptigClass(TRegFoo::StaticClass(), foo); },
       u"Delphi třída TRegFoo je již ve skriptingu zaregistrovaná."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // FAIL records the failure and returns from the test without throwing, so the handler below
      // does not see it and the remaining cases are not run.
      FAIL();
    } catch (const ERegistrationDuplicityError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(ScRegistration, ConstantsVariablesAndLateTypes) {
  auto s = NewOwned<TscScript>(nullptr);
  // A constant may name a type that is not registered yet. The gap is reported when
  // CheckUnRegisteredTypes runs, and a later AddType closes it.
  s->AddConst(u"C", u"TFoo", 1);
  try {
    s->CheckUnRegisteredTypes();
    FAIL();
  } catch (const ETypeRegistrationError& e) {
    EXPECT_EQ(e.Message(), u"Selhala registrace těchto položek skriptování:\r\n C [type=TFoo]  - chybí registrace typu\r\n");
  }
  s->AddType(u"TFoo", svtInt);
  s->AddType(u"TFoo", svtString);  // exists: nothing changes
  s->CheckUnRegisteredTypes();       // settled now
  // Still svtInt, which shows that the second AddType did not replace the first.
  EXPECT_EQ(s->Find(u"C")->Typ(), svtInt);
  EXPECT_TRUE(s->Find(u"C")->IsReadOnly());
  EXPECT_THROW(s->AddConst(u"C", u"TFoo", 2), ERegistrationDuplicityConstantError);
  // A constant must name its type; an empty name fails an assertion and not a duplicity check.
  EXPECT_THROW(s->AddConst(u"D", u"", 2), EAssertionFailed);

  struct THook {
    // Ignores the stored value it is passed, so a read of 7 proves that the hook ran, as both C
    // and V hold 1.
    Variant Get(const String&, TscVarType, const Variant&) { return 7; }
  } hook;
  s->OnGetVarValue = TscGetVariableValueEvent(&hook, &THook::Get);
  TscVariable* v = s->AddVariable(u"V", u"TFoo", 1);
  EXPECT_EQ(v->GetValue().AsInteger(), 7);  // variables get the script's read hook, constants do not
  EXPECT_EQ(s->Find(u"C")->GetValue().AsInteger(), 1);
  try {
    s->AddVariable(u"V", u"TFoo", 1);
    FAIL();
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(e.Message(), u"Globální proměnná V je již zaregistrovaná.");
  }
}

TEST(ScRegistration, EnumerationsAndSets) {
  auto s = NewOwned<TscScript>(nullptr);
  // Names are split at commas, with or without a following space, and numbered from 0 in the order
  // given.
  s->AddEnum(u"TColor", u"clRed, clGreen,clBlue");
  for (const auto& [name, value] : std::initializer_list<std::pair<const Char*, int>>{{u"clRed", 0}, {u"clGreen", 1}, {u"clBlue", 2}}) {
    TscCustomVariable* v = s->Find(name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetValue().AsInteger(), value);
    EXPECT_EQ(v->Typ(), svtEnum);
    EXPECT_TRUE(v->IsReadOnly());
  }
  try {
    // Names are added one at a time: clWhite is registered before clRed collides with the member
    // of TColor.
    s->AddEnumSet(u"TColors", u"clWhite, clRed");
    FAIL();
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(e.Message(), u"Identifikátor clRed je již zaregistrovaný a do množiny TColors jej již nelze přidat.");
  }
  EXPECT_NE(s->Find(u"clWhite"), nullptr);  // what came before the duplicate stays

  // Being static, the type information outlives the script that is given its address.
  static const TTypeInfo kind = MakeEnumTypeInfo(u"TKind", {u"eA", u"eB"});
  s->AddEnumType(&kind, u"D", {u"Alpha", u"Beta"});
  TscEnumVariable* found = nullptr;
  // Searches by kind of item as well as by name, and the cast skips everything that is not an
  // enumeration.
  for (Integer i = 0; i < s->Count(); ++i)
    if (auto* e = dynamic_cast<TscEnumVariable*>(s->Items(i)); e && e->Name() == u"TKind") found = e;
  ASSERT_NE(found, nullptr);
  // The description starts with the given text, followed by one line per element made of its name,
  // its own description and its ordinal, so eB with Beta becomes eB - Beta(1).
  EXPECT_EQ(found->Description(), u"D\r\neA - Alpha(0)\r\neB - Beta(1)\r\n");
  EXPECT_EQ(s->Find(u"eB")->GetValue().AsInteger(), 1);
}

TEST(ScRegistration, ComponentsFunctionsAndRefusedItems) {
  auto s = NewOwned<TscScript>(nullptr);
  s->AddClass(TDataModule::StaticClass(), u"");
  auto module = NewOwned<TRegModule>(nullptr);
  module->SetName(u"Module1");
  // The module is passed as the owner, which is how the table becomes one of its components and
  // then a member of the registered class.
  auto* table = New<TComponent>(module.get());
  table->SetName(u"Table1");
  // One call registers two things: the class TRegModule, with the owned components as members, and
  // a global variable under the module's own name.
  s->AddForm(module.get());
  TscClassVariable* cls = s->FindClass(u"TRegModule");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Ancestor(), u"TDataModule");
  EXPECT_NE(cls->Find(u"Table1"), nullptr);
  EXPECT_NE(s->Find(u"Module1"), nullptr);
  auto plain = NewOwned<TComponent>(nullptr);
  plain->SetName(u"Plain");
  s->AddComponent(plain.get());
  EXPECT_EQ(s->Find(u"Plain"), nullptr);  // neither form, data module nor frame

  struct TCalls {
    Variant One(TObject*, TClass, const String&, Variant&) { return 1; }
    Variant Two(TObject*, TClass, const String&, Variant&) { return 2; }
  } calls;
  s->AddMethod(u"function Pick: Integer", TscCallMethodEvent(&calls, &TCalls::One));
  TscMethodHelper* later = s->AddMethod(u"function Pick: Integer", TscCallMethodEvent(&calls, &TCalls::Two));
  // Unlike a repeated class, constant or variable, a repeated function is accepted, and the name
  // then leads to the later registration.
  EXPECT_EQ(s->Find(u"Pick"), later);
  EXPECT_EQ(later->Description(), u"Pick");

  // Settings that hide deprecated items: the function is not registered, a class is a placeholder.
  s->ConnectToAppContext(IPtr<IPmApplicationContext>(New<TSettingsContext>()));
  EXPECT_EQ(s->AddMethod(u"procedure Old", TscCallMethodEvent(&calls, &TCalls::One), {New<TDeprecatedSA>(smtProc, u"", u"")}),
            nullptr);
  EXPECT_EQ(s->Find(u"Old"), nullptr);
  // A refused class still returns an object, unlike a refused function, so registration code can
  // go on adding members without checking for null. FindClass does not know it.
  TscClassVariable* hidden = s->AddClass(TRegFoo::StaticClass(), u"", {New<TDeprecatedSA>(smtClass, u"", u"")});
  ASSERT_NE(hidden, nullptr);
  hidden->AddProperty(u"X", u"Integer", TscGetValueEvent());  // accepted, and invisible
  EXPECT_EQ(s->FindClass(u"TRegFoo"), nullptr);
  // Hiding goes by the kind of attribute: GetHideExperimental returns false, so this procedure is
  // registered.
  EXPECT_NE(s->AddMethod(u"procedure New1", TscCallMethodEvent(&calls, &TCalls::One), {New<TExperimentalSA>(smtProc, u"", u"")}),
            nullptr);
}

}  // namespace
