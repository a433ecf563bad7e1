// Loads the dynamic SQL descriptor classes from arbitrary "Data" bytes through an open for
// reading, then writes what was read and loads it again.
#include <cstddef>
#include <cstdint>

#include "../backend/DescriptorLoad.h"
#include "dynsql/DynSqlUnits.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "runtime/iZOZGuids.h"

namespace {
const TGUID kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;

bool InitUnits() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), DynSqlUnits()});
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = InitUnits();
  (void)ready;
  IPtr<TFakeStorageContext> ctx(New<TFakeStorageContext>());
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  ctx->Local = storage;
  ctx->Factory = storage;
  Variant bytes = Variant::FromBytes(TBytes(data, data + size));
  storage->Put(ROOT, TPmDynamicSQLDescriptor::Key + ZOZGuid::Pack(kId), u"Data", bytes);
  LoadDescriptor<TPmDynamicSQLDescriptor>(ctx.get(), [](TPmDynamicSQLDescriptor* d) { return d->Open(kId, toReadOnly); });
  return 0;
}
