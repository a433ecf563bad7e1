// Server locks: named locks kept by the host's server-lock service, which all clients of
// one server share, and the client facade that confines keys to one lock kind and connection.
#pragma once

#include <functional>

#include "backend/iClassFactory.h"
#include "sys/system/Interfaces.h"

class TPmParameters;
struct IPmServerLockParameters;
template <class T>
struct IPmHashSet;
template <class T>
struct IPmThreadStrings;
using IPmServerLockTable = IPmThreadStrings<IPtr<IPmServerLockParameters>>;

struct TPmLockInfo {
  TDateTime CreatedAt{};
  Integer TimeOut = 0;
  String UserName;
  String MachineName;
  String OstrelLoginUserName;
  UInt64 ClientPID = 0;
  TGUID GUID{};
  bool IsOwnLock = false;
  static TPmLockInfo Init() { return TPmLockInfo{}; }
};

struct IPmServerLockParameters : IInterface {
  static constexpr TGUID IID = "{29F31291-B427-406E-9F09-6EC8139E2B05}"_guid;
  virtual TPmLockInfo GetLockInfo() = 0;
  virtual TPmParameters* GetParameters() = 0;
};

class TPmServerLockParameters : public TImplements<TInterfacedObject, IPmServerLockParameters> {
  PM_CLASS(TPmServerLockParameters, TImplements<TInterfacedObject, IPmServerLockParameters>)
 public:
  TPmServerLockParameters();
  TPmServerLockParameters(const TPmLockInfo& lockInfo, TPmParameters* parameters);
  ~TPmServerLockParameters() override;
  TPmLockInfo GetLockInfo() override { return fLockInfo; }
  TPmParameters* GetParameters() override { return fParameters; }
  const TPmLockInfo& LockInfo() const { return fLockInfo; }
  TPmParameters* Parameters() const { return fParameters; }
  // Copies the lock info and the parameters (nil leaves the tree empty).
  static IPtr<IPmServerLockParameters> New(const TPmLockInfo& lockInfo, TPmParameters* parameters);

 private:
  TPmLockInfo fLockInfo;
  TPmParameters* fParameters = nullptr;
};

using IPmStringSet = IPmHashSet<String>;

struct IPmComServerLock : IInterface {
  static constexpr TGUID IID = "{D3CDE403-4967-11D1-BB67-0020AFF92537}"_guid;
  virtual bool Lock(const String& key, Integer timeOut) = 0;
  virtual bool Lock(const String& key, Integer timeOut, TPmLockInfo& lockInfo, bool releaseFromMainListAtDestroy) = 0;
  virtual bool Lock(const String& key, Integer timeOut, TPmLockInfo& lockInfo, TPmParameters* parameters,
                    bool releaseFromMainListAtDestroy) = 0;
  virtual IPtr<IPmStringSet> Lock(const IPtr<IPmStringSet>& keys, Integer timeOut) = 0;
  virtual void Unlock(const String& key) = 0;
  virtual void Unlock(const String& key, const TGUID& lockInfoGUID) = 0;
  virtual void Unlock(const IPtr<IPmStringSet>& keys) = 0;
  virtual bool IsAnyLocked(const String& keyPrefix) = 0;
  virtual bool IsLocked(const String& key) = 0;
  virtual bool IsLocked(const String& key, TPmLockInfo& lockInfo, TPmParameters* parameters) = 0;
  virtual void UnlockAll() = 0;
};

// The server context that a session's GetServerContext supports.
struct IPmServerContext : IInterface {
  static constexpr TGUID IID = "{4E52ACF1-0940-4866-89E4-CE0AF1685B89}"_guid;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual IPtr<IPmServerLockTable> GetServerLocks() = 0;
};

// The server's lock table (of a server context) as the with-lock command uses it, each
// under the table's lock: adds an entry for id unless one is there (false then), and
// removes the entry of id only while it still carries the given GUID.
bool ServerLockTableTryAdd(const IPtr<IInterface>& serverContext, const String& id, const TPmLockInfo& info);
void ServerLockTableRemoveOwn(const IPtr<IInterface>& serverContext, const String& id, const TGUID& guid);

// The class identifier of the host's server-lock service object.
inline constexpr TGUID CLSID_PmComServerLock = "{D3CDE404-4967-11D1-BB67-0020AFF92537}"_guid;

class TPmServerLock : public TObject {
  PM_CLASS(TPmServerLock, TObject)
 public:
  // The service object comes from the global application context's class factory.
  TPmServerLock(const TGUID& lockId, const TGUID& connectionId, Integer timeOut);

  bool Acquire(const String& key);
  bool Acquire(const String& key, TPmLockInfo& lockInfo);
  bool Acquire(const String& key, TPmLockInfo& lockInfo, TPmParameters* parameters);
  bool AcquireWA(const String& key, TPmLockInfo& lockInfo);
  IPtr<IPmStringSet> Acquire(const IPtr<IPmStringSet>& keys);
  void Release(const String& key);
  void Release(const String& key, const TGUID& lockInfoGUID);
  void Release(const IPtr<IPmStringSet>& keys);
  bool IsAcquired(const String& key);
  bool IsAnyAcquired(const String& keyPrefix);
  bool IsAcquired(const String& key, TPmLockInfo& lockInfo, TPmParameters* parameters);
  void ReleaseAll();

  // Lets one client of this machine at a time work on the file: waits for the lock
  // (10 ms between tries), runs proc and releases the lock, also when proc raises.
  static void ClientAccessToLocalFile(const String& fileName, const std::function<void()>& proc);

  String FullKey(const String& key) const { return fLockID + fConnectionID + key; }

 private:
  IPtr<IPmStringSet> FullKeys(const IPtr<IPmStringSet>& keys) const;

  IPtr<IPmComServerLock> fLocks;
  String fLockID;
  String fConnectionID;
  Integer fTimeOut = 0;
};
