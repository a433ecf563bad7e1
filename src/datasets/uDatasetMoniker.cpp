// The moniker object data set: its own list of monikers, filled one by one or from a moniker
// collection of the host, sorted by business keys.
#include "appservices/uSimpleIOC.h"
#include "businessobjects/iBusinessObjectExtensions.h"
#include "businessobjects/uKeysDefinition.h"
#include "datasets/uDatasetObject.h"
#include "datasets/uDatasetPackage.h"
#include "datasets/uDatasetRows.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmMonikerDataCollection)
PM_CLASS_IMPL(TPmObjectDataSet)
PM_CLASS_IMPL(TPmObjectDataSet::TPmSorter)

const Char* const TPmObjectDataSet::SorterTypeName = u"{06BD537B-A35F-42E9-B667-88A8DA824F49}";

// --- The collection ---

TPmMonikerStandaloneData* TPmMonikerDataCollection::GetMonikerItem(Integer AIndex) {
  return static_cast<TPmMonikerStandaloneData*>(GetItem(AIndex));
}

Integer TPmMonikerDataCollection::AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) {
  // The item is owned here until release(), so it is freed if SetMoniker raises.
  TOwned<TPmMonikerStandaloneData> item(static_cast<TPmMonikerStandaloneData*>(CreateDataItem()));
  item->SetMoniker(AMoniker);
  return AddItem(item.release());
}

// --- The data set ---

namespace monikerdataset {
// The IoC registry must exist before the inherited constructor runs, as the data set's
// collection may already want the sorter.
IPtr<IPmSimpleIOC> NewRegistry() { return IPtr<IPmSimpleIOC>(New<TPmSimpleIOC>()); }
}  // namespace monikerdataset
using namespace monikerdataset;

TPmObjectDataSet::TPmObjectDataSet(TComponent* AOwner) : inherited(AOwner) {
  IOC = NewRegistry();
  IOC->RegisterType(SorterTypeName, [this] {
    return IPtr<IInterface>(static_cast<INRLSorter*>(New<TPmObjectDataSet::TPmSorter>(this)));
  });
}

IPtr<INRLSorter> TPmObjectDataSet::Sorter() {
  // Created on first use and then kept, so a different sorter registered under this name later is
  // not picked up.
  if (!fSorter) fSorter = AsIntf<INRLSorter>(IOC->New(SorterTypeName));
  return fSorter;
}

IPtr<IPmCustomDataCollection> TPmObjectDataSet::CreateCollection() {
  return IPtr<IPmCustomDataCollection>(New<TPmMonikerDataCollection>(this)->AsCustom());
}

IPtr<IPmMonikerDataCollection> TPmObjectDataSet::MonikerCollection() {
  return AsIntf<IPmMonikerDataCollection>(Collection());
}

// Allowed only while the data set is closed. The packed text and the keys definition belong to the
// previous class, so both are dropped; GetKeysDefinition builds a new definition on demand.
void TPmObjectDataSet::SetBusinessObjectCLSID(const String& Value) {
  CheckInactive();
  fBusinessObjectCLSID = ZOZGuid::Unpack(Value);
  fPackedBusinessObjectCLSID.clear();
  SetKeysDefinition(nullptr);
}

// The collection holds the definition. The first request creates and stores it there, so later
// callers share the same one.
IPtr<IPmKeysDefinition> TPmObjectDataSet::GetKeysDefinition() {
  if (IPtr<IPmKeysDefinition> keys = Collection()->GetKeysDefinition()) return keys;
  IPtr<IPmKeysDefinition> keys = CreateKeysDefinition();
  SetKeysDefinition(keys);
  return keys;
}

IPtr<IPmBusinessMoniker> TPmObjectDataSet::NewMonikerOf(const IPtr<IPmObjectSpace>& ASpace, const TGUID& AClassID) {
  IPtr<IPmMonikerFactory> factory;
  ASpace->GetAppContext()->GetExtension(IPmMonikerFactory::IID, factory.out());
  return factory->NewMoniker(nullptr, 1, AClassID, false, nullptr);
}

// Builds a row around CurrentObject() and needs an object space. Unlike AddMoniker, it uses a keys
// definition only if the collection already has one and does not create it.
TPmDataItem* TPmObjectDataSet::NewDataItem() {
  CheckObjectSpace();
  IPtr<IPmBusinessMoniker> moniker = NewMonikerOf(ObjectSpace(), GetBusinessObjectCLSID());
  if (IPtr<IPmKeysDefinition> keys = Collection()->GetKeysDefinition())
    AsIntf<IPmBusinessMonikerKeys>(moniker)->SetKeysDefinition(keys);
  AsIntf<IPmMonikerIdentity>(moniker)->BindObject(CurrentObject(), 0);
  return New<TPmMonikerStandaloneData>(moniker);
}

