/*
 * Keeps a list of business object entries, each an ID with optional string keys, and finds, sorts
 * and opens them by cookie, the entry's position in fDataList. A deleted entry leaves an empty
 * slot, so the cookies held by indexes and rows stay good until the package is cleared.
 * RebuildIndexes must run before indexes are used; it builds the ID index, and key indexes are
 * filled on first request. Monikers are opened on demand and trimmed when too many are open.
 * Collection rows hold just a cookie and read keys and monikers through the package, which they
 * reach by the collection's data pointer.
 */
#include "businessobjects/uDataPkg.h"

#include <algorithm>
#include <memory>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iInteractiveACe.h"
#include "backend/Backend.Db.h"
#include "backend/Backend.Svc.h"
#include "backend/uData.h"
#include "backend/uRepObj.h"
#include "businessobjects/uDbUtil.h"
#include "businessobjects/uKeysDefinition.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EPackageGetKeyByName)
PM_CLASS_IMPL(TPmPackageItem)
PM_CLASS_IMPL(TPmPackageIndex)
PM_CLASS_IMPL(TPmMonikerPackage)
PM_CLASS_IMPL(TPmMonikerPackageData)
PM_CLASS_IMPL(TPmCustPackageDataCollection)

const Char* const rsPackagePrimaryKey = u"Primární klíč";

namespace {
const Char* const rsInvalidCookie = u"DataPackageInvalidCookie";
const Char* const rsNotIndexed = u"DataPackageNotIndexed";
const Char* const rsInvalidIndex = u"DataPackageInvalidIndex %d";
const Char* const rsNoSuchKey = u"V package není klíč %s (%s)";
const Char* const rsCannotAddKey = u"Do klíče %s není možné přidat hodnotu.\r\n%s";
const Char* const rsCannotReadKey = u"Není možné vrátit hodnotu klíče %d.\r\n%s";
const Char* const rsCannotFilter =
    u"Není možné filtrovat za \"%s\". Pokuď se jedná o filtrování za def. položku, je možné, že nemáte pro tento "
    u"klíč aktivované načítání dat. To je možné zapnout v agendě Definovatelné položky tlačítkem \"Načítat "
    u"data\".\r\n\r\n%s";
const Char* const rsLoadingKey = u"Načítání dat klíče - %s...";
const Char* const rsLoadingKeyCount = u"Načítání dat klíče - %s - %d";
const Char* const rsSortingKey = u"Třídím klíč - %s";
const Char* const rsPackageCaption = u"Balíček - %s";
constexpr Integer WaitWinStep = 100000;
}  // namespace

// --- entries ---

void TPmPackageItem::SetKeyCount(Integer AValue) {
  // A negative count is treated as zero. Growing keeps the keys already stored and appends empty
  // ones, while shrinking cuts from the end.
  fKeys.resize(static_cast<size_t>(std::max<Integer>(AValue, 0)));
  // An entry with zero keys counts as not initialized, so GetKey gives an empty string for it
  // instead of a range error.
  fKeysInitialized = AValue > 0;
}

// Until keys are set, every index yields an empty string, even one out of range. Once they are
// set, an index outside 0 to KeyCount() - 1 raises error 3307.
String TPmPackageItem::GetKey(Integer AIndex) const {
  if (!fKeysInitialized) return String();
  if (AIndex < 0 || AIndex >= KeyCount()) {
    // This exception is not thrown itself; it supplies the message text and the source for the
    // converted error.
    EListError e(Format(u"List index out of bounds (%d)", {AIndex}));
    throw PmError::ConvertToFmt(e, 3307, rsCannotReadKey, esFatal, {AIndex, e.Message()});
  }
  return fKeys[static_cast<size_t>(AIndex)];
}

void TPmPackageItem::SetKey(Integer AIndex, const String& AValue) {
  // Unlike GetKey, writing does not tolerate an entry without keys: SetKeyCount must come first,
  // because with a count of 0 every index is out of range.
  if (AIndex < 0 || AIndex >= KeyCount()) throw PmError(3400, u"IndexOutOfBounds", esFatal);
  fKeys[static_cast<size_t>(AIndex)] = AValue;
}

void TPmPackageItem::GetKeys(TStrings* AList) const {
  AList->Clear();
  for (const String& k : fKeys) AList->Add(k);
}

// The copy carries the ID and the keys but no moniker, so a cloned entry opens its own when asked.
// The caller owns the result.
TPmPackageItem* TPmPackageItem::Clone() const {
  auto* r = New<TPmPackageItem>(fOID);
  r->fKeys = fKeys;
  r->fKeysInitialized = fKeysInitialized;
  return r;
}

// --- indexes ---

const String& TPmPackageIndex::IndexName() {
  // The name is worked out on first use and then kept. Without a package Description or a key
  // display name it falls back to the primary key caption.
  if (!fIndexNameSet) {
    fIndexName = !fPackage->Description.empty() && !fKeyDisplayName.empty() ? fKeyDisplayName
                                                                             : String(rsPackagePrimaryKey);
    fIndexNameSet = true;
  }
  return fIndexName;
}

void TPmPackageIndex::Clear() {
  TPmIndex::Clear();
  // An emptied index must also count as inactive; otherwise SetActive would return at once and the
  // index would stay empty.
  fActive = false;
}

