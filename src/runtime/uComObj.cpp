#include "runtime/uComObj.h"

#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TComObject)
PM_CLASS_IMPL(TComObjectFactory)

Integer TComObject::ObjAddRef() { return ++fRefCount; }

HRESULT TComObject::ObjQueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

Integer TComObject::ObjRelease() {
  Integer r = --fRefCount;
  if (r == 0) {
    if (fTornDown)
      delete this;
    else
      Destroy();
  }
  return r;
}

// An interface of the object that Initialize hands to a call that keeps none takes the count
// back to 1, not to 0 (which would free the object there).
void TComObject::AfterConstruction() {
  Initialize();
  fConstructionReleased = true;
  --fRefCount;
}

void TComObject::DestroyAfterFailedConstruction() {
  if (!fConstructionReleased) {
    fConstructionReleased = true;
    --fRefCount;
  }
  if (fRefCount.load() <= 0) {
    Destroy();
    return;
  }
  // Held across its teardown, so that a reference the teardown drops does not free it there.
  fTornDown = true;
  ++fRefCount;
  WithCleanup([this] { BeforeDestruction(); },
              [this] {
                if (--fRefCount == 0) delete this;
              });
}

bool TComObject::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::IID) {
    IInterface* p = this;
    p->_AddRef();
    *obj = p;
    return true;
  }
  return TObject::GetInterface(iid, obj);
}
