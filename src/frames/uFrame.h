// The frame object: one named frame of a form whose form is created by class ID on first
// activation, docked, and driven through three state objects that record what the form cannot
// yet carry out. Also the null frame that stands in before the form exists. Main (GUI) thread
// only.
#pragma once

#include <functional>

#include "backend/iPellam.h"
#include "controls/iDataSet.h"
#include "editors/iFrameController.h"
#include "frames/iFrameBehavior.h"
#include "frames/iFrameForms.h"
#include "runtime/uPmObjects.h"

// Calls its handler on the data set's after-scroll until disposed. Stands in for the data
// sets' own handler class.
class TPmFrameAfterScrollHandler
    : public TImplements<TPmInterfacedObject, IPmDataSetNotifyEventHandler, IPmDisposable> {
  PM_CLASS(TPmFrameAfterScrollHandler, TImplements<TPmInterfacedObject, IPmDataSetNotifyEventHandler, IPmDisposable>)
 public:
  TPmFrameAfterScrollHandler() = default;
  explicit TPmFrameAfterScrollHandler(std::function<void()> AHandler) : fHandler(std::move(AHandler)) {}
  TPmDataSetNotifyEventType EventType() override { return neAfterScroll; }
  bool GetActive() override { return static_cast<bool>(fHandler); }
  void SetActive(bool) override {}
  void Invoke(TDataSet*) override {
    if (fHandler) fHandler();
  }
  void Dispose() override { fHandler = nullptr; }

 private:
  std::function<void()> fHandler;
};

class TPmFrame
    : public TImplements<TPmInterfacedObject, IPmFrame2, IPmFrameControllerKeeper, IPmFrameControllerInjection,
                         IPmContextualObject2, IPmContextualObject, IPmAppContext2, IPmAppContext, IPmDisposable,
                         IPmFrame, IPmFrameSetup> {
  PM_CLASS(TPmFrame, TImplements<TPmInterfacedObject, IPmFrame2, IPmFrameControllerKeeper, IPmFrameControllerInjection,
                                 IPmContextualObject2, IPmContextualObject, IPmAppContext2, IPmAppContext,
                                 IPmDisposable, IPmFrame, IPmFrameSetup>)
 public:
  struct INewAndDock : IInterface {
    static constexpr TGUID IID = "{6DE16FCF-490C-457D-86F4-68BC1EAB5C24}"_guid;
    // Creates and docks the form when there is none yet; AFrame becomes the form.
    virtual void Execute(IPtr<IPmFrame>& AFrame) = 0;
    virtual IPtr<IPmFrameActivateEvent> GetActivateEvent() = 0;
    virtual void SetActivateEvent(IPmFrameActivateEvent* AValue) = 0;
  };
  class TNewAndDock;

  TPmFrame();
  // Disposed here, where a form whose dispose fails passes its error to the releasing caller.
  void BeforeDestruction() override;

  // IPmFrame
  void Activate() override;
  void Deactivate() override;
  bool GetActivated() override;
  void Refresh() override;
  String GetName() override;
  void SetName(const String& AValue) override;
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
  // IPmFrameSetup
  IPtr<IPmWinControl> GetDock() override;
  void SetDock(IPmWinControl* AValue) override;
  TDataSource* GetDataSource() override;
  void SetDataSource(TDataSource* AValue) override;
  TGUID GetCLSID() override;
  // Another class ID disposes the form; the next activation creates one of the new class.
  void SetCLSID(const TGUID& AValue) override;
  IPtr<IPmFrameContextContainer> GetFrameContext() override;
  TGUID GetDataConversionCLSID() override;
  void SetDataConversionCLSID(const TGUID& AValue) override;
  IPtr<IPmFrameDataStamp> GetDataStamp() override;
  void SetDataStamp(IPmFrameDataStamp* AValue) override;
  // Keeper, injection and contexts
  IPtr<IPmFrameController> GetFrameController() override;
  void SetFrameController(IPmFrameController* AValue) override;
  IPtr<IPmContext> GetContext() override;
  void InitContext(const IPtr<IPmContext>& AContext) override;
  IPtr<IPmApplicationContext> GetAppContext() override;
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) override;
  // Breaks the cycles through the controller and the form; a second call does nothing.
  void Dispose() override;

 private:
  TPmFrame::INewAndDock* NewAndDock();
  IPtr<IPmFrameSetup> Setup();
  // The frame's node in the crate's "Frames" list: "<dock path>.<name>".
  String SettingsKey();

  IPtr<IPmFrame> fFrame;
  IPtr<INewAndDock> fNewAndDock;
  IPtr<IPmFrameActivateEvent> fActivateEvent;
  IPtr<IPmFrameBehavior> fBehavior;
  IPtr<IPmFrameBehavior> fBehaviorNotCreated;
  IPtr<IPmFrameBehavior> fBehaviorNotVisible;
  IPtr<IPmFrameBehavior> fBehaviorVisible;
  IPtr<IPmDataSetNotifyEventHandler> fHandlerOnAfterScroll;
};

