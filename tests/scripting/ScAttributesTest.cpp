// Attribute texts, saved-local lookup, and the handler chain of an observed event.
#include <gtest/gtest.h>

#include "scripting/uScAttributes.h"
#include "sys/system/PropInfo.h"

namespace {

TEST(ScAttributes, DescriptionsOfTheMarks) {
  struct Case {
    const char* name;
    TScriptingAttribute* attribute;
    const Char* description;
    const Char* substitution;
  };
  const Case cases[] = {
      {"member with substitution", New<TDeprecatedSA>(smtFunc, u"NewFn", u""),
       u"Funkce je zastaralá a je určena ke zrušení. Doporučená náhrada: NewFn.", u"Doporučená náhrada: NewFn."},
      {"member without substitution", New<TExperimentalSA>(smtClass, u"", u"2.1"),
       u"Třída je experimentální a rozhraní může být v příští verzi změněno. Doporučená náhrada: není definována.",
       u"Doporučená náhrada: není definována."},
      {"empty description", New<TMalfunctionSA>(u"", u"", u"Other"), u"Položka je nefunkční a je určena ke zrušení.",
       u"Other"},
      {"own description", New<TDeprecatedSA>(u"Use the other one", u"3.0", u""), u"Use the other one", u""},
      {"out-of-range member", New<TMalfunctionSA>(static_cast<TScriptingItemType>(42), String(u"X"), String(u"")),
       u"Položka je nefunkční a je určena ke zrušení. Doporučená náhrada: X.", u"Doporučená náhrada: X."},
  };
  TScriptingAttributeList list;  // owns and frees them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.Add(c.attribute);
    EXPECT_EQ(c.attribute->Description(), c.description);
    EXPECT_EQ(static_cast<TCustomProblematicSA*>(c.attribute)->RecomendedSubstitution(), c.substitution);
  }
  EXPECT_EQ(cases[1].attribute->ValidFromVersion(), u"2.1");
  EXPECT_EQ(TScriptingAttribute(u"d", u"1.0").Description(), u"d");
}

TEST(ScAttributes, SavedLocalsAreFoundByExactName) {
  TPmTempVariables vars;
  EXPECT_EQ(vars.IndexOfVarName(u"a"), -1);
  vars.Add(New<TPmVariableDescriptor>(u"Count", 3));
  vars.Add(New<TPmVariableDescriptor>(u"name", u"x"));
  vars.Add(New<TPmVariableDescriptor>(u"Count", 4));
  EXPECT_EQ(vars.IndexOfVarName(u"Count"), 0);
  EXPECT_EQ(vars.IndexOfVarName(u"name"), 1);
  EXPECT_EQ(vars.IndexOfVarName(u"count"), -1);
  vars.Delete(0);  // frees the descriptor (the sanitizer sees a leak otherwise)
  EXPECT_EQ(vars.IndexOfVarName(u"Count"), 1);
}

// An object with a published event, and handler objects that record calls and pass them on.
class TEventSource : public TComponent {
  PM_CLASS(TEventSource, TComponent)
 public:
  using TComponent::TComponent;
  TNotifyEvent OnChange;
  TNotifyEvent GetOnChange() const { return OnChange; }
  void SetOnChange(TNotifyEvent v) { OnChange = v; }
};
PM_CLASS_IMPL(TEventSource)

std::vector<String> gCalls;
struct TOriginal {
  void Changed(TObject*) { gCalls.push_back(u"original"); }
} gOriginal;

class TNotifyScEvent : public TscCustomEvent {
  PM_CLASS(TNotifyScEvent, TscCustomEvent)
 public:
  TNotifyScEvent(TObject* AObject, const String& AName) : TscCustomEvent(AObject, nullptr), fName(AName) {}
  TMethod GetMethod() override { return TNotifyEvent(this, &TNotifyScEvent::Fire).ToMethod(); }
  void Fire(TObject* sender) {
    gCalls.push_back(fName);
    if (Next()) static_cast<TNotifyScEvent*>(Next())->Fire(sender);
    if (!Original().IsEmpty()) TNotifyEvent::FromMethod(Original())(sender);  // only the first holds it
  }

