/*
 * Serves business objects from a managed cache keyed by packed class ID plus object ID, and turns
 * to the object space only on a miss.
 */
#include "businessobjects/uBusinessObjectCache.h"

#include "runtime/iZOZGuids.h"

PM_CLASS_IMPL(TPmBusinessObjectCache)
PM_CLASS_IMPL(TPmBusinessObjectLoadCache)

TPmBusinessObjectCache::TPmBusinessObjectCache()
    : fCache(TPmManagedCache<String, IPtr<IPmBusinessObject>>::New(0, MaxObjects)) {}

IPtr<IPmBusinessObject> TPmBusinessObjectCache::LoadBusinessObject(const TGUID& ACLSID, const String& AOID,
                                                                    bool ATest) {
  String key = ZOZGuid::Pack(ACLSID) + AOID;
  IPtr<IPmBusinessObject> result;
  if (fCache->Find(key, result)) {
    // The object may have taken another ID since it was cached; such an entry is dropped and the
    // wanted object loaded anew.
    if (result->GetOID() == AOID) return result;
    fCache->Remove(key);
  }
  PM_ASSERT(fObjectSpace, u"No object space to load from");
  result = fObjectSpace->Load(ACLSID, AOID, ATest, sbocEnable);
  if (result) fCache->Add(key, result);
  return result;
}

void TPmBusinessObjectCache::Assign(const TPmBusinessObjectCache* ASource) {
  fCache->Assign(ASource->fCache);
}
