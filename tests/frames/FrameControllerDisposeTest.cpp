// A modal dialog whose first frame fails to go still lets every other frame go, its form
// freed, and the failure reaches the caller, whether the dialog is freed or its making fails.
#include "FrameFakes.h"
#include "GuiFixture.h"
#include "common/TestSupport.h"
#include "frames/fCustomModalDialog.h"
#include "sys/vcl/ctl/Forms.h"

using namespace frametest;

namespace {

// Shows frames A and B in its OnCreate, A's form failing to go; fails itself when asked.
class TTwoFramesDialog : public TPmCustomModalDialog {
 public:
  TTwoFramesDialog(TFrameFactoryScope& AFactory, IPmWinControl* ADock, bool AFail)
      : fFactory(AFactory), fDock(ADock), fFail(AFail) {
    SetName(u"TwoFramesDlg");
    OnCreate = TNotifyEvent(this, &TTwoFramesDialog::FormCreate);
  }

 private:
  void FormCreate(TObject*) {
    ConnectToAppContext(GetGlobalApplicationContext());
    FrameController()->Add(u"A", fDock, kFormA, {}, nullptr, TGUID(), nullptr)->Activate();
    fFactory->last->failDispose = true;
    FrameController()->Add(u"B", fDock, kFormB, {}, nullptr, TGUID(), nullptr)->Activate();
    if (fFail) throw EAbort();
  }
  TFrameFactoryScope& fFactory;
  IPmWinControl* fDock;
  bool fFail;
};

using FrameControllerDispose = FramesGuiFixture;

TEST_F(FrameControllerDispose, EveryFrameGoesThoughTheFirstFailsAndTheFailurePassesOn) {
  for (bool makingFails : {false, true}) {
    SCOPED_TRACE(makingFails);
    TCallLog log;
    TFrameFactoryScope factory(log);
    IPtr<TFakeDock> dock(New<TFakeDock>(u"TwoFramesDlg.Page", true));
    const int destroyed = TFakeFrameForm::Destroyed();
    DebugOutputCapture debug;
    if (makingFails) {
      EXPECT_THROW(New<TTwoFramesDialog>(factory, dock.get(), true), EAbort);
      ASSERT_FALSE(debug.Lines().empty());
      EXPECT_NE(debug.Lines().back().find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines().back());
    } else {
      TTwoFramesDialog* dialog = New<TTwoFramesDialog>(factory, dock.get(), false);
      EXPECT_THROW(FreeObj(dialog), EConvertError);
    }
    EXPECT_EQ(TFakeFrameForm::Destroyed() - destroyed, 2);
    const String calls = log.Take(true);
    EXPECT_NE(calls.find(u"Dispose(A)"), String::npos) << U8(calls);
    EXPECT_NE(calls.find(u"Dispose(B)"), String::npos) << U8(calls);
  }
}

}  // namespace
