/*
 * Checks how a control's place below tab sheets decides whether it counts as shown, which page
 * path it gets and how focus reaches it. Each test builds its own TPagesForm, hangs plain windowed
 * controls below its sheets and asks TWinControlHelper about them. The page control's Active sheet
 * is the state that visibility reads and that revealing changes, while gLog keeps the page
 * switches that were requested.
 */
#include "ControlsFixture.h"
#include "controls/iNCLDialogs.h"

namespace {
using ControlInterfacesTest = ControlsFixture;

TEST_F(ControlInterfacesTest, VisiblePageFollowsTheActiveSheetsUpTheChain) {
  TPagesForm f;
  auto* onSheet1 = new TWinControl(f.Form);
  auto* inner = new TWinControl(f.Form);
  inner->SetParent(onSheet1);
  onSheet1->SetParent(f.Sheet1);
  IPtr<IPmWinControl> asIntf;
  ASSERT_TRUE(ObjSupports(f.Sheet1, asIntf));
  EXPECT_TRUE(asIntf->IsOnVisiblePage());
  EXPECT_FALSE(TWinControlHelper::IsOnVisiblePage(f.Sheet2));
  EXPECT_TRUE(TWinControlHelper::IsOnVisiblePage(inner));
  f.Pages->Active = f.Sheet2;
  // Nothing on the control itself changed, only the page two levels up, so the answer has to come
  // from walking the parents.
  EXPECT_FALSE(TWinControlHelper::IsOnVisiblePage(inner));
  f.Pages->Active = f.Sheet1;
  inner->SetVisible(false);
  EXPECT_FALSE(TWinControlHelper::IsOnVisiblePage(inner));
  // A plain control answers none of the interfaces: no page test of its own.
  EXPECT_FALSE(ObjSupports(inner, IPmWinControl::IID));
}

TEST_F(ControlInterfacesTest, TabbedPathNamesPagesBelowASiteFormOnly) {
  for (bool site : {false, true}) {
    SCOPED_TRACE(site);
    TPagesForm f(site);
    auto* edit = new TWinControl(f.Form);
    edit->SetName(u"ed");
    edit->SetParent(f.Sheet2);
    EXPECT_EQ(f.Sheet2->TabbedParentPath(), site ? u"TSiteForm.pc.ts2" : u"");
    // The path runs from the form down to the sheet; the edit's own name "ed" is not part of it.
    EXPECT_EQ(TWinControlHelper::TabbedParentPath(edit), site ? u"TSiteForm.pc.ts2" : u"");
  }
}

TEST_F(ControlInterfacesTest, RevealAndFocusActivatesThePagesAbove) {
  TPagesForm f;
  auto* edit = new TWinControl(f.Form);
  edit->SetTabStop(true);
  edit->SetParent(f.Sheet2);
  TWinControlHelper::RevealAndFocus(edit);
  EXPECT_EQ(gLog, (std::vector<String>{u"PmSetActivePage ts2"}));
  EXPECT_EQ(f.Pages->Active, f.Sheet2);
  EXPECT_TRUE(edit->Focused());

  // A page control that refuses the change: no focus.
  gLog.clear();
  auto* other = new TWinControl(f.Form);
  other->SetTabStop(true);
  other->SetParent(f.Sheet1);
  f.Pages->RefuseChange = true;
  TWinControlHelper::RevealAndFocus(other);
  // The refused switch is still logged as a request, and focus stays on the control that had it.
  EXPECT_EQ(gLog, (std::vector<String>{u"PmSetActivePage ts1"}));
  EXPECT_TRUE(edit->Focused());
}

TEST_F(ControlInterfacesTest, ContainsControlDeepSearchesWindowedChildren) {
  TPagesForm f;
  auto* edit = new TWinControl(f.Form);
  edit->SetParent(f.Sheet2);
  EXPECT_TRUE(TWinControlHelper::ContainsControlDeep(f.Form, edit));
  EXPECT_FALSE(TWinControlHelper::ContainsControlDeep(f.Sheet1, edit));
  EXPECT_FALSE(TWinControlHelper::ContainsControlDeep(f.Form, nullptr));
}
}  // namespace
