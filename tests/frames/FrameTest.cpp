// The frame object: its three states and the record of deferred calls, the form's creation and
// docking, the class ID, the context container and where the settings are kept.
#include <functional>

#include "FrameFakes.h"
#include "common/TestSupport.h"
#include "frames/uFrameContextContainer.h"

using namespace frametest;

namespace {

// Drives a single frame over the fake factory and checks in the log which calls reach the form at
// once, which wait for the next activation and which are dropped. The fixture gives the frame its
// application context, name, dock and class ID before use, because the first activation creates
// and docks the form from them. Bring then moves it to one of the states, and the tests compare
// what is logged from there on. The settings tests follow the same frame into the crate it loads
// from and saves to, and the last test checks the context container by itself.
enum TFrameState { stNotCreated, stNotVisible, stVisible };

struct FrameObjectTest : ::testing::Test {
  // Also called by hand from the table test, so it has to build everything anew, with nothing left
  // over from an earlier frame.
  void SetUp() override {
    dock = New<TFakeDock>(u"Dlg.Page", true);
    frame = IPtr<IPmFrame>(static_cast<IPmFrame*>(New<TPmFrame>()));
    // Creating the form needs this context, since the class factory is registered on it.
    AsIntf<IPmAppContext2>(frame)->ConnectToAppContext(GetGlobalApplicationContext());
    frame->SetName(u"Fr");
    FrameSetup()->SetDock(dock.get());
    FrameSetup()->SetCLSID(kFormA);
  }
  void TearDown() override {
    // The frame may be null after a test has let it go. One already disposed is disposed again
    // here, which does nothing more.
    if (frame) AsIntf<IPmDisposable>(frame)->Dispose();
  }
  IPtr<IPmFrameSetup> FrameSetup() { return AsIntf<IPmFrameSetup>(frame); }
  // A frame that is not visible has been shown once and deactivated, so its form exists. The log
  // is emptied at the end, which leaves creation and activation out of the test's own
  // expectations.
  void Bring(TFrameState AState) {
    if (AState != stNotCreated) frame->Activate();
    if (AState == stNotVisible) frame->Deactivate();
    log.Take();
  }
  TCallLog log;
  // Declared before frame and therefore destroyed after it, so the factory stays registered as
  // long as the frame lives.
  TFrameFactoryScope factory{log};
  IPtr<TFakeDock> dock;
  IPtr<IPmFrame> frame;
};

String B(bool AValue) { return AValue ? u"true" : u"false"; }

}  // namespace

