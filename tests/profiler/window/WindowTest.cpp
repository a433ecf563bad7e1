/*
 * Drives the real profiler window as a user would: record, stop or pause, look at the pages,
 * filter, sort, save, reopen and edit the thread list. The fixture creates the profiler, registers
 * three areas and shows the window, in that order. Record produces the same calls from two threads
 * each time, so the tests can compare fixed row names although times and thread numbers vary. File
 * dialogs and message boxes are answered from prepared lists, except in the test that switches to
 * the layer's own dialog forms. Modal forms are answered by handlers queued before the click that
 * opens them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "WindowFixture.h"
#include "common/GoldenPng.h"
#include "editors/uNCLComboBox.h"
#include "editors/uNCLToolBar.h"
#include "editors/uNCLTreeView.h"
#include "controls/uNCLPopupMenu.h"
#include "sys/vcl/ctl/Menus.h"
#include "editors/uNCLPageControl.h"
#include "editors/uPmMemo.h"
#include "profiler/RecordingFixture.h"
#include "profiler/fProfilingForm.h"
#include "profiler/fProfilingHandlerFrame.h"
#include "profiler/fThreadsEditor.h"
#include "profiler/uProfilerAreaViewers.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "sys/system/FileSystem.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/win/Messages.h"

namespace {

using namespace profwin;
using namespace proftest;

// A real profiler extension with its window, areas whose classes come from the test
// repository, and the window shown.
struct WindowTest : GuiTest {
  std::unique_ptr<TProfilerHarness> harness;
  TPmProfilingForm* form = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    // The window's caption begins with this title, hence "Host Profiler" in the tests below.
    Application()->SetTitle(u"Host");
    harness = std::make_unique<TProfilerHarness>();
    auto controller = AsIntf<IPmProfilerACeController>(harness->Ace);
    // One area for each kind of call Record makes. Only the persist area needs the test
    // repository, to turn the class identifier into "Orders".
    for (IPmProfilerArea* area : std::initializer_list<IPmProfilerArea*>{
             New<TRepoArea<TPmProfilerAreaPSA>>(), New<TPmProfilerAreaTCP>(), New<TPmProfilerAreaActionListAction>()})
      controller->RegisterArea(IPtr<IPmProfilerArea>(area));
    Handler()->ShowForm();
    form = dynamic_cast<TPmProfilingForm*>(driver->FindByClass(u"TPmProfilingForm"));
    ASSERT_NE(form, nullptr);
    driver->PumpUntilIdle();
  }
  // The profiler and its window go while the test's backend and driver still exist. The member
  // itself would be destroyed only after TearDown had removed them.
  void BeforeGuiTearDown() override { harness.reset(); }

  IPtr<IPmProfilingHandler> Handler() const { return AsIntf<IPmProfilingHandler>(harness->Ace); }
  TPmProfilingHandlerFrame* Frame(Integer page = 0) const { return form->Frame(page); }
  // The idle update of the actions comes between two user actions.
  void Click(TControl* control) {
    form->UpdateActions();
    driver->Click(control);
  }
  // One digit per action, in the order Start, Stop, Pause, Show statistics, Save, Profiling
  // threads. While recording the result is "011000": only Stop and Pause can be used.
  std::string Enabled() {
    driver->PumpUntilIdle();
    form->UpdateActions();
    std::string r;
    for (TAction* a : {form->actStart, form->actStop, form->actPause, form->actShowStatistics, form->actSave,
                       form->actProfileThreads})
      r += a->Enabled() ? '1' : '0';
    return r;
  }
  // Thread 1: PA Orders.Save?C3 with a parameter, calling TCP TObj.Call with two bytes;
  // thread 2: ALA TAct.Run twice.
  void Record() {
    // Record starts the profiler itself and leaves it running, so the caller decides between Stop
    // and Pause.
    Click(form->tbStart);
    // Real threads, so that the recording holds two threads to tell apart. The TCP call lies
    // inside the PA call, which makes one the caller and the other the child.
    std::thread one([&] {
      auto pa = harness->Ace->GetPSAProfiler();
      auto tcp = harness->Ace->GetTCPProfiler();
      pa->EnterProc(Orders(), u"Save?C3A=1", nullptr);
      tcp->EnterProc(u"TObj", u"TObj?Call?3?0A00", nullptr);
      tcp->ExitProc(u"TObj", u"TObj?Call?3?0A00", nullptr);
      pa->ExitProc(Orders(), u"Save?C3A=1", nullptr);
    });
    std::thread two([&] {
      auto ala = harness->Ace->GetALAProfiler();
      for (int i = 0; i < 2; ++i) {
        ala->EnterProc(u"TAct", u"Run", nullptr);
        ala->ExitProc(u"TAct", u"Run", nullptr);
      }
    });
    // Both threads must be done before the caller stops the recording, or calls could be missing
    // from it.
    one.join();
    two.join();
  }
  // The names are sorted here, so comparisons do not depend on the order the table happens to
  // show.
  std::vector<std::string> Rows(Integer page = 0, TPmProfilingListKind kind = plkMethods) {
    std::vector<std::string> r;
    for (Integer i = 0; i < Frame(page)->Model().RowCount(kind); ++i)
      r.push_back(U8(Frame(page)->Model().Row(kind, i)->GetDisplayMethod()));
    std::sort(r.begin(), r.end());
    return r;
  }
  // Relies on row i of the list view being row i of the model. The pump lets the selection reach
  // the lower panes and the detail form before the test goes on.
  void SelectRowNamed(const String& name) {
    TPmProfilingViewModel& m = Frame()->Model();
    for (Integer i = 0; i < m.RowCount(plkMethods); ++i)
      if (m.Row(plkMethods, i)->GetDisplayMethod() == name) {
        TListView* view = Frame()->lvMethodStatistics;
        view->SetItemIndex(i);
        driver->PumpUntilIdle();
        return;
      }
    ADD_FAILURE() << "no row " << U8(name);
  }
  std::string TempPath(const char* name) { return ::testing::TempDir() + name; }
};

TEST_F(WindowTest, RecordStopAndSeeThreePages) {
  UseRealGlyphs();
  EXPECT_EQ(form->Caption(), u"Host Profiler");
  EXPECT_EQ(Enabled(), "100001") << "Start, Stop, Pause, Show statistics, Save, Profiling threads";
  Record();
  EXPECT_EQ(Enabled(), "011000");
  Click(form->tbStop);
  EXPECT_EQ(Enabled(), "100111");
  // Page 0 shows area, class and method, page 1 puts the area's kind of call in place of the
  // class, and page 2 shows only area and kind. "Renumber(Save)" is the name of class action 3
  // followed by the method that was called.
  EXPECT_EQ(Rows(0), (std::vector<std::string>{"ALA.TAct.Run", "PA.Orders.Renumber(Save)", "TCP.TObj.TObj.Call.CallMethod"}));
  EXPECT_EQ(Rows(1), (std::vector<std::string>{"ALA.ActionListAction.Run", "PA.PersistAction.Renumber(Save)",
                                               "TCP.TCP/IP.TObj.Call.CallMethod"}));
  EXPECT_EQ(Rows(2), (std::vector<std::string>{"ALA.ActionListAction", "PA.PersistAction", "TCP.TCP/IP"}));
  std::vector<std::string> keys;
  // Only the first seven characters are compared, because the rest of a thread's label differs
  // from run to run.
  for (Integer i = 0; i < Frame()->tvThreads->Items()->Count(); ++i)
    keys.push_back(U8(Frame()->tvThreads->Items()->Item(i)->Text()).substr(0, 7));
  EXPECT_EQ(keys, (std::vector<std::string>{"All thr", "Thread_", "Thread_"}));
  EXPECT_EQ(Frame()->lvMethodStatistics->Items()->Count(), 3);
  EXPECT_EQ(Frame()->lvMethodStatistics->ItemIndex(), 0);
  EXPECT_EQ(form->Caption(), u"Host Profiler");
  driver->Snapshot(form, u"profiler-window");

  // Show statistics replays what was recorded since: nothing.
  Click(form->tbStart);
  Click(form->tbPause);
  form->actShowStatistics->Execute();
  EXPECT_TRUE(Rows(0).empty());

  // Paused, Stop and Pause are off; Show statistics (Ctrl+F4) shows what was recorded.
  Record();
  Click(form->tbPause);
  EXPECT_EQ(Enabled(), "100111");
  EXPECT_FALSE(Handler()->GetEnabled());
  // Pausing does not fill the pages; they wait for Show statistics.
  EXPECT_TRUE(Rows(0).empty());
  driver->PressKey(VK_F4, ssCtrl);
  EXPECT_EQ(Enabled(), "100111");
  EXPECT_EQ(Rows(0).size(), 3u);
}

TEST_F(WindowTest, SaveReopenAndABrokenFileKeepsTheResults) {
  Record();
  Click(form->tbStop);
  const std::vector<std::string> shown = Rows(0);
  const std::string file = TempPath("profile-window");
  ::unlink((file + ".op").c_str());
  // The dialogs answer in the stored form; the title shows this machine's. The dialog adds
  // the extension (see TheSavesAskBeforeReplacingAFileTypedWithoutItsExtension).
  dialogs.SaveAnswers.push_back({true, FromPosixPath(file + ".op")});
  Click(form->tbSave);
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(dialogs.SaveRequests[0].Filter, TPmProfilingForm::kFileFilter);
  EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, u"op");
  struct stat st{};
  ASSERT_EQ(::stat((file + ".op").c_str(), &st), 0);
  // The saved profile is readable and writable by its owner alone. An ordinary create with the
  // common umask 022 would give 0644.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(form->Caption(), u"Host Profiler [" + UTF8ToString(file) + u".op]");

  form->actShowStatistics->Execute();  // nothing recorded since: empty pages
  EXPECT_TRUE(Rows(0).empty());
  // The file name leaves the caption as soon as the pages no longer show that file.
  EXPECT_EQ(form->Caption(), u"Host Profiler");
  // This answer is the path as this machine writes it, not the stored form used for saving, and it
  // has to load as well.
  dialogs.OpenAnswers.push_back({true, UTF8ToString(file + ".op")});
  Click(form->tbLoad);
  ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(dialogs.OpenRequests[0].DefaultExt, u"op");
  EXPECT_EQ(Rows(0), shown);
  EXPECT_EQ(Rows(2).size(), 3u);
  const String caption = form->Caption();
  EXPECT_EQ(caption, u"Host Profiler [" + UTF8ToString(file) + u".op]");

  const std::string broken = TempPath("broken.op");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // window opens the file.
  std::ofstream(broken) << "not a profile";
  dialogs.OpenAnswers.push_back({true, UTF8ToString(broken)});
  Click(form->tbLoad);
  // The file is refused with one message saying it holds no profiling data. The rows and the
  // caption of the profile opened before must survive.
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_NE(dialogs.Requests[0].Text.find(u"neobsahuje profilovací údaje"), String::npos);
  EXPECT_EQ(Rows(0), shown);
  EXPECT_EQ(form->Caption(), caption);
  ::unlink(broken.c_str());
  ::unlink((file + ".op").c_str());
}

TEST_F(WindowTest, SortingByEachColumnKeepsTheSelection) {
  Record();
  Click(form->tbStop);
  SelectRowNamed(u"TCP.TObj.TObj.Call.CallMethod");
  TListView* view = Frame()->lvMethodStatistics;
  // Left edge of the current column, moved on by each column's width. The click lands 5 pixels
  // inside the column, at half the header's height.
  Integer x = 0;
  for (Integer c = 0; c < view->Columns()->Count(); ++c) {
    TListColumn* column = view->Columns()->Items(c);
    SCOPED_TRACE(U8(column->Caption()));
    driver->MouseDown(view, TPoint{x + 5, view->HeaderHeight() / 2});
    driver->MouseUp(view, TPoint{x + 5, view->HeaderHeight() / 2});
    driver->PumpUntilIdle();
    x += column->Width();
    // The low byte of the sort value names the column and equals its tag. The mask drops the other
    // bits.
    EXPECT_EQ(Frame()->Model().MethodsList()->GetSort() & 0xFF, column->Tag());
    EXPECT_EQ(Frame()->Model().Selected()->GetDisplayMethod(), u"TCP.TObj.TObj.Call.CallMethod");
    // Sorting moves the rows, so the selected index has to follow the method instead of staying at
    // its old number.
    EXPECT_EQ(view->ItemIndex(), Frame()->Model().SelectedRow());
  }
  EXPECT_EQ(driver->FocusedControl(), view);
}

TEST_F(WindowTest, CallersChildrenAndTheDetailForms) {
  UseRealGlyphs();
  Record();
  Click(form->tbStop);
  // A pane's button is down exactly while its pane shows, also after its second click.
  auto panes = [&] {
    // Each pair is a button's state and its pane's visibility, callers first, then children.
    TPmProfilingHandlerFrame* f = Frame();
    return std::vector<bool>{f->tbShowCallers->Down(), f->pnCallers->Visible(), f->tbShowChildrenCalls->Down(),
                             f->pnChildren->Visible()};
  };
  EXPECT_EQ(panes(), (std::vector<bool>{false, false, false, false}));
  Click(Frame()->tbShowChildrenCalls);
  EXPECT_EQ(panes(), (std::vector<bool>{false, false, true, true}));
  Click(Frame()->tbShowChildrenCalls);
  EXPECT_EQ(panes(), (std::vector<bool>{false, false, false, false}));
  Click(Frame()->tbShowChildrenCalls);
  Click(Frame()->tbShowCallers);
  EXPECT_EQ(panes(), (std::vector<bool>{true, true, true, true}));
  SelectRowNamed(u"PA.Orders.Renumber(Save)");
  // The recorded PA call made one TCP call and was itself called by nothing, so there is one child
  // and no caller.
  EXPECT_EQ(Frame()->lvChildrenCalls->Items()->Count(), 1);
  EXPECT_EQ(Frame()->lvCallers->Items()->Count(), 0);
  auto* pa = dynamic_cast<TPmProfilerPSAAreaForm*>(Frame()->SelectedFrameForm());
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(pa->synText->Text(), u"UPDATE O SET N = N + 1\r\nA:\r\n1");
  EXPECT_EQ(pa->GetDockTo(), Frame()->pnMethodDetail);
  driver->Snapshot(form, u"profiler-window-pa");

  // A double click on the child selects it among the methods.
  Frame()->lvChildrenCalls->SetItemIndex(0);
  // The handler is called directly with the list as its sender, after the row has been selected as
  // a double click would do.
  Frame()->lvChildrenCalls->OnDblClick(Frame()->lvChildrenCalls);
  EXPECT_EQ(Frame()->Model().Selected()->GetDisplayMethod(), u"TCP.TObj.TObj.Call.CallMethod");
  EXPECT_EQ(Frame()->lvCallers->Items()->Count(), 1);
  auto* tcp = dynamic_cast<TPmProfilerTCPAreaForm*>(Frame()->SelectedFrameForm());
  ASSERT_NE(tcp, nullptr);
  // Forms of other areas are hidden, not destroyed, which is why the earlier pointers can still be
  // used here and when the PA row is selected again.
  EXPECT_FALSE(pa->pnFrame->Visible());
  EXPECT_TRUE(tcp->pnFrame->Visible());
  EXPECT_EQ(tcp->grdData->Cells(0, 0), u"00000000:");
  driver->Snapshot(form, u"profiler-window-tcp");

  SelectRowNamed(u"ALA.TAct.Run");
  TPmProfilerAreaForm* plain = Frame()->SelectedFrameForm();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->ClassName(), u"TPmProfilerActionListActionWrapperForm");
  EXPECT_FALSE(tcp->pnFrame->Visible());
  driver->Snapshot(form, u"profiler-window-ala");
  SelectRowNamed(u"PA.Orders.Renumber(Save)");
  EXPECT_EQ(Frame()->SelectedFrameForm(), pa) << "one form per area, kept";

  // The other pages have no detail panel.
  EXPECT_FALSE(Frame(1)->pnMethodDetail->Visible());
}

TEST_F(WindowTest, FilterAndPageSettings) {
  Record();
  Click(form->tbStop);
  TNCLComboBox* filter = Frame()->edMethodStatisticsFilter;
  // The filter is a regular expression on the displayed name, so ^PA keeps only names that begin
  // with PA.
  driver->Choose(filter, u"^PA|^SRV.PA");
  EXPECT_EQ(Rows(0), (std::vector<std::string>{"PA.Orders.Renumber(Save)"}));
  // Changes the text and then calls the change handler by hand, so each call counts as one edit.
  auto type = [&](const String& text) {
    filter->SetText(text);
    filter->OnChange(filter);
  };
  // Lower case finds "Run", so the filter ignores case.
  type(u"run");
  EXPECT_EQ(Rows(0), (std::vector<std::string>{"ALA.TAct.Run"}));
  // An unclosed bracket is not a valid expression. The error is shown once and all three rows
  // appear; the next text is broken too but brings no second message.
  type(u"(");
  ASSERT_EQ(dialogs.Requests.size(), 1u) << "the expression's error, once";
  EXPECT_EQ(Rows(0).size(), 3u);
  type(u"((");
  EXPECT_EQ(dialogs.Requests.size(), 1u);
  type(u"");

  // Thread key and sort go with the user to the next page.
  Frame()->tvThreads->SetSelected(Frame()->tvThreads->Items()->Item(1));
  // Item 0 stands for all threads and item 1 is the first single thread, so the key carried over
  // differs from the default.
  const String key = Frame()->tvThreads->Selected()->Text();
  Frame()->Model().SortBy(plkMethods, sfNumberOfCalls, Frame()->Model().SelectedRow());
  Frame()->lvMethodStatistics->Columns()->Items(0)->SetWidth(222);
  driver->Choose(form->pgcGroupBy, u"Group By Area, Method");
  EXPECT_EQ(form->pgcGroupBy->ActivePageIndex(), 1);
  EXPECT_EQ(Frame(1)->tvThreads->Selected()->Text(), key);
  EXPECT_EQ(Frame(1)->Model().MethodsList()->GetSort(), Frame()->Model().MethodsList()->GetSort());
  EXPECT_EQ(Frame(1)->lvMethodStatistics->Columns()->Items(0)->Width(), 222);
}

// The filter typed into as a person does: a click into the box's edit part, then keys. The
// text shows where it is typed (the box's picture is looked at), and the table follows it.
TEST_F(WindowTest, TheFilterBoxShowsWhatIsTypedIntoIt) {
  // The test counts white pixels, so the letters have to be drawn as real glyphs.
  UseRealGlyphs();
  Record();
  Click(form->tbStop);
  TNCLComboBox* filter = Frame()->edMethodStatisticsFilter;
  // White pixels of the empty box, the base for the comparison at the end.
  const int empty = PixelsOfColour(U8(Snapshot(filter, u"profiler-filter-empty")), 0xFFFFFF);
  driver->MouseDown(filter, TPoint{30, 10});
  driver->MouseUp(filter, TPoint{30, 10});
  EXPECT_EQ(driver->FocusedControl(), filter);
  driver->TypeText(u"Run");
  EXPECT_EQ(filter->Text(), u"Run");
  EXPECT_EQ(Rows(0), (std::vector<std::string>{"ALA.TAct.Run"}));
  // Backspace leaves "Ru", and the next keys make it "Run$". The dollar sign ties the match to the
  // end of the name, where "ALA.TAct.Run" still fits.
  driver->PressKey(VK_BACK);
  driver->TypeText(u"n$");
  EXPECT_EQ(filter->Text(), u"Run$");
  EXPECT_EQ(Rows(0), (std::vector<std::string>{"ALA.TAct.Run"}));
  // The letters take the place of white background.
  EXPECT_LT(PixelsOfColour(U8(Snapshot(filter, u"profiler-filter-typed")), 0xFFFFFF), empty - 20);
}

TEST_F(WindowTest, CopyAndSaveTheTable) {
  Record();
  Click(form->tbStop);
  TListView* view = Frame()->lvMethodStatistics;
  view->SetFocus();
  // Emptied first, so that text left from before cannot pass for the copy.
  Clipboard()->SetAsText(u"");
  driver->PressKey(u'C', ssCtrl);
  const String table = Frame()->ViewTable(view);
  EXPECT_EQ(Clipboard()->AsText(), table);
  // Twelve characters: "method" in quotes takes 8, then come a tab, a quote and the first two
  // characters of the next heading. The table is quoted and separated by tabs.
  EXPECT_EQ(table.substr(0, 12), u"\"method\"\t\"w/");
  // The heading and three rows, each ended by a line break.
  EXPECT_EQ(std::count(table.begin(), table.end(), u'\n'), 4);

  const std::string file = TempPath("profile-table");
  // The dialogs answer in the stored form; the title shows this machine's.
  dialogs.SaveAnswers.push_back({true, FromPosixPath(file + ".csv")});
  // The menu item saves the list the menu was opened over. It is clicked here without opening the
  // menu, so that list is set by hand.
  Frame()->mnuListView->PopupComponent = view;
  Frame()->miSaveToFile->Click();
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, u"csv");
  std::ifstream in(file + ".csv", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is UTF-16 with the low byte first: a mark of 2 bytes, then 2 bytes for each character
  // unit.
  ASSERT_EQ(bytes.size(), 2 + table.size() * 2);
  // The length is passed because the literal contains a zero byte, at which it would otherwise
  // end.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE\"\0", 4));
  ::unlink((file + ".csv").c_str());
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The layer's own file form, as a person meets it: the extension is added before the form
// asks about replacing a file or checks that it exists, however the name is typed.
TEST_F(WindowTest, TheSavesAskBeforeReplacingAFileTypedWithoutItsExtension) {
  Record();
  Click(form->tbStop);
  const std::vector<std::string> shown = Rows(0);
  // A writable array, since mkdtemp puts the real name in place of the X characters.
  char folder[] = "/tmp/pm-profiler-saves-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string dir = folder;
  // Without a provider the layer shows its own dialog forms, which the driver can then operate.
  ICommonDialogProvider* recorded = SetCommonDialogProvider(nullptr);
  // Runs on any way out of the test, including a failed ASSERT, so the recorder is restored and
  // the folder removed.
  TScopeExit atEnd([&] {
    SetCommonDialogProvider(recorded);
    std::filesystem::remove_all(dir);
  });
  // The returned handler runs later, when the dialog opens, so it carries its own copy of the
  // name.
  auto typeName = [](const std::string& APath) {
    return [name = ShownPath(FromPosixPath(APath))](TGuiDriver& d, TCustomForm* f) {
      static_cast<TEdit*>(f->FindComponent(u"Path"))->SetText(name);
      d.Click(d.FindByCaption(u"OK", f));
    };
  };
  // The handler stores the question through the pointer before it clicks, so the caller's string
  // must live until the dialog has been answered. Buttons are found by their result code: IDNO is
  // 7, so the component is "Button7".
  auto answer = [](Integer AButton, String* AText) {
    return [=](TGuiDriver& d, TCustomForm* f) {
      *AText = static_cast<TLabel*>(f->FindComponent(u"Text"))->Caption();
      d.Click(static_cast<TControl*>(f->FindComponent(u"Button" + IntToStr(AButton))));
    };
  };
  const std::string kept = "a recording kept";
  // Both ways of saving go through the same steps, once with the extension typed and once without.
  const struct {
    const char* What;
    const char* Ext;
    std::function<void()> Save;
  } saves[] = {
      {"the profile", ".op", [&] { Click(form->tbSave); }},
      {"the table", ".csv",
       [&] {
         Frame()->mnuListView->PopupComponent = Frame()->lvMethodStatistics;
         Frame()->miSaveToFile->Click();
       }},
  };
  for (const auto& s : saves)
    for (const bool withExt : {false, true}) {
      SCOPED_TRACE(std::string(s.What) + (withExt ? " typed with its extension" : " typed without its extension"));
      const std::string file = dir + "/keep" + s.Ext;
      std::ofstream(file, std::ios::binary) << kept;
      String question;
      // The expected order is the file dialog, the question, and after No the file dialog again,
      // which Escape closes. All three are queued first because Save returns only when the last
      // one is closed.
      driver->ExpectModal(u"FileDialog", typeName(withExt ? file : dir + "/keep"));
      driver->ExpectModal(u"MessageBox", answer(IDNO, &question));
      driver->ExpectModal(u"FileDialog", [](TGuiDriver& d, TCustomForm*) { d.PressKey(VK_ESCAPE); });
      s.Save();
      EXPECT_EQ(driver->PendingExpectations(), 0);
      // The question names the file with its extension even if it was typed without, which shows
      // that the extension is added before the check.
      EXPECT_EQ(question, ShownPath(FromPosixPath(file)) + u"\nSoubor již existuje. Chcete jej nahradit?");
      EXPECT_EQ(FileBytes(file), kept) << "No keeps the file whole";
    }

  // Yes replaces the profile; Open finds it named without ".op".
  const std::string profile = dir + "/keep.op";
  String question;
  driver->ExpectModal(u"FileDialog", typeName(dir + "/keep"));
  driver->ExpectModal(u"MessageBox", answer(IDYES, &question));
  Click(form->tbSave);
  EXPECT_EQ(driver->PendingExpectations(), 0);
  EXPECT_NE(FileBytes(profile), kept);
  // The pages are emptied first, so the rows compared at the end can only come from the file.
  form->actShowStatistics->Execute();  // nothing recorded since: empty pages
  ASSERT_TRUE(Rows(0).empty());
  // The folder also holds keep.csv from the loop above; the dialog for profiles has to turn the
  // bare name into keep.op.
  driver->ExpectModal(u"FileDialog", typeName(dir + "/keep"));
  Click(form->tbLoad);
  EXPECT_EQ(driver->PendingExpectations(), 0);
  EXPECT_EQ(Rows(0), shown);
  EXPECT_EQ(form->Caption(), u"Host Profiler [" + UTF8ToString(profile) + u"]");
}

TEST_F(WindowTest, ThreadsDialogKeepsTextOnlyOnOK) {
  TfrmThreadsEditor* editor = form->ThreadsEditor();
  EXPECT_EQ(editor->ClientWidth(), 234);
  EXPECT_EQ(editor->ClientHeight(), 231);
  editor->memThreads->SetText(u"123");
  // Queued before the click, since the click does not return until the modal dialog is closed.
  driver->ExpectModal(u"frmThreadsEditor", [](TGuiDriver& d, TCustomForm* f) {
    auto* ed = static_cast<TfrmThreadsEditor*>(f);
    EXPECT_EQ(d.FocusedControl(), ed->memThreads);
    ed->memThreads->SetText(u"7\r\nabc");
    d.Click(ed->btnCancel);
  });
  Click(form->tbProfileThreads);
  // Cancel brings back the text from before the dialog, although the memo was changed while it was
  // open.
  EXPECT_EQ(editor->memThreads->Text(), u"123");
  driver->ExpectModal(u"frmThreadsEditor", [](TGuiDriver& d, TCustomForm* f) {
    auto* ed = static_cast<TfrmThreadsEditor*>(f);
    ed->memThreads->SetText(u"7\r\nabc");
    d.Click(ed->btnOK);
  });
  Click(form->tbProfileThreads);
  // OK keeps the text as typed, including the line that is not a number.
  EXPECT_EQ(editor->memThreads->Text(), u"7\r\nabc");
}

// The threads dialog filled past its height as a person types, then scrolled every way: the
// first line shown follows, typing goes where the caret is, and the picture shows the lines
// scrolled to with the caret on its line (looked at).
TEST_F(WindowTest, ThreadsDialogFilledPastItsHeightScrollsAndTakesTyping) {
  UseRealGlyphs();
  driver->ExpectModal(u"frmThreadsEditor", [](TGuiDriver& d, TCustomForm* f) {
    TPmMemo* m = static_cast<TfrmThreadsEditor*>(f)->memThreads;
    for (Integer i = 1; i <= 40; ++i) {
      d.TypeText(IntToStr(1000 + i));
      // No Enter after the last number, so the memo ends up with exactly 40 lines.
      if (i < 40) d.PressKey(VK_RETURN);
    }
    // The first visible line when the memo is scrolled to its end. It has to be above 10 so that
    // the steps below have room to move.
    const Integer last = 40 - m->LinesShown();
    ASSERT_GT(last, 10);
    EXPECT_EQ(m->FirstVisible(), last);
    // A wheel turn of 240 is two notches of 120, each worth three lines, so the view moves up by
    // 6.
    d.Wheel(m, 240);
    EXPECT_EQ(m->FirstVisible(), last - 6);
    d.PressKey(VK_HOME, ssCtrl);
    EXPECT_EQ(m->FirstVisible(), 0);
    d.PressKey(VK_NEXT);
    EXPECT_EQ(m->FirstVisible(), m->LinesShown());
    SCROLLBARINFO bar;
    GetScrollBarInfo(m->Handle(), OBJID_VSCROLL, &bar);
    // A point on the track 2 pixels above the lower arrow button, whose height is taken to equal
    // the bar's width. A click there scrolls one page down.
    const TPoint track{(bar.rcScrollBar.Left + bar.rcScrollBar.Right) / 2, bar.rcScrollBar.Bottom - bar.rcScrollBar.Width() - 2};
    d.MouseAt(track, WM_LBUTTONDOWN);
    d.MouseAt(track, WM_LBUTTONUP);
    // A second page after the first, but not beyond the last possible position.
    EXPECT_EQ(m->FirstVisible(), std::min(last, 2 * m->LinesShown()));
    d.PressKey(VK_END, ssCtrl);
    d.PressKey(VK_UP);
    d.PressKey(VK_UP);
    d.TypeText(u"7");
    EXPECT_EQ(m->FirstVisible(), last);
    d.Snapshot(f, u"profiler-threads-scrolled");
    d.Click(static_cast<TfrmThreadsEditor*>(f)->btnOK);
  });
  Click(form->tbProfileThreads);
  TStrings* lines = form->ThreadsEditor()->memThreads->Lines();
  ASSERT_EQ(lines->Count(), 40);
  EXPECT_EQ(lines->Strings(37), u"10387");
  EXPECT_EQ(lines->Strings(39), u"1040");
}

TEST_F(WindowTest, ShowFormAgainBringsTheSameWindow) {
  // SetUp has shown the window once already. Two more calls must find that window and not make
  // another.
  Handler()->ShowForm();
  Handler()->ShowForm();
  Integer windows = 0;
  for (Integer i = 0; i < Screen()->FormCount(); ++i)
    if (dynamic_cast<TPmProfilingForm*>(Screen()->Forms(i))) ++windows;
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(Supports(static_cast<IInterface*>(static_cast<IPmToolForm*>(form)), IPmToolForm::IID));
}

}  // namespace
