/*
 * Checks the save dialog, the folder selection and the directory edit against a recording provider
 * that answers in place of real dialogs. The fixture registers its extensions with the application
 * context and installs the provider. A test then queues answers, makes the call, and compares the
 * recorded requests, the caller's variables and the covers seen on the form while the dialog was
 * open. The directory edit tests reach the same provider through keys, clicks and the button. Two
 * tests stand apart: the filter table needs no fixture, and the folder form is walked through real
 * folders on disk.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EditorsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "appservices/uPellamClientACe.h"
#include "common/FakeProfiler.h"
#include "controls/StyleManagerFake.h"
#include "controls/iNCLDialogs.h"
#include "editors/uNCLFileDialogs.h"
#include "editors/uPmDirectoryEdit.h"
#include "runtime/iZOZFiles.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

namespace {
// Asks for a veil behind modal dialogs; the tests below expect one cover on the owner form while a
// dialog is open.
class TVeilClient : public TPmPellamClientACE {
 public:
  bool GetModalDialogVeil() override { return true; }
};

class TProfilerACe : public TTestProfilerACeGetters<TACeImplements<TPmApplicationContextExtension, IPmProfilerACe>> {
 public:
  // Reads the field at each call, so a test can swap the profiler after registration and the
  // extension hands out the new one.
  IPtr<IPmProfiler> GetUserInteractionProfiler() override { return Profiler; }
  IPtr<TTestLogProfiler> Profiler{New<TTestLogProfiler>()};
};

// Counts direct children of the parent only, recognised by component name; a cover nested deeper
// would be missed.
Integer Covers(TWinControl* parent) {
  Integer n = 0;
  for (Integer i = 0; i < parent->ControlCount(); ++i)
    if (static_cast<TComponent*>(parent->Controls(i))->Name() == u"_blurer") ++n;
  return n;
}

class FileDialogsTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    ctx = GetGlobalApplicationContext();
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    interactive = New<TPmInteractiveACe>();
    internals->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
    // No member keeps this client, so after this statement its life rests on the registry alone.
    internals->RegisterExtension(IPmPellamClientACe::IID, IPtr<IPmPellamClientACe>(New<TVeilClient>()).get());
    profiler = New<TProfilerACe>();
    internals->RegisterExtension(IPmProfilerACe::IID, IPtr<IPmProfilerACe>(profiler.get()).get());
    // The provider is a member of the fixture and is passed by address, so the one it replaces is
    // remembered and must be put back before the fixture dies.
    previous = SetCommonDialogProvider(&dialogs);
    // Runs while the dialog counts as open, which is the one moment a cover can be seen. A test
    // that sets its own OnDialog gets no entries in coversDuring.
    dialogs.OnDialog = [this] { coversDuring.push_back(Covers(form)); };
  }
  void TearDown() override {
    // Goes first, so that no later step of the tear-down can reach the recording provider.
    SetCommonDialogProvider(previous);
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    // Must list the same ids that SetUp registers; otherwise an extension would stay in the
    // context for the next test.
    for (const TGUID* iid : {&IPmInteractiveACe::IID, &IPmPellamClientACe::IID, &IPmProfilerACe::IID})
      internals->UnregisterExtension(*iid, true);
    profiler = nullptr;
    EditorsFixture::TearDown();
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmInteractiveACe> interactive;
  // Held as the concrete class, since the tests read its log and one of them replaces the profiler
  // inside it.
  IPtr<TProfilerACe> profiler;
  TRecordingDialogProvider dialogs;
  ICommonDialogProvider* previous = nullptr;
  // One entry for each dialog run, in order, while the handler from SetUp is in place.
  std::vector<Integer> coversDuring;
};
}  // namespace

TEST(FileDialogFilters, TheWholeTable) {
  // The position in this table is the numeric value of the filter kind, so a kind added in the
  // middle of the enumeration needs its text at the same place here. Each text is a row of
  // label|mask pairs, and several masks of one label are joined by semicolons.
  const char16_t* const expected[] = {
      u"Spustitelné soubory (exe, cmd, bat)|*.exe;*.cmd;*.bat",
      u"Data sestavy (rdt)|*.rdt",
      u"Definice okna (wdf)|*.wdf",
      u"Rich Text Format (rtf)|*.rtf|Textový soubor (txt)|*.txt",
      u"Excel 5 (xls)|*.xls",
      u"Exportní formát (exf)|*.exf|Textový soubor (txt)|*.txt",
      u"Pakovaný formát (pak)|*.pak|Streamovaný formát (str)|*.str|XML formát (xml)|*.xml",
      u"Sestava (rep)|*.rep|Textový soubor (txt)|*.txt",
      u"Soubory zálohy (bkp)|*.bkp",
      u"Exportní formát (exf)|*.exf",
      u"Portable Data Format (pdf)|*.pdf|Portable Data Format s el. podpisem (pdf)|*.pdf|Excel 2007 (xlsx)|*.xlsx|"
      u"Excel 5 (xls)|*.xls|Excel 95 z grafické předlohy (xls)|*.xls|Textový soubor s oddělovači (csv)|*.csv|"
      u"Textový soubor (txt)|*.txt|Rich Text Format (rtf)|*.rtf|Hypertext Markup Language (htm)|*.htm",
      u"XML formát (xml)|*.xml",
      u"Soubory CFG (cfg)|*.cfg",
      u"Soubory CFG (cfg)|*.cfg|Textový soubor (txt)|*.txt",
      u"Soubory DBF (dbf)|*.dbf",
      u"Soubory ODS (ods)|*.ods|Soubory SXC (sxc)|*.sxc|Všechny soubory (*.*)|*.*",
      u"Definiční soubor zálohy (bdf)|*.bdf",
      u"Soubor záplaty (ptc)|*.ptc",
      u"Soubory initdata (idt)|*.idt",
      u"Soubory zálohy jiného formátu (obk)|*.obk",
      u"Databáze FB (fdb)|*.fdb",
      u"DB Operace (dbo)|*.dbo|Všechny soubory (*.*)|*.*",
      u"Demodata (dem)|*.dem|Všechny soubory (*.*)|*.*",
      u"DB Export (dbe)|*.dbe|Všechny soubory (*.*)|*.*",
      u"Test (tst)|*.tst|Všechny soubory (*.*)|*.*",
      u"Excel 95 z grafické předlohy (xls)|*.xls",
      u"Portable Data Format (pdf)|*.pdf",
      u"Portable Data Format s el. podpisem (pdf)|*.pdf",
      u"Definice omezení (rst)|*.rst",
      u"Všechny soubory (*.*)|*.*",
      u"Excel 2007 (xlsx)|*.xlsx",
      u"Excel 97-2003 a Excel 2007 s makry (xls, xlsm)|*.xls;*.xlsm",
      u"Textový soubor s oddělovači (csv)|*.csv",
  };
  // fdfCSV is the last kind. The table has 33 texts, so its value must be 32; a kind added without
  // a text, or the reverse, stops the test before the loop.
  ASSERT_EQ(std::size(expected), size_t{fdfCSV} + 1);
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(GetFileDialogFilter(static_cast<TNCLFileDialogFilterKind>(i)), String(expected[i])) << i;
  try {
    // The first value past the table, whose valid range is 0 to 32. It must raise an assertion
    // instead of reading beyond the end.
    GetFileDialogFilter(static_cast<TNCLFileDialogFilterKind>(33));
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // Only the unit's name is looked for, so the rest of the message may change freely.
    EXPECT_NE(e.Message().find(u"iNCLFileDialogs"), String::npos) << U8(e.Message());
  }
}

TEST_F(FileDialogsTest, TheSimpleFormsPassTheirArgumentsInOrder) {
  String file = u"a.xlsx";
  Integer index = 2;
  // All three dialogs are cancelled, which lets the same file and index serve each call unchanged.
  dialogs.SaveAnswers = {{false}, {false}, {false}};
  // The form with a filter text takes the extension before the folder, while the forms with a
  // filter kind take the folder first. Both are strings, so a swap would compile; the distinct
  // values here would reveal it.
  EXPECT_FALSE(TNCLSaveDialog::ExecuteSimpleDialog(u"F", u"ext", u"/dir", u"Title", index, file, form));
  EXPECT_FALSE(TNCLSaveDialog::ExecuteSimpleDialog(fdfXLSX, u"/dir2", u"xlsx", u"T2", index, file, form));
  // This form has no index argument; the table below expects its request to carry 1, not the 2
  // left in the variable.
  EXPECT_FALSE(TNCLSaveDialog::ExecuteSimpleDialog(fdfCSV, u"/dir3", u"csv", u"T3", file, form));
  ASSERT_EQ(dialogs.SaveRequests.size(), 3u);
  // Compared for equality further down, so an additional option fails the test just as a missing
  // one does.
  const TOpenOptions simple =
      OpenOptionBit(ofOverwritePrompt) | OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofEnableSizing);
  struct Case {
    String filter, ext, dir, title;
    Integer index;
  } cases[] = {{u"F", u"ext", u"/dir", u"Title", 2},
               {u"Excel 2007 (xlsx)|*.xlsx", u"xlsx", u"/dir2", u"T2", 2},
               {u"Textový soubor s oddělovači (csv)|*.csv", u"csv", u"/dir3", u"T3", 1}};
  for (size_t i = 0; i < 3; ++i) {
    const TSaveDialogRequest& r = dialogs.SaveRequests[i];
    EXPECT_EQ(r.Filter, cases[i].filter) << i;
    EXPECT_EQ(r.DefaultExt, cases[i].ext) << i;
    EXPECT_EQ(r.InitialDir, cases[i].dir) << i;
    EXPECT_EQ(r.Title, cases[i].title) << i;
    EXPECT_EQ(r.FilterIndex, cases[i].index) << i;
    // The caller's file variable is also the name the dialog starts with.
    EXPECT_EQ(r.FileName, u"a.xlsx") << i;
    EXPECT_EQ(r.Options, simple) << i;
    EXPECT_EQ(r.Owner, form->Handle()) << i;
  }
  // Cancelled: the var arguments stay.
  EXPECT_EQ(file, u"a.xlsx");
  EXPECT_EQ(index, 2);
}

TEST_F(FileDialogsTest, TheComponentIsTheLayersSaveDialog) {
  auto* dialog = New<TNCLSaveDialog>(form);
  ASSERT_TRUE(dialog->InheritsFrom(TSaveDialog::StaticClass()));
  std::vector<String> events;
  // Each event is an object pointer paired with a method, so handlers and the log it points to
  // must outlive the dialog.
  struct TEvents {
    std::vector<String>* log;
    void Show(TObject*) { log->push_back(u"show"); }
    void Close(TObject*) { log->push_back(u"close"); }
  } handlers{&events};
  dialog->OnShow = {&handlers, &TEvents::Show};
  dialog->OnClose = {&handlers, &TEvents::Close};
  // The properties are set and the first run is made through the base class, which shows that code
  // knowing only TSaveDialog reaches the same provider.
  TSaveDialog* plain = dialog;
  plain->SetFilter(u"Text|*.txt");
  plain->SetDefaultExt(u"txt");
  plain->SetFileName(u"start");
  // The cancelled answer carries an empty name, which must not replace "start"; the confirmed one
  // gives a new path.
  dialogs.SaveAnswers = {{false, u"", 1}, {true, u"/w/out.txt", 1}};
  EXPECT_FALSE(plain->Execute(form->Handle()));
  EXPECT_EQ(plain->FileName(), u"start");
  EXPECT_TRUE(dialog->Execute(form));  // the library's steps, then the same request
  EXPECT_EQ(plain->FileName(), u"/w/out.txt");
  EXPECT_EQ(plain->Files(), std::vector<String>{u"/w/out.txt"});
  ASSERT_EQ(dialogs.SaveRequests.size(), 2u);
  EXPECT_EQ(dialogs.SaveRequests.back().Filter, u"Text|*.txt");
  EXPECT_EQ(dialogs.SaveRequests.back().DefaultExt, u"txt");
  // Each run gives one show and one close, the cancelled run included.
  EXPECT_EQ(events, (std::vector<String>{u"show", u"close", u"show", u"close"}));
  // The dialog still points at the local handlers, so it is freed before they go out of scope
  // instead of being left to its owner.
  FreeObj(dialog);
}

TEST_F(FileDialogsTest, AConfirmedChoiceGivesTheFileAndTheFilterIndexUnderACover) {
  String file = u"old";
  Integer index = 1;
  // The answer differs from the starting name and from index 1, so both have to be written back
  // for the checks to pass.
  dialogs.SaveAnswers = {{true, u"/tmp/new.csv", 3}};
  EXPECT_TRUE(TNCLSaveDialog::ExecuteSimpleDialog(u"F", u"csv", u"", u"T", index, file, form));
  EXPECT_EQ(file, u"/tmp/new.csv");
  EXPECT_EQ(index, 3);
  // One cover while the dialog was open, and none once the call has returned.
  EXPECT_EQ(coversDuring, std::vector<Integer>{1});
  EXPECT_EQ(Covers(form), 0);
  // Checked before the second call, which would add its own lines to the log.
  EXPECT_EQ(profiler->Profiler->Log,
            (std::vector<String>{u"enter NCLSaveDialog.Execute", u"exit NCLSaveDialog.Execute"}));
  // The top-most sentinel: no owner and no cover.
  dialogs.SaveAnswers = {{true, u"x", 1}};
  EXPECT_TRUE(TNCLSaveDialog::ExecuteSimpleDialog(u"F", u"csv", u"", u"T", index, file, ParentFormTopMost));
  EXPECT_EQ(dialogs.SaveRequests.back().Owner, HWND(0));
  EXPECT_EQ(coversDuring.back(), 0);
}

TEST_F(FileDialogsTest, AWorkersCallRunsOnTheMainThreadWithItsArgumentsCopiedBack) {
  dialogs.SaveAnswers = {{true, u"/w/file.txt", 2}};
  std::thread::id dialogThread;
  // Replaces the fixture's cover counter; here only the thread that runs the dialog matters.
  dialogs.OnDialog = [&] { dialogThread = std::this_thread::get_id(); };
  String file = u"start";
  Integer index = 1;
  // Atomic because the main thread polls it while the worker writes it. The result and the
  // arguments are plain variables, read only after the join.
  std::atomic<bool> done{false};
  bool result = false;
  // The dialog call needs the main thread, so that thread has to go on serving CheckSynchronize
  // until done is set. Joining at once would leave both threads waiting for each other.
  std::thread worker([&] {
    result = TNCLSaveDialog::ExecuteSimpleDialog(fdfAll, u"", u"", u"T", index, file, nullptr);
    done = true;
  });
  while (!done) CheckSynchronize(10);
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(dialogThread, std::this_thread::get_id());
  EXPECT_EQ(file, u"/w/file.txt");
  EXPECT_EQ(index, 2);
  // The request still holds the worker's original name, so the argument travelled to the main
  // thread before the answer overwrote it.
  EXPECT_EQ(dialogs.SaveRequests.back().FileName, u"start");
}

TEST_F(FileDialogsTest, ANonInteractiveProcessIsRefusedBeforeAnyDialogOrCover) {
  AsIntf<IPmInteractiveACe>(ctx)->SetToNonInteractive();  // the extension initialises on first use
  // Taken before the call, so that a component left behind on the form by the refused dialog would
  // show as a difference.
  const Integer components = form->ComponentCount();
  String file = u"f";
  Integer index = 1;
  try {
    TNCLSaveDialog::ExecuteSimpleDialog(u"F", u"", u"", u"T", index, file, form);
    FAIL() << "no refusal";
  } catch (const ECannotShowWindow& e) {
    // The text names the dialog's class, so renaming the class changes the message users see.
    EXPECT_EQ(e.Message(), u"Okno TNCLSaveDialog nelze modálně zobrazit");
  }
  EXPECT_TRUE(dialogs.SaveRequests.empty());
  EXPECT_EQ(Covers(form), 0);
  EXPECT_EQ(form->ComponentCount(), components);  // the dialog was freed
}

TEST_F(FileDialogsTest, TheFolderSelection) {
  // Serves both ways: the folder the dialog starts in and, after a confirmation, the chosen one.
  String dir = u"/start";
  dialogs.FolderAnswers = {{false}, {true, u"/chosen"}};
  EXPECT_FALSE(SelectFolder(u"Caption", dir, form));
  EXPECT_EQ(dir, u"/start");
  EXPECT_TRUE(SelectFolder(u"Caption", dir, form));
  EXPECT_EQ(dir, u"/chosen");
  ASSERT_EQ(dialogs.FolderRequests.size(), 2u);
  EXPECT_EQ(dialogs.FolderRequests[0].Caption, u"Caption");
  EXPECT_EQ(dialogs.FolderRequests[0].Directory, u"/start");
  EXPECT_EQ(dialogs.FolderRequests[0].Owner, form->Handle());
  // The cancelled dialog is covered just like the confirmed one.
  EXPECT_EQ(coversDuring, (std::vector<Integer>{1, 1}));
  EXPECT_EQ(Covers(form), 0);
}

// Uses the base fixture and its own provider object, so no recorded answers come into play. The
// modal form itself is driven and its list is filled from the disk.
TEST_F(EditorsFixture, TheDefaultFolderFormWalksDownTheSubFolders) {
  const std::string base = ProcessFilePath("folders");
  // Leftovers of an earlier run would change the number of entries expected in the list.
  std::filesystem::remove_all(base);
  // Creating "/b/c" also makes "/b", which gives two folders at the top and one below b.
  for (const char* sub : {"/a", "/b/c"}) std::filesystem::create_directories(base + sub);
  std::ofstream(base + "/file.txt") << "x";
  // The request speaks in backslash paths while the form shows the POSIX path, so the two are
  // compared with different strings below.
  const String start = FromPosixPath(base);
  TFormDialogProvider provider;
  struct Case {
    const char* name;
    bool confirm;
    String expected;
  } cases[] = {{"confirmed below", true, start + u"\\b"}, {"cancelled", false, start}};
  for (const Case& c : cases) {
    TSelectFolderRequest request;
    request.Caption = u"Vyber";
    request.Directory = start;
    // The handler has to be in place before SelectFolder, because that call returns only after the
    // modal form has closed.
    driver->ExpectModal(u"FolderDialog", [&](TGuiDriver&, TCustomForm* f) {
      auto* list = static_cast<TListBox*>(f->FindComponent(u"Folders"));
      auto* path = static_cast<TEdit*>(f->FindComponent(u"Path"));
      EXPECT_EQ(U8(path->Text()), base) << c.name;  // shown in this machine's form
      ASSERT_EQ(list->Items()->Count(), 3) << c.name;  // "..", a, b: the file is no folder
      list->SetItemIndex(list->Items()->IndexOf(u"b"));
      // Calls the handler directly with b selected, which stands for a double click on that row.
      list->OnDblClick(list);
      EXPECT_EQ(U8(path->Text()), base + "/b") << c.name;
      EXPECT_EQ(list->Items()->Count(), 2) << c.name;  // now "..", and the sub-folders of b
      // In the second case the form is cancelled after walking into b, so the unchanged request
      // shows that walking alone commits nothing.
      f->SetModalResult(c.confirm ? mrOk : mrCancel);
    });
    EXPECT_EQ(provider.SelectFolder(request), c.confirm) << c.name;
    EXPECT_EQ(request.Directory, c.expected) << c.name;
  }
  std::filesystem::remove_all(base);
}

namespace {
// Makes inherited members callable from the tests and adds a way to press the button without the
// mouse.
class TTestDirectoryEdit : public TPmDirectoryEdit {
 public:
  using TPmDirectoryEdit::SetDefaultImageIndexes;
  using TPmDirectoryEdit::TPmDirectoryEdit;
  using TPmDirectoryEdit::UpdateStyleColors;
  void DoButtonClick() { ButtonClick(); }
};

// Changes the name and answers Action as set; logs what it saw.
struct TDialogEvents {
  // Empty means that the name is left as it came.
  String newName;
  bool action = true;
  std::vector<String> seen;
  void Handle(TObject*, String& Name, bool& Action) {
    // Logged before the change below, so the list holds what the edit passed in.
    seen.push_back(Name);
    if (!newName.empty()) Name = newName;
    Action = action;
  }
};

class DirectoryEditTest : public FileDialogsTest {
 public:
  TTestDirectoryEdit* NewEdit() {
    auto* e = New<TTestDirectoryEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 160, 21);
    // The key presses in the tests go to the focused control, so the edit needs the focus first.
    e->SetFocus();
    driver->PumpUntilIdle();
    return e;
  }
};
}  // namespace

TEST_F(DirectoryEditTest, TheDialogStartsAtTheTextTheInitialFolderOrTheDocuments) {
  // The text wins over the initial folder, and the documents folder is used only when both are
  // empty.
  struct Case {
    String text, initialDir, start;
  } cases[] = {{u"\\data\\x", u"\\init", u"\\data\\x"},
               {u"", u"\\init", u"\\init"},
               {u"", u"", ZOZFile::GetSpecialFolderLocation(CSIDL_PERSONAL)}};
  TTestDirectoryEdit* e = NewEdit();
  for (const Case& c : cases) {
    // Both values are set in each round, so nothing carries over from the case before.
    e->SetText(c.text);
    e->SetInitialDir(c.initialDir);
    driver->PressKey(VK_DOWN, ssAlt);
    ASSERT_FALSE(dialogs.FolderRequests.empty());
    EXPECT_EQ(dialogs.FolderRequests.back().Directory, c.start) << U8(c.start);
    EXPECT_EQ(dialogs.FolderRequests.back().Caption, u"Zvolte příslušný adresář:");
    EXPECT_EQ(e->Text(), c.text);  // cancelled
  }
  EXPECT_EQ(coversDuring, (std::vector<Integer>{1, 1, 1}));
}

TEST_F(DirectoryEditTest, TheEventsAroundTheDialogMayChangeTheNameOrVetoIt) {
  TTestDirectoryEdit* e = NewEdit();
  e->SetText(u"\\old");
  // Separate objects, so that each event has its own log, new name and answer.
  TDialogEvents before, after;
  e->OnBeforeDialog = {&before, &TDialogEvents::Handle};
  e->OnAfterDialog = {&after, &TDialogEvents::Handle};
  // The before event's name starts the dialog; the after event sees the choice.
  before.newName = u"\\changed";
  dialogs.FolderAnswers = {{true, u"\\chosen"}};
  // The text "\old" goes to the before event, which turns it into "\changed"; the dialog starts
  // there and answers "\chosen", which passes the after event and becomes the text.
  e->DoButtonClick();
  EXPECT_EQ(dialogs.FolderRequests.back().Directory, u"\\changed");
  EXPECT_EQ(after.seen, std::vector<String>{u"\\chosen"});
  EXPECT_EQ(e->Text(), u"\\chosen");
  // A veto before: no dialog; a veto after: the text stays.
  before.action = false;
  e->DoButtonClick();
  // Still the one request from the first click.
  EXPECT_EQ(dialogs.FolderRequests.size(), 1u);
  before.action = true;
  after.action = false;
  dialogs.FolderAnswers = {{true, u"\\other"}};
  e->DoButtonClick();
  // The count has risen to 2, so the second veto came after the dialog had run and only kept the
  // answer out of the text.
  EXPECT_EQ(dialogs.FolderRequests.size(), 2u);
  EXPECT_EQ(e->Text(), u"\\chosen");
}

TEST_F(DirectoryEditTest, NoDialogOnAReadOnlyOrDisabledEdit) {
  TTestDirectoryEdit* e = NewEdit();
  // Each case blocks the edit in one way only, so neither check can hide behind the other.
  struct Case {
    const char* name;
    bool readOnly, enabled;
  } cases[] = {{"read-only", true, true}, {"disabled", false, false}};
  for (const Case& c : cases) {
    e->SetReadOnly(c.readOnly);
    e->SetEnabled(c.enabled);
    driver->PressKey(VK_DOWN, ssAlt);
    e->DoButtonClick();
    driver->Click(e->Button()->Glyph());
    // The requests are not cleared between the cases, so a dialog opened in the first one fails
    // the second as well.
    EXPECT_TRUE(dialogs.FolderRequests.empty()) << c.name;
    e->SetReadOnly(false);
    e->SetEnabled(true);
  }
}

TEST_F(DirectoryEditTest, AConfirmedChoiceMarksTheEditModifiedEvenForTheSameFolder) {
  TTestDirectoryEdit* e = NewEdit();
  e->SetText(u"\\same");
  // Cleared after the text is set, so the flag checked below can only come from the dialog.
  e->SetModified(false);
  dialogs.FolderAnswers = {{true, u"\\same"}};
  driver->Click(e->Button()->Glyph());
  EXPECT_EQ(e->Text(), u"\\same");
  EXPECT_TRUE(e->Modified());
  // Bound: the record goes into edit mode and takes the choice.
  e->SetDataSource(source.get());
  e->SetDataField(u"Name");
  dialogs.FolderAnswers = {{true, u"\\bound"}};
  e->DoButtonClick();
  // The choice has to put the dataset into edit mode by itself, as nothing else here calls for it.
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(e->Text(), u"\\bound");
}

TEST_F(DirectoryEditTest, DialogOptionsAreKeptAndUnused) {
  TTestDirectoryEdit* e = NewEdit();
  const TPropInfo* prop = GetPropInfo(e->ClassType(), u"DialogOptions");
  // Stops here if the property cannot be found by name, since the calls below work through its
  // description.
  ASSERT_NE(prop, nullptr);
  SetSetProp(e, prop, u"sdAllowCreate,sdPrompt");
  EXPECT_EQ(GetSetProp(e, prop), u"sdAllowCreate,sdPrompt");
  // The set is kept as a bit mask in which each option's ordinal is its bit number.
  EXPECT_EQ(e->DialogOptions(), (1u << sdAllowCreate) | (1u << sdPrompt));
  dialogs.FolderAnswers = {{true, u"\\x"}};
  e->DoButtonClick();
  EXPECT_EQ(e->Text(), u"\\x");  // no creation, no prompt
}

TEST_F(DirectoryEditTest, TheGlyphImagePerState) {
  using B = TNCLEditButton;
  TTestDirectoryEdit* e = NewEdit();
  auto* list = New<TCustomImageList>(form);
  TOwned<TBitmap> strip{New<TBitmap>()};
  // Cut into 16-pixel squares this strip gives 36 images, numbered 0 to 35, so the highest index
  // expected below exists.
  strip->SetSize(16 * 36, 16);
  list->AddMasked(strip.get(), clFuchsia);
  e->SetImages(list);
  e->SetDefaultImageIndexes();
  struct Case {
    bool enabled;
    B::TButtonState state;
    Integer index;
  } cases[] = {{true, B::bsNormal, 33}, {true, B::bsHot, 35}, {true, B::bsPushed, 33}, {false, B::bsNormal, 30}};
  // A pushed button shares image 33 with the normal state; only the hot and the disabled states
  // have their own.
  for (const Case& c : cases) {
    e->Button()->SetEnabled(c.enabled);
    e->Button()->Glyph()->SetState(c.state);
    EXPECT_EQ(e->Button()->Glyph()->GetGlyphImageIndex(), c.index) << c.state;
  }
}

TEST_F(DirectoryEditTest, AFocusedEditUnderACustomStyleHasItsOwnButtonColour) {
  TStyleManagerScope manager;
  manager->Colors = {{u"acl_editbackenabled", 0x222222}, {u"acl_editbackfocused", 0x444444}};
  const std::string path = ProcessFilePath("style/diredit.vsf");
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before it is loaded.
  std::ofstream(path, std::ios::binary) << "[style]\nname = DirEditTest\n[end]\n";
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  style->LoadFromFile(UTF8ToString(path));
  TTestDirectoryEdit* e = NewEdit();
  TStyleManager::SetStyle(style.get());
  e->UpdateStyleColors();
  // The style is put back before the checks, so a failure cannot leave it active. The colours read
  // afterwards are therefore those stored by the update.
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(e->EditButtonNormalColor(), 0x222222);
  EXPECT_EQ(e->EditButtonFocusedColor(), 0x444444);
  // Without a custom style the update has to drop the focused colour again, not keep the earlier
  // one.
  e->UpdateStyleColors();
  EXPECT_EQ(e->EditButtonFocusedColor(), kNoButtonColor);
}

// The save form's clean-ups (the profiler's exit, the cover, the dialog's free) follow the
// clean-up rule: a failing exit reaches the caller, or is reported while the dialog's own
// error passes; the cover goes either way.
TEST_F(FileDialogsTest, AFailingProfilerExitFollowsTheCleanupRuleAndTheCoverGoes) {
  class TFailingExit : public TTestLogProfiler {
   public:
    void Exit(const String&, const String&) override { throw EConvertError(u"clean-up"); }
  };
  // The registered extension stays the same; its getter returns this profiler from now on.
  profiler->Profiler = New<TFailingExit>();
  ExpectCleanupRule([&](bool AWorkFails) {
    // Set anew in each call, as the flag decides whether the dialog fails with an error of its own
    // besides the failing exit.
    dialogs.OnDialog = [AWorkFails] {
      if (AWorkFails) throw EAbort();
    };
    dialogs.SaveAnswers = {{true, u"x", 1}};
    String file;
    Integer index = 1;
    TNCLSaveDialog::ExecuteSimpleDialog(u"F", u"csv", u"", u"T", index, file, form);
  });
  EXPECT_EQ(Covers(form), 0);
}
