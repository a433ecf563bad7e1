// Frames in a modal dialog on the GUI test driver: made when their page is shown, their
// settings kept in the dialog's store, and nothing left behind when the dialog goes.
#include "FrameFakes.h"
#include "GuiFixture.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLPanel.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmPanel.h"
#include "frames/fModalDialog.h"

using namespace frametest;

namespace {

// Runs a real dialog modally under the GUI driver and compares the calls its fake frame forms log
// with exact strings. Build lays out the pages and adds the frames before the dialog is shown; the
// forms come later, from the fake factory, when a page comes into view. Taking the log empties it,
// so each expectation covers only the calls since the one before, and the order of the checks
// matters.
struct FrameDialogTest : FramesGuiFixture {
  // A dialog with a page control of two pages, each with a panel docking one frame; each page
  // keeps a sub-controller of the dialog's.
  void Build(TModalDialog* ADialog) {
    // This name must match the one the tests pass to ExpectModal.
    ADialog->SetName(u"FramesDlg");
    pages = New<TPmPageControl>(ADialog);
    pages->SetName(u"pc");
    pages->SetParent(ADialog->pnClient);
    pages->SetBounds(0, 0, 300, 200);
    IPtr<IPmFrameController> top = ADialog->FrameController();
    for (int i = 0; i < 2; ++i) {
      sheets[i] = New<TPmTabSheet>(ADialog);
      sheets[i]->SetName(i == 0 ? u"one" : u"two");
      sheets[i]->SetCaption(sheets[i]->Name());
      sheets[i]->SetPageControl(pages);
      auto* panel = New<TPmPanel>(ADialog);
      panel->SetParent(sheets[i]);
      IPtr<IPmWinControl> dock;
      // ASSERT_TRUE needs a void function, so Build hands its results over through pages and
      // sheets.
      ASSERT_TRUE(ObjSupports(panel, dock));
      IPtr<IPmFrameController> sub = top->New(sheets[i]->Name());
      // Ties the frame to its page: clicking the other tab deactivates this page's frame and
      // creates or activates that page's.
      sheets[i]->SetFrameController(sub.get());
      sub->Add(i == 0 ? u"first" : u"second", dock.get(), i == 0 ? kFormA : kFormB, {}, nullptr, TGUID{}, nullptr);
    }
    // Makes "first" the frame that is created when the dialog shows.
    pages->SetActivePage(sheets[0]);
  }
  TPmPageControl* pages = nullptr;
  TPmTabSheet* sheets[2] = {};
  TCallLog log;
  // Declared after log, which it refers to, so it is destroyed first.
  TFrameFactoryScope factory{log};
};

}  // namespace

TEST_F(FrameDialogTest, PagesMakeTheirFramesWhenShownAndTheSettingsComeBack) {
  // Shared by both rounds: round 0 fills it, round 1 reads the widths back.
  TPmParameters* store = New<TPmParameters>();
  const int destroyedBefore = TFakeFrameForm::Destroyed();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      TOwned<TModalDialog> dlg = NewOwned<TModalDialog>();
      dlg->ConnectToAppContext(global);
      Build(dlg.get());
      dlg->LoadingProperties(store);
      EXPECT_EQ(log.Take(), u"");  // nothing is made before the dialog shows
      driver->ExpectModal(u"FramesDlg", [&](TGuiDriver& d, TCustomForm*) {
        // In round 0 the store is empty, hence Load(); in round 1 it holds the 11 saved at the end
        // of round 0.
        EXPECT_EQ(log.Take(true), round == 0 ? u"Create(A) SetName(first) ActivateDataSource Load() Refresh Activate"
                                             : u"Create(A) SetName(first) ActivateDataSource Load(Width=11;) Refresh "
                                               u"Activate");
        factory->last->width = u"11";
        factory->last->canLeave = true;
        // The user clicks the second tab.
        const TRect tab = pages->TabRect(1);
        d.MouseDown(pages, TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
        d.MouseUp(pages, TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
        EXPECT_EQ(pages->ActivePage(), sheets[1]);
        EXPECT_EQ(log.Take(true), round == 0
                                      ? u"Deactivate Create(B) SetName(second) ActivateDataSource Load() Refresh Activate"
                                      : u"Deactivate Create(B) SetName(second) ActivateDataSource Load(Width=22;) Refresh "
                                        u"Activate");
        factory->last->width = u"22";
        d.Click(dlg->btnOK);
      });
      EXPECT_EQ(dlg->ShowModal(), mrOk);
      // Saving comes after the dialog closes but before it is freed, because the widths live in
      // the forms.
      dlg->SavingProperties(store);
      EXPECT_EQ(log.Take(true), u"GetName Save GetName Save");
    }
    EXPECT_EQ(log.Take(), u"Dispose(A) Dispose(B)");
    // Two forms go per round: 2 after the first, 4 after the second.
    EXPECT_EQ(TFakeFrameForm::Destroyed() - destroyedBefore, 2 * (round + 1));  // no cycle keeps a form
  }
  // The key is dock path, dot, frame name; the path is empty here, so the keys start with the dot.
  EXPECT_EQ(TPmParameter::TextOf(store->ParamByName(u"Frames")), u".first=(Width=11;).second=(Width=22;)");
  FreeObj(store);
}

TEST_F(FrameDialogTest, ADocklessFrameIsLeftAlone) {
  {
    TOwned<TModalDialog> dlg = NewOwned<TModalDialog>();
    dlg->ConnectToAppContext(global);
    Build(dlg.get());
    dlg->FrameController()->Add(u"loose", nullptr, kFormA, {}, nullptr, TGUID{}, nullptr);
    driver->ExpectModal(u"FramesDlg", [&](TGuiDriver& d, TCustomForm*) {
      EXPECT_EQ(log.Take(true), u"Create(A) SetName(first) ActivateDataSource Refresh Activate");
      // Only the shown page's frame answers; the second page's frame and "loose" stay without a
      // form.
      AsIntf<IPmFrame>(dlg->FrameController())->Activate();
      EXPECT_EQ(log.Take(true), u"ActivateDataSource Activate");
      d.Click(dlg->btnCancel);
    });
    dlg->ShowModal();
    EXPECT_FALSE(dlg->FrameController()->FrameByName(u"loose")->GetActivated());
  }
  // One form was made, so one is disposed.
  EXPECT_EQ(log.Take(), u"Dispose(A)");
}
