#include "frames/uFrameActivateEvent.h"

#include "persistence/uParams.h"

PM_CLASS_IMPL(TPmFrameActivateEvent)

TPmFrameActivateEvent::~TPmFrameActivateEvent() { FreeObj(std::exchange(fLoadCrate, nullptr)); }

void TPmFrameActivateEvent::SwitchRefreshOn() {
  fRefreshIsOn = true;
  fResyncIsOn = false;
}

// Each replay clears its flag only after the form took the call, so a failing form sees the
// call again on the next activation.
void TPmFrameActivateEvent::Refresh(IPmFrame* AFrame) {
  if (!fRefreshIsOn) return;
  AFrame->Refresh();
  fRefreshIsOn = false;
}

void TPmFrameActivateEvent::SwitchLoadPropertiesOn(TPmParameters* ACrate) {
  fLoadPropertiesIsOn = true;
  TPmParameters* copy = ACrate ? ACrate->Clone() : nullptr;
  FreeObj(std::exchange(fLoadCrate, copy));
}

void TPmFrameActivateEvent::LoadProperties(IPmFrame* AFrame) {
  if (!fLoadPropertiesIsOn) return;
  AFrame->LoadProperties(fLoadCrate);
  fLoadPropertiesIsOn = false;
}

void TPmFrameActivateEvent::SaveProperties(TPmParameters* ACrate) {
  if (fLoadCrate) ACrate->Assign(fLoadCrate);
}

void TPmFrameActivateEvent::SwitchSetNameOn(const String& AName) {
  fSetNameIsOn = true;
  fName = AName;
}

void TPmFrameActivateEvent::SetName(IPmFrame* AFrame) {
  if (!fSetNameIsOn) return;
  AFrame->SetName(fName);
  fSetNameIsOn = false;
}

void TPmFrameActivateEvent::TurnSetReadOnlyOn(bool AReadOnly) {
  fTurnReadOnlyOn = true;
  fReadOnly = AReadOnly;
}

void TPmFrameActivateEvent::SetReadOnly(IPmFrame* AFrame) {
  if (!fTurnReadOnlyOn) return;
  AFrame->SetReadOnly(fReadOnly);
  fTurnReadOnlyOn = false;
}

void TPmFrameActivateEvent::Resync(IPmFrame* AFrame) {
  if (!fResyncIsOn) return;
  AFrame->Resync();
  fResyncIsOn = false;
}

void TPmFrameActivateEvent::SetFirstFocus(IPmFrame* AFrame) {
  if (!fSetFocusIsOn) return;
  AFrame->SetFirstFocus();
  fSetFocusIsOn = false;
}
