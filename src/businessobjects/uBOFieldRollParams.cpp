/*
 * Collects the named values, dependency codes and two filter flags of a roll, and compares such
 * collections by content. The many Add overloads narrow down to one that sets the flags from a
 * kind and fetches the parameter, after which the caller's value is stored in it. Overloads with
 * codes first put them into the dependency set, and those with a moniker first turn it into a
 * kind. All state sits in counted holders, so a change made through one copy of a record shows in
 * the others until Clone separates them. A record must come from New or Clone, because the methods
 * use the holders without a null check.
 */
#include "businessobjects/uBOFieldRollParams.h"

#include <algorithm>

#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/HashBobJenkins.h"

namespace {
// The flag lives in a counted holder and not in a plain bool, so that setting it through one copy
// of the record is seen by all copies.
IPtr<IRc<TPmBooleanParameter>> NewFlag(bool AValue) {
  auto* flag = new TPmBooleanParameter();
  flag->SetAsBoolean(AValue);
  return TRc<TPmBooleanParameter>::New(flag);
}
}  // namespace

TPmBOFieldRollParams TPmBOFieldRollParams::New() {
  TPmBOFieldRollParams r;
  r.InternalParams = TRc<TPmParameters>::New(new TPmParameters());
  r.InternalDependsOn = CFxHashSetFactory<Integer>::New();
  r.RelatedFilter = NewFlag(false);
  r.ExistFilter = NewFlag(false);
  return r;
}

// New first makes a tree of its own, which is dropped again when the foreign one takes its place;
// the code set and flags stay fresh.
TPmBOFieldRollParams TPmBOFieldRollParams::New(TPmParameters* AInternalParams) {
  TPmBOFieldRollParams r = New();
  r.SetForeignInternalParams(AInternalParams);
  return r;
}

// The copied tree gets an ordinary owning holder, so the clone of a record over a foreign tree no
// longer depends on the caller's tree.
TPmBOFieldRollParams TPmBOFieldRollParams::Clone() const {
  TPmBOFieldRollParams r;
  r.InternalParams = TRc<TPmParameters>::New(Params()->Clone());
  r.InternalDependsOn = CFxHashSetFactory<Integer>::New();
  InternalDependsOn->Each([&](const Integer& code) { r.InternalDependsOn->Add(code); });
  r.RelatedFilter = NewFlag(IsRelated());
  r.ExistFilter = NewFlag(IsExist());
  return r;
}

// The empty deleter leaves the tree alone when the last holder goes, so the caller must keep it
// alive longer than every copy of this record. Only this record's holder is replaced; copies made
// earlier keep the previous tree.
void TPmBOFieldRollParams::SetForeignInternalParams(TPmParameters* AInternalParams) {
  InternalParams = TRc<TPmParameters>::New(AInternalParams, [](TPmParameters*) {});
}

void TPmBOFieldRollParams::SetRelatedFilter() { RelatedFilter->Get()->SetAsBoolean(true); }
void TPmBOFieldRollParams::SetExistFilter() { ExistFilter->Get()->SetAsBoolean(true); }

IPtr<IEqualityComparer<TPmBOFieldRollParams>> TPmBOFieldRollParams::EqualityComparer() {
  return IPtr<IEqualityComparer<TPmBOFieldRollParams>>(::New<TEC>());
}

// Flags are only ever raised here. Adding pkUnrelated and then pkRelated ends with both True, and
// a later pkNonFilter leaves them so.
void TPmBOFieldRollParams::SetFlags(TPmBOFieldRollParamKind AKind) {
  if (AKind == pkRelated) SetRelatedFilter();
  if (AKind == pkRelated || AKind == pkUnrelated) SetExistFilter();
}

// The target is a set, so adding 3, 3 and 5 to an empty one leaves two codes. An empty vector
// changes nothing.
void TPmBOFieldRollParams::AddCodes(const std::vector<Integer>& ACodes) {
  for (Integer code : ACodes) InternalDependsOn->Add(code);
}

TPmParameter* TPmBOFieldRollParams::Add(TPmDataType ADataType, const String& AParamName, TPmBOFieldRollParamKind AKind) {
  SetFlags(AKind);
  return Params()->GetOrCreateParam(ADataType, AParamName);
}

void TPmBOFieldRollParams::Add(const String& AParamName, const String& AValue, TPmBOFieldRollParamKind AKind) {
  Add(dtString, AParamName, AKind)->SetAsString(AValue);
}
// Only the type of AValue separates this overload from the Integer one below; the data type is the
// caller's choice in both.
void TPmBOFieldRollParams::Add(const String& AParamName, bool AValue, TPmDataType AParamType,
                               TPmBOFieldRollParamKind AKind) {
  Add(AParamType, AParamName, AKind)->SetAsBoolean(AValue);
}
void TPmBOFieldRollParams::Add(const String& AParamName, TDateTime AValue, TPmBOFieldRollParamKind AKind) {
  Add(dtDateTime, AParamName, AKind)->SetAsDateTime(AValue);
}
void TPmBOFieldRollParams::Add(const String& AParamName, double AValue, TPmBOFieldRollParamKind AKind) {
  Add(dtFloat, AParamName, AKind)->SetAsFloat(AValue);
}
void TPmBOFieldRollParams::Add(const String& AParamName, Integer AValue, TPmDataType AParamType,
                               TPmBOFieldRollParamKind AKind) {
  Add(AParamType, AParamName, AKind)->SetAsInteger(AValue);
}
void TPmBOFieldRollParams::Add(const String& AParamName, TObject* AValue, TPmBOFieldRollParamKind AKind) {
  Add(dtObject, AParamName, AKind)->SetAsObject(AValue);
}
void TPmBOFieldRollParams::Add(const String& AParamName, const TGUID& AValue, TPmBOFieldRollParamKind AKind) {
  Add(dtGuid, AParamName, AKind)->SetAsGuid(AValue);
}