// Operation by state: what reaches the form at once, what the call returns, and what the next
// activation replays (form set-up calls left out).
TEST_F(FrameObjectTest, EveryOperationInEveryState) {
  // One row: "now" is what the form receives during the call, "result" what the caller gets back,
  // and "replay" what the following activation logs.
  struct TCase {
    TFrameState state;
    const char* op;
    // Takes the fixture rather than the frame, because each row runs on a newly made frame.
    std::function<String(FrameObjectTest&)> call;
    String now, result, replay;
  };
  // The crate is freed before the frame is next activated, so a replayed Load(Width=7;) shows that
  // the frame kept the settings for itself.
  auto load = [](FrameObjectTest& t) {
    TPmParameters* crate = New<TPmParameters>();
    crate->NewFromDataType(dtList, u"Frames")->AsList()->NewFromDataType(dtList, u"Dlg.Page.Fr")->AsList()
        ->NewFromDataType(dtString, u"Width")->SetAsString(u"7");
    t.frame->LoadProperties(crate);
    FreeObj(crate);
    return String();
  };
  // The result is the crate's text: without a form the node is made but stays empty, with one it
  // holds "Width".
  auto save = [](FrameObjectTest& t) {
    TPmParameters* crate = New<TPmParameters>();
    t.frame->SaveProperties(crate);
    String text = TPmParameter::TextOf(crate);
    FreeObj(crate);
    return text;
  };
  // Gives two answers, whether the frame is still active and whether the field was found;
  // "true,false" means active but not found.
  auto focus = [](FrameObjectTest& t) {
    bool focused = false;
    t.frame->FocusControl(nullptr, u"X", focused);
    return B(t.frame->GetActivated()) + u"," + B(focused);
  };
  const String created = u"Create(A) SetName(Fr) ActivateDataSource";
  // An activation of an existing form with nothing waiting to be replayed.
  const String bare = u"ActivateDataSource Activate";
  // Take Refresh as an example. Before creation it adds nothing, since a new form is refreshed
  // anyway; while not visible it waits and appears between ActivateDataSource and Activate; when
  // visible it goes straight to the form and the next activation is bare. The read-only value of a
  // hidden frame is covered by its SetReadOnly row, where the waiting value is returned without
  // asking the form.
  const TCase cases[] = {
      {stNotCreated, "Deactivate", [](auto& t) { return t.frame->Deactivate(), B(t.frame->GetActivated()); }, u"", u"false", created + u" Refresh Activate"},
      {stNotVisible, "Deactivate", [](auto& t) { return t.frame->Deactivate(), B(t.frame->GetActivated()); }, u"", u"false", bare},
      {stVisible, "Deactivate", [](auto& t) { return t.frame->Deactivate(), B(t.frame->GetActivated()); }, u"Deactivate", u"false", bare},
      {stNotCreated, "Refresh", [](auto& t) { return t.frame->Refresh(), String(); }, u"", u"", created + u" Refresh Activate"},
      {stNotVisible, "Refresh", [](auto& t) { return t.frame->Refresh(), String(); }, u"", u"", u"ActivateDataSource Refresh Activate"},
      {stVisible, "Refresh", [](auto& t) { return t.frame->Refresh(), String(); }, u"Refresh", u"", bare},
      {stNotCreated, "LoadProperties", load, u"", u"", created + u" Load(Width=7;) Refresh Activate"},
      {stNotVisible, "LoadProperties", load, u"GetName", u"", u"ActivateDataSource Load(Width=7;) Activate"},
      {stVisible, "LoadProperties", load, u"GetName Load(Width=7;)", u"", bare},
      {stNotCreated, "SaveProperties", save, u"", u"Frames=(Dlg.Page.Fr=())", created + u" Refresh Activate"},
      {stNotVisible, "SaveProperties", save, u"GetName Save", u"Frames=(Dlg.Page.Fr=(Width=;))", bare},
      {stVisible, "SaveProperties", save, u"GetName Save", u"Frames=(Dlg.Page.Fr=(Width=;))", bare},
      {stNotCreated, "ResetToDefault", [](auto& t) { return t.frame->ResetToDefault(), String(); }, u"", u"", created + u" Load(nil) Refresh Activate"},
      {stNotVisible, "ResetToDefault", [](auto& t) { return t.frame->ResetToDefault(), String(); }, u"", u"", u"ActivateDataSource Load(nil) Activate"},
      {stVisible, "ResetToDefault", [](auto& t) { return t.frame->ResetToDefault(), String(); }, u"ResetToDefault", u"", bare},
      {stNotCreated, "GetName", [](auto& t) { return t.frame->GetName(); }, u"", u"Fr", created + u" Refresh Activate"},
      {stNotVisible, "GetName", [](auto& t) { return t.frame->GetName(); }, u"GetName", u"Fr", bare},
      {stVisible, "GetName", [](auto& t) { return t.frame->GetName(); }, u"GetName", u"Fr", bare},
      {stNotCreated, "SetName", [](auto& t) { return t.frame->SetName(u"N"), t.frame->GetName(); }, u"", u"N", u"Create(A) SetName(N) ActivateDataSource Refresh Activate"},
      {stNotVisible, "SetName", [](auto& t) { return t.frame->SetName(u"N"), String(); }, u"SetName(N)", u"", bare},
      {stVisible, "SetName", [](auto& t) { return t.frame->SetName(u"N"), String(); }, u"SetName(N)", u"", bare},
      {stNotCreated, "SetReadOnly", [](auto& t) { return t.frame->SetReadOnly(true), B(t.frame->GetReadOnly()); }, u"", u"true", created + u" SetReadOnly(1) Refresh Activate"},
      {stNotVisible, "SetReadOnly", [](auto& t) { return t.frame->SetReadOnly(true), B(t.frame->GetReadOnly()); }, u"", u"true", u"ActivateDataSource SetReadOnly(1) Activate"},
      {stVisible, "SetReadOnly", [](auto& t) { return t.frame->SetReadOnly(true), String(); }, u"SetReadOnly(1)", u"", bare},
      {stNotCreated, "GetReadOnly", [](auto& t) { return B(t.frame->GetReadOnly()); }, u"", u"false", created + u" Refresh Activate"},
      {stVisible, "GetReadOnly", [](auto& t) { return B(t.frame->GetReadOnly()); }, u"GetReadOnly", u"false", bare},
      {stNotCreated, "CanLeave", [](auto& t) { return B(t.frame->CanLeave()); }, u"", u"true", created + u" Refresh Activate"},
      {stNotVisible, "CanLeave", [](auto& t) { return B(t.frame->CanLeave()); }, u"", u"true", bare},
      {stVisible, "CanLeave", [](auto& t) { return B(t.frame->CanLeave()); }, u"CanLeave", u"false", bare},
      {stNotCreated, "Resync", [](auto& t) { return t.frame->Resync(), String(); }, u"", u"", created + u" Refresh Activate"},
      {stNotVisible, "Resync", [](auto& t) { return t.frame->Resync(), String(); }, u"", u"", u"ActivateDataSource Resync Activate"},
      {stVisible, "Resync", [](auto& t) { return t.frame->Resync(), String(); }, u"Resync", u"", bare},
      {stNotCreated, "SetFirstFocus", [](auto& t) { return t.frame->SetFirstFocus(), String(); }, u"", u"", created + u" Refresh SetFirstFocus Activate"},
      {stNotVisible, "SetFirstFocus", [](auto& t) { return t.frame->SetFirstFocus(), String(); }, u"", u"", u"ActivateDataSource SetFirstFocus Activate"},
      {stVisible, "SetFirstFocus", [](auto& t) { return t.frame->SetFirstFocus(), String(); }, u"SetFirstFocus", u"", bare},
      // Activate and focus: the focus does not move, so the frame is taken out of view again.
      {stNotCreated, "FocusControl", focus, created + u" Refresh Activate FocusControl(X) Deactivate", u"false,false", bare},
      {stNotVisible, "FocusControl", focus, u"ActivateDataSource Activate FocusControl(X) Deactivate", u"false,false", bare},
      {stVisible, "FocusControl", focus, u"FocusControl(X)", u"true,false", bare},
  };
  // Indexed by the enum's value, so the order must follow TFrameState.
  const char* states[] = {"not created", "not visible", "visible"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(states[c.state]) + " " + c.op);
    // The test framework sets up once per test, so each row replaces the frame by hand. The
    // Dispose entry this may log is cleared by Bring.
    TearDown();
    SetUp();
    Bring(c.state);
    // Has to run before the log is read, as the call itself produces the entries compared next.
    EXPECT_EQ(c.call(*this), c.result);
    EXPECT_EQ(log.Take(true), c.now);
    // The replay is measured from a frame out of view. A row that ends visible is deactivated
    // first, and its Deactivate entry is thrown away below.
    if (frame->GetActivated()) frame->Deactivate();
    log.Take();
    frame->Activate();
    EXPECT_EQ(log.Take(true), c.replay);
    EXPECT_TRUE(frame->GetActivated());
  }
}

