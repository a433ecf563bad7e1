/*
 * Keeps one process-wide map from class GUID to factory function and puts a service on an
 * application context that creates objects from it. Registering, removing and New share the map
 * under one mutex, while the service only forwards to New. Putting the service on a context or
 * taking it off leaves the registered factories alone.
 */
#include "businessobjects/uObjectCreationService.h"

#include <map>
#include <mutex>

#include "sys/system/Format.h"

PM_CLASS_IMPL(TPmObjectCreationService)

namespace {
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
// Built on first use, so other files may register classes from their static initialisers.
std::map<TGUID, CFxObjectCreation::TFactory>& Registry() {
  static std::map<TGUID, CFxObjectCreation::TFactory> registry;
  return registry;
}
}  // namespace

void CFxObjectCreation::RegisterClass(const TGUID& AClsid, TFactory AFactory) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry()[AClsid] = std::move(AFactory);
}

void CFxObjectCreation::UnregisterClass(const TGUID& AClsid) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry().erase(AClsid);
}

IPtr<IInterface> CFxObjectCreation::New(const TGUID& AClsid) {
  TFactory factory;
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto it = Registry().find(AClsid);
    // Copied out so that the factory runs unlocked: std::mutex is not recursive, and a factory may
    // itself call New.
    if (it != Registry().end()) factory = it->second;
  }
  if (!factory) throw EClassNotFound(Format(u"Class %s not found", {GUIDToString(AClsid)}));
  return factory();
}

bool RegisterObjectCreationService(IPmApplicationContext* AContext) {
  IPtr<IPmObjectCreationService> present;
  if (!AContext || QueryExtension(AContext, present)) return false;
  IPtr<IPmObjectCreationService> service(::New<TPmObjectCreationService>());
  AsIntf<IPmApplicationContextInternals>(AContext)->RegisterExtension(IPmObjectCreationService::IID, service.get());
  return true;
}

void UnregisterObjectCreationService(IPmApplicationContext* AContext) {
  IPtr<IPmObjectCreationService> present;
  if (!AContext || !QueryExtension(AContext, present)) return;
  if (!dynamic_cast<TPmObjectCreationService*>(present.get())) return;
  // Our own reference goes before the context drops the service.
  present = nullptr;
  AsIntf<IPmApplicationContextInternals>(AContext)->UnregisterExtension(IPmObjectCreationService::IID, true);
}

void InitializeObjectCreationService() { RegisterObjectCreationService(GetGlobalApplicationContext().get()); }

void FinalizeObjectCreationService() { UnregisterObjectCreationService(GetGlobalApplicationContext().get()); }
