/*
 * Keeps one process-wide structure manager behind a mutex and lends it to callbacks, which run
 * after the lock is released and so may themselves call Read, Write or Register. It also finds a
 * class's persist GUID by asking the object space for that class's dummy object.
 */
#include "backend/iObjectSpaces.h"

#include <mutex>

PM_CLASS_IMPL(EDataProtection)
PM_CLASS_IMPL(EDataProtection_CannotRead)

namespace {
std::mutex gManagerLock;
// A plain pointer, so no destructor drops the manager at program exit.
IPtr<IPmStructureManager>* gManager = nullptr;

IPtr<IPmStructureManager> RegisteredManager() {
  std::lock_guard<std::mutex> lock(gManagerLock);
  return gManager ? *gManager : IPtr<IPmStructureManager>();
}
}  // namespace

TGUID GetPersistCLSID(const IPtr<IPmObjectSpace>& AObjectSpace, const TGUID& ACLSID) {
  PM_ASSERT(AObjectSpace);
  return AsIntf<IPmBusinessObjectInternals>(AObjectSpace->GetDummyObject(ACLSID))->GetPersistCLSID();
}

void StructureManager::Read(const TProc& AProc) {
  if (IPtr<IPmStructureManager> manager = RegisteredManager()) AProc(manager);
}

void StructureManager::Write(const TProc& AProc) { AProc(RegisteredManager()); }

void StructureManager::Register(const IPtr<IPmStructureManager>& AManager) {
  std::lock_guard<std::mutex> lock(gManagerLock);
  if (!AManager) {
    delete gManager;
    gManager = nullptr;
    return;
  }
  if (!gManager) gManager = new IPtr<IPmStructureManager>();
  *gManager = AManager;
}
