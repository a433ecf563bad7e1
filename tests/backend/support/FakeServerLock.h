// The fakes of the server-lock side, kept apart from the other fakes because the
// platform collections they use cannot meet runtime/Core.Types.h in one source.
#pragma once

#include "backend/support/CallLog.h"
#include "backend/uServerLock.h"

// The server's lock table with its server context.
IPtr<IInterface> NewFakeServerContext();
std::vector<std::string> LockTableIds(const IPtr<IInterface>& serverContext);
// Adds an entry for id carrying the given GUID, as another session would.
void LockTableAdd(const IPtr<IInterface>& serverContext, const String& id, const TGUID& guid);
// Replaces the data of id's entry by one carrying the given GUID.
void LockTableReplace(const IPtr<IInterface>& serverContext, const String& id, const TGUID& guid);

// The host's server-lock service: keys held in a set, every call logged; a key asked
// for while in DenyLeft > 0 is refused once per count.
class TFakeComServerLock : public TImplements<TInterfacedObject, IPmComServerLock> {
  PM_CLASS_INLINE(TFakeComServerLock, u"TFakeComServerLock", TImplements<TInterfacedObject, IPmComServerLock>)
 public:
  TFakeComServerLock() = default;
  explicit TFakeComServerLock(TCallLog* log) : fLog(log) {}
  bool Lock(const String& key, Integer timeOut) override;
  bool Lock(const String& key, Integer timeOut, TPmLockInfo& lockInfo, bool releaseAtDestroy) override;
  bool Lock(const String& key, Integer timeOut, TPmLockInfo& lockInfo, TPmParameters* parameters,
            bool releaseAtDestroy) override;
  IPtr<IPmStringSet> Lock(const IPtr<IPmStringSet>& keys, Integer timeOut) override;
  void Unlock(const String& key) override;
  void Unlock(const String& key, const TGUID& lockInfoGUID) override;
  void Unlock(const IPtr<IPmStringSet>& keys) override;
  bool IsAnyLocked(const String& keyPrefix) override;
  bool IsLocked(const String& key) override;
  bool IsLocked(const String& key, TPmLockInfo& lockInfo, TPmParameters* parameters) override;
  void UnlockAll() override;

  int DenyLeft = 0;
  std::vector<String> Held;

 private:
  bool Take(const String& key);
  TCallLog* fLog = nullptr;
};

// Registers, in the global application context, a class factory that makes the given
// server-lock service; unregisters it when destroyed.
class TGlobalLockFactory {
 public:
  explicit TGlobalLockFactory(IPtr<IPmComServerLock> service);
  ~TGlobalLockFactory();

 private:
  IPtr<IInterface> fExtension;
};
