// The package and compact data sets and their collection.
#include "datasets/uDatasetPackage.h"

#include "businessobjects/uBusinessStructure.h"
#include "businessobjects/uKeysDefinition.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uZOZStringList.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"

// Presents the entries of a moniker package as data set rows, each row item holding the cookie of
// its entry. The package hangs on the collection's data pointer, and class ID, key definitions and
// object space are read from it, so it must be attached before they are used. Opening hands the
// package's key definitions to the collection and then, with auto fill, lets the package fill the
// rows. The sorter can add a missing business key to the package and switch the collection to it.
// The compact variant owns a package and builds its keys from key names just before opening.
PM_CLASS_IMPL(TPmPackageDataCollection)
PM_CLASS_IMPL(TPmPackageDataSet)
PM_CLASS_IMPL(TPmPackageDataSet::TPmSorter)
PM_CLASS_IMPL(TPmCompactDataSet)

namespace packagedataset {
const Char* const rsPackageNotSet = u"Package doesn't set.";
const Char* const rsKeyNotFound = u"Definice klíče %s nebyla nelezena, klíč nelze přidat do package datasetu.";
}  // namespace packagedataset
using namespace packagedataset;

// --- The collection ---

void TPmPackageDataCollection::ProgressStart(const String& AText) {
  // The collection's Package() gives null when none is attached, so progress is silently dropped
  // here, whereas the data set's Package() raises.
  if (TPmMonikerPackage* package = Package()) package->WaitWinStart(AText);
}

void TPmPackageDataCollection::ProgressChangeText(const String& AText) {
  if (TPmMonikerPackage* package = Package()) package->WaitWinChangeText(AText);
}

void TPmPackageDataCollection::ProgressStop() {
  if (TPmMonikerPackage* package = Package()) package->WaitWinStop();
}

// --- The sorter ---

void TPmPackageDataSet::TPmSorter::DoAfterSort() {
  if (fDataSet->OnAfterSort) fDataSet->OnAfterSort(fDataSet);
}

// Adds a catalogue key to the package when a sort needs one it lacks. A refusal by OnCanAddIndex
// returns false with Index untouched; with no handler assigned, adding is allowed. A name absent
// from the class's catalogue raises instead of returning false.
bool TPmPackageDataSet::TPmSorter::TryAddKey(const String& KeyName, bool Descending, Integer& Index) {
  if (fDataSet->OnCanAddIndex && !fDataSet->OnCanAddIndex()) return false;
  IPtr<IPmKeysStructure> catalogue = GetBusinessObjectKeys()->GetKeysStructure(nullptr);
  Integer at = -1;
  if (!catalogue->IndexOfName(KeyName, at)) throw ENRLDataSetSorterException(Format(rsKeyNotFound, {KeyName}));
  TPmMonikerPackage* package = fDataSet->Package();
  // The indexes are rebuilt after the key is added and before SetOrder, so that the new order has
  // an index behind it.
  Index = package->KeysDefinition()->GetKeyDescriptions()->Add(*catalogue->GetDesc(at));
  package->RebuildIndexes();
  // Orders are one higher than key positions: a key added at index 2 becomes order 3. Order 0 is
  // the one SeekID searches directly by ID.
  fDataSet->PackageCollection()->SetOrder(Index + 1);
  fDataSet->PackageCollection()->SetDescendingOrder(Descending);
  AfterKeyOrderChanged();
  // The sender is the sorter here, while OnAfterSort receives the data set.
  if (fDataSet->OnAddIndex) fDataSet->OnAddIndex(this);
  return true;
}

// --- The package data set ---

TPmPackageDataSet::TPmPackageDataSet(TComponent* AOwner) : inherited(AOwner) {}

void TPmPackageDataSet::AfterConstruction() {
  inherited::AfterConstruction();
  // Created here and not in the constructor because CreateSorter is virtual, and a C++ constructor
  // would not reach a derived override.
  fSorter = CreateSorter();
}

// Filters and sorter go before the inherited teardown; the sorter keeps a plain pointer to this
// data set.
void TPmPackageDataSet::BeforeDestruction() {
  if (fRollFilters) {
    IPtr<IPmDisposable> disposable;
    if (Supports(fRollFilters, disposable)) disposable->Dispose();
    fRollFilters = nullptr;
  }
  fSorter = nullptr;
  inherited::BeforeDestruction();
}

IPtr<IPmCustomDataCollection> TPmPackageDataSet::CreateCollection() {
  auto* collection = New<TPmPackageDataCollection>(this);
  IPtr<IPmCustomDataCollection> result(collection->AsCustom());
  // A plain typed pointer for cookie operations; it adds no reference and is valid only while the
  // inherited collection reference lives.
  fCollection = collection;
  return result;
}

IPtr<INRLSorter> TPmPackageDataSet::CreateSorter() {
  return IPtr<INRLSorter>(static_cast<INRLSorter*>(New<TPmSorter>(this)));
}

TPmMonikerPackage* TPmPackageDataSet::Package() {
  // The cast makes a data pointer of another type fail in the same way as a missing package.
  auto* package = dynamic_cast<TPmMonikerPackage*>(Collection()->GetDataPointer());
  if (!package) RaiseDatabaseError(rsPackageNotSet, this, 0);
  return package;
}

