/*
 * Keeps the field and key descriptions of business classes, and hands out filtered clones of them.
 * A TPmStructure lists descriptors in order and indexes them by code and by upper-cased name;
 * those it copied itself it owns, the others it borrows. Fields pass through CheckFieldName and
 * CompleteField before IndexField lists them. TPmManagerStructure adds a cache of clones by
 * filter, and the structure manager creates one such structure per class on first request, under a
 * read/write lock. TPmKeyDescriptions is a separate list that owns copies of key descriptions.
 */
#include "businessobjects/uBusinessStructure.h"

#include <cstring>
#include <set>

#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EPmStructure)
PM_CLASS_IMPL(EPmInvalidKeyStructure)
PM_CLASS_IMPL(EPmInvalidKeyName)
PM_CLASS_IMPL(TPmStructure)
PM_CLASS_IMPL(TPmNewStructure)
PM_CLASS_IMPL(TPmManagerStructure)
PM_CLASS_IMPL(TPmClonedStructure)
PM_CLASS_IMPL(TPmCustStructureManager)
PM_CLASS_IMPL(TPmStructureManager)
PM_CLASS_IMPL(TPmKeyDescriptions)

namespace {
const char16_t* const SDuplicateKey = u"Duplicitní klíč %s";
const char16_t* const SDuplicateCode = u"Duplicitní kód položky %s";
const char16_t* const SLinkWithoutClass = u"Pro položku typu odkaz chybí identifikace třídy %s";
const char16_t* const SUserPrefix =
    u"Název fixní položky nesmí začínat uživatelským prefixem. Chyba nastala u položky %s.";
const char16_t* const SDuplicateName = u"Duplicitní název položky %s";
const char16_t* const SInvalidKeyName =
    u"Klíč %s nemá platný název. Název musí začínat písmenem nebo podtržítkem a může obsahovat alfanumerické "
    u"znaky bez diakritiky a podtržítko.";
const char16_t* const SInvalidKeyStructure =
    u"Klíč %s je invalidní. Pokud neobsahuje flag kfNoSQLFragment, musí být SQL a Map položky obě vyplněné, v "
    u"opačném případě musí být obě prázdné.";

constexpr Integer kExtraFrom = 800000;
constexpr Integer kExtraTo = 999999;

// Both ends belong to the range: 800000 and 999999 are extra codes, 1000000 is not.
bool IsExtraCode(Integer ACode) { return ACode >= kExtraFrom && ACode <= kExtraTo; }

[[noreturn]] void RaiseDuplicateKey(const String& AName) {
  throw PmHiddenError(1525, SDuplicateKey, esFatal, {String(u"Name=") + AName});
}

// The kind masks are tested as a whole. A field needs every included bit to pass, and it is
// dropped only when it has every excluded bit; an included mask of 0 lets all kinds through.
bool PassesFilter(const TPmBusinessFieldDescRecord& ADesc, const TPmStructureCloneRecord& AFilter) {
  if ((ADesc.Kind & AFilter.IncludedKinds) != AFilter.IncludedKinds) return false;
  if (AFilter.ExcludedKinds != 0 && (ADesc.Kind & AFilter.ExcludedKinds) == AFilter.ExcludedKinds) return false;
  const TPmStructureCloneFldCodesRecord& codes = AFilter.FldCodes;
  if (codes.FromCode == 0 && codes.ToCode == 0) return true;
  // The upper end is open: FromCode 100 and ToCode 200 pass the codes 100 to 199. Two zeros,
  // handled above, mean no limit.
  return codes.FromCode <= ADesc.Code && ADesc.Code < codes.ToCode;
}


}  // namespace

