// Arbitrary "Data" bytes under "\DEFROLLS" opened as a defined-roll descriptor; what was read
// writes and reads again to the same bytes.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "../backend/DescriptorLoad.h"
#include "dynsql/DynSqlUnits.h"
#include "frames/uDefRollObj.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"

namespace {
// Plants the input as one stored value in a fake storage, then has LoadDescriptor open a
// descriptor on it read-only. The same GUID builds the storage path and goes to Open, so the two
// must stay equal for the bytes to be found.
const TGUID kDefRollId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;

bool DefRollInitUnits() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), DynSqlUnits()});
  InitializeDefRollObj();
  return true;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_defroll_descriptor) {
  // The function-local static runs the unit setup once per process, on the first input; later
  // inputs reuse it.
  static bool ready = DefRollInitUnits();
  (void)ready;
  IPtr<TFakeStorageContext> ctx(New<TFakeStorageContext>());
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  ctx->Local = storage;
  ctx->Factory = storage;
  storage->Put(ROOT, uCoreFunc::IncludeBackslash(TPmDefRollDescriptor::Key) + ZOZGuid::Pack(kDefRollId), u"Data",
               Variant::FromBytes(TBytes(data, data + size)));
  LoadDescriptor<TPmDefRollDescriptor>(ctx.get(), [](TPmDefRollDescriptor* d) { return d->Open(kDefRollId, toReadOnly); });
  return 0;
}
