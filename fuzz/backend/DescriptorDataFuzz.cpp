// Loads the persistent SQL class and the extra-fields descriptor from arbitrary "Data" bytes
// through an open for reading, then writes what was read and loads it again.
#include <cstddef>
#include <cstdint>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "backend/support/FakeStorage.h"
#include "backend/uDescriptors.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/VclUnits.h"

namespace {
bool Init() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits()});
  return true;
}

const TGUID kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;

template <class D, class Open>
void Load(TFakeStorageContext* ctx, Open open) {
  TOwned<D> d(New<D>(IPtr<IPmApplicationContext>(ctx)));
  bool opened = false;
  try {
    opened = open(d.get());
  } catch (const PmError& e) {
    // A broken stream must come back as the open's own error.
    if (e.ErrorCode() != 1805) __builtin_trap();
    return;
  }
  if (!opened) return;
  // What was read writes and reads again.
  TBytes bytes = d->SaveToBytes();
  TOwned<D> again(New<D>(IPtr<IPmApplicationContext>(ctx)));
  again->LoadFromBytes(bytes);
  if (again->SaveToBytes() != bytes) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Init();
  (void)ready;
  IPtr<TFakeStorageContext> ctx(New<TFakeStorageContext>());
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  ctx->Local = storage;
  ctx->Factory = storage;
  Variant bytes = Variant::FromBytes(TBytes(data, data + size));
  storage->Put(ROOT, u"\\PERSISTENCE\\CLASSES\\" + ZOZGuid::Pack(kId), u"Data", bytes);
  storage->Put(ROOT, TPmBOExtraFieldsDescriptor::ExtraFieldsKey(kId, u"T"), u"Data", bytes);
  Load<TPmPersistSQLClassDescriptor>(ctx.get(), [](TPmPersistSQLClassDescriptor* d) { return d->Open(kId, toReadOnly); });
  Load<TPmBOExtraFieldsDescriptor>(ctx.get(),
                                   [](TPmBOExtraFieldsDescriptor* d) { return d->Open(kId, u"T", toReadOnly); });
  return 0;
}
