/*
 * Adds audit times and users, a content hash, field infos and assign functions to business objects
 * as extensions. For the built-in fields, CFxBOExt pairs a field description with a creating
 * function; the resulting factory registers the field in the class structure and later attaches
 * one extension to each object it initializes. Such an extension answers reads and writes of its
 * own field code only, and its save hook fills in the value. Field infos and assign functions take
 * another path: their extension is created on an object when the first item is added. A user link
 * needs Initialize before anything else, since that creates its moniker.
 */
#include "businessobjects/uBusObjExt.h"

#include <cmath>

#include "appservices/uObjects.h"
#include "appservices/uPmLog.h"
#include "backend/iPellam.h"
#include "persistence/uParams.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(TPmFieldFactoryExtension)
PM_CLASS_IMPL(TPmFieldExtension)
PM_CLASS_IMPL(TPmDateTimeExtension)
PM_CLASS_IMPL(TPmStringExtension)
PM_CLASS_IMPL(TPmBusinessMonikerExtension)
PM_CLASS_IMPL(TPmCreatedAtExtension)
PM_CLASS_IMPL(TPmCorrectedAtExtension)
PM_CLASS_IMPL(TPmCreatedByExtension)
PM_CLASS_IMPL(TPmCorrectedByExtension)
PM_CLASS_IMPL(TPmHashSHA1Extension)
PM_CLASS_IMPL(TPmFieldInfoExtension)
PM_CLASS_IMPL(TPmAssignExtension)

namespace {
const Char* const rsCreatedAt = u"Vytvořeno";
const Char* const rsCreatedAtHint = u"Datum a čas vytvoření";
const Char* const rsCorrectedAt = u"Opraveno";
const Char* const rsCorrectedAtHint = u"Datum a čas poslední opravy";
const Char* const rsCreatedBy = u"Vytvořil";
const Char* const rsCreatedByHint = u"Uživatel, který záznam vytvořil";
const Char* const rsCorrectedBy = u"Opravil";
const Char* const rsCorrectedByHint = u"Uživatel, který záznam naposledy opravil";
const Char* const rsHash = u"Hash";
const Char* const rsHashHint = u"Hash (otisk) vypočítaný z dat objektu";
// The first placeholder takes the field code as text, the second the display name of the object's
// type; StampCurrentUser passes them in that order.
const Char* const rsNoUserForAudit =
    u"The object space has no company cache: the audit field %s of %s is left without a user.";

template <class T>
IPtr<IPmBOStructureExtension> Make(IInterface* AObj, Integer AFieldCode) {
  // Gives each extension class a plain function of one common signature, whose address Factory can
  // take as the class to create.
  return IPtr<IPmBOStructureExtension>(New<T>(AObj, AFieldCode));
}

// Clear comes first so that members not set below hold no leftovers. The data type and the kind
// bits then decide the extras: date-times show their time part, and object links get the user
// class.
IPtr<IPmBOFactoryExtension> Factory(TPmFieldExtensionClass AClass, Integer ACode, const String& AName,
                                    TPmBusinessFieldKinds AKind, TPmDataType ADataType, const String& ALabel,
                                    const String& AHint, Integer ASize = -1) {
  TPmBusinessFieldDescRecord f;
  f.Clear();
  f.Name = AName;
  f.Code = ACode;
  f.Kind = AKind;
  f.DataType = ADataType;
  f.SetDisplayLabel(ALabel);
  f.SetDisplayHint(AHint);
  if (ADataType == dtDateTime) f.ShowTime = true;
  // Kinds are a bit set, hence the mask test. The class given here has to match the one
  // TPmBusinessMonikerExtension::GetCLSID uses for the moniker.
  if (AKind & FieldKindBit(fkObjectLink)) f.CLSID = PmUserClassID;
  f.Size = ASize;
  return IPtr<IPmBOFactoryExtension>(New<TPmFieldFactoryExtension>(AClass, f));
}

constexpr TPmBusinessFieldKinds kDateKinds = FieldKindBit(fkPersistent) | FieldKindBit(fkDataProtectionUnable);
constexpr TPmBusinessFieldKinds kUserKinds = FieldKindBit(fkPersistent) | FieldKindBit(fkObjectLink) |
                                             FieldKindBit(fkNotUserEdit) | FieldKindBit(fkDataProtectionUnable);

// Finds the object's extension of AIID, or makes one with AMake and adds it.
template <class I>
IPtr<I> ExtensionOf(const IPtr<IPmBusinessObject>& AObject, IPtr<IInterface> (*AMake)()) {
  // Keeps one extension per interface on an object: the first AddFieldInfo call creates it, the
  // second finds it again. AMake is a plain function pointer, so the lambdas passed in cannot
  // capture, and what they make must implement I.
  PM_ASSERT(AObject, u"No business object (uBusObjExt)");
  IPtr<IInterface> ext;
  if (!AsIntf<IPmBOExtensionQuery>(AObject)->FindExtension(I::IID, ext)) {
    ext = AMake();
    AsIntf<IPmBOExtensionHost>(AObject)->AddExtension(ext);
  }
  return AsIntf<I>(ext);
}
}  // namespace

