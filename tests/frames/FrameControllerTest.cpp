// The frame controller: its fan-out over frames and nested sub-controllers, the interactive and
// visible-page rules, the early stops, its errors and its disposal.
#include <functional>

#include "FrameFakes.h"

using namespace frametest;

namespace {

// All frames of a test write to one log as "name.Call", so the order of calls across the whole
// tree can be compared as a single string.
struct FrameControllerTest : ::testing::Test {
  IPtr<IPmFrameController> NewController() {
    return IPtr<IPmFrameController>(static_cast<IPmFrameController*>(New<TPmFrameController>()));
  }
  // Adding already makes the controller call the frame, so the log holds set-up entries
  // afterwards; tests discard them with Take before they act.
  IPtr<TRecFrame> AddFrame(const IPtr<IPmFrameController>& AController, const String& AName, bool AVisible = true) {
    IPtr<TRecFrame> f(New<TRecFrame>(log, AName, New<TFakeDock>(u"P", AVisible)));
    AController->Add(static_cast<IPmFrame*>(f.get()));
    return f;
  }
  // Tests that never set top skip this. Those that disposed it themselves are fine too, as a
  // second Dispose does nothing.
  void TearDown() override {
    if (top) AsIntf<IPmDisposable>(top)->Dispose();
  }
  // A controller is a frame itself, and the operations that fan out are reached through that
  // interface.
  static IPtr<IPmFrame> F(const IPtr<IPmFrameController>& c) { return AsIntf<IPmFrame>(c); }
  // top: frames a, b; sub1: frame c and sub1a with frame d; sub2: frame e.
  void BuildTree() {
    top = NewController();
    AddFrame(top, u"a");
    AddFrame(top, u"b");
    sub1 = top->New(u"sub1");
    AddFrame(sub1, u"c");
    sub1a = sub1->New();
    AddFrame(sub1a, u"d");
    sub2 = top->New(u"sub2");
    AddFrame(sub2, u"e");
    // Throws away the entries from connecting the frames, so each test starts with an empty log.
    log.Take();
  }
  TCallLog log;
  // Declared after log and so released before it, as their frames still refer to the log.
  IPtr<IPmFrameController> top, sub1, sub1a, sub2;
};

// Turns an exception into "Class: message", so one comparison covers both type and text. A call
// that does not throw gives "no error" and fails the comparison visibly.
String Msg(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const Exception& e) {
    return String(e.ClassName()) + u": " + e.Message();
  }
  return u"no error";
}

}  // namespace