// Takes an ASCII letter or underscore first, then letters, digits, underscores and dollar signs.
// "_A1" and "A$1" pass; "1A" and the empty text fail.
bool IsPlainSqlName(StringView ALine) {
  if (ALine.empty() || !(IsAsciiLetter(ALine[0]) || ALine[0] == u'_')) return false;
  for (Char c : ALine.substr(1))
    if (!(IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$')) return false;
  return true;
}

// --- The keys view ---

class TPmStructure::TKeysView final : public IPmKeysStructure {
 public:
  // The keys are served by a separate object because the fields and keys interfaces share method
  // names such as GetCount and GetDesc but must give different answers.
  explicit TKeysView(TPmStructure* AOwner) : fOwner(AOwner) {}
  // Identity and reference count are the owner's, so holding the keys view keeps the whole
  // structure alive, and a caller can query from the keys back to the fields.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return fOwner->QueryInterface(iid, obj); }
  Integer _AddRef() override { return fOwner->_AddRef(); }
  Integer _Release() override { return fOwner->_Release(); }

  bool GetCloned() override { return fOwner->GetCloned(); }
  String GetClsid() override { return fOwner->GetClsid(); }
  Integer GetCount() override { return fOwner->KeyCount(); }
  void FillNames(TStrings* AList, bool AAdditive) override {
    if (!AAdditive) AList->Clear();
    for (TPmBusinessKeyDescRecord* key : fOwner->fKeyDescriptors) AList->Add(key->GetName());
  }
  bool FindDesc(const String& AName, PPmBusinessKeyDescRecord& ADesc) override {
    Integer index;
    if (!IndexOfName(AName, index)) return false;
    ADesc = fOwner->fKeyDescriptors[index];
    return true;
  }
  IPtr<IPmKeysStructure> Clone() override {
    PM_ASSERT(false);
    return nullptr;
  }
  bool IndexOfName(const String& AName, Integer& AIndex) override {
    // The index holds upper-cased names, so a lookup must upper-case too; this is what makes key
    // names independent of case.
    auto it = fOwner->fKeyNames.find(CFxString::Upper(AName));
    if (it == fOwner->fKeyNames.end()) return false;
    AIndex = it->second;
    return true;
  }
  // True when the structure holds no key.
  bool IsEmpty() override { return fOwner->fKeyDescriptors.empty(); }
  PPmBusinessKeyDescRecord GetDesc(Integer Indx) override { return fOwner->KeyDesc(Indx); }

 private:
  // Not counted: the owner creates and deletes this view, and a counted reference would keep the
  // owner alive for good.
  TPmStructure* fOwner;
};

// --- TPmStructure ---

TPmStructure::TPmStructure() : fSettings(ZOZFormatSettings::New()), fKeysView(new TKeysView(this)) {}

// The view passes its reference counting on to this structure, so no release ever frees it and it
// is deleted here by hand.
TPmStructure::~TPmStructure() {
  FreeOwned();
  delete fKeysView;
}

// Answers the keys interface with the view and the two plain fields interfaces with this object;
// other IDs go to the base class. Each pointer handed out is counted first, as the caller will
// release it.
bool TPmStructure::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmKeysStructure::IID) {
    fKeysView->_AddRef();
    *obj = static_cast<IPmKeysStructure*>(fKeysView);
    return true;
  }
  if (iid == IPmFieldsStructure::IID || iid == IPmStructure::IID) {
    // The interface pointer is converted to the exact type asked for before it becomes void*.
    // Converting straight from this would lose the adjustment between base classes and give the
    // caller a wrong pointer.
    IPmBOFieldsStructure* fields = this;
    fields->_AddRef();
    *obj = iid == IPmStructure::IID ? static_cast<void*>(static_cast<IPmStructure*>(fields))
                                    : static_cast<void*>(static_cast<IPmFieldsStructure*>(fields));
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

// Deletes just the copies this structure made. Descriptors borrowed from another structure, as in
// clones, are listed in fFieldDescriptors or fKeyDescriptors but not here.
void TPmStructure::FreeOwned() {
  for (TPmBusinessFieldDescRecord* d : fOwnedFieldDescriptors) delete d;
  fOwnedFieldDescriptors.clear();
  for (TPmBusinessKeyDescRecord* d : fOwnedKeyDescriptors) delete d;
  fOwnedKeyDescriptors.clear();
}

// Brings the structure back to an empty state in which codes are unique again, so it can be filled
// with RegisterField even if AddFieldDesc had switched the code index off. The lists that point at
// the descriptors are emptied before the descriptors are freed.
void TPmStructure::Clear() {
  fFieldDescriptors.clear();
  fKeyDescriptors.clear();
  FreeOwned();
  fExtraFieldCount = 0;
  fFieldCodes.clear();
  fFieldNames.clear();
  fKeyNames.clear();
  fCloned = false;
  fHasUniqueCodes = true;
  fHasHistoryField = false;
}

// Keeps the four user prefixes for codes from 800000 up. A field "U_Color" with code 100 raises an
// error, while the same name with code 800001 is accepted.
void TPmStructure::CheckFieldName(const TPmBusinessFieldDescRecord& ADesc) {
  if (ADesc.Code >= kExtraFrom) return;
  static const char16_t* const prefixes[] = {u"U_", u"S_", u"Y_", u"X_"};
  StringView head = StringView(ADesc.Name).substr(0, 2);
  for (const char16_t* prefix : prefixes)
    if (head == prefix) throw PmError(1544, SUserPrefix, esFatal, {String(u"Name=") + ADesc.Name});
}

// Checks a descriptor against the fields already listed and fills in what its type implies. The
// steps build on each other: the link rule may change the data type, and the alignment and valid
// characters below are chosen from the final type. It changes the record passed in, so callers
// hand it their own copy.
void TPmStructure::CompleteField(TPmBusinessFieldDescRecord& ADesc, bool ACheckCode) {
  if (ACheckCode && fFieldCodes.count(ADesc.Code))
    throw PmError(1526, SDuplicateCode, esFatal, {String(u"Code=") + IntToStr(ADesc.Code)});
  // Names are checked even when codes are not, because the name index can hold just one position
  // per name. Case does not count: "Name" and "NAME" clash.
  if (fFieldNames.count(CFxString::Upper(ADesc.Name)))
    throw PmError(1545, SDuplicateName, esFatal, {String(u"Name=") + ADesc.Name});
  // For a type other than string, a size of -1 becomes 1; a string field keeps its -1. The rules
  // below may still replace the size.
  if (ADesc.DataType != dtString && ADesc.Size == -1) ADesc.Size = 1;
  // A link or collection must name its class. A link declared as dtInteger with size 4 leaves this
  // branch as a dtString of size 10, and so ends up left-aligned with "." as its valid characters.
  if (ADesc.Kind & (FieldKindBit(fkObjectLink) | FieldKindBit(fkObjectCollection))) {
    if (ZOZGuid::IsNull(ADesc.CLSID))
      throw PmError(1532, SLinkWithoutClass, esFatal, {String(u"Code=") + IntToStr(ADesc.Code)});
    // The field holds an object ID.
    ADesc.DataType = dtString;
    ADesc.Size = 10;
    ADesc.DisplayWidth = 10;
  } else {
    // A class ID on a field that is no link has no meaning and is wiped.
    ADesc.CLSID = ZOZGuid::NullGuid;
    switch (ADesc.DataType) {
      case dtBoolean:
        ADesc.Size = 1;
        ADesc.DisplayWidth = 1;
        break;
      case dtDate:
      case dtTime:
      case dtDateTime:
        // The width follows the user's date format: "dd.mm.yyyy" gives 10.
        ADesc.Size = static_cast<Integer>(fSettings.ShortDateFormat.size());
        ADesc.DisplayWidth = ADesc.Size;
        break;
      case dtBlob:
      case dtMemo:
        ADesc.Size = 0;
        ADesc.DisplayWidth = 0;
        break;
      default:
        break;
    }
  }
  // Only the placeholder text is replaced; a format that was set, even an empty one, stays.
  if (ADesc.GetDisplayFormat() == u"<Default>") ADesc.InitDefaultDisplayFormat(fSettings);
  if (ADesc.Alignment == faDefault) {
    switch (ADesc.DataType) {
      case dtSmallint:
      case dtInteger:
      case dtWord:
      case dtFloat:
      case dtCurrency:
      case dtBCD:
        ADesc.Alignment = faRightJustify;
        break;
      default:
        ADesc.Alignment = faLeftJustify;
    }
  }
  // Patterns given by the caller are kept; only an empty one gets the default for its type.
  if (ADesc.ValidChars.empty()) {
    switch (ADesc.DataType) {
      case dtString:
      case dtBoolean:
        ADesc.ValidChars = u".";
        break;
      case dtSmallint:
      case dtWord:
        ADesc.ValidChars = u"[0-9]";
        break;
      case dtInteger:
        ADesc.ValidChars = u"[0-9+-]";
        break;
      case dtFloat:
      case dtCurrency:
      case dtBCD:
        // Inside the brackets "+-." reads as a range from plus to dot, which in character order is
        // exactly plus, comma, minus and dot. Putting another character next to the minus would
        // change the range.
        ADesc.ValidChars = u"[0-9+-.,]";
        break;
      case dtDate:
      case dtTime:
      case dtDateTime:
        ADesc.ValidChars = u"[0-9/.]";
        break;
      default:
        ADesc.ValidChars = u"[\\w\\W]";
    }
  }
}

// Appends a descriptor and enters it in the indexes without taking ownership. A caller that made a
// copy adds it to fOwnedFieldDescriptors itself; Clone passes borrowed ones.
Integer TPmStructure::IndexField(TPmBusinessFieldDescRecord* ADesc) {
  Integer index = FieldCount();
  fFieldDescriptors.push_back(ADesc);
  // Once codes may repeat, new fields get no code entry, so FindDesc and HasField do not see them
  // and they are reached by name or position.
  if (fHasUniqueCodes) fFieldCodes.emplace(ADesc->Code, index);
  fFieldNames.emplace(CFxString::Upper(ADesc->Name), index);
  if (ADesc->Kind & FieldKindBit(fkHistory)) fHasHistoryField = true;
  if (IsExtraCode(ADesc->Code)) ++fExtraFieldCount;
  return index;
}

Integer TPmStructure::IndexKey(TPmBusinessKeyDescRecord* ADesc) {
  Integer index = KeyCount();
  fKeyDescriptors.push_back(ADesc);
  fKeyNames.emplace(CFxString::Upper(ADesc->GetName()), index);
  return index;
}

// Works on a copy, so the caller's record stays as it was and may be freed afterwards.
void TPmStructure::RegisterField(const TPmBusinessFieldDescRecord* ADesc) {
  auto* copy = new TPmBusinessFieldDescRecord(*ADesc);
  // The checks below can throw; until Dismiss, the copy belongs to this guard and is deleted on
  // the way out. After that the structure owns it.
  TScopeExit drop([copy] { delete copy; });
  CheckFieldName(*copy);
  CompleteField(*copy, fHasUniqueCodes);
  drop.Dismiss();
  fOwnedFieldDescriptors.push_back(copy);
  IndexField(copy);
}

// Removes a field by its code; an unknown code is ignored.
void TPmStructure::UnregisterField(Integer ACode) {
  auto it = fFieldCodes.find(ACode);
  if (it == fFieldCodes.end()) return;
  TPmBusinessFieldDescRecord* d = fFieldDescriptors[it->second];
  // Only the records whose codes were indexed get their codes back.
  std::set<const TPmBusinessFieldDescRecord*> coded;
  for (auto& [code, index] : fFieldCodes)
    if (index != it->second) coded.insert(fFieldDescriptors[index]);
  // Every later field moves down one place: with fields at 0, 1 and 2, removing 1 puts the last
  // one at 1. The stored positions would then be wrong, so both indexes are rebuilt below.
  fFieldDescriptors.erase(fFieldDescriptors.begin() + it->second);
  if (IsExtraCode(d->Code)) --fExtraFieldCount;
  // A borrowed descriptor is only taken off the list; deleting it would free memory that another
  // structure owns.
  auto owned = std::find(fOwnedFieldDescriptors.begin(), fOwnedFieldDescriptors.end(), d);
  if (owned != fOwnedFieldDescriptors.end()) {
    fOwnedFieldDescriptors.erase(owned);
    delete d;
  }
  fFieldCodes.clear();
  fFieldNames.clear();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TPmBusinessFieldDescRecord* f = fFieldDescriptors[i];
    if (coded.count(f)) fFieldCodes.emplace(f->Code, i);
    fFieldNames.emplace(CFxString::Upper(f->Name), i);
  }
}

// The strict form: a duplicate name raises an error here, where TryRegisterKey would answer false.
void TPmStructure::RegisterKey(const TPmBusinessKeyDescRecord* ADesc) {
  if (fKeyNames.count(CFxString::Upper(ADesc->GetName()))) RaiseDuplicateKey(ADesc->GetName());
  TryRegisterKey(ADesc);
}

// Returns false for a name already present and throws for a malformed key. The duplicate test
// comes first, so a known name gives false whatever else is wrong with the record.
bool TPmStructure::TryRegisterKey(const TPmBusinessKeyDescRecord* ADesc) {
  if (fKeyNames.count(CFxString::Upper(ADesc->GetName()))) return false;
  // A key that takes part in SQL needs a name that can be used there. One flagged kfNoSQLFragment
  // may have any name, but its Map must be 0 and its SQL empty.
  if (!(ADesc->Flags & KeyFlagBit(kfNoSQLFragment))) {
    if (!CFxStructure::ValidateNameForSQL(ADesc->GetName())) throw EPmInvalidKeyName(Format(SInvalidKeyName, {ADesc->GetName()}));
  } else if (ADesc->Map != 0 || !ADesc->GetSQL().empty()) {
    throw EPmInvalidKeyStructure(Format(SInvalidKeyStructure, {ADesc->GetName()}));
  }
  auto* copy = new TPmBusinessKeyDescRecord(*ADesc);
  fOwnedKeyDescriptors.push_back(copy);
  IndexKey(copy);
  return true;
}

// Needed after a removal, since the index stores positions and those behind the removed key have
// shifted.
void TPmStructure::RebuildKeyIndex() {
  fKeyNames.clear();
  for (Integer i = 0; i < KeyCount(); ++i) fKeyNames.emplace(CFxString::Upper(fKeyDescriptors[i]->GetName()), i);
}

// Ignores an unknown name. Keys taken over by AddKeys are borrowed, so only a descriptor found in
// the owned list is deleted.
void TPmStructure::UnregisterKey(const String& AKeyName) {
  auto it = fKeyNames.find(CFxString::Upper(AKeyName));
  if (it == fKeyNames.end()) return;
  TPmBusinessKeyDescRecord* d = fKeyDescriptors[it->second];
  fKeyDescriptors.erase(fKeyDescriptors.begin() + it->second);
  auto owned = std::find(fOwnedKeyDescriptors.begin(), fOwnedKeyDescriptors.end(), d);
  if (owned != fOwnedKeyDescriptors.end()) {
    fOwnedKeyDescriptors.erase(owned);
    delete d;
  }
  RebuildKeyIndex();
}

// Goes through the name index, so it finds the code even of a field that has no entry in the code
// index.
bool TPmStructure::FindCode(const String& AName, Integer& ACode) {
  PPmBusinessFieldDescRecord d;
  if (!FindDescByName(AName, d)) return false;
  ACode = d->Code;
  return true;
}

// ADesc points at the structure's own record, not at a copy; it is valid until the field is
// removed or the structure cleared. When nothing is found, ADesc is left unchanged.
bool TPmStructure::FindDescByName(const String& AName, PPmBusinessFieldDescRecord& ADesc) {
  auto it = fFieldNames.find(CFxString::Upper(AName));
  if (it == fFieldNames.end()) return false;
  ADesc = fFieldDescriptors[it->second];
  return true;
}

bool TPmStructure::FindDesc(Integer ACode, PPmBusinessFieldDescRecord& ADesc) {
  auto it = fFieldCodes.find(ACode);
  if (it == fFieldCodes.end()) return false;
  ADesc = fFieldDescriptors[it->second];
  return true;
}

bool TPmStructure::HasField(Integer ACode) { return fFieldCodes.count(ACode) != 0; }

// An index outside 0 to FieldCount() - 1 raises the list index error and never reaches the vector.
PPmBusinessFieldDescRecord TPmStructure::FieldDesc(Integer Indx) const {
  if (Indx < 0 || Indx >= FieldCount()) RaiseListIndexError(Indx);
  return fFieldDescriptors[Indx];
}

PPmBusinessKeyDescRecord TPmStructure::KeyDesc(Integer Indx) const {
  if (Indx < 0 || Indx >= KeyCount()) RaiseListIndexError(Indx);
  return fKeyDescriptors[Indx];
}

// Names come in list order, so after a non-additive fill the position in AList equals the field
// index.
void TPmStructure::FillNames(TStrings* AList, bool AAdditive) {
  if (!AAdditive) AList->Clear();
  for (TPmBusinessFieldDescRecord* d : fFieldDescriptors) AList->Add(d->Name);
}

// The array holds copies of the records, which stay valid after this structure changes.
// AddFieldArray can take them in elsewhere.
TPmBusinessFieldDescArray TPmStructure::CreateArray() {
  TPmBusinessFieldDescArray result;
  result.reserve(fFieldDescriptors.size());
  for (TPmBusinessFieldDescRecord* d : fFieldDescriptors) result.push_back(*d);
  return result;
}

// The clone is constructed with a counted reference to this structure, whose descriptors Clone
// will lend to it.
IPtr<IPmFieldsStructure> TPmStructure::NewClone() {
  IPtr<IPmStructure> self(static_cast<IPmStructure*>(static_cast<IPmBOFieldsStructure*>(this)));
  return IPtr<IPmFieldsStructure>(static_cast<IPmBOFieldsStructure*>(::New<TPmClonedStructure>(self)));
}

// The plain structure keeps no clones: it leaves the key empty and reports each one as new.
// TPmManagerStructure overrides this with a lookup.
IPtr<IPmFieldsStructure> TPmStructure::CreateClone(PPmStructureCloneRecord, String&, bool& ANew) {
  ANew = true;
  return NewClone();
}

// Returns a structure with just the fields that pass the filter; keys are not carried over. The
// steps run in a fixed order: CreateClone finds or makes the target, a new one is filled, and
// RegisterClone then stores it.
IPtr<IPmFieldsStructure> TPmStructure::Clone(PPmStructureCloneRecord AFilter) {
  TPmStructureCloneRecord filter = AFilter ? *AFilter : TPmStructureCloneRecord{};
  String key;
  bool isNew = false;
  IPtr<IPmFieldsStructure> clone = CreateClone(&filter, key, isNew);
  if (isNew) {
    // This downcast relies on CreateClone returning descendants of TPmStructure; an override has
    // to keep to that.
    auto* target = static_cast<TPmStructure*>(static_cast<IPmBOFieldsStructure*>(clone.get()));
    // Descriptors are lent, not copied, and were completed when first registered, so they go
    // straight to IndexField without new checks.
    for (TPmBusinessFieldDescRecord* d : fFieldDescriptors)
      if (PassesFilter(*d, filter)) target->IndexField(d);
  }
  RegisterClone(clone, key, isNew);
  return clone;
}

// Takes in a field from another structure, under a new name if one is given. Fields from several
// sources may share a code, so the structure gives up unique codes and leaves the code check out.
void TPmStructure::AddFieldDesc(const TPmBusinessFieldDescRecord* ADesc, const String& ANewName) {
  fHasUniqueCodes = false;
  fCloned = true;
  auto* copy = new TPmBusinessFieldDescRecord(*ADesc);
  TScopeExit drop([copy] { delete copy; });
  // The new name must be in place before the checks, as the prefix and duplicate rules apply to
  // the name the field will have here.
  if (!ANewName.empty()) copy->Name = ANewName;
  CheckFieldName(*copy);
  CompleteField(*copy, false);
  drop.Dismiss();
  fOwnedFieldDescriptors.push_back(copy);
  IndexField(copy);
}

// Fields are added one at a time. If a name is already taken, the error comes at that field and
// the ones before it stay.
void TPmStructure::AddFields(const IPtr<IPmFieldsStructure>& ASource) {
  for (Integer i = 0, n = ASource->GetCount(); i < n; ++i) AddFieldDesc(ASource->GetDesc(i), String());
}

// False means ASource has no such field. A new name allows two sources that both have a field
// "Name" to be joined.
bool TPmStructure::AddField(const IPtr<IPmFieldsStructure>& ASource, const String& AName, const String& ANewName) {
  PPmBusinessFieldDescRecord found;
  if (!ASource->FindDescByName(AName, found)) return false;
  AddFieldDesc(found, ANewName);
  return true;
}

void TPmStructure::AddFieldArray(const TPmBusinessFieldDescArray& AArray) {
  for (const TPmBusinessFieldDescRecord& d : AArray) AddFieldDesc(&d, String());
}

// Adds a copy that this structure owns. Of the rules for registering keys it applies only the one
// on duplicate names.
void TPmStructure::AddKeyDesc(const TPmBusinessKeyDescRecord* ADesc) {
  fHasUniqueCodes = false;
  fCloned = true;
  if (fKeyNames.count(CFxString::Upper(ADesc->GetName()))) RaiseDuplicateKey(ADesc->GetName());
  auto* copy = new TPmBusinessKeyDescRecord(*ADesc);
  fOwnedKeyDescriptors.push_back(copy);
  IndexKey(copy);
}

bool TPmStructure::AddKey(const IPtr<IPmKeysStructure>& ASource, const String& AName) {
  PPmBusinessKeyDescRecord found;
  if (!ASource->FindDesc(AName, found)) return false;
  AddKeyDesc(found);
  return true;
}

void TPmStructure::AddKeys(const IPtr<IPmKeysStructure>& ASource) {
  // All names are checked before anything is appended, so a duplicate changes nothing.
  Integer n = ASource->GetCount();
  // Catches clashes inside ASource itself, which the index of this structure cannot show.
  std::set<String> incoming;
  for (Integer i = 0; i < n; ++i) {
    const String& name = ASource->GetDesc(i)->GetName();
    String upper = CFxString::Upper(name);
    if (fKeyNames.count(upper) || !incoming.insert(upper).second) RaiseDuplicateKey(name);
  }
  // The records are listed without being copied, so they must live as long as this structure uses
  // them. AddKeyDesc, by contrast, makes its own copy.
  for (Integer i = 0; i < n; ++i) IndexKey(ASource->GetDesc(i));
}

// --- TPmManagerStructure ---

TPmManagerStructure::~TPmManagerStructure() { ClearClonedStructures(); }

void TPmManagerStructure::ClearClonedStructures() {
  // Moved out first: releasing a clone may release this structure's last other holder.
  auto clones = std::move(fFldsClonedStructures);
  fFldsClonedStructures.clear();
  clones.clear();
}

// The cached clones point at descriptors that the inherited Clear frees, so they must not stay in
// the cache after it.
void TPmManagerStructure::Clear() {
  TPmStructure::Clear();
  ClearClonedStructures();
}

// Mixes every byte of the filter into 32 bits by rotating left by 2 and then applying XOR. The
// bytes 1 and 2 give 1, then 4 XOR 2 = 6. The text is signed, so a set top bit gives a negative
// number.
String TPmManagerStructure::FilterHashText(const TPmStructureCloneRecord& AFilter) {
  uint8_t bytes[sizeof(TPmStructureCloneRecord)];
  std::memcpy(bytes, &AFilter, sizeof bytes);
  uint32_t h = 0;
  for (uint8_t b : bytes) h = ((h << 2) | (h >> 30)) ^ b;
  return IntToStr(static_cast<int32_t>(h));
}

// Looks for a clone made earlier with the same filter. Different filters can share a hash text, so
// each candidate's filter is compared byte by byte before its clone is reused.
IPtr<IPmFieldsStructure> TPmManagerStructure::CreateClone(PPmStructureCloneRecord AFilter, String& AKey,
                                                          bool& ANew) {
  AKey = FilterHashText(*AFilter);
  auto [from, to] = fFldsClonedStructures.equal_range(AKey);
  for (auto it = from; it != to; ++it)
    if (std::memcmp(&it->second.fFilter, AFilter, sizeof(TPmStructureCloneRecord)) == 0) {
      ANew = false;
      return it->second.fClone;
    }
  // Kept for RegisterClone, which receives the key but not the filter; Clone calls it once the new
  // structure has been filled.
  fPendingFilter = *AFilter;
  return inherited::CreateClone(AFilter, AKey, ANew);
}

// A reused clone is already in the cache and is not entered again.
void TPmManagerStructure::RegisterClone(const IPtr<IPmFieldsStructure>& AClone, const String& AKey, bool ANew) {
  if (ANew) fFldsClonedStructures.emplace(AKey, TCachedClone{fPendingFilter, AClone});
}

// --- CFxStructure ---

bool CFxStructure::ValidateNameForSQL(const String& AName) {
  StringView rest(AName);
  for (;;) {
    size_t eol = rest.find(u'\n');
    if (IsPlainSqlName(rest.substr(0, eol))) return true;
    if (eol == StringView::npos) return false;
    rest.remove_prefix(eol + 1);
  }
}

// --- The manager ---

namespace {
using TStructureSync = TMultiReadExclusiveWriteSynchronizer;

// The structure list's lock, taken for reading or writing to the end of the scope; it is given
// back by the scope-exit rule.
template <void (TStructureSync::*Begin)(), void (TStructureSync::*End)()>
class TStructureLock {
 public:
  // The comma runs Begin before the TEnd exists, so End is called only for a lock that was really
  // taken.
  explicit TStructureLock(TStructureSync& ALock) : fEnd(((ALock.*Begin)(), TEnd{&ALock})) {}

 private:
  struct TEnd {
    TStructureSync* Lock;
    void operator()() const { (Lock->*End)(); }
  };
  TScopeExit<TEnd> fEnd;
};
using TStructureReadLock = TStructureLock<&TStructureSync::BeginRead, &TStructureSync::EndRead>;
using TStructureWriteLock = TStructureLock<&TStructureSync::BeginWrite, &TStructureSync::EndWrite>;
}  // namespace

TPmCustStructureManager::~TPmCustStructureManager() {
  // ResetPacked empties a structure but leaves its entry in the list, so the loop's iterator stays
  // valid. Dropping the clones here lets go of references that structures and their clones may
  // hold on each other.
  for (auto& [clsid, structure] : fStructureList) ResetPacked(clsid);
  IPtr<IPmManagerStructure> null;
  // The null structure is not in the list, so its clones have to be dropped separately.
  if (Supports(fNullStructure.get(), null)) null->ClearClonedStructures();
  fStructureList.clear();
}

// Only looks, and so needs just the read lock: a class without an entry gives false and is not
// created.
bool TPmCustStructureManager::TryGetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) {
  TStructureReadLock lock(fMREW);
  auto it = fStructureList.find(AClsid);
  bool found = it != fStructureList.end();
  if (found) it->second->QueryInterface(IID, Obj);
  return found;
}

