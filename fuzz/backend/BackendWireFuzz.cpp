// Reads a command and a reply from arbitrary byte-wire bytes with every class registered;
// whatever is read is written and read back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "backend/support/Fakes.h"
#include "sys/system/UnitInit.h"

namespace {
bool BackendWireInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), AppServicesUnits(),
                             PersistenceUnits(), BackendUnits()});
  TCmd::Register({TProbeCmd::StaticClass()});
  return true;
}

template <class Read, class Write>
void BackendWireCheck(const TBytes& bytes, Read read, Write write) {
  IPtr<TByteReader> r(::New<TByteReader>(bytes));
  try {
    auto obj = read(r);
    // Class names may come in any letter case; what is written is read back to itself.
    IPtr<TByteWriter> w(::New<TByteWriter>());
    write(w, obj);
    IPtr<TByteReader> again(::New<TByteReader>(w->Bytes()));
    IPtr<TByteWriter> w2(::New<TByteWriter>());
    write(w2, read(again));
    if (!again->AtEnd() || w2->Bytes() != w->Bytes()) __builtin_trap();
  } catch (const Exception&) {
  }
}
}  // namespace

PM_FUZZ_TARGET(fuzz_backend_wire) {
  static bool ready = BackendWireInit();
  (void)ready;
  TBytes bytes(data, data + size);
  BackendWireCheck(bytes, [](const IPtr<TByteReader>& r) { return TCmd::DeserializeFrom(r); },
        [](const IPtr<TByteWriter>& w, const IPtr<ICmd>& c) { TCmd::SerializeTo(w, c); });
  BackendWireCheck(bytes, [](const IPtr<TByteReader>& r) { return TMsg::DeserializeFrom(r); },
        [](const IPtr<TByteWriter>& w, const IPtr<IMsg>& m) { TMsg::SerializeTo(w, m); });
  return 0;
}