TEST_F(FrameControllerTest, OperationsReachFramesFirstThenSubControllersDepthFirst) {
  BuildTree();
  TPmParameters* crate = New<TPmParameters>();
  struct TCase {
    const char* op;
    std::function<void()> call;
    String each;
  };
  // The third column is the text each frame logs, arguments included: Load() for the empty crate,
  // Save(nil) for the nil one.
  const TCase cases[] = {
      {"Deactivate", [&] { F(top)->Deactivate(); }, u"Deactivate"},
      {"Refresh", [&] { F(top)->Refresh(); }, u"Refresh"},
      {"ResetToDefault", [&] { F(top)->ResetToDefault(); }, u"ResetToDefault"},
      {"Resync", [&] { F(top)->Resync(); }, u"Resync"},
      {"SetFirstFocus", [&] { F(top)->SetFirstFocus(); }, u"SetFirstFocus"},
      {"LoadProperties", [&] { F(top)->LoadProperties(crate); }, u"Load()"},
      {"SaveProperties", [&] { F(top)->SaveProperties(nullptr); }, u"Save(nil)"},
      {"SetReadOnly", [&] { F(top)->SetReadOnly(true); }, u"SetReadOnly(1)"},
      {"DatasetChangedOn", [&] { AsIntf<IPmFrame2>(top)->DatasetChangedOn(nullptr, nullptr); }, u"DatasetChangedOn"},
      {"ConnectToAppContext", [&] { AsIntf<IPmAppContext2>(top)->ConnectToAppContext(GetGlobalApplicationContext()); },
       u"ConnectToAppContext"},
      {"InitContext", [&] { AsIntf<IPmContextualObject2>(top)->InitContext(nullptr); }, u"InitContext(nil)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.op);
    c.call();
    String expected;
    // String(name, name + 1) takes the single letter. For Refresh the result is "a.Refresh
    // b.Refresh c.Refresh d.Refresh e.Refresh": top's own frames, then sub1 with its nested d,
    // then sub2. The trailing space is removed after the loop.
    for (const char* name : {"a", "b", "c", "d", "e"}) expected += String(name, name + 1) + u"." + c.each + u" ";
    expected.pop_back();
    EXPECT_EQ(log.Take(), expected);
  }
  FreeObj(crate);
  // The app context reached the controllers as well as their frames, down to the nested one.
  EXPECT_EQ(AsIntf<IPmAppContext>(sub1a)->GetAppContext(), GetGlobalApplicationContext());
}

TEST_F(FrameControllerTest, ActivateNeedsInteractiveAndAVisiblePageFormShowNeedsNotActivated) {
  top = NewController();
  IPtr<TRecFrame> shown = AddFrame(top, u"shown"), hidden = AddFrame(top, u"hidden", false);
  // A frame without a dock has no page that could be visible, so it is expected in none of the
  // activations below.
  IPtr<TRecFrame> dockless(New<TRecFrame>(log, u"dockless"));
  top->Add(static_cast<IPmFrame*>(dockless.get()));
  IPtr<IPmFrameController> sub = top->New();
  AddFrame(sub, u"subframe");
  log.Take();
  F(top)->Activate();  // nobody interactive: the sub-controller is still asked
  EXPECT_EQ(log.Take(), u"");
  // Set on the child alone: each controller goes by its own flag, so subframe is activated while
  // top's frames are not.
  sub->SetIsInteractive(true);
  F(top)->Activate();
  EXPECT_EQ(log.Take(), u"subframe.Activate");
  // Setting the flag passes it down to the existing sub-controllers, which the checks on sub below
  // confirm for both values.
  top->SetIsInteractive(true);
  F(top)->Activate();  // Activate does not ask whether a frame is active already
  EXPECT_EQ(log.Take(), u"shown.Activate subframe.Activate");
  // Makes every frame inactive, as FormShow activates only those that are not active yet.
  F(top)->Deactivate();
  log.Take();
  top->SetIsInteractive(false);
  EXPECT_FALSE(sub->GetIsInteractive());
  top->FormShow();  // FormShow does not look at the flag
  EXPECT_EQ(log.Take(), u"shown.Activate subframe.Activate");
  top->FormShow();
  EXPECT_EQ(log.Take(), u"");
  // Only hidden changes state here. The other two are active already, so FormShow leaves them
  // alone.
  static_cast<TFakeDock*>(hidden->dock.get())->visible = true;
  top->FormShow();
  EXPECT_EQ(log.Take(), u"hidden.Activate");
  // A sub-controller made later starts not interactive and without a context.
  top->SetIsInteractive(true);
  EXPECT_TRUE(sub->GetIsInteractive());
  EXPECT_FALSE(top->New()->GetIsInteractive());
}

TEST_F(FrameControllerTest, CanLeaveAndFocusControlStopEarly) {
  BuildTree();
  EXPECT_TRUE(F(top)->CanLeave());
  EXPECT_EQ(log.Take(), u"a.CanLeave b.CanLeave c.CanLeave d.CanLeave e.CanLeave");
  IPtr<IPmFrame> b = top->FrameByName(u"b");
  // b is the second of top's frames, so a is still asked, while c, d and e are not.
  static_cast<TRecFrame*>(b.get())->canLeave = false;
  EXPECT_FALSE(F(top)->CanLeave());  // a refusing frame spares every sub-controller
  EXPECT_EQ(log.Take(), u"a.CanLeave b.CanLeave");
  // A controller with no frames has nobody to object, so leaving is allowed.
  EXPECT_TRUE(F(NewController())->CanLeave());

  bool focused = false;
  // d takes the focus and sets the flag, which ends the search before e is asked.
  F(top)->FocusControl(nullptr, u"d", focused);
  EXPECT_TRUE(focused);
  EXPECT_EQ(log.Take(), u"a.FocusControl b.FocusControl c.FocusControl d.FocusControl");
  AsIntf<IPmDisposable>(top)->Dispose();
  log.Take();
  F(top)->FocusControl(nullptr, u"d", focused);  // already focused: returns before the guard
  EXPECT_EQ(log.Take(), u"");
}

TEST_F(FrameControllerTest, ErrorsWithTheirTriggers) {
  top = NewController();
  AddFrame(top, u"a");
  AddFrame(top, u"A");  // names compare exactly
  IPtr<IPmFrameController> sub = top->New();
  AddFrame(sub, u"deep");
  // A different object with a name already taken: it is the name that is refused, not the
  // instance.
  IPtr<TRecFrame> again(New<TRecFrame>(log, u"a"));
  EXPECT_EQ(Msg([&] { top->Add(nullptr); }), u"EFrameController: Parameter AFrame is nil!");
  EXPECT_EQ(Msg([&] { top->Add(static_cast<IPmFrame*>(again.get())); }),
            u"EFrameController: Parameter AFrame with name \"a\" already exists in Frames collection");
  // Both searches cover the controller's own frames only, and deep sits in the sub-controller.
  // FrameByName throws where FindFrame returns nil.
  EXPECT_EQ(Msg([&] { top->FrameByName(u"deep"); }), u"EFrameController: Frame with name \"deep\" not found");
  EXPECT_FALSE(top->FindFrame(u"deep"));
  EXPECT_EQ(top->FindFrame(u"A")->GetName(), u"A");
  EXPECT_EQ(Msg([&] { F(top)->GetActivated(); }), u"EFrame: The method is not intended to call.");
  EXPECT_EQ(Msg([&] { F(top)->GetReadOnly(); }), u"EFrame: The method is not intended to call.");
  // Frames must offer the set-up interface for the page test.
  class TBareFrame : public TImplements<TInterfacedObject, IPmFrame, IPmAppContext2, IPmContextualObject2,
                                        IPmFrameControllerInjection> {
   public:
    void Activate() override {}
    void Deactivate() override {}
    bool GetActivated() override { return false; }
    void Refresh() override {}
    String GetName() override { return u"bare"; }
    void SetName(const String&) override {}
    void LoadProperties(TPmParameters*) override {}
    void SaveProperties(TPmParameters*) override {}
    void ResetToDefault() override {}
    bool GetReadOnly() override { return false; }
    void SetReadOnly(bool) override {}
    void FocusControl(TDataSource*, const String&, bool&) override {}
    bool CanLeave() override { return true; }
    void Resync() override {}
    void SetFirstFocus() override {}
    void ConnectToAppContext(const IPtr<IPmApplicationContext>&) override {}
    void InitContext(const IPtr<IPmContext>&) override {}
    void SetFrameController(IPmFrameController*) override {}
  };
  IPtr<IPmFrameController> other = NewController();
  // Needed to get as far as the page test: a controller that is not interactive does not activate
  // its frames.
  other->SetIsInteractive(true);
  IPtr<IPmFrame> bare(static_cast<IPmFrame*>(New<TBareFrame>()));
  // Adding works without IPmFrameSetup; the missing interface is noticed only on activation.
  other->Add(bare.get());
  EXPECT_THROW(F(other)->Activate(), EIntfCastError);
  // Taken out before the disposal, since this frame does not implement IPmDisposable.
  other->Remove(bare.get());
  AsIntf<IPmDisposable>(other)->Dispose();

  AsIntf<IPmDisposable>(top)->Dispose();
  TPmParameters* crate = nullptr;
  // Must be false: with true, FocusControl returns before the guard and there would be no error to
  // see.
  bool focused = false;
  // Many of these pass nil or a name that does not exist any more. The guard has to come before
  // any look at the arguments, so all of them give the same message.
  const std::function<void()> guarded[] = {
      [&] { top->New(); },
      [&] { top->New(u"x"); },
      [&] { top->Add(static_cast<IPmFrame*>(again.get())); },
      [&] { top->Add(u"x", nullptr, kFormA, {}, nullptr, TGUID{}, nullptr); },
      [&] { top->SetIsInteractive(true); },
      [&] { top->FormShow(); },
      [&] { top->FindFrame(u"a"); },
      [&] { top->FrameByName(u"a"); },
      [&] { F(top)->Activate(); },
      [&] { F(top)->Deactivate(); },
      [&] { F(top)->Refresh(); },
      [&] { F(top)->LoadProperties(crate); },
      [&] { F(top)->SaveProperties(crate); },
      [&] { F(top)->ResetToDefault(); },
      [&] { F(top)->SetReadOnly(true); },
      [&] { F(top)->FocusControl(nullptr, u"a", focused); },
      [&] { F(top)->CanLeave(); },
      [&] { F(top)->Resync(); },
      [&] { F(top)->SetFirstFocus(); },
      [&] { AsIntf<IPmFrame2>(top)->DatasetChangedOn(nullptr, nullptr); },
      [&] { AsIntf<IPmAppContext2>(top)->ConnectToAppContext(nullptr); },
      [&] { AsIntf<IPmContextualObject2>(top)->InitContext(nullptr); },
  };
  int i = 0;
  for (const auto& call : guarded) EXPECT_EQ(Msg(call), u"EFrameController: Was disposed!") << "call " << i++;
}

TEST_F(FrameControllerTest, AddConnectsTheFrameAndNewMakesAChild) {
  top = NewController();
  AsIntf<IPmAppContext2>(top)->ConnectToAppContext(GetGlobalApplicationContext());
  AddFrame(top, u"a");
  // Add makes these three calls in this order. The controller has an app context but no context
  // yet, hence InitContext(nil).
  EXPECT_EQ(log.Take(), u"a.ConnectToAppContext a.InitContext(nil) a.SetFrameController");
  IPtr<IPmFrameController> sub = top->New(u"s");
  IPtr<IPmFrameController> twin = top->New(u"s");  // sub-controller names may repeat
  EXPECT_EQ(F(sub)->GetName(), u"s");
  // A new sub-controller takes over its parent's app context at once, without a separate connect.
  EXPECT_EQ(AsIntf<IPmAppContext>(sub)->GetAppContext(), GetGlobalApplicationContext());
  AddFrame(sub, u"a");  // names are per controller
  EXPECT_EQ(log.Take(), u"a.ConnectToAppContext a.InitContext(nil) a.SetFrameController");
  IPtr<TRecFrame> stray(New<TRecFrame>(log, u"stray"));
  top->Remove(static_cast<IPmFrame*>(stray.get()));  // not held: nothing happens
  // Only this twin goes, although sub has the same name: removal is by object, not by name.
  top->Remove(twin.get());
  F(top)->Refresh();
  // One entry from top's a and one from sub's a.
  EXPECT_EQ(log.Take(), u"a.Refresh a.Refresh");
  // No longer part of top, so TearDown would not reach it.
  AsIntf<IPmDisposable>(twin)->Dispose();
}

TEST_F(FrameControllerTest, AddByNameCreatesAFrameObjectWithItsSetUp) {
  top = NewController();
  IPtr<TFakeDock> dock(New<TFakeDock>(u"P", true));
  // Any interface can be passed as frame context. A second dock is used because its path "ctx"
  // makes it recognizable below.
  IPtr<IInterface> context(static_cast<IPmWinControl*>(New<TFakeDock>(u"ctx", false)));
  TDataSource* source = New<TDataSource>(nullptr);
  IPtr<IPmFrame> frame = top->Add(u"fr", dock.get(), kFormA, {context}, source, kConverter, nullptr);
  IPtr<IPmFrameSetup> setup = AsIntf<IPmFrameSetup>(frame);
  EXPECT_EQ(frame->GetName(), u"fr");
  // The cast yields the address of the interface part, which is what GetDock returns; it can
  // differ from the object's own address.
  EXPECT_EQ(setup->GetDock().get(), static_cast<IPmWinControl*>(dock.get()));
  EXPECT_EQ(setup->GetCLSID(), kFormA);
  EXPECT_EQ(setup->GetDataSource(), source);
  EXPECT_EQ(setup->GetDataConversionCLSID(), kConverter);
  EXPECT_EQ(AsIntf<IPmWinControl>(setup->GetFrameContext())->TabbedParentPath(), u"ctx");
  EXPECT_EQ(AsIntf<IPmFrameControllerKeeper>(frame)->GetFrameController(), top);
  EXPECT_EQ(top->FrameByName(u"fr"), frame);
  // Adding sets a frame up but does not activate it.
  EXPECT_FALSE(frame->GetActivated());
  // A duplicate is made and set up, then refused.
  EXPECT_THROW(top->Add(u"fr", dock.get(), kFormA, {}, nullptr, TGUID{}, nullptr), EFrameController);
  AsIntf<IPmDisposable>(top)->Dispose();
  // Disposal cuts the frame's link back to its controller, although the frame itself lives on
  // through the reference held here.
  EXPECT_FALSE(AsIntf<IPmFrameControllerKeeper>(frame)->GetFrameController() == top);
  // Created without an owner, so the test frees it, and only after the disposal, because the frame
  // was given this pointer.
  FreeObj(source);
}

TEST_F(FrameControllerTest, DisposeEmptiesTheTreeOnceAndASubLeavesItsParent) {
  BuildTree();
  // Disposing a sub-controller also takes it out of its parent: the Refresh below no longer
  // reaches e, and top does not dispose e again.
  AsIntf<IPmDisposable>(sub2)->Dispose();
  EXPECT_EQ(log.Take(), u"e.Dispose");
  F(top)->Refresh();
  EXPECT_EQ(log.Take(), u"a.Refresh b.Refresh c.Refresh d.Refresh");
  AsIntf<IPmDisposable>(top)->Dispose();
  EXPECT_EQ(log.Take(), u"a.Dispose b.Dispose c.Dispose d.Dispose");
  // A repeated Dispose is silent, unlike the other calls on a disposed controller, which throw.
  AsIntf<IPmDisposable>(top)->Dispose();
  EXPECT_EQ(log.Take(), u"");
  // Name and interactive flag can still be read after disposal; the search in sub1a throws, which
  // shows that the nested level was disposed too.
  EXPECT_EQ(F(sub1)->GetName(), u"sub1");
  EXPECT_FALSE(sub1->GetIsInteractive());
  EXPECT_THROW(sub1a->FindFrame(u"d"), EFrameController);
  sub1->Remove(sub1a.get());  // after disposal: nothing
}

TEST_F(FrameControllerTest, AFanOutSkipsWhatWasRemovedAndMissesWhatWasAdded) {
  BuildTree();
  // Held here so that b survives its removal and can be disposed at the end.
  IPtr<IPmFrame> b = top->FrameByName(u"b");
  // Runs inside top's own Refresh, so the collections change while the fan-out is going through
  // them.
  static_cast<TRecFrame*>(top->FrameByName(u"a").get())->onRefresh = [&] {
    top->Remove(b.get());
    top->Remove(sub2.get());
    AddFrame(top, u"late");
  };
  F(top)->Refresh();
  // b and e are missing because they were removed before their turn. late is connected at once but
  // not refreshed, as it was not there when the fan-out began.
  EXPECT_EQ(log.Take(), u"a.Refresh late.ConnectToAppContext(nil) late.InitContext(nil) late.SetFrameController "
                            u"c.Refresh d.Refresh");
  // Both were removed from top, so its disposal in TearDown passes them by and the test has to do
  // it.
  AsIntf<IPmDisposable>(sub2)->Dispose();
  AsIntf<IPmDisposable>(b)->Dispose();
}
