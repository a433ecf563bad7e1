// Roll columns: the field stores an object ID, the cell shows the object's text from a roll.
#include "backend/iPellam.h"
#include "businessobjects/iBusinessObjectExtensions.h"
#include "businessobjects/uBOFieldRollParams.h"
#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "datasets/uDatasetObject.h"
#include "dynsql/Roll.Interfaces.h"
#include "editors/uPmCustRollComboEdit.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "multigrid/uPmMultiGridTypedColumns.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uError.h"
#include "sys/data/DataSet.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Forms.h"

// Shows an object's text in a grid cell while the field holds its ID, and turns typed or picked
// text back into an ID. Requests to the roll travel as a parameter tree: FillRollParams writes it,
// the roll works on it, and ReadRollParams or a lookup takes ID and text out. Validate may finish
// at once or leave the rest to WMValidateAnswer, with fInAsyncRequest marking the wait between
// them. The held pair fDataText and fText belongs to editing, whereas GetDisplayText reads the
// field directly. The object column also lets the business object behind the row supply the class
// and adjust the parameters.
PM_CLASS_IMPL(TPmMultiGridCustomRollColumn)
PM_CLASS_IMPL(TPmMultiGridRollColumn)
PM_CLASS_IMPL(TPmMultiGridObjectRollColumn)

namespace {

// Takes the place of the object's text wherever data protection refuses it, so the user sees that
// something is there but not what.
constexpr const char16_t* kRcProtected = u"*****";

// A parameter tree freed on every way out.
struct TRcParams {
  TOwned<TPmParameters> p{New<TPmParameters>()};
  TPmParameters* get() const { return p.get(); }
  TPmParameters* operator->() const { return p.get(); }
};

void RcSetStr(TPmParameters* AParams, const String& AName, const String& AValue) {
  AParams->GetOrCreateParam(dtString, AName)->SetAsString(AValue);
}

// dsSetKey counts as editing too, because field values are also entered while a search key is
// being built.
bool RcIsEditing(TDataSet* ADataSet) {
  if (!ADataSet) return false;
  const TDataSetState state = ADataSet->State();
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}

// What the column asks of the grid's in-place editor; without one, nothing.
TRect RcEditorScreenRect(TPmMultiGrid* AGrid) {
  TPmInplaceEdit* e = AGrid ? AGrid->InplaceEdit() : nullptr;
  return e ? NCLRect::AbsoluteBoundsRect(e) : TRect{};
}
void RcEditorSelectAll(TPmMultiGrid* AGrid) {
  if (TPmInplaceEdit* e = AGrid ? AGrid->InplaceEdit() : nullptr) e->SelectAll();
}

}  // namespace

TPmMultiGridCustomRollColumn::TPmMultiGridCustomRollColumn(TComponent* AOwner) : TPmMultiGridCustomColumn(AOwner) {
  fParameters = New<TStringList>();
  // With this start value TextField asks the roll for its default key only after the property has
  // been set to empty.
  fTextField = u"Code";
  SetComplete(true);
  SetKind(ckUser);
}

void TPmMultiGridCustomRollColumn::BeforeDestruction() {
  // An answer still awaited is dropped: the messenger finds no target for it.
  fInAsyncRequest = false;
  fRoll = nullptr;
  FreeAndNil(fParameters);
  FreeAndNil(fExchangeWaitWinBoard);
  TPmMultiGridCustomColumn::BeforeDestruction();
}

void TPmMultiGridCustomRollColumn::SetParentComponent(TComponent* AGrid) {
  // Leaving the grid withdraws an awaited answer: a late one finds nothing pending.
  if (AGrid != Grid()) fInAsyncRequest = false;
  TPmMultiGridCustomColumn::SetParentComponent(AGrid);
}

// --- Roll ---

bool TPmMultiGridCustomRollColumn::CheckClassID() {
  // The handler may still set the class here, which is why SetDataText, LookUpText and
  // GetDisplayText call this before they go on.
  if (OnCheckClassID) OnCheckClassID(this);
  return fClassID == TGUID{};
}

IPtr<IPmContext> TPmMultiGridCustomRollColumn::GetContext() { return OnGetContext ? OnGetContext(this) : nullptr; }

