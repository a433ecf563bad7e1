// The object-creation service of an application context: new objects of the classes that
// the process registered under their GUIDs. It shares its identifier with the host's class
// factory, so it is registered only on a context whose host supplies none: at start-up on the
// global context when nothing answers there yet. A host that brings its own registers it
// first (or unregisters ours).
#pragma once

#include <functional>

#include "appservices/uAppContext.h"
#include "backend/iObjectSpaces.h"

class CFxObjectCreation {
 public:
  CFxObjectCreation() = delete;
  using TFactory = std::function<IPtr<IInterface>()>;
  // Any thread; a second registration of a GUID replaces the first.
  static void RegisterClass(const TGUID& AClsid, TFactory AFactory);
  static void UnregisterClass(const TGUID& AClsid);
  // EClassNotFound for a GUID that nothing registered.
  static IPtr<IInterface> New(const TGUID& AClsid);
};

class TPmObjectCreationService : public TACeImplements<TPmApplicationContextExtension, IPmObjectCreationService> {
  PM_CLASS(TPmObjectCreationService, TACeImplements<TPmApplicationContextExtension, IPmObjectCreationService>)
 public:
  IPtr<IInterface> CreateObject(const TGUID& classId) override { return CFxObjectCreation::New(classId); }
};

// Registers a new service on the context unless something answers its identifier there or in
// a parent; true when it did.
bool RegisterObjectCreationService(IPmApplicationContext* AContext);
// Takes ours off the context; a host's own one stays.
void UnregisterObjectCreationService(IPmApplicationContext* AContext);

void InitializeObjectCreationService();
void FinalizeObjectCreationService();
