// Shared by the descriptor fuzz targets: the units, and a descriptor loaded through an open
// for reading whose content writes and reads again to the same bytes.
#pragma once

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "backend/support/FakeStorage.h"
#include "backend/uDescriptors.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/uError.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/VclUnits.h"

inline bool InitDescriptorFuzzUnits() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits()});
  return true;
}

template <class D, class Open>
void LoadDescriptor(TFakeStorageContext* ctx, Open open) {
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
