/*
 * Carries out a frame's operations according to the state of its form: the two states without a
 * shown form mostly record into the activate event, the shown state forwards to the form. Sender
 * is the frame object itself and AFrame the form behind it. The event must be set before a
 * recording state is used, and what one state writes there another can read, as with the read-only
 * value. What a state does not override gets the base's neutral answer.
 */
#include "frames/uFrameBehavior.h"

#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"

PM_CLASS_IMPL(TPmFrameBehavior)
PM_CLASS_IMPL(TPmFrameBehaviorNotCreated)
PM_CLASS_IMPL(TPmFrameBehaviorNotVisible)
PM_CLASS_IMPL(TPmFrameBehaviorVisible)

// --- TPmFrameBehavior ---

void TPmFrameBehavior::FocusControl(IPmFrame*, IPmFrame* AFrame, TDataSource* ADataSource, const String& AFieldName,
                                    bool& AFocused) {
  // The shown state does not override this, so its focus requests go straight to the form with no
  // activation.
  AFrame->FocusControl(ADataSource, AFieldName, AFocused);
}

void TPmFrameBehavior::ActivateAndFocus(IPmFrame* Sender, TDataSource* ADataSource, const String& AFieldName,
                                        bool& AFocused) {
  // Another frame already took the focus, so this one must not be brought into view.
  if (AFocused) return;
  IPtr<IPmFrame> self(Sender);  // the deactivation below may run after the caller let go
  self->Activate();
  // Taken after the activation, so that a focus change made by the activation itself does not
  // count. If activating moves the focus from A to B and the field is not found, B is compared
  // with B and the frame is deactivated again.
  TWinControl* before = Screen()->ActiveControl();
  TScopeExit atEnd([&] { if (Screen()->ActiveControl() == before) self->Deactivate(); });
  // Goes back through the frame object, not to the form, so that the state in force after the
  // activation handles it.
  self->FocusControl(ADataSource, AFieldName, AFocused);
}

// --- TPmFrameBehaviorNotCreated ---

void TPmFrameBehaviorNotCreated::LoadProperties(IPmFrame*, TPmParameters* ACrate) {
  fActivateEvent->SwitchLoadPropertiesOn(ACrate);
}
void TPmFrameBehaviorNotCreated::SaveProperties(IPmFrame*, TPmParameters* ACrate) {
  fActivateEvent->SaveProperties(ACrate);
}
// Recorded as a load of null, which also drops a crate recorded earlier: a save after this writes
// nothing.
void TPmFrameBehaviorNotCreated::ResetToDefault(IPmFrame*) { fActivateEvent->ResetToDefault(); }
// The controller's FindFrame and its check for duplicate names rely on this, since they must know
// a frame by name before its form exists.
String TPmFrameBehaviorNotCreated::GetName(IPmFrame*) { return fActivateEvent->GetName(); }
void TPmFrameBehaviorNotCreated::SetName(IPmFrame*, const String& AValue) { fActivateEvent->SwitchSetNameOn(AValue); }
bool TPmFrameBehaviorNotCreated::GetReadOnly(IPmFrame*) { return fActivateEvent->GetReadOnly(); }
void TPmFrameBehaviorNotCreated::SetReadOnly(IPmFrame*, bool AReadOnly) {
  fActivateEvent->TurnSetReadOnlyOn(AReadOnly);
}
void TPmFrameBehaviorNotCreated::FocusControl(IPmFrame* Sender, IPmFrame*, TDataSource* ADataSource,
                                              const String& AFieldName, bool& AFocused) {
  ActivateAndFocus(Sender, ADataSource, AFieldName, AFocused);
}
void TPmFrameBehaviorNotCreated::SetFirstFocus(IPmFrame*) { fActivateEvent->SwitchSetFirstFocusOn(); }

// --- TPmFrameBehaviorNotVisible ---

