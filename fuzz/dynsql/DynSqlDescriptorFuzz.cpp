// Loads each descriptor class of the dynamic SQL layer from arbitrary "Data" bytes through an open for
// reading, then writes what was read and loads it again.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "../backend/DescriptorLoad.h"
#include "dynsql/DynSqlUnits.h"
#include "dynsql/uDataProtectionClassDescriptors.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"

namespace {
// One fixed ID serves both as the last part of the storage key the bytes are put under and as the
// ID passed to Open, so the two must stay the same value for the load to reach the bytes.
const TGUID kDynSqlDescriptorId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;

// Returns a value only so that a function-local static can call it in its initialiser, once per
// process.
bool DynSqlDescriptorInitUnits() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), DynSqlUnits()});
  return true;
}

template <class D>
void Load(TFakeStorageContext* ctx, TFakeStorage* storage, const Variant& bytes) {
  // The bytes must be in storage before the open below. The key is the class's own Key, a
  // backslash and the packed ID.
  storage->Put(ROOT, uCoreFunc::IncludeBackslash(D::Key) + ZOZGuid::Pack(kDynSqlDescriptorId), u"Data", bytes);
  LoadDescriptor<D>(ctx, [](D* d) { return d->Open(kDynSqlDescriptorId, toReadOnly); });
}

// A relation below the program point or group kDynSqlDescriptorId, under kDynSqlDescriptorId itself.
template <class D>
void LoadRelation(TFakeStorageContext* ctx, TFakeStorage* storage, const Variant& bytes) {
  // GetRelationsRoot is called on an object, so a temporary descriptor is made just to build the
  // key; LoadDescriptor is not given it.
  TOwned<D> probe(New<D>(IPtr<IPmApplicationContext>(ctx)));
  // Root, then the owner's ID, then the relation's own ID; both are the same here, so their order
  // makes no difference.
  const String key = uCoreFunc::IncludeBackslash(probe->GetRelationsRoot()) + ZOZGuid::Pack(kDynSqlDescriptorId) + u"\\" +
                     ZOZGuid::Pack(kDynSqlDescriptorId);
  storage->Put(ROOT, key, u"Data", bytes);
  LoadDescriptor<D>(ctx, [](D* d) { return d->Open(kDynSqlDescriptorId, kDynSqlDescriptorId, toReadOnly); });
}
}  // namespace

PM_FUZZ_TARGET(fuzz_dynsql_descriptor_data) {
  static bool ready = DynSqlDescriptorInitUnits();
  (void)ready;
  // Context and storage are made anew for each input, so what one input stored cannot affect the
  // next.
  IPtr<TFakeStorageContext> ctx(New<TFakeStorageContext>());
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  // Local and Factory share one storage object, so a read through either sees the same bytes.
  ctx->Local = storage;
  ctx->Factory = storage;
  Variant bytes = Variant::FromBytes(TBytes(data, data + size));
  Load<TPmDynamicSQLDescriptor>(ctx.get(), storage.get(), bytes);
  Load<TPmTemplateDescriptor>(ctx.get(), storage.get(), bytes);
  Load<TPmBOFieldInfoDescriptor>(ctx.get(), storage.get(), bytes);
  Load<TPmDataProtectionClassDescriptor>(ctx.get(), storage.get(), bytes);
  Load<TPmProgPointDescriptor>(ctx.get(), storage.get(), bytes);
  Load<TPmRepGroupDescriptor>(ctx.get(), storage.get(), bytes);
  // Relations take two IDs to open and have a deeper key, hence the separate helper.
  LoadRelation<TPmProgPointRelationDescriptor>(ctx.get(), storage.get(), bytes);
  LoadRelation<TPmRepGroupRelationDescriptor>(ctx.get(), storage.get(), bytes);
  return 0;
}
