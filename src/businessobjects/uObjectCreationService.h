// The object-creation service of an application context: new objects of the classes that
// the process registered under their GUIDs. It shares its identifier with the host's class
// factory, so it is registered only on a context whose host supplies none.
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
