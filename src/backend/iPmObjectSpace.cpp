/*
 * Answers a class's persistent id through its dummy object, and keeps one process-wide manager
 * reference behind a lock.
 */
#include "backend/iPmObjectSpace.h"

#include <mutex>

namespace {
std::mutex gManagerLock;
IPtr<IPmStructureManager>* gManager = nullptr;
}  // namespace

TGUID GetPersistCLSID(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId) {
  return AsIntf<IPmBusinessObject>(objectSpace->GetDummyObject(classId))->GetPersistCLSID();
}

void StructureManager::Read(const std::function<void(const IPtr<IPmStructureManager>&)>& proc) {
  IPtr<IPmStructureManager> manager;
  {
    // The lock covers just the copy: proc runs after it is released, so proc may call Read or
    // Register itself without a deadlock.
    std::lock_guard<std::mutex> lock(gManagerLock);
    if (gManager) manager = *gManager;
  }
  if (manager) proc(manager);
}

void StructureManager::Register(const IPtr<IPmStructureManager>& manager) {
  std::lock_guard<std::mutex> lock(gManagerLock);
  if (!manager) {
    delete gManager;
    gManager = nullptr;
    return;
  }
  if (!gManager) gManager = new IPtr<IPmStructureManager>();
  *gManager = manager;
}