// Wraps a failure, such as a refused value, in error 3306 with the key's display name, so that the
// user sees which key caused it.
void TPmPackageIndex::AddKey(const String& AKey, NativeInt ADataRef) {
  try {
    TPmIndex::AddKey(AKey, ADataRef);
  } catch (const Exception& e) {
    throw PmError::ConvertToFmt(e, 3306, rsCannotAddKey, esSerious, {fKeyDisplayName, e.Message()});
  }
}

void TPmPackageIndex::DoEndBuild() {
  TPmMonikerPackage* p = fPackage;
  if (p->OnProfilerEnterProc) p->OnProfilerEnterProc(u"Index_DoEndBuild");
  p->WaitWinStart(Format(rsSortingKey, {IndexName()}));
  // Closes the wait window and the profiler section even when the sort below throws, so that both
  // stay paired with their start.
  TScopeExit done([p] {
    p->WaitWinStop();
    if (p->OnProfilerExitProc) p->OnProfilerExitProc(u"Index_DoEndBuild");
  });
  TPmIndex::DoEndBuild();
}

// Switching on loads every live entry of the package and sorts the result; switching off only
// lowers the flag, and the old content goes at the next activation. Calling it on an active index
// costs nothing, which lets GetIndex call it each time.
void TPmPackageIndex::SetActive(bool AValue) {
  if (AValue == fActive) return;
  if (!AValue) {
    fActive = false;
    return;
  }
  TPmMonikerPackage* p = fPackage;
  const String& name = IndexName();
  p->WaitWinStart(Format(rsLoadingKey, {name}));
  // The scope guards run in reverse order of declaration. On a failure during loading the build is
  // closed first, then the index is cleared, and the wait window is stopped last.
  TScopeExit stop([p] { p->WaitWinStop(); });
  // A failure leaves the index unbuilt, so that the next activation builds it afresh.
  TScopeExit cleared([this] { Clear(); });
  bool building = false;
  TScopeExit closed([this, &building] {
    if (building) EndBuild();
  });
  Clear();
  const Integer count = p->Count();
  // Leaves a tenth in reserve for later additions: 1000 slots give a capacity of 1100. Count()
  // includes empty slots, so the estimate is never below the number of live entries.
  SetCapacity(count + static_cast<Integer>(count * 0.1));
  BeginBuild();
  building = true;
  Integer n = 0;
  for (Integer c = p->GetFirstCookie(); c >= 0; c = p->GetNextCookie(c)) {
    // The text changes once per WaitWinStep entries, at 100000, 200000 and so on, so that updating
    // the window does not slow the loading.
    if (++n % WaitWinStep == 0) p->WaitWinChangeText(Format(rsLoadingKeyCount, {name, n}));
    TPmPackageItem* item = p->fDataList[static_cast<size_t>(c)];
    // Key index 0 stands for the ID and index n for the entry's key n - 1, so fKeyIndex 2 reads
    // GetKey(1). The cookie is stored with the key as its data reference.
    AddKey(fKeyIndex == 0 ? item->OID() : item->GetKey(fKeyIndex - 1), c);
  }
  p->WaitWinChangeText(Format(rsLoadingKeyCount, {name, n}));
  // Lowered before the call, so that the guard does not call EndBuild a second time if EndBuild
  // itself throws.
  building = false;
  EndBuild();
  fActive = true;
  closed.Dismiss();
  cleared.Dismiss();
}

// --- package ---

TPmMonikerPackage::TPmMonikerPackage()
    : fKeysDefinition(CfxKeysDefinitionFactory::New()), fWaitWin(CFxWaitWinObjectFactory::New(nullptr)) {}

TPmMonikerPackage::~TPmMonikerPackage() {
  for (TPmPackageItem* item : fDataList) FreeObj(item);
}

bool TPmMonikerPackage::IsValidCookie(Integer ACookie) const {
  return ACookie >= 0 && ACookie < Count() && fDataList[static_cast<size_t>(ACookie)] != nullptr;
}

// The checked way to an entry: a negative cookie, one past the end and one whose slot was emptied
// all raise error 3301.
TPmPackageItem* TPmMonikerPackage::Item(Integer ACookie) {
  if (!IsValidCookie(ACookie)) throw PmError(3301, rsInvalidCookie, esFatal);
  return fDataList[static_cast<size_t>(ACookie)];
}

Integer TPmMonikerPackage::GetFirstCookie() const { return GetNextCookie(-1); }

// Skips emptied slots and returns -1 at the end. With slots 0 and 2 filled and 1 empty, the walk
// from GetFirstCookie gives 0, 2, -1.
Integer TPmMonikerPackage::GetNextCookie(Integer ACookie) const {
  for (Integer c = std::max(ACookie + 1, 0); c < Count(); ++c)
    if (fDataList[static_cast<size_t>(c)]) return c;
  return -1;
}

Integer TPmMonikerPackage::Append(const String& AOID) {
  fDataList.push_back(New<TPmPackageItem>(AOID));
  ++fUsed;
  return Count() - 1;
}

Integer TPmMonikerPackage::Add(const String& AOID) {
  const Integer cookie = Append(AOID);
  if (!fIndexed) return cookie;
  // If the ID index refuses the ID, for instance as a duplicate, the entry is dropped with Forget
  // and not with Delete, since the index holds nothing for this cookie yet. The slot stays behind
  // empty.
  TScopeExit forget([this, cookie] { Forget(cookie); });
  GetIndex(0)->AddKey(AOID, cookie);
  forget.Dismiss();
  return cookie;
}

