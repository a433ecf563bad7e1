// The frame controller: keeps the frames of a form (or of a part of it) and the sub-controllers
// it made, hands each the contexts and itself, and passes every frame operation on to all of
// them, frames first, then sub-controllers depth first. Main (GUI) thread only.
#pragma once

#include "backend/iPellam.h"
#include "editors/iFrameController.h"
#include "runtime/uPmObjects.h"

class TPmFrameController
    : public TImplements<TPmInterfacedObject, IPmFrameController, IPmFrame, IPmFrame2, IPmFrameControllerInjection,
                         IPmContextualObject, IPmContextualObject2, IPmAppContext, IPmAppContext2, IPmDisposable> {
  PM_CLASS(TPmFrameController,
           TImplements<TPmInterfacedObject, IPmFrameController, IPmFrame, IPmFrame2, IPmFrameControllerInjection,
                       IPmContextualObject, IPmContextualObject2, IPmAppContext, IPmAppContext2, IPmDisposable>)
 public:
  ~TPmFrameController() override;
  // IPmFrameController
  IPtr<IPmFrameController> New() override;
  IPtr<IPmFrameController> New(const String& AName) override;
  void Remove(IPmFrameController* AController) override;
  void Remove(IPmFrame* AFrame) override;
  void Add(IPmFrame* AFrame) override;
  IPtr<IPmFrame> Add(const String& AFrameName, IPmWinControl* ADock, const TGUID& ACLSID,
                     const std::vector<IPtr<IInterface>>& AContexts, TDataSource* ADataSource,
                     const TGUID& ADataConversionCLSID, IPmFrameDataStamp* ADataStamp) override;
  bool GetIsInteractive() override { return fIsInteractive; }
  void SetIsInteractive(bool AValue) override;
  void FormShow() override;
  IPtr<IPmFrame> FindFrame(const String& AFrameName) override;
  IPtr<IPmFrame> FrameByName(const String& AFrameName) override;
  // IPmFrame
  void Activate() override;
  void Deactivate() override;
  bool GetActivated() override;
  void Refresh() override;
  String GetName() override { return fName; }
  void SetName(const String& AValue) override { fName = AValue; }
  void LoadProperties(TPmParameters* ACrate) override;
  void SaveProperties(TPmParameters* ACrate) override;
  void ResetToDefault() override;
  bool GetReadOnly() override;
  void SetReadOnly(bool AReadOnly) override;
  void FocusControl(TDataSource* ADataSource, const String& AFieldName, bool& AFocused) override;
  bool CanLeave() override;
  void Resync() override;
  void SetFirstFocus() override;
  // IPmFrame2
  void DatasetChangedOn(TDataSource* ADataSource, IPmDatasetEvents* ADataset) override;
  // The parent that made this controller with New.
  void SetFrameController(IPmFrameController* AValue) override { fParentController = AValue; }
  IPtr<IPmContext> GetContext() override { return fContext; }
  void InitContext(const IPtr<IPmContext>& AContext) override;
  IPtr<IPmApplicationContext> GetAppContext() override { return fAppContext; }
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) override;
  // Leaves the parent, then disposes the frames and sub-controllers, every one even when one
  // fails: the first failure then passes on, the others are reported. A second call does nothing.
  void Dispose() override;

 private:
  void CheckNotDisposed() const;
  // Walks a copy of both lists taken now: the frames, then the sub-controllers. Either call
  // returns true to stop the walk. Members removed meanwhile are skipped.
  template <class FrameCall, class ControllerCall>
  void FanOut(FrameCall AOnFrame, ControllerCall AOnController);

  String fName;
  std::vector<IPtr<IPmFrameController>> fControllers;
  std::vector<IPtr<IPmFrame>> fFrames;
  bool fDisposed = false;  // both lists released
  IPtr<IPmApplicationContext> fAppContext;
  IPtr<IPmContext> fContext;
  bool fIsInteractive = false;
  IPtr<IPmFrameController> fParentController;
};

void InitializeFrameController();
void FinalizeFrameController();
