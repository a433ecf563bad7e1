/*
 * Answers the questions a data-aware control asks about its link, its field, its caption and its
 * surroundings. The tests build on each other: the enabled switch is read and written only through
 * a bound link, and the protected text functions go through the same accessibility test as the
 * controls. Protection is asked of the data set through an interface, so a data set that does not
 * offer it restricts nothing. Nothing is cached here: each call reads the current state of the
 * component, link or action it is given.
 */
#include "controls/uPmComponentHelpers.h"

#include "appservices/iAppContextGlobal.h"
#include "controls/iControls.h"
#include "controls/iDataSet.h"
#include "controls/iDatasetDataProtection.h"
#include "controls/uDataSetLinks.h"
#include "sys/data/DBConsts.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Forms.h"

bool TComponentHelper::IsDataLinkBound(TComponent*, TDataLink* Link) {
  if (!Link || !Link->DataSource()) return false;
  // The cast picks the stricter rule: a field link with a source but an empty field name is
  // unbound, while any other link with a source is already bound.
  if (auto* fieldLink = dynamic_cast<TPmFieldDataLink*>(Link))
    return !fieldLink->FieldName().empty() && Link->DataSource()->DataSet();
  return true;
}

// An incomplete link counts as accessible, so a control that is not yet connected is not treated
// as protected. Only a link with source, data set and field reaches the protection test.
bool TComponentHelper::IsDataLinkFieldAccessible(TComponent* Self, TDataLink* Link) {
  auto* fieldLink = dynamic_cast<TPmFieldDataLink*>(Link);
  if (!fieldLink || !fieldLink->DataSource() || !fieldLink->DataSet() || !fieldLink->Field()) return true;
  return IsFieldAccessibleByField(Self, fieldLink->DataSet(), fieldLink->Field());
}

bool TComponentHelper::IsFieldAccessible(TComponent*, TDataSet* ADataSet, const String& AFieldName,
                                         const String& AObjectLinkField) {
  IPtr<IPmDatasetDataProtection> protection;
  if (!ObjSupports(ADataSet, protection)) return true;
  return protection->Accessible(AFieldName, AObjectLinkField);
}

bool TComponentHelper::IsFieldAccessibleByField(TComponent*, TDataSet* ADataSet, TField* AField) {
  IPtr<IPmDatasetDataProtection> protection;
  if (!ObjSupports(ADataSet, protection)) return true;
  return protection->AccessibleByField(AField);
}

namespace {
bool FieldAccessible(TField* AField) {
  return TComponentHelper::IsFieldAccessible(nullptr, AField->DataSet(), AField->FieldName(), String());
}
}  // namespace

String ProtectedAsString(TField* Self) { return FieldAccessible(Self) ? Self->AsString() : String(rsProtectedValue); }

String ProtectedDisplayText(TField* Self) {
  return FieldAccessible(Self) ? Self->DisplayText() : String(rsProtectedValue);
}

String ProtectedText(TField* Self) { return FieldAccessible(Self) ? Self->Text() : String(rsProtectedValue); }

void ProtectedSetText(TField* Self, const String& Value) {
  // A refused write is reported: skipping it silently would lose the user's input unseen.
  if (!FieldAccessible(Self)) DatabaseErrorFmt(DBConsts::SFieldReadOnly, {Self->DisplayName()}, Self->DataSet());
  Self->SetText(Value);
}

// False also when the link is unbound or cannot be switched, so false alone does not prove that
// someone switched it off.
bool TComponentHelper::GetDataLinkEnabled(TComponent* Self, TDataLink* Link) {
  IPtr<IPmDataSetDataLink> switchable;
  return IsDataLinkBound(Self, Link) && ObjSupports(Link, switchable) && switchable->GetEnabled();
}

void TComponentHelper::SetDataLinkEnabled(TComponent* Self, TDataLink* Link, bool Value) {
  IPtr<IPmDataSetDataLink> switchable;
  if (IsDataLinkBound(Self, Link) && ObjSupports(Link, switchable)) switchable->SetEnabled(Value);
}

// Default is returned while the field link has no source; its own flag counts only once a source
// is set.
bool TComponentHelper::GetDataLinkReadOnly(TComponent*, TDataLink* Link, bool Default) {
  auto* fieldLink = As<TPmFieldDataLink>(Link);
  return fieldLink && fieldLink->DataSource() ? fieldLink->ReadOnly() : Default;
}