TEST_F(FrameObjectTest, FirstActivationCreatesDocksAndReplaysInOrder) {
  TPmParameters* crate = New<TPmParameters>();
  frame->SetName(u"Fr2");
  frame->LoadProperties(nullptr);
  // The result is Load() and not Load(nil), which tells this call from the one before it.
  frame->LoadProperties(crate);  // only the last load is replayed
  frame->SetReadOnly(true);
  frame->SetFirstFocus();
  frame->Refresh();  // dropped: the new form is refreshed anyway
  // Freed before the activation: the replay must not depend on the caller's crate.
  FreeObj(crate);
  EXPECT_FALSE(frame->GetActivated());
  frame->Activate();
  // The replay has an order of its own, not that of the calls: SetFirstFocus was asked for before
  // Refresh, yet it comes after it. The form is docked before it gets its data source, and named
  // before its settings are loaded.
  EXPECT_EQ(log.Take(),
            u"Create(A) SetFrameController SetFrameContext ConnectToAppContext InitContext Dock(Dlg.Page) SetDataSource "
            u"AfterDocked SetName(Fr2) ActivateDataSource Load() SetReadOnly(1) Refresh SetFirstFocus Activate");
  frame->Activate();  // no second form, nothing replayed twice
  EXPECT_EQ(log.Take(), u"ActivateDataSource Activate");
}