bool TPmCustStructureManager::TryGetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) {
  return TryGetStructurePacked(ZOZGuid::Pack(AClsid), IID, Obj);
}

// Tries the cheap lookup first, so the write lock is taken only when a class seems to be missing.
// The read lock is gone by then, which is why the list is searched a second time.
void TPmCustStructureManager::GetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) {
  if (TryGetStructurePacked(AClsid, IID, Obj)) return;
  TStructureWriteLock lock(fMREW);
  // Another thread may have made it while this one waited.
  auto it = fStructureList.find(AClsid);
  if (it != fStructureList.end()) {
    it->second->QueryInterface(IID, Obj);
    return;
  }
  IPtr<IInterface> structure = CreateStructure(AClsid);
  PM_ASSERT(structure->QueryInterface(IID, Obj) == S_OK);
  // Entered last, after the structure has given the interface asked for.
  fStructureList.emplace(AClsid, structure);
}

void TPmCustStructureManager::GetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) {
  GetStructurePacked(ZOZGuid::Pack(AClsid), IID, Obj);
}

// Makes a fresh structure that belongs to no class and is not listed. The local reference ends
// with this call, so the one in Obj keeps the structure alive.
void TPmCustStructureManager::NewStructure(const TGUID& IID, void** Obj) {
  IPtr<IPmBOFieldsStructure> structure(::New<TPmNewStructure>());
  PM_ASSERT(structure->QueryInterface(IID, Obj) == S_OK);
}

