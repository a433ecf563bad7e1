// The COM server object base the platform's COM objects derive from: an object
// counted through ObjAddRef/ObjRelease and made by a class factory with a class id.
#pragma once

#include <atomic>

#include "sys/system/Interfaces.h"

class TComObjectFactory;

class TComObject : public TObject, public IInterface {
  PM_CLASS(TComObject, TObject)
 public:
  TComObject() = default;
  explicit TComObject(TComObjectFactory* factory) : fFactory(factory) {}
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return ObjQueryInterface(iid, obj); }
  Integer _AddRef() override { return ObjAddRef(); }
  Integer _Release() override { return ObjRelease(); }

  virtual void Initialize() {}
  virtual Integer ObjAddRef();
  virtual HRESULT ObjQueryInterface(const TGUID& iid, void** obj);
  virtual Integer ObjRelease();

  // Runs Initialize under the construction's own reference, then drops that reference.
  void AfterConstruction() override;
  // The construction's own reference, if AfterConstruction failed before dropping it, is
  // dropped first: the object then goes now, or, holding references handed out meanwhile,
  // runs BeforeDestruction now and goes with the last of them.
  void DestroyAfterFailedConstruction() override;
  bool GetInterface(const TGUID& iid, void** obj) override;
  TComObjectFactory* Factory() const { return fFactory; }
  Integer RefCount() const { return fRefCount.load(); }

 protected:
  std::atomic<Integer> fRefCount{1};

 private:
  TComObjectFactory* fFactory = nullptr;
  bool fConstructionReleased = false;
  bool fTornDown = false;  // BeforeDestruction ran: the last release only deletes
};

class TComObjectFactory : public TObject {
  PM_CLASS(TComObjectFactory, TObject)
 public:
  TComObjectFactory(const TGUID& classId, const String& className) : fClassID(classId), fClassName(className) {}
  const TGUID& ClassID() const { return fClassID; }
  const String& ComClassName() const { return fClassName; }

 private:
  TGUID fClassID;
  String fClassName;
};
