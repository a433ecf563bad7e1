// The tab and page control: page bookkeeping, activation order, the frame controllers, the
// user's path through the native tabs, the window's re-creation and the failure texts.
#include <functional>

#include "ControlsFixture.h"
#include "controls/uVclPageControl.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/NativeTabs.h"

namespace {

// A page with a frame controller: logs the calls; CanChange answers Allow.
class TControllerSheet : public TImplements<TNvclTabSheet, IPmFrameControllerTabSheet> {
 public:
  using TImplements::TImplements;
  void DeactivatePage() override { gLog.push_back(u"Deactivate " + Name()); }
  void ActivatePage() override { gLog.push_back(u"Activate " + Name()); }
  // Leaves no log entry, so the exact call sequences compared in the tests show activations and
  // deactivations only.
  bool CanChange() override { return Allow; }
  bool Allow = true;
};

// Event sinks that log.
struct TSink {
  // The sender must be a named component, because the log identifies pages by Name and not by
  // caption.
  void Show(TObject* sender) { gLog.push_back(u"Show " + static_cast<TComponent*>(sender)->Name()); }
  void Hide(TObject* sender) { gLog.push_back(u"Hide " + static_cast<TComponent*>(sender)->Name()); }
  // Stands in for a faulty event handler, to see whether a page change survives the exception.
  void Raise(TObject*) { throw Exception(u"handler failed"); }
  // Logs before answering, so a refused change still leaves its "Changing" entry.
  void Changing(TObject*, bool& allow) {
    gLog.push_back(u"Changing");
    allow = AllowChange;
  }
  void Change(TObject*) { gLog.push_back(u"Change"); }
  void Exit(TObject* sender) {
    // The form refuses to let the focus go: it goes back to the edit.
    if (Keep) Keep->SetFocus();
  }
  bool AllowChange = true;
  // The control that takes the focus back when another is being left; null lets the focus go.
  TWinControl* Keep = nullptr;
};

// Asks the native control by message instead of reading the sheet's property, so a wrong mapping
// from tabs to pages shows up. The mask limits the request to the image, the one field that may be
// read afterwards.
Integer NativeImage(TNVclCustomTabControl* c, Integer i) {
  TCITEM item;
  item.mask = TCIF_IMAGE;
  SendMessage(c->Handle(), TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

// Returns a snapshot taken through the current handle. Call it again after each change, as a
// setter may have replaced the window.
TNativeState Native(TWinControl* c) {
  TNativeState n;
  GetNativeState(c->Handle(), &n);
  return n;
}

class PageControlTest : public ControlsFixture {
 protected:
  // The form is not shown here, so a test can add pages or start loading before it appears and
  // choose when windows come into play.
  void SetUp() override {
    ControlsFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetName(u"F");
    form->SetBounds(0, 0, 500, 400);
    pages = New<TNVclPageControl>(form);
    pages->SetName(u"pc");
    pages->SetParent(form);
    pages->SetBounds(0, 0, 400, 300);
  }
  // The form owns the controls and sheets, so freeing it clears them all. The style and the armed
  // tab failure live outside the form and would carry over into the next test if they were not
  // reset.
  void TearDown() override {
    FreeObj(form);
    TStyleManager::SetStyle(nullptr);
    SetTabControlFailNext(false);
    ControlsFixture::TearDown();
  }
  // Name, caption, tab visibility and handlers are set before SetPageControl, so the page joins in
  // its final state and a hidden page never has a tab to take out. Events fired while joining
  // already reach the log, which is why tests clear it before the step they measure.
  template <class T = TNvclTabSheet>
  T* AddSheet(const String& name, bool tabVisible = true) {
    T* sheet = New<T>(form);
    sheet->SetName(name);
    sheet->SetCaption(name);
    sheet->SetTabVisible(tabVisible);
    sheet->OnShow = TNotifyEvent(&sink, &TSink::Show);
    sheet->OnHide = TNotifyEvent(&sink, &TSink::Hide);
    sheet->SetPageControl(pages);
    return sheet;
  }
  String Tabs() {
    String out;
    TStrings* tabs = pages->GetTabList();
    for (Integer i = 0; i < tabs->Count(); ++i)
      out += (i ? u"," : u"") + tabs->Strings(i);
    return out;
  }
  // Goes by each page's own Visible flag and not by the active page, so two pages left showing at
  // once appear as "a,b" instead of passing unnoticed.
  String Visible(TNVclPageControl* control = nullptr) {
    if (!control) control = pages;
    String out;
    for (Integer i = 0; i < control->GetPageCount(); ++i)
      if (control->GetPage(i)->Visible()) out += (out.empty() ? u"" : u",") + control->GetPage(i)->Caption();
    return out;
  }
  TForm* form = nullptr;
  TNVclPageControl* pages = nullptr;
  TSink sink;
};

TEST_F(PageControlTest, DefaultsAtCreation) {
  auto* tabs = New<TNVclCustomTabControl>(form);
  auto* sheet = New<TNvclTabSheet>(form);
  EXPECT_EQ(tabs->Width(), 289);
  EXPECT_EQ(tabs->Height(), 193);
  EXPECT_TRUE(tabs->TabStop());
  EXPECT_EQ(tabs->ControlStyle(), csAcceptsControls | csDoubleClicks | csPannable | csGestures);
  // Controls are not dropped onto a page control: its children are its sheets.
  EXPECT_EQ(pages->ControlStyle(), csOpaque | csDoubleClicks | csPannable | csGestures);
  EXPECT_EQ(pages->TabIndex(), -1);
  EXPECT_EQ(pages->ActivePageIndex(), -1);
  EXPECT_EQ(sheet->Align(), alClient);
  EXPECT_FALSE(sheet->Visible());
  EXPECT_TRUE(sheet->TabVisible());
  EXPECT_EQ(sheet->PageIndex(), -1);
  EXPECT_EQ(sheet->TabIndex(), -1);
  // Masking with the expected flags checks that these are present while allowing the sheet to have
  // others.
  const TControlStyle added = csAcceptsControls | csNoDesignVisible | csParentBackground | csPannable;
  EXPECT_EQ(sheet->ControlStyle() & added, added);
  EXPECT_EQ(pages->GetTabSheetClass(), TNvclTabSheet::StaticClass());
}

TEST_F(PageControlTest, HiddenTabsMapTabsToPagesAndImages) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b", false);
  TNvclTabSheet* c = AddSheet(u"c");
  TNvclTabSheet* d = AddSheet(u"d", false);
  TNvclTabSheet* e = AddSheet(u"e");
  // Every page gets a different image, so a lookup by the wrong index cannot pass: tab 1 belongs
  // to page 2 (c) and must give 12, where using the tab index as a page index would give 11.
  const Integer images[] = {10, 11, 12, 13, 14};
  for (Integer i = 0; i < 5; ++i) pages->GetPage(i)->SetImageIndex(images[i]);
  form->Show();

  EXPECT_EQ(Tabs(), u"a,c,e");
  struct Expect {
    TNvclTabSheet* sheet;
    Integer tabIndex;
  };
  for (const Expect& x : {Expect{a, 0}, {b, -1}, {c, 1}, {d, -1}, {e, 2}}) {
    SCOPED_TRACE(x.tabIndex);
    EXPECT_EQ(x.sheet->TabIndex(), x.tabIndex);
    EXPECT_EQ(x.sheet->TabShowing(), x.tabIndex >= 0);
    if (x.tabIndex >= 0) {
      EXPECT_EQ(pages->GetTabList()->Objects(x.tabIndex), x.sheet);
      // The tab's image is its own page's, hidden pages skipped.
      EXPECT_EQ(NativeImage(pages, x.tabIndex), x.sheet->ImageIndex());
    }
  }
  // Showing a hidden tab puts it in page order; hiding one takes it out.
  b->SetTabVisible(true);
  EXPECT_EQ(Tabs(), u"a,b,c,e");
  EXPECT_EQ(c->TabIndex(), 2);
  // Tab 0 is now b, which is page 1, so its native image must be 11 although a, with image 10, is
  // still the first page.
  a->SetTabVisible(false);
  EXPECT_EQ(Tabs(), u"b,c,e");
  EXPECT_EQ(NativeImage(pages, 0), 11);
  // A caption change rewrites the tab.
  c->SetCaption(u"&Cee");
  EXPECT_EQ(Tabs(), u"b,&Cee,e");
  // A page moved by its PageIndex takes its tab along.
  e->SetPageIndex(0);
  EXPECT_EQ(Tabs(), u"e,b,&Cee");
  EXPECT_EQ(e->PageIndex(), 0);
  // A hidden tab does not cost a page its place: the pages now run e, a, b, c, d, so a is page 1
  // without having a tab.
  EXPECT_EQ(a->PageIndex(), 1);
}

TEST_F(PageControlTest, FindNextPageWrapsFromInsideAndOutside) {
  // Without pages the search returns null and SelectNextPage has to accept that quietly.
  EXPECT_EQ(pages->FindNextPage(nullptr, true, true, false), nullptr);
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePageIndex(), -1);

  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b", false);
  TNvclTabSheet* c = AddSheet(u"c");
  TNvclTabSheet* d = AddSheet(u"d");
  // Now b fails only the tab-visible filter and d only the enabled filter, so the cases below can
  // tell the two apart.
  d->SetEnabled(false);
  auto* stranger = New<TNvclTabSheet>(form);
  struct Case {
    const char* name;
    TNvclTabSheet* from;
    bool forward, visible, enabled;
    TNvclTabSheet* expected;
  };
  // With pages a, b, c, d, going backward from a wraps to d. If enabled pages are required, d is
  // refused and the walk goes on to c. A start page that is null or not in the control begins at
  // the first page going forward and at the last going backward.
  const Case cases[] = {
      {"forward", a, true, false, false, b},
      {"forward, visible tabs", a, true, true, false, c},
      {"wraps forward", d, true, true, false, a},
      {"backward wraps", a, false, false, false, d},
      {"backward, enabled and visible", a, false, true, true, c},
      {"outside, forward: the first", stranger, true, true, false, a},
      {"outside, backward: the last", stranger, false, true, false, d},
      {"nil is outside", nullptr, false, true, true, c},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.name);
    EXPECT_EQ(pages->FindNextPage(x.from, x.forward, x.visible, x.enabled), x.expected);
  }
  // The only acceptable page is found from itself.
  c->SetTabVisible(false);
  d->SetTabVisible(false);
  // With b, c and d hidden, the walk passes the end and comes back to its start, so a is its own
  // successor and SelectNextPage changes nothing.
  EXPECT_EQ(pages->FindNextPage(a, true, true, false), a);
  pages->SetActivePage(a);
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePage(), a);
  FreeObj(stranger);
}