TEST_F(FrameObjectTest, ARefreshAfterAResyncReplacesItButNotTheOtherWayRound) {
  Bring(stNotVisible);
  frame->Refresh();
  frame->Resync();
  frame->Activate();
  // A later Resync does not cancel the waiting Refresh; both are sent, Refresh first.
  EXPECT_EQ(log.Take(), u"ActivateDataSource Refresh Resync Activate");
  frame->Deactivate();
  frame->Resync();
  frame->Refresh();
  // Drops the Deactivate entry, so that only the replay is compared.
  log.Take();
  frame->Activate();
  // In this order the Refresh takes the place of the waiting Resync.
  EXPECT_EQ(log.Take(), u"ActivateDataSource Refresh Activate");
}

TEST_F(FrameObjectTest, ReadOnlyReportedAfterDeactivationIsWhatTheFormWasLastGiven) {
  frame->SetReadOnly(true);
  Bring(stVisible);
  frame->SetReadOnly(false);
  frame->Deactivate();
  // The first value, true, was replayed on activation and then replaced by false while visible;
  // the frame must remember the second.
  EXPECT_FALSE(frame->GetReadOnly());
  log.Take();
  frame->Activate();  // the value the form already has is not sent again
  EXPECT_EQ(log.Take(), u"ActivateDataSource Activate");
}

TEST_F(FrameObjectTest, FocusControlFindingTheFieldOrRaising) {
  bool focused = true;
  frame->FocusControl(nullptr, u"F", focused);  // already focused: no form is made
  EXPECT_EQ(log.Take(), u"");
  focused = false;
  // No form exists yet, so this call creates and activates one before it can ask for the field.
  frame->FocusControl(nullptr, u"F", focused);
  EXPECT_TRUE(focused);
  // The headless screen's active control does not move, so the frame leaves view again.
  EXPECT_FALSE(frame->GetActivated());
  log.Take();
  focused = false;
  EXPECT_THROW(frame->FocusControl(nullptr, u"boom", focused), Exception);
  // The error reaches the caller, but the frame first goes out of view again, as it does when the
  // focus does not move.
  EXPECT_EQ(log.Take(), u"ActivateDataSource Activate FocusControl(boom) Deactivate");
  EXPECT_FALSE(frame->GetActivated());
}

TEST_F(FrameObjectTest, ClassIdNullOrFailingFormLeavesTheFrameToTryAgain) {
  // An empty class ID is refused with an error of its own before the factory is asked for a form.
  FrameSetup()->SetCLSID(TGUID{});
  try {
    frame->Activate();
    FAIL();
  } catch (const ENewAndDock& e) {
    EXPECT_EQ(e.Message(), u"Parameter ACLSID must be specified");
  }
  EXPECT_FALSE(frame->GetActivated());
  FrameSetup()->SetCLSID(kFormA);
  factory->failNextDock = true;
  EXPECT_THROW(frame->Activate(), Exception);
  // A form that fails to dock is disposed at once and not kept, so the next activation starts with
  // a new one.
  EXPECT_EQ(log.Take(true), u"Create(A) Dispose(A)");
  frame->Activate();
  EXPECT_EQ(log.Take(true), u"Create(A) SetName(Fr) ActivateDataSource Refresh Activate");
  // A class the factory does not know, or whose object is no frame form.
  frame = nullptr;
  // The first ID yields null and the second an object of another kind; both end in the same cast
  // error.
  for (const TGUID& id : {kNoObject, kConverter}) {
    frame = IPtr<IPmFrame>(static_cast<IPmFrame*>(New<TPmFrame>()));
    AsIntf<IPmAppContext2>(frame)->ConnectToAppContext(GetGlobalApplicationContext());
    FrameSetup()->SetCLSID(id);
    EXPECT_THROW(frame->Activate(), EIntfCastError);
  }
}