void TPmPackageDataSet::SetPackage(TPmMonikerPackage* AValue) {
  CheckInactive();
  Collection()->SetDataPointer(AValue);
}

void TPmPackageDataSet::SetRollFilters(const IPtr<IPmRollFilters>& AValue) {
  PM_ASSERT(!fRollFilters, u"uDataset: the roll filters are already assigned");
  fRollFilters = AValue;
  // The handler is passed on at this moment only. SetOnGetObjectSpace does not update the filters,
  // so assign the handler first.
  fRollFilters->SetOnGetObjectSpace(OnGetObjectSpace());
}

void TPmPackageDataSet::SetBusinessObjectCLSID(const String& Value) {
  CheckInactive();
  Package()->BusinessObjectCLSID = ZOZGuid::Unpack(Value);
  // Drops the cached packed form, which would otherwise still name the previous class.
  fPackedBusinessObjectCLSID.clear();
}

void TPmPackageDataSet::SetKeysDefinition(const IPtr<IPmKeysDefinition>& Value) {
  CheckInactive();
  // Changes the package's own definition; the collection receives it at the next
  // UpdateKeysDefinitions, which opening calls.
  Package()->KeysDefinition()->Assign(Value);
}

void TPmPackageDataSet::UpdateKeysDefinitions() { Collection()->SetKeysDefinition(Package()->KeysDefinition()); }

IPtr<IPmObjectSpace> TPmPackageDataSet::DoGetObjectSpace() {
  // The package's own space wins over the inherited lookup. The cast is used instead of Package()
  // so that a missing package falls back rather than raises.
  if (auto* package = dynamic_cast<TPmMonikerPackage*>(Collection()->GetDataPointer()); package && package->ObjectSpace)
    return package->ObjectSpace;
  return inherited::DoGetObjectSpace();
}

void TPmPackageDataSet::SetOnGetObjectSpace(const TPmOnGetObjectSpaceEvent& Value) {
  inherited::SetOnGetObjectSpace(Value);
  auto* package = dynamic_cast<TPmMonikerPackage*>(Collection()->GetDataPointer());
  // The handler is called at once and its result stored in the package. Clearing the handler
  // leaves the space already stored there in place.
  if (package && Value) package->ObjectSpace = Value(this);
}

void TPmPackageDataSet::DoOpenCollection() {
  const bool sorted = Collection()->GetSorted();
  // Sorting is switched off while the key definitions are replaced and restored before the
  // inherited open; filling comes last.
  Collection()->SetSorted(false);
  UpdateKeysDefinitions();
  Collection()->SetSorted(sorted);
  inherited::DoOpenCollection();
  if (fAutoFill) Package()->FillCollection(fCollection);
}

void TPmPackageDataSet::DoAfterOpen() {
  inherited::DoAfterOpen();
  fSorter->ActualizeSortingInfo();
}

// The package entry is created before the row joins the collection, and the item carries the
// cookie Add returned. ReleaseItem takes that entry out again.
TPmDataItem* TPmPackageDataSet::NewDataItem() {
  IPtr<IPmBusinessMoniker> moniker = CurrentObject()->CreateMoniker();
  return New<TPmMonikerPackageData>(Package()->Add(moniker));
}

void TPmPackageDataSet::AddItemToCollection(TPmDataItem* AItem, bool AAppend) {
  if (AAppend) Collection()->AddItem(AItem);
  else Collection()->InsertItem(Navigator()->GetCurrent(), AItem);
}

void TPmPackageDataSet::DeleteItem(TPmDataItem* AItem) {
  // The inherited delete runs first, so if it raises, the package entry stays. AItem must still be
  // alive afterwards, as its cookie is read next.
  inherited::DeleteItem(AItem);
  Package()->Delete(static_cast<TPmMonikerPackageData*>(AItem)->Cookie());
}

void TPmPackageDataSet::ReleaseItem(TPmDataItem* AItem) {
  Package()->Delete(static_cast<TPmMonikerPackageData*>(AItem)->Cookie());
}

// Chooses the search by state: order 0 is sought directly, a package without indexes uses the
// inherited search, and otherwise index 0 turns the ID into a cookie. If that gives cookie 7 but
// no row carries 7, the result is false and the position does not move.
bool TPmPackageDataSet::SeekID(const String& AID) {
  if (Collection()->GetSorted() && Collection()->GetOrder() == 0) return Seek(AID, 0);
  TPmMonikerPackage* package = Package();
  if (!package->Indexed()) return inherited::SeekID(AID);
  NativeInt cookie = -1;
  if (!package->GetIndex(0)->SeekKey(AID, cookie)) return false;
  TPmDataItem* item = fCollection->FindDataItem(static_cast<Integer>(cookie));
  if (!item) return false;
  SetDataBookmark(item);
  return true;
}

Integer TPmPackageDataSet::AddCookie(Integer ACookie) { return fCollection->AddCookie(ACookie); }