TEST_F(PageControlTest, SelectNextPageAsksAndNotifies) {
  auto* a = AddSheet<TControllerSheet>(u"a");
  auto* b = AddSheet<TControllerSheet>(u"b");
  form->Show();
  pages->OnChanging = TTabChangingEvent(&sink, &TSink::Changing);
  pages->OnChange = TNotifyEvent(&sink, &TSink::Change);
  gLog.clear();
  sink.AllowChange = false;
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePage(), a);
  sink.AllowChange = true;
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(pages->TabIndex(), 1);
  // The first "Changing" is the refused attempt, which leads to nothing else. In the accepted one
  // the old page is deactivated first, the new page is shown before the old one is hidden, and the
  // new controller is activated only after OnChange.
  EXPECT_EQ(gLog, (std::vector<String>{u"Changing", u"Changing", u"Deactivate a", u"Show b", u"Hide a", u"Change",
                                       u"Activate b"}));
}

TEST_F(PageControlTest, UserAndCodeChangesCallTheFrameControllers) {
  auto* a = AddSheet<TControllerSheet>(u"a");
  auto* b = AddSheet<TControllerSheet>(u"b");
  form->Show();
  pages->OnChange = TNotifyEvent(&sink, &TSink::Change);
  gLog.clear();
  // The user: the old page deactivated, the new one activated.
  driver->Choose(pages, u"b");
  EXPECT_EQ(gLog, (std::vector<String>{u"Deactivate a", u"Show b", u"Hide a", u"Change", u"Activate b"}));
  EXPECT_EQ(pages->ActivePage(), b);
  // Code: only the old one is deactivated, until the caller notifies.
  gLog.clear();
  // Setting the page from code calls neither OnChange nor ActivatePage. A caller that relies on
  // the new page's controller must follow up with NotifyPageChanged.
  pages->SetActivePage(a);
  EXPECT_EQ(gLog, (std::vector<String>{u"Deactivate b", u"Show a", u"Hide b"}));
  pages->NotifyPageChanged();
  EXPECT_EQ(gLog.back(), u"Activate a");
  EXPECT_EQ(pages->TabIndex(), 0);
  // CanLeavePage asks the active page's controller; the control itself does not.
  a->Allow = false;
  EXPECT_FALSE(pages->CanLeavePage());
  // A veto in OnChanging keeps the user on the page.
  pages->OnChanging = TTabChangingEvent(&sink, &TSink::Changing);
  sink.AllowChange = false;
  gLog.clear();
  driver->Choose(pages, u"b");
  // The veto comes before any page work: no controller is deactivated, no page is shown or hidden,
  // and the tab index stays with page a.
  EXPECT_EQ(gLog, (std::vector<String>{u"Changing"}));
  EXPECT_EQ(pages->ActivePage(), a);
  EXPECT_EQ(pages->TabIndex(), 0);
}

