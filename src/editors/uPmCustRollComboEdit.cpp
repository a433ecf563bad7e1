/*
 * Links an edit box to a record picker: the control holds the ID of a record (several, joined by
 * semicolons, in multi-choice mode) and shows one text field of that record. A new ID passes
 * through SetDataTextValue and RollValidate to AfterValidate, which looks up the text, writes the
 * bound field and refreshes a connected caption; typed text reaches the same end through
 * TextEntered and CorrectDataText. The picker form may answer at once or later by a window
 * message, and fInAsyncRequest marks the wait. While the user types, a restartable timer feeds a
 * popup list of suggestions. The roll comes from a process-wide hook, so SetRollComboEditHooks has
 * to run before a value can be validated.
 */
#include "editors/uPmCustRollComboEdit.h"
#include "editors/uPmRollComboEditPopup.h"

#include <cstring>
#include <vector>

#include "appservices/iPellamClientACe.h"
#include "appservices/iPmProfiler.h"
#include "backend/iBusinessFields.h"
#include "backend/iClassFactory.h"
#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uNCLPopupMenu.h"
#include "controls/uPmComponentHelpers.h"
#include "datasets/uDatasetObject.h"
#include "persistence/uParams.h"
#include "appservices/iAppContextGlobal.h"
#include "runtime/iZOZBools.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmCustRollComboEdit)

namespace {
// One set for the whole process. Users test the hook they need before calling it, so a missing
// hook turns its feature off: without GetRoll no roll is loaded and RollValidate returns false.
TPmRollComboEditHooks gHooks;

// Shown in place of the text when the roll raises EDataProtection or the bound field is not
// accessible.
const char16_t* const kProtected = u"*****";
const char16_t* const kNullOID = u"0000000000";
// Doubles as a search key: SetReadOnly finds the menu item by this caption, so the menu and the
// search must share the constant.
const char16_t* const kDetailsCaption = u"Otevřít agendu pro dohledání detailů";
// Marks the clear item for BuildPopupMenu, which gives it the shortcut, and for MenuPopup, which
// hides it on a read-only edit.
constexpr NativeInt kClearTag = 100;
constexpr Integer kDefaultWidth = 30;
// Cap applied before scaling: a stored width of 250000 is taken as 100000.
constexpr Integer kMaxStoredPixels = 100000;
// Milliseconds, used when the context offers no client extension to supply the delay.
constexpr Cardinal kDefaultWhispererDelay = 600;

// A parameter tree freed on every way out.
struct TParams {
  TOwned<TPmParameters> p{New<TPmParameters>()};
  TPmParameters* operator->() const { return p.get(); }
  TPmParameters* get() const { return p.get(); }
};

void SetStr(TPmParameters* AParams, const String& AName, const String& AValue) {
  AParams->GetOrCreateParam(dtString, AName)->SetAsString(AValue);
}

String GetStr(TPmParameters* AParams, const String& AName) { return AParams->ParamAsString(AName, String()); }

// Looks the property up by run-time type information. Nil for a nil control or for a class without
// a published Caption; SetConnectedControl uses that as its test.
const TPropInfo* CaptionProp(TControl* AControl) {
  return AControl ? GetPropInfo(AControl->ClassType(), u"Caption") : nullptr;
}

void SetCaptionOf(TControl* AControl, const String& AText) {
  if (const TPropInfo* prop = CaptionProp(AControl)) SetStrProp(AControl, prop, AText);
}

// A positive integer of the packed text, else the default.
Integer PackedNumber(const String& APart, Integer ADefault) {
  // "45" gives 45, while "abc", "0" and "-5" all give ADefault.
  Integer value = 0;
  return TryStrToInt(APart, value) && value > 0 ? value : ADefault;
}

// A nil dataset counts as not editing. AdmitChange and WriteDataTextToField use this to avoid
// writing into a dataset that is merely browsing.
bool IsEditingState(TDataSet* ADataSet) {
  if (!ADataSet) return false;
  const TDataSetState state = ADataSet->State();
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}

// The extension of the application context behind the edit's working context, else nil.
template <class I>
IPtr<I> ContextExtension(const IPtr<IInterface>& AContext) {
  // Goes from working context to application context to extension. A missing link in that chain
  // gives nil, so callers need a fallback.
  IPtr<IPmContext> context;
  if (!AContext || !Supports(AContext, context)) return nullptr;
  IPtr<IPmApplicationContext> app = context->GetAppContext();
  IPtr<I> r;
  if (app && QueryExtension(app.get(), r)) return r;
  return nullptr;
}

}  // namespace

void SetRollComboEditHooks(const TPmRollComboEditHooks& AHooks) { gHooks = AHooks; }
TPmRollComboEditHooks RollComboEditHooks() { return gHooks; }

// Packs left, top, right and bottom as four 32-bit numbers, low byte first. Left = 300 (hex 12C)
// becomes 2C 01 00 00. The cast to unsigned makes negative coordinates shift predictably: -1
// becomes FF FF FF FF.
TBytes RollRectBytes(const TRect& ARect) {
  TBytes rect(16);
  const int32_t parts[4] = {ARect.Left, ARect.Top, ARect.Right, ARect.Bottom};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) rect[i * 4 + b] = static_cast<Byte>(static_cast<uint32_t>(parts[i]) >> (8 * b));
  return rect;
}

// Without the hook the answer is false, and FillRequestParams then offers no object for a later
// answer.
bool IsOnSiteForm(TControl* AControl) { return gHooks.IsControlOnSiteForm && gHooks.IsControlOnSiteForm(AControl); }

// The hook takes one token at a time off the front of rest. The loop ends at a blank token, and
// also after a call that left rest unchanged, so such a call adds its token once and cannot loop
// forever.
std::vector<String> MultiChoiceTokens(const String& AText) {
  std::vector<String> tokens;
  if (!gHooks.GetTokenFromMultiChoiceText) return tokens;
  String rest = AText;
  while (!rest.empty()) {
    const String before = rest;
    String token = gHooks.GetTokenFromMultiChoiceText(rest);
    if (ZOZString::IsBlank(token)) break;
    tokens.push_back(std::move(token));
    if (rest == before) break;
  }
  return tokens;
}

// The comma separates entries in multi-choice text, so an entry that itself contains a comma or an
// apostrophe has to be quoted to stay one entry.
String QuoteMultiChoiceToken(const String& AText) { return ZOZString::SysQuotedStrWhenContainsChars(AText, u",'"); }

// The parts stand in a fixed order: text field, connected field, width, connected left, connected
// width. "Code;Name;45;200;abc" gives a width of 45, a left of 200 and, as "abc" is no number, a
// connected width of 0.
TPmRollComboEditExtraProperties UnpackRollComboEditExtraProperties(const String& AProperties) {
  String rest = AProperties;
  TPmRollComboEditExtraProperties r;
  r.TextField = ZOZString::TrapStr(rest, u";");
  r.ConnectedControlField = ZOZString::TrapStr(rest, u";");
  r.Width = PackedNumber(ZOZString::TrapStr(rest, u";"), kDefaultWidth);
  r.ConnectedControlLeft = PackedNumber(ZOZString::TrapStr(rest, u";"), 0);
  r.ConnectedControlWidth = PackedNumber(ZOZString::TrapStr(rest, u";"), 0);
  return r;
}

// Must keep the order that the unpacking function reads. Field names may not contain a semicolon,
// as it would shift the parts behind it.
String PackRollComboEditExtraProperties(const TPmRollComboEditExtraProperties& AProperties) {
  return AProperties.TextField + u";" + AProperties.ConnectedControlField + u";" + IntToStr(AProperties.Width) +
         u";" + IntToStr(AProperties.ConnectedControlLeft) + u";" + IntToStr(AProperties.ConnectedControlWidth);
}

