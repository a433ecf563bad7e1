/*
 * Serves named locks in two ways. The two table functions work straight on the lock table of a
 * server context and hold the table's own lock for the whole look-up and change. TPmServerLock
 * instead forwards its calls to a service object, turning the caller's key into a full key of
 * packed lock GUID, packed connection GUID and key. Two instances built from the same pair of
 * GUIDs therefore address the same keys, while a different pair keeps them apart.
 */
#include "backend/uServerLock.h"

#include <chrono>
#include <thread>

#include "appservices/iAppContextGlobal.h"
#include "persistence/uParams.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iRARIduDedid.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmServerLockParameters)

TPmServerLockParameters::TPmServerLockParameters() : fParameters(::New<TPmParameters>()) {}

TPmServerLockParameters::TPmServerLockParameters(const TPmLockInfo& lockInfo, TPmParameters* parameters)
    : fLockInfo(lockInfo), fParameters(::New<TPmParameters>()) {
  {
    // A destructor does not run for an object whose constructor raises, so without this guard
    // fParameters would leak when Assign fails.
    TScopeExit undo([&] { FreeObj(fParameters); });
    fParameters->Assign(parameters);
    undo.Dismiss();
  }
}

TPmServerLockParameters::~TPmServerLockParameters() { FreeObj(fParameters); }

IPtr<IPmServerLockParameters> TPmServerLockParameters::New(const TPmLockInfo& lockInfo, TPmParameters* parameters) {
  return ::New<TPmServerLockParameters>(lockInfo, parameters);
}

namespace {
template <class F>
auto WithLockedTable(const IPtr<IPmServerLockTable>& table, F proc) {
  // The table is locked before the cleanup is set up, so a LockList that raises is not followed by
  // UnlockList. The cleanup holds its own reference to the table, and proc gets a bare pointer
  // that is good only during the call.
  IPtr<IPmStrings<IPtr<IPmServerLockParameters>>> list = table->LockList();
  return WithCleanup([&] { return proc(list.get()); }, [table] { table->UnlockList(); });
}
}  // namespace

bool ServerLockTableTryAdd(const IPtr<IInterface>& serverContext, const String& id, const TPmLockInfo& info) {
  IPtr<IPmServerLockTable> table = AsIntf<IPmServerContext>(serverContext)->GetServerLocks();
  return WithLockedTable(table, [&](IPmStrings<IPtr<IPmServerLockParameters>>* list) {
    // Test and insertion happen under one hold of the table, so two callers cannot both find the
    // id absent. The second gets false and the first one's entry stays as it was.
    if (list->IndexOf(id) >= 0) return false;
    list->AddData(id, TPmServerLockParameters::New(info, nullptr));
    return true;
  });
}

void ServerLockTableRemoveOwn(const IPtr<IInterface>& serverContext, const String& id, const TGUID& guid) {
  IPtr<IPmServerLockTable> table = AsIntf<IPmServerContext>(serverContext)->GetServerLocks();
  WithLockedTable(table, [&](IPmStrings<IPtr<IPmServerLockParameters>>* list) {
    Integer i = list->IndexOf(id);
    if (i >= 0) {
      IPtr<IPmServerLockParameters> p = list->GetDataValue(i);
      // The id may have been freed and taken again by another owner since the caller added its
      // entry. Comparing the GUID keeps a late removal from deleting the new owner's entry.
      if (p && p->GetLockInfo().GUID == guid) list->Delete(i);
    }
    return true;
  });
}

PM_CLASS_IMPL(TPmServerLock)

TPmServerLock::TPmServerLock(const TGUID& lockId, const TGUID& connectionId, Integer timeOut) : fTimeOut(timeOut) {
  IPtr<IPmClassFactory> factory = AsIntf<IPmClassFactory>(GetGlobalApplicationContext());
  // Every later method goes through fLocks without a check, so construction has to succeed in
  // getting the service.
  fLocks = AsIntf<IPmComServerLock>(factory->CreateObject(CLSID_PmComServerLock));
  fLockID = ZOZGuid::Pack(lockId);
  fConnectionID = ZOZGuid::Pack(connectionId);
}

