/*
 * Exercises three extensions of the application context through their interfaces: the interactive
 * flag, the deferred release of timers and the shutdown flag. The fixture builds a new context for
 * each test; Register puts an extension into it and returns what the context hands out for that
 * interface. Dispose is shared by TearDown and by tests that need the context gone earlier. A
 * file-level counter raised by the timer destructor shows when timers are really freed.
 */
#include <gtest/gtest.h>

#include "appservices/uFreeTimerLaterACe.h"
#include "appservices/uInteractiveACe.h"
#include "appservices/uPmTimer.h"
#include "appservices/uProjectShutdownACe.h"
#include "common/TestSupport.h"

namespace {

int gTimersFreed = 0;

class TCountedTimer : public TPmTimer {
  PM_CLASS(TCountedTimer, TPmTimer)
 public:
  using TPmTimer::TPmTimer;
  ~TCountedTimer() override { ++gTimersFreed; }
};
PM_CLASS_IMPL(TCountedTimer)

class TOwnMessageForm : public TImplements<TInterfacedObject, IPmCannotShowFormErrorMessage> {
  PM_CLASS(TOwnMessageForm, TImplements<TInterfacedObject, IPmCannotShowFormErrorMessage>)
 public:
  String GetErrorMessage() override { return u"Formulář nelze zobrazit."; }
};
PM_CLASS_IMPL(TOwnMessageForm)

class ProcessExtensions : public ::testing::Test {
 protected:
  void SetUp() override { fContext = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr)); }
  void TearDown() override { Dispose(); }
  // Clearing fContext makes a second call do nothing, so a test may dispose early and TearDown can
  // still run afterwards.
  void Dispose() {
    if (fContext) AsIntf<IPmDisposable>(fContext)->Dispose();
    fContext = nullptr;
  }
  // The extension is stored under I::IID and then looked up again, so the pointer returned comes
  // from the context's own lookup.
  template <class I, class T>
  IPtr<I> Register() {
    IPtr<I> ext(New<T>());
    AsIntf<IPmApplicationContextInternals>(fContext)->RegisterExtension(I::IID, ext.get());
    return GetExtension<I>(fContext.get());
  }
  // Turns the outcome into text: the message of ECannotShowWindow, or "<shown>" when f returns.
  // Other exceptions pass through and fail the test.
  static String MessageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ECannotShowWindow& e) {
      return e.Message();
    }
    return u"<shown>";
  }
  IPtr<IPmApplicationContext> fContext;
};

TEST_F(ProcessExtensions, Interactive) {
  IPtr<IPmInteractiveACe> unrequested(New<TPmInteractiveACe>());
  EXPECT_FALSE(unrequested->GetIsInteractive()) << "interactive only from its first request";

  auto i = Register<IPmInteractiveACe, TPmInteractiveACe>();
  EXPECT_TRUE(i->GetIsInteractive());
  IPtr<IPmCannotShowFormErrorMessage> form(New<TOwnMessageForm>());
  EXPECT_EQ(MessageOf([&] { i->CheckCanShowWindow(u"Nastavení (TFormX)", nullptr); }), u"<shown>");
  EXPECT_EQ(MessageOf([&] { i->CheckCanShowWindow(u"Nastavení (TFormX)", form.get()); }), u"<shown>");

  EXPECT_FALSE(i->GetSuppressMessages());
  i->SetSuppressMessages(true);
  EXPECT_TRUE(i->GetSuppressMessages());

  i->SetToNonInteractive();
  EXPECT_FALSE(i->GetIsInteractive());
  EXPECT_EQ(MessageOf([&] { i->CheckCanShowWindow(u"Nastavení (TFormX)", nullptr); }),
            u"Okno Nastavení (TFormX) nelze modálně zobrazit");
  EXPECT_EQ(MessageOf([&] { i->CheckCanShowWindow(u"Nastavení (TFormX)", form.get()); }),
            u"Formulář nelze zobrazit.");
}

TEST_F(ProcessExtensions, FreeTimerLater) {
  // The counter outlives a single test, so it must restart at zero before exact counts are
  // compared.
  gTimersFreed = 0;
  auto f = Register<IPmFreeTimerLaterACe, TPmFreeTimerLaterACe>();
  try {
    f->Add(nullptr);
    ADD_FAILURE();
  } catch (const ETimerNotAssigned& e) {
    EXPECT_EQ(e.Message(), u"Timer není přiřazen!");
  }
  for (int n = 0; n < 3; ++n) f->Add(New<TCountedTimer>(u"Later"));
  EXPECT_EQ(gTimersFreed, 0);
  Dispose();  // disposes the extension twice
  EXPECT_EQ(gTimersFreed, 3);

  // After disposal the timer stays with the caller.
  TOwned<TCountedTimer> kept(New<TCountedTimer>(u"Kept"));
  // A disposed extension must not take ownership. Dropping f leaves the count at 3, and only
  // kept.reset() raises it to 4; if Add took the timer, it would have two owners.
  f->Add(kept.get());
  f = nullptr;
  EXPECT_EQ(gTimersFreed, 3);
  kept.reset();
  EXPECT_EQ(gTimersFreed, 4);
}

TEST_F(ProcessExtensions, ProjectShutdown) {
  auto s = Register<IPmProjectShutdownACe, TPmProjectShutdownACe>();
  EXPECT_FALSE(s->Terminated());
  s->Terminate();
  // The repeated call must neither throw nor switch the flag back.
  s->Terminate();
  EXPECT_TRUE(s->Terminated());
}

}  // namespace