// Leaves fRoll null when the class, the context or the GetRoll hook is absent. Roll() then tries
// again on its next call, so a class or context that turns up later is still picked up.
void TPmMultiGridCustomRollColumn::LoadRoll() {
  fRoll = nullptr;
  if (fClassID == TGUID{}) return;
  IPtr<IPmContext> context = GetContext();
  const TPmRollComboEditHooks hooks = RollComboEditHooks();
  if (!context || !hooks.GetRoll) return;
  fRoll = hooks.GetRoll(IPtr<IInterface>(context), fClassID, fSecurityMask);
  if (fRoll && OnAfterLoadRoll) OnAfterLoadRoll(this, fRoll);
}

IPtr<IPmRoll> TPmMultiGridCustomRollColumn::Roll() {
  if (!fRoll) LoadRoll();
  return fRoll;
}

String TPmMultiGridCustomRollColumn::ClassID() const { return ZOZGuid::Pack(fClassID); }

void TPmMultiGridCustomRollColumn::SetClassID(const String& Value) {
  const TGUID guid = ZOZGuid::Unpack(Value);
  if (guid == fClassID) return;
  fClassID = guid;
  // The cached roll belongs to the old class; dropping it makes the next Roll() load one for the
  // new class.
  fRoll = nullptr;
}

void TPmMultiGridCustomRollColumn::SetSecurityMask(Integer Value) {
  if (Value == fSecurityMask) return;
  fSecurityMask = Value;
  // The mask is an argument of GetRoll, so a roll loaded with the old one cannot be kept.
  fRoll = nullptr;
}

void TPmMultiGridCustomRollColumn::SetParameters(TStrings* Value) {
  if (Value) fParameters->Assign(Value);
}

// An empty name is resolved in two steps, first the roll's default text key, then "Code". The
// result is stored in fTextField, so a later change of class does not ask the new roll. In the
// designer the stored value is returned untouched, empty or not.
String TPmMultiGridCustomRollColumn::TextField() {
  if (ComponentState() & csDesigning) return fTextField;
  if (fTextField.empty())
    if (IPtr<IPmRoll> roll = Roll()) fTextField = roll->GetDefaultTextKey();
  if (fTextField.empty()) fTextField = u"Code";
  return fTextField;
}

void TPmMultiGridCustomRollColumn::SetDataText(const String& Value) {
  CheckClassID();
  if (Value != fDataText) fDataText = Value;
}

// --- Requests ---

void TPmMultiGridCustomRollColumn::FillRollParams(TPmParameters* AParams, TPmValidate) {
  if (!AParams) return;
  // The tree may have been used before: FinishValidate fills the same one a second time, and
  // results of the first request must not leak into the next.
  AParams->ClearMembers();
  RcSetStr(AParams, u"_ID", GetDataText());
  RcSetStr(AParams, u"_Text", fText);
  // Written only in the negative case; for a forced field the parameter is absent.
  if (!GetForcedField()) AParams->NewFromDataType(dtBoolean, u"_ForcedField")->SetAsBoolean(false);
  // The in-place editor's screen position goes along with the request; without an editor the
  // rectangle is empty.
  AParams->NewFromDataType(dtBytes, u"_Rect")->SetAsBytes(RollRectBytes(RcEditorScreenRect(Grid())));
  const String textField = TextField();
  if (!textField.empty()) RcSetStr(AParams, u"_TextField", textField);
  NameValueStringsToParams(fParameters, AParams);
  // On a site form the answer may come later, so the request names this column as the object to be
  // answered.
  if (Grid() && IsOnSiteForm(Grid())) AParams->NewFromDataType(dtObject, u"_AsyncRequestObject")->SetAsObject(this);
}

// A parameter missing from the tree leaves the matching held value as it was.
void TPmMultiGridCustomRollColumn::ReadRollParams(TPmParameters* AParams) {
  if (TPmParameter* id = AParams->ParamByName(u"_ID")) SetDataText(id->GetAsString());
  if (TPmParameter* text = AParams->ParamByName(u"_Text")) fText = text->GetAsString();
}

void TPmMultiGridCustomRollColumn::DoBeforeValidate(bool AResult, TPmParameters* AParams, TPmValidate AType) {
  if (OnBeforeValidate) OnBeforeValidate(this, AResult, AParams, AType);
}

void TPmMultiGridCustomRollColumn::DoAfterValidate(bool AResult, TPmParameters* AParams, TPmValidate AType) {
  if (OnAfterValidate) OnAfterValidate(this, AResult, AParams, AType);
}

// --- Validation ---

