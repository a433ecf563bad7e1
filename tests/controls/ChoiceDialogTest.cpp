// The choice dialog: the offered texts and the positions they answer with, cancelling, the
// help panel, the hint line and its height, the place on the parent's monitor.
#include "ControlsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "controls/uChoiceDialogForm.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLPanel.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// Registers the interactive extension in the global application context for the length of one
// test. The context is shared, so TearDown has to take the extension out again.
struct ChoiceDialogTest : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    ctx = GetGlobalApplicationContext();
    interactive = New<TPmInteractiveACe>();
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
  }
  void TearDown() override {
    AsIntf<IPmApplicationContextInternals>(ctx)->UnregisterExtension(IPmInteractiveACe::IID, true);
    ControlsFixture::TearDown();
  }
  // Lists the texts as the dialog shows them, to be read from a modal handler while the form is
  // up.
  static std::vector<String> Offered(TChoiceDialogForm* f) {
    std::vector<String> r;
    for (Integer i = 0; i < f->rgChoices->Items()->Count(); ++i) r.push_back(f->rgChoices->Items()->Strings(i));
    return r;
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmInteractiveACe> interactive;
};

TEST_F(ChoiceDialogTest, EmptyChoicesAreSkippedAndPositionsKept) {
  // index and result count positions in the full list, selected and pick count only the offered
  // items. With A, empty, C and index 2 the dialog offers A and C, selects item 1, and OK answers
  // 2. An index that is negative or points at an empty text falls back to the first offered item.
  struct {
    const char* name;
    std::vector<String> choices;
    Integer index;
    std::vector<String> offered;
    Integer selected;
    Integer pick;    // the item clicked (-1: none), then OK
    Integer result;
  } cases[] = {
      {"A, empty, C: C preselected", {u"A", u"", u"C"}, 2, {u"A", u"C"}, 1, -1, 2},
      {"choosing A", {u"A", u"", u"C"}, 2, {u"A", u"C"}, 1, 0, 0},
      {"several empty ones in a row", {u"", u"", u"C", u"D"}, 3, {u"C", u"D"}, 1, -1, 3},
      {"the preselected one empty", {u"A", u"", u"C"}, 1, {u"A", u"C"}, 0, -1, 0},
      {"a negative index", {u"A", u"B"}, -4, {u"A", u"B"}, 0, 1, 1},
  };
  for (auto& c : cases) {
    std::vector<String> offered;
    // No case expects -9, so it would show that the handler never ran.
    Integer selected = -9;
    // The handler must be registered first, because ShowChoiceDialog returns only after the dialog
    // has closed.
    driver->ExpectModal(u"ChoiceDialogForm", [&](TGuiDriver& d, TCustomForm* f) {
      auto* dlg = static_cast<TChoiceDialogForm*>(f);
      offered = Offered(dlg);
      selected = dlg->rgChoices->ItemIndex();
      if (c.pick >= 0) d.Click(dlg->rgChoices->Buttons(c.pick));
      d.Click(dlg->btnOK);
    });
    EXPECT_EQ(ShowChoiceDialog(nullptr, u"Vyberte", c.choices, c.index, 0, u""), c.result) << c.name;
    EXPECT_EQ(offered, c.offered) << c.name;
    EXPECT_EQ(selected, c.selected) << c.name;
  }
  EXPECT_TRUE(driver->Failures().empty());
}