TEST_F(PageControlTest, RemovingPagesActivatesTheNextVisibleOne) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b", false);
  TNvclTabSheet* c = AddSheet(u"c");
  form->Show();
  pages->SetActivePage(c);
  // The next page forward with a visible tab, wrapping past the end.
  FreeObj(c);
  EXPECT_EQ(pages->ActivePage(), a);
  EXPECT_EQ(pages->TabIndex(), 0);
  EXPECT_EQ(Visible(), u"a");
  // This page never had a tab, so leaving must lower the page count from 2 to 1 without touching
  // a's tab.
  b->SetPageControl(nullptr);
  EXPECT_EQ(b->PageIndex(), -1);
  EXPECT_EQ(pages->GetPageCount(), 1);
  // The only page leaves: nothing is active.
  a->SetParent(form);
  EXPECT_EQ(pages->ActivePage(), nullptr);
  EXPECT_EQ(pages->ActivePageIndex(), -1);
  EXPECT_EQ(pages->GetTabList()->Count(), 0);
  FreeObj(b);
}

TEST_F(PageControlTest, AFormThatKeepsTheFocusCancelsTheChange) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b");
  auto* edit = New<TEdit>(form);
  edit->SetParent(a);
  auto* other = New<TEdit>(form);
  other->SetParent(b);
  form->Show();
  edit->SetFocus();
  // Leaving page a makes edit lose the focus, and its exit handler takes the focus straight back.
  // The control has to notice this before showing b: page and tab stay at a, and neither a show
  // nor a hide event is logged.
  sink.Keep = edit;
  edit->OnExit = TNotifyEvent(&sink, &TSink::Exit);
  gLog.clear();
  pages->SetActivePage(b);
  EXPECT_EQ(pages->ActivePage(), a);
  EXPECT_EQ(pages->TabIndex(), 0);
  EXPECT_EQ(form->ActiveControl(), edit);
  EXPECT_TRUE(gLog.empty());
  // Let go: the new page takes the focus to its first control.
  sink.Keep = nullptr;
  pages->SetActivePage(b);
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(PageControlTest, AHiddenFormsActiveControlOnThePageDoesNotStopTheChange) {
  // The settings dialog's shape with its active control on the stored page: loading and a
  // change before the form shows go through; the shown form focuses what it can.
  form->BeginLoading();
  TNvclTabSheet* general = AddSheet(u"tsGeneral");
  TNvclTabSheet* files = AddSheet(u"tsFiles");
  auto* edit = New<TEdit>(form);
  edit->SetParent(files);
  pages->SetActivePage(files);
  // The edit sits on the files page, which is hidden again before the form is shown, so the form
  // holds an active control that cannot take the focus. That must not block the change to the
  // general page.
  form->SetActiveControl(edit);
  AddSheet(u"tsSignature");
  form->EndLoading();
  EXPECT_EQ(Visible(), u"tsFiles");
  pages->SetActivePage(general);
  EXPECT_EQ(Visible(), u"tsGeneral");
  form->Show();
  // Both outcomes are accepted, no active control or one that can take the focus; what must not
  // remain is the edit on the hidden page.
  EXPECT_TRUE(form->ActiveControl() == nullptr || form->ActiveControl()->CanFocus());
  pages->SetActivePage(files);
  form->SetActiveControl(edit);
  pages->SetActivePage(general);
  // The general page has no control of its own to focus, so the sheet itself becomes the active
  // control.
  EXPECT_EQ(form->ActiveControl(), general);
}

