/*
 * Lets objects keep themselves alive through a counted reference to themselves, and supplies
 * counting and interface lookup for classes that handle these on their own. Hold parks a holder in
 * fHolder; ReleaseHold frees it, which may destroy the object. The counting helpers expect
 * MyNewInstance, construction, then MyAfterConstruction.
 */
#include "runtime/uPmObjects.h"

PM_CLASS_IMPL(TPmInterfaceHolder)
PM_CLASS_IMPL(TPmInterfacedObject)
PM_CLASS_IMPL(TPmCOMObject)
PM_CLASS_IMPL(TPmNoRefCountObject)

namespace {
// A new holder takes its reference before the previous one is freed, so the count
// never touches zero while the object is held twice.
void ReplaceHolder(TPmInterfaceHolder*& slot, IInterface* self) {
  TPmInterfaceHolder* old = slot;
  slot = New<TPmInterfaceHolder>(self);
  FreeObj(old);
}
// The slot is cleared first because freeing the holder can drop the last reference and run the
// object's destructor, which would delete fHolder a second time if it were not null.
void DropHolder(TPmInterfaceHolder*& slot) {
  TPmInterfaceHolder* h = slot;
  slot = nullptr;
  FreeObj(h);
}
}  // namespace

TPmInterfacedObject::~TPmInterfacedObject() { delete fHolder; }

void TPmInterfacedObject::Hold() { ReplaceHolder(fHolder, static_cast<IPmHeldObject*>(this)); }
void TPmInterfacedObject::ReleaseHold() { DropHolder(fHolder); }

TPmCOMObject::~TPmCOMObject() { delete fHolder; }

void TPmCOMObject::Hold() { ReplaceHolder(fHolder, static_cast<IPmHeldObject*>(this)); }
void TPmCOMObject::ReleaseHold() { DropHolder(fHolder); }

TGUID TPmCOMObject::GetCOMCLSID() { return Factory() ? Factory()->ClassID() : TGUID(); }

TPmCOMObject* CFxCOMObjects::Interface2Instance(IInterface* intf) {
  if (!intf) return nullptr;
  IPtr<IPmInstance> inst = AsIntf<IPmInstance>(intf);
  return As<TPmCOMObject>(inst->GetInstance());
}

HRESULT TPmRefCountImplementation::QueryInterface(TObject* obj, const TGUID& iid, void** out) {
  return obj->GetInterface(iid, out) ? S_OK : E_NOINTERFACE;
}

Integer TPmRefCountImplementation::AddRef(Integer& counter) {
  return std::atomic_ref<Integer>(counter).fetch_add(1) + 1;
}

Integer TPmRefCountImplementation::Release(TObject* obj, Integer& counter) {
  Integer r = std::atomic_ref<Integer>(counter).fetch_sub(1) - 1;
  // The subtraction's own result decides, so of several threads releasing at once just one sees 0
  // and frees.
  if (r == 0) FreeObj(obj);
  return r;
}

// Starting at 1 keeps a reference taken and dropped during construction (1, 2, 1) from freeing the
// object.
void TPmRefCountImplementation::MyNewInstance(Integer& counter) { std::atomic_ref<Integer>(counter).store(1); }

// Takes back that 1 without the zero check of Release, so a new object survives at 0.
void TPmRefCountImplementation::MyAfterConstruction(Integer& counter) { std::atomic_ref<Integer>(counter).fetch_sub(1); }

HRESULT TPmNoRefCountImplementation::QueryInterface(TObject* obj, const TGUID& iid, void** out) {
  return obj->GetInterface(iid, out) ? S_OK : E_NOINTERFACE;
}

HRESULT TPmNoRefCountObject::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TPmNoRefCountObject::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::IID) {
    *obj = static_cast<IInterface*>(this);
    return true;
  }
  return TObject::GetInterface(iid, obj);
}
