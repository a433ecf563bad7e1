// The modal dialog's frame controller on the driver's road: no context, the settings given
// and taken by the caller. Apart from the store tests: the frame contracts bring in the data
// sets' header, which clashes with the object space's that the fake cache needs.
#include "GuiFixture.h"
#include "controls/uNCLButton.h"
#include "frames/fModalDialog.h"
#include "frames/uFrameController.h"
#include "persistence/uParams.h"

namespace {
// Records the dialog's calls on its frame controller.
class TRecordingController : public TPmFrameController {
 public:
  // Keeps a reference, so the caller's vector must outlive the controller, whose last entry comes
  // from its Dispose.
  explicit TRecordingController(std::vector<String>& ALog) : log(ALog) {}
  // Only this method and Dispose go on to the base class; the other overrides just record the
  // call, so the base does no work for them.
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& A) override {
    log.push_back(u"ConnectToAppContext");
    TPmFrameController::ConnectToAppContext(A);
  }
  void InitContext(const IPtr<IPmContext>& A) override { log.push_back(A ? u"InitContext" : u"InitContext(nil)"); }
  void LoadProperties(TPmParameters*) override { log.push_back(u"LoadProperties"); }
  // Adds one member to the caller's tree, which shows that the controller writes into the same
  // tree as the dialog and after it: the text ends up as "RollComboEdits=()Frame=f;".
  void SaveProperties(TPmParameters* A) override {
    log.push_back(u"SaveProperties");
    A->NewFromDataType(dtString, u"Frame")->SetAsString(u"f");
  }
  void SetIsInteractive(bool A) override { log.push_back(A ? u"SetIsInteractive(True)" : u"SetIsInteractive(False)"); }
  void FormShow() override { log.push_back(u"FormShow"); }
  void Dispose() override {
    log.push_back(u"Dispose");
    TPmFrameController::Dispose();
  }
  std::vector<String>& log;
};

using ModalDialogFramesTest = FramesGuiFixture;
}  // namespace

TEST_F(ModalDialogFramesTest, FrameControllerIsDrivenInTheContractsOrder) {
  std::vector<String> log;
  // The swap comes before the dialog is made, so that the dialog gets the recording controller.
  // The factory captures the local log by reference, so RestoreAll has to run before the test
  // returns.
  CustomModalDialogIOC()->Exchange(cFrameControllerTypeName, [&log] {
    return IPtr<IInterface>(static_cast<IPmFrameController*>(New<TRecordingController>(log)));
  });
  TPmParameters* tree = New<TPmParameters>();
  {
    // The inner block destroys the dialog before the log is compared, since the expected last
    // entry, "Dispose", is written only then.
    TOwned<TModalDialog> dlg = NewOwned<TModalDialog>();
    dlg->SetName(u"DriverDlg");
    dlg->ConnectToAppContext(global);
    // A null context is still handed to the controller, which logs it as "InitContext(nil)".
    dlg->InitContext(nullptr);
    dlg->LoadingProperties(tree);
    driver->ExpectModal(u"DriverDlg", [&](TGuiDriver& d, TCustomForm*) { d.Click(dlg->btnOK); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    dlg->SavingProperties(tree);
    EXPECT_EQ(TPmParameter::TextOf(tree), u"RollComboEdits=()Frame=f;");
  }
  FreeObj(tree);
  CustomModalDialogIOC()->RestoreAll();
  EXPECT_EQ(log, (std::vector<String>{u"ConnectToAppContext", u"InitContext(nil)", u"LoadProperties",
                                      u"SetIsInteractive(True)", u"FormShow", u"SaveProperties", u"Dispose"}));
}

// Looking up an unknown frame has two outcomes: FindFrame gives an empty result, while FrameByName
// throws EFrameController. The interactive flag is read before the show and again inside the modal
// loop, because the show is what turns it on.
TEST_F(ModalDialogFramesTest, TheDialogsControllerStartsEmptyAndTurnsInteractiveOnShow) {
  TOwned<TModalDialog> dlg = NewOwned<TModalDialog>();
  dlg->SetName(u"EmptyDlg");
  IPtr<IPmFrameController> controller = dlg->FrameController();
  ASSERT_TRUE(controller);
  EXPECT_FALSE(controller->FindFrame(u"any"));
  EXPECT_THROW(controller->FrameByName(u"any"), EFrameController);
  EXPECT_EQ(AsIntf<IPmFrame>(controller->New(u"sub"))->GetName(), u"sub");
  EXPECT_FALSE(controller->GetIsInteractive());
  driver->ExpectModal(u"EmptyDlg", [&](TGuiDriver& d, TCustomForm*) {
    EXPECT_TRUE(controller->GetIsInteractive());
    d.Click(dlg->btnCancel);
  });
  dlg->ShowModal();
}
