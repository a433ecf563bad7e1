/*
 * Holds the non-template part of the collections: their error texts, the helpers that raise them,
 * and the lock shared by the thread-guarded lists. The final release takes that lock, and
 * BeforeDestruction gives it back once the inner list is dropped.
 */
#include "runtime/uGenericsCollections.h"

#include "runtime/iZOZSystem.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmListString)
PM_CLASS_IMPL(TPmThreadGuarded)

namespace {
const char16_t* const SDuplicateItem = u"Pokus o přidání duplicitní položky do %s<%s> seznamu.";
const char16_t* const SLockedRelease = u"Pokus o uvolnění zamknutého %s<%s> seznamu.";
const char16_t* const SChangeDuringIteration =
    u"Nelze měnit položky v průběhu iterace.\r\nBylo nalezeno problematické místo v programu.\r\n\r\n"
    u"Prosím zavolejte na zákaznickou podporu a sdělte jí, při jaké operaci došlo k této chybě.\r\n\r\n"
    u"Zobrazení této chyby souvisí s úpravou provedenou v Bug (id=69133), která zabezpečuje konzistenci dat "
    u"průběhu iterace.";
}  // namespace

namespace pm_collections {
void AssertionFailed(const String& msg, int line) { AssertFailed(msg, "uGenericsCollections", line); }
void RaiseChangeDuringIteration(int line) { AssertionFailed(SChangeDuringIteration, line); }
void RaiseNotImplemented() { throw ENotImplemented(u"not implemented"); }
}  // namespace pm_collections

// --- TPmThreadGuarded ---

void TPmThreadGuarded::EnterLock() {
  fLock.Enter();
  // The depth is changed only while the lock is held, here after entering and in LeaveLock before
  // leaving.
  ++fDepth;
}

void TPmThreadGuarded::LeaveLock() {
  --fDepth;
  fLock.Leave();
}

Integer TPmThreadGuarded::_Release() {
  if (RefCount() == 1 && !Destroying()) {
    // TryEnter fails at once instead of waiting when another thread holds the lock.
    if (!fLock.TryEnter())
      throw ENRLGenericsCollectionsException(ZOZSystem::Format(SLockedRelease, {GenericName(), ElementTypeName()}));
    ++fDepth;  // held through the destruction
  }
  return inherited::_Release();
}

void TPmThreadGuarded::BeforeDestruction() {
  auto leaveAll = [this] {
    while (fDepth > 0) LeaveLock();
  };
  {
    // Leaves once per entry, even if DropInnerList throws: one unmatched LockList by this thread
    // plus the entry from _Release makes two.
    TScopeExit atEnd([&] { leaveAll(); });
    DropInnerList();
  }
  inherited::BeforeDestruction();
}

void TPmThreadGuarded::RaiseDuplicate() const {
  throw ENRLGenericsCollectionsException(ZOZSystem::Format(SDuplicateItem, {GenericName(), ElementTypeName()}));
}

