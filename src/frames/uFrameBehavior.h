// The three states of a frame object: form not created, created but not shown, shown.
// Each carries out the frame operations on the frame it is given. Main (GUI) thread only.
#pragma once

#include "frames/iFrameBehavior.h"
#include "runtime/uPmObjects.h"

class TPmFrameBehavior : public TImplements<TPmInterfacedObject, IPmFrameBehavior> {
  PM_CLASS(TPmFrameBehavior, TImplements<TPmInterfacedObject, IPmFrameBehavior>)
 public:
  IPtr<IPmFrameActivateEvent> GetActivateEvent() final { return fActivateEvent; }
  void SetActivateEvent(IPmFrameActivateEvent* AValue) final { fActivateEvent = AValue; }
  void Activate(IPmFrame*) override {}
  bool Deactivate(IPmFrame*) override { return false; }
  void Refresh(IPmFrame*) override {}
  void LoadProperties(IPmFrame*, TPmParameters*) override {}
  void SaveProperties(IPmFrame*, TPmParameters*) override {}
  void ResetToDefault(IPmFrame*) override {}
  String GetName(IPmFrame*) override { return {}; }
  void SetName(IPmFrame*, const String&) override {}
  bool GetReadOnly(IPmFrame*) override { return true; }
  void SetReadOnly(IPmFrame*, bool) override {}
  void FocusControl(IPmFrame* Sender, IPmFrame* AFrame, TDataSource* ADataSource, const String& AFieldName,
                    bool& AFocused) override;
  bool CanLeave(IPmFrame*) override { return true; }
  void Resync(IPmFrame*) override {}
  void SetFirstFocus(IPmFrame*) override {}

 protected:
  // Activates the frame object to focus the field and takes it back out of view when the
  // focus did not move, also when the focusing raised.
  void ActivateAndFocus(IPmFrame* Sender, TDataSource* ADataSource, const String& AFieldName, bool& AFocused);
  IPtr<IPmFrameActivateEvent> fActivateEvent;
};

// The form does not exist: settings, name, read-only value and first focus are recorded;
// refresh and resync are dropped, as creating the form refreshes it.
class TPmFrameBehaviorNotCreated : public TPmFrameBehavior {
  PM_CLASS(TPmFrameBehaviorNotCreated, TPmFrameBehavior)
 public:
  void LoadProperties(IPmFrame* AFrame, TPmParameters* ACrate) override;
  void SaveProperties(IPmFrame* AFrame, TPmParameters* ACrate) override;
  void ResetToDefault(IPmFrame* AFrame) override;
  String GetName(IPmFrame* AFrame) override;
  void SetName(IPmFrame* AFrame, const String& AValue) override;
  bool GetReadOnly(IPmFrame* AFrame) override;
  void SetReadOnly(IPmFrame* AFrame, bool AReadOnly) override;
  void FocusControl(IPmFrame* Sender, IPmFrame* AFrame, TDataSource* ADataSource, const String& AFieldName,
                    bool& AFocused) override;
  void SetFirstFocus(IPmFrame* AFrame) override;
};

// The form exists but is not shown: the name and saving go to it, the rest is recorded.
class TPmFrameBehaviorNotVisible : public TPmFrameBehavior {
  PM_CLASS(TPmFrameBehaviorNotVisible, TPmFrameBehavior)
 public:
  void Refresh(IPmFrame* AFrame) override;
  void LoadProperties(IPmFrame* AFrame, TPmParameters* ACrate) override;
  void SaveProperties(IPmFrame* AFrame, TPmParameters* ACrate) override;
  void ResetToDefault(IPmFrame* AFrame) override;
  String GetName(IPmFrame* AFrame) override;
  void SetName(IPmFrame* AFrame, const String& AValue) override;
  bool GetReadOnly(IPmFrame* AFrame) override;
  void SetReadOnly(IPmFrame* AFrame, bool AReadOnly) override;
  void FocusControl(IPmFrame* Sender, IPmFrame* AFrame, TDataSource* ADataSource, const String& AFieldName,
                    bool& AFocused) override;
  void Resync(IPmFrame* AFrame) override;
  void SetFirstFocus(IPmFrame* AFrame) override;
};

// The form is shown: everything goes to it.
class TPmFrameBehaviorVisible : public TPmFrameBehavior {
  PM_CLASS(TPmFrameBehaviorVisible, TPmFrameBehavior)
 public:
  void Activate(IPmFrame* AFrame) override;
  bool Deactivate(IPmFrame* AFrame) override;
  void Refresh(IPmFrame* AFrame) override;
  void LoadProperties(IPmFrame* AFrame, TPmParameters* ACrate) override;
  void SaveProperties(IPmFrame* AFrame, TPmParameters* ACrate) override;
  void ResetToDefault(IPmFrame* AFrame) override;
  String GetName(IPmFrame* AFrame) override;
  void SetName(IPmFrame* AFrame, const String& AValue) override;
  bool GetReadOnly(IPmFrame* AFrame) override;
  void SetReadOnly(IPmFrame* AFrame, bool AReadOnly) override;
  bool CanLeave(IPmFrame* AFrame) override;
  void Resync(IPmFrame* AFrame) override;
  void SetFirstFocus(IPmFrame* AFrame) override;
};