// --- Construction ---

TPmCustRollComboEdit::TPmCustRollComboEdit(TComponent* owner) : TImplements(owner) {
  fTextField = u"Code";
  // Owned by the edit and freed in BeforeDestruction; SetParameters copies into this list and does
  // not replace it.
  fParameters = New<TStringList>();
  SetAutoSelect(true);
  SetClickKey(32808);
}

void TPmCustRollComboEdit::BeforeDestruction() {
  // The timer goes first, so that no tick can arrive once the roll and the parameter list are
  // gone.
  StopWhisperer();
  fRoll = nullptr;
  FreeAndNil(fParameters);
  inherited::BeforeDestruction();
}

// --- Value ---

String TPmCustRollComboEdit::DataText() { return OnGetDataText ? OnGetDataText(this, fDataText) : fDataText; }

void TPmCustRollComboEdit::SetDataText(const String& AValue) {
  {
    // A value set by code is not a user's change: with this flag up, neither Change nor
    // ApplyValidationResult marks the change for OnAdmit.
    TValueRollback admitting(fDisableAdmiting, true);
    SetDataTextValue(AValue, false);
  }
  fPreviousText = Text();
}

// Judges the held ID, not the visible text, so typed text that has not been validated yet does not
// make the edit non-empty.
bool TPmCustRollComboEdit::IsEmpty() { return uCoreFunc::IsEmptyOID(DataText()); }

// Loads on first use. A failed load leaves fRoll nil, so the next call tries again.
IPtr<IPmRoll> TPmCustRollComboEdit::Roll() {
  if (!fRoll) LoadRoll(fClassID, fSecurityMask);
  return fRoll;
}

void TPmCustRollComboEdit::DropRoll() { fRoll = nullptr; }

void TPmCustRollComboEdit::SetSecurityMask(Integer AMask) {
  if (AMask == fSecurityMask) return;
  fSecurityMask = AMask;
  // The mask is an argument of the load, so a roll fetched under the old mask must not be reused.
  fRoll = nullptr;
}

void TPmCustRollComboEdit::SetTextField(const String& AValue) {
  fTextField = AValue;
  UpdateButtonHint();
}

void TPmCustRollComboEdit::SetParameters(TStrings* AValue) {
  if (AValue) fParameters->Assign(AValue);
}

// Extra properties read and set their width on this control. A handler must return a control,
// because callers dereference the result at once.
TControl* TPmCustRollComboEdit::GetControlForSizing() {
  return OnGetControlForSizing ? OnGetControlForSizing() : this;
}

void TPmCustRollComboEdit::CheckClassID() {
  // An empty class ID is tolerated at design time, where the form's author may not have set it
  // yet; at run time it raises an error.
  if (fClassID == TGUID{} && !(ComponentState() & csDesigning))
    throw PmError::CreateFmt(2500, u"Nesprávná třída číselníku (%s)", esFatal, {u"Control=" + Name()});
}

void TPmCustRollComboEdit::LoadRoll(const TGUID& AClassID, Integer AMask) {
  // Cleared before the checks, so each early return leaves no roll rather than a stale one.
  fRoll = nullptr;
  if (AClassID == TGUID{}) return;
  IPtr<IInterface> context = GetContext();
  if (!context || !gHooks.GetRoll) return;
  fRoll = gHooks.GetRoll(context, AClassID, AMask);
  if (!fRoll) return;
  // The event sees the roll before the menu is built, so a handler that sets fDisableRollPopupMenu
  // or a menu of its own still takes effect.
  if (OnAfterLoadRoll) OnAfterLoadRoll(this, fRoll);
  TOwned<TStringList> names{New<TStringList>()}, values{New<TStringList>()};
  fRoll->EditableFields(names.get(), values.get());
  if (names->Count() > 0 && !fDisableRollPopupMenu) BuildPopupMenu();
}

// Returns true when the new ID was accepted, false when it was unchanged or failed validation.
// AForce skips the equality test, for when the ID is the same but the box shows other text. The
// comparison uses DataText(), which an OnGetDataText handler may alter.
bool TPmCustRollComboEdit::SetDataTextValue(const String& AValue, bool AForce) {
  CheckClassID();
  if (!AForce && AValue == DataText()) return false;
  fDataText = AValue;
  // Set before validation, so it tells DataChange that the value went past the equality test even
  // if validation then fails.
  fDataTextChanged = true;
  if (!RollValidate(vkLookUp)) return false;
  UpdateConnectedControl(false);
  return true;
}

// --- Requests ---

void TPmCustRollComboEdit::SetRequestParams(TPmParameters* AParams, TPmValidate AType) {
  FillRequestParams(AParams, DataText(), Text(), AType);
}

void TPmCustRollComboEdit::FillRequestParams(TPmParameters* AParams, const String& AID, const String& AText,
                                             TPmValidate) {
  // AfterValidate refills a set that a failed validation has already used; clearing keeps the old
  // answer out of the new request.
  AParams->ClearMembers();
  SetStr(AParams, u"_ID", AID);
  SetStr(AParams, u"_Text", AText);
  AParams->NewFromDataType(dtBoolean, u"_ForcedField")->SetAsBoolean(GetForcedField());
  AParams->NewFromDataType(dtBoolean, u"_MultiChoice")->SetAsBoolean(GetMultiChoice());
  AParams->NewFromDataType(dtBytes, u"_Rect")->SetAsBytes(RollRectBytes(NCLRect::AbsoluteBoundsRect(this)));
  if (!fTextField.empty()) SetStr(AParams, u"_TextField", fTextField);
  NameValueStringsToParams(fParameters, AParams);
  // Offered on site forms alone: the roll form can then return at once and deliver its answer to
  // this object later through WMValidateAnswer.
  if (IsOnSiteForm(this)) AParams->NewFromDataType(dtObject, u"_AsyncRequestObject")->SetAsObject(this);
}

void TPmCustRollComboEdit::DoAfterValidate(bool AResult, TPmParameters* AParams, TPmValidate AType) {
  if (OnAfterValidate) OnAfterValidate(this, AResult, AParams, AType);
}

void TPmCustRollComboEdit::DoBeforeValidate(bool AResult, TPmParameters* AParams, TPmValidate AType) {
  if (OnBeforeValidate) OnBeforeValidate(this, AResult, AParams, AType);
}

bool TPmCustRollComboEdit::ShowRollForValidation(TPmParameters* AParams) {
  // ValidateByRoll treats this false like a cancelled form and raises EAbort.
  if (!gHooks.ShowRollByClassID) return false;
  return gHooks.ShowRollByClassID(GetContext(), GetParentForm(this), fClassID, AParams, fSecurityMask, String());
}

// Asks the roll to check or complete the current ID and text, then hands the answer to
// AfterValidate. Without a roll it returns false; a disabled edit returns true without asking.
// vkList needs the roll form and belongs to ValidateByRoll.
bool TPmCustRollComboEdit::RollValidate(TPmValidate AType) {
  PM_ASSERT(AType != vkList, u"RollValidate with vkList (uPmCustRollComboEdit)");
  IPtr<IPmRoll> roll = Roll();
  if (!roll) return false;
  if (!Enabled()) return true;
  TParams params;
  {
    // The flag is up only while the request is being filled, so overrides and handlers can tell
    // this filling from other calls; fHackType tells them the kind of request.
    TValueRollback filling(fDoSetParamsEvent, true);
    fHackType = AType;
    SetRequestParams(params.get(), AType);
  }
  bool result;
  try {
    result = roll->DeprecatedValidate(AType, params.get(), GetPrefilling());
  } catch (const EDataProtection&) {
    // Protected data counts as valid: the ID is kept and the user sees asterisks, instead of the
    // value being cleared as not found.
    SetStr(params.get(), u"_Text", kProtected);
    result = true;
  }
  // The exact search in AfterValidate takes its text from the box. Blanking it first keeps the
  // previous record's text from being matched in place of the failed ID.
  if (!result && AType == vkLookUp) SetEditTextKeepPrevious(String());
  AfterValidate(AType, params.get(), result);
  return result;
}

