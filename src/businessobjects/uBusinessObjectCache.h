// Loaded business objects kept under their class and object ID, and the counted load cache
// that data sets and monikers share.
#pragma once

#include "backend/iObjectSpaces.h"
#include "businessobjects/uManagedCache.h"

class TPmBusinessObjectCache : public TObject {
  PM_CLASS(TPmBusinessObjectCache, TObject)
 public:
  static constexpr Integer MaxObjects = 10000;
  TPmBusinessObjectCache();
  void ConnectToObjectSpace(const IPtr<IPmObjectSpace>& AObjectSpace) { fObjectSpace = AObjectSpace; }
  const IPtr<IPmObjectSpace>& ObjectSpace() const { return fObjectSpace; }
  // The cached object, or the one the object space loads (then cached); nil when it loads none.
  IPtr<IPmBusinessObject> LoadBusinessObject(const TGUID& ACLSID, const String& AOID, bool ATest);
  void ClearLoadedBusinessObjects() { fCache->Clear(); }
  // Clears this cache and copies ASource's entries in their age order; not the object space.
  void Assign(const TPmBusinessObjectCache* ASource);
  Integer Count() { return fCache->GetCount(); }

 private:
  IPtr<IPmManagedCache<String, IPtr<IPmBusinessObject>>> fCache;
  IPtr<IPmObjectSpace> fObjectSpace;
};

struct IPmBusinessObjectLoadCacheInternalServices : IInterface {
  static constexpr TGUID IID = "{3E9A4C61-7B20-4D8E-9F15-C2A7D0B46E83}"_guid;
  virtual void AssignBusinessObjectLoadCache(const TPmBusinessObjectCache* ASource) = 0;
  // The inner cache itself, still owned by the load cache.
  virtual TPmBusinessObjectCache* GetBusinessObjectCache() = 0;
};

class TPmBusinessObjectLoadCache
    : public TImplements<TInterfacedObject, IPmObtainObjectSpace, IPmObjectSpaceInjection,
                         IPmBusinessObjectLoadCacheInternalServices, IPmBusinessObjectLoadCache> {
  PM_CLASS(TPmBusinessObjectLoadCache,
           TImplements<TInterfacedObject, IPmObtainObjectSpace, IPmObjectSpaceInjection,
                       IPmBusinessObjectLoadCacheInternalServices, IPmBusinessObjectLoadCache>)
 public:
  IPtr<IPmObjectSpace> GetObjectSpace() override { return fBusinessObjectCache.ObjectSpace(); }
  void SetObjectSpace(const IPtr<IPmObjectSpace>& AValue) override { fBusinessObjectCache.ConnectToObjectSpace(AValue); }
  void AssignBusinessObjectLoadCache(const TPmBusinessObjectCache* ASource) override {
    if (ASource) fBusinessObjectCache.Assign(ASource);
  }
  TPmBusinessObjectCache* GetBusinessObjectCache() override { return &fBusinessObjectCache; }
  IPtr<IPmBusinessObject> LoadBusinessObject(const TGUID& ACLSID, const String& AOID, bool ATest) override {
    return fBusinessObjectCache.LoadBusinessObject(ACLSID, AOID, ATest);
  }
  void ClearLoadedBusinessObjects() override { fBusinessObjectCache.ClearLoadedBusinessObjects(); }

 private:
  TPmBusinessObjectCache fBusinessObjectCache;
};
