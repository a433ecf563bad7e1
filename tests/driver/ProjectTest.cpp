// The project frame: the extension base, the registry of extensions and the module's
// project with its attach and detach notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appservices/iProject.h"
#include "appservices/uAppContext.h"
#include "appservices/uPmLog.h"
#include "appservices/uProjectExtension.h"
#include "common/TestSupport.h"
#include "driver/iDLLApplication.h"
#include "driver/iToolApp.h"
#include "driver/uDLLHooks.h"
#include "driver/uDLLProject.h"
#include "driver/uGUIProject.h"
#include "driver/uMessageBoxWhenErrorProject.h"
#include "appservices/uInteractiveACe.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/iPmImageListACe.h"
#include "controls/iPmWinTaskBarACe.h"
#include "controls/uPmWaitWin.h"
#include "frames/iGUIServicesACe.h"
#include "runtime/iZOZStyle.h"
#include "driver/uHbdSAProject.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uThreadPoolConfigACe.h"
#include "sys/system/SyncObjs.h"
#include "threadpool/iThreadPoolACe.h"
#include "threadpool/System.Threading.h"
#include <unistd.h>
#include "driver/uProjectExtensions.h"
#include "sys/system/LocaleText.h"

namespace {

// Journal shared by the recording extensions: their hooks append "Name.Hook", or the incoming flag
// for the disconnect hook, so one comparison checks both which hooks ran and in what order. It
// outlives a test, so the fixtures clear it in SetUp; entries left from an earlier test would
// break the exact comparisons.
std::vector<std::string> gEvents;

// Each hook writes its entry before doing anything else, so a hook that then throws still shows up
// in the journal.
class TRecordingExtension : public TPmProjectExtension {
  PM_CLASS(TRecordingExtension, TPmProjectExtension)
 public:
  std::string Name = "X";
  // Makes DoRunPreparation throw after its entry is written, which is how the tests tell "called
  // and failed" from "not reached".
  bool FailInRunPreparation = false;
  // Counts the DoDispose runs of this one object. It may be read only while someone still holds a
  // reference to the object.
  int Disposed = 0;

 protected:
  void DoDispose() override {
    ++Disposed;
    gEvents.push_back(Name + ".Dispose");
  }
  void DoRegisterAplicationContextExtensions(IPmProject*, IPmApplicationContext*) override {
    gEvents.push_back(Name + ".Register");
  }
  void DoInitializeAplicationContextExtensions(IPmProject*, IPmApplicationContext*) override {
    gEvents.push_back(Name + ".Initialize");
  }
  void DoRunPreparation(IPmProject*) override {
    gEvents.push_back(Name + ".RunPreparation");
    if (FailInRunPreparation) throw EConvertError(u"bad preparation");
  }
  // Records the flag as it came in, then flips it. The flip shows that the extensions are handed
  // the same variable one after another: starting from false, A records false, B true and C false,
  // and the caller ends with true.
  void DoDisconnectedFromServer(IPmProject*, bool& aDisconnected) override {
    gEvents.push_back(Name + (aDisconnected ? ".true" : ".false"));
    aDisconnected = !aDisconnected;
  }
};
PM_CLASS_IMPL(TRecordingExtension)

// A project for the events' arguments: it records the log lines.
class TFakeProject : public TImplements<TInterfacedObject, IPmProject> {
 public:
  // One entry per line in the form "level:text"; a line with an empty text is just the level and a
  // colon.
  std::vector<std::string> Lines;
  void SetErrorExitCode() override {}
  void Log(TPmFineLogLevel aLevel, const String& aText) override {
    Lines.push_back(std::to_string(aLevel) + ":" + U8(aText));
  }
  // Formats first and then goes through Log, so plain and formatted lines end up in Lines in the
  // same form.
  void LogFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) override {
    Log(aLevel, Format(aText, aParams));
  }
  String ApplicationTitle() override { return u"T"; }
  Integer GetExitCode() override { return 0; }
  IPtr<IPmApplication> GetApplication() override { return nullptr; }
};