// Codes never make a parameter related: the kind is fixed to pkUnrelated, so the exist flag is
// raised even when ADependsOn is empty.
void TPmBOFieldRollParams::Add(const String& AParamName, const String& AValue, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}
void TPmBOFieldRollParams::Add(const String& AParamName, bool AValue, TPmDataType AParamType,
                               const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, AParamType, pkUnrelated);
}
void TPmBOFieldRollParams::Add(const String& AParamName, TObject* AValue, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}
void TPmBOFieldRollParams::Add(const String& AParamName, TDateTime AValue, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}
void TPmBOFieldRollParams::Add(const String& AParamName, Integer AValue, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, dtInteger, pkUnrelated);
}
void TPmBOFieldRollParams::Add(const String& AParamName, double AValue, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}
void TPmBOFieldRollParams::Add(const String& AParamName, const TGUID& AValue, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}

// The kind is worked out once, at the time of the call. Fields that change afterwards do not alter
// the flags, and AFields is not recorded in the dependency set.
void TPmBOFieldRollParams::Add(const String& AParamName, const String& AValue,
                               const IPtr<IPmBusinessMoniker>& ADependOn, const std::vector<String>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields));
}
void TPmBOFieldRollParams::Add(const String& AParamName, bool AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
                               const std::vector<String>& AFields) {
  Add(AParamName, AValue, dtBoolean, KindOf(ADependOn, AFields));
}
void TPmBOFieldRollParams::Add(const String& AParamName, Integer AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
                               const std::vector<String>& AFields) {
  Add(AParamName, AValue, dtInteger, KindOf(ADependOn, AFields));
}
void TPmBOFieldRollParams::Add(const String& AParamName, TObject* AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
                               const std::vector<String>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields));
}
// These codes are only tested for a change on the bound object; unlike ADependsOn, they do not
// enter InternalDependsOn.
void TPmBOFieldRollParams::Add(const String& AParamName, const String& AValue,
                               const IPtr<IPmBusinessMoniker>& ADependOn, const std::vector<Integer>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields));
}

// The flags are raised before the procedure runs, and it receives this very record, so its own Add
// calls can raise further flags.
void TPmBOFieldRollParams::Add(const TParamsProc& AParams, TPmBOFieldRollParamKind AKind) {
  SetFlags(AKind);
  AParams(*this);
}
// No kind is applied here; the flags depend on the kinds AParams itself uses.
void TPmBOFieldRollParams::Add(const TParamsProc& AParams, const std::vector<Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  AParams(*this);
}
// AFuncKind is evaluated as an argument, so it runs before AParams and cannot depend on values
// that AParams adds.
void TPmBOFieldRollParams::Add(const TParamsProc& AParams, const TKindFunc& AFuncKind) { Add(AParams, AFuncKind()); }
void TPmBOFieldRollParams::Add(const TParamsProc& AParams, const IPtr<IPmBusinessMoniker>& ADependOn,
                               const std::vector<String>& AFields) {
  Add(AParams, KindOf(ADependOn, AFields));
}
void TPmBOFieldRollParams::Add(const TParamsProc& AParams, const IPtr<IPmBusinessMoniker>& ADependOn,
                               const std::vector<Integer>& AFields) {
  Add(AParams, KindOf(ADependOn, AFields));
}

// --- The comparer ---

bool TPmBOFieldRollParams::TEC::Equals(const TPmBOFieldRollParams& ALeft, const TPmBOFieldRollParams& ARight) {
  if (!ALeft.Params()->IsSame(ARight.Params(), ckBasic)) return false;
  // Sets hold no duplicates, so equal counts plus a one-way check prove equality. Without the
  // count, {1} against {1, 2} would pass.
  if (ALeft.InternalDependsOn->GetCount() != ARight.InternalDependsOn->GetCount()) return false;
  for (Integer code : ALeft.InternalDependsOn->ToArray())
    if (!ARight.InternalDependsOn->Contains(code)) return false;
  // The flags by value, so that a record and its clone are equal.
  return ALeft.IsRelated() == ARight.IsRelated() && ALeft.IsExist() == ARight.IsExist();
}

// Must use the same content as Equals, so that equal records hash alike. A record used as a key
// must not be changed, not even through a copy that shares its holders.
Integer TPmBOFieldRollParams::TEC::GetHashCode(const TPmBOFieldRollParams& AValue) {
  THashBobJenkins hash(0);
  AValue.Params()->UpdateHash(hash);
  std::vector<Integer> codes = AValue.InternalDependsOn->ToArray();
  // Two equal sets may list their codes in different orders; sorting makes the hash independent of
  // that.
  std::sort(codes.begin(), codes.end());
  for (Integer code : codes) {
    // Shifting fixes the byte order whatever the platform: code 258 is fed as 2, 1, 0, 0.
    uint8_t bytes[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
    hash.Update(bytes, sizeof bytes);
  }
  uint8_t related = AValue.IsRelated() ? 1 : 0, exist = AValue.IsExist() ? 1 : 0;
  hash.Update(&related, 1);
  hash.Update(&exist, 1);
  return hash.HashAsInteger();
}
