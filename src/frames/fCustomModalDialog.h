// The base of the platform's modal dialogs: a frame controller of its own, a working and an
// application context, its settings kept in the company cache, message boxes over the right
// parent form.
#pragma once

#include "appservices/uSimpleIOC.h"
#include "backend/iPellam.h"
#include "backend/iPmObjectSpace.h"
#include "controls/iNCLDialogs.h"
#include "controls/iZOZMessageBox.h"
#include "editors/iFrameController.h"
#include "editors/iPmModalDialogLook.h"
#include "runtime/uZOZObjects.h"
#include "sys/vcl/ctl/Forms.h"

class TPmParameters;

// Stands in for the frames' controller until it lands: holds no frames and does nothing.
// Tests derive from it to record the calls.
class TPmEmptyFrameController
    : public TImplements<TNRLInterfacedObject2, IPmFrameController, IPmFrame, IPmFrame2, IPmContextualObject2,
                         IPmFrameControllerInjection> {
  PM_CLASS(TPmEmptyFrameController, TImplements<TNRLInterfacedObject2, IPmFrameController, IPmFrame, IPmFrame2,
                                                IPmContextualObject2, IPmFrameControllerInjection>)
 public:
  IPtr<IPmFrameController> New() override { return IPtr<IPmFrameController>(::New<TPmEmptyFrameController>()); }
  IPtr<IPmFrameController> New(const String& AName) override;
  void Remove(const IPtr<IPmFrameController>&) override {}
  void Remove(const IPtr<IPmFrame>&) override {}
  void Add(const IPtr<IPmFrame>&) override {}
  IPtr<IPmFrame> Add(const String&, const IPtr<IPmWinControl>&, const TGUID&, const std::vector<IPtr<IInterface>>&,
                     TDataSource*, const TGUID&, const IPtr<IPmFrameDataStamp>&) override {
    return {};
  }
  bool GetIsInteractive() override { return fInteractive; }
  void SetIsInteractive(bool AValue) override { fInteractive = AValue; }
  void FormShow() override {}
  IPtr<IPmFrame> FindFrame(const String&) override { return {}; }
  IPtr<IPmFrame> FrameByName(const String& AFrameName) override;
  void Activate() override {}
  void Deactivate() override {}
  bool GetActivated() override { return false; }
  void Refresh() override {}
  String GetName() override { return fName; }
  void SetName(const String& AValue) override { fName = AValue; }
  void LoadProperties(TPmParameters*) override {}
  void SaveProperties(TPmParameters*) override {}
  void ResetToDefault() override {}
  bool GetReadOnly() override { return false; }
  void SetReadOnly(bool) override {}
  void FocusControl(TDataSource*, const String&, bool&) override {}
  bool CanLeave() override { return true; }
  void Resync() override {}
  void SetFirstFocus() override {}
  void DatasetChangedOn(TDataSource*, const IPtr<IPmDatasetEvents>&) override {}
  void InitContext(const IPtr<IPmContext>&) override {}
  void SetFrameController(const IPtr<IPmFrameController>&) override {}

 private:
  bool fInteractive = false;
  String fName;
};

// The owner's source of the message boxes' parent form.
using IPmParentFormSource = IPmParentFormRedirect;

class TPmCustomModalDialog
    : public TImplements<TForm, IPmModalDialogLook, IPmCutomModalDialog, IPmContextualObject2, IPmAppContext2,
                         IPmAppContext, IPmContextualObject> {
  PM_CLASS(TPmCustomModalDialog, TImplements<TForm, IPmModalDialogLook, IPmCutomModalDialog, IPmContextualObject2,
                                             IPmAppContext2, IPmAppContext, IPmContextualObject>)
 public:
  using TMsgDlgType = ZOZMessageBox::TMsgDlgType;
  using TMsgDlgButtons = ZOZMessageBox::TMsgDlgButtons;
  using TMsgDlgParams = ZOZMessageBox::TMsgDlgParams;

  explicit TPmCustomModalDialog(TComponent* AComponent = nullptr);
  ~TPmCustomModalDialog() override;

  virtual String GetPropertiesKey();
  virtual String GetPropertiesName();
  virtual bool IsResizable();
  virtual bool AutoStoreProperties();
  virtual void LoadStoredProperties();
  virtual void SaveStoredProperties();
  virtual void ContextInitialized() {}
  IPtr<IPmApplicationContext> GetAppContext() override;
  virtual void FrameControllerCreated() {}
  virtual void AfterLoadingProperties() {}
  virtual void LoadingProperties(TPmParameters* AParams);
  virtual void SavingProperties(TPmParameters* AParams);

  void InitContext(const IPtr<IPmContext>& AContext) override;
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) override;
  IPtr<IPmContext> GetContext() override { return fContext; }
  void DialogLoadProperties() override;

  IPtr<IPmContext> Context() { return GetContext(); }
  IPtr<IPmObjectSpace> ObjectSpace();
  TCustomForm* ParentForm() const { return fParentForm; }
  void SetParentForm(TCustomForm* AValue) { fParentForm = AValue; }
  IPtr<IPmFrameController> FrameController() const { return fFrameController; }
  // False after a failed read of the stored settings: defaults never overwrite them.
  bool StoreWritable() const { return !fStoreReadFailed; }

  Integer MessageBox(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                     Integer ADefault, TMsgDlgParams AParams, bool AWithBeep);
  void ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType, bool AWithBeep);
  TCustomForm* GetMessageParentForm();

  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& msg) override;
  IPtr<IPmFrameController> fFrameController;

 private:
  IPtr<IPmApplicationContext> fAppContext;
  IPtr<IPmContext> fContext;
  bool fPropertyLoaded = false;
  TPmParameters* fLoadPars = nullptr;
  TCustomForm* fParentForm = nullptr;
  bool fStoreReadFailed = false;
};

// The unit's registry; "FrameController" makes the dialogs' frame controllers.
TPmSimpleIOC* CustomModalDialogIOC();
constexpr const Char* cFrameControllerTypeName = u"FrameController";

void InitializeCustomModalDialog();
void FinalizeCustomModalDialog();