// Common end of RollValidate, ValidateByRoll and the late answer. A success takes over the ID; a
// failure gets one more exact search and clears the value if that finds nothing. Either way the
// field is written before the OnAfterValidate handlers run, so they see it up to date.
void TPmCustRollComboEdit::AfterValidate(TPmValidate AType, TPmParameters* AParams, bool AResult) {
  const bool result = AResult;
  if (AResult) {
    ApplyValidationResult(AParams);
  } else {
    SetRequestParams(AParams, vkFindExact);
    IPtr<IPmRoll> roll = Roll();
    try {
      if (!roll || !roll->FindExact(AParams)) ClearValue();
    } catch (const EDataProtection&) {
      // Not found as far as the user may know: the held value stays, the typed text is not
      // written, and the change is admitted as failed.
      SetEditTextKeepPrevious(kProtected);
      SetStr(AParams, u"_Text", kProtected);
      // Tells CorrectDataText that the search was refused, not fruitless, so that it does not
      // clear the value.
      fFindExactDenied = true;
    }
  }
  WriteDataTextToField();
  DoAfterValidate(result, AParams, AType);
  UpdateConnectedControl(false);
  // Left alone during a key press, so the text from before the key remains available.
  if (!fWasKeyDown) fTextBeforeKeyDown = Text();
}

void TPmCustRollComboEdit::ApplyValidationResult(TPmParameters* AParams) {
  // Compares with the raw fDataText, not DataText(), so an OnGetDataText handler does not hide a
  // changed ID.
  if (TPmParameter* id = AParams->ParamByName(u"_ID"); id && id->GetAsString() != fDataText) {
    fDataText = id->GetAsString();
    if (IsAdmittedByValidation() && !fDisableAdmiting) fChangeAdmited = true;
  }
  TValueRollback noFind(fDoNotFindFirstValid, true);
  // The text is looked up again for fTextField instead of being taken from the answer, so access
  // checks on the field apply here too.
  SetEditTextKeepPrevious(LookUpText(fTextField));
}

// Returns the given field of the record behind the current ID, without changing the edit. With no
// roll the request comes back as it was filled, so the result is the text already in the box.
String TPmCustRollComboEdit::LookUpText(const String& AFieldName) {
  CheckClassID();
  TParams params;
  SetRequestParams(params.get(), vkLookUp);
  // FillRequestParams adds this parameter only for a non-empty fTextField, hence the check.
  if (TPmParameter* field = params->ParamByName(u"_TextField")) field->SetAsString(AFieldName);
  if (Bound() && Field() &&
      !TComponentHelper::IsFieldAccessible(this, DataLink()->DataSet(), AFieldName, Field()->FieldName())) {
    // For an inaccessible field the roll is not even asked.
    SetStr(params.get(), u"_Text", kProtected);
  } else if (IPtr<IPmRoll> roll = Roll()) {
    try {
      roll->LookUp(params.get());
    } catch (const EDataProtection&) {
      SetStr(params.get(), u"_Text", kProtected);
    }
  }
  return GetStr(params.get(), u"_Text");
}

// Assigns fDataText directly, so clearing starts no new validation. A single choice ends with the
// roll's own null ID; a multi-choice list or an edit without a roll ends with an empty string.
void TPmCustRollComboEdit::ClearValue() {
  SetEditTextKeepPrevious(String());
  IPtr<IPmRoll> roll = (fClassID == TGUID{} || GetMultiChoice()) ? nullptr : Roll();
  fDataText = roll ? roll->GetNullID() : String();
  SetCaptionOf(fConnectedControl, String());
}

// Turns the typed text into an ID by an exact search. Empty text skips the search and clears the
// value. A read-only edit is left as it is.
bool TPmCustRollComboEdit::CorrectDataText() {
  // Validation can write the field, which may lead back here through UpdateFieldData; the inner
  // call returns without doing anything.
  if (fCorrectingDataText) return false;
  TValueRollback correcting(fCorrectingDataText, true);
  if (ReadOnly()) return false;
  fFindExactDenied = false;
  const bool result = !Text().empty() && RollValidate(vkFindExact);
  if (!result && !fFindExactDenied) ClearValue();
  return result;
}

void TPmCustRollComboEdit::TextEntered() {
  if (fInAsyncRequest || ReadOnly()) return;
  // The timer is still running, so the user left before the suggestions caught up with the typing.
  // The best suggestion is taken first and then corrected like typed text.
  if (IsPopupUpdatePending() && EditCanModify()) DoAcceptPopupValue();
  TPmFieldDataLink* link = DataLink();
  // A bound edit whose link is unmodified has nothing new to validate.
  if (!Bound() || link->IsModified() || !link->DataSource()) {
    AdmitChange(CorrectDataText());
    if (GetMultiChoice()) fTextFirst.clear();
  }
}

// Pushes the value into the record being edited and then reports the change. OnAdmit fires only if
// Change or ApplyValidationResult has set fChangeAdmited.
void TPmCustRollComboEdit::AdmitChange(bool AResult) {
  TPmFieldDataLink* link = DataLink();
  if (Bound() && !ReadOnly() && IsEditingState(link->DataSet())) {
    {
      // Runs only if UpdateRecord throws: the user is put back into the edit with the rejected
      // text selected. Dismiss cancels it on success.
      TScopeExit undo([&] {
        SelectAll();
        if (CanFocus()) SetFocus();
      });
      link->UpdateRecord();
      undo.Dismiss();
    }
  }
  if (fChangeAdmited) {
    // The flag drops after the handler, even if it throws, so one change is not reported twice.
    TScopeExit clear([this] { fChangeAdmited = false; });
    if (OnAdmit) OnAdmit(this, AResult);
  }
}

// --- The field ---

void TPmCustRollComboEdit::UpdateFieldData() {
  PM_ASSERT(Bound() && Field(), u"The roll edit is not bound to a field (uPmCustRollComboEdit)");
  // The field stores the ID, so typed text has to be resolved before DataText() is written.
  CorrectDataText();
  ProtectedSetText(Field(), DataText());
}

// Writes only while both the link and the dataset are in an editing state. A multi-choice list too
// long for a string field is shortened first, with a message to the user.
void TPmCustRollComboEdit::WriteDataTextToField() {
  ValidateEdit();
  TPmFieldDataLink* link = DataLink();
  if (!Bound() || !link->Editing() || !IsEditingState(link->DataSet()) || !Field()) return;
  TField* field = Field();
  bool cut = false;
  const String text = DataText();
  if (GetMultiChoice() && (field->DataType() == ftString || field->DataType() == ftWideString) &&
      static_cast<size_t>(field->Size()) < text.size()) {
    // The box lets the focus go, and leaving validates again: one box, one cut.
    if (fCuttingDataText) return;
    TValueRollback cutting(fCuttingDataText, true);
    ShowMessageDialog(u"Příliš mnoho odkazů",
                      u"Do dané položky není možné vybrat takové množství odkazů z číselníku.\r\n"
                      u"Přebytečné odkazy budou odstraněny.",
                      ZOZMessageBox::mdInformation, GetParentForm(this), true, 0);
    // Whole IDs only: a cut inside one would store an ID that names nothing.
    String kept = text.substr(0, field->Size());
    // With "AAA;BBB;CCC" and a size of 9, kept is "AAA;BBB;C" and the next character is a C, so
    // the text is cut back to "AAA;BBB". With a size of 7 the next character is the semicolon, so
    // BBB is whole and stays. If not even the first ID fits, nothing is kept.
    if (text[kept.size()] != u';') {
      const auto last = kept.rfind(u';');
      kept = last == String::npos ? String() : kept.substr(0, last);
    }
    while (!kept.empty() && kept.back() == u';') kept.pop_back();
    // This validates the shortened list and comes back into this method, where it now fits.
    SetDataTextValue(kept, false);
    cut = true;
  }
  ProtectedSetText(field, DataText());
  // Reloads from the field so that the box shows the entries that were really stored.
  if (cut) DataChange();
}

