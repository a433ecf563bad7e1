// The activate event: the operations a frame records while its form cannot carry them out.
// Main (GUI) thread only.
#pragma once

#include "frames/iFrameActivateEvent.h"
#include "runtime/uPmObjects.h"

class TPmFrameActivateEvent : public TImplements<TPmInterfacedObject, IPmFrameActivateEvent> {
  PM_CLASS(TPmFrameActivateEvent, TImplements<TPmInterfacedObject, IPmFrameActivateEvent>)
 public:
  ~TPmFrameActivateEvent() override;
  // A refresh replaces a pending resync; a resync leaves a pending refresh alone.
  void SwitchRefreshOn() override;
  void Refresh(IPmFrame* AFrame) override;
  void SwitchLoadPropertiesOn(TPmParameters* ACrate) override;
  // The copy stays after the replay: a frame never created saves it back unchanged.
  void LoadProperties(IPmFrame* AFrame) override;
  void SaveProperties(TPmParameters* ACrate) override;
  void ResetToDefault() override { SwitchLoadPropertiesOn(nullptr); }
  void SwitchSetNameOn(const String& AName) override;
  void SetName(IPmFrame* AFrame) override;
  String GetName() override { return fName; }
  bool GetReadOnly() override { return fReadOnly; }
  void TurnSetReadOnlyOn(bool AReadOnly) override;
  void SetReadOnly(IPmFrame* AFrame) override;
  void SwitchResyncOn() override { fResyncIsOn = true; }
  void Resync(IPmFrame* AFrame) override;
  void SwitchSetFirstFocusOn() override { fSetFocusIsOn = true; }
  void SetFirstFocus(IPmFrame* AFrame) override;
  void RememberReadOnly(bool AReadOnly) override { fReadOnly = AReadOnly; }

 private:
  bool fRefreshIsOn = false;
  bool fLoadPropertiesIsOn = false;
  TPmParameters* fLoadCrate = nullptr;  // owned
  bool fSetNameIsOn = false;
  String fName;
  bool fTurnReadOnlyOn = false;
  bool fReadOnly = false;
  bool fResyncIsOn = false;
  bool fSetFocusIsOn = false;
};