TEST_F(ChoiceDialogTest, CancelAndNothingToChoose) {
  driver->ExpectModal(u"ChoiceDialogForm", [](TGuiDriver& d, TCustomForm* f) {
    d.Click(static_cast<TChoiceDialogForm*>(f)->btnCancel);
  });
  // Cancelling answers -1, which no position can be, even though item 0 was preselected.
  EXPECT_EQ(ShowChoiceDialog(nullptr, u"Vyberte", {u"A", u"B"}, 0, 0, u""), -1);

  // Only empty texts: OK does nothing, cancelling ends it.
  driver->ExpectModal(u"ChoiceDialogForm", [](TGuiDriver& d, TCustomForm* f) {
    auto* dlg = static_cast<TChoiceDialogForm*>(f);
    EXPECT_EQ(dlg->rgChoices->ItemIndex(), -1);
    d.Click(dlg->btnOK);
    // With nothing selected OK must leave the dialog open, so it takes Escape to end it.
    EXPECT_EQ(f->ModalResult(), mrNone);
    d.PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(ShowChoiceDialog(nullptr, u"Vyberte", {u"", u""}, 1, 0, u""), -1);
}

TEST_F(ChoiceDialogTest, HelpPanelHintsAndSize) {
  Integer withoutHelp = 0, withHelp = 0;
  bool helpShown = true;
  driver->ExpectModal(u"ChoiceDialogForm", [&](TGuiDriver&, TCustomForm* f) {
    auto* dlg = static_cast<TChoiceDialogForm*>(f);
    // Kept to compare with the second dialog, which differs in width by the help panel.
    withoutHelp = f->Width();
    helpShown = dlg->pnHelp->Visible();
    EXPECT_FALSE(dlg->pnInfo->Visible());  // no hints
    f->SetModalResult(mrCancel);
  });
  ShowChoiceDialog(nullptr, u"V", {u"A", u"B"}, 0, 0, u"");
  EXPECT_FALSE(helpShown);

  const size_t helps = driver->HelpRequests().size();
  String hint0, hint1;
  Integer labelHeight = 0, infoHeight = 0, oneLine = 0;
  driver->ExpectModal(u"ChoiceDialogForm", [&](TGuiDriver& d, TCustomForm* f) {
    auto* dlg = static_cast<TChoiceDialogForm*>(f);
    withHelp = f->Width();
    EXPECT_TRUE(dlg->pnHelp->Visible());
    hint0 = dlg->lblInfo->Caption();
    // Selecting the other item must change the hint at once, without closing the dialog.
    d.Click(dlg->rgChoices->Buttons(1));
    hint1 = dlg->lblInfo->Caption();
    labelHeight = dlg->lblInfo->Height();
    // The whole bottom bar less its button part is the height that the hint line takes.
    infoHeight = dlg->pnAllBottom->Height() - dlg->pnBottom->Height();
    oneLine = dlg->lblInfo->Canvas()->TextHeight(u"Wy");
    d.Click(dlg->btnHelp);
    // Asking for help must not end the dialog.
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->SetModalResult(mrCancel);
  });
  String longHint;
  for (int i = 0; i < 40; ++i) longHint += u"dlouhá ";
  // The context 12 brings up the help panel, where 0 hid it. The hint text holds one line for each
  // choice: the first belongs to A, the second to B.
  ShowChoiceDialog(nullptr, u"V", {u"A", u"B"}, 0, 12, u"Krátká nápověda\r\n" + longHint);
  EXPECT_EQ(withHelp - withoutHelp, 81);
  EXPECT_EQ(U8(hint0), "Krátká nápověda");
  EXPECT_EQ(U8(hint1), U8(longHint));
  // The line is as high as the longest hint wrapped, plus 5; the bar grows with it.
  EXPECT_GT(labelHeight, 2 * oneLine);
  EXPECT_EQ(infoHeight, labelHeight);
  ASSERT_EQ(driver->HelpRequests().size(), helps + 1);
  // The help request carries the context number given to ShowChoiceDialog.
  EXPECT_EQ(driver->HelpRequests().back().Data, 12);
}

TEST_F(ChoiceDialogTest, CentredInTheParentsMonitorWorkArea) {
  TOwned<TForm> parent{New<TForm>(nullptr)};
  // The fixture's second monitor spans 1920 to 3200, so a left edge of 2000 puts the parent on it.
  parent->SetBounds(2000, 100, 400, 300);  // on the second monitor, right of the primary
  parent->Show();
  TRect bounds, work;
  driver->ExpectModal(u"ChoiceDialogForm", [&](TGuiDriver&, TCustomForm* f) {
    bounds = f->BoundsRect();
    work = Screen()->MonitorFromPoint({2000, 100})->WorkareaRect();
    f->SetModalResult(mrCancel);
  });
  ShowChoiceDialog(parent.get(), u"V", {u"A"}, 0, 0, u"");
  // Makes sure the second monitor was found. Its work area is 1280 by 1000, so a dialog of width w
  // has to start (1280 - w) / 2 from its left edge.
  ASSERT_EQ(work.Left, 1920);
  EXPECT_EQ(bounds.Left - work.Left, (work.Width() - bounds.Width()) / 2);
  EXPECT_EQ(bounds.Top - work.Top, (work.Height() - bounds.Height()) / 2);
}

}  // namespace