// Lets OnFilterItem reject an entry that is already stored, and returns -1 for a rejected one. The
// overloads that take keys call it last, so the handler can read them, and Delete then has to take
// the entry out of the indexes again.
Integer TPmMonikerPackage::Filtered(Integer ACookie) {
  if (!OnFilterItem) return ACookie;
  bool accept = true;
  OnFilterItem(fDataList[static_cast<size_t>(ACookie)], accept);
  if (accept) return ACookie;
  Delete(ACookie);
  return -1;
}

// Takes one value as the ID and the rest, in their order, as keys. For the values A, 17, B with
// AIdIndex 1, the ID is 17, key 0 is A and key 1 is B. A single value is the ID whatever AIdIndex
// says, and an empty list raises error 3400.
Integer TPmMonikerPackage::Add(const std::vector<String>& AValues, Integer AIdIndex) {
  if (AValues.size() == 1) return Filtered(Add(AValues[0]));
  if (AIdIndex < 0 || static_cast<size_t>(AIdIndex) >= AValues.size())
    throw PmError(3400, u"IndexOutOfBounds", esFatal);
  const Integer cookie = Add(AValues[static_cast<size_t>(AIdIndex)]);
  TScopeExit undo([this, cookie] { Delete(cookie); });
  // The keys are stored before they go to the indexes, so that undoing a failed addition
  // takes out of the indexes whatever reached them.
  TPmPackageItem* item = fDataList[static_cast<size_t>(cookie)];
  item->SetKeyCount(static_cast<Integer>(AValues.size()) - 1);
  Integer k = 0;
  for (size_t i = 0; i < AValues.size(); ++i)
    if (static_cast<Integer>(i) != AIdIndex) item->SetKey(k++, AValues[i]);
  if (fIndexed)
    for (k = 0; k < item->KeyCount(); ++k)
      if (TPmPackageIndex* index = ActiveKeyIndex(k)) index->AddKey(item->GetKey(k), cookie);
  // Dismissed before filtering, because Filtered may delete the entry itself and a second Delete
  // on the empty slot would throw.
  undo.Dismiss();
  return Filtered(cookie);
}

// Adds an object that is already open: its moniker is stored with the entry, and the keys are read
// from its business object instead of being passed in.
Integer TPmMonikerPackage::Add(const IPtr<IPmBusinessMoniker>& AMoniker) {
  const Integer cookie = Add(AMoniker->GetOID());
  TScopeExit undo([this, cookie] { Delete(cookie); });
  fDataList[static_cast<size_t>(cookie)]->SetMoniker(AMoniker);
  // Each entry that holds a moniker must be listed in fOpened, or ReleaseUnusedMonikers would
  // never find it.
  fOpened.push_back(cookie);
  PopulateKeys(cookie, true);
  undo.Dismiss();
  return Filtered(cookie);
}

// Every field of the buffer is turned into text, and all but the ID field become keys in field
// order. The fields must therefore come in the order of the key definitions, as GetKeyByName looks
// keys up by that position.
Integer TPmMonikerPackage::Add(TPmCustomRowBuffer* ABuffer, Integer AIdIndex) {
  std::vector<String> values;
  const Integer count = ABuffer->Structure()->FieldCount();
  values.reserve(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) values.push_back(ABuffer->GetDataAsString(i));
  return Add(values, AIdIndex);
}

Integer TPmMonikerPackage::Add(const IPtr<IEntityValues>& AValues) {
  return Add(AValues->GetBuffer()->Get(), AValues->GetObjIdIndex());
}

Integer TPmMonikerPackage::Add(TPmParameters* AParams, Integer AIdIndex) {
  std::vector<String> values;
  values.reserve(static_cast<size_t>(AParams->Count()));
  for (Integer i = 0; i < AParams->Count(); ++i) values.push_back(AParams->GetParam(i)->GetAsString());
  return Add(values, AIdIndex);
}

// Returns null for a key without an index or with an inactive one. Changes need not reach an
// inactive index, because activation reloads it from the entries. Callers test fIndexed first,
// since GetIndexByKeyIndex throws on an unindexed package.
TPmPackageIndex* TPmMonikerPackage::ActiveKeyIndex(Integer AKeyIndex) {
  const Integer pos = GetIndexByKeyIndex(AKeyIndex);
  if (pos < 0) return nullptr;
  TPmPackageIndex* index = fIndexes[static_cast<size_t>(pos)].Index.get();
  return index->Active() ? index : nullptr;
}

// Takes the entry out without touching the indexes.
void TPmMonikerPackage::Forget(Integer ACookie) {
  // The slot is emptied but not erased; erasing would shift all later cookies, which indexes and
  // rows still hold.
  TPmPackageItem*& slot = fDataList[static_cast<size_t>(ACookie)];
  FreeObj(slot);
  slot = nullptr;
  --fUsed;
  fOpened.erase(std::remove(fOpened.begin(), fOpened.end(), ACookie), fOpened.end());
}

// Index entries are found by key and cookie, so they are removed while the entry still has its ID
// and keys, and only then is the entry freed.
void TPmMonikerPackage::Delete(Integer ACookie) {
  TPmPackageItem* item = Item(ACookie);
  if (fIndexed) {
    if (GetIndex(0)->DeleteKey(item->OID(), ACookie) && item->KeysInitialized()) {
      for (size_t j = 1; j < fIndexes.size(); ++j) {
        TPmPackageIndex* index = fIndexes[j].Index.get();
        const Integer k = index->KeyIndex() - 1;
        // Inactive indexes are skipped, and so are those for keys beyond the ones this entry has.
        if (index->Active() && k < item->KeyCount()) index->DeleteKey(item->GetKey(k), ACookie);
      }
    }
  }
  Forget(ACookie);
}

