// The thread-pool service extension: one pool per owner and pool type, and the owners'
// tasks.
#pragma once

#include "appservices/iThreadPoolConfigACe.h"
#include "appservices/uAppContextExt.h"
#include "runtime/iGenericsCollections.h"
#include "sys/system/SyncObjs.h"
#include "threadpool/iThreadPoolACe.h"

class TPmThreadPoolACe : public TACeImplements<TPmACeWithLogSupport, IPmThreadPoolACe> {
  PM_CLASS(TPmThreadPoolACe, TACeImplements<TPmACeWithLogSupport, IPmThreadPoolACe>)
 public:
  struct TPmThreadData {
    IPtr<IPmList<IPtr<ITask>>> Tasks;
    IPtr<IPmDictionary<TPmThreadPoolType, TThreadPool*>> ThreadPool;  // the pools are owned
    bool operator==(const TPmThreadData& o) const { return Tasks == o.Tasks && ThreadPool == o.ThreadPool; }
  };

  TPmThreadPoolACe() = default;

  // All six hold the extension's monitor lock (re-entrant), not the base's Lock.
  void AddAndStart(const IPtr<ITask>& aTask) override;
  void Remove(const IPtr<ITask>& aTask) override;
  Integer GetNotCanceledTasksCount(const String& aContextIdentification, const String& aTaskIdentification,
                                   TPmThreadPoolTypes aTypes) override;
  void ClearTasks(const String& aContextIdentification, const String& aTaskdentification,
                  TPmThreadPoolTypes aTypes) override;
  TThreadPool* GetThreadPool(const String& aContextIdentification, TPmThreadPoolType aType) override;
  void ShutDown() override;

 protected:
  void DoInitialize() override;
  void DoDispose() override;

 private:
  void EnsureContextData(const String& aContextIdentification);
  void ClearContextTasks(const String& aContextIdentification, const String& aTaskIdentification,
                         TPmThreadPoolTypes aTypes);
  // The pool already made, or nil.
  TThreadPool* FindThreadPool(const String& aContextIdentification, TPmThreadPoolType aType);

  IPtr<IPmThreadPoolConfigACe> LookUpConfig();

  TMonitorLock fMonitor;
  IPtr<IPmThreadPoolConfigACe> fConfig;  // the context's thread-pool settings, once found
  IPtr<IPmDictionary<String, TPmThreadData>> fThreadData;  // nil before initialisation and after ShutDown
};
