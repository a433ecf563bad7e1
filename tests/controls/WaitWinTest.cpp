/*
 * Checks a manager that keeps a stack of running operations and shows the top one on a board, with
 * delays before showing and hiding. The test boards and the task bar write to the shared gLog, so
 * the order of shows, hides and progress can be compared as one list. The driver moves the clock,
 * so delays pass without real waiting. The last test runs a worker thread, which has a manager of
 * its own and leaves cursor changes to the main thread.
 */
#include <thread>

#include "ControlsFixture.h"
#include "controls/uPmWaitWin.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Threads.h"

namespace {
// Logs what the manager shows and hides, and the task-bar progress.
class TLogBoard : public TPmWaitWinBoard {
 public:
  explicit TLogBoard(String name) : fName(std::move(name)) {}
  void ShowItem(TPmWaitWinItem* AItem) override {
    String s = fName + u" show " + AItem->Caption + u"/" + AItem->Text;
    // A negative Max means an operation without progress, which is logged without numbers.
    if (AItem->Max >= 0) s += u" " + IntToStr(AItem->Position) + u"/" + IntToStr(AItem->Max);
    gLog.push_back(s);
  }
  void HideItem() override { gLog.push_back(fName + u" hide"); }

 private:
  String fName;
};

class TLogTaskBar : public TImplements<TInterfacedObject, IPmWinTaskBarACe> {
 public:
  void Lock() override {}
  void Unlock() override {}
  void SetProgressStateAll(TPmTaskBarProgressState AState) override {
    gLog.push_back(u"taskbar state " + IntToStr(AState));
  }
  void SetProgressValueAll(UInt64 ACompleted, UInt64 ATotal) override {
    gLog.push_back(u"taskbar " + IntToStr(static_cast<Int64>(ACompleted)) + u"/" + IntToStr(static_cast<Int64>(ATotal)));
  }
  // The calls for a single window answer false and leave no trace; the log shows just the calls
  // made for all windows.
  bool SetProgressState(NativeUInt, TPmTaskBarProgressState) override { return false; }
  bool SetProgressValue(NativeUInt, UInt64, UInt64) override { return false; }
  bool AddTab(NativeUInt) override { return false; }
  bool DeleteTab(NativeUInt) override { return false; }
  bool RegisterTab(NativeUInt, NativeUInt) override { return false; }
  bool UnregisterTab(NativeUInt) override { return false; }
};

struct WaitWinTest : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    // This board belongs to the manager for good: it comes back when SetBoard is given null.
    m = New<TPmWaitWinManager>(IPtr<IPmWaitWinBoard>(New<TLogBoard>(u"B")));
  }
  void TearDown() override {
    FreeObj(m);
    ControlsFixture::TearDown();
  }
  std::vector<String> Take() { return std::exchange(gLog, {}); }
  TPmWaitWinManager* m = nullptr;
};