// Two views of one extension: Intf holds a counted reference, Obj is a bare pointer for setting
// and reading the test fields. Obj is valid only as long as Intf or another holder, such as the
// registry, keeps the object alive.
struct TExt {
  IPtr<IPmProjectExtension> Intf;
  TRecordingExtension* Obj;
};
TExt MakeExt(const std::string& name) {
  TRecordingExtension* e = New<TRecordingExtension>();
  e->Name = name;
  return {AsIntf<IPmProjectExtension>(static_cast<TObject*>(e)), e};
}

IPtr<IPmApplicationContext> NewContext() {
  return AsIntf<IPmApplicationContext>(static_cast<TObject*>(New<TPmApplicationContext>(nullptr)));
}

// Runs f and turns a thrown Exception into "ClassName: message", so a single string comparison
// checks both the type and the text. A normal return gives "no exception". Only Exception and its
// descendants are caught; anything else goes on to the test framework.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return U8(e.ClassName()) + ": " + U8(e.Message());
  }
  return "no exception";
}

// Gives each test a new project, registry and context. The registry is left unconnected, because
// one test needs that state; the others call Connect before they register anything.
class ProjectExtensions : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    fProject = AsIntf<IPmProject>(static_cast<TObject*>(New<TFakeProject>()));
    fRegistry = AsIntf<IPmProjectExtensions>(static_cast<TObject*>(New<TPmProjectExtensions>()));
    fContext = NewContext();
  }
  void Connect() { AsIntf<IPmAppContext2>(fRegistry)->ConnectToAppContext(fContext); }
  IPtr<IPmProjectExtensionsInternals> Internals() { return AsIntf<IPmProjectExtensionsInternals>(fRegistry); }
  // The downcast holds because SetUp puts a TFakeProject into fProject; a test that stored another
  // project there could not use it.
  TFakeProject* Project() { return static_cast<TFakeProject*>(fProject.get()); }

  IPtr<IPmProject> fProject;
  IPtr<IPmProjectExtensions> fRegistry;
  IPtr<IPmApplicationContext> fContext;
};

// The same extension is first refused and later accepted. The single RunPreparation entry at the
// end shows that the refused attempt left nothing behind in the registry.
TEST_F(ProjectExtensions, RegistrationNeedsAnExtensionAndAConnectedRegistry) {
  TExt a = MakeExt("A");
  EXPECT_EQ(MessageOf([&] { Internals()->RegisterExtension(a.Intf); }),
            "EProjectException: Aplikační kontext není k dispozici!");
  Connect();
  EXPECT_EQ(MessageOf([&] { Internals()->RegisterExtension(nullptr); }),
            "ECannotRegisterNil: Cannot register nil extension!");
  Internals()->RegisterExtension(a.Intf);
  // Registration also connects the extension to the context that the registry itself was connected
  // to.
  EXPECT_EQ(AsIntf<IPmAppContext>(a.Intf)->GetAppContext().get(), fContext.get());
  fRegistry->RunPreparation(fProject.get());
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.RunPreparation"}));
}

TEST_F(ProjectExtensions, EventsGoInOrderAndAFailureStopsTheRest) {
  Connect();
  TExt a = MakeExt("A"), b = MakeExt("B"), c = MakeExt("C");
  Internals()->RegisterExtensions({a.Intf, b.Intf, c.Intf});
  // With three extensions flipping the flag, an odd number, the final value must differ from this
  // starting one.
  bool disconnected = false;
  fRegistry->DisconnectedFromServer(fProject.get(), disconnected);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.false", "B.true", "C.false"}));
  EXPECT_TRUE(disconnected);

  gEvents.clear();
  // B throws after recording, so the journal has A and B but no C: the exception ends the round
  // and reaches the caller unchanged.
  b.Obj->FailInRunPreparation = true;
  EXPECT_EQ(MessageOf([&] { fRegistry->RunPreparation(fProject.get()); }), "EConvertError: bad preparation");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.RunPreparation", "B.RunPreparation"}));
}

