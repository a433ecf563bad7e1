// A parameter list read as a super stream (the flag byte, then rows or an object stream)
// from arbitrary bytes: only the stream's own errors may come out, and what was read
// must write and read back to a stable image.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uParams.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {
void ParamRowsInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

TBytes SuperImage(TPmParameters* list) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  list->SaveToSuperStream(s.get());
  return s->Bytes();
}
}  // namespace

PM_FUZZ_TARGET(fuzz_param_rows) {
  ParamRowsInitUnitsOnce();
  TOwned<TBytesStream> in(New<TBytesStream>(TBytes(data, data + size)));
  TOwned<TPmParameters> list(New<TPmParameters>());
  try {
    list->LoadFromSuperStream(in.get());
  } catch (const Exception&) {
    return 0;  // the rows read so far are freed with the list
  }
  try {
    (void)list->Text();
    (void)list->ShowValues();
  } catch (const Exception&) {
    // Members without a text form refuse it.
  }
  THashBobJenkins hash;
  list->UpdateHash(hash);
  const TBytes image = SuperImage(list.get());
  TOwned<TPmParameters> again(New<TPmParameters>());
  TOwned<TBytesStream> back(New<TBytesStream>(image));
  again->LoadFromSuperStream(back.get());
  const TBytes second = SuperImage(again.get());
  TOwned<TPmParameters> third(New<TPmParameters>());
  TOwned<TBytesStream> back2(New<TBytesStream>(second));
  third->LoadFromSuperStream(back2.get());
  if (SuperImage(third.get()) != second) __builtin_trap();
  return 0;
}
