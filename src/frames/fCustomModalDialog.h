// The base of the platform's modal dialogs: a frame controller of its own, a working and an
// application context, its settings kept in the company cache, message boxes over the right
// parent form.
#pragma once

#include "appservices/uSimpleIOC.h"
#include "backend/iPellam.h"
#include "controls/iNCLDialogs.h"
#include "controls/iZOZMessageBox.h"
#include "editors/iPmModalDialogLook.h"
#include "sys/vcl/ctl/Forms.h"

class TPmParameters;
struct IPmFrameController;
struct IPmObjectSpace;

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
  // Disposes the frame controller while the frames' docks still exist: the form frees its
  // controls next.
  void BeforeDestruction() override;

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
  // Asserts a context.
  IPtr<IPmObjectSpace> ObjectSpace();
  TCustomForm* ParentForm() const { return fParentForm; }
  void SetParentForm(TCustomForm* AValue) { fParentForm = AValue; }
  IPtr<IPmFrameController> FrameController() const;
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