// A frame let go without Dispose disposes its form as it goes: a form whose Dispose fails
// passes the error to whoever lets the frame go, or has it reported while another error passes.
// (The release notes each error passing it with the class's name as well.)
TEST_F(FrameObjectTest, LettingGoOfAFrameWhoseFormsDisposeFailsFollowsTheCleanupRule) {
  const int destroyed = TFakeFrameForm::Destroyed();
  for (bool workFails : {false, true}) {
    SCOPED_TRACE(workFails);
    // Made anew for each pass, so the last line checked below belongs to this pass.
    DebugOutputCapture debug;
    auto letGo = [&] {
      IPtr<IPmFrame> other(static_cast<IPmFrame*>(New<TPmFrame>()));
      AsIntf<IPmAppContext2>(other)->ConnectToAppContext(GetGlobalApplicationContext());
      AsIntf<IPmFrameSetup>(other)->SetDock(dock.get());
      AsIntf<IPmFrameSetup>(other)->SetCLSID(kFormB);
      // Without an activation there would be no form and so no Dispose to fail.
      other->Activate();
      factory->last->failDispose = true;
      // The frame is released while this exception unwinds the lambda. A second error cannot be
      // passed on at that point, so it is reported instead.
      if (workFails) throw EAbort();
      // Here no other error is under way, so the one from Dispose comes out of this assignment.
      other = nullptr;
    };
    if (workFails) {
      // The first error must arrive unchanged; the clean-up error is looked for in the debug
      // output only.
      EXPECT_THROW(letGo(), EAbort);
      ASSERT_FALSE(debug.Lines().empty());
      EXPECT_NE(debug.Lines().back().find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines().back());
    } else {
      try {
        letGo();
        ADD_FAILURE() << "the dispose's error did not reach the caller";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"clean-up");
      }
    }
  }
  // Both forms are really destroyed, although their Dispose raised.
  EXPECT_EQ(TFakeFrameForm::Destroyed() - destroyed, 2);
  // Each form was disposed once.
  const String calls = log.Take(true);
  int disposes = 0;
  // Each search starts one character after the last match, so every entry is counted once.
  for (size_t at = calls.find(u"Dispose(B)"); at != String::npos; at = calls.find(u"Dispose(B)", at + 1)) ++disposes;
  EXPECT_EQ(disposes, 2) << U8(calls);
}

TEST_F(FrameObjectTest, ChangingTheClassIdDisposesTheFormOnlyForAnotherId) {
  Bring(stVisible);
  // Setting the same ID again is no change: the form stays and the frame remains active.
  FrameSetup()->SetCLSID(kFormA);
  EXPECT_TRUE(frame->GetActivated());
  EXPECT_EQ(log.Take(), u"");
  frame->SetReadOnly(true);
  FrameSetup()->SetCLSID(kFormB);
  // The read-only call reached the visible form at once; the new ID then disposed that form
  // without a Deactivate.
  EXPECT_EQ(log.Take(), u"SetReadOnly(1) Dispose(A)");
  EXPECT_FALSE(frame->GetActivated());
  EXPECT_EQ(FrameSetup()->GetCLSID(), kFormB);
  frame->Activate();
  // There is no SetName or SetReadOnly in this string: what the old form was already given is not
  // replayed to the new one.
  EXPECT_EQ(log.Take(true), u"Create(B) ActivateDataSource Refresh Activate");
}