void TPmFrameBehaviorNotVisible::Refresh(IPmFrame*) { fActivateEvent->SwitchRefreshOn(); }
void TPmFrameBehaviorNotVisible::LoadProperties(IPmFrame*, TPmParameters* ACrate) {
  fActivateEvent->SwitchLoadPropertiesOn(ACrate);
}
void TPmFrameBehaviorNotVisible::SaveProperties(IPmFrame* AFrame, TPmParameters* ACrate) {
  AFrame->SaveProperties(ACrate);
}
void TPmFrameBehaviorNotVisible::ResetToDefault(IPmFrame*) { fActivateEvent->ResetToDefault(); }
String TPmFrameBehaviorNotVisible::GetName(IPmFrame* AFrame) { return AFrame->GetName(); }
void TPmFrameBehaviorNotVisible::SetName(IPmFrame* AFrame, const String& AValue) { AFrame->SetName(AValue); }
// Answers from the event because a recorded value may not have reached the form yet, which would
// still report the older one.
bool TPmFrameBehaviorNotVisible::GetReadOnly(IPmFrame*) { return fActivateEvent->GetReadOnly(); }
void TPmFrameBehaviorNotVisible::SetReadOnly(IPmFrame*, bool AReadOnly) {
  fActivateEvent->TurnSetReadOnlyOn(AReadOnly);
}
void TPmFrameBehaviorNotVisible::FocusControl(IPmFrame* Sender, IPmFrame*, TDataSource* ADataSource,
                                              const String& AFieldName, bool& AFocused) {
  ActivateAndFocus(Sender, ADataSource, AFieldName, AFocused);
}
void TPmFrameBehaviorNotVisible::Resync(IPmFrame*) { fActivateEvent->SwitchResyncOn(); }
void TPmFrameBehaviorNotVisible::SetFirstFocus(IPmFrame*) { fActivateEvent->SwitchSetFirstFocusOn(); }

// --- TPmFrameBehaviorVisible ---

void TPmFrameBehaviorVisible::Activate(IPmFrame* AFrame) { AFrame->Activate(); }
bool TPmFrameBehaviorVisible::Deactivate(IPmFrame* AFrame) {
  // The true result tells the caller that a form was really deactivated; the other two states
  // inherit false. If the form raises, no result is given.
  AFrame->Deactivate();
  return true;
}
void TPmFrameBehaviorVisible::Refresh(IPmFrame* AFrame) { AFrame->Refresh(); }
void TPmFrameBehaviorVisible::LoadProperties(IPmFrame* AFrame, TPmParameters* ACrate) {
  AFrame->LoadProperties(ACrate);
}
void TPmFrameBehaviorVisible::SaveProperties(IPmFrame* AFrame, TPmParameters* ACrate) {
  AFrame->SaveProperties(ACrate);
}
void TPmFrameBehaviorVisible::ResetToDefault(IPmFrame* AFrame) { AFrame->ResetToDefault(); }
String TPmFrameBehaviorVisible::GetName(IPmFrame* AFrame) { return AFrame->GetName(); }
void TPmFrameBehaviorVisible::SetName(IPmFrame* AFrame, const String& AValue) { AFrame->SetName(AValue); }
bool TPmFrameBehaviorVisible::GetReadOnly(IPmFrame* AFrame) { return AFrame->GetReadOnly(); }
// The value is remembered too, so that after a deactivation the frame reports what its form
// was last given rather than an older recorded value.
void TPmFrameBehaviorVisible::SetReadOnly(IPmFrame* AFrame, bool AReadOnly) {
  // The form goes first: if it refuses by raising, the remembered value stays as it was.
  AFrame->SetReadOnly(AReadOnly);
  // Stores the value without switching the replay on, as the form already has it.
  fActivateEvent->RememberReadOnly(AReadOnly);
}
// Only a shown form can veto leaving; the other states inherit true.
bool TPmFrameBehaviorVisible::CanLeave(IPmFrame* AFrame) { return AFrame->CanLeave(); }
void TPmFrameBehaviorVisible::Resync(IPmFrame* AFrame) { AFrame->Resync(); }
void TPmFrameBehaviorVisible::SetFirstFocus(IPmFrame* AFrame) { AFrame->SetFirstFocus(); }
