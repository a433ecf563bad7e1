/*
 * Records calls made while a frame's form cannot take them, as a flag plus the last value given,
 * and hands each to the form when the matching replay method is called. Recording twice before a
 * replay keeps only the newest value, so the form gets one call. The order of the replays is up to
 * the caller.
 */
#include "frames/uFrameActivateEvent.h"

#include "persistence/uParams.h"

PM_CLASS_IMPL(TPmFrameActivateEvent)

TPmFrameActivateEvent::~TPmFrameActivateEvent() { FreeObj(std::exchange(fLoadCrate, nullptr)); }

void TPmFrameActivateEvent::SwitchRefreshOn() {
  fRefreshIsOn = true;
  fResyncIsOn = false;
}

namespace {
// A replay clears its flag only after the form took the call, so a failing form sees the
// call again on the next activation.
template <class Call>
void Replay(bool& AIsOn, Call ACall) {
  if (!AIsOn) return;
  ACall();
  AIsOn = false;
}
}  // namespace

void TPmFrameActivateEvent::Refresh(IPmFrame* AFrame) {
  Replay(fRefreshIsOn, [&] { AFrame->Refresh(); });
}

void TPmFrameActivateEvent::SwitchLoadPropertiesOn(TPmParameters* ACrate) {
  fLoadPropertiesIsOn = true;
  // Cloned before the old copy is freed, so the held crate itself may be passed in. Null is kept
  // and replayed as a load of null, which is how a reset is recorded.
  TPmParameters* copy = ACrate ? ACrate->Clone() : nullptr;
  FreeObj(std::exchange(fLoadCrate, copy));
}

void TPmFrameActivateEvent::LoadProperties(IPmFrame* AFrame) {
  Replay(fLoadPropertiesIsOn, [&] { AFrame->LoadProperties(fLoadCrate); });
}

void TPmFrameActivateEvent::SaveProperties(TPmParameters* ACrate) {
  // With no recorded crate, as after a reset, ACrate is left untouched.
  if (fLoadCrate) ACrate->Assign(fLoadCrate);
}

void TPmFrameActivateEvent::SwitchSetNameOn(const String& AName) {
  fSetNameIsOn = true;
  fName = AName;
}

void TPmFrameActivateEvent::SetName(IPmFrame* AFrame) {
  Replay(fSetNameIsOn, [&] { AFrame->SetName(fName); });
}

void TPmFrameActivateEvent::TurnSetReadOnlyOn(bool AReadOnly) {
  fTurnReadOnlyOn = true;
  fReadOnly = AReadOnly;
}

void TPmFrameActivateEvent::SetReadOnly(IPmFrame* AFrame) {
  Replay(fTurnReadOnlyOn, [&] { AFrame->SetReadOnly(fReadOnly); });
}

void TPmFrameActivateEvent::Resync(IPmFrame* AFrame) {
  Replay(fResyncIsOn, [&] { AFrame->Resync(); });
}

void TPmFrameActivateEvent::SetFirstFocus(IPmFrame* AFrame) {
  Replay(fSetFocusIsOn, [&] { AFrame->SetFirstFocus(); });
}