TEST_F(ProjectExtensions, ArgumentsAreCheckedBeforeAnyHook) {
  Connect();
  TExt a = MakeExt("A");
  // A registered extension is needed here: with an empty registry the journal would stay empty
  // even if the arguments were checked too late.
  Internals()->RegisterExtension(a.Intf);
  EXPECT_EQ(MessageOf([&] { fRegistry->RunPreparation(nullptr); }), "EProjectException: Project cannot be nil!");
  // Each call passes one null and one valid argument, so the message can only come from the null
  // one.
  EXPECT_EQ(MessageOf([&] { fRegistry->InitializeAplicationContextExtensions(nullptr, fContext.get()); }),
            "EProjectException: Project cannot be nil!");
  EXPECT_EQ(MessageOf([&] { fRegistry->RegisterAplicationContextExtensions(fProject.get(), nullptr); }),
            "EProjectExceptionNilTopAppContext: TopAppContext cannot be nil!");
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(ProjectExtensions, StartEventsAreTimedSectionsOfTheProjectsLog) {
  Connect();
  TExt a = MakeExt("A"), b = MakeExt("B");
  Internals()->RegisterExtensions({a.Intf, b.Intf});
  fRegistry->RegisterAplicationContextExtensions(fProject.get(), fContext.get());
  fRegistry->InitializeAplicationContextExtensions(fProject.get(), fContext.get());
  // The leave lines carry no text, so they are compared as the bare level and colon.
  const std::string enter = std::to_string(llEnter) + ":", leave = std::to_string(llLeave) + ":";
  // Registration is one section around all extensions, while initialisation has an outer section
  // with an inner one per extension. That gives 2 lines for the first and 2 + 2 * 2 = 6 for the
  // second with two extensions. The inner sections are named by class, not by the Name field, so
  // those of A and B read the same.
  EXPECT_EQ(Project()->Lines, (std::vector<std::string>{
                                  enter + "RegisterAplicationContextExtensions", leave,
                                  enter + "InitializeAplicationContextExtensions",
                                  enter + "TRecordingExtension.InitializeAplicationContextExtensions", leave,
                                  enter + "TRecordingExtension.InitializeAplicationContextExtensions", leave, leave}));
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.Register", "B.Register", "A.Initialize", "B.Initialize"}));
}

TEST_F(ProjectExtensions, EachExtensionIsDisposedTwiceAndTheRegistryOnce) {
  Connect();
  TExt a = MakeExt("A");
  Internals()->RegisterExtension(a.Intf);
  // From here on a.Obj must not be relied on, since disposing the registry may end the object's
  // life; the test therefore checks the journal and not the Disposed counter.
  a.Intf = nullptr;  // the registry holds the only reference
  AsIntf<IPmDisposable>(fRegistry)->Dispose();
  // One Dispose of the registry runs the hook twice when the registry holds the last reference. In
  // the attach test below, where the test keeps its own reference, the counter stays at 1. A
  // DoDispose must therefore stand being run again.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.Dispose", "A.Dispose"}));
  AsIntf<IPmDisposable>(fRegistry)->Dispose();
  fRegistry->RunPreparation(fProject.get());  // nothing left to call
  EXPECT_EQ(gEvents.size(), 2u);
}

// The module's project, run in this process with a notification variable of the test's own.
std::vector<IPtr<IPmProjectExtension>> gProjectExtensions;
// Reasons passed on to PreviousHandler, in the order of the calls.
std::vector<Integer> gPreviousReasons;

// RunApp gets a class and not an object, so a test cannot hand anything to the instance directly.
// What the project needs from a test comes through gProjectExtensions, which must be filled before
// RunApp.
class TTestDLLProject : public TPmDLLProject {
  PM_CLASS(TTestDLLProject, TPmDLLProject)
 protected:
  // This name appears in brackets behind the upper-case host name while the project is attached.
  String GetName() override { return u"TestDll"; }
  TPmCustomLog* CreateLog() override {
    // The log is opened up right where it is created, because the tests look for lines written
    // during the start itself, such as PROCESS_ATTACH; changing it after RunApp returns would be
    // too late for them.
    TPmCustomLog* log = inherited::CreateLog();
    log->SetEnabled(true);
    log->SetLevel(255);
    log->SetTargets(LogTarget(ltDebugString));
    return log;
  }
  void RegisterExtensions(IPmProjectExtensionsInternals* aInternals) override {
    aInternals->RegisterExtensions(gProjectExtensions);
  }
  IPtr<IPmApplication> CreateApplication() override {
    return AsIntf<IPmApplication>(static_cast<TObject*>(New<TPmDLLApplication>()));
  }
};
PM_CLASS_IMPL(TTestDLLProject)

void PreviousHandler(Integer aReason) { gPreviousReasons.push_back(aReason); }

// Indexes of the lines containing each text, in order; -1 for a missing one.
std::vector<int> Positions(const std::vector<String>& lines, const std::vector<std::string>& texts) {
  std::vector<int> r;
  for (const std::string& t : texts) {
    int found = -1;
    // The first line that contains the text wins, and a text may be part of a longer one.
    // "InitializeAplicationContextExtensions" also occurs in the lines prefixed with the class
    // name, but the outer section is logged earlier, so its index is the one returned.
    for (size_t i = 0; i < lines.size(); ++i)
      if (U8(lines[i]).find(t) != std::string::npos) {
        found = static_cast<int>(i);
        break;
      }
    r.push_back(found);
  }
  return r;
}

class DLLProject : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    gPreviousReasons.clear();
    gProjectExtensions.clear();
  }
  // Drops the list's references so that the extensions are not kept alive by a global after their
  // test.
  void TearDown() override { gProjectExtensions.clear(); }
};