TEST_F(PageControlTest, CtrlTabAndAcceleratorsChangePages) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b");
  TNvclTabSheet* c = AddSheet(u"c", false);
  auto* edit = New<TEdit>(form);
  edit->SetParent(a);
  b->SetCaption(u"&Second");
  form->Show();
  edit->SetFocus();
  // The key goes to the edit inside page a, so the page control has to pick up Ctrl+Tab from a
  // control nested in one of its pages; adding Shift goes back.
  driver->PressKey(VK_TAB, ssCtrl);
  EXPECT_EQ(pages->ActivePage(), b);
  driver->PressKey(VK_TAB, ssCtrl | ssShift);
  EXPECT_EQ(pages->ActivePage(), a);
  (void)c;
  // The accelerator of a tab: the page is chosen and OnChange told.
  pages->OnChange = TNotifyEvent(&sink, &TSink::Change);
  gLog.clear();
  // The result 1 means the character was taken and 0 that it was not. The lower-case s matches the
  // capital in "&Second", so the comparison ignores case.
  EXPECT_EQ(pages->Perform(CM_DIALOGCHAR, u's', 0), 1);
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(gLog.back(), u"Change");
  // A disabled page's tab does not take its accelerator.
  pages->SetActivePage(a);
  b->SetEnabled(false);
  EXPECT_EQ(pages->Perform(CM_DIALOGCHAR, u's', 0), 0);
  EXPECT_EQ(pages->ActivePage(), a);
}

TEST_F(PageControlTest, LoadingActivatesTheLastInsertedThenTheStoredPage) {
  // Shaped like the settings dialog: four pages, the second stored as active, the fourth added
  // last; a nested page control on the third.
  form->BeginLoading();
  auto* general = AddSheet<TControllerSheet>(u"tsGeneral");
  auto* files = AddSheet<TControllerSheet>(u"tsFiles");
  auto* nested = AddSheet<TControllerSheet>(u"tsNested");
  auto* inner = New<TNVclPageControl>(form);
  inner->SetParent(nested);
  auto* innerSheet = New<TNvclTabSheet>(form);
  innerSheet->SetPageControl(inner);
  // The order matters: the stored page is chosen before the fourth one is inserted, so the last
  // page inserted and the stored page differ when loading ends.
  pages->SetActivePage(files);
  auto* signature = AddSheet<TControllerSheet>(u"tsSignature");
  files->SetHighlighted(true);
  (void)general;
  gLog.clear();
  form->EndLoading();
  // EndLoading replays two changes: from the files page to the last inserted one, then back to the
  // stored page. Both count as changes from code, so there are deactivations but no "Activate"
  // entry.
  EXPECT_EQ(gLog, (std::vector<String>{u"Deactivate tsFiles", u"Show tsSignature", u"Hide tsFiles",
                                       u"Deactivate tsSignature", u"Show tsFiles", u"Hide tsSignature"}));
  EXPECT_EQ(Visible(), u"tsFiles");
  EXPECT_EQ(pages->TabIndex(), 1);
  EXPECT_EQ(inner->ActivePage(), innerSheet);
  // Highlighted, only stored while loading, reaches the native tab.
  EXPECT_EQ(Native(pages).ItemStates[1] & TCIS_HIGHLIGHTED, TCIS_HIGHLIGHTED);

  // A last-inserted page that left before loading ended is never activated.
  auto* form2 = New<TForm>(nullptr);
  auto* pc2 = New<TNVclPageControl>(form2);
  pc2->SetParent(form2);
  form2->BeginLoading();
  auto* first = New<TNvclTabSheet>(form2);
  first->SetPageControl(pc2);
  auto* gone = New<TNvclTabSheet>(form2);
  gone->SetPageControl(pc2);
  // The page last inserted is gone before EndLoading, so a remembered pointer to it must have been
  // dropped; the remaining page becomes active instead.
  FreeObj(gone);
  form2->EndLoading();
  EXPECT_EQ(pc2->ActivePage(), first);
  FreeObj(form2);
  (void)signature;
}