TEST_F(WaitWinTest, DelayedShowAndHideFollowTheStateTable) {
  // A short operation shows nothing.
  m->Start(u"C", u"T", -1, 1000);
  EXPECT_EQ(m->State(), wwShowing);
  driver->AdvanceTime(200);
  m->Stop(0);
  // The board is told to hide even though nothing was shown.
  EXPECT_EQ(Take(), (std::vector<String>{u"B hide"}));
  EXPECT_FALSE(m->TimerEnabled());
  EXPECT_EQ(m->State(), wwHidden);

  // The timer shows it after its time; a refresh after the time shows it as well.
  m->Start(u"C", u"T", -1, 100);
  driver->AdvanceTime(150);
  EXPECT_EQ(Take(), (std::vector<String>{u"B show C/T"}));
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);

  // Nested: the inner Stop shows the outer item at once; the last Stop hides after 100 ms,
  // and a Start within those 100 ms keeps the board up.
  m->Start(u"In", u"x", -1, 0);
  m->Stop(100);
  m->Stop(100);
  EXPECT_EQ(m->State(), wwHiding);
  m->Start(u"Again", u"y", -1, 0);
  m->Stop(100);
  // The last Stop started a new 100 ms: still hiding after 99, hidden after 101.
  driver->AdvanceTime(99);
  EXPECT_EQ(m->State(), wwHiding);
  driver->AdvanceTime(2);
  // No hide appears before the last entry, so the board never flickered between the operations.
  EXPECT_EQ(Take(), (std::vector<String>{u"B show In/x", u"B show C/T", u"B show Again/y", u"B hide"}));
  EXPECT_EQ(m->State(), wwHidden);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(WaitWinTest, BreaksNestAndAnEmptyBreakStopsAPendingShow) {
  m->Start(u"C", u"T", -1, 0);
  m->Break();
  m->Break();
  m->UnBreak();
  m->SetText(u"T2");  // a refresh of a broken item keeps it hidden
  EXPECT_EQ(m->State(), wwHidden);
  // Two breaks need two UnBreaks. The text set meanwhile is kept, and the board comes back with
  // T2.
  m->UnBreak();
  EXPECT_EQ(Take(), (std::vector<String>{u"B show C/T", u"B hide", u"B hide", u"B hide", u"B show C/T2"}));
  m->Stop(0);

  auto* e = New<TPmWaitWinManager>(IPtr<IPmWaitWinBoard>(New<TLogBoard>(u"E")));
  e->Start(u"C", u"T", -1, 500);
  e->Stop(0);
  e->Break();  // no items, no timer: nothing
  e->Start(u"C", u"T", -1, 500);
  // Pop hands the item over to the caller, who has to free it, and doesn't touch the timer.
  FreeObj(e->Pop());  // an empty stack whose timer still runs
  e->Break();
  EXPECT_FALSE(e->TimerEnabled());
  FreeObj(e);
  Take();
  // Goes past the 500 ms of the pending show, which must not fire after its manager is freed.
  driver->AdvanceTime(600);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(WaitWinTest, ProgressStepsCountAndRefreshAtMostOncePerSecond) {
  auto taskBar = IPtr<IPmWinTaskBarACe>(New<TLogTaskBar>());
  m->fWinTaskBarACe = taskBar;
  EXPECT_FALSE(m->StepIt());  // empty
  m->Start(u"C", u"T", -1, 0);
  EXPECT_FALSE(m->StepIt());  // no progress
  m->Start(u"P", u"T", 2, 0);
  EXPECT_TRUE(m->StepIt());
  // Both steps fall into the first second after the show, so the board isn't refreshed; the log
  // goes from 0/2 straight to 2/2.
  EXPECT_TRUE(m->StepIt());
  EXPECT_FALSE(m->StepIt());  // at Max
  EXPECT_EQ(m->Top()->Position, 2);
  driver->AdvanceTime(1000);
  EXPECT_FALSE(m->StepIt());  // the debounced refresh goes through now
  // Lowering Max below the position pulls the position down with it, from 2 to 1.
  m->SetMax(1);
  EXPECT_EQ(m->Top()->Position, 1);
  m->Reset();
  // Ends both operations with one hide; the outer one is not shown again on the way.
  m->StopAll();
  EXPECT_EQ(Take(), (std::vector<String>{u"taskbar state 1", u"B show C/T", u"taskbar 0/2", u"B show P/T 0/2",
                                         u"taskbar 2/2", u"B show P/T 2/2", u"taskbar 1/1", u"B show P/T 1/1",
                                         u"taskbar 0/1", u"B show P/T 0/1", u"taskbar state 0", u"B hide"}));
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(WaitWinTest, SetBoardHidesTheOldBoardUnlessAsked) {
  m->Start(u"C", u"T", -1, 0);
  // With true the old board is left as it is, so the log has no "B hide" before "X show". With
  // false, as in the next call, X is hidden first.
  m->SetBoard(IPtr<IPmWaitWinBoard>(New<TLogBoard>(u"X")), true);
  m->SetBoard(IPtr<IPmWaitWinBoard>(New<TLogBoard>(u"Y")), false);
  m->SetBoard(nullptr, false);
  m->Stop(0);
  EXPECT_EQ(Take(), (std::vector<String>{u"B show C/T", u"X show C/T", u"X hide", u"Y show C/T", u"Y hide",
                                         u"B show C/T", u"B hide"}));
}

TEST_F(WaitWinTest, DialogAndEmbeddedBoards) {
  auto* form = New<TForm>(nullptr);
  form->SetCaption(u"Nastavení");
  auto* label = New<TLabel>(form);
  label->SetParent(form);
  auto* bar = New<TProgressBar>(form);
  bar->SetParent(form);
  struct Case {
    String caption, text, expected;
  };
  IPtr<IPmWaitWinBoard> dialog = New<TPmDialogWaitWinBoard>(form);
  // The form's own caption comes first and empty parts are left out along with their " - ".
  for (const Case& c : {Case{u"Import", u"Soubor 1", u"Nastavení - Import - Soubor 1"}, Case{u"", u"Soubor 2", u"Nastavení - Soubor 2"},
                        Case{u"Import", u"", u"Nastavení - Import"}}) {
    m->SetBoard(dialog, true);
    m->Start(c.caption, c.text, -1, 0);
    EXPECT_EQ(form->Caption(), c.expected);
    m->Stop(0);
    EXPECT_EQ(form->Caption(), u"Nastavení");
  }
  m->SetBoard(nullptr, false);
  // Done after the manager has gone back to its own board and no longer uses this one.
  DisposeWaitWinBoard(dialog);

  auto* embedded = m->NewEmbedded(label, bar, nullptr);
  embedded->Start(u"C", u"Soubor", 10, 0);
  embedded->StepIt();
  driver->AdvanceTime(1000);
  // The first step came too soon for a refresh. This one, a second later, brings the bar straight
  // to 2.
  embedded->StepIt();
  EXPECT_EQ(label->Caption(), u"Soubor");
  EXPECT_EQ(bar->Position(), 2);
  EXPECT_EQ(bar->Max(), 10);
  embedded->Stop(0);
  EXPECT_EQ(label->Caption(), u"");
  EXPECT_EQ(bar->Position(), 0);
  // Freed before the form, which owns the label and the bar it writes to.
  FreeObj(embedded);
  FreeObj(form);
}

TEST_F(WaitWinTest, RefreshesLetTheWaitFormsProcessTheirMessages) {
  class TWaitForm : public TImplements<TForm, IPmWaitWinProcessMessages> {
   public:
    using TImplements::TImplements;
    void ProcessMessages() override { gLog.push_back(Name() + u" processes"); }
  };
  auto* shown = New<TWaitForm>(nullptr);
  shown->SetName(u"Shown");
  shown->Show();
  auto* hidden = New<TWaitForm>(nullptr);
  hidden->SetName(u"Hidden");
  // Creates the window without showing it, so the log can prove that hidden forms are passed over.
  hidden->HandleNeeded();
  m->Start(u"C", u"T", -1, 0);
  m->SetText(u"off");
  m->fProcessFormsMessages = true;
  // Messages are processed before the board is refreshed, as the order in the log shows.
  m->SetText(u"on");
  m->Stop(0);
  EXPECT_EQ(Take(), (std::vector<String>{u"B show C/T", u"B show C/off", u"Shown processes", u"B show C/on", u"B hide"}));
  FreeObj(hidden);
  FreeObj(shown);
}

TEST_F(WaitWinTest, WorkerManagersHideAtOnceHandOverTheCursorAndGoWithTheThread) {
  std::vector<String> workerLog;
  std::thread worker([&] {
    SetWaitWinBoard(IPtr<IPmWaitWinBoard>(New<TLogBoard>(u"W")));
    StartWaitWinMax(u"C", u"T", 5, 0);
    CFxWaitWinObjectFactory::New(GetWaitWinManager())->StepIt();
    StopWaitWin(100);  // no message loop: hidden now, not after 100 ms
    workerLog.push_back(GetWaitWinManager()->State() == wwHidden ? u"hidden" : u"pending");
    StartWaitWin(u"Left", u"up", 0);  // the thread ends with it shown
    // Called as the thread's last act; it hides the operation left open and accounts for the final
    // "W hide".
    CallThreadFinalizeProcs();
  });
  // The main thread handles no calls while it waits here, so the worker can only queue its cursor
  // changes. After this, gLog is read by one thread alone.
  worker.join();
  EXPECT_EQ(workerLog, (std::vector<String>{u"hidden"}));
  EXPECT_EQ(gLog, (std::vector<String>{u"W show C/T 0/5", u"W hide", u"W show Left/up", u"W hide"}));
  // The cursor changes arrive in order on the main thread; the last one is the default.
  Screen()->SetCursor(crHourGlass);
  // Runs the queued changes. The hourglass set just before makes sure that the default cursor
  // below comes from them.
  CheckSynchronize();
  EXPECT_EQ(Screen()->Cursor(), crDefault);

  // An object of a manager that is gone does nothing.
  IPtr<IPmWaitWinObject> none = CFxWaitWinObjectFactory::New(nullptr);
  none->Start(u"C", u"T", 1, 0);
  EXPECT_FALSE(none->StepIt());
}
}  // namespace