// --- factory ---

void TPmFieldFactoryExtension::InitObject(IInterface* AObj) {
  // The extension is added to its host before Initialize runs, so anything Initialize triggers on
  // the object already finds it there.
  IPtr<IPmBOStructureExtension> ext = fExtensionClass(AObj, fField.Code);
  AsIntf<IPmBOExtensionHost>(AObj)->AddExtension(IPtr<IInterface>(ext.get()));
  ext->Initialize();
}

void TPmFieldFactoryExtension::RegisterStructure(const TGUID& AClassID) {
  // Lookup and registration share one Write callback, so both work on the same manager.
  StructureManager::Write([&](const IPtr<IPmStructureManager>& AManager) {
    PM_ASSERT(AManager, u"No structure manager (uBusObjExt)");
    IPtr<IPmStructureDefinition> def;
    AManager->GetStructure(AClassID, IPmStructureDefinition::IID, def.out());
    def->RegisterField(&fField);
  });
}

// --- field extensions ---

TPmFieldExtension::TPmFieldExtension(IInterface* AObj, Integer AFieldCode) : fObj(AObj), fFieldCode(AFieldCode) {
  // The methods below use fObj without a check of their own, so a missing object has to be caught
  // here.
  PM_ASSERT(AObj, u"Field extension without an object (uBusObjExt)");
}

// The result is borrowed: the reference that QueryInterface adds is given back before returning,
// so callers must neither release the pointer nor keep it beyond the object's life.
IPmBusinessObjectExtensionInternals* TPmFieldExtension::Obj() {
  IPmBusinessObjectExtensionInternals* r = nullptr;
  if (fObj->QueryInterface(IPmBusinessObjectExtensionInternals::IID, reinterpret_cast<void**>(&r)) != S_OK || !r)
    throw EIntfCastError(u"Interface not supported");
  r->_Release();  // the object outlives its extensions
  return r;
}

IPmBusinessObject* TPmFieldExtension::BusinessObject() {
  IPmBusinessObject* r = nullptr;
  if (fObj->QueryInterface(IPmBusinessObject::IID, reinterpret_cast<void**>(&r)) != S_OK || !r)
    throw EIntfCastError(u"Interface not supported");
  r->_Release();  // the object outlives its extensions
  return r;
}

// Splits the stamps: the created time is set while this is True and the corrected ones while it is
// False, so one save never stamps both times.
bool TPmFieldExtension::IsNew() { return (BusinessObject()->GetState() & ObjectStateBit(osNew)) != 0; }

TDateTime TPmFieldExtension::StampDateTime() {
  // The time comes from the object itself and not from a clock read here; an object that does not
  // offer it raises EIntfCastError.
  IPtr<IPmBODateTimeSource> source;
  if (!Supports(fObj, source)) throw EIntfCastError(u"Interface not supported");
  return source->GetStampDateTime();
}

// The result only says whether the code is this field's; the answer itself is AValue, here False
// for the own field and untouched for others.
bool TPmDateTimeExtension::AllowDateValidate(Integer ACode, bool& AValue) {
  if (ACode != fFieldCode) return false;
  AValue = false;
  return true;
}

bool TPmDateTimeExtension::GetFieldValue(Integer ACode, TPmParameter* AValue) {
  if (ACode != fFieldCode) return false;
  AValue->SetAsDateTime(fValue);
  return true;
}

