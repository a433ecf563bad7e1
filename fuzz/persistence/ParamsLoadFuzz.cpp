// A parameter tree loaded from arbitrary bytes (a settings blob handed back by the host),
// saved again and reloaded: only the stream's own errors may come out.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uParams.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"

namespace {
void ParamsLoadInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}
}  // namespace

PM_FUZZ_TARGET(fuzz_params_load) {
  ParamsLoadInitUnitsOnce();
  TBytes bytes(data, data + size);
  TOwned<TPmParameters> tree(New<TPmParameters>());
  try {
    tree->LoadFromBytes(bytes);
  } catch (const Exception&) {
    // A partly read tree is still freed cleanly, and read again over in place.
    try {
      tree->LoadFromBytes(bytes);
    } catch (const Exception&) {
    }
    return 0;
  }
  // What was read must write and read back to the same bytes.
  const TBytes image = tree->SaveToBytes();
  TOwned<TPmParameters> again(New<TPmParameters>());
  again->LoadFromBytes(image);
  if (again->SaveToBytes() != image) __builtin_trap();
  // Read again over a tree that has members, its own bytes and then these.
  again->LoadFromBytes(image);
  again->LoadFromBytes(bytes);
  if (again->SaveToBytes() != image) __builtin_trap();
  return 0;
}