void TPmCustStructureManager::NullStructure(const TGUID& IID, void** Obj) {
  // The first call creates the structure, so the write lock is taken from the start. It is kept in
  // its own field, outside the list.
  TStructureWriteLock lock(fMREW);
  if (!fNullStructure) fNullStructure = CreateStructure(ZOZGuid::NullPacked());
  PM_ASSERT(fNullStructure->QueryInterface(IID, Obj) == S_OK);
}

// Empties a class's structure and keeps the object, so those who hold it see it empty rather than
// lose it. A class without an entry is ignored.
void TPmCustStructureManager::ResetPacked(const String& AClsid) {
  auto it = fStructureList.find(AClsid);
  if (it == fStructureList.end()) return;
  IPtr<IPmManagerStructure> s;
  if (Supports(it->second.get(), s)) {
    // The clones go first because they point at descriptors that Clear frees.
    s->ClearClonedStructures();
    s->Clear();
  }
}

void TPmCustStructureManager::ResetStructure(const TGUID& AClsid) { ResetPacked(ZOZGuid::Pack(AClsid)); }

// The structure is emptied before its entry goes, so a remaining holder is left with an empty one.
// The next GetStructure for this class creates a new structure.
void TPmCustStructureManager::RemoveStructure(const TGUID& AClsid) {
  String packed = ZOZGuid::Pack(AClsid);
  ResetPacked(packed);
  fStructureList.erase(packed);
}