// Loads the edit from the field: alignment and mask first, then the ID, whose validation fetches
// the text.
void TPmCustRollComboEdit::DataChange() {
  TField* field = Field();
  if (!field) return;
  CheckClassID();
  SetAlignment(field->Alignment());
  SetEditMask(field->EditMask());
  fDataTextChanged = false;
  // In the VCL the display text of a memo field can be a mere placeholder, so memo fields are read
  // through their string value.
  const String value = (field->DataType() == ftMemo || field->DataType() == ftWideMemo) ? ProtectedAsString(field)
                                                                                          : ProtectedText(field);
  SetDataTextValue(value, false);
  // The ID was the same as before and SetDataTextValue did nothing. The box may still hold other
  // text, so it is looked up again.
  if (!fDataTextChanged) {
    SetEditTextKeepPrevious(LookUpText(fTextField));
    UpdateConnectedControl(false);
  }
}

// Finds out whether the field takes several IDs, from the edit method of its business field. A
// dataset without business objects resets the mode to single; the other early returns leave
// fMultiChoice as it was.
void TPmCustRollComboEdit::DataFieldChanged() {
  TDataSource* source = DataSource();
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  if (!dataSet) return;
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(dataSet);
  if (!objects) {
    fMultiChoice = false;
    return;
  }
  IPtr<IPmObjectSpace> space = objects->ObjectSpace();
  if (!space) return;
  IPtr<IPmBusinessObject> dummy = space->GetDummyObject(objects->GetBusinessObjectCLSID());
  IPtr<IPmBusinessData> data;
  if (!dummy || !Supports(dummy, data)) return;
  const Integer code = data->GetFieldDescription(DataField()).Code;
  if (IsBelowUserFieldCode(code)) return;
  TOwned<TStringList> list{New<TStringList>()};
  data->GetFieldEditMethod(code, list.get());
  fMultiChoice = ZOZBool::ToBool(list->Values(u"_MultiChoice"));
}

// --- The roll form ---

bool TPmCustRollComboEdit::ValidateByRoll() {
  // One outstanding request at a time: WMValidateAnswer has a single flag and could not tell two
  // answers apart.
  if (fInAsyncRequest) throw PmError(2501, u"Validate is in async request", esSerious);
  IPtr<IPmRoll> roll = Roll();
  if (!roll || fTextField.empty()) return false;
  if (!Enabled()) return true;
  TParams params;
  {
    TValueRollback filling(fDoSetParamsEvent, true);
    fHackType = vkList;
    SetRequestParams(params.get(), vkList);
  }
  const String text = Text();
  // The user has typed something that is not the text of the held ID. The form then gets the ID of
  // the first match, or an empty one if nothing matches, instead of the outdated ID.
  if (text != LookUpText(fTextField)) SetStr(params.get(), u"_ID", FindFirst(text) ? fIDFirst : String());
  const bool result = ShowRollForValidation(params.get());
  // The form stays open and will answer later. Nothing is validated now, and ButtonClick skips
  // AdmitChange.
  fInAsyncRequest = params->ParamAsBoolean(u"_AsyncRequest", false);
  if (fInAsyncRequest) return result;
  // EAbort is the VCL's silent exception: a cancelled form leaves the value alone and ButtonClick
  // never reaches AdmitChange.
  if (!result) throw EAbort();
  AfterValidate(vkList, params.get(), true);
  return result;
}

void TPmCustRollComboEdit::WMValidateAnswer(TMessage& msg) {
  msg.Result = 0;
  // An answer nobody is waiting for is ignored. The flag is dropped before the answer is handled,
  // so a handler may start a new request.
  if (!fInAsyncRequest) return;
  fInAsyncRequest = false;
  // The sender passes the interface as a plain pointer and no reference is taken, so it must stay
  // valid until this handler returns. A declined answer changes nothing.
  auto* request = reinterpret_cast<IPmValidateRequest*>(msg.WParam);
  if (request && request->GetResult()) {
    AfterValidate(vkList, request->GetParams(), true);
    AdmitChange(true);
  }
}

// AWholeText replaces the whole message. If it is empty, the standard sentence is built around
// AFieldDescription: "Firma" gives "Je nutné vyplnit údaj Firma."
bool TPmCustRollComboEdit::ValidateWithAlert(const String& AFieldDescription, const String& AWholeText) {
  const bool result = RollValidate(vkFindExact);
  if (!result) {
    const String text = !AWholeText.empty() ? AWholeText : Format(u"Je nutné vyplnit údaj %s.", {AFieldDescription});
    ShowMessageDialog(u"Nevyplněný údaj", text, ZOZMessageBox::mdWarning, GetParentForm(this), true, 0);
    TWinControlHelper::RevealAndFocus(this);
  }
  return result;
}

void TPmCustRollComboEdit::Prefill() {
  // Starts from an empty value, so what was there before does not influence the prefilled one.
  SetDataTextValue(String(), false);
  RollValidate(vkPrefill);
}

void TPmCustRollComboEdit::ButtonClick() {
  inherited::ButtonClick();
  // A read-only edit opens the roll for viewing; otherwise the user picks a value, which is
  // admitted here unless the form will answer later.
  RunShowingErrors(GetParentForm(this), [&] {
    if (ReadOnly()) {
      OpenForDetails();
      return;
    }
    const bool result = ValidateByRoll();
    if (!fInAsyncRequest) AdmitChange(result);
  });
}

void TPmCustRollComboEdit::ClearByUser() {
  fTextBeforeKeyDown.clear();
  fWasKeyDown = false;
  // A bound edit is cleared through its field alone.
  if (Bound() && Field()) {
    Field()->SetAsString(kNullOID);
    return;
  }
  SetDataText(kNullOID);
  // SetDataText suppresses the change mark; Change sets it, and without it the AdmitChange below
  // would not fire OnAdmit.
  Change();
  AdmitChange(false);
}

// --- Connected control ---

void TPmCustRollComboEdit::SetConnectedControl(TControl* AValue) {
  // Checked before anything is changed, so a rejected control leaves the old connection intact.
  if (AValue && !CaptionProp(AValue))
    throw Exception(Format(u"Prvek %s nelze použít, protože nemá zveřejněnou vlastnost Caption",
                           {AValue->ClassName() + u"." + AValue->Name()}));
  const bool designing = ComponentState() & csDesigning;
  // At run time both the old and the new control lose their caption; the new one is filled at the
  // next update. At design time captions are left as the form's author set them.
  if (!designing) SetCaptionOf(fConnectedControl, String());
  fConnectedControl = AValue;
  if (!designing) SetCaptionOf(fConnectedControl, String());
}

void TPmCustRollComboEdit::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // The control is being destroyed; keeping the pointer would let a later update write a caption
  // into freed memory.
  if (AOperation == opRemove && AComponent == fConnectedControl) fConnectedControl = nullptr;
}