bool TPmDateTimeExtension::SetFieldValue(Integer ACode, TPmParameter* AValue) {
  if (ACode != fFieldCode) return false;
  SetValue(AValue->GetAsDateTime());
  return true;
}

// Writing the value already held does not mark the object as updated.
void TPmDateTimeExtension::SetValue(TDateTime AValue) {
  // A NaN never equals, so it counts as a change.
  if (AValue.Value == fValue.Value) return;
  fValue = AValue;
  Obj()->SetUpdated();
}

void TPmCreatedAtExtension::BeforeSaveBlock() {
  // Assigns the member directly, not through SetValue, so stamping during a save does not call
  // SetUpdated.
  if (IsNew()) fValue = StampDateTime();
}

void TPmCorrectedAtExtension::BeforeSaveBlock() {
  if (!IsNew()) fValue = StampDateTime();
}

bool TPmStringExtension::GetFieldValue(Integer ACode, TPmParameter* AValue) {
  if (ACode != fFieldCode) return false;
  AValue->SetAsString(fValue);
  return true;
}

bool TPmStringExtension::SetFieldValue(Integer ACode, TPmParameter* AValue) {
  if (ACode != fFieldCode) return false;
  SetValue(AValue->GetAsString());
  return true;
}

void TPmStringExtension::SetValue(const String& AValue) {
  if (AValue == fValue) return;
  fValue = AValue;
  Obj()->SetUpdated();
}

void TPmHashSHA1Extension::BeforeSaveBlock() {
  IPtr<IPmBOHashData> data;
  if (!Supports(fObj, data)) throw EIntfCastError(u"Interface not supported");
  // SHA-1 gives 20 bytes, which Base64 turns into 7 groups of 4 characters; that is the field size
  // of 28 set in CFxBOExt::HashSHA1.
  fValue = ZOZBase64::EncodeBase64(ZUVShaHash::HashOfStream(data->GetHashData(), aSHA1));
}

// Creates the moniker that connecting, stamping and field access use unchecked, so it has to run
// before them; InitObject sees to that.
void TPmBusinessMonikerExtension::Initialize() { fValue_ID = Obj()->CreateOwnedCachedMoniker(1, GetCLSID(), String()); }

void TPmBusinessMonikerExtension::AfterConnect() {
  IPtr<IPmObtainObjectSpace> obtain;
  if (!Supports(fObj, obtain)) throw EIntfCastError(u"Interface not supported");
  // Links the moniker to the same object space as the object that owns it.
  fValue_ID->ConnectToObjectSpace(IPtr<IInterface>(obtain->GetObjectSpace().get()));
}

// Does not mark the object as updated. SetFieldValue does that itself, while StampCurrentUser
// leaves it out.
void TPmBusinessMonikerExtension::SetOID(const String& AOID) { AsIntf<IPmMonikerIdentity>(fValue_ID)->SetOID(AOID); }

// Without an object space, or with one lacking the company cache, the user is cleared and a
// warning logged in place of an exception. Clearing matters: otherwise the previous user would
// stay as the author of this change.
void TPmBusinessMonikerExtension::StampCurrentUser() {
  IPtr<IPmObtainObjectSpace> obtain;
  IPtr<IPmObjectSpace> space = Supports(fObj, obtain) ? obtain->GetObjectSpace() : nullptr;
  if (space && SupportsInterface(space.get(), IPmCompanyCache::IID)) {
    SetOID(GetCurrentUserID(IPtr<IInterface>(space.get())));
    return;
  }
  SetOID(String());
  CFxLog::Log(SysLog(), llWarning,
              Format(rsNoUserForAudit, {IntToStr(fFieldCode), BusinessObject()->GetDisplayTypeName()}));
}

bool TPmBusinessMonikerExtension::GetFieldValue(Integer ACode, TPmParameter* AValue) {
  if (ACode != fFieldCode) return false;
  AValue->SetAsString(fValue_ID->GetOID());
  return true;
}

bool TPmBusinessMonikerExtension::SetFieldValue(Integer ACode, TPmParameter* AValue) {
  if (ACode != fFieldCode) return false;
  const String oid = AValue->GetAsString();
  // True means the code was handled, not that something changed; an equal OID leaves the object
  // unmarked.
  if (oid == fValue_ID->GetOID()) return true;
  SetOID(oid);
  Obj()->SetUpdated();
  return true;
}