TEST_F(DLLProject, AttachStartsTheExtensionsAndDetachDisposesThem) {
  TExt a = MakeExt("A"), b = MakeExt("B");
  gProjectExtensions = {a.Intf, b.Intf};
  // RunApp takes this variable and puts its own handler into it. The old handler stays in the
  // chain: it receives DLL_PROCESS_ATTACH during RunApp and then the reasons the test sends
  // through proc.
  TDLLProc proc = PreviousHandler;
  // Must exist before RunApp, or the attach lines would not be captured.
  DebugOutputCapture out;
  TPmDLLProject::RunApp(TTestDLLProject::StaticClass(), proc);
  ASSERT_TRUE(TPmDLLProject::AttachedProject());
  const String upper = ProjectExeFileNameUpper();
  EXPECT_EQ(upper, AnsiUpperCase(ProjectExeFileName()) + u" (TestDll)");
  EXPECT_EQ(ProjectExeFileName().find(u"TestDll"), String::npos);
  // The phases are not interleaved: all extensions are registered before the first is initialised,
  // and all are initialised before the first RunPreparation.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.Register", "B.Register", "A.Initialize", "B.Initialize",
                                                "A.RunPreparation", "B.RunPreparation"}));
  std::vector<int> at = Positions(out.Lines(), {"PROCESS_ATTACH", "ProcessAttach", "RegisterAplicationContextExtensions",
                                                "InitializeAplicationContextExtensions",
                                                "TRecordingExtension.InitializeAplicationContextExtensions"});
  // A missing text gives -1, which could still pass the order check below if it were the first
  // one, so presence is checked separately.
  for (size_t i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 0) << i;
  for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]) << i;
  EXPECT_EQ(a.Obj->GetAppContext().get(),
            AsIntf<IPmAppContext>(TPmDLLProject::AttachedProject())->GetAppContext().get());

  // A thread reason reaches the previous handler but leaves the project attached.
  proc(DLL_THREAD_ATTACH);
  EXPECT_TRUE(TPmDLLProject::AttachedProject());
  // Keeps the project object reachable after the detach, so that its behaviour once disposed can
  // be checked below.
  IPtr<IPmProject> project = AsIntf<IPmProject>(TPmDLLProject::AttachedProject());
  // Removes the global list's references; a and b still hold theirs, which is why a.Obj can be
  // read after the detach.
  gProjectExtensions.clear();
  proc(DLL_PROCESS_DETACH);
  EXPECT_FALSE(TPmDLLProject::AttachedProject());
  EXPECT_EQ(a.Obj->Disposed, 1);
  EXPECT_GE(Positions(out.Lines(), {"PROCESS_DETACH"})[0], 0);
  EXPECT_EQ(gPreviousReasons, (std::vector<Integer>{DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_PROCESS_DETACH}));

  // The disposed project has no log and no context any more.
  EXPECT_EQ(MessageOf([&] { project->Log(llText, u"late line"); }),
            "ELogInstanceIsNil: Logování není dostupné! Text zprávy:\r\nlate line");
  EXPECT_EQ(MessageOf([&] { AsIntf<IPmAppContext>(project)->GetAppContext(); }),
            "EAppContextIsNil: Aplikační kontext není dostupný!");
  // Wrapping the calls in std::function lets one loop demand the same exception from all three.
  for (auto f : {std::function<void()>([&] { project->ApplicationTitle(); }),
                 std::function<void()>([&] { project->GetExitCode(); }),
                 std::function<void()>([&] { project->SetErrorExitCode(); })})
    EXPECT_EQ(MessageOf(f), "ENotImplemented: Method not implmented!");
}

