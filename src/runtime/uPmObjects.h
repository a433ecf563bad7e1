// The platform-level object bases: held objects, instances, the interface holder and
// the shared counting code for classes that count for themselves.
#pragma once

#include <atomic>

#include "runtime/iPmObjects.h"
#include "runtime/uZOZObjects.h"

// Keeps one counted interface reference; dropping the holder drops the reference.
class TPmInterfaceHolder : public TObject {
  PM_CLASS(TPmInterfaceHolder, TObject)
 public:
  explicit TPmInterfaceHolder(IInterface* intf) : fInterface(intf) {}
  using TObject::GetInterface;
  IPtr<IInterface> GetInterface() const { return fInterface; }

 private:
  IPtr<IInterface> fInterface;
};

class TPmInterfacedObject : public TImplements<TNRLInterfacedObject, IPmHeldObject, IPmInstance> {
  PM_CLASS(TPmInterfacedObject, TImplements<TNRLInterfacedObject, IPmHeldObject, IPmInstance>)
 public:
  ~TPmInterfacedObject() override;
  // Keeps the object alive without outside references until ReleaseHold.
  void Hold() override;
  void ReleaseHold() override;
  TObject* GetInstance() override { return this; }

 private:
  TPmInterfaceHolder* fHolder = nullptr;
};

class TPmCOMObject : public TImplements<TNRLCOMObject, IPmHeldObject, IPmCOMObject, IPmInstance> {
  PM_CLASS(TPmCOMObject, TImplements<TNRLCOMObject, IPmHeldObject, IPmCOMObject, IPmInstance>)
 public:
  using TImplements::TImplements;
  ~TPmCOMObject() override;
  void Hold() override;
  void ReleaseHold() override;
  TObject* GetInstance() override { return this; }
  TGUID GetCOMCLSID() override;

 private:
  TPmInterfaceHolder* fHolder = nullptr;
};

class CFxCOMObjects {
 public:
  CFxCOMObjects() = delete;
  // The COM object behind an interface: EIntfCastError when it is no IPmInstance,
  // EInvalidCast when the instance is no TPmCOMObject.
  static TPmCOMObject* Interface2Instance(IInterface* intf);
};

// Counting code for objects that implement the three basic operations themselves;
// the caller passes its own counter.
class TPmRefCountImplementation {
 public:
  TPmRefCountImplementation() = delete;
  static HRESULT QueryInterface(TObject* obj, const TGUID& iid, void** out);
  static Integer AddRef(Integer& counter);
  static Integer Release(TObject* obj, Integer& counter);
  static void MyNewInstance(Integer& counter);
  static void MyAfterConstruction(Integer& counter);
};

class TPmNoRefCountImplementation {
 public:
  TPmNoRefCountImplementation() = delete;
  static HRESULT QueryInterface(TObject* obj, const TGUID& iid, void** out);
  static Integer AddRef() { return -1; }
  static Integer Release() { return -1; }
};

// Implements IInterface without counting: its owner alone decides its lifetime.
class TPmNoRefCountObject : public TObject, public IInterface {
  PM_CLASS(TPmNoRefCountObject, TObject)
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;
};