 private:
  String fName;
};
PM_CLASS_IMPL(TNotifyScEvent)

class ScObserver : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPublishedProperties(TEventSource::StaticClass(),
                                {PublishedProperty<TEventSource>(u"OnChange", &TEventSource::GetOnChange,
                                                                 &TEventSource::SetOnChange)});
    gCalls.clear();
    source = New<TEventSource>(nullptr);
    source->OnChange = TNotifyEvent(&gOriginal, &TOriginal::Changed);
  }
  void TearDown() override {
    FreeObj(source);
    UnregisterPublishedProperties(TEventSource::StaticClass());
  }
  // Attaches the handlers of three scripts as the event member item does: the first takes the
  // property, each later one hangs at the end of the chain.
  TPmScObserver* Observe() {
    auto* observer = New<TPmScObserver>(source, u"OnChange", &owner);
    TNotifyScEvent* previous = nullptr;
    for (const Char* id : {u"1", u"2", u"3"}) {
      auto* e = New<TNotifyScEvent>(source, String(u"script") + id);
      observer->AddCustomEvent(id, e);
      if (previous) {
        previous->SetNext(e);
      } else {
        e->SetOriginal(source->OnChange.ToMethod());
        source->OnChange = TNotifyEvent::FromMethod(e->GetMethod());
      }
      previous = e;
    }
    observer->WatchInstance(source);
    return observer;
  }
  void Fire() {
    gCalls.clear();
    if (source->OnChange) source->OnChange(source);
  }
  TEventSource* source = nullptr;
  TscObserverOwner owner;
};

TEST_F(ScObserver, DeletingHandlersRelinksTheChainAndRestoresTheEvent) {
  TPmScObserver* observer = Observe();
  Fire();
  EXPECT_EQ(gCalls, (std::vector<String>{u"script1", u"script2", u"script3", u"original"}));
  EXPECT_EQ(observer->GetCustomevent(u"2"), observer->Objects(1));
  EXPECT_EQ(observer->GetCustomevent(u"9"), nullptr);
  EXPECT_EQ(observer->LastEvent(), observer->Objects(2));

  observer->DeleteCustomEvent(u"2");  // the middle one: the first now leads to the third
  Fire();
  EXPECT_EQ(gCalls, (std::vector<String>{u"script1", u"script3", u"original"}));
  observer->DeleteCustomEvent(u"9");  // unknown: nothing
  observer->DeleteCustomEvent(u"1");  // the first: the next takes the property and the original
  Fire();
  EXPECT_EQ(gCalls, (std::vector<String>{u"script3", u"original"}));
  observer->DeleteCustomEvent(u"3");  // the only one: the property is as before the scripts came
  Fire();
  EXPECT_EQ(gCalls, (std::vector<String>{u"original"}));
  EXPECT_EQ(observer->Count(), 0);
  FreeObj(observer);
}

TEST_F(ScObserver, AFreedInstanceSendsItsObserverToTheDeleteList) {
  TPmScObserver* observer = Observe();
  FreeObj(source);  // its notifier goes with it
  source = nullptr;
  ASSERT_EQ(owner.ObserverDeleteList()->Count(), 1);
  EXPECT_EQ(owner.ObserverDeleteList()->Objects(0), observer);
  EXPECT_EQ(observer->Instance(), nullptr);
  observer->DeleteCustomEvent(u"1");  // touches nothing of the freed instance
  FreeObj(observer);

  // An observer freed first leaves its notifier harmless for the instance's own end.
  source = New<TEventSource>(nullptr);
  FreeObj(Observe());
  FreeObj(source);
  source = nullptr;
  EXPECT_EQ(owner.ObserverDeleteList()->Count(), 1);
}

}  // namespace
