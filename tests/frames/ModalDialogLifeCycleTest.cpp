// A modal dialog whose making fails goes whole: its frames disposed, out of the screen's list,
// with the making's error reaching the caller even when a frame's form fails to go.
#include "FrameFakes.h"
#include "GuiFixture.h"
#include "common/TestSupport.h"
#include "frames/fCustomModalDialog.h"
#include "sys/vcl/ctl/Forms.h"

using namespace frametest;

namespace {

// Shows a frame in its OnCreate, then fails; the frame's form fails to go as well.
class TFailingCreateDialog : public TPmCustomModalDialog {
 public:
  TFailingCreateDialog(TFrameFactoryScope& AFactory, IPmWinControl* ADock) : fFactory(AFactory), fDock(ADock) {
    SetName(u"FailingDlg");
    OnCreate = TNotifyEvent(this, &TFailingCreateDialog::FormCreate);
  }

 private:
  void FormCreate(TObject*) {
    ConnectToAppContext(GetGlobalApplicationContext());
    FrameController()->Add(u"Fr", fDock, kFormB, {}, nullptr, TGUID(), nullptr)->Activate();
    fFactory->last->failDispose = true;
    throw EAbort();
  }
  TFrameFactoryScope& fFactory;
  IPmWinControl* fDock;
};

using ModalDialogLifeCycle = FramesGuiFixture;

TEST_F(ModalDialogLifeCycle, AFailingOnCreateReachesTheCallerThoughTheFramesFormFailsToGo) {
  TCallLog log;
  TFrameFactoryScope factory(log);
  IPtr<TFakeDock> dock(New<TFakeDock>(u"FailingDlg.Page", true));
  const int destroyed = TFakeFrameForm::Destroyed();
  const Integer forms = Screen()->FormCount();
  DebugOutputCapture debug;
  EXPECT_THROW(New<TFailingCreateDialog>(factory, dock.get()), EAbort);
  EXPECT_EQ(Screen()->FormCount(), forms);
  EXPECT_EQ(TFakeFrameForm::Destroyed() - destroyed, 1);
  EXPECT_NE(log.Take(true).find(u"Dispose(B)"), String::npos);
  ASSERT_FALSE(debug.Lines().empty());
  EXPECT_NE(debug.Lines().back().find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines().back());
}

}  // namespace
