// The page control's sheet operations called from outside: tab moves that would part the
// tabs from the pages, sheets of another control, and a freed sheet whose tab was moved.
#include <climits>

#include "ControlsFixture.h"
#include "controls/uVclPageControl.h"

namespace {

class PageControlEdgesTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 400);
    pages = NewPages();
    for (const char16_t* name : {u"a", u"b", u"c"}) sheets.push_back(AddSheet(pages, name));
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    ControlsFixture::TearDown();
  }
  TNVclPageControl* NewPages() {
    auto* p = New<TNVclPageControl>(form);
    p->SetParent(form);
    p->SetBounds(0, 0, 400, 300);
    return p;
  }
  TNvclTabSheet* AddSheet(TNVclPageControl* control, const String& name) {
    auto* sheet = New<TNvclTabSheet>(form);
    sheet->SetCaption(name);
    sheet->SetPageControl(control);
    return sheet;
  }
  // The tabs as "caption" when the tab's object is the page of that caption, else "caption?".
  static String Tabs(TNVclPageControl* control) {
    String out;
    TStrings* tabs = control->GetTabList();
    for (Integer i = 0; i < tabs->Count(); ++i) {
      bool ours = false;
      for (Integer p = 0; p < control->GetPageCount(); ++p)
        ours |= tabs->Objects(i) == control->GetPage(p) && control->GetPage(p)->Caption() == tabs->Strings(i);
      out += (i ? u"," : u"") + tabs->Strings(i) + (ours ? u"" : u"?");
    }
    return out;
  }
  // Each tab, selected, shows its own page.
  void ExpectTabsSelectTheirPages(TNVclPageControl* control) {
    for (Integer i = 0; i < control->GetTabList()->Count(); ++i) {
      control->SetTabIndex(i);
      ASSERT_NE(control->ActivePage(), nullptr);
      EXPECT_EQ(control->ActivePage()->Caption(), control->GetTabList()->Strings(i));
    }
  }
  TForm* form = nullptr;
  TNVclPageControl* pages = nullptr;
  std::vector<TNvclTabSheet*> sheets;
};

TEST_F(PageControlEdgesTest, ATabMovesOnlyWithItsPage) {
  const std::pair<Integer, Integer> refused[] = {{0, 1}, {2, 0}, {-1, 0}, {0, 3}, {INT_MAX, INT_MIN}, {1, -1}};
  for (const auto& [from, to] : refused) {
    pages->MovePageTab(from, to);
    EXPECT_EQ(Tabs(pages), u"a,b,c") << from << " to " << to;
  }
  // A page that moves takes its tab along.
  sheets[1]->SetPageIndex(0);
  EXPECT_EQ(Tabs(pages), u"b,a,c");
  FreeObj(sheets[0]);
  EXPECT_EQ(Tabs(pages), u"b,c");
  ExpectTabsSelectTheirPages(pages);
}

TEST_F(PageControlEdgesTest, SheetsOfAnotherControlAreIgnored) {
  TNVclPageControl* others = NewPages();
  TNvclTabSheet* x = AddSheet(others, u"x");
  pages->AddPage(x);
  pages->AddPageTab(x);
  pages->RefreshPageTab(x);
  pages->DropPageTab(x, 0);
  pages->DropPage(x);
  // Its own sheet's tab goes in once.
  pages->AddPageTab(sheets[2]);
  pages->AddPage(sheets[2]);
  EXPECT_EQ(Tabs(pages), u"a,b,c");
  EXPECT_EQ(pages->GetPageCount(), 3);
  EXPECT_EQ(Tabs(others), u"x");
  EXPECT_EQ(x->PageControl(), others);
  FreeObj(x);
  EXPECT_EQ(Tabs(others), u"");
  FreeObj(sheets[2]);
  EXPECT_EQ(Tabs(pages), u"a,b");
  ExpectTabsSelectTheirPages(pages);
}

TEST_F(PageControlEdgesTest, AFreedSheetTakesItsTabWhereverItStands) {
  // The tab list is public: a caller may reorder it behind the pages' back.
  pages->Tabs()->Move(0, 2);
  ASSERT_EQ(pages->GetTabList()->Strings(2), u"a");
  pages->SetActivePage(sheets[0]);
  FreeObj(sheets[0]);
  EXPECT_EQ(pages->GetTabList()->Count(), 2);
  EXPECT_EQ(pages->GetTabList()->IndexOf(u"a"), -1);
  ExpectTabsSelectTheirPages(pages);
}

}  // namespace