void TPmObjectDataSet::AddItemToCollection(TPmDataItem* AItem, bool AAppend) {
  if (AAppend) Collection()->AddItem(AItem);
  else Collection()->InsertItem(Navigator()->GetCurrent(), AItem);
}

Integer TPmObjectDataSet::AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) {
  PM_ASSERT(AMoniker, u"uDataset: the moniker is not assigned");
  // Set before the moniker goes in, because the collection sorts by these keys. The caller's own
  // moniker is stored, so its previous keys definition is replaced.
  AsIntf<IPmBusinessMonikerKeys>(AMoniker)->SetKeysDefinition(GetKeysDefinition());
  return MonikerCollection()->AddMoniker(AMoniker);
}

// Replaces all rows with one new moniker per accepted source object. For example, of ten source
// monikers with two deleted and one refused by the filter, seven rows remain.
void TPmObjectDataSet::FillFromCollectionMoniker(const IPtr<IPmBusinessMonikerCollection>& ACollMoniker) {
  PM_ASSERT(ACollMoniker, u"uDataset: the moniker collection is not assigned");
  const bool sorted = Collection()->GetSorted();
  // Sorting is off during the fill so that rows are not placed one at a time. The guard restores
  // the earlier setting even if a filter handler raises.
  Collection()->SetSorted(false);
  TScopeExit resort([&] { Collection()->SetSorted(sorted); });
  Collection()->Clear();
  // One definition is made for the class of the source collection and shared by every row, so all
  // rows compare by the same keys.
  IPtr<IPmKeysDefinition> keys = CfxKeysDefinitionFactory::New(
      ACollMoniker->GetCLSID(), static_cast<TStrings*>(nullptr), ACollMoniker->GetObjectSpace());
  SetKeysDefinition(keys);
  IPtr<IPmBusinessMonikerEnumerator> monikers = ACollMoniker->GetEnumerator(nullptr);
  while (monikers->MoveNext()) {
    IPtr<IPmBusinessMoniker> source = monikers->GetCurrent();
    const TPmBusinessObjectStates state = source->GetState();
    // Comes before the filter event, so handlers never see deleted objects or those marked for
    // deletion.
    if (state & (ObjectStateBit(osDeleted) | ObjectStateBit(osMarkForDelete))) continue;
    if (OnFilterRowEvent) {
      // A handler that leaves accept alone keeps the row.
      bool accept = true;
      OnFilterRowEvent(source, accept);
      if (!accept) continue;
    }
    // A fresh moniker is bound to the same business object, so the source moniker keeps its own
    // keys definition and its place in the host's collection.
    IPtr<IPmBusinessMoniker> row = NewMonikerOf(ObjectSpace(), ACollMoniker->GetCLSID());
    AsIntf<IPmBusinessMonikerKeys>(row)->SetKeysDefinition(keys);
    AsIntf<IPmMonikerIdentity>(row)->BindObject(source->GetBusinessObject(), 0);
    // Goes straight to the collection, as the keys are already set and the data set's own
    // AddMoniker would only set them again.
    MonikerCollection()->AddMoniker(row);
  }
}

bool TPmObjectDataSet::SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  TPmDataSetSectionDroppingExitErrors section(this, u"SortData");
  return Sorter()->SortData(ADataCrate);
}

bool TPmObjectDataSet::SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) {
  return Sorter()->SortByField(AFieldName, ASortingType);
}

void RegisterObjectDataSetProperties() {
  using O = TPmObjectDataSet;
  // Getters receive a const pointer, hence the const_cast for an accessor that is not const.
  // Writing the class ID goes through the setter and so fails on an open data set.
  RegisterPublishedProperties(
      TPmObjectDataSet::StaticClass(),
      {PublishedProperty<O>(
           u"BusinessObjectCLSID", [](const O* o) { return const_cast<O*>(o)->BusinessObjectCLSID(); },
           [](O* o, const String& v) { o->SetBusinessObjectCLSID(v); }),
       PublishedProperty<O>(
           u"Mappings", [](const O* o) { return o->Mappings(); }, [](O* o, TStrings* v) { o->SetMappings(v); })});
}

void UnregisterObjectDataSetProperties() { UnregisterPublishedProperties(TPmObjectDataSet::StaticClass()); }

void InitializeuDatasetObject() {
  TPmCustomObjectDataSet::RegisterProperties();
  RegisterObjectDataSetProperties();
  RegisterPackageDataSetProperties();
  TPmNotPositionedRowsObjectDataSet::InitializeRegistry();
}

// Undoes InitializeuDatasetObject in exact reverse order; a registration added there needs its
// counterpart at the mirrored place here.
void FinalizeuDatasetObject() {
  TPmNotPositionedRowsObjectDataSet::FinalizeRegistry();
  UnregisterPackageDataSetProperties();
  UnregisterObjectDataSetProperties();
  TPmCustomObjectDataSet::UnregisterProperties();
}