TEST_F(PageControlTest, TabsAndSelectionSurviveARecreatedWindow) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b");
  TNvclTabSheet* c = AddSheet(u"c");
  form->Show();
  pages->SetActivePage(b);
  b->SetImageIndex(7);
  // Comparing handles proves that the window really was replaced; without that, the checks on
  // tabs, selection, objects and images would show nothing about re-creation.
  const HWND before = pages->Handle();
  pages->SetMultiLine(true);
  EXPECT_NE(pages->Handle(), before);
  EXPECT_TRUE(GetWindowLong(pages->Handle(), GWL_STYLE) & TCS_MULTILINE);
  EXPECT_EQ(Tabs(), u"a,b,c");
  EXPECT_EQ(pages->TabIndex(), 1);
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(pages->GetTabList()->Objects(2), c);
  EXPECT_EQ(NativeImage(pages, 1), 7);
  (void)a;
  // A page control without a parent window keeps its tabs until it gets one.
  auto* loose = New<TNVclPageControl>(form);
  auto* s1 = New<TNvclTabSheet>(form);
  s1->SetCaption(u"one");
  s1->SetPageControl(loose);
  auto* s2 = New<TNvclTabSheet>(form);
  s2->SetCaption(u"two");
  s2->SetPageControl(loose);
  EXPECT_EQ(loose->ActivePage(), s1);
  EXPECT_EQ(Visible(loose), u"one");
  loose->SetActivePage(s2);
  EXPECT_FALSE(loose->HandleAllocated());
  loose->SetParent(form);
  loose->HandleNeeded();
  EXPECT_EQ(loose->Tabs()->Count(), 2);
  EXPECT_EQ(loose->Tabs()->Strings(1), u"two");
  EXPECT_EQ(loose->TabIndex(), 1);
  EXPECT_EQ(loose->ActivePage(), s2);
  EXPECT_EQ(Visible(loose), u"two");
}

// No chosen tab (-1) is kept through every window cycle, and a page control without an
// active page chooses no tab, as code left them with or without the window.
TEST_F(PageControlTest, NoChosenTabIsKeptThroughTheWindowsCycle) {
  // Each way takes the window away before the change and brings it back afterwards. The first does
  // nothing, which gives the plain result that the other two have to match.
  struct Way {
    const char* name;
    std::function<void(TWinControl*)> take, giveBack;
  } ways[] = {
      {"with its window", [](TWinControl*) {}, [](TWinControl*) {}},
      {"DestroyHandle", [](TWinControl* c) { c->DestroyHandle(); }, [](TWinControl* c) { c->HandleNeeded(); }},
      {"parent taken away", [](TWinControl* c) { c->SetParent(nullptr); },
       [this](TWinControl* c) { c->SetParent(form); }},
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"no active page", [this] { pages->SetActivePage(nullptr); }},
      {"no active page index", [this] { pages->SetActivePageIndex(-1); }},
  };
  // A plain tab control has only its tab index to report; for the page control the active page and
  // the pages showing are added, so a tab and a page that disagree are caught in one comparison.
  auto read = [this](TNVclCustomTabControl* c) {
    String out = u"tab " + IntToStr(c->TabIndex());
    if (c == pages) out += u" page " + IntToStr(pages->ActivePageIndex()) + u" shown " + Visible();
    return U8(out);
  };
  AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b");
  form->Show();
  for (const Way& way : ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      // Starts every combination from tab 1 with the window in place, so the change to -1 is a
      // real one and nothing is left over from the combination before.
      pages->SetActivePage(b);
      way.take(pages);
      c.change();
      EXPECT_EQ(read(pages), "tab -1 page -1 shown ") << "after the change";
      way.giveBack(pages);
      ASSERT_TRUE(pages->HandleAllocated());
      EXPECT_EQ(read(pages), "tab -1 page -1 shown ") << "with the window back";
      // Re-creation saves and restores the selection, and -1 must not come back as the first tab.
      pages->RecreateWnd();
      EXPECT_EQ(read(pages), "tab -1 page -1 shown ") << "after RecreateWnd";
    }
  }
  // A tab control whose chosen tab was deleted (its tab list makes the window it works on).
  auto* tabs = New<TNVclCustomTabControl>(form);
  tabs->SetParent(form);
  for (const char16_t* t : {u"x", u"y", u"z"}) tabs->Tabs()->Add(t);
  tabs->SetTabIndex(1);
  // Deleting the chosen tab y leaves x and z with nothing chosen; the selection does not slide on
  // to z, which now has index 1.
  tabs->Tabs()->Delete(1);
  EXPECT_EQ(read(tabs), "tab -1");
  tabs->RecreateWnd();
  EXPECT_EQ(read(tabs), "tab -1");
  tabs->DestroyHandle();
  EXPECT_EQ(read(tabs), "tab -1");
  tabs->HandleNeeded();
  EXPECT_EQ(read(tabs), "tab -1");
  // Shows that -1 was only a state: after all the cycles a tab can be chosen as usual.
  tabs->SetTabIndex(1);
  EXPECT_EQ(read(tabs), "tab 1");
}