// B fails in RunPreparation, so C is never prepared, yet C is disposed like A: clean-up covers
// every registered extension and not just those that got through the start.
TEST_F(DLLProject, AFailedStartIsLoggedAndDisposedAndLeavesNoProject) {
  TExt a = MakeExt("A"), b = MakeExt("B"), c = MakeExt("C");
  b.Obj->FailInRunPreparation = true;
  gProjectExtensions = {a.Intf, b.Intf, c.Intf};
  // There is no previous handler this time. The detach call at the end can work only because
  // RunApp fills in proc even though it throws.
  TDLLProc proc = nullptr;
  DebugOutputCapture out;
  EXPECT_EQ(MessageOf([&] { TPmDLLProject::RunApp(TTestDLLProject::StaticClass(), proc); }),
            "EConvertError: bad preparation");
  EXPECT_FALSE(TPmDLLProject::AttachedProject());
  EXPECT_EQ(a.Obj->Disposed, 1);
  EXPECT_EQ(c.Obj->Disposed, 1);
  std::vector<int> at = Positions(out.Lines(), {"Nastala chyba (EConvertError)", "bad preparation"});
  // Stops the test here if the error line is missing, as the following checks build on its
  // position. The next check allows equality because the class name and the message may stand in
  // the same log line.
  ASSERT_GE(at[0], 0);
  EXPECT_GE(at[1], at[0]);
  // The timed section is closed after the error line.
  bool closed = false;
  // The search starts at the error message, since sections closed earlier in the start have their
  // own "<--" lines and would satisfy it wrongly.
  for (size_t i = static_cast<size_t>(at[1]); i < out.Lines().size(); ++i)
    closed = closed || U8(out.Lines()[i]).find("<--") != std::string::npos;
  EXPECT_TRUE(closed);
  proc(DLL_PROCESS_DETACH);  // nothing attached: no line, nothing disposed
  EXPECT_EQ(Positions(out.Lines(), {"PROCESS_DETACH"})[0], -1);
}

// Initialize and Run must return quietly, as an exception from either would fail the test; the two
// other calls must be refused with an exception.
TEST(DLLApplication, OnlyInitializeAndRunDoAnything) {
  IPtr<IPmApplication> app = AsIntf<IPmApplication>(static_cast<TObject*>(New<TPmDLLApplication>()));
  app->Initialize();
  app->Run();
  EXPECT_EQ(MessageOf([&] { app->GetTitle(); }), "ENotImplmented: Method not implemented in DLLApplication");
  EXPECT_EQ(MessageOf([&] { app->ProcessMessages(); }), "ENotImplmented: Method not implemented in DLLApplication");
}