bool TPmMultiGridCustomRollColumn::Validate(TPmValidate ATyp) {
  // There is one set of pending state (fInAsyncRequest, fAsyncType), so a second validation before
  // the answer would overwrite the first.
  if (fInAsyncRequest) throw PmError(2501, u"Validate is in async request", esSerious);
  IPtr<IPmRoll> roll = Roll();
  if (!roll) return false;
  if (!Visible()) return true;
  TRcParams params;
  // Raised just for this fill. TPmMultiGridRollColumn reads it to run the roll's InitParams for a
  // validation but not for the lookups that produce cell texts.
  fAllowRollInitParams = true;
  {
    TScopeExit atEnd([&] { fAllowRollInitParams = false; });
    FillRollParams(params.get(), ATyp);
  }
  // Passes false because no result exists yet; the handler can still change the parameters before
  // the roll sees them.
  DoBeforeValidate(false, params.get(), ATyp);
  bool result = false;
  if (ATyp == vkList) {
    const TPmRollComboEditHooks hooks = RollComboEditHooks();
    const bool picked = hooks.ShowRollByClassID &&
                        hooks.ShowRollByClassID(IPtr<IInterface>(GetContext()), Grid() ? GetParentForm(Grid()) : nullptr,
                                                fClassID, params.get(), fSecurityMask, String());
    // Read before the result is judged, since a list answered later also returns with picked
    // false. Example: picked false and _AsyncRequest true means waiting, while picked false and
    // _AsyncRequest false means the user chose nothing, and EAbort ends the action before anything
    // is posted.
    fInAsyncRequest = params->ParamAsBoolean(u"_AsyncRequest", false);
    if (!fInAsyncRequest && !picked) throw EAbort();
    // Remembers that the ID comes from the list, so that a validation run while the value is being
    // posted accepts it without asking the roll again.
    fIDSelectedFromRoll = picked || fInAsyncRequest;
    result = picked;
  } else if (fIDSelectedFromRoll) {
    result = true;
  } else {
    try {
      result = roll->DeprecatedValidate(ATyp, params.get(), TPmPrefillingMethod::pmOnlyIfOne);
    } catch (const EDataProtection&) {
      // Refused by data protection: the validation fails and the field keeps its value.
      RcSetStr(params.get(), u"_Text", kRcProtected);
      fText = kRcProtected;
      // Tells CorrectDataText, SetText and StoreDataText to leave the field alone. Returning here
      // also skips FinishValidate, which would write to it.
      fValidationDenied = true;
      DoAfterValidate(false, params.get(), ATyp);
      return false;
    }
  }
  // Any kind of validation can turn asynchronous. FinishValidate then waits for WMValidateAnswer,
  // which needs the kind kept in fAsyncType.
  fInAsyncRequest = params->ParamAsBoolean(u"_AsyncRequest", false);
  fAsyncType = ATyp;
  if (!fInAsyncRequest) FinishValidate(ATyp, params.get(), result);
  return result;
}

// Second half of a validation, run directly by Validate or later by WMValidateAnswer. It settles
// the held ID, writes it to the field and then reports the outcome, so handlers of the after event
// find the field already updated.
void TPmMultiGridCustomRollColumn::FinishValidate(TPmValidate AType, TPmParameters* AParams, bool AResult) {
  if (AResult) {
    ReadRollParams(AParams);
  } else {
    // After a failed validation the tree is rebuilt from the held values for one exact search; if
    // that finds nothing, the roll's null ID replaces the held one.
    FillRollParams(AParams, vkFindExact);
    IPtr<IPmRoll> roll = Roll();
    try {
      if (roll && !roll->FindExact(AParams)) SetDataText(roll->GetNullID());
    } catch (const EDataProtection&) {
      fText = kRcProtected;
      if (roll) SetDataText(roll->GetNullID());
      AResult = false;
    }
  }
  // False keeps StoreDataText from calling CorrectDataText, which would start another validation
  // from inside this one.
  StoreDataText(false);
  DoAfterValidate(AResult, AParams, AType);
}

void TPmMultiGridCustomRollColumn::WMValidateAnswer(TMessage& Message) {
  Message.Result = 0;
  if (!fInAsyncRequest) return;
  // Must be cleared before going on: PostRollValue does nothing while it is set, and Validate
  // would throw.
  fInAsyncRequest = false;
  auto* request = reinterpret_cast<IPmValidateRequest*>(Message.WParam);
  if (!request) return;
  // A list closed without a choice changes nothing. The other kinds are finished even on failure,
  // so that a text without a match ends up as the null ID.
  if (fAsyncType != vkList || request->GetResult()) {
    FinishValidate(fAsyncType, request->GetParams(), request->GetResult());
    PostRollValue();
  }
}

