/*
 * Checks how modal dialogs and message boxes are shown: which form they belong to, where they
 * open, what they change meanwhile and what they put back. The dialog fixture registers its own
 * extensions in the global application context and prepares a visible parent and a dialog that is
 * not yet shown. Since showing a dialog blocks until it is answered, a test first queues the
 * answer with the driver, and the checks run inside that answer. Message boxes go to a recording
 * provider instead, and its requests are compared. Calls from a worker need the main thread to
 * keep serving synchronized calls until the worker is done.
 */
#include <thread>

#include "ControlsFixture.h"
#include "appservices/LogRedirect.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/iPmProfiler.h"
#include "common/FakeProfiler.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "appservices/uPellamClientACe.h"
#include "appservices/uPmLogKinds.h"
#include "controls/iNCLDialogs.h"
#include "controls/iZOZMessageBox.h"
#include "controls/uPmWaitWin.h"
#include "runtime/uThreadFinalizers.h"

namespace {
// Veil and Scale are plain members, so a case can switch the cover between two dialogs on the
// object already registered.
class TTestClient : public TPmPellamClientACE {
 public:
  bool GetModalDialogVeil() override { return Veil; }
  bool GetScaleUI() override { return Scale; }
  bool Veil = true, Scale = true;
};

// Writes to the global log, so the entries do not depend on the life of the object or of the
// fixture.
class TLogProfiler : public TTestProfilerBase {
 public:
  void Enter(const String& c, const String& m) override { gLog.push_back(u"enter " + c + u"." + m); }
  void Exit(const String& c, const String& m) override { gLog.push_back(u"exit " + c + u"." + m); }
};

// Each SetUp registers a new extension, but all of them hand out the same static profiler. The one
// cached during the first test therefore keeps working in the later ones.
class TTestProfilerACe : public TTestProfilerACeGetters<TACeImplements<TPmApplicationContextExtension, IPmProfilerACe>> {
 public:
  IPtr<IPmProfiler> GetUserInteractionProfiler() override {
    static IPtr<IPmProfiler> p = New<TLogProfiler>();  // the service caches it for good
    return p;
  }
};

// A dialog with the flags of the message-box form and its own error text.
class TFlagForm : public TImplements<TForm, IPmShowWithoutPopupForm, IPmShowTopMostForm> {
 public:
  using TImplements::TImplements;
  bool GetShowWithoutPopupForm() override { return WithoutPopup; }
  void SetShowWithoutPopupForm(bool v) override { WithoutPopup = v; }
  bool GetShowTopMostForm() override { return TopMost; }
  void SetShowTopMostForm(bool v) override { TopMost = v; }
  // Read by the tests while the dialog runs, to see which flag the parent argument switched on.
  bool WithoutPopup = false, TopMost = false;
};

// A form that names another one, Target, as the parent to use in its place.
class TRedirectForm : public TImplements<TForm, IPmParentFormRedirect> {
 public:
  using TImplements::TImplements;
  TCustomForm* RedirectParentForm(bool) override { return Target; }
  TCustomForm* Target = nullptr;
};

// Counts the covers laid over a form while a dialog is open above it. Only direct children are
// looked at, and zero after closing means that the cover was removed.
Integer CoversOn(TWinControl* parent) {
  Integer n = 0;
  for (Integer i = 0; i < parent->ControlCount(); ++i)
    if (static_cast<TComponent*>(parent->Controls(i))->Name() == u"_blurer") ++n;
  return n;
}

// Sends one log to memory with a bar before each line, so that lines from several logs can be
// compared as a single string.
class MemoryLines : public TLogRedirect {
 public:
  explicit MemoryLines(TPmCustomLog* log) : TLogRedirect(log, ltMemory, u"|%3:s", true, logDebug) {}
};

// The calling thread's lines, window handles as "#".
String TakeLines() {
  // Only the calling thread's lines are returned, so a worker has to call this itself before it
  // ends.
  String s = MonitorList()->Summary(TThread::CurrentThreadId());
  while (!s.empty() && s.back() == MonitorSummaryTerminator) s.pop_back();
  // The next call starts from nothing. Lines of other threads have to survive this: the worker
  // test takes the worker's lines first and the main thread's afterwards.
  MonitorList()->Remove();
  String r;
  for (size_t i = 0; i < s.size(); ++i) {
    r += s[i];
    // Handles differ between runs. Once the text so far ends in "handle: " the digits that follow
    // are skipped, so "handle: 1234, x" becomes "handle: #, x".
    if (r.ends_with(u"handle: ")) {
      while (i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9') ++i;
      r += u'#';
    }
  }
  return r;
}

struct DialogTest : ControlsFixture {
  // The extensions are registered before the forms exist. The parent is shown on the primary
  // monitor, while the dialog is only given its size, 300 by 200, on which the centring checks are
  // based.
  void SetUp() override {
    ControlsFixture::SetUp();
    ctx = GetGlobalApplicationContext();
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    interactive = New<TPmInteractiveACe>();
    internals->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
    client = New<TTestClient>();
    internals->RegisterExtension(IPmPellamClientACe::IID, IPtr<IPmPellamClientACe>(client).get());
    internals->RegisterExtension(IPmProfilerACe::IID, IPtr<IPmProfilerACe>(New<TTestProfilerACe>()).get());
    parent = New<TForm>(nullptr);
    parent->SetName(u"Parent");
    parent->SetBounds(100, 100, 600, 400);
    parent->Show();
    dialog = New<TFlagForm>(nullptr);
    dialog->SetName(u"Dlg");
    dialog->SetBounds(0, 0, 300, 200);
  }
  // The forms are freed while the extensions are still registered. The context is global and
  // outlives the test, so the extensions are taken out for the next test to register its own.
  void TearDown() override {
    FreeObj(dialog);
    FreeObj(parent);
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    for (const TGUID* iid : {&IPmInteractiveACe::IID, &IPmPellamClientACe::IID, &IPmProfilerACe::IID})
      internals->UnregisterExtension(*iid, true);
    ControlsFixture::TearDown();
  }
  // Answers the dialog with mrOk after checking the state while it runs.
  void ExpectDialog(std::function<void(TCustomForm*)> during = {}) {
    // Has to be called before the dialog is shown. The check is captured by value because it runs
    // later, inside ShowModal, when this function has already returned. Setting the modal result
    // is what ends the dialog.
    driver->ExpectModal(u"Dlg", [during](TGuiDriver&, TCustomForm* f) {
      if (during) during(f);
      f->SetModalResult(mrOk);
    });
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmInteractiveACe> interactive;
  TTestClient* client = nullptr;  // held by the context
  TForm* parent = nullptr;
  TFlagForm* dialog = nullptr;
};

TEST_F(DialogTest, ShowsOverAParentWithCoverFrameAndTracesInOrder) {
  MemoryLines group(WindowsInfoTaskGroupLog());
  MemoryLines info(WindowsInfoLog());
  MemoryLines modal(ModalWindowsLog());
  // A style that ShowModal replaces while the dialog runs, so that both the change and the return
  // to it can be seen.
  dialog->SetBorderStyle(bsSizeToolWin);
  StartWaitWin(u"C", u"T", 0);
  ExpectDialog([&](TCustomForm* f) {
    EXPECT_EQ(CoversOn(parent), 1);
    EXPECT_EQ(f->BorderStyle(), bsSizeable);
    EXPECT_EQ(f->PopupParent(), parent);
    EXPECT_EQ(GetWaitWinManager()->State(), wwHidden);  // broken meanwhile
  });
  // The cast selects the overload that takes a control and finds the form from it.
  EXPECT_EQ(NCLDialog::ShowModal(dialog, static_cast<TControl*>(parent)), mrOk);
  EXPECT_EQ(CoversOn(parent), 0);
  EXPECT_EQ(dialog->BorderStyle(), bsSizeToolWin);
  EXPECT_EQ(dialog->BorderIcons(), biSystemMenu);
  // Unlike the border style, the popup mode is not put back: a form that was never shown modally
  // has pmNone.
  EXPECT_EQ(dialog->PopupMode(), pmExplicit);
  EXPECT_EQ(GetWaitWinManager()->State(), wwShown);  // restored
  StopWaitWin(0);
  // Centred on the work area of the parent's monitor (1920x1040).
  EXPECT_EQ(dialog->Position(), poDesigned);
  // This gives 810, and 420 for the top. The height used is that of the work area, 1040, not the
  // full 1080 of the monitor.
  EXPECT_EQ(dialog->Left(), (1920 - 300) / 2);
  EXPECT_EQ(dialog->Top(), (1040 - 200) / 2);
  // One enter and one exit, so the profiler is called once around the whole dialog.
  EXPECT_EQ(gLog, (std::vector<String>{u"enter NCLDialog.PmShowModal", u"exit NCLDialog.PmShowModal"}));
  const String lines = TakeLines();
  // The order is part of the check: the ModalWindows block lies inside the WindowsInfo one, and
  // the two lines with handles are written just before the dialog runs. The dialog's class is
  // logged as TForm although it is a TFlagForm.
  EXPECT_EQ(lines, u"|WindowsInfo |WindowsInfo NCLDialog.PmShowModal()|WindowsInfo -->"
                   u"|ModalWindows PmShowModal|ModalWindows -->|ModalWindows FormClass: TForm"
                   u"|ModalWindows ParentFormClass: TForm|WindowsInfo PopupParent: TForm, handle: #"
                   u"|WindowsInfo ShowModal: TForm, handle: #|ModalWindows <-- (PmShowModal)|WindowsInfo <-- (NCLDialog.PmShowModal)|WindowsInfo ");
}

TEST_F(DialogTest, SentinelsAndVeilDecideFlagsTaskBarAndCover) {
  struct Case {
    const char* name;
    TCustomForm* parentArg;
    bool veil, withoutPopup, topMost, appHiddenDuring;
    Integer covers;
  };
  const HWND app = Application()->Handle();
  // The application window must be visible beforehand, or hiding it during the dialog could not be
  // noticed.
  ShowWindow(app, SW_SHOWNA);
  CFxShowWindows::InitializeApplicationHandle(app);
  // Only a real parent gets a cover, and only with the veil on. The two special values stand for a
  // way of showing and not for a form: one hides the application window meanwhile, the other sets
  // the top-most flag.
  const Case cases[] = {
      {"nil", nullptr, true, false, false, false, 0},
      {"without popup", ParentFormWithoutPopup, true, true, false, true, 0},
      {"top-most", ParentFormTopMost, true, false, true, false, 0},
      {"parent, veil off", parent, false, false, false, false, 0},
      {"parent, veil on", parent, true, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client->Veil = c.veil;
    ExpectDialog([&](TCustomForm* f) {
      // The special values must not end up as the popup parent, so null is expected for them as
      // for nil.
      EXPECT_EQ(f->PopupParent(), IsParentFormSentinel(c.parentArg) ? nullptr : c.parentArg);
      // The dialog is reused from case to case, so a flag set by one call has to be cleared by the
      // next: "top-most" expects WithoutPopup to be false again after the case before it.
      EXPECT_EQ(dialog->WithoutPopup, c.withoutPopup);
      EXPECT_EQ(dialog->TopMost, c.topMost);
      EXPECT_EQ(!IsWindowVisible(app), c.appHiddenDuring);
      EXPECT_EQ(CoversOn(parent), c.covers);
    });
    EXPECT_EQ(NCLDialog::ShowModal(dialog, c.parentArg), mrOk);
    // After "without popup" this shows that the window hidden during the dialog is back, and on
    // the task bar.
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_TRUE(GetWindowLong(app, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(CoversOn(parent), 0);
  }
}

TEST_F(DialogTest, ParentResolutionRedirectsAndRescuesInvisibleParents) {
  auto* other = New<TForm>(nullptr);
  other->Show();
  auto* onOther = New<TWinControl>(other);
  onOther->SetParent(other);
  // An invisible parent whose first control sits on another form.
  auto* hidden = New<TForm>(nullptr);
  // Owned by the invisible form but placed on the visible one. The dialog finds its real parent
  // through this control.
  auto* owned = New<TWinControl>(hidden);
  owned->SetParent(other);
  auto* redirect = New<TRedirectForm>(nullptr);
  redirect->Show();
  redirect->Target = parent;
  // It owns nothing that could lead to another form, so it is used as the parent as it stands,
  // though invisible.
  auto* empty = New<TForm>(nullptr);
  struct Case {
    const char* name;
    TCustomForm* given;
    TCustomForm* expected;
  };
  for (const Case& c : {Case{"invisible with a control elsewhere", hidden, other}, Case{"redirect", redirect, parent},
                        Case{"invisible without components", empty, empty}}) {
    SCOPED_TRACE(c.name);
    ExpectDialog([&](TCustomForm* f) { EXPECT_EQ(f->PopupParent(), c.expected); });
    EXPECT_EQ(NCLDialog::ShowModal(dialog, c.given), mrOk);
  }
  FreeObj(empty);
  FreeObj(redirect);
  FreeObj(hidden);
  FreeObj(other);
}

TEST_F(DialogTest, FailuresLeaveNothingChanged) {
  // Assertions.
  EXPECT_THROW(NCLDialog::ShowModal(nullptr, parent), EAssertionFailed);
  // A dialog cannot be its own parent.
  EXPECT_THROW(NCLDialog::ShowModal(dialog, static_cast<TCustomForm*>(dialog)), EAssertionFailed);
  // The control is owned by the dialog, which frees it, but has no parent and so sits on no form.
  EXPECT_THROW(NCLDialog::GetParentForm(New<TWinControl>(dialog)), EAssertionFailed);
  EXPECT_THROW(TWinControlHelper::BlurDialog(parent, nullptr), EAssertionFailed);
  EXPECT_THROW(CFxDPIScaling::ScaleUI(nullptr), EAssertionFailed);

  // An undriven dialog on headless raises after every restoration.
  dialog->SetBorderStyle(bsSingle);
  // With no driver nobody can answer the dialog, and the headless GUI raises instead of waiting.
  // The cover and the border style must be restored on this way out too.
  driver.reset();
  EXPECT_THROW(NCLDialog::ShowModal(dialog, parent), EInvalidOperation);
  driver = std::make_unique<TGuiDriver>();
  EXPECT_EQ(CoversOn(parent), 0);
  EXPECT_EQ(dialog->BorderStyle(), bsSingle);

  // A process that may not interact: before anything changes.
  FreeObj(dialog);
  dialog = New<TFlagForm>(nullptr);
  // The attempts above have written to the log as well.
  gLog.clear();
  // The extension is created anew by each SetUp, so this does not carry over to other tests.
  interactive->SetToNonInteractive();
  dialog->SetCaption(u"Nastavení");
  try {
    NCLDialog::ShowModal(dialog, parent);
    ADD_FAILURE() << "shown";
  } catch (const ECannotShowWindow& e) {
    EXPECT_EQ(e.Message(), u"Okno Nastavení (TForm) nelze modálně zobrazit");
  }
  EXPECT_EQ(dialog->PopupMode(), pmNone);
  // The profiler sees a matching exit even though the call ended in an exception.
  EXPECT_EQ(gLog, (std::vector<String>{u"enter NCLDialog.PmShowModal", u"exit NCLDialog.PmShowModal"}));
  // A form with its own text.
  class TOwnTextForm : public TImplements<TForm, IPmCannotShowFormErrorMessage> {
   public:
    using TImplements::TImplements;
    String GetErrorMessage() override { return u"Nastavení nelze zobrazit"; }
  };
  auto* own = New<TOwnTextForm>(nullptr);
  try {
    NCLDialog::ShowModal(own, ParentFormWithoutPopup);
    ADD_FAILURE() << "shown";
  } catch (const ECannotShowWindow& e) {
    EXPECT_EQ(e.Message(), u"Nastavení nelze zobrazit");
  }
  FreeObj(own);
}

TEST_F(DialogTest, WorkerCallRunsTheDialogOnTheMainThread) {
  Integer result = 0;
  Cardinal dialogThread = 0;
  std::atomic<bool> done{false};
  ExpectDialog([&](TCustomForm*) { dialogThread = TThread::CurrentThreadId(); });
  MemoryLines group(WindowsInfoTaskGroupLog());
  MemoryLines info(WindowsInfoLog());
  MemoryLines modal(ModalWindowsLog());
  String workerLines;
  // ShowModal on the worker waits until the main thread has run the dialog, so joining at once
  // would never return. The main thread therefore serves synchronized calls until done is set, and
  // joins only then.
  std::thread worker([&] {
    StartWaitWin(u"C", u"T", 0);
    result = NCLDialog::ShowModal(dialog, parent);
    StopWaitWin(0);
    // Taken on the worker, because the lines are kept by thread.
    workerLines = TakeLines();
    // This is a plain std::thread, so the finalizers are called by hand, as the last work before
    // done is set.
    CallThreadFinalizeProcs();
    done = true;
  });
  while (!done) CheckSynchronize(10);
  worker.join();
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialogThread, MainThreadID());
  // Each thread writes its steps, in order.
  EXPECT_EQ(workerLines, u"|WindowsInfo |WindowsInfo NCLDialog.PmShowModal()|WindowsInfo -->"
                         u"|ModalWindows PmShowModal|ModalWindows -->|ModalWindows FormClass: TForm"
                         u"|ModalWindows ParentFormClass: TForm|ModalWindows <-- (PmShowModal)"
                         u"|WindowsInfo <-- (NCLDialog.PmShowModal)|WindowsInfo ");
  EXPECT_EQ(TakeLines(), u"|WindowsInfo PopupParent: TForm, handle: #|WindowsInfo ShowModal: TForm, handle: #");
}

TEST_F(DialogTest, CentresOnTheMonitorNearestToTheParent) {
  // The second monitor starts at 1920, so the parent lies entirely on it.
  parent->SetBounds(2000, 50, 400, 300);
  ExpectDialog();
  NCLDialog::ShowModal(dialog, parent);
  // This is 1920 + 490 = 2410. The top is (1000 - 200) / 2 = 400, taken from a work area 1000 high
  // and not from the 1024 of the monitor.
  EXPECT_EQ(dialog->Left(), 1920 + (1280 - 300) / 2);
  EXPECT_EQ(dialog->Top(), (1000 - 200) / 2);
}

using DpiTest = ControlsFixture;

TEST_F(DpiTest, ScalesSizesByTable) {
  struct Case {
    Integer dpi, fontHeight, byFont100, unbyFont127, value100, unvalue125;
    bool scaleUI;
  };
  // Font scaling follows the ratio of the font heights to 11: at 120 DPI 100 * 14 / 11 gives 127,
  // and 127 * 11 / 14 gives 100. Value scaling follows the DPI over 96: at 144 DPI 100 becomes 150
  // and 125 goes back to 83. Results are rounded to the nearest number. Below 96 the font height
  // stays at -11, so at 72 DPI values shrink to 75 while font-based sizes do not change.
  const Case cases[] = {
      {72, -11, 100, 127, 75, 167, true},    {96, -11, 100, 127, 100, 125, false},
      {97, -12, 109, 116, 101, 124, true},   {120, -14, 127, 100, 125, 100, true},
      {144, -17, 155, 82, 150, 83, true},
  };
  auto ctx = GetGlobalApplicationContext();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // The DPI is given to the backend when it is created, so each case installs a new one.
    SetGuiBackend(std::make_unique<TScreenBackend>(TwoMonitors(), c.dpi));
    EXPECT_EQ(CFxDPIScaling::FontHeightForDPI(c.dpi), c.fontHeight);
    EXPECT_EQ(CFxDPIScaling::DefaultFontHeight(), c.fontHeight);
    EXPECT_EQ(CFxDPIScaling::ScaleByFontHeight(100), c.byFont100);
    EXPECT_EQ(CFxDPIScaling::UnscaleByFontHeight(127), c.unbyFont127);
    EXPECT_EQ(CFxDPIScaling::ScaleValue(100), c.value100);
    EXPECT_EQ(CFxDPIScaling::UnscaleValue(125), c.unvalue125);
    EXPECT_EQ(CFxDPIScaling::ScaleUI(ctx.get()), c.scaleUI);  // no client settings: true off 96
  }
}
}  // namespace

namespace {
struct MessageBoxTest : DialogTest {
  // The recorder is a member of the fixture, so the previous provider has to be put back before
  // the fixture goes away.
  void SetUp() override {
    DialogTest::SetUp();
    previous = SetCommonDialogProvider(&boxes);
  }
  void TearDown() override {
    SetCommonDialogProvider(previous);
    DialogTest::TearDown();
  }
  // Valid only after at least one box was requested.
  const TMessageBoxRequest& Last() { return boxes.Requests.back(); }
  TRecordingDialogProvider boxes;
  ICommonDialogProvider* previous = nullptr;
};

using Z = ZOZMessageBox;
// Expected below the text of error and stop boxes only; the other kinds show their text unchanged.
const String kTip = u"Tip: Víte, že text hlášení je možné zkopírovat do schránky pomocí Ctrl+C?";

TEST_F(MessageBoxTest, KindsSetsDefaultsAndOptionsBecomeFlagsAndTexts) {
  struct Case {
    const char* name;
    Z::TMsgDlgType type;
    Z::TMsgDlgButtons buttons;
    Integer def;
    Z::TMsgDlgParams params;
    String text;
    UINT flags;
    String shown;
  };
  // Defaults 2 to 4 become the matching MB_DEFBUTTON flag, while 0, 1 and 5 add none. The tip is
  // set apart by one blank line: "Chyba" gets two line breaks, but "Stop" already ends in one and
  // gets just one more.
  const Case cases[] = {
      {"error", Z::mdError, Z::mdbOk, 0, 0, u"Chyba", MB_ICONHAND, u"Chyba\r\n\r\n" + kTip},
      {"stop ending in CR LF", Z::mdStop, Z::mdbOkCancel, 2, 0, u"Stop\r\n", MB_ICONHAND | MB_OKCANCEL | MB_DEFBUTTON2,
       u"Stop\r\n\r\n" + kTip},
      {"warning", Z::mdWarning, Z::mdbRetryCancel, 5, 0, u"W", MB_ICONEXCLAMATION | MB_RETRYCANCEL, u"W"},
      {"confirm", Z::mdConfirm, Z::mdbYesNo, 3, Z::Param(Z::mdpHelp), u"Q",
       MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON3 | MB_HELP, u"Q"},
      {"information", Z::mdInformation, Z::mdbYesNoCancel, 4, Z::Param(Z::mdpSystemModal), u"I",
       MB_ICONASTERISK | MB_YESNOCANCEL | MB_DEFBUTTON4 | MB_SYSTEMMODAL, u"I"},
      {"exclamation", Z::mdExclamation, Z::mdbAbortRetryIgnore, 1,
       static_cast<Z::TMsgDlgParams>(Z::Param(Z::mdpHelp) | Z::Param(Z::mdpSystemModal)), u"E",
       MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE | MB_HELP | MB_SYSTEMMODAL, u"E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same answer is used for every button set, even those without a retry button, to show
    // that the result is passed on unchanged.
    boxes.Answers = {IDRETRY};
    EXPECT_EQ(Z::Show(u"Titulek", c.text, c.type, c.buttons, c.def, c.params, false, nullptr), IDRETRY);
    EXPECT_EQ(Last().Flags, c.flags);
    EXPECT_EQ(Last().Text, c.shown);
    EXPECT_EQ(Last().Caption, u"Titulek");
    EXPECT_TRUE(Last().ButtonCaptions.empty());
  }
  // Sound was off in each call above; the next test switches it on.
  EXPECT_EQ(static_cast<TScreenBackend&>(GuiBackend()).Beeps, 0);
}

// The box is an ordinary yes/no/cancel one with new captions, so callers get IDNO for "yes to
// all".
TEST_F(MessageBoxTest, YesYesAllCancelRenamesTheButtonsAsData) {
  for (Integer answer : {IDYES, IDNO, IDCANCEL}) {
    boxes.Answers = {answer};
    EXPECT_EQ(Z::Show(u"C", u"T", Z::mdConfirm, Z::mdbYesYesAllCancel, 0, 0, true, nullptr), answer);
    // The low four bits hold the button set; the icon and default button are masked out.
    EXPECT_EQ(Last().Flags & 0xF, MB_YESNOCANCEL);
    EXPECT_EQ(Last().ButtonCaptions,
              (std::map<Integer, String>{{IDYES, u"&Ano"}, {IDNO, u"Ano &vše"}, {IDCANCEL, u"&Přerušit"}}));
  }
  // One beep for each of the three boxes.
  EXPECT_EQ(static_cast<TScreenBackend&>(GuiBackend()).Beeps, 3);
  // Esc on our box gives the cancel button.
  EXPECT_EQ(MessageBoxCancelButton(MB_YESNOCANCEL), IDCANCEL);
  // A yes/no box has no button that Esc could stand for, so there is no answer to give.
  EXPECT_EQ(MessageBoxCancelButton(MB_YESNO), 0);
}

TEST_F(MessageBoxTest, OwnerAndTopMostFollowTheParent) {
  const HWND app = Application()->Handle();
  ShowWindow(app, SW_SHOWNA);
  CFxShowWindows::InitializeApplicationHandle(app);
  bool appVisibleDuring = true;
  // The visibility is read while the box is open, because the application window is shown again by
  // the time the call returns.
  boxes.OnShow = [&](const TMessageBoxRequest&) { appVisibleDuring = IsWindowVisible(app); };
  struct Case {
    const char* name;
    TCustomForm* parentArg;
    HWND owner;
    bool topMost, appHidden;
  };
  // The special values leave the box without an owner. Nil differs from the dialogs: there it
  // gives no popup parent, here the box is owned by the active form.
  for (const Case& c : {Case{"top-most", ParentFormTopMost, 0, true, false},
                        Case{"without popup", ParentFormWithoutPopup, 0, false, true},
                        Case{"form", parent, parent->Handle(), false, false},
                        Case{"nil: the active form", nullptr, parent->Handle(), false, false}}) {
    SCOPED_TRACE(c.name);
    Z::ShowMessage(u"C", u"T", Z::mdWarning, false, c.parentArg);
    EXPECT_EQ(Last().Owner, c.owner);
    EXPECT_EQ((Last().Flags & MB_TOPMOST) != 0, c.topMost);
    EXPECT_EQ(!appVisibleDuring, c.appHidden);
    EXPECT_TRUE(IsWindowVisible(app));
  }
  Application()->SetTitle(u"Aplikace");
  Z::ShowSimpleMessage(u"Hotovo", nullptr);
  EXPECT_EQ(Last().Caption, u"Aplikace");
  // The mask keeps the button, icon and default button bits and leaves out higher ones such as
  // MB_TOPMOST.
  EXPECT_EQ(Last().Flags & 0xFFF, MB_ICONASTERISK | MB_OK);
  // Only the text is formatted. The caption passes through as it is, so its "%s" needs no
  // argument.
  Z::ShowFmt(u"%s", u"%d souborů", {3}, Z::mdInformation, Z::mdbOk, 0, 0, false, nullptr);
  EXPECT_EQ(Last().Caption, u"%s");
  EXPECT_EQ(Last().Text, u"3 souborů");
}

TEST_F(MessageBoxTest, BreaksWaitWindowsRefusesWithoutInteractionAndHandsOverFromAWorker) {
  StartWaitWin(u"C", u"T", 0);
  // Starts with the opposite of the expected value, so a box that never opened would fail the
  // check.
  TPmWaitWinState during = wwShown;
  boxes.OnShow = [&](const TMessageBoxRequest&) { during = GetWaitWinManager()->State(); };
  Z::ShowMessage(u"C", u"T", Z::mdWarning, false, nullptr);
  EXPECT_EQ(during, wwHidden);
  EXPECT_EQ(GetWaitWinManager()->State(), wwShown);
  StopWaitWin(0);

  Cardinal boxThread = 0;
  boxes.OnShow = [&](const TMessageBoxRequest&) { boxThread = TThread::CurrentThreadId(); };
  boxes.Answers = {IDNO};
  std::atomic<bool> done{false};
  Integer result = 0;
  // As with dialogs, the worker waits for the main thread, which has to serve synchronized calls
  // until done is set.
  std::thread worker([&] {
    result = Z::Show(u"C", u"T", Z::mdConfirm, Z::mdbYesNo, 0, 0, false, nullptr);
    CallThreadFinalizeProcs();
    done = true;
  });
  while (!done) CheckSynchronize(10);
  worker.join();
  EXPECT_EQ(result, IDNO);
  EXPECT_EQ(boxThread, MainThreadID());

  interactive->SetToNonInteractive();
  // The refusal must come before the provider is asked, so the number of requests may not grow.
  // This part stands last because the process stays non-interactive for the rest of the test.
  const size_t before = boxes.Requests.size();
  EXPECT_THROW(Z::ShowMessage(u"C", u"T", Z::mdWarning, false, nullptr), ECannotShowWindow);
  EXPECT_EQ(boxes.Requests.size(), before);
}
}  // namespace

namespace {
TEST_F(DialogTest, ActiveFormHandleTakesTheEventThenTheActiveWindowThenNone) {
  auto* hidden = New<TForm>(nullptr);
  // Asking for the handle creates the window without showing it, which gives a valid handle that
  // must be passed over as invisible.
  const HWND hiddenWnd = hidden->Handle();
  HWND fromEvent = 0;
  Application()->OnGetActiveFormHandle = [&] { return fromEvent; };
  struct Case {
    const char* name;
    HWND event;
    bool parentVisible;
    HWND expected;
  };
  // A visible window from the event is taken first, then the active window. With the parent hidden
  // as well, no handle and no form remain.
  for (const Case& c : {Case{"event", parent->Handle(), true, parent->Handle()},
                        Case{"invisible event window", hiddenWnd, true, parent->Handle()},
                        Case{"active window", 0, true, parent->Handle()}, Case{"nothing visible", 0, false, 0}}) {
    SCOPED_TRACE(c.name);
    fromEvent = c.event;
    parent->SetVisible(c.parentVisible);
    EXPECT_EQ(CFxShowWindows::ActiveFormHandle(), c.expected);
    EXPECT_EQ(CFxShowWindows::ActiveForm(), c.expected ? parent : nullptr);
  }
  // The handler refers to a local variable of this test, while the application object lives on.
  Application()->OnGetActiveFormHandle = nullptr;
  FreeObj(hidden);
}

TEST_F(MessageBoxTest, BoxOpensOnTheMonitorOfTheActiveForm) {
  const HWND app = Application()->Handle();
  parent->SetBounds(2000, 50, 400, 300);
  TRect during;
  boxes.OnShow = [&](const TMessageBoxRequest&) { GetWindowRect(app, &during); };
  CFxShowWindows::MessageBox(u"T", u"C", MB_OK, 0);
  // The application window is moved to the middle of the active form's monitor while the box is
  // open: 1920 + 640 = 2560 across and 512 down, measured on the full 1024. Afterwards it is back
  // on the primary monitor.
  EXPECT_EQ(during.Left, 1920 + 1280 / 2);
  EXPECT_EQ(during.Top, 1024 / 2);
  EXPECT_EQ(Screen()->MonitorFromWindow(app), Screen()->PrimaryMonitor());
}
}  // namespace

namespace {
TEST_F(DialogTest, CreationParametersFollowTheFormsFlags) {
  struct Case {
    const char* name;
    void (*op)(TForm*, TCreateParams&);
    bool withoutPopup, topMost;
    Cardinal exIn, exOut;
    HWND parentOut;
  };
  const HWND desktop = GetDesktopWindow(), owner = parent->Handle();
  // The first two functions act only if the form's flag is set, and otherwise leave the owner and
  // styles alone. The popup one exchanges the tool window style for the task bar one and takes the
  // desktop as parent. The testing one exchanges the task bar style for "no activate" and keeps
  // the owner.
  const Case cases[] = {
      {"without popup, flag off", CFxShowWindows::CreateModalFormParamsWithoutPopupForm, false, false, 0, 0, owner},
      {"without popup, flag on", CFxShowWindows::CreateModalFormParamsWithoutPopupForm, true, false, 0, 0, desktop},
      {"top-most, flag off", CFxShowWindows::CreateModalFormTopMostForm, false, false, 0, 0, owner},
      {"top-most, flag on", CFxShowWindows::CreateModalFormTopMostForm, false, true, 0, WS_EX_TOPMOST, desktop},
      {"popup", CFxShowWindows::CreatePopupFormParams, false, false, WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, desktop},
      {"testing popup", CFxShowWindows::CreateTestingPopupFormParams, false, false, WS_EX_APPWINDOW, WS_EX_NOACTIVATE,
       owner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->WithoutPopup = c.withoutPopup;
    dialog->TopMost = c.topMost;
    // Fresh parameters for each case, as the functions change them in place. No window is created
    // here.
    TCreateParams params;
    params.ExStyle = c.exIn;
    params.WndParent = owner;
    c.op(dialog, params);
    EXPECT_EQ(params.ExStyle, c.exOut);
    EXPECT_EQ(params.WndParent, c.parentOut);
  }
}

TEST_F(DialogTest, TaskBarPresenceAndActiveWindowTests) {
  auto* w = New<TForm>(nullptr);
  const HWND h = w->Handle();
  ShowWindow(h, SW_SHOWNA);
  // Starts as a tool window, so the check below shows that this style is removed and not just
  // added to.
  SetWindowLong(h, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  CFxShowWindows::ShowWindowOnTaskBar(h);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), NativeInt{WS_EX_APPWINDOW});
  EXPECT_TRUE(IsWindowVisible(h));  // not shown or hidden by it
  // Unlike the call before it, this one also hides the window.
  CFxShowWindows::HideAppOnTaskBar(h);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), 0);
  EXPECT_FALSE(IsWindowVisible(h));
  FreeObj(w);

  auto* edit = New<TWinControl>(parent);
  edit->SetParent(parent);
  // The control is on the parent form, which SetUp has shown and which is the active window here.
  EXPECT_TRUE(TWinControlHelper::IsInActiveWindow(edit));
  // Drops the handle so that it can be created again later. The recreating state may last only for
  // the call itself.
  TWinControlHelper::DestroyHandleForRecreate(edit);
  EXPECT_FALSE(edit->HandleAllocated());
  EXPECT_FALSE(edit->ControlState() & csRecreating);
}
}  // namespace