// Both entries have a null handle, so there is no library to release and only the list is emptied.
// The list belongs to the process, so the count of 2 also requires that nothing was added to it
// before. The second round shows that freeing an empty list is accepted.
TEST(DLLHooks, FreeingEmptiesTheListAndFreesOnlyLoadedLibraries) {
  CFxDllHooks::Add(u"none", nullptr);
  CFxDllHooks::Add(u"none either", nullptr);
  EXPECT_EQ(CFxDllHooks::Count(), 2u);
  CFxDllHooks::FreeHookLibraries();
  EXPECT_EQ(CFxDllHooks::Count(), 0u);
  CFxDllHooks::FreeHookLibraries();
  EXPECT_EQ(CFxDllHooks::Count(), 0u);
}

TEST(ProjectNames, TheHostsNameIsKeptAsItIsAndUpperCased) {
  String name = ProjectExeFileName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find(u'/'), String::npos);
  // Only the leading part is compared, because the upper-case name can be followed by a project
  // name in brackets, as the attach test shows.
  EXPECT_EQ(ProjectExeFileNameUpper().substr(0, name.size()), AnsiUpperCase(name));
}

// The GUI extension hands out thread pools through the top context and stops them.
TEST(GUIProject, RegistersThePoolServiceAndShutsItDownEvenTwice) {
  IPtr<IPmApplicationContext> top = NewContext();
  // Two contexts are used so that the test can tell them apart: the extension is connected to the
  // child, but the pool service must be found in the top one.
  IPtr<IPmApplicationContext> project = AsIntf<IPmApplicationContextInternals>(top)->CreateChildContext();
  AsIntf<IPmApplicationContextInternals>(top)->RegisterExtension(
      IPmThreadPoolConfigACe::IID,
      AsIntf<IPmApplicationContextExtension>(static_cast<TObject*>(New<TPmThreadPoolConfigACe>())).get());
  IPtr<IPmProject> owner = AsIntf<IPmProject>(static_cast<TObject*>(New<TFakeProject>()));
  IPtr<IPmProjectExtension> gui = AsIntf<IPmProjectExtension>(static_cast<TObject*>(New<TPmCustomGUIProject>()));
  AsIntf<IPmAppContext2>(gui)->ConnectToAppContext(project);
  gui->RegisterAplicationContextExtensions(owner.get(), top.get());

  IPtr<IPmThreadPoolACe> pools;
  ASSERT_TRUE(QueryExtension<IPmThreadPoolACe>(top.get(), pools));
  TThreadPool* pool = pools->GetThreadPool(u"owner", ptMain);
  ASSERT_NE(pool, nullptr);
  TEvent ran(true, false);
  pool->QueueWorkItem([&] { ran.SetEvent(); });
  // Waiting for the work item shows that the pool really runs what is queued, not only that a pool
  // object is returned. The item refers to the local event, so it has to finish before the test
  // leaves.
  EXPECT_EQ(ran.WaitFor(30000), wrSignaled);

  AsIntf<IPmDisposable>(gui)->Dispose();
  // The service object itself stays usable through the reference held here; after the shutdown it
  // answers with a null pool instead of throwing.
  EXPECT_EQ(pools->GetThreadPool(u"owner", ptMain), nullptr);
  AsIntf<IPmDisposable>(gui)->Dispose();
  // The child context is disposed before the one it was created from.
  AsIntf<IPmDisposable>(project)->Dispose();
  AsIntf<IPmDisposable>(top)->Dispose();
}

TEST(GUIProject, TheGridTableMustListItsKindsInOrder) {
  // The values must match the order of the rows: 0, 1, 2 is accepted, while 0, 2, 1 fails at the
  // second row. An empty table is accepted too, even with a null pointer.
  const TClassesGridRow good[] = {{0}, {1}, {2}};
  const TClassesGridRow bad[] = {{0}, {2}, {1}};
  EXPECT_NO_THROW(CheckClassesGridOrder(good, 3));
  EXPECT_NO_THROW(CheckClassesGridOrder(nullptr, 0));
  try {
    CheckClassesGridOrder(bad, 3);
    // Reached only when the check lets the wrong order through; without it such a result would
    // pass unnoticed.
    ADD_FAILURE() << "no assertion failure";
  } catch (const EAssertionFailed& e) {
    // Position 0 means that the message begins with this text; whatever follows it is left open.
    EXPECT_EQ(e.Message().find(u"Invalid order in aClassesGridGuids"), 0u) << U8(e.Message());
  }
}