// Frees all entries and restarts cookies at 0, so rows holding old cookies must be refilled. The
// index objects of an indexed package are emptied and kept for reuse, but RebuildIndexes has to be
// called before they can be used again.
void TPmMonikerPackage::Clear() {
  for (TPmPackageItem*& item : fDataList) FreeObj(item);
  fDataList.clear();
  fUsed = 0;
  fOpened.clear();
  if (fIndexed) {
    for (auto& slot : fIndexes)
      if (slot.Index->Active()) slot.Index->Clear();
  } else {
    fIndexes.clear();
  }
  fIndexed = false;
}

String TPmMonikerPackage::GetOID(Integer ACookie) { return Item(ACookie)->OID(); }

// Moves the entry to a new ID. The index is changed first, while the old ID is still there to find
// it by; if that throws, the entry keeps its old ID.
void TPmMonikerPackage::SetOID(Integer ACookie, const String& AValue) {
  TPmPackageItem* item = Item(ACookie);
  if (item->OID() == AValue) return;
  if (fIndexed) GetIndex(0)->ChangeKey(item->OID(), ACookie, AValue);
  item->SetOID(AValue);
  // The moniker belongs to the former ID, so it is dropped, and GetMoniker fetches another when
  // next asked.
  item->SetMoniker(nullptr);
  fOpened.erase(std::remove(fOpened.begin(), fOpened.end(), ACookie), fOpened.end());
}

String TPmMonikerPackage::GetKey(Integer ACookie, Integer AKeyIndex) { return Item(ACookie)->GetKey(AKeyIndex); }

void TPmMonikerPackage::SetKey(Integer ACookie, Integer AKeyIndex, const String& AValue) {
  TPmPackageItem* item = Item(ACookie);
  if (AKeyIndex < 0 || AKeyIndex >= item->KeyCount()) throw PmError(3400, u"IndexOutOfBounds", esFatal);
  // The old value is copied because ChangeKey needs it to locate the index entry. An unchanged
  // value leaves the index alone.
  const String old = item->GetKey(AKeyIndex);
  if (old == AValue) return;
  if (fIndexed)
    if (TPmPackageIndex* index = ActiveKeyIndex(AKeyIndex)) index->ChangeKey(old, ACookie, AValue);
  item->SetKey(AKeyIndex, AValue);
}

String TPmMonikerPackage::ClassDescription() {
  try {
    TOwned<TPmClassDescriptor> d(New<TPmClassDescriptor>(GetGlobalApplicationContext()));
    if (d->Open(BusinessObjectCLSID, toReadOnly)) return d->Description();
  } catch (const Exception&) {
    // The message names the key in any case.
  }
  return String();
}

// The key's position in the key definitions is also its position in the entry. An unknown name
// raises error 3305 with the class description.
String TPmMonikerPackage::GetKeyByName(const String& AKeyName, Integer ACookie) {
  TPmPackageItem* item = Item(ACookie);
  const Integer k = fKeysDefinition->GetKeyDescriptions()->IndexOfName(AKeyName);
  if (k < 0) throw PmError::CreateFmt(3305, rsNoSuchKey, esFatal, {AKeyName, ClassDescription()});
  return item->GetKey(k);
}

// Same lookup for filtering, with AFilter named in the message. A PmError keeps its code and
// severity, while any other exception becomes EPackageGetKeyByName.
String TPmMonikerPackage::GetKeyByName(const String& AFilter, const String& AKeyName, Integer ACookie) {
  try {
    return GetKeyByName(AKeyName, ACookie);
  } catch (const PmError& e) {
    throw PmError::CreateFmt(e.ErrorCode(), rsCannotFilter, e.Severity(), {AFilter, e.Message()});
  } catch (...) {
    std::unique_ptr<Exception> e(AcquireCurrentException());
    throw EPackageGetKeyByName(Format(rsCannotFilter, {AFilter, e ? e->Message() : String()}));
  }
}

Integer TPmMonikerPackage::GetKeyIndexByExpression(const String& AIndexExpression) {
  TPmKeyDescriptions* keys = fKeysDefinition->GetKeyDescriptions();
  // The comparison ignores case, and the first key with a matching expression wins.
  for (Integer k = 0; k < keys->Count(); ++k)
    if (AnsiSameText(keys->GetItem(k).GetExpression(), AIndexExpression)) return k;
  return -1;
}

String TPmMonikerPackage::GetKeyByExpression(const String& AKeyExpression, Integer ACookie) {
  TPmPackageItem* item = Item(ACookie);
  const Integer k = GetKeyIndexByExpression(AKeyExpression);
  if (k < 0)
    throw PmError::CreateFmt(3305, rsNoSuchKey, esFatal, {u"Expression=" + AKeyExpression, ClassDescription()});
  return item->GetKey(k);
}