// Pushes the held value through the data link into the record. While an answer is awaited it
// returns at once, and WMValidateAnswer calls it again when the answer is there.
void TPmMultiGridCustomRollColumn::PostRollValue() {
  if (fInAsyncRequest || !ColumnLink()) return;
  // If the link throws, the editor's text is selected so the user can type over it; Dismiss
  // cancels this after a successful update.
  TScopeExit onFailure([&] { RcEditorSelectAll(Grid()); });
  ColumnLink()->Modified();
  ColumnLink()->UpdateRecord();
  onFailure.Dismiss();
  // The exemption from asking the roll covers this one posting; text typed afterwards is validated
  // normally.
  fIDSelectedFromRoll = false;
}

void TPmMultiGridCustomRollColumn::UserAction() {
  TPmMultiGridCustomColumn::UserAction();
  if (ReadOnly()) return;
  // EAbort from a cancelled list leaves this method here, so PostRollValue is not reached and the
  // record is not marked as modified.
  Validate(vkList);
  PostRollValue();
}

// --- Writing the ID ---

void TPmMultiGridCustomRollColumn::SetText(const String& Value) {
  TField* field = Field();
  if (!ColumnLink()->Active() || !field) return;
  fText = Value;
  // Resolves the typed text to an ID. If the roll finds no match, the held ID becomes the null ID,
  // and that is what gets written below.
  CorrectDataText();
  if (fValidationDenied) return;
  if (RcIsEditing(ColumnLink()->DataSet()) && ColumnLink()->Editing()) ProtectedSetText(field, GetDataText());
}

bool TPmMultiGridCustomRollColumn::CorrectDataText() {
  // Validating can write the field through FinishValidate, and a write may lead back here; the
  // guard stops the nested call from validating again.
  if (fCorrectingDataText) return false;
  fCorrectingDataText = true;
  // Reset for each run, so a refusal of an earlier text does not block the present one.
  fValidationDenied = false;
  bool result = false;
  TScopeExit atEnd([&] { fCorrectingDataText = false; });
  if (!ReadOnly()) {
    result = Validate(vkFindExact);
    if (fValidationDenied) {
      // The held value stays: the field's ID, not the null one.
      if (TField* field = Field()) fDataText = ProtectedText(field);
    } else if (!result) {
      if (IPtr<IPmRoll> roll = Roll()) SetDataText(roll->GetNullID());
    }
  }
  return result;
}

// Writes the held ID to the field while the link is editing. With ACorrect the held text is first
// resolved again, and a refusal by data protection cancels the write.
void TPmMultiGridCustomRollColumn::StoreDataText(bool ACorrect) {
  TField* field = Field();
  if (!field || !ColumnLink()->Editing()) return;
  if (ACorrect) {
    CorrectDataText();
    if (fValidationDenied) return;
  }
  // An equal value is not written, so a validation that changes nothing does not touch the field.
  if (ProtectedText(field) != GetDataText()) ProtectedSetText(field, GetDataText());
}

void TPmMultiGridCustomRollColumn::LinkUpdateData(TObject* Sender) {
  TPmMultiGridCustomColumn::LinkUpdateData(Sender);
  // Resolves the text before the record takes the value, so the field receives an ID that matches
  // what was typed.
  StoreDataText(true);
}

// --- Texts ---

void TPmMultiGridCustomRollColumn::LookUpUnderNullBoard(TPmParameters* AParams) {
  IPtr<IPmRoll> roll = Roll();
  if (!roll) return;
  IPtr<IPmContext> context = GetContext();
  // Created on first use and kept for later lookups; BeforeDestruction frees it.
  if (!fExchangeWaitWinBoard) fExchangeWaitWinBoard = New<TPmExchangeWaitWinBoard>();
  bool exchanged = false;
  if (context) {
    fExchangeWaitWinBoard->Init(context, TPmExchangeWaitWinBoard::fmsModal);
    exchanged = true;
    fExchangeWaitWinBoard->OverrideWithNullBoard();
  }
  TScopeExit atEnd([&] {
    if (exchanged) fExchangeWaitWinBoard->RestoreBoard();
  });
  try {
    roll->LookUp(AParams);
  } catch (const EDataProtection&) {
    RcSetStr(AParams, u"_Text", kRcProtected);
  }
}

