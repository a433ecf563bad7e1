/*
 * Puts a switch in front of the notifications of two kinds of data link. The field link drops its
 * inherited Do... handlers while switched off; the data-set link still runs the inherited handling
 * and holds back just its own events. Nothing is queued in the meantime: SetEnabled replays the
 * current state when the switch goes on again, and sets the flag first so that the replay gets
 * through.
 */
#include "controls/uDataSetLinks.h"

#include "controls/iNCLDialogs.h"

PM_CLASS_IMPL(TPmFieldDataLink)
PM_CLASS_IMPL(TPmDataLink)

namespace {
bool AnswerDataLink(IPmDataSetDataLink* self, const TGUID& iid, void** obj) {
  // IInterface is answered with the same pointer as IPmDataSetDataLink. No reference is added, as
  // the links do not count them.
  if (iid != IPmDataSetDataLink::IID && iid != IInterface::IID) return false;
  *obj = self;
  return true;
}
}  // namespace

HRESULT TPmFieldDataLink::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}
bool TPmFieldDataLink::GetInterface(const TGUID& iid, void** obj) {
  return AnswerDataLink(this, iid, obj) || TFieldDataLink::GetInterface(iid, obj);
}

void TPmFieldDataLink::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  fEnabled = Value;
  if (!Value) return;
  Reset();
  EditingChanged();
}

void TPmFieldDataLink::FocusControl(TField** field) {
  auto* control = dynamic_cast<TWinControl*>(Control());
  if (!*field || *field != Field() || !control) return;
  TWinControlHelper::RevealAndFocus(control);
  // The request is cleared once the control really has the focus. Otherwise *field stays set, and
  // the caller can see that nobody has taken it.
  if (control->Focused()) *field = nullptr;
}

void TPmFieldDataLink::DoDataChange() {
  if (fEnabled) TFieldDataLink::DoDataChange();
}
void TPmFieldDataLink::DoEditingChange() {
  if (fEnabled) TFieldDataLink::DoEditingChange();
}
void TPmFieldDataLink::DoUpdateData() {
  if (fEnabled) TFieldDataLink::DoUpdateData();
}
void TPmFieldDataLink::DoActiveChange() {
  if (fEnabled) TFieldDataLink::DoActiveChange();
}

HRESULT TPmDataLink::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}
bool TPmDataLink::GetInterface(const TGUID& iid, void** obj) {
  return AnswerDataLink(this, iid, obj) || TDataLink::GetInterface(iid, obj);
}

void TPmDataLink::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  fEnabled = Value;
  if (!Value) return;
  // Goes through the overridden methods, so the inherited handling runs again along with the two
  // events.
  DataSetChanged();
  EditingChanged();
}

void TPmDataLink::ActiveChanged() {
  TDataLink::ActiveChanged();
  if (fEnabled && OnActiveChanged) OnActiveChanged(this);
}
void TPmDataLink::DataSetChanged() {
  TDataLink::DataSetChanged();
  if (fEnabled && OnDataSetChanged) OnDataSetChanged(this);
}
void TPmDataLink::DataSetScrolled(Integer distance) {
  TDataLink::DataSetScrolled(distance);
  if (fEnabled && OnDataSetScrolled) OnDataSetScrolled(distance);
}
void TPmDataLink::EditingChanged() {
  TDataLink::EditingChanged();
  if (fEnabled && OnEditingChanged) OnEditingChanged(this);
}
void TPmDataLink::FocusControl(TField** field) {
  TDataLink::FocusControl(field);
  if (fEnabled && OnFocusControl) OnFocusControl(field);
}
void TPmDataLink::RecordChanged(TField* field) {
  TDataLink::RecordChanged(field);
  if (fEnabled && OnRecordChanged) OnRecordChanged(field);
}
void TPmDataLink::UpdateData() {
  TDataLink::UpdateData();
  if (fEnabled && OnUpdateData) OnUpdateData(this);
}