// Reads the entry's keys afresh from its business object and brings the active indexes in line.
// ANew says that the key indexes do not hold this cookie yet, so values are added; otherwise only
// changed ones are replaced.
void TPmMonikerPackage::PopulateKeys(Integer ACookie, bool ANew) {
  TPmPackageItem* item = Item(ACookie);
  if (fKeysDefinition->GetKeyDescriptions()->Count() == 0) {
    item->SetKeyCount(0);
    return;
  }
  TOwned<TStringList> list(New<TStringList>());
  // The list starts with the present keys, and the business object then fills it according to the
  // key definitions.
  item->GetKeys(list.get());
  GetMoniker(ACookie)->GetBusinessObject()->PopulateKeys(list.get(), fKeysDefinition);
  if (fIndexed) {
    for (Integer k = 0; k < list->Count(); ++k) {
      TPmPackageIndex* index = ActiveKeyIndex(k);
      if (!index) continue;
      if (ANew)
        index->AddKey(list->Strings(k), ACookie);
      else if (k < item->KeyCount() && item->GetKey(k) != list->Strings(k))
        index->ChangeKey(item->GetKey(k), ACookie, list->Strings(k));
    }
  }
  // The entry is written after the indexes, because the loop above compares with the old keys and
  // passes them to ChangeKey.
  item->SetKeyCount(list->Count());
  for (Integer k = 0; k < list->Count(); ++k) item->SetKey(k, list->Strings(k));
}

// --- monikers ---

IPtr<IPmBusinessMoniker> TPmMonikerPackage::GetMoniker(Integer ACookie) {
  TPmPackageItem* item = Item(ACookie);
  if (!item->Moniker()) {
    IPtr<IPmBusinessMoniker> moniker;
    if (OnGetBusinessObject) {
      IPtr<IPmBusinessObject> object;
      OnGetBusinessObject(item->OID(), object);
      if (object) moniker = object->CreateMoniker();
    }
    if (!moniker) {
      // The object space names the object by class and ID and connects the moniker to itself.
      moniker = ObjectSpace->GetBusinessMoniker(BusinessObjectCLSID, item->OID(), false);
      if (!moniker->GetConnected()) moniker->ConnectToObjectSpace(IPtr<IInterface>(ObjectSpace.get()));
    }
    item->SetMoniker(moniker);
    fOpened.push_back(ACookie);
  }
  // This second reference is taken before trimming, so ReleaseUnusedMonikers sees the moniker as
  // in use and cannot drop the one being returned.
  IPtr<IPmBusinessMoniker> result = item->Moniker();
  // Trimming starts above MaxMonikers and goes down to MinMonikers. With limits of 100 and 50,
  // going past 100 releases down to 50 where possible, which spares a scan on every further
  // opening.
  if (OpenedCount() > MaxMonikers) ReleaseUnusedMonikers();
  return result;
}

// Also hands the moniker the key definitions and this entry's stored keys, so both travel with it.
IPtr<IPmBusinessMoniker> TPmMonikerPackage::GetMonikerWithKeys(Integer ACookie) {
  IPtr<IPmBusinessMoniker> moniker = GetMoniker(ACookie);
  IPtr<IPmBusinessMonikerKeys> keys = AsIntf<IPmBusinessMonikerKeys>(moniker);
  keys->SetKeysDefinition(fKeysDefinition);
  TOwned<TStringList> values(New<TStringList>());
  Item(ACookie)->GetKeys(values.get());
  keys->SetKeys(values.get());
  return moniker;
}