// Shows a second field of the record in the connected control. With no field name configured the
// caption is empty. A field other than fTextField is looked up each time; fTextField itself can be
// served from the box or from the remembered text.
void TPmCustRollComboEdit::UpdateConnectedControl(bool AClear) {
  if (!fConnectedControl) return;
  String text;
  if (!AClear) {
    const String dataText = DataText();
    if (fConnectedControlField.empty()) {
      text.clear();
    } else if (fConnectedControlField != fTextField) {
      text = LookUpText(fConnectedControlField);
    } else if (dataText != fDataTextForActualConnectedControlText) {
      // The ID has changed and the box already shows this very field, so no second lookup is
      // needed.
      text = Text();
    } else {
      // Same ID as last time: the remembered text is used because the box may hold half-typed text
      // that does not belong to the record.
      text = fActualConnectedControlText;
    }
    if (dataText != fDataTextForActualConnectedControlText) {
      fDataTextForActualConnectedControlText = dataText;
      fActualConnectedControlText = text;
    }
  }
  SetCaptionOf(fConnectedControl, text);
}

void TPmCustRollComboEdit::SetEditTextKeepPrevious(const String& AText) {
  const String text = AText;
  if (text != Text()) {
    inherited::SetEditTextKeepPrevious(text);
    if (!(ComponentState() & csDesigning)) UpdateConnectedControl(text.empty());
  } else if (text.empty() && uCoreFunc::IsEmptyOID(DataText())) {
    // The box was already empty, so no text change would clear the caption of the record that is
    // gone.
    UpdateConnectedControl(true);
  }
}

// --- Read-only and data protection ---

bool TPmCustRollComboEdit::Accessible() const {
  auto* self = const_cast<TPmCustRollComboEdit*>(this);
  // An unbound edit has no field to protect and counts as accessible.
  if (!self->Bound() || !self->Field()) return true;
  return TComponentHelper::IsFieldAccessible(self, DataLink()->DataSet(), fTextField, self->Field()->FieldName());
}

void TPmCustRollComboEdit::SetReadOnly(bool AValue) {
  TPmCustComboEdit::SetReadOnly(AValue);
  // The item exists only after BuildPopupMenu has run, so both lookups may come back empty.
  if (TPopupMenu* menu = PopupMenu())
    if (TMenuItem* details = menu->Items()->Find(kDetailsCaption)) details->SetEnabled(Accessible());
}

void TPmCustRollComboEdit::SetInnerReadOnly(bool Value) {
  inherited::SetInnerReadOnly(Value);
  // A read-only roll edit keeps its button: it opens the roll for details.
  if (Button()) Button()->SetEnabled(true);
}

// --- Messages ---

void TPmCustRollComboEdit::WMCutPaste(TMessage& msg) {
  // Set before the default handling, so handlers triggered by the changed text already see it as
  // the user's doing.
  fChangedByUser = true;
  VCL_INHERITED(msg);
}

void TPmCustRollComboEdit::EMReplaceSel(TMessage& msg) {
  VCL_INHERITED(msg);
  // Text inserted by message goes past the keyboard path, so the dataset is asked here to start
  // editing.
  if (Bound()) DataLink()->Edit();
  fChangedByUser = true;
}

void TPmCustRollComboEdit::EMSetReadOnly(TMessage& msg) {
  VCL_INHERITED(msg);
  if (Button()) Button()->SetEnabled(true);
}

void TPmCustRollComboEdit::WMContextMenu(TMessage& msg) {
  // Loading the roll is what builds the menu, so it has to happen before the default handling
  // looks for one.
  Roll();
  VCL_INHERITED(msg);
}

void TPmCustRollComboEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_CUT, TPmCustRollComboEdit::WMCutPaste),
                                          PM_MESSAGE(WM_PASTE, TPmCustRollComboEdit::WMCutPaste),
                                          PM_MESSAGE(EM_REPLACESEL, TPmCustRollComboEdit::EMReplaceSel),
                                          PM_MESSAGE(EM_SETREADONLY, TPmCustRollComboEdit::EMSetReadOnly),
                                          PM_MESSAGE(WM_CONTEXTMENU, TPmCustRollComboEdit::WMContextMenu),
                                          PM_MESSAGE(WM_ROLLVALIDATEANSWER, TPmCustRollComboEdit::WMValidateAnswer)});
}

// --- Typing ---

void TPmCustRollComboEdit::Change() {
  // Text set through SetDataText arrives with fDisableAdmiting up and is not marked as a change.
  if (!fDisableAdmiting) fChangeAdmited = true;
  inherited::Change();
  // Restarts the delay only for a list that is already open; DelegatedComplete takes care of the
  // first opening.
  TNCLPopupWindow* popup = fPopup;
  if (!fDisableWhispererWindowUpdate && popup && popup->Visible() && Enabled() && Visible() && !ReadOnly())
    StartWhisperer();
}

// On success the match is left in fTextFirst and fIDFirst; after a false result they may still
// hold an earlier match.
bool TPmCustRollComboEdit::FindFirst(const String& AText) {
  if (!Roll()) return false;
  return GetMultiChoice() ? FindFirstMulti(AText) : FindFirstPart(AText);
}

bool TPmCustRollComboEdit::FindFirstPart(const String& AText) {
  IPtr<IPmRoll> roll = Roll();
  if (!roll) return false;
  TParams params;
  // The ID is sent empty so that the search goes by the text alone.
  FillRequestParams(params.get(), String(), AText, vkFindPart);
  const bool result = RollFindPart(
      *roll, params.get(), [this](bool r, TPmParameters* p, TPmValidate t) { DoBeforeValidate(r, p, t); },
      [this](bool r, TPmParameters* p, TPmValidate t) { DoAfterValidate(r, p, t); });
  if (result) {
    fTextFirst = GetStr(params.get(), u"_Text");
    fIDFirst = GetStr(params.get(), u"_ID");
  }
  return result;
}

// Resolves each entry by an exact search and joins the hits: entries A1 and B2 with IDs X and Y
// give "X;Y" in fIDFirst and "A1,B2" in fTextFirst. Entries the roll does not know are left out.
bool TPmCustRollComboEdit::FindFirstMulti(const String& AText) {
  IPtr<IPmRoll> roll = Roll();
  if (!roll) return false;
  String ids, texts;
  Integer idCount = 0;
  bool found = false;
  for (const String& token : MultiChoiceTokens(AText)) {
    TParams params;
    FillRequestParams(params.get(), String(), QuoteMultiChoiceToken(token), vkFindExact);
    DoBeforeValidate(false, params.get(), vkFindExact);
    try {
      found = roll->FindExact(params.get());
    } catch (const EDataProtection&) {
      SetStr(params.get(), u"_Text", kProtected);
      found = true;
    }
    DoAfterValidate(found, params.get(), vkFindExact);
    if (!found) continue;
    ids += (idCount++ ? u";" : u"") + GetStr(params.get(), u"_ID");
    texts += (texts.empty() ? u"" : u",") + QuoteMultiChoiceToken(GetStr(params.get(), u"_Text"));
  }
  if (texts.size() >= 2 || idCount > 1) {
    fTextFirst = texts;
    fIDFirst = ids;
    return true;
  }
  return found;
}