class TPmFrame::TNewAndDock
    : public TImplements<TPmInterfacedObject, IPmFrameControllerKeeper, IPmFrameControllerInjection, IPmFrameSetup,
                         IPmContextualObject2, IPmContextualObject, IPmAppContext2, IPmAppContext, IPmDisposable,
                         TPmFrame::INewAndDock> {
  PM_CLASS(TNewAndDock, TImplements<TPmInterfacedObject, IPmFrameControllerKeeper, IPmFrameControllerInjection,
                                    IPmFrameSetup, IPmContextualObject2, IPmContextualObject, IPmAppContext2,
                                    IPmAppContext, IPmDisposable, TPmFrame::INewAndDock>)
 public:
  TNewAndDock();
  // The form is disposed here, where a failing dispose reaches the releasing caller.
  void BeforeDestruction() override;
  void Execute(IPtr<IPmFrame>& AFrame) override;
  IPtr<IPmFrameActivateEvent> GetActivateEvent() override { return fActivateEvent; }
  void SetActivateEvent(IPmFrameActivateEvent* AValue) override { fActivateEvent = AValue; }
  IPtr<IPmWinControl> GetDock() override { return fDock; }
  void SetDock(IPmWinControl* AValue) override { fDock = AValue; }
  TDataSource* GetDataSource() override { return fDataSource; }
  void SetDataSource(TDataSource* AValue) override { fDataSource = AValue; }
  TGUID GetCLSID() override { return fCLSID; }
  // Disposes the form of the old class.
  void SetCLSID(const TGUID& AValue) override;
  IPtr<IPmFrameContextContainer> GetFrameContext() override { return fFrameContext; }
  TGUID GetDataConversionCLSID() override { return fDataConversionCLSID; }
  void SetDataConversionCLSID(const TGUID& AValue) override { fDataConversionCLSID = AValue; }
  IPtr<IPmFrameDataStamp> GetDataStamp() override { return fDataStamp; }
  void SetDataStamp(IPmFrameDataStamp* AValue) override { fDataStamp = AValue; }
  IPtr<IPmFrameController> GetFrameController() override { return fFrameController; }
  void SetFrameController(IPmFrameController* AValue) override { fFrameController = AValue; }
  IPtr<IPmContext> GetContext() override { return fContext; }
  void InitContext(const IPtr<IPmContext>& AContext) override { fContext = AContext; }
  IPtr<IPmApplicationContext> GetAppContext() override { return fAppContext; }
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) override { fAppContext = AAppContext; }
  void Dispose() override;

 private:
  void DisposeForm();

  IPtr<IPmFrameForm> fFrame;
  IPtr<IPmApplicationContext> fAppContext;
  IPtr<IPmContext> fContext;
  IPtr<IPmWinControl> fDock;
  IPtr<IPmFrameActivateEvent> fActivateEvent;
  TDataSource* fDataSource = nullptr;  // not owned
  IPtr<IPmFrameController> fFrameController;
  TGUID fCLSID{};
  IPtr<IPmFrameContextContainer> fFrameContext;
  TGUID fDataConversionCLSID{};
  IPtr<IPmFrameDataStamp> fDataStamp;
};

// Stands for the frame form before it exists: does nothing, reports not activated, no name,
// not read-only, and never vetoes leaving.
class TPmNullFrame
    : public TImplements<TPmInterfacedObject, IPmDisposable, IPmContextualObject2, IPmAppContext2, IPmFrame> {
  PM_CLASS(TPmNullFrame, TImplements<TPmInterfacedObject, IPmDisposable, IPmContextualObject2, IPmAppContext2, IPmFrame>)
 public:
  void Dispose() override {}
  void InitContext(const IPtr<IPmContext>&) override {}
  void ConnectToAppContext(const IPtr<IPmApplicationContext>&) override {}
  void Activate() override {}
  void Deactivate() override {}
  bool GetActivated() override { return false; }
  void Refresh() override {}
  String GetName() override { return {}; }
  void SetName(const String&) override {}
  void LoadProperties(TPmParameters*) override {}
  void SaveProperties(TPmParameters*) override {}
  void ResetToDefault() override {}
  bool GetReadOnly() override { return false; }
  void SetReadOnly(bool) override {}
  void FocusControl(TDataSource*, const String&, bool&) override {}
  bool CanLeave() override { return true; }
  void Resync() override {}
  void SetFirstFocus() override {}
};

void InitializeFrame();
void FinalizeFrame();