void TPmMultiGridCustomRollColumn::LookUpText() {
  CheckClassID();
  TRcParams params;
  // Must come before the fill: FillRollParams copies fText into _Text, and a lookup that writes no
  // text would otherwise hand back the previous object's.
  fText.clear();
  FillRollParams(params.get(), vkLookUp);
  RcSetStr(params.get(), u"_TextField", TextField());
  LookUpUnderNullBoard(params.get());
  fText = params->ParamAsString(u"_Text", String());
}

// Reloads the held pair from the current record: the ID from the field, the text from the roll.
// With no field bound, the text is empty and the ID becomes the roll's null ID.
void TPmMultiGridCustomRollColumn::RefreshText() {
  TPmMultiGridCustomColumn::RefreshText();
  if (TField* field = Field()) {
    fDataText = ProtectedText(field);
    if (Roll()) LookUpText();
  } else {
    fText.clear();
    if (IPtr<IPmRoll> roll = Roll()) fDataText = roll->GetNullID();
  }
}

// Works on a tree of its own and leaves fDataText and fText unchanged, so painting cells does not
// disturb a value being edited.
String TPmMultiGridCustomRollColumn::GetDisplayText() {
  if (ComponentState() & csDesigning) return TPmMultiGridCustomColumn::GetDisplayText();
  CheckClassID();
  TField* field = Field();
  if (!field) return String();
  const String id = field->AsString();
  // Ten zeros or a blank ID stand for no object: the cell stays empty, the roll is not asked and
  // OnGetTextEvent is not called.
  if (id == u"0000000000" || ZOZString::IsBlank(id)) return String();
  TRcParams params;
  FillRollParams(params.get(), vkLookUp);
  // Replaces the held ID that FillRollParams put in with the one from the field.
  RcSetStr(params.get(), u"_ID", id);
  RcSetStr(params.get(), u"_TextField", TextField());
  TDataSet* ds = ColumnLink()->DataSet();
  // Where the dataset denies access to the text, the mask is set without asking the roll at all.
  if (ds && !DataProtectionAccessible(ds, TextField(), field->FieldName()))
    RcSetStr(params.get(), u"_Text", kRcProtected);
  else
    LookUpUnderNullBoard(params.get());
  String text = params->ParamAsString(u"_Text", String());
  // Comes last, so the handler receives the final text, masked or not, and may replace it.
  if (fCallGetTextEvent && OnGetTextEvent) OnGetTextEvent(this, text);
  return text;
}

// Completes a partly typed text. On a match AText receives the full text and the held ID changes
// with it; the field itself is not written here.
bool TPmMultiGridCustomRollColumn::CompleteText(String& AText) {
  IPtr<IPmRoll> roll = Roll();
  if (!roll) return false;
  TRcParams params;
  FillRollParams(params.get(), vkFindPart);
  RcSetStr(params.get(), u"_Text", AText);
  const bool result = RollFindPart(
      *roll, params.get(), [this](bool r, TPmParameters* p, TPmValidate t) { DoBeforeValidate(r, p, t); },
      [this](bool r, TPmParameters* p, TPmValidate t) { DoAfterValidate(r, p, t); });
  if (result) {
    AText = params->ParamAsString(u"_Text", String());
    SetDataText(params->ParamAsString(u"_ID", String()));
  }
  return result;
}

// Asks the given object whether the shown text's field may be updated, using a path such as
// Customer.Code for field name Customer and text field Code. The answer is stored in the column's
// ReadOnly, which UserAction and CorrectDataText obey. With an unknown field code the present
// setting is returned unchanged.
bool TPmMultiGridCustomRollColumn::IsReadOnlyForObject(IInterface* AObject) {
  TField* field = Field();
  if (!AObject || !field) return false;
  IPtr<IPmBusinessObject> object;
  if (!Supports(AObject, object)) return false;
  IPtr<IPmBusinessData> data;
  if (Supports(AObject, data)) {
    const Integer code = data->GetFieldCode(FieldName() + u"." + TextField());
    if (code > 0) SetReadOnly(!object->CanUpdateField(code));
  }
  return ReadOnly();
}