// Tells the completion which part of the text to search for, with a 1-based start. In single mode
// that is the text before the caret: "Praha" with the caret at 3 returns "Pra" and a length of 5.
// In multi-choice mode fTempText collects the current entry key by key, and the search is done
// here already.
String TPmCustRollComboEdit::GetCompletionText(const String& AText, Integer ACaret, Integer& AStart,
                                               Integer& ALength, bool& AComplete) {
  AComplete = false;
  if (!GetMultiChoice()) {
    AStart = 1;
    ALength = static_cast<Integer>(AText.size());
    return AText.substr(0, std::clamp<Integer>(ACaret, 0, ALength));
  }
  String candidate;
  bool found = false;
  if (ACaret > 0 && ACaret <= static_cast<Integer>(AText.size())) {
    // Rebuilt from what stands after the last comma, without the character just typed: "AB,CD"
    // with the caret at 5 gives "C", and with the typed D the candidate is "CD".
    if (fTempText.empty()) {
      const String before = AText.substr(0, ACaret - 1);
      const auto comma = before.rfind(u',');
      fTempText = comma == String::npos ? before : before.substr(comma + 1);
    }
    const Char typed = AText[ACaret - 1];
    candidate = fTempText + typed;
    found = FindFirstPart(candidate);
    // The collected entry plus the new character matches nothing, so the character is tried as the
    // start of a new entry.
    if (!found && (fTempText.empty() || fTempText.back() != u',')) {
      candidate = String(1, typed);
      found = FindFirstPart(candidate);
    }
  }
  // A comma has closed an entry that equals the match except for case, so the roll's spelling
  // replaces it: "AB,cd," drops 3 characters and becomes "AB,CD,". fTextChanging keeps the text
  // change from running this branch again.
  if (!AText.empty() && AText.back() == u',' && !fTextFirst.empty() && CompareText(fTextFirst, fTempText) == 0 &&
      !found && !fTextChanging) {
    TValueRollback changing(fTextChanging, true);
    const size_t drop = std::min(AText.size(), fTempText.size() + 1);
    SetEditTextKeepPrevious(AText.substr(0, AText.size() - drop) + QuoteMultiChoiceToken(fTextFirst) + u",");
    SetSelLength(0);
    SendKeyStroke(VK_END, 0, true);
  } else if (found) {
    fTempText = candidate;
    ALength = static_cast<Integer>(candidate.size());
    // The entry is the tail of the text: "AB,CD" has 5 characters and the candidate 2, so it
    // starts at 4.
    AStart = static_cast<Integer>(AText.size()) - ALength + 1;
    AComplete = true;
    return candidate;
  }
  if (!found) {
    // No match: the collected state is dropped so that the next key starts afresh.
    fTempText.clear();
    fTextFirst.clear();
    AStart = 0;
    ALength = 0;
  }
  return String();
}

bool TPmCustRollComboEdit::LookUpFoundID(const String& AID, bool AForce) {
  // One found ID would replace the whole list, so multi-choice mode does not take it.
  if (GetMultiChoice()) return false;
  return SetDataTextValue(AID, AForce);
}