// The existing moniker takes over the new identity and is not replaced, so references handed out
// by ResolveReference stay current. AValue must not be null.
void TPmBusinessMonikerExtension::SetValue_ID(const IPtr<IPmBusinessMoniker>& AValue) {
  if (AValue->GetOID() == fValue_ID->GetOID()) return;
  AsIntf<IPmMonikerIdentity>(fValue_ID)->TakeOver(AValue);
  Obj()->SetUpdated();
}

IPtr<IPmBusinessMoniker> TPmBusinessMonikerExtension::ResolveReference(Integer ACode) {
  return ACode == fFieldCode ? fValue_ID : nullptr;
}

bool TPmBusinessMonikerExtension::GetFieldRollInfo(Integer ACode, TGUID& ARollClassID, Integer& ARollMask) {
  if (ACode != fFieldCode) return false;
  ARollClassID = GetRollClassID();
  ARollMask = 0;
  return true;
}

// Here True means valid, so foreign codes get True, the opposite of the access methods above,
// where False means not this field.
bool TPmBusinessMonikerExtension::FieldValidate(Integer ACode) {
  if (ACode != fFieldCode) return true;
  return AsIntf<IPmBOLinkFieldCheck>(fObj)->CheckLinkField(ACode, true);
}

TGUID TPmBusinessMonikerExtension::GetCLSID() { return PmUserClassID; }

TGUID TPmBusinessMonikerExtension::GetRollClassID() { return PmUserRollClassID; }

void TPmCorrectedByExtension::BeforeSaveBlock() {
  if (!IsNew()) StampCurrentUser();
}

// --- field infos and assign functions ---

void TPmFieldInfoExtension::AddField(const IPtr<IPmFieldInfo>& AField) {
  PM_ASSERT(AField, u"No field info (uBusObjExt)");
  const String name = UpperCase(AField->GetName());
  for (const String& n : fNames)
    PM_ASSERT(n != name, Format(u"Field info \"%s\" already registered", {AField->GetName()}));
  // fFields and fNames are parallel: FindField uses an index found in one to read the other, so
  // both must grow together.
  fFields.push_back(AField);
  fNames.push_back(name);
}

IPtr<IPmFieldInfo> TPmFieldInfoExtension::FindField(const String& AName) {
  const String name = UpperCase(AName);
  for (size_t i = 0; i < fNames.size(); ++i)
    if (fNames[i] == name) return fFields[i];
  return nullptr;
}

// For callers that require the field: a miss fails the assertion, where FindField returns null.
IPtr<IPmFieldInfo> TPmFieldInfoExtension::GetField(const String& AName) {
  IPtr<IPmFieldInfo> r = FindField(AName);
  PM_ASSERT(r, u"");
  return r;
}

// A code without a field info passes. With several infos for one code, the first that fails ends
// the check.
bool TPmFieldInfoExtension::FieldValidate(Integer ACode) {
  for (const auto& f : fFields)
    if (f->GetCode() == ACode && !f->Validate()) return false;
  return true;
}

// Functions are paired by ID with those of the source, which must have an assign extension itself.
// Those found only on the source are ignored; those found only here run with their own state.
void TPmAssignExtension::Assign(const IPtr<IPmBusinessObject>& ASource) {
  IPtr<IInterface> found;
  IPtr<IPmBOAssignExtension> source;
  if (AsIntf<IPmBOExtensionQuery>(ASource)->FindExtension(IPmBOAssignExtension::IID, found))
    source = AsIntf<IPmBOAssignExtension>(found);
  if (!source) throw EIntfCastError(u"Interface not supported");
  for (const auto& f : fAssignFuncs) {
    // State is taken over before the test, so GetEnabled and AssignFrom already work with what
    // came from the source.
    if (IPtr<IPmBOAssignFunc> s = source->FindAssignFunc(f->GetID())) f->TakeOverState(s);
    if (f->GetEnabled()) f->AssignFrom(ASource);
  }
}

// Goes by the enabled state at the time of the call, which includes whatever an earlier Assign
// took over.
void TPmAssignExtension::SaveRelatedObjectsFromAssign() {
  for (const auto& f : fAssignFuncs)
    if (f->GetEnabled()) f->SaveRelatedObjects();
}