TEST_F(FrameObjectTest, SettingsNodesAreMadeAndFoundUnderFramesByDockPathAndName) {
  TPmParameters* crate = New<TPmParameters>();
  frame->LoadProperties(crate);  // not created yet: the nodes are made all the same
  EXPECT_EQ(TPmParameter::TextOf(crate), u"Frames=(Dlg.Page.Fr=())");
  // Replays the load made above and empties the log, so the checks that follow start from a
  // visible form.
  Bring(stVisible);
  FreeObj(crate);
  crate = New<TPmParameters>();
  // The key differs from "Dlg.Page.Fr" only in case.
  crate->NewFromDataType(dtList, u"Frames")->AsList()->NewFromDataType(dtList, u"DLG.page.FR")->AsList()
      ->NewFromDataType(dtString, u"Width")->SetAsString(u"9");
  frame->LoadProperties(crate);  // found ignoring case
  EXPECT_EQ(log.Take(), u"GetName Load(Width=9;)");
  frame->SaveProperties(crate);
  // Saving reuses the node it finds and leaves its spelling alone; no second node is added under
  // the dock's own spelling.
  EXPECT_EQ(TPmParameter::TextOf(crate), u"Frames=(DLG.page.FR=(Width=9;))");
  frame->LoadProperties(nullptr);  // the defaults; the crate is not touched
  // GetName and Save come from the call before. The null load adds no GetName, as there is no node
  // to look up.
  EXPECT_EQ(log.Take(), u"GetName Save Load(nil)");
  FreeObj(crate);
}

TEST_F(FrameObjectTest, TheConverterFillsANewNodeOnly) {
  FrameSetup()->SetDataConversionCLSID(kConverter);
  TPmParameters* crate = New<TPmParameters>();
  // Placed at the top of the crate, outside "Frames", where the converter looks for it.
  crate->NewFromDataType(dtString, u"OldWidth")->SetAsString(u"5");
  frame->LoadProperties(crate);
  frame->LoadProperties(crate);
  // The first load makes the node and has it converted; the second finds it there, so there is one
  // Convert for two loads.
  EXPECT_EQ(log.Take(), u"Convert(Dlg.Page.Fr)");
  EXPECT_EQ(TPmParameter::TextOf(crate), u"OldWidth=5;Frames=(Dlg.Page.Fr=(Width=5;))");
  // Loaded but never shown: saving gives back exactly what was loaded.
  TPmParameters* out = New<TPmParameters>();
  // The width of 5 comes from the frame's own record, as no form has been made.
  frame->SaveProperties(out);
  EXPECT_EQ(TPmParameter::TextOf(out), u"Frames=(Dlg.Page.Fr=(Width=5;))");
  FreeObj(out);
  FreeObj(crate);
}

TEST_F(FrameObjectTest, OddCratesAndMissingDockGiveErrorsNotCrashes) {
  TPmParameters* crate = New<TPmParameters>();
  crate->NewFromDataType(dtString, u"Frames")->SetAsString(u"x");  // no list: a list is added beside it
  frame->LoadProperties(crate);
  EXPECT_EQ(TPmParameter::TextOf(crate), u"Frames=x;Frames=(Dlg.Page.Fr=())");
  FreeObj(crate);
  crate = New<TPmParameters>();
  // The right key, but a string where a list is usual.
  crate->NewFromDataType(dtList, u"Frames")->AsList()->NewFromDataType(dtString, u"Dlg.Page.Fr");
  // A member of another type under the key is the crate's to judge; here it is taken as it is.
  EXPECT_NO_THROW(frame->LoadProperties(crate));
  FreeObj(crate);
  // The key starts with the dock's path, so without a dock it cannot be formed.
  FrameSetup()->SetDock(nullptr);
  crate = New<TPmParameters>();
  // Loading and saving must both fail with the same message, so one body runs through pointers to
  // the two methods.
  for (auto op : {&IPmFrame::LoadProperties, &IPmFrame::SaveProperties}) {
    try {
      (frame.get()->*op)(crate);
      ADD_FAILURE();
    } catch (const EFrame& e) {
      EXPECT_EQ(e.Message(), u"Frame \"Fr\" has no dock.");
    }
  }
  FreeObj(crate);
}

