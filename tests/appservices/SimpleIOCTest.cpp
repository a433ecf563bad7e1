/*
 * Checks a registry that maps type names to factory functions: registration, lookup, temporary
 * exchange and restoring. Maker produces factories whose objects carry a known name, and Made
 * resolves a name and reads that label back, so a test can tell which factory answered. MessageOf
 * turns an expected exception into its text. The tests build their own registry, so nothing
 * registered in one is seen by another.
 */
#include <gtest/gtest.h>

#include <functional>

#include "appservices/uSimpleIOC.h"
#include "common/TestSupport.h"

namespace {

// Gives the tests a way to ask a resolved object which factory built it.
struct INamed : IInterface {
  static constexpr TGUID IID = "{5E1C0A77-0000-4000-8000-000000000001}"_guid;
  virtual String Name() = 0;
};

class TNamed : public TImplements<TInterfacedObject, INamed> {
  PM_CLASS(TNamed, TImplements<TInterfacedObject, INamed>)
 public:
  explicit TNamed(const String& name) : fName(name) {}
  String Name() override { return fName; }

 private:
  String fName;
};
PM_CLASS_IMPL(TNamed)

TIOCFunc Maker(const String& name, int* calls = nullptr) {
  // The name is captured by value and lives as long as the factory does. The counter is held by
  // plain pointer, so the integer behind it must outlive the last run of the factory.
  return [name, calls]() -> IPtr<IInterface> {
    if (calls) ++*calls;
    return IPtr<IInterface>(static_cast<INamed*>(New<TNamed>(name)));
  };
}

// Resolving runs the factory, so each use of this helper creates another object and would raise a
// counter given to Maker.
String Made(IPmSimpleIOC* ioc, const String& name) { return AsIntf<INamed>(ioc->Resolve(name))->Name(); }

// Only E and its descendants are turned into text; an exception of another type leaves the helper
// and fails the test.
template <class E>
String MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

TEST(SimpleIOC, RegisterAndNew) {
  IPtr<IPmSimpleIOC> ioc(New<TPmSimpleIOC>());
  int calls = 0;
  ioc->RegisterType(u"FrameController", Maker(u"default", &calls));
  ioc->RegisterType(u"Frame", Maker(u"frame"));

  // Names compare without regard to case; every call runs the factory again.
  auto first = ioc->New(u"FRAMECONTROLLER");
  auto second = ioc->Resolve(u"framecontroller");
  // One call through New and one through Resolve make two factory runs, and the next line requires
  // two distinct objects.
  EXPECT_EQ(calls, 2);
  EXPECT_NE(first, second);
  EXPECT_EQ(Made(ioc.get(), u"Frame"), u"frame");

  EXPECT_EQ(MessageOf<ESimpleIOC_AlreadyRegistered>([&] { ioc->RegisterType(u"FRAME", Maker(u"x")); }),
            S("Druhá registrace třídy FRAME!"));
  EXPECT_EQ(Made(ioc.get(), u"frame"), u"frame") << "a refused registration leaves the first one";
}

TEST(SimpleIOC, ArgumentAndLookupErrors) {
  IPtr<IPmSimpleIOC> ioc(New<TPmSimpleIOC>());
  ioc->RegisterType(u"Known", Maker(u"k"));
  // The first row breaks two rules at once, an empty name and a missing function, and expects the
  // name error, so the name is checked first. Resolve does not check for an empty name separately:
  // it reports it as not registered.
  const struct {
    std::function<void()> call;
    TClass expected;
    const char* message;
  } cases[] = {
      {[&] { ioc->RegisterType(u"", nullptr); }, ESimpleIOC_EmptyTypeName::StaticClass(), "Název musí být vyplněn!"},
      {[&] { ioc->Exchange(u"", Maker(u"x")); }, ESimpleIOC_EmptyTypeName::StaticClass(), "Název musí být vyplněn!"},
      {[&] { ioc->RegisterType(u"Known", nullptr); }, ESimpleIOC_NilProc::StaticClass(),
       "Proc pro typ Known musí být předána!"},
      {[&] { ioc->Exchange(u"Other", TIOCFunc(TIOCFunc::TFunction())); }, ESimpleIOC_NilProc::StaticClass(),
       "Proc pro typ Other musí být předána!"},
      {[&] { ioc->New(u"Unknown"); }, ESimpleIOC_HaveNotBeenRegistered::StaticClass(),
       "Třída Unknown nebyla registrována!"},
      {[&] { ioc->Resolve(u""); }, ESimpleIOC_HaveNotBeenRegistered::StaticClass(), "Třída  nebyla registrována!"},
  };
  // The handler catches the common base ESimpleIOC, so the exact class has to be compared
  // separately.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const ESimpleIOC& e) {
      EXPECT_EQ(e.ClassType(), c.expected) << c.message;
      EXPECT_EQ(e.Message(), S(c.message));
    }
  }
  // None of the refused calls may leave a trace: Known keeps its factory, and Other stays
  // unregistered.
  EXPECT_EQ(Made(ioc.get(), u"Known"), u"k");
  EXPECT_THROW(ioc->New(u"Other"), ESimpleIOC_HaveNotBeenRegistered);
}

