/*
 * Turns a source and target class pair into a live link manager: the pair becomes one text key,
 * the key finds a registered class in the cache, and the application context's service creates it.
 * The first lookup fills the cache, and later ones reuse it until it is freed. One mutex guards
 * lookup, count and release.
 */
#include "businessobjects/iBOLinks.h"

#include <map>
#include <memory>
#include <mutex>

#include "appservices/iAppContextGlobal.h"
#include "backend/iObjectSpaces.h"
#include "backend/uRepos.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

const Char* const rsLinkManagerNotFound =
    u"Nepodařilo se nalézt manažeru vazeb pro zdrojové CLSID %s a cílové CLSID %s.";
const Char* const cLinkManagersKey = u"\\BOLinkManagers";

// Packed source followed by packed target (52 characters). The same pair registered twice
// keeps both registrations; a lookup finds one of them.
using TCache = std::multimap<String, TPmBOLinkManagerRecord>;

std::mutex gLock;
std::unique_ptr<TCache> gCache;

String ReadGuidText(TPmRepository& repository, const String& name) {
  return repository.ValueExists(name) ? repository.ReadString(name) : String();
}

void FillCache() {
  // Called under gLock.
  if (gCache) return;
  // Filled locally and moved to gCache only at the end, so an exception midway leaves gCache null
  // and the next lookup reads everything again.
  auto cache = std::make_unique<TCache>();
  TOwned<TPmRepository> repository(New<TPmRepository>(GetGlobalApplicationContext(), true));
  repository->SetRootKey(CLASSES_ROOT);
  TOwned<TStringList> names(New<TStringList>());
  // Without the root key the names stay empty and an empty cache is still stored; every pair is
  // then not found until FreeCache.
  if (repository->OpenKey(cLinkManagersKey, false)) {
    repository->GetKeyNames(names.get());
    repository->CloseKey();
  }
  for (Integer i = 0; i < names->Count(); ++i) {
    const String name = names->Strings(i);
    PM_ASSERT(repository->OpenKey(String(cLinkManagersKey) + u"\\" + name, false),
              u"iBOLinks: a registered link manager key cannot be opened");
    TGUID source = ZOZGuid::Unpack(ReadGuidText(*repository, u"SourceCLSID"));
    TGUID target = ZOZGuid::Unpack(ReadGuidText(*repository, u"TargetCLSID"));
    // The subkey's name is the manager's own CLSID. Unpacking and repacking the pair gives the key
    // the same text form that New builds.
    cache->emplace(ZOZGuid::Pack(source) + ZOZGuid::Pack(target),
                   TPmBOLinkManagerRecord(ZOZGuid::Unpack(name), source, target));
    repository->CloseKey();
  }
  gCache = std::move(cache);
}

[[noreturn]] void RaiseNotFound(const String& source, const String& target) {
  throw PmError(19402, rsLinkManagerNotFound, esSerious, {source, target});
}

}  // namespace

IPtr<IPmBOLinkManager> CPmBOLinkManager::New(const TGUID& ASourceCLSID, const TGUID& ATargetCLSID) {
  const String source = ZOZGuid::Pack(ASourceCLSID), target = ZOZGuid::Pack(ATargetCLSID);
  TGUID clsid;
  {
    std::lock_guard<std::mutex> guard(gLock);
    FillCache();
    auto it = gCache->find(source + target);
    if (it == gCache->end()) RaiseNotFound(source, target);
    // Copied out under the lock, because a concurrent FreeCache would destroy the record; creation
    // then runs without holding the lock.
    clsid = it->second.CLSID();
  }
  IPtr<IPmObjectCreationService> service = AsIntf<IPmObjectCreationService>(GetGlobalApplicationContext());
  IPtr<IInterface> made;
  try {
    made = service->CreateObject(clsid);
  } catch (const EClassNotFound&) {
    // Only classes this process registered are made; the repository names no code to load.
    RaiseNotFound(source, target);
  }
  IPtr<IPmBOLinkManager> result;
  // A created object without the link manager interface raises the same error as an unregistered
  // pair.
  if (!Supports(made, result)) RaiseNotFound(source, target);
  return result;
}

void CPmBOLinkManager::FreeCache() {
  std::lock_guard<std::mutex> guard(gLock);
  gCache.reset();
}

Integer CPmBOLinkManager::CachedCount() {
  std::lock_guard<std::mutex> guard(gLock);
  return gCache ? static_cast<Integer>(gCache->size()) : 0;
}

void FinalizeBOLinks() { CPmBOLinkManager::FreeCache(); }