// The error box shows nothing when the process may not show windows.
TEST(MessageBoxWhenErrorProject, ANonInteractiveProcessShowsNothing) {
  IPtr<IPmApplicationContext> top = NewContext();
  IPtr<IPmInteractiveACe> interactive = AsIntf<IPmInteractiveACe>(static_cast<TObject*>(New<TPmInteractiveACe>()));
  AsIntf<IPmApplicationContextInternals>(top)->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
  GetExtension<IPmInteractiveACe>(top.get())->SetToNonInteractive();  // after its initialisation
  IPtr<IPmProject> owner = AsIntf<IPmProject>(static_cast<TObject*>(New<TFakeProject>()));
  IPtr<IPmProjectExtension> ext =
      AsIntf<IPmProjectExtension>(static_cast<TObject*>(New<TPmMessageBoxWhenErrorProject>()));
  // The extension is connected to the very context whose interactive service was switched off, so
  // that is the setting it can find when its error hooks are called.
  AsIntf<IPmAppContext2>(ext)->ConnectToAppContext(top);
  EXPECT_NO_THROW(ext->OnError(owner.get(), nullptr, u"boom"));
  EXPECT_NO_THROW(ext->OnUnhandledException(owner.get(), nullptr, u"boom"));
  AsIntf<IPmDisposable>(top)->Dispose();
}

// The module's own project, in a child process: its stop disposes the process-wide context.
TEST(HbdSAProject, TheTopContextHandsOutPoolsUntilTheProjectStops) {
  // Earlier tests leave threads behind; a child forked beside them can inherit a held lock
  // and hang, so the child runs the program afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations in the child would not reach the parent, so each failed step leaves with its own
  // exit code and only the last line gives 0. For example, 4 means that the queued work did not
  // run within 30000 ms, 5 that the project or its pool was still there after the detach, and 10
  // that the wait window manager still held the task bar service. The numbers do not follow the
  // order of the steps. A new step needs an unused code to stay recognisable.
  EXPECT_EXIT(
      {
        TDLLProc proc = nullptr;
        TPmDLLProject::RunApp(TPmHbdSAProject::StaticClass(), proc);
        IPtr<IPmApplicationContext> top = GetGlobalApplicationContext();
        IPtr<IPmThreadPoolACe> pools;
        if (!TPmDLLProject::AttachedProject() || !QueryExtension<IPmThreadPoolACe>(top.get(), pools)) _exit(2);
        TThreadPool* pool = pools->GetThreadPool(u"owner", ptExecuting);
        if (!pool) _exit(3);
        TEvent ran(true, false);
        pool->QueueWorkItem([&] { ran.SetEvent(); });
        if (ran.WaitFor(30000) != wrSignaled) _exit(4);
        // The GUI services only in the project's context, the rest in the top one.
        IPtr<IPmApplicationContext> own =
            AsIntf<IPmAppContext>(TPmDLLProject::AttachedProject())->GetAppContext();
        IPtr<IPmImageListACe> images;
        IPtr<IPmWinTaskBarACe> taskbar;
        IPtr<IPmOstrelStyleManagerACe> styles;
        IPtr<IPmGUIServicesACe> services;
        if (!QueryExtension(top.get(), images) || !QueryExtension(top.get(), taskbar) ||
            !QueryExtension(top.get(), styles) || QueryExtension(top.get(), services))
          _exit(6);
        if (!QueryExtension(own.get(), services) || !services->GetDialogServices()) _exit(7);
        if (GetPmStyle().get() != AsIntf<IPmStyle>(own).get()) _exit(8);
        TPmWaitWinManager* waits = GetWaitWinManager();
        if (!waits->fProcessFormsMessages || waits->fWinTaskBarACe.get() != taskbar.get()) _exit(9);
        proc(DLL_PROCESS_DETACH);
        if (TPmDLLProject::AttachedProject() || pools->GetThreadPool(u"owner", ptExecuting)) _exit(5);
        if (GetWaitWinManager()->fWinTaskBarACe) _exit(10);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
