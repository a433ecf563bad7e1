// Loads every descriptor class of the repository objects from arbitrary "Data" bytes through
// an open for reading (what was read writes and reads again), and reads the older binary form
// of the repository password from the same bytes.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "DescriptorLoad.h"
#include "backend/Backend.Repos.h"
#include "backend/support/Fakes.h"
#include "backend/uRepObj.h"
#include "runtime/iZOZGuids.h"

namespace {
const TGUID kRepObjId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;


void ReadOlderPassword(const Variant& bytes) {
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  storage->Put(ROOT, u"\\SECURITY", u"DATA", bytes);
  IPtr<TFakeSession> session(New<TFakeSession>(nullptr, nullptr));
  session->Repository = IPtr<IInterface>(static_cast<IPmComStorage*>(storage.get()));
  IPtr<IContext> context(New<TFakeContext>(nullptr, IPtr<ISession>(session), nullptr));
  try {
    String password = ReadPassword(context);
    // Converted: the stored form is now the scrambled text of what was read.
    if (storage->Get(ROOT, u"\\SECURITY", u"DATA")->Type != pmString) __builtin_trap();
    if (ReadPassword(context) != password) __builtin_trap();
  } catch (const Exception&) {
    // a broken older form is refused with an error of the stream
  }
}
}  // namespace

PM_FUZZ_TARGET(fuzz_backend_repository_objects) {
  static bool ready = InitDescriptorFuzzUnits();
  (void)ready;
  IPtr<TFakeStorageContext> ctx(New<TFakeStorageContext>());
  IPtr<TFakeStorage> storage(New<TFakeStorage>());
  ctx->Local = storage;
  ctx->Factory = storage;
  Variant bytes = Variant::FromBytes(TBytes(data, data + size));
  const String packed = ZOZGuid::Pack(kRepObjId);
  storage->Put(ROOT, u"\\APP_MODULES\\M", u"Data", bytes);
  storage->Put(ROOT, u"\\SITES\\" + packed, u"Data", bytes);
  for (const char16_t* key : {TPmClassDescriptor::Key, TPmBitmapDescriptor::Key, TPmPersistModuleDescriptor::Key})
    storage->Put(ROOT, String(key) + u"\\" + packed, u"Data", bytes);
  storage->Put(ROOT, u"\\ABOUTKV", u"Data", bytes);
  LoadDescriptor<TPmAppModulDescriptor>(ctx.get(), [](TPmAppModulDescriptor* d) { return d->Open(u"M", toReadOnly); });
  LoadDescriptor<TPmSiteDescriptor>(ctx.get(), [](TPmSiteDescriptor* d) { return d->Open(kRepObjId, toReadOnly); });
  LoadDescriptor<TPmClassDescriptor>(ctx.get(), [](TPmClassDescriptor* d) { return d->Open(kRepObjId, toReadOnly); });
  LoadDescriptor<TPmBitmapDescriptor>(ctx.get(), [](TPmBitmapDescriptor* d) { return d->Open(kRepObjId, toReadOnly); });
  LoadDescriptor<TPmPersistModuleDescriptor>(ctx.get(), [](TPmPersistModuleDescriptor* d) { return d->Open(kRepObjId, toReadOnly); });
  LoadDescriptor<TPmAboutKvDescriptor>(ctx.get(), [](TPmAboutKvDescriptor* d) { return d->Open(toReadOnly); });
  ReadOlderPassword(bytes);
  return 0;
}