void TPmPackageDataSet::DeleteCookie(Integer ACookie) {
  // Only the row goes; the package keeps its entry, unlike in DeleteItem. An unknown cookie is
  // ignored.
  if (TPmDataItem* item = fCollection->FindDataItem(ACookie)) Collection()->Remove(item);
}

bool TPmPackageDataSet::CanSortField(const String& AFieldName) {
  // An empty class ID has no business keys to sort by. Reading it still raises when no package is
  // attached.
  if (GetBusinessObjectCLSID() == TGUID{}) return false;
  return fSorter->CanSortField(AFieldName);
}

// --- The compact data set ---

TPmCompactDataSet::TPmCompactDataSet(TComponent* AOwner) : inherited(AOwner) {
  fKeyNames = New<TNRLStringList>();
  fOwnPackage = New<TPmMonikerPackage>();
}

void TPmCompactDataSet::AfterConstruction() {
  inherited::AfterConstruction();
  // Until this runs, Package() raises, and with it the class ID and moniker limit accessors.
  Collection()->SetDataPointer(fOwnPackage);
}

void TPmCompactDataSet::BeforeDestruction() {
  // The inherited teardown comes first because the collection still points to the package. Only
  // the owned package is freed, not one attached later through SetPackage.
  inherited::BeforeDestruction();
  FreeAndNil(fOwnPackage);
  FreeAndNil(fKeyNames);
}

void TPmCompactDataSet::SetKeyNames(TStrings* AValue) {
  CheckInactive();
  fKeyNames->Assign(AValue);
}

void TPmCompactDataSet::DoOpenCollection() {
  CheckObjectSpace();
  // Keys must be set before the inherited open, which passes the package's definition to the
  // collection. They need an object space, hence the check above.
  CfxKeysDefinitionFunc::SetKeys(Package()->KeysDefinition(), GetBusinessObjectCLSID(), fKeyNames, ObjectSpace());
  inherited::DoOpenCollection();
}

IPtr<IPmObjectSpace> TPmCompactDataSet::DoGetObjectSpace() {
  IPtr<IPmObjectSpace> space = inherited::DoGetObjectSpace();
  // The first space found is stored in the owned package, so while that package is attached later
  // calls get it from there without asking the handler.
  if (space && fOwnPackage && !fOwnPackage->ObjectSpace) fOwnPackage->ObjectSpace = space;
  return space;
}

// --- Published properties ---

void RegisterPackageDataSetProperties() {
  using P = TPmPackageDataSet;
  RegisterPublishedProperties(
      TPmPackageDataSet::StaticClass(),
      {PublishedProperty<P>(
           u"Mappings", [](const P* o) { return o->Mappings(); }, [](P* o, TStrings* v) { o->SetMappings(v); }),
       PublishedProperty<P>(
           u"OnCanAddIndex", [](const P* o) { return o->OnCanAddIndex; },
           [](P* o, const TPmCanAddIndexEvent& v) { o->OnCanAddIndex = v; }),
       PublishedProperty<P>(
           u"OnAddIndex", [](const P* o) { return o->OnAddIndex; }, [](P* o, const TNotifyEvent& v) { o->OnAddIndex = v; }),
       PublishedProperty<P>(
           u"OnAfterSort", [](const P* o) { return o->OnAfterSort; },
           [](P* o, const TNotifyEvent& v) { o->OnAfterSort = v; })});
  using C = TPmCompactDataSet;
  // The class ID and key names go through setters that require an inactive data set, so assigning
  // them by name while it is open raises too. The moniker limits and OnGetBusinessObject are
  // written straight to the attached package.
  RegisterPublishedProperties(
      TPmCompactDataSet::StaticClass(),
      {PublishedProperty<C>(
           u"AutoFill", [](const C* o) { return o->AutoFill(); }, [](C* o, bool v) { o->SetAutoFill(v); }),
       PublishedProperty<C>(
           u"BusinessObjectCLSID", [](const C* o) { return const_cast<C*>(o)->BusinessObjectCLSID(); },
           [](C* o, const String& v) { o->SetBusinessObjectCLSID(v); }),
       PublishedProperty<C>(
           u"MaxMonikers", [](const C* o) { return const_cast<C*>(o)->MaxMonikers(); },
           [](C* o, Integer v) { o->SetMaxMonikers(v); }),
       PublishedProperty<C>(
           u"MinMonikers", [](const C* o) { return const_cast<C*>(o)->MinMonikers(); },
           [](C* o, Integer v) { o->SetMinMonikers(v); }),
       PublishedProperty<C>(
           u"KeyNames", [](const C* o) { return o->KeyNames(); }, [](C* o, TStrings* v) { o->SetKeyNames(v); }),
       PublishedProperty<C>(
           u"OnGetBusinessObject",
           [](const C* o) { return TPmGetBusinessObjectEvent(const_cast<C*>(o)->OnGetBusinessObject()); },
           [](C* o, const TPmGetBusinessObjectEvent& v) { o->OnGetBusinessObject() = v; })});
}

void UnregisterPackageDataSetProperties() {
  UnregisterPublishedProperties(TPmCompactDataSet::StaticClass());
  UnregisterPublishedProperties(TPmPackageDataSet::StaticClass());
}