TEST_F(PageControlTest, TabSizeRecreatesOrResizesAndCustomStylePads) {
  AddSheet(u"a");
  form->Show();
  struct Step {
    const char* name;
    Integer width;
    bool recreated;
  };
  // The steps build on each other, each starting from the width the last one left. Going between 0
  // and a fixed width switches TCS_FIXEDWIDTH, which needs a new window, while 80 to 100 keeps the
  // bit and only resizes the tabs.
  for (const Step& s : {Step{"0 to 80", 80, true}, {"80 to 100", 100, false}, {"100 to 0", 0, true}}) {
    SCOPED_TRACE(s.name);
    const HWND before = pages->Handle();
    pages->SetTabWidth(s.width);
    EXPECT_EQ(pages->Handle() != before, s.recreated);
    EXPECT_EQ(Native(pages).TabSize.X, s.width);
    EXPECT_EQ((GetWindowLong(pages->Handle(), GWL_STYLE) & TCS_FIXEDWIDTH) != 0, s.width != 0);
  }
  pages->SetTabHeight(24);
  EXPECT_EQ(Native(pages).TabSize.Y, 24);
  EXPECT_TRUE(pages->IsTabHeightStored());

  // A custom style: 30 and 7 pixels of padding from the next window on, TabHeight not stored.
  auto style = NewOwned<TCustomStyle>();
  TStyleManager::SetStyle(style.get());
  EXPECT_FALSE(pages->IsTabHeightStored());
  // Hot tracking is switched on for its side effect: it re-creates the window, and the padding is
  // applied with a new window.
  pages->SetHotTrack(true);
  EXPECT_EQ(Native(pages).Padding.X, 30);
  EXPECT_EQ(Native(pages).Padding.Y, 7);
  // The style object belongs to this test, so the manager must let go of it before it is destroyed
  // at the end of the scope.
  TStyleManager::SetStyle(nullptr);
}

TEST_F(PageControlTest, SettingsGiveTheirStyleBitsAndRecreateOrNot) {
  AddSheet(u"a");
  form->Show();
  // The low 16 bits of a window style belong to the control class; masking keeps general bits such
  // as visible or child out of the comparison.
  constexpr Cardinal kTabBits = 0xFFFF;
  struct Case {
    const char* name;
    std::function<void()> set;
    Cardinal bits;
    bool recreated;
  };
  // Each case starts from the settings the previous one left, so the order is part of the test:
  // MultiLine, turned on by the right position, is still there with tabs on the left and then on
  // top. Moving or removing a case changes the bits expected after it.
  const Case cases[] = {
      {"defaults", [] {}, 0, false},
      {"ragged right, live", [&] { pages->SetRaggedRight(true); }, TCS_RAGGEDRIGHT, false},
      {"hot track", [&] { pages->SetHotTrack(true); }, TCS_RAGGEDRIGHT | TCS_HOTTRACK, true},
      {"no tab stop", [&] { pages->SetTabStop(false); }, TCS_RAGGEDRIGHT | TCS_HOTTRACK | TCS_FOCUSNEVER, true},
      {"reset", [&] {
         pages->SetRaggedRight(false);
         pages->SetHotTrack(false);
         pages->SetTabStop(true);
       }, 0, true},
      {"bottom", [&] { pages->SetTabPosition(tpBottom); }, TCS_BOTTOM, true},
      {"right turns MultiLine on", [&] { pages->SetTabPosition(tpRight); },
       TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE, true},
      {"left", [&] { pages->SetTabPosition(tpLeft); }, TCS_VERTICAL | TCS_MULTILINE, true},
      {"top keeps MultiLine", [&] { pages->SetTabPosition(tpTop); }, TCS_MULTILINE, true},
      {"MultiLine off drops ScrollOpposite", [&] {
         // ScrollOpposite goes on first, so that switching MultiLine off has something to drop;
         // the expected bits are then 0.
         pages->SetScrollOpposite(true);
         pages->SetMultiLine(false);
       }, 0, true},
      {"scroll opposite turns MultiLine on", [&] { pages->SetScrollOpposite(true); },
       TCS_SCROLLOPPOSITE | TCS_MULTILINE, true},
      {"buttons", [&] { pages->SetStyle(tsButtons); }, TCS_SCROLLOPPOSITE | TCS_MULTILINE | TCS_BUTTONS, true},
      {"flat buttons", [&] { pages->SetStyle(tsFlatButtons); },
       TCS_SCROLLOPPOSITE | TCS_MULTILINE | TCS_BUTTONS | TCS_FLATBUTTONS, true},
      {"owner draw", [&] {
         // Going back to plain tabs removes both button bits, so only the owner-draw bit is added
         // to those that stay.
         pages->SetStyle(tsTabs);
         pages->SetOwnerDraw(true);
       }, TCS_SCROLLOPPOSITE | TCS_MULTILINE | TCS_OWNERDRAWFIXED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND before = pages->Handle();
    c.set();
    EXPECT_EQ(GetWindowLong(pages->Handle(), GWL_STYLE) & kTabBits, c.bits);
    EXPECT_EQ(pages->Handle() != before, c.recreated);
    // The single tab must survive every re-creation, whichever setting caused it.
    EXPECT_EQ(pages->GetTabList()->Count(), 1);
  }
  // Only plain tabs take the parent's background.
  EXPECT_TRUE(pages->ControlStyle() & csParentBackground);
  pages->SetStyle(tsButtons);
  EXPECT_FALSE(pages->ControlStyle() & csParentBackground);
}

TEST_F(PageControlTest, ScalingMultipliesTabWidthAndHeight) {
  pages->SetTabWidth(80);
  pages->SetTabHeight(21);
  // The width gives 80 * 3 / 2 = 120 exactly; the height gives 31.5 and must be rounded to 32,
  // where cutting off the fraction would give 31.
  pages->ChangeScale(3, 2);
  EXPECT_EQ(pages->TabWidth(), 120);
  EXPECT_EQ(pages->TabHeight(), 32);
}

TEST_F(PageControlTest, PublishedPropertiesReadAndWriteByName) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b", false);
  form->Show();
  SetPropValue(pages, GetPropInfo(pages->ClassType(), u"TabPosition"), Variant(String(u"tpBottom")));
  // Moves b to the front, so a becomes page 1. As b has no tab, a still has TabIndex 0, and
  // ActivePageIndex reads 1 because a stays active.
  SetPropValue(b, GetPropInfo(b->ClassType(), u"PageIndex"), Variant(0));
  struct Case {
    TControl* control;
    const char16_t* prop;
    String value;
  };
  for (const Case& c : {Case{pages, u"TabPosition", u"tpBottom"}, {pages, u"Style", u"tsTabs"},
                        {pages, u"ActivePageIndex", u"1"}, {a, u"TabIndex", u"0"}, {b, u"TabVisible", u"False"},
                        {b, u"PageIndex", u"0"}}) {
    SCOPED_TRACE(StringToUTF8(c.prop));
    EXPECT_EQ(driver->Value(c.control, c.prop), c.value);
  }
  // A setter's refusal comes through the property unchanged.
  try {
    // Refused because the tabs were moved to the bottom above, and button styles need them on top.
    SetPropValue(pages, GetPropInfo(pages->ClassType(), u"Style"), Variant(String(u"tsButtons")));
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"Tab style incompatible with current tab position");
  }
}

