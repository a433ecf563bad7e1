// Loads the persistent SQL class and the extra-fields descriptor from arbitrary "Data" bytes
// through an open for reading, then writes what was read and loads it again.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "DescriptorLoad.h"
#include "runtime/iZOZGuids.h"

namespace {
const TGUID kDescriptorDataId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;
}  // namespace

PM_FUZZ_TARGET(fuzz_backend_descriptor_data) {
  static bool ready = InitDescriptorFuzzUnits();
  (void)ready;
  IPtr<TFakeStorageContext> ctx(New<TFakeStorageContext>());
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  ctx->Local = storage;
  ctx->Factory = storage;
  Variant bytes = Variant::FromBytes(TBytes(data, data + size));
  storage->Put(ROOT, u"\\PERSISTENCE\\CLASSES\\" + ZOZGuid::Pack(kDescriptorDataId), u"Data", bytes);
  storage->Put(ROOT, TPmBOExtraFieldsDescriptor::ExtraFieldsKey(kDescriptorDataId, u"T"), u"Data", bytes);
  LoadDescriptor<TPmPersistSQLClassDescriptor>(ctx.get(), [](TPmPersistSQLClassDescriptor* d) { return d->Open(kDescriptorDataId, toReadOnly); });
  LoadDescriptor<TPmBOExtraFieldsDescriptor>(ctx.get(),
                                   [](TPmBOExtraFieldsDescriptor* d) { return d->Open(kDescriptorDataId, u"T", toReadOnly); });
  return 0;
}