TEST_F(FrameObjectTest, SetUpValuesAndDisposal) {
  // The fake dock serves as any context object here; the path "ctx" makes it recognisable when it
  // is asked for through the form.
  IPtr<IInterface> context(static_cast<IInterface*>(static_cast<IPmWinControl*>(New<TFakeDock>(u"ctx", false))));
  FrameSetup()->GetFrameContext()->Add({context});
  Bring(stVisible);
  TFakeFrameForm* form = factory->last;
  ASSERT_TRUE(form->context);
  // The form holds the container, which passes the question on to the item added above.
  EXPECT_EQ(AsIntf<IPmWinControl>(form->context)->TabbedParentPath(), u"ctx");
  EXPECT_EQ(FrameSetup()->GetDock().get(), static_cast<IPmWinControl*>(dock.get()));
  AsIntf<IPmDisposable>(frame)->Dispose();
  EXPECT_EQ(log.Take(), u"Dispose(A)");
  // Disposing twice must be harmless, because TearDown does it once more.
  AsIntf<IPmDisposable>(frame)->Dispose();  // nothing more
  EXPECT_EQ(log.Take(), u"");
  // A disposed frame raises an error and does not create a new form.
  EXPECT_THROW(frame->Activate(), EFrame);
  EXPECT_FALSE(AsIntf<IPmFrameControllerKeeper>(frame)->GetFrameController());
}

namespace {
// Stores the last handler passed to each method instead of attaching it, so the test can see which
// were called and fire the handler itself.
class TRecDatasetEvents : public TImplements<TInterfacedObject, IPmDatasetEvents> {
 public:
  void AddEvent(IPmDataSetNotifyEventHandler* AEvent) override { added = AEvent; }
  void RemoveEvent(IPmDataSetNotifyEventHandler* AEvent) override { removed = AEvent; }
  IPtr<IPmDataSetNotifyEventHandler> added, removed;
};
}  // namespace

TEST_F(FrameObjectTest, DatasetChangedOnTheFramesSourceOnly) {
  TDataSource* mine = New<TDataSource>(nullptr);
  TDataSource* other = New<TDataSource>(nullptr);
  FrameSetup()->SetDataSource(mine);
  IPtr<TRecDatasetEvents> events(New<TRecDatasetEvents>());
  // Neither another source nor missing events may touch the handler; the check after these two
  // calls covers both.
  AsIntf<IPmFrame2>(frame)->DatasetChangedOn(other, events.get());
  AsIntf<IPmFrame2>(frame)->DatasetChangedOn(mine, nullptr);
  EXPECT_FALSE(events->removed);
  AsIntf<IPmFrame2>(frame)->DatasetChangedOn(mine, events.get());  // no data set behind it
  // The handler is detached first, and attached again only where there is a data set.
  ASSERT_TRUE(events->removed);
  EXPECT_FALSE(events->added);
  // The handler refreshes through the state: dropped before the form exists, sent once shown.
  events->removed->Invoke(nullptr);
  Bring(stVisible);
  // Now the form is visible, so the same handler reaches it as a Refresh.
  events->removed->Invoke(nullptr);
  EXPECT_EQ(log.Take(), u"Refresh");
  AsIntf<IPmDisposable>(frame)->Dispose();
  events->removed->Invoke(nullptr);  // a data set may outlive the frame
  // The handler is still held and can be called, but the disposed frame does nothing with it.
  EXPECT_EQ(log.Take(), u"Dispose(A)");
  FreeObj(other);
  // The sources are plain pointers freed by the test, after the frame that refers to one of them
  // has been disposed.
  FreeObj(mine);
}

TEST(FrameContextContainerTest, AnswersThroughItsItemsInAddOrder) {
  IPtr<IPmFrameContextContainer> box(static_cast<IPmFrameContextContainer*>(New<TPmFrameContextContainer>()));
  IPtr<TFakeDock> first(New<TFakeDock>(u"first", false)), second(New<TFakeDock>(u"second", false));
  // An empty container offers no interfaces of items, so this one is refused.
  EXPECT_FALSE(Supports(box, IPmWinControl::IID));
  // The null entry must be passed over without stopping the search.
  box->Add({nullptr, IPtr<IInterface>(static_cast<IPmWinControl*>(first.get()))});
  box->Add({IPtr<IInterface>(static_cast<IPmWinControl*>(second.get()))});
  // Both docks offer this interface; the one added first answers.
  EXPECT_EQ(AsIntf<IPmWinControl>(box)->TabbedParentPath(), u"first");
  // The container answers for its own interface without any item offering it.
  EXPECT_TRUE(Supports(box, IPmFrameContextContainer::IID));
  EXPECT_FALSE(Supports(box, IPmFrame::IID));
}