// The hook that decides which structure a manager creates; GetStructurePacked and NullStructure
// call it while they hold the write lock.
IPtr<IInterface> TPmStructureManager::CreateStructure(const String& AClsid) {
  return IPtr<IInterface>(static_cast<IPmBOFieldsStructure*>(::New<TPmManagerStructure>(AClsid)));
}

// --- TPmKeyDescriptions ---

Integer TPmKeyDescriptions::Add(const TPmBusinessKeyDescRecord& AItem) {
  // The list owns this copy and Clear deletes it. Names are not checked, so duplicates are
  // accepted.
  fKeysList.push_back(new TPmBusinessKeyDescRecord(AItem));
  return Count() - 1;
}

// The old entries go first, so ASource must be another list than this one. Nil just empties the
// list.
void TPmKeyDescriptions::Assign(const TPmKeyDescriptions* ASource) {
  Clear();
  if (!ASource) return;
  for (TPmBusinessKeyDescRecord* d : ASource->fKeysList) Add(*d);
}

// Copies each record, so the list does not depend on the structure afterwards.
void TPmKeyDescriptions::Assign(const IPtr<IPmKeysStructure>& ASource) {
  Clear();
  if (!ASource) return;
  for (Integer i = 0, n = ASource->GetCount(); i < n; ++i) Add(*ASource->GetDesc(i));
}

void TPmKeyDescriptions::Clear() {
  for (TPmBusinessKeyDescRecord* d : fKeysList) delete d;
  fKeysList.clear();
}

// Returns a copy: changing it does not change the list. A bad index raises the list index error.
TPmBusinessKeyDescRecord TPmKeyDescriptions::GetItem(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return *fKeysList[AIndex];
}

// With duplicate names the first one in list order wins; -1 means none was found.
Integer TPmKeyDescriptions::IndexOfName(const String& AKeyName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CFxString::AnsiSame(fKeysList[i]->GetName(), AKeyName)) return i;
  return -1;
}

Integer TPmKeyDescriptions::IndexOfExpression(const String& AKeyExpression) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CFxString::AnsiSame(fKeysList[i]->GetExpression(), AKeyExpression)) return i;
  return -1;
}

// --- Start-up ---

void InitializeStructureManager() {
  StructureManager::Register(IPtr<IPmStructureManager>(static_cast<IPmStructureManager*>(::New<TPmStructureManager>())));
}

// Undoes InitializeStructureManager by registering nil in place of the manager.
void FinalizeStructureManager() { StructureManager::Register(nullptr); }