TEST(SimpleIOC, ExchangeAndRestore) {
  IPtr<IPmSimpleIOC> ioc(New<TPmSimpleIOC>());
  ioc->RegisterType(u"ShowRoll", Maker(u"original"));
  ioc->Exchange(u"ShowRoll", Maker(u"first"));
  // Two exchanges in a row, the second in another letter case, hit the same entry. RestoreAll must
  // then go back to "original" and not to "first", the state before the latest exchange.
  ioc->Exchange(u"showroll", Maker(u"second"));
  EXPECT_EQ(Made(ioc.get(), u"ShowRoll"), u"second");

  // Exchange of an unknown name registers it for good.
  ioc->Exchange(u"NullFrame", Maker(u"exchanged-in"));
  ioc->RestoreAll();
  EXPECT_EQ(Made(ioc.get(), u"ShowRoll"), u"original");
  EXPECT_EQ(Made(ioc.get(), u"NullFrame"), u"exchanged-in");
  EXPECT_THROW(ioc->RegisterType(u"NullFrame", Maker(u"x")), ESimpleIOC_AlreadyRegistered);
}

TEST(SimpleIOC, FactoryErrorsAndSelfExchange) {
  IPtr<IPmSimpleIOC> ioc(New<TPmSimpleIOC>());
  int calls = 0;
  // The factory throws on its first run and succeeds on its second, which shows that a failed call
  // leaves the registration usable.
  ioc->RegisterType(u"Flaky", [&]() -> IPtr<IInterface> {
    if (++calls == 1) throw EInvalidOperation(u"not yet");
    return IPtr<IInterface>(static_cast<INamed*>(New<TNamed>(u"ok")));
  });
  EXPECT_THROW(ioc->New(u"Flaky"), EInvalidOperation);
  EXPECT_EQ(Made(ioc.get(), u"Flaky"), u"ok");

  // A factory that replaces itself while it runs finishes its call.
  IPmSimpleIOC* raw = ioc.get();
  String captured = u"captured state";
  // The closure replaces its own registry entry and only then reads its copy of captured. The
  // registry therefore has to keep the running function alive until it returns, or captured would
  // be destroyed before it is read.
  ioc->Exchange(u"Flaky", [raw, captured]() -> IPtr<IInterface> {
    raw->Exchange(u"Flaky", Maker(u"replacement"));
    return IPtr<IInterface>(static_cast<INamed*>(New<TNamed>(captured)));
  });
  // The first lookup still gets the object of the running factory; the exchange made inside it
  // shows from the second lookup on.
  EXPECT_EQ(Made(ioc.get(), u"Flaky"), u"captured state");
  EXPECT_EQ(Made(ioc.get(), u"Flaky"), u"replacement");
}

}  // namespace
