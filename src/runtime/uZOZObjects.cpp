/*
 * Guards the final release of counted objects and brackets an object's use of its application
 * context with initialise and finalise hooks. A release marks the object as destroying when it
 * holds the last reference, then runs the inherited release with error reporting around it.
 * Releases made during the destruction meet the mark and return 0.
 */
#include "runtime/uZOZObjects.h"

#include <cstring>

#include "runtime/iZOZSystem.h"
#include "sys/system/Exceptions.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TNRLInterfacedObject)
PM_CLASS_IMPL(TNRLInterfacedObject2)
PM_CLASS_IMPL(TNRLCOMObject)

namespace {
// Runs the inherited release; an exception out of it (from the destruction) is
// reported with the class name, which is taken before the object can be gone.
template <class F>
Integer GuardedRelease(TClass cls, F inheritedRelease) {
  return WithErrorNote(inheritedRelease, [cls](const Exception& e) {
    ZOZSystem::ODS(ZOZSystem::Format(u"Error in %s.ObjRelease()\r\n%s", {String(cls->Name), e.Message()}));
  });
}
}  // namespace

Integer TNRLInterfacedObject::_Release() {
  if (fDestroying) return 0;
  // Set before the inherited release because the destruction runs inside it: a count of 2 leaves
  // the mark false, a count of 1 sets it.
  fDestroying = RefCount() == 1;
  return GuardedRelease(ClassType(), [this] { return TInterfacedObject::_Release(); });
}

String TNRLInterfacedObject::GetDebugText() {
  return ZOZSystem::Format(u"%s (%p)", {ClassName(), static_cast<const void*>(this)});
}

void TNRLInterfacedObject2::ConnectToAppContext(const IPtr<IPmApplicationContext>& appContext) {
  // Stored first, so DoInitialize can already reach the context.
  fAppContext = appContext;
  DoInitialize();
}

void TNRLInterfacedObject2::Dispose() {
  DoFinalize();
  fAppContext = nullptr;
}

// Runs after an earlier Dispose too, so DoFinalize overrides must bear a second call, then with a
// null context.
void TNRLInterfacedObject2::BeforeDestruction() {
  DoFinalize();
  fAppContext = nullptr;
  inherited::BeforeDestruction();
}

Integer TNRLCOMObject::ObjRelease() {
  if (fDestroying) return 0;
  fDestroying = RefCount() == 1;
  return GuardedRelease(ClassType(), [this] { return TComObject::ObjRelease(); });
}

String TNRLCOMObject::GetDebugText() {
  return ZOZSystem::Format(u"%s (%p)", {ClassName(), static_cast<const void*>(this)});
}

bool TNRLCOMObject::FastClassNameIs(TClass cls, const char* name) {
  String own = cls->Name;
  size_t n = std::strlen(name);
  if (own.size() != n) return false;
  // Bytes are widened unsigned, so 0xE9 compares as 233 even where char is signed.
  for (size_t i = 0; i < n; ++i)
    if (own[i] != static_cast<uint8_t>(name[i])) return false;
  return true;
}