void TPmMultiGridCustomRollColumn::AfterSetInplaceEdit() {
  // The base step puts the ellipsis images and the style's button colours back, which is all
  // a roll cell needs after a date cell's calendar images.
  TPmMultiGridCustomColumn::AfterSetInplaceEdit();
}

void TPmMultiGridCustomRollColumn::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(),
                          {PM_MESSAGE(WM_ROLLVALIDATEANSWER, TPmMultiGridCustomRollColumn::WMValidateAnswer)});
}

void TPmMultiGridRollColumn::FillRollParams(TPmParameters* AParams, TPmValidate AType) {
  TPmMultiGridCustomRollColumn::FillRollParams(AParams, AType);
  if (AParams && fAllowRollInitParams)
    if (IPtr<IPmRoll> roll = Roll()) roll->InitParams(AParams);
}

// --- Object roll column ---

namespace {

// The owner of the dotted field path APath under AObject, and the code of its last field.
bool RcResolveOwner(const IPtr<IPmBusinessObject>& AObject, const String& APath,
                    IPtr<IPmBusinessFieldServices>& AServices, Integer& ACode) {
  IPtr<IPmBusinessFieldServices> services;
  if (!AObject || !Supports(AObject, services)) return false;
  // A copy, because the path arrives const and name is used again after the call, as the last
  // field's name within the owner. For Order.Customer the owner is the object that has Customer.
  String name = APath;
  IPtr<IPmBusinessObject> owner = services->ResolveFieldPath(name);
  if (!owner || !Supports(owner, AServices)) return false;
  ACode = AServices->GetLinkFieldCode(name);
  return ACode > 0;
}

}  // namespace

// Fails when the dataset holds no business objects, has no current one, or the path does not
// resolve; callers then do without the object's part.
bool TPmMultiGridObjectRollColumn::GetFieldOwner(TFieldOwner& AOwner) {
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(ColumnLink()->DataSet());
  if (!objects || FieldName().empty()) return false;
  IPtr<IPmBusinessObject> current = objects->CurrentObject();
  return current && RcResolveOwner(current, FieldName(), AOwner.Services, AOwner.Code);
}

bool TPmMultiGridObjectRollColumn::GetForcedField() {
  TFieldOwner owner;
  return GetFieldOwner(owner) && owner.Services->IsFieldForced(owner.Code);
}

// Extends the common parameters with those of the business object. Unlike TPmMultiGridRollColumn
// it does not look at fAllowRollInitParams, so this also happens for lookups.
void TPmMultiGridObjectRollColumn::FillRollParams(TPmParameters* AParams, TPmValidate AType) {
  TPmMultiGridCustomRollColumn::FillRollParams(AParams, AType);
  TFieldOwner owner;
  if (!AParams || !GetFieldOwner(owner)) return;
  TPmBOFieldRollParams rollParams = PmBOFieldRollParams::New();
  // Attaches the caller's tree instead of building a separate one, so what the object sets is part
  // of the request sent to the roll.
  rollParams.SetForeignInternalParams(AParams);
  if (owner.Services->FillFieldRollParams(owner.Code, rollParams))
    if (IPtr<IPmRoll> roll = Roll()) roll->InitParams(rollParams.Params());
  // Runs last and regardless of FillFieldRollParams, so the object sees the request with the
  // roll's initial parameters in it.
  owner.Services->FieldRollRequest(owner.Code, rollParams, AType);
}

void TPmMultiGridObjectRollColumn::DoAfterValidate(bool AResult, TPmParameters* AParams, TPmValidate AType) {
  // The column's own event goes first; the business object then gets the parameters as the handler
  // left them.
  TPmMultiGridCustomRollColumn::DoAfterValidate(AResult, AParams, AType);
  TFieldOwner owner;
  if (!AParams || !GetFieldOwner(owner)) return;
  TPmBOFieldRollParams rollParams = PmBOFieldRollParams::New();
  rollParams.SetForeignInternalParams(AParams);
  owner.Services->FieldRollValidated(owner.Code, AResult, rollParams, AType);
}