bool TPmServerLock::Acquire(const String& key) { return fLocks->Lock(FullKey(key), fTimeOut); }
bool TPmServerLock::Acquire(const String& key, TPmLockInfo& lockInfo) {
  return fLocks->Lock(FullKey(key), fTimeOut, lockInfo, true);
}
bool TPmServerLock::Acquire(const String& key, TPmLockInfo& lockInfo, TPmParameters* parameters) {
  return fLocks->Lock(FullKey(key), fTimeOut, lockInfo, parameters, true);
}
// Differs from Acquire with lock info only in passing false for releaseFromMainListAtDestroy.
bool TPmServerLock::AcquireWA(const String& key, TPmLockInfo& lockInfo) {
  return fLocks->Lock(FullKey(key), fTimeOut, lockInfo, false);
}

IPtr<IPmStringSet> TPmServerLock::FullKeys(const IPtr<IPmStringSet>& keys) const {
  IPtr<IPmStringSet> full = CFxHashSetFactory<String>::New(0);
  // A null set of keys becomes an empty set, so the service is handed a set in either case.
  if (keys) keys->Each([&](const String& k) { full->Add(FullKey(k)); });
  return full;
}

IPtr<IPmStringSet> TPmServerLock::Acquire(const IPtr<IPmStringSet>& keys) {
  IPtr<IPmStringSet> full = FullKeys(keys);
  IPtr<IPmStringSet> result = CFxHashSetFactory<String>::New(0);
  IPtr<IPmStringSet> taken = fLocks->Lock(full, fTimeOut);
  // The service answers with full keys. Cutting off the two packed GUIDs gives back the caller's
  // own keys, and a full key no longer than the prefix stands for the empty key.
  size_t prefix = fLockID.size() + fConnectionID.size();
  if (taken)
    taken->Each([&](const String& k) { result->Add(k.size() > prefix ? k.substr(prefix) : String()); });
  return result;
}

void TPmServerLock::Release(const String& key) { fLocks->Unlock(FullKey(key)); }
void TPmServerLock::Release(const String& key, const TGUID& lockInfoGUID) { fLocks->Unlock(FullKey(key), lockInfoGUID); }
void TPmServerLock::Release(const IPtr<IPmStringSet>& keys) { fLocks->Unlock(FullKeys(keys)); }
bool TPmServerLock::IsAcquired(const String& key) { return fLocks->IsLocked(FullKey(key)); }
// The prefix goes through FullKey too, which confines the search to this lock GUID and connection
// GUID.
bool TPmServerLock::IsAnyAcquired(const String& keyPrefix) { return fLocks->IsAnyLocked(FullKey(keyPrefix)); }
bool TPmServerLock::IsAcquired(const String& key, TPmLockInfo& lockInfo, TPmParameters* parameters) {
  return fLocks->IsLocked(FullKey(key), lockInfo, parameters);
}
// Passes no key, so the prefix of this instance does not narrow what is released; that is up to
// the service object.
void TPmServerLock::ReleaseAll() { fLocks->UnlockAll(); }

void TPmServerLock::ClientAccessToLocalFile(const String& fileName, const std::function<void()>& proc) {
  // The null connection GUID gives all callers the same prefix, so that clients on different
  // connections meet on one key.
  static constexpr TGUID kLocalFileLock = "{C8D83020-198C-413A-99D0-B804D5A84202}"_guid;
  TOwned<TPmServerLock> lock(::New<TPmServerLock>(kLocalFileLock, ZOZGuid::NullGuid, -1));
  // The computer name is part of the key because the same path on two machines means two files,
  // which must not block each other.
  String key = RARIduDedid::GetLocalComputerName() + u" " + fileName;
  while (!lock->Acquire(key)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Set up only once the lock is held, so a failed Acquire is never answered with a Release. It is
  // declared after lock and hence runs before lock is destroyed.
  TScopeExit atEnd([&] { lock->Release(key); });
  proc();
}