void TComponentHelper::SetDataLinkReadOnly(TComponent*, TDataLink* Link, bool Value) {
  auto* fieldLink = As<TPmFieldDataLink>(Link);
  if (fieldLink && fieldLink->DataSource()) fieldLink->SetReadOnly(Value);
}

// While the component is loading the value is dropped, not kept for later.
void TComponentHelper::SetDataLinkReadOnlyUnlessLoading(TComponent* Self, TDataLink* Link, bool Value) {
  if (!(Self->ComponentState() & csLoading)) SetDataLinkReadOnly(Self, Link, Value);
}

// With the name Label1, the caption "LABEL1" is not stored but "Customer" is, provided the link is
// unbound.
bool TComponentHelper::IsDataCaptionStored(TComponent* Self, TDataLink* Link, const String& Caption) {
  if (IsDataLinkBound(Self, Link) || Caption.empty()) return false;
  return !SameText(Caption, Self->Name());
}

bool TComponentHelper::CaptionFollowsName(TComponent* Self, TDataLink*, const String& Caption) {
  return (Self->ComponentState() & csDesigning) && Caption.empty();
}

namespace {
// Opens the protected state setter to the helper.
struct TComponentStateAccess : TComponent {
  using TComponent::SetComponentState;
};
}  // namespace

void TComponentHelper::SetDesigning(TComponent* Self, bool Value, bool SetChildren) {
  // The using-declaration makes the protected member nameable, yet the pointer's type still
  // belongs to TComponent. It can therefore be called on any component without casting Self to the
  // access struct.
  void (TComponent::*setState)(TComponentState, bool) = &TComponentStateAccess::SetComponentState;
  (Self->*setState)(csDesigning, Value);
  if (!SetChildren) return;
  // The walk follows ownership, not parentage: a child control owned by another component is not
  // reached through its parent.
  for (Integer i = 0; i < Self->ComponentCount(); ++i) SetDesigning(Self->Components(i), Value, true);
}

IPtr<IPmApplicationContext> TComponentHelper::GetAppContext(TComponent* Self) {
  IPtr<IPmAppContext> owner;
  // An owner that offers the interface decides the result, even if the context it returns is null.
  if (Self->Owner() && ObjSupports(Self->Owner(), owner)) return owner->GetAppContext();
  return GetGlobalApplicationContext();
}

// The search goes depth first: the owner's whole chain is tried before the parent's. A null
// control ends the recursion, so a control without owner control and parent answers false.
bool TControlHelper::Supports(TControl* Self, const TGUID& IID, void** Intf) {
  if (!Self) return false;
  if (Self->GetInterface(IID, Intf)) return true;
  if (auto* owner = dynamic_cast<TControl*>(Self->Owner()); owner && Supports(owner, IID, Intf)) return true;
  return Supports(Self->Parent(), IID, Intf);
}

bool TControlHelper::InProcessLoading(TControl* Self) {
  // The form test must come first, because a form is also a control and would otherwise be judged
  // by csLoading instead of fsCreating.
  if (auto* form = dynamic_cast<TCustomForm*>(Self->Owner())) return form->FormState() & fsCreating;
  if (auto* control = dynamic_cast<TControl*>(Self->Owner())) return control->ComponentState() & csLoading;
  return false;
}

bool TControlHelper::IsCaptionStored(TControl* Self) {
  return !Self->ActionLink() || !Self->ActionLink()->IsCaptionLinked();
}

// With CheckDefaults, a disabled control stays disabled even under an enabled action, while an
// enabled control still takes over a disabled action's state. Without it the action's value is set
// in both cases.
void TControlHelper::PmActionChange(TControl* Self, TObject* Sender, bool CheckDefaults) {
  if (!dynamic_cast<TCustomAction*>(Sender)) return;
  const TPropInfo* enabled = GetPropInfo(Sender->ClassType(), u"Enabled");
  if (!enabled || (CheckDefaults && !Self->Enabled())) return;
  Self->SetEnabled(GetOrdProp(Sender, enabled) != 0);
}

bool TControlActionLinkHelper::IsCaptionLinked(TControlActionLink* Self) { return Self->IsCaptionLinked(); }