IPtr<IPmBOAssignFunc> TPmAssignExtension::GetAssignFunc(Integer AIndex) {
  // Tested before the cast, as a negative index would turn into a huge size_t. With two functions,
  // 0 and 1 are valid while -1 and 2 raise EListError.
  if (AIndex < 0 || AIndex >= GetCount()) throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
  return fAssignFuncs[static_cast<size_t>(AIndex)];
}

IPtr<IPmBOAssignFunc> TPmAssignExtension::FindAssignFunc(const TGUID& AID) {
  for (const auto& f : fAssignFuncs)
    if (f->GetID() == AID) return f;
  return nullptr;
}

// --- CFxBOExt ---

IPtr<IPmBOFactoryExtension> CFxBOExt::CreatedAt(Integer AFieldCode) {
  return Factory(&Make<TPmCreatedAtExtension>, AFieldCode, u"CreatedAt$DATE", kDateKinds, dtDateTime, rsCreatedAt,
                 rsCreatedAtHint);
}

IPtr<IPmBOFactoryExtension> CFxBOExt::CorrectedAt(Integer AFieldCode) {
  return Factory(&Make<TPmCorrectedAtExtension>, AFieldCode, u"CorrectedAt$DATE", kDateKinds, dtDateTime,
                 rsCorrectedAt, rsCorrectedAtHint);
}

IPtr<IPmBOFactoryExtension> CFxBOExt::CreatedBy(Integer AFieldCode) {
  // The data type stays dtUnknown; what makes this a user field is the object link bit in
  // kUserKinds, from which Factory sets the class.
  return Factory(&Make<TPmCreatedByExtension>, AFieldCode, u"CreatedBy_ID", kUserKinds, dtUnknown, rsCreatedBy,
                 rsCreatedByHint);
}

IPtr<IPmBOFactoryExtension> CFxBOExt::CorrectedBy(Integer AFieldCode) {
  return Factory(&Make<TPmCorrectedByExtension>, AFieldCode, u"CorrectedBy_ID", kUserKinds, dtUnknown,
                 rsCorrectedBy, rsCorrectedByHint);
}

IPtr<IPmBOFactoryExtension> CFxBOExt::HashSHA1(Integer AFieldCode) {
  return Factory(&Make<TPmHashSHA1Extension>, AFieldCode, u"Hash",
                 FieldKindBit(fkPersistent) | FieldKindBit(fkNotUserEdit) | FieldKindBit(fkAnsiCaseSensitive),
                 dtString, rsHash, rsHashHint, 28);
}

void CFxBOExt::AddFieldInfo(const IPtr<IPmBusinessObject>& AObject, const IPtr<IPmFieldInfo>& AField) {
  ExtensionOf<IPmFieldInfoExtension>(AObject, [] {
    return IPtr<IInterface>(static_cast<IPmFieldInfoExtension*>(New<TPmFieldInfoExtension>()));
  })->AddField(AField);
}

// Only looks and never creates the extension, unlike AddFieldInfo. A null object, an object
// without the extension and an unknown name all give null.
IPtr<IPmFieldInfo> CFxBOExt::FindFieldInfo(const IPtr<IPmBusinessObject>& AObject, const String& AFieldName) {
  IPtr<IPmFieldInfoExtension> ext;
  if (!AObject || !Supports(AObject, ext)) return nullptr;
  return ext->FindField(AFieldName);
}

// Since the lookup returns null for a null object too, that case ends in the same "not found"
// assertion.
IPtr<IPmFieldInfo> CFxBOExt::GetFieldInfo(const IPtr<IPmBusinessObject>& AObject, const String& AFieldName) {
  IPtr<IPmFieldInfo> r = FindFieldInfo(AObject, AFieldName);
  PM_ASSERT(r, Format(u"Field info \"%s\" not found", {AFieldName}));
  return r;
}

// The extension is stored under the interface ID that Assign looks up on its source, so an object
// given a function here can serve as source as well as target.
void CFxBOExt::AddAssignFunc(const IPtr<IPmBusinessObject>& AObj, const IPtr<IPmBOAssignFunc>& AAssignFunc) {
  ExtensionOf<IPmBOAssignExtension>(AObj, [] {
    return IPtr<IInterface>(static_cast<IPmBOAssignExtension*>(New<TPmAssignExtension>()));
  })->AddAssignFunc(AAssignFunc);
}