void TPmCustRollComboEdit::KeyDown(Word& key, TShiftState shift) {
  if (GetMultiChoice()) {
    const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
    // Right arrow accepts one suggested character. With "Praha" and "aha" selected from 2, the a
    // joins fTempText and the selection shrinks to 3..5; the larger position is passed first so
    // that the active end stays on the left.
    if (key == VK_RIGHT && mods == 0 && SelLength() > 0) {
      const Integer start = SelStart(), length = SelLength();
      const String text = Text();
      if (start < static_cast<Integer>(text.size())) fTempText += text[start];
      if (HandleAllocated()) SendMessage(Handle(), EM_SETSEL, start + length, start + 1);
      key = 0;
      return;
    }
    // Ctrl+Right accepts the whole suggestion and opens the next entry with a comma. Without a
    // suggestion the key goes on to the normal handling.
    if (key == VK_RIGHT && mods == ssCtrl) {
      fTempText = fTextFirst;
      if (!fTextFirst.empty()) {
        SetEditTextKeepPrevious(Text() + u",");
        fTextFirst.clear();
        key = 0;
        return;
      }
    }
  }
  inherited::KeyDown(key, shift);
  if (key == VK_DELETE && (shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl) ClearByUser();
  // These keys move the caret or delete text, so the collected entry no longer fits;
  // GetCompletionText rebuilds it from the text.
  if (key == VK_BACK || key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_DELETE) fTempText.clear();
}

// A comma typed over a selected suggestion would replace the suggested tail. Instead the selection
// is dropped, the caret goes to the end and the comma is sent again; this time nothing is
// selected, so it is typed normally.
void TPmCustRollComboEdit::KeyPress(Char& key) {
  inherited::KeyPress(key);
  if (!GetMultiChoice() || key != u',' || SelLength() == 0) return;
  if (fTextFirst.empty() || fTextFirst.find(u',') != String::npos) return;
  SetSelLength(0);
  SendKeyStroke(VK_END, 0, true);
  SendTextAsKeyStrokes(u",");
  key = 0;
}

// --- Whisperer ---

IPtr<IPmRollComboEditPopup> TPmCustRollComboEdit::PopupIntf() {
  // Nil if there is no popup or it does not support the interface; callers then skip the
  // suggestion step.
  IPtr<IPmRollComboEditPopup> r;
  if (fPopup) Supports(static_cast<TObject*>(fPopup), r);
  return r;
}

TNCLPopupWindow* TPmCustRollComboEdit::CreatePopupWindow() {
  // Suggestions fill in one ID, so a multi-choice edit gets no popup, and neither does a roll
  // without a whisperer.
  if (GetMultiChoice()) return nullptr;
  IPtr<IPmRoll> roll = Roll();
  if (!roll || !roll->HasWhisperer()) return nullptr;
  TNCLPopupWindow* popup =
      gHooks.CreateRollPopup ? gHooks.CreateRollPopup(this) : New<TPmRollComboEditPopup>(this);
  // The popup knows nothing of this class: it gets the roll and returns the chosen text through
  // two callbacks, each set only if the popup supports it.
  IPtr<IPmOnGetRollEventInjection> rollInjection;
  if (Supports(static_cast<TObject*>(popup), rollInjection))
    rollInjection->SetOnGetRollEvent({this, &TPmCustRollComboEdit::RollForPopup});
  IPtr<IPmOnSetTextToEditEventInjection> textInjection;
  if (Supports(static_cast<TObject*>(popup), textInjection))
    textInjection->SetOnSetTextToEditEvent({this, &TPmCustRollComboEdit::SetTextFromPopup});
  return popup;
}

void TPmCustRollComboEdit::SetTextFromPopup(TObject*, const String& AText) {
  // Walking the list shows its entries: that is no typing to look up again.
  TValueRollback noWhisperer(fDisableWhispererWindowUpdate, true);
  SetEditTextKeepPrevious(AText);
  SetSelLength(0);
  SetSelStart(static_cast<Integer>(Text().size()));
}

void TPmCustRollComboEdit::DelegatedComplete() {
  if (fDisableWhispererWindowUpdate) return;
  TNCLPopupWindow* popup = GetPopup();
  // An open popup is left to Change, which restarts the delay on each edit.
  if (!popup || popup->Visible() || !Enabled() || !Visible() || ReadOnly() || !fWhisperer) return;
  ConfigureWhisperer();
  StartWhisperer();
}

void TPmCustRollComboEdit::ConfigureWhisperer() {
  if (GetMultiChoice()) return;
  IPtr<IPmRoll> roll = Roll();
  if (!roll || !roll->HasWhisperer()) return;
  TParams params;
  // The roll needs the field and the edit's own parameters before it is asked for items, so this
  // runs ahead of both the delayed and the immediate search.
  NameValueStringsToParams(fParameters, params.get());
  PrepareWhispererParams(params.get(), vkFindPart);
  roll->ConfigWhisperer(fTextField, params.get());
}

void TPmCustRollComboEdit::StartWhisperer() {
  if (ZOZString::IsBlank(Text())) {
    StopWhisperer();
    CloseUp(false);
    return;
  }
  if (IPtr<IPmRollComboEditPopup> popup = PopupIntf()) popup->StartUpdateWhisperer();
  // Switching the timer off and on restarts the full delay, so the search waits for a pause in the
  // typing instead of running for each key.
  if (fChangeTimer) {
    fChangeTimer->SetEnabled(false);
  } else {
    fChangeTimer = New<TTimer>(this);
    fChangeTimer->SetEnabled(false);
    fChangeTimer->SetOnTimer({this, &TPmCustRollComboEdit::ProcessChangeTimer});
  }
  Cardinal delay = kDefaultWhispererDelay;
  // Read on each start, so a changed setting applies at once. A negative delay counts as 0; cast
  // straight to unsigned it would become a huge one.
  if (IPtr<IPmPellamClientACe> client = ContextExtension<IPmPellamClientACe>(GetContext()))
    delay = static_cast<Cardinal>(std::max<Integer>(0, client->GetDelayToShowWhisperer()));
  fChangeTimer->SetInterval(delay);
  fChangeTimer->SetEnabled(true);
}

void TPmCustRollComboEdit::StopWhisperer() {
  // Freeing the timer also makes IsPopupUpdatePending false, so callers that need the pending
  // state must read it first.
  FreeAndNil(fChangeTimer);
  if (IPtr<IPmRollComboEditPopup> popup = PopupIntf()) popup->StopUpdateWhisperer();
}

void TPmCustRollComboEdit::ProcessChangeTimer(TObject*) {
  if (!fProfilerTaken) {
    // Set even if no profiler is found, so the search through the contexts is made once per edit.
    fProfilerTaken = true;
    if (IPtr<IPmProfilerACe> extension = ContextExtension<IPmProfilerACe>(GetContext()))
      fProfiler = extension->GetCPNTProfiler();
  }
  // The local reference keeps the profiler alive until the matching ExitProc, which also runs if
  // the refresh throws.
  IPtr<IPmProfiler> profiler = fProfiler;
  const String name = ClassName();
  if (profiler) profiler->EnterProc(name, u"ProcessChangeTimer", nullptr);
  TScopeExit atEnd([&] {
    if (profiler) profiler->ExitProc(name, u"ProcessChangeTimer", nullptr);
  });
  // Makes the timer fire once per pause; the next typed character creates a new one.
  StopWhisperer();
  RefreshWhisperer();
}

IPtr<IPmBusinessObject> TPmCustRollComboEdit::CurrentDataObject() {
  TDataSource* source = DataSource();
  auto* objects = source ? dynamic_cast<TPmCustomObjectDataSet*>(source->DataSet()) : nullptr;
  return objects ? objects->CurrentObject() : nullptr;
}

// Opens the list if the popup has something to show for the text, and otherwise closes the one
// still open.
void TPmCustRollComboEdit::RefreshWhisperer() {
  IPtr<IPmRollComboEditPopup> popup = PopupIntf();
  if (popup && popup->UpdateWhisperer(Text(), CurrentDataObject())) {
    DropDown(false);
    return;
  }
  if (fPopup && fPopup->Visible()) CloseUp(false);
  StopWhisperer();
}

// True between a keystroke and the timer's tick, when the list on screen is older than the text.
bool TPmCustRollComboEdit::IsPopupUpdatePending() { return fChangeTimer && fChangeTimer->Enabled(); }

void TPmCustRollComboEdit::AcceptPopupValue() {
  // Must be read before StopWhisperer, which frees the timer.
  const bool pending = IsPopupUpdatePending();
  StopWhisperer();
  if (ZOZString::IsBlank(Text())) return;
  IPtr<IPmWhispererItem> item;
  // With a search pending the popup lags behind the text, so the roll is asked directly for the
  // current text. Otherwise the entry selected in the popup is taken.
  if (pending) {
    IPtr<IPmRoll> roll = GetMultiChoice() ? nullptr : Roll();
    if (roll && roll->HasWhisperer()) {
      ConfigureWhisperer();
      if (IPtr<IPmWhispererItems> items = roll->GetWhispererItems(Text(), true, CurrentDataObject()))
        item = items->GetItem();
    }
  } else if (fPopup) {
    if (IPtr<IInterface> value = fPopup->GetValue()) Supports(value, item);
  }
  // Forced, because the chosen ID may equal the held one while the box shows typed text. A failed
  // lookup admits nothing.
  if (item && !uCoreFunc::IsEmptyOID(item->GetID()) && LookUpFoundID(item->GetID(), true)) AdmitChange(true);
}

void TPmCustRollComboEdit::SetWhisperer(bool AValue) {
  if (AValue == fWhisperer) return;
  fWhisperer = AValue;
  if (AValue && fPopup && fPopup->Visible()) CloseUp(false);
}

void TPmCustRollComboEdit::DoExitEdit() {
  // Stopped before the inherited handling, so the list cannot open after the user has left the
  // edit.
  StopWhisperer();
  inherited::DoExitEdit();
}

// --- Context menu and details ---

void TPmCustRollComboEdit::BuildPopupMenu() {
  // Keeps a menu that is already there, whether assigned by the form or built at an earlier load
  // of the roll.
  if (PopupMenu()) return;
  auto* menu = New<TNCLPopupMenu>(this);
  struct TItem {
    const char16_t* caption;
    void (TPmCustRollComboEdit::*handler)(TObject*);
    NativeInt tag;
  };
  // A dash as caption makes a VCL menu separator, which needs no handler.
  const TItem items[] = {
      {u"Kopírovat do schránky", &TPmCustRollComboEdit::MenuCopy, 0},
      {u"Vybrat vše", &TPmCustRollComboEdit::MenuSelectAll, 0},
      {u"-", nullptr, 0},
      {u"Nastavit zobrazení", &TPmCustRollComboEdit::MenuDisplaySettings, 0},
      {u"Výchozí nastavení zobrazení", &TPmCustRollComboEdit::MenuDefaults, 0},
      {kDetailsCaption, &TPmCustRollComboEdit::MenuDetails, 0},
      {u"-", nullptr, 0},
      {u"Vyčistit", &TPmCustRollComboEdit::MenuClear, kClearTag},
  };
  for (const TItem& i : items) {
    auto* item = New<TMenuItem>(menu);
    item->SetCaption(i.caption);
    item->SetTag(i.tag);
    if (i.handler) item->OnClick = TNotifyEvent(this, i.handler);
    if (i.tag == kClearTag) item->SetShortCut(TextToShortCut(u"Ctrl-del"));
    menu->Items()->Add(item);
  }
  menu->OnPopup = {this, &TPmCustRollComboEdit::MenuPopup};
  SetPopupMenu(menu);
  // The hint tells the user about the right-click menu, so it is set only once that menu exists.
  UpdateButtonHint();
}

// Decided at each opening, because the edit may have become read-only since the menu was built.
void TPmCustRollComboEdit::MenuPopup(TObject*) {
  TMenuItem* items = PopupMenu()->Items();
  for (Integer i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Tag() == kClearTag) items->Items(i)->SetVisible(!ReadOnly());
}

// Copies the visible text, not the ID.
void TPmCustRollComboEdit::MenuCopy(TObject*) { Clipboard()->SetAsText(Text()); }

void TPmCustRollComboEdit::MenuSelectAll(TObject*) {
  if (CanFocus()) SetFocus();
  SelectAll();
}

void TPmCustRollComboEdit::MenuDisplaySettings(TObject*) { ExecuteDisplaySettingsDialog(GetContext(), this); }

void TPmCustRollComboEdit::UpdateButtonHint() {
  if (!PopupMenu() || !Button()) return;
  Button()->SetHint(Format(u"Pomocí pravého tlačítka myši můžete nastavit vlastnosti číselníkové položky.\r\n"
                           u"Aktuální zadávaný údaj je %s.",
                           {fTextField}));
}

// Opens the roll for viewing, without asking for a choice; the hook's result is not used and the
// value stays as it is.
void TPmCustRollComboEdit::OpenForDetails() {
  TParams params;
  params->NewFromDataType(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  params->NewFromDataType(dtBoolean, u"_InOtherSlot")->SetAsBoolean(false);
  const String dataText = DataText();
  SetStr(params.get(), u"_ID", dataText);
  params->NewFromDataType(dtBoolean, u"_WithoutDecision")->SetAsBoolean(true);
  params->NewFromDataType(dtObject, u"_AsyncRequestObject")->SetAsObject(this);
  // The command names an object ID only: the data text is stored data and may hold anything.
  String command;
  // Holding Shift leaves the command empty. Otherwise "1A00000101;2B00000101" gives
  // "DoShow;1A00000101": the first ID of the list, taken only if it has exactly 10 characters and
  // is not empty. Failing that, the command stays a bare "DoShow;".
  if (!(GetKeyState(VK_SHIFT) < 0)) {
    String rest = dataText;
    const String first = ZOZString::TrapStr(rest, u";");
    command = u"DoShow;";
    if (first.size() == 10 && !uCoreFunc::IsEmptyOID(first)) command += first;
  }
  RunShowingErrors(GetParentForm(this), [&] {
    if (gHooks.ShowRollByClassID)
      gHooks.ShowRollByClassID(GetContext(), GetParentForm(this), fClassID, params.get(), 0, command);
  });
}

// --- Extra properties ---

void TPmCustRollComboEdit::GetExtraProperties(String& ATextField, String& AConnectedControlField, Integer& AWidth,
                                              Integer& AConnectedControlLeft, Integer& AConnectedControlWidth) {
  ATextField = fTextField;
  AConnectedControlField = fConnectedControlField;
  // Sizes go out unscaled, so that packed text does not depend on the screen's scaling;
  // SetPackedExtraProperties scales them again.
  AWidth = CFxDPIScaling::UnscaleValue(GetControlForSizing()->Width());
  AConnectedControlLeft = fConnectedControl ? CFxDPIScaling::UnscaleValue(fConnectedControl->Left()) : 0;
  AConnectedControlWidth = fConnectedControl ? CFxDPIScaling::UnscaleValue(fConnectedControl->Width()) : 0;
}

void TPmCustRollComboEdit::SetExtraProperties(const String& ATextField, const String& AConnectedControlField,
                                              Integer AWidth, Integer AConnectedControlLeft,
                                              Integer AConnectedControlWidth) {
  // The first call remembers the layout it is about to replace; later calls must not overwrite it
  // with an already customised one.
  if (!fIsDefaultsFilled) {
    fDefaults = {fTextField, fConnectedControlField, GetControlForSizing()->Width(),
                 fConnectedControl ? fConnectedControl->Left() : 0, fConnectedControl ? fConnectedControl->Width() : 0};
    fIsDefaultsFilled = true;
  }
  SetTextField(ATextField);
  fConnectedControlField = AConnectedControlField;
  GetControlForSizing()->SetWidth(AWidth);
  if (fConnectedControl) {
    fConnectedControl->SetLeft(AConnectedControlLeft);
    fConnectedControl->SetWidth(AConnectedControlWidth);
  }
  if (fClassID != TGUID{}) {
    // Setting the same ID again would stop at the equality test. Going through an empty value
    // forces a fresh lookup, so the box shows the new text field.
    const String previous = DataText();
    SetDataText(String());
    SetDataText(previous);
  }
  CorrectAccessible();
}

void TPmCustRollComboEdit::GetDefaultExtraProperties(String& ATextField, String& AConnectedControlField,
                                                     Integer& AWidth, Integer& AConnectedControlLeft,
                                                     Integer& AConnectedControlWidth) {
  // Nothing has been customised yet, so the current layout is the default one.
  if (!fIsDefaultsFilled)
    return GetExtraProperties(ATextField, AConnectedControlField, AWidth, AConnectedControlLeft,
                              AConnectedControlWidth);
  ATextField = fDefaults.TextField;
  AConnectedControlField = fDefaults.ConnectedControlField;
  AWidth = fDefaults.Width;
  // If the connected control has gone since the defaults were recorded, 0 is reported, as
  // GetExtraProperties does.
  AConnectedControlLeft = fConnectedControl ? fDefaults.ConnectedControlLeft : 0;
  AConnectedControlWidth = fConnectedControl ? fDefaults.ConnectedControlWidth : 0;
}

void TPmCustRollComboEdit::RevertToDefaultExtraProperties() {
  TPmRollComboEditExtraProperties d;
  GetDefaultExtraProperties(d.TextField, d.ConnectedControlField, d.Width, d.ConnectedControlLeft,
                            d.ConnectedControlWidth);
  SetExtraProperties(d.TextField, d.ConnectedControlField, d.Width, d.ConnectedControlLeft, d.ConnectedControlWidth);
  // The next SetExtraProperties will record the defaults anew. This comes last because the call
  // above needs the recorded ones.
  fIsDefaultsFilled = false;
}

// Before the first customisation both sides come from GetExtraProperties, so the answer is false.
bool TPmCustRollComboEdit::IsExtraPropertiesSet() {
  TPmRollComboEditExtraProperties now, defaults;
  GetExtraProperties(now.TextField, now.ConnectedControlField, now.Width, now.ConnectedControlLeft,
                     now.ConnectedControlWidth);
  GetDefaultExtraProperties(defaults.TextField, defaults.ConnectedControlField, defaults.Width,
                            defaults.ConnectedControlLeft, defaults.ConnectedControlWidth);
  return !(now == defaults);
}

String TPmCustRollComboEdit::GetPackedExtraProperties() {
  TPmRollComboEditExtraProperties p;
  GetExtraProperties(p.TextField, p.ConnectedControlField, p.Width, p.ConnectedControlLeft, p.ConnectedControlWidth);
  return PackRollComboEditExtraProperties(p);
}

void TPmCustRollComboEdit::SetPackedExtraProperties(const String& AProperties) {
  const TPmRollComboEditExtraProperties p = UnpackRollComboEditExtraProperties(AProperties);
  // Stored text may hold any integer: scaling one past the integer range would overflow.
  auto scaled = [](Integer AValue) { return CFxDPIScaling::ScaleValue(std::min<Integer>(AValue, kMaxStoredPixels)); };
  SetExtraProperties(p.TextField, p.ConnectedControlField, scaled(p.Width), scaled(p.ConnectedControlLeft),
                     scaled(p.ConnectedControlWidth));
}

// The dialog is created by class ID through the application's factory, so this unit does not
// depend on its code. If the factory or the dialog is not available, nothing happens.
void ExecuteDisplaySettingsDialog(const IPtr<IInterface>& AContext, TPmCustRollComboEdit* AEdit) {
  IPtr<IPmApplicationContext> app = GetGlobalApplicationContext();
  IPtr<IPmClassFactory> factory;
  if (!app || !QueryExtension(app.get(), factory)) return;
  IPtr<IInterface> dialog = factory->CreateObject(CLSID_RollComboEditDisplaySettings);
  IPtr<IPmRollComboEditDisplaySettings> execute;
  if (dialog && Supports(dialog, execute)) execute->Execute(AContext, AEdit);
}

// --- Unit ---

void InitializePmCustRollComboEdit() {
  // Has to run before the first edit is used: the handlers carry the late answer and the context
  // menu, and RegisterClass lets the VCL create the class by name when it loads a form.
  TPmCustRollComboEdit::RegisterMessages();
  RegisterClass(TPmCustRollComboEdit::StaticClass());
}

void FinalizePmCustRollComboEdit() {
  UnregisterMessageHandlers(TPmCustRollComboEdit::StaticClass());
  UnRegisterClass(TPmCustRollComboEdit::StaticClass());
}
