/*
 * Ties the life of an interfaced object to its reference count. A count that falls to zero in
 * _Release deletes the object, while Destroy on an object still referenced only runs
 * BeforeDestruction and leaves the deletion to the last _Release. Either way the destroying mark
 * is set before DestroyNow.
 */
#include "sys/system/Interfaces.h"

#include "sys/system/Exceptions.h"

PM_CLASS_IMPL(TInterfacedObject)

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

Integer TInterfacedObject::_AddRef() { return ++fRefCount; }

Integer TInterfacedObject::_Release() {
  Integer r = --fRefCount;
  if (r == 0) {
    fRefCount.store(kDestroyingMark);
    // After an early Destroy, BeforeDestruction has already run.
    DestroyNow(!fFreed);
  }
  return r;
}

void TInterfacedObject::AfterConstruction() {
  fConstructionReleased = true;
  // Not through _Release: the count may reach zero here, and the new object must live on for its
  // first holder.
  --fRefCount;
}

void TInterfacedObject::DestroyAfterFailedConstruction() {
  if (!fConstructionReleased) {
    fConstructionReleased = true;
    --fRefCount;
  }
  Destroy();
}

Integer TInterfacedObject::RefCount() const { return fRefCount.load() & ~kDestroyingMark; }

void TInterfacedObject::Destroy() {
  if (fFreed) return;
  if (RefCount() > 0 && !(fRefCount.load() & kDestroyingMark)) {
    fFreed = true;
    BeforeDestruction();
    return;
  }
  fRefCount.store(kDestroyingMark);
  DestroyNow(true);
}

void TInterfacedObject::DestroyNow(bool runBeforeDestruction) {
  if (runBeforeDestruction)
    TObject::Destroy();
  else
    delete this;
}

bool TInterfacedObject::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::IID) {
    IInterface* p = this;
    p->_AddRef();
    *obj = p;
    return true;
  }
  return TObject::GetInterface(iid, obj);
}

IPtr<IInterface> ObjectAsUnknown(TObject* obj) {
  IPtr<IInterface> r;
  if (obj) obj->GetInterface(IInterface::IID, r.out());
  return r;
}