// Derives class and mask from the field's description. It uses a dummy object of the dataset's
// class, so no current record is needed. Both are assigned in any case, so a class set earlier by
// other means is replaced, or cleared if the field yields none.
void TPmMultiGridObjectRollColumn::ResolveClassIDFromField() {
  TGUID classID{};
  Integer mask = 0;
  try {
    auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(ColumnLink()->DataSet());
    IPtr<IPmObjectSpace> space = objects ? objects->ObjectSpace() : nullptr;
    const TGUID clsid = objects ? objects->GetBusinessObjectCLSID() : TGUID{};
    IPtr<IPmBusinessFieldServices> services;
    Integer code = 0;
    if (space && !FieldName().empty() && clsid != TGUID{} &&
        RcResolveOwner(space->GetDummyObject(clsid), FieldName(), services, code) &&
        !services->GetFieldRollClassID(code, classID, mask)) {
      // A failed call may have filled part of its outputs, so both go back to empty.
      classID = TGUID{};
      mask = 0;
    }
  } catch (const Exception&) {
    // A class that cannot describe its field leaves the column without a roll.
    classID = TGUID{};
    mask = 0;
  }
  // The setters drop the cached roll only on a real change, so resolving the same field again
  // costs no reload.
  SetClassID(ZOZGuid::Pack(classID));
  SetSecurityMask(mask);
}

bool TPmMultiGridObjectRollColumn::CheckClassID() {
  // Tries again as long as the class is empty, for instance when the dataset was not ready
  // earlier. The base step follows, so an OnCheckClassID handler has the last word.
  if (fClassID == TGUID{}) ResolveClassIDFromField();
  return TPmMultiGridCustomRollColumn::CheckClassID();
}

void TPmMultiGridObjectRollColumn::SetFieldName(const String& Value) {
  TPmMultiGridCustomRollColumn::SetFieldName(Value);
  ResolveClassIDFromField();
}

void TPmMultiGridObjectRollColumn::Loaded() {
  TPmMultiGridCustomRollColumn::Loaded();
  if (!(ComponentState() & csDesigning)) ResolveClassIDFromField();
}

void TPmMultiGridObjectRollColumn::UpdateDataLink() {
  TPmMultiGridCustomRollColumn::UpdateDataLink();
  // Skipped during loading, when properties are still arriving; Loaded resolves the class once
  // they are complete.
  if (!(ComponentState() & (csDesigning | csLoading))) ResolveClassIDFromField();
}

// --- Registration ---

namespace {
// Counts initialisations not yet matched by a finalisation. With two calls of each, the first
// initialisation registers and the second finalisation unregisters.
Integer gRollColumnInitCount = 0;
}  // namespace

void InitializeuPmMultiGridRollColumn() {
  if (gRollColumnInitCount++ > 0) return;
  using R = TPmMultiGridCustomRollColumn;
  RegisterPublishedProperties(
      R::StaticClass(),
      {PublishedProperty<R>(u"TextField", [](const R* c) { return const_cast<R*>(c)->TextField(); }, &R::SetTextField),
       PublishedProperty<R>(u"CallGetTextEvent", &R::CallGetTextEvent, &R::SetCallGetTextEvent)});
  using P = TPmMultiGridRollColumn;
  // ClassID and SecurityMask are published for the plain roll column, where they are set by hand;
  // the object column derives its own from the field.
  RegisterPublishedProperties(
      P::StaticClass(),
      {PublishedProperty<P>(u"ClassID", [](const P* c) { return c->ClassID(); }, &P::SetClassID),
       PublishedProperty<P>(u"ForcedField", [](const P* c) { return const_cast<P*>(c)->ForcedField(); },
                            &P::SetForcedField),
       PublishedProperty<P>(u"SecurityMask", &P::SecurityMask, &P::SetSecurityMask)});
  TPmMultiGridCustomRollColumn::RegisterMessages();
  RegisterComponentClass<TPmMultiGridRollColumn>();
  RegisterComponentClass<TPmMultiGridObjectRollColumn>();
}

void FinalizeuPmMultiGridRollColumn() {
  // The first test keeps a surplus call from driving the count below zero; the second waits for
  // the last user.
  if (gRollColumnInitCount <= 0 || --gRollColumnInitCount > 0) return;
  // Undone in reverse order of registration: the component classes first, then the property
  // tables.
  UnregisterComponentFactory(TPmMultiGridObjectRollColumn::StaticClass());
  UnRegisterClass(TPmMultiGridObjectRollColumn::StaticClass());
  UnregisterComponentFactory(TPmMultiGridRollColumn::StaticClass());
  UnRegisterClass(TPmMultiGridRollColumn::StaticClass());
  UnregisterPublishedProperties(TPmMultiGridRollColumn::StaticClass());
  UnregisterPublishedProperties(TPmMultiGridCustomRollColumn::StaticClass());
}