// Walks fOpened from the longest open and releases monikers until MinMonikers remain. Those in use
// elsewhere or with unsaved changes stay, so more than MinMonikers may be left.
void TPmMonikerPackage::ReleaseUnusedMonikers() {
  constexpr TPmBusinessObjectStates unsaved = ObjectStateBit(osNew) | ObjectStateBit(osUpdated);
  size_t i = 0;
  while (static_cast<Integer>(fOpened.size()) > MinMonikers && i < fOpened.size()) {
    TPmPackageItem* item = fDataList[static_cast<size_t>(fOpened[i])];
    IPmBusinessMoniker* moniker = item->Moniker().get();
    // The entry holds one reference; any other is a user's.
    bool keep = false;
    if (moniker) {
      moniker->_AddRef();
      // The count is read by adding and releasing a reference: _Release returns what remains, so 1
      // means only the entry holds the moniker.
      keep = moniker->_Release() > 1;
      // A new or updated object is kept even without other users, because releasing it would lose
      // the unsaved changes.
      if (!keep && moniker->GetBinded()) keep = (moniker->GetState() & unsaved) != 0;
    }
    if (keep) {
      ++i;
      continue;
    }
    item->SetMoniker(nullptr);
    // The next element moves into position i, so i advances only past monikers that are kept.
    fOpened.erase(fOpened.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// --- indexes ---

void TPmMonikerPackage::CheckIndexed() {
  if (!fIndexed) throw PmError(3303, rsNotIndexed, esFatal);
}

// Position 0 is the ID index and position j the index of key j - 1. An inactive index is built
// here, so the first call for a key may take long on a large package.
TPmPackageIndex* TPmMonikerPackage::GetIndex(Integer AIndex) {
  CheckIndexed();
  if (AIndex < 0 || AIndex >= IndexCount()) throw PmError::CreateFmt(3304, rsInvalidIndex, esFatal, {AIndex});
  TPmPackageIndex* index = fIndexes[static_cast<size_t>(AIndex)].Index.get();
  index->SetActive(true);
  return index;
}

TPmPackageIndex* TPmMonikerPackage::IndexByName(const String& AIndexName) {
  CheckIndexed();
  for (size_t j = 0; j < fIndexes.size(); ++j)
    if (AnsiSameText(fIndexes[j].Name, AIndexName)) return GetIndex(static_cast<Integer>(j));
  PM_ASSERT(false, u"Package index not found (uDataPkg)");
  return nullptr;
}

// Returns a position in fIndexes, or -1, without activating the index. The search starts at 1
// because position 0 holds the ID index.
Integer TPmMonikerPackage::GetIndexByKeyIndex(Integer AKeyIndex) {
  CheckIndexed();
  for (size_t j = 1; j < fIndexes.size(); ++j)
    if (fIndexes[j].Index->KeyIndex() == AKeyIndex + 1) return static_cast<Integer>(j);
  return -1;
}

// An unknown expression gives -1, but a known one on an unindexed package raises error 3303.
Integer TPmMonikerPackage::GetIndexByExpression(const String& AIndexExpression) {
  const Integer k = GetKeyIndexByExpression(AIndexExpression);
  return k < 0 ? -1 : GetIndexByKeyIndex(k);
}

// Fits the index list to the current key definitions: two keys give three indexes, the ID index
// and one for each key. Existing index objects are reused with new settings, and only the ID index
// is filled here.
void TPmMonikerPackage::RebuildIndexes() {
  // All indexes are emptied before their data type and duplicate rule change, so no content sorted
  // under the old settings survives.
  for (auto& slot : fIndexes) slot.Index->Clear();
  if (fIndexes.empty()) {
    TOwned<TPmPackageIndex> id(New<TPmPackageIndex>(this, true));
    id->SetAllowDuplicates(false);
    id->SetKeyDataType(ktASCIIString);
    fIndexes.push_back({String(), std::move(id)});
  }
  TPmKeyDescriptions* keys = fKeysDefinition->GetKeyDescriptions();
  for (Integer k = 0; k < keys->Count(); ++k) {
    const TPmBusinessKeyDescRecord key = keys->GetItem(k);
    const size_t j = static_cast<size_t>(k) + 1;
    if (j < fIndexes.size()) {
      fIndexes[j].Name = key.GetName();
    } else {
      fIndexes.push_back({key.GetName(), TOwned<TPmPackageIndex>(New<TPmPackageIndex>(this, false))});
    }
    TPmPackageIndex* index = fIndexes[j].Index.get();
    index->SetKeyIndex(k + 1);
    index->SetKeyDisplayName(key.GetDisplayName());
    index->SetAllowDuplicates(!key.Has(kfUnique));
    index->SetKeyDataType(key.DataType);
  }
  // Drops indexes left over from a longer key definition.
  fIndexes.resize(static_cast<size_t>(keys->Count()) + 1);
  // Must be set before GetIndex, whose CheckIndexed would throw otherwise.
  fIndexed = true;
  GetIndex(0);
}

// Collects the keys to load: the caller's, those marked default or internal, and any that
// ACustomKeys adds. ADefaultKey goes both ways: if it is not among the resulting keys, it receives
// the name of the first key that is not internal, and if there is none it stays as it was.
void TPmMonikerPackage::SetDefaultKeysDefinition(const TGUID& ABusinessObjectCLSID, TStrings* ADefaultKeys,
                                                 String& ADefaultKey,
                                                 const IPtr<IPmMonikerPackageCustomKeys>& ACustomKeys) {
  IPtr<IPmKeysStructure> structure =
      AsIntf<IPmBusinessObjectKeys>(ObjectSpace->GetDummyObject(ABusinessObjectCLSID))->GetKeysStructure(nullptr);
  TOwned<TStringList> list(New<TStringList>());
  // Works on a copy, so the caller's list is left unchanged.
  if (ADefaultKeys) list->Assign(ADefaultKeys);
  auto listed = [&](const String& AName) {
    for (Integer i = 0; i < list->Count(); ++i)
      if (AnsiSameText(list->Strings(i), AName)) return true;
    return false;
  };
  for (Integer i = 0; i < structure->GetCount(); ++i) {
    PPmBusinessKeyDescRecord desc = structure->GetDesc(i);
    if ((desc->Has(kfDefault) || desc->Has(kfInternal)) && !listed(desc->GetName())) list->Add(desc->GetName());
  }
  if (ACustomKeys) ACustomKeys->Add(list.get());
  PPmBusinessKeyDescRecord found = nullptr;
  // Removes names the class does not know, walking backwards so that a deletion does not shift the
  // items still to be checked.
  for (Integer i = list->Count() - 1; i >= 0; --i)
    if (!structure->FindDesc(list->Strings(i), found)) list->Delete(i);
  if (!ADefaultKey.empty() && !listed(ADefaultKey) && structure->FindDesc(ADefaultKey, found)) list->Add(ADefaultKey);
  CfxKeysDefinitionFunc::SetKeys(fKeysDefinition, ABusinessObjectCLSID, list.get(), ObjectSpace);
  TPmKeyDescriptions* keys = fKeysDefinition->GetKeyDescriptions();
  if (keys->IndexOfName(ADefaultKey) >= 0) return;
  for (Integer k = 0; k < keys->Count(); ++k) {
    if (keys->GetItem(k).Has(kfInternal)) continue;
    ADefaultKey = keys->GetItem(k).GetName();
    return;
  }
}

// Makes an empty package with the same class, object space, limits and key definition object.
// Entries, handlers, Description and wait window are not taken over. The caller owns the result.
TPmMonikerPackage* TPmMonikerPackage::CloneStructure() {
  auto* r = New<TPmMonikerPackage>();
  r->ObjectSpace = ObjectSpace;
  r->BusinessObjectCLSID = BusinessObjectCLSID;
  r->MaxMonikers = MaxMonikers;
  r->MinMonikers = MinMonikers;
  r->fKeysDefinition = fKeysDefinition;
  return r;
}

// Copies live entries only, so cookies may differ from the source: with slot 1 of three empty, the
// entry at cookie 2 gets cookie 1 in the copy. The indexes are therefore rebuilt, not copied.
TPmMonikerPackage* TPmMonikerPackage::Clone() {
  TOwned<TPmMonikerPackage> r(CloneStructure());
  for (Integer c = GetFirstCookie(); c >= 0; c = GetNextCookie(c)) {
    r->fDataList.push_back(fDataList[static_cast<size_t>(c)]->Clone());
    ++r->fUsed;
  }
  if (fIndexed) r->RebuildIndexes();
  return r.release();
}

// --- wait window ---

void TPmMonikerPackage::WaitWinStart(const String& AText) {
  fWaitWin->Start(Format(rsPackageCaption, {Description}), AText, 0, 0);
}

void TPmMonikerPackage::WaitWinChangeText(const String& AText) { fWaitWin->SetText(AText); }

void TPmMonikerPackage::WaitWinStop() { fWaitWin->Stop(100); }

// A window is ignored when the application context reports that it is not interactive. The check
// needs ObjectSpace, so that has to be assigned first.
void TPmMonikerPackage::SetWaitWin(const IPtr<IPmWaitWinObject>& AValue) {
  if (ObjectSpace) {
    IPtr<IPmApplicationContext> ctx = ObjectSpace->GetAppContext();
    IPtr<IPmInteractiveACe> interactive = ctx ? GetExtension<IPmInteractiveACe>(ctx.get()) : nullptr;
    if (interactive && !interactive->GetIsInteractive()) return;
  }
  fWaitWin = AValue;
}

// Replaces the collection's rows with one for each live entry, in cookie order. Link notifications
// are held back meanwhile and resumed even on failure.
void TPmMonikerPackage::FillCollection(TPmCustPackageDataCollection* ACollection) {
  ACollection->BeginStopNotifyLinks();
  TScopeExit endStop([ACollection] { ACollection->EndStopNotifyLinks(); });
  ACollection->Clear();
  for (Integer c = GetFirstCookie(); c >= 0; c = GetNextCookie(c)) ACollection->AddCookie(c);
}

// --- package rows ---

TPmMonikerPackage* TPmMonikerPackageData::Package() const {
  IPmCustomDataCollection* c = GetCollection();
  if (!c) return nullptr;
  TObject* p = c->GetDataPointer();
  if (!p) return nullptr;
  if (!p->InheritsFrom(TPmMonikerPackage::StaticClass())) throw EInvalidCast(u"Invalid class typecast");
  return static_cast<TPmMonikerPackage*>(p);
}

void TPmMonikerPackageData::SetCookie(Integer AValue) {
  if (AValue == fCookie) return;
  fCookie = AValue;
  // The row's key is read through the cookie, so a new cookie means a new key for the collection.
  NotifyCollection(deChangeKey);
}

String TPmMonikerPackageData::GetKey() {
  TPmMonikerPackage* p = Package();
  if (!p) return String();
  const Integer order = GetCollection()->GetOrder();
  // The collection's order follows the index positions: 0 or less gives the ID, and order 2 gives
  // key 1.
  return order <= 0 ? p->GetOID(fCookie) : p->GetKey(fCookie, order - 1);
}

// Any failure, such as an unknown group key name, gives an empty group instead of an exception.
String TPmMonikerPackageData::GetGroupKey() {
  try {
    TPmMonikerPackage* p = Package();
    if (!p || !GetCollection()->GetGrouped()) return String();
    return p->GetKeyByName(GetCollection()->GetGroupKeyName(), fCookie);
  } catch (...) {
    return String();
  }
}

void TPmMonikerPackageData::Save() {
  TPmMonikerData::Save();
  // A new object has its ID only now.
  if (TPmMonikerPackage* p = Package()) {
    const String oid = GetMoniker()->GetOID();
    if (oid == p->GetOID(fCookie)) return;
    // The package must learn the new ID so that its ID index and later moniker lookups find the
    // saved object.
    p->SetOID(fCookie, oid);
    IDChanged();
  }
}

String TPmMonikerPackageData::GetAdditionalKey(Integer AIndex) {
  TPmMonikerPackage* p = Package();
  return p ? p->GetKey(fCookie, AIndex) : String();
}

String TPmMonikerPackageData::GetAdditionalKeyByName(const String& AName) {
  TPmMonikerPackage* p = Package();
  return p ? p->GetKeyByName(AName, fCookie) : String();
}

String TPmMonikerPackageData::GetAdditionalKeyByExpression(const String& AExpression) {
  TPmMonikerPackage* p = Package();
  return p ? p->GetKeyByExpression(AExpression, fCookie) : String();
}

IPtr<IPmBusinessMoniker> TPmMonikerPackageData::GetMoniker() {
  TPmMonikerPackage* p = Package();
  if (!p) throw EInvalidOperation(u"The package row is in no collection");
  IPtr<IPmBusinessMoniker> m = p->GetMoniker(fCookie);
  if (!fAlreadyCalledConnectToExternalLoadCache) ConnectToExternalLoadCache(m);
  return m;
}

void TPmMonikerPackageData::ConnectToExternalLoadCache(const IPtr<IPmBusinessMoniker>& AMoniker) {
  // Set before the checks, so the row makes only one attempt, even if no cache is found.
  fAlreadyCalledConnectToExternalLoadCache = true;
  IPtr<IPmExternalLoadCache> external;
  // A load cache the moniker already has is left in place.
  if (!Supports(AMoniker, external) || external->GetLoadCache()) return;
  TDataSet* ds = GetCollection()->GetDataset();
  if (!ds || !ds->InheritsFrom(TPmCommonDataSet::StaticClass())) return;
  auto* common = static_cast<TPmCommonDataSet*>(ds);
  if (common->LoadCache()) external->SetLoadCache(common->GetExternalLoadCache());
}

String TPmMonikerPackageData::GetMonikerOID() {
  TPmMonikerPackage* p = Package();
  return p ? p->GetOID(fCookie) : String();
}

// Only looks at the entry and does not open a moniker, unlike GetMoniker.
bool TPmMonikerPackageData::HasMoniker() {
  TPmMonikerPackage* p = Package();
  return p && p->Item(fCookie)->Moniker();
}

// Takes the sort and group keys before the refresh and compares them afterwards. At most one
// notification goes out, and a changed sort key takes precedence over a changed group key. The row
// must have a package.
void TPmMonikerPackageData::DataChanged() {
  const String key = GetKey(), group = GetGroupKey();
  Package()->PopulateKeys(fCookie, false);
  if (GetKey() != key)
    NotifyCollection(deChangeKey);
  else if (GetGroupKey() != group)
    NotifyCollection(deChangeGroupKey);
}

Integer TPmCustPackageDataCollection::AddCookie(Integer ACookie) {
  TPmDataItem* item = CreateDataItem();
  PM_ASSERT(item && item->InheritsFrom(TPmMonikerPackageData::StaticClass()),
            u"The item factory makes no package rows (uDataPkg)");
  // The cookie is set before the row joins the collection, so its key can be read from the moment
  // it is added.
  static_cast<TPmMonikerPackageData*>(item)->SetCookie(ACookie);
  return AddItem(item);
}

TPmDataItem* TPmCustPackageDataCollection::FindDataItem(Integer ACookie) {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetPackageItem(i)->Cookie() == ACookie) return GetItem(i);
  return nullptr;
}

TPmMonikerPackageData* TPmCustPackageDataCollection::GetPackageItem(Integer AIndex) {
  TPmDataItem* item = GetItem(AIndex);
  if (!item->InheritsFrom(TPmMonikerPackageData::StaticClass())) throw EInvalidCast(u"Invalid class typecast");
  return static_cast<TPmMonikerPackageData*>(item);
}

// A row needs loading only if its moniker has neither a bound object nor entity values. Asking
// opens the moniker, which is avoided while the data set is being destroyed.
bool TPmCustPackageDataCollection::NeedPrefetch(Integer AItem, TPmPrefetchDirection) {
  TDataSet* ds = GetDataset();
  if (ds && (ds->ComponentState() & csDestroying)) return false;
  IPtr<IPmBusinessMoniker> m = GetPackageItem(AItem)->GetMoniker();
  return !m->GetBinded() && !m->GetEntityValues();
}

// Loads the values for a page of rows in one run, with one operation for each row and only the
// data set's fields. The class is taken from the first moniker, so all rows must be of that class.
void TPmCustPackageDataCollection::DoPrefetch(const std::vector<TPmDataItem*>& AItems) {
  PM_ASSERT(!AItems.empty(), u"Prefetch of an empty page (uDataPkg)");
  TDataSet* ds = GetDataset();
  PM_ASSERT(ds, u"Prefetch without a data set (uDataPkg)");
  IPtr<IPmObjectSpaceKeeper> keeper;
  PM_ASSERT(Supports(static_cast<TObject*>(ds), keeper), u"The data set keeps no object space (uDataPkg)");
  IPtr<IPmObjectSpace> space = keeper->GetObjectSpace();
  // Holding the monikers here gives each a second reference, so opening later ones cannot trim
  // earlier ones before they receive their values.
  std::vector<IPtr<IPmBusinessMoniker>> monikers;
  for (TPmDataItem* item : AItems) monikers.push_back(static_cast<TPmMonikerData*>(item)->GetMoniker());
  const TGUID clsid = monikers.front()->GetCLSID();
  std::vector<String> fields;
  for (Integer i = 0; i < ds->FieldCount(); ++i) fields.push_back(ds->Fields()->Fields(i)->FieldName());
  IPtr<BackendDb::TEntityCache> cache = CFxDictionaryFactory<String, IPtr<IEntityValues>>::New();
  std::vector<TOp<IPtr<IEntityValues>>> ops;
  for (TPmDataItem* item : AItems)
    ops.push_back(BackendDb::Op::LoadEntity(space, EntityQuery::Prepare(space, clsid, fields), item->GetID(), cache));
  TVec<IPtr<IEntityValues>> values = Run::Ops<IPtr<IEntityValues>>(space, ops);
  // Values are matched to monikers by position, so the operations must be queued in the same order
  // as the monikers.
  for (size_t i = 0; i < monikers.size(); ++i) monikers[i]->SetEntityValues(values.GetItem(static_cast<Integer>(i)));
}
