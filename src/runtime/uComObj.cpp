#include "runtime/uComObj.h"

PM_CLASS_IMPL(TComObject)
PM_CLASS_IMPL(TComObjectFactory)

Integer TComObject::ObjAddRef() { return ++fRefCount; }

HRESULT TComObject::ObjQueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

Integer TComObject::ObjRelease() {
  Integer r = --fRefCount;
  if (r == 0) Destroy();
  return r;
}

void TComObject::AfterConstruction() {
  --fRefCount;
  Initialize();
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