TEST_F(PageControlTest, MisuseRaisesItsTextAndKeepsTheOldValue) {
  TNvclTabSheet* a = AddSheet(u"a");
  AddSheet(u"b");
  form->Show();
  auto* orphan = New<TNvclTabSheet>(form);
  auto* inner = New<TNVclPageControl>(form);
  inner->SetParent(a);
  struct Case {
    const char* name;
    std::function<void()> act;
    String text;
    // Checked after the exception, to show that the setter refused before storing anything.
    std::function<bool()> unchanged;
  };
  const Case cases[] = {
      {"PageIndex past the end", [&] { a->SetPageIndex(2); },
       u"2 is an invalid PageIndex value.  PageIndex must be between 0 and 1", [&] { return a->PageIndex() == 0; }},
      {"negative PageIndex", [&] { a->SetPageIndex(-1); }, u"List index out of bounds (-1)",
       [&] { return a->PageIndex() == 0; }},
      {"into a page control inside itself", [&] { a->SetPageControl(inner); },
       u"A control cannot have one of its children as its parent",
       [&] { return a->PageControl() == pages && a->Parent() == pages && a->TabIndex() == 0; }},
      {"negative TabWidth", [&] { pages->SetTabWidth(-1); }, u"TNVclPageControl property out of range",
       [&] { return pages->TabWidth() == 0; }},
      {"negative TabHeight", [&] { pages->SetTabHeight(-5); }, u"TNVclPageControl property out of range",
       [&] { return pages->TabHeight() == 0; }},
      {"Highlighted without page control", [&] { orphan->SetHighlighted(true); }, u"PageControl must first be assigned",
       [&] { return !orphan->Highlighted(); }},
      {"button style with side tabs",
       [&] {
         // The move to the left is allowed and stays in force after the refused style. The next
         // case depends on it, since MultiLine can only be refused while the tabs are at the side.
         pages->SetTabPosition(tpLeft);
         pages->SetStyle(tsButtons);
       },
       u"Tab style incompatible with current tab position", [&] { return pages->Style() == tsTabs; }},
      {"MultiLine off with side tabs", [&] { pages->SetMultiLine(false); },
       u"MultiLine must be True when TabPosition is tpLeft or tpRight", [&] { return pages->MultiLine(); }},
      {"side tabs with buttons",
       [&] {
         // Undoes the side position first, because flat buttons would be refused with it; then
         // only the last call, the move to the bottom, is left to fail.
         pages->SetTabPosition(tpTop);
         pages->SetStyle(tsFlatButtons);
         pages->SetTabPosition(tpBottom);
       },
       u"Tab position incompatible with current tab style", [&] { return pages->TabPosition() == tpTop; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.act();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
    EXPECT_TRUE(c.unchanged());
  }
  FreeObj(orphan);
}

TEST_F(PageControlTest, RefusedTabOperationsRaiseTheirTexts) {
  auto* tabs = New<TNVclCustomTabControl>(form);
  tabs->SetParent(form);
  tabs->Tabs()->Add(u"one");
  tabs->Tabs()->Add(u"two");
  struct Case {
    const char* name;
    // True arms a failure of the next native tab operation. The two reads past the end need none,
    // as index 5 in a list of two fails by itself.
    bool refuse;
    std::function<void()> act;
    String text;
  };
  TStrings* list = tabs->Tabs();
  const Case cases[] = {
      {"insert", true, [&] { list->Insert(1, u"x"); }, u"Failed to set tab \"x\" at index 1"},
      {"put", true, [&] { list->SetStrings(0, u"y"); }, u"Failed to set tab \"y\" at index 0"},
      {"delete", true, [&] { list->Delete(1); }, u"Failed to delete tab at index 1"},
      {"clear", true, [&] { list->Clear(); }, u"Failed to clear tab control"},
      {"put object", true, [&] { list->SetObjects(0, tabs); }, u"Failed to set object at index 0"},
      {"get past the end", false, [&] { (void)list->Strings(5); }, u"Failed to retrieve tab at index 5"},
      {"object past the end", false, [&] { (void)list->Objects(5); }, u"Failed to get object at index 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, so a failure armed earlier but not used up cannot spill over into the
    // reads.
    SetTabControlFailNext(c.refuse);
    try {
      c.act();
      ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
    // A refused operation must leave the list as it was: neither the insert nor the delete may
    // change the count, and the refused "y" must not replace "one".
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Strings(0), u"one");
  }
}

TEST_F(PageControlTest, HitTestsRowsAndScrolling) {
  auto* tabs = New<TNVclCustomTabControl>(form);
  tabs->SetParent(form);
  // At 120 pixels the five captions do not fit in one row, which gives the test something to
  // scroll and later to wrap.
  tabs->SetBounds(0, 0, 120, 100);
  for (const char16_t* t : {u"alpha", u"beta", u"gamma", u"delta", u"epsilon"}) tabs->Tabs()->Add(t);
  form->Show();
  const TRect first = tabs->TabRect(0);
  const TPoint inside{(first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2};
  EXPECT_EQ(tabs->IndexOfTabAt(inside.X, inside.Y), 0);
  EXPECT_EQ(tabs->GetHitTestInfoAt(inside.X, inside.Y), htOnItem | htOnLabel);
  EXPECT_EQ(tabs->IndexOfTabAt(-5, 10), -1);
  // A point outside the control gives the empty set, while a point inside it that hits no tab
  // gives htNowhere; callers have to tell the two apart.
  EXPECT_EQ(tabs->GetHitTestInfoAt(-5, 10), 0);
  EXPECT_EQ(tabs->GetHitTestInfoAt(60, 90), htNowhere);
  EXPECT_EQ(tabs->RowCount(), 1);
  // The overflowing row scrolls: two clicks forward, one back.
  tabs->ScrollTabs(2);
  EXPECT_LT(tabs->TabRect(0).Left, first.Left);
  const Integer scrolled = tabs->TabRect(2).Left;
  tabs->ScrollTabs(-1);
  // Scrolling back moves the tabs to the right again, so tab 2 must stand further right than after
  // the two steps forward.
  EXPECT_GT(tabs->TabRect(2).Left, scrolled);
  tabs->SetMultiLine(true);
  EXPECT_GT(tabs->RowCount(), 1);
  // Children go into the display rectangle, below the rows.
  EXPECT_GE(tabs->DisplayRect().Top, tabs->RowCount() * (first.Bottom - first.Top));
}

TEST_F(PageControlTest, OwnerDrawnTabsPaintThroughPaintTab) {
  struct TDraw {
    void Tab(TNVclCustomTabControl* c, Integer index, const TRect&, bool active) {
      gLog.push_back(Format(u"draw %d%s", {index, String(active ? u" active" : u"")}));
      EXPECT_NE(c->Canvas(), nullptr);
    }
  } draw;
  TNvclTabSheet* a = AddSheet(u"a");
  AddSheet(u"b");
  pages->OnDrawTab = TNVclDrawTabEvent(&draw, &TDraw::Tab);
  pages->SetOwnerDraw(true);
  form->Show();
  pages->SetActivePage(a);
  // Clears what showing the form and choosing the page may have drawn, so the log holds just the
  // repaint asked for by Invalidate, which runs once the queue is pumped.
  gLog.clear();
  pages->Invalidate();
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"draw 0 active", u"draw 1"}));
}

TEST_F(PageControlTest, ShowAndHideHandlersFailuresAreReportedAndSwallowed) {
  TNvclTabSheet* a = AddSheet(u"a");
  TNvclTabSheet* b = AddSheet(u"b");
  form->Show();
  b->OnShow = TNotifyEvent(&sink, &TSink::Raise);
  a->OnHide = TNotifyEvent(&sink, &TSink::Raise);
  // The new page is shown before the old one is hidden, so both handlers raise in one change. If
  // the first exception ended the change, a would stay visible and Visible would give "a,b".
  EXPECT_NO_THROW(pages->SetActivePage(b));
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(Visible(), u"b");
}

TEST_F(PageControlTest, ImageNamesFollowTheIndexAndBack) {
  auto* images = New<TImageList>(form);
  TBitmap* strip = New<TBitmap>();
  // The strip is 48 pixels wide and 16 high, which makes three images of 16 x 16, one for each
  // name set below.
  strip->SetSize(48, 16);
  images->Add(strip, nullptr);
  FreeObj(strip);
  images->SetNames(0, u"home");
  images->SetNames(1, u"mail");
  images->SetNames(2, u"star");
  TNvclTabSheet* a = AddSheet(u"a");
  // No image list is attached yet, so the name is only stored; its index, 2, can be found once
  // SetImages connects the list.
  a->SetImageName(u"star");
  pages->SetImages(images);
  form->Show();
  // Joining the list brings the index to the name.
  EXPECT_EQ(a->ImageIndex(), 2);
  EXPECT_EQ(NativeImage(pages, 0), 2);
  a->SetImageIndex(1);
  EXPECT_EQ(a->ImageName(), u"mail");
  a->SetImageName(u"home");
  EXPECT_EQ(a->ImageIndex(), 0);
  EXPECT_EQ(NativeImage(pages, 0), 0);
  // A freed list leaves the control.
  FreeObj(images);
  EXPECT_EQ(pages->Images(), nullptr);
}

}  // namespace

