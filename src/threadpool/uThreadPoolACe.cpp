#include "threadpool/uThreadPoolACe.h"

#include <exception>
#include <mutex>

#include "appservices/iThreadPoolConfigACe.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmThreadPoolACe)

namespace {

IPtr<IPmTaskIdentification> IdentificationOf(const IPtr<ITask>& aTask) {
  // A nil task is no task of any owner: refused rather than called through.
  PM_ASSERT(aTask != nullptr, u"No task");
  return AsIntf<IPmTaskIdentification>(aTask);
}

bool TypeMatches(const IPtr<ITask>& aTask, TPmThreadPoolTypes aTypes) {
  return aTypes == 0 || InThreadPoolTypes(AsIntf<IPmTaskThreadPoolType>(aTask)->GetThreadPoolType(), aTypes);
}

}  // namespace

void TPmThreadPoolACe::DoInitialize() {
  inherited::DoInitialize();
  auto data = CFxDictionaryFactory<String, TPmThreadData>::New(nullptr, 0);
  // Found now, while the context holds its lock for this initialisation anyway, so that
  // making a pool later (also from a task's Start, under the monitor lock) does not take
  // the context's lock after the monitor lock: the context disposes this extension under
  // its lock, which takes the monitor lock after it.
  IPtr<IPmThreadPoolConfigACe> config = LookUpConfig();
  std::lock_guard g(fMonitor);
  fThreadData = std::move(data);
  fConfig = std::move(config);
}

IPtr<IPmThreadPoolConfigACe> TPmThreadPoolACe::LookUpConfig() {
  IPtr<IPmThreadPoolConfigACe> config;
  if (IPtr<IPmApplicationContext> context = GetAppContext())
    QueryExtension<IPmThreadPoolConfigACe>(context.get(), config);
  return config;
}

void TPmThreadPoolACe::DoDispose() {
  ShutDown();
  inherited::DoDispose();
}

void TPmThreadPoolACe::EnsureContextData(const String& aContextIdentification) {
  std::lock_guard g(fMonitor);
  if (!fThreadData || fThreadData->ContainsKey(aContextIdentification)) return;
  TPmThreadData data;
  data.Tasks = CFxCollectionsFactory<IPtr<ITask>>::NewList();
  data.ThreadPool = CFxDictionaryFactory<TPmThreadPoolType, TThreadPool*>::New(nullptr, 0);
  fThreadData->Add(aContextIdentification, data);
}

void TPmThreadPoolACe::AddAndStart(const IPtr<ITask>& aTask) {
  std::lock_guard g(fMonitor);
  if (!fThreadData) return;
  const String context = IdentificationOf(aTask)->GetContextIdentification();
  EnsureContextData(context);
  fThreadData->GetItem(context).Tasks->Add(aTask);
  aTask->Start();
}

void TPmThreadPoolACe::Remove(const IPtr<ITask>& aTask) {
  std::lock_guard g(fMonitor);
  if (!fThreadData) return;
  const String context = IdentificationOf(aTask)->GetContextIdentification();
  TPmThreadData data;
  if (fThreadData->TryGetValue(context, data)) data.Tasks->Remove(aTask);
}

Integer TPmThreadPoolACe::GetNotCanceledTasksCount(const String& aContextIdentification,
                                                   const String& aTaskIdentification, TPmThreadPoolTypes aTypes) {
  std::lock_guard g(fMonitor);
  TPmThreadData data;
  if (!fThreadData || !fThreadData->TryGetValue(aContextIdentification, data)) return 0;
  Integer count = 0;
  for (const IPtr<ITask>& task : data.Tasks->ToArray()) {
    if (!TypeMatches(task, aTypes)) continue;
    if (IdentificationOf(task)->GetTaskIdentification() != aTaskIdentification) continue;
    const Byte status = task->GetStatus();
    if (status != tsCanceled && status != tsException) ++count;
  }
  return count;
}

void TPmThreadPoolACe::ClearContextTasks(const String& aContextIdentification, const String& aTaskIdentification,
                                         TPmThreadPoolTypes aTypes) {
  std::lock_guard g(fMonitor);
  TPmThreadData data;
  if (!fThreadData || !fThreadData->TryGetValue(aContextIdentification, data)) return;
  const Integer count = data.Tasks->GetCount();
  for (Integer i = 0; i < count; ++i) {
    // A Cancel may have removed tasks from the list meanwhile.
    if (i >= data.Tasks->GetCount()) break;
    const IPtr<ITask> task = data.Tasks->GetItem(i);
    const String taskIdentification = IdentificationOf(task)->GetTaskIdentification();
    if (!TypeMatches(task, aTypes)) continue;
    if (!aTaskIdentification.empty() && aTaskIdentification != taskIdentification) continue;
    const Byte status = task->GetStatus();
    if (status == tsWaitingToRun || status == tsRunning) task->Cancel();
  }
}

void TPmThreadPoolACe::ClearTasks(const String& aContextIdentification, const String& aTaskdentification,
                                  TPmThreadPoolTypes aTypes) {
  std::lock_guard g(fMonitor);
  if (ZOZString::IsBlank(aContextIdentification)) {
    if (!fThreadData) return;
    for (const String& context : fThreadData->GetKeys()) ClearContextTasks(context, String(), aTypes);
  } else {
    ClearContextTasks(aContextIdentification, aTaskdentification, aTypes);
  }
}

TThreadPool* TPmThreadPoolACe::FindThreadPool(const String& aContextIdentification, TPmThreadPoolType aType) {
  std::lock_guard g(fMonitor);
  TPmThreadData data;
  TThreadPool* pool = nullptr;
  if (fThreadData && fThreadData->TryGetValue(aContextIdentification, data)) data.ThreadPool->TryGetValue(aType, pool);
  return pool;
}

TThreadPool* TPmThreadPoolACe::GetThreadPool(const String& aContextIdentification, TPmThreadPoolType aType) {
  if (TThreadPool* pool = FindThreadPool(aContextIdentification, aType)) return pool;
  IPtr<IPmThreadPoolConfigACe> config;
  {
    std::lock_guard g(fMonitor);
    config = fConfig;
  }
  // Not there at initialisation: asked for again, before the monitor lock is taken.
  if (!config) config = LookUpConfig();
  std::lock_guard g(fMonitor);
  if (!fThreadData) return nullptr;
  if (config && !fConfig) fConfig = config;
  EnsureContextData(aContextIdentification);
  const IPtr<IPmDictionary<TPmThreadPoolType, TThreadPool*>> pools =
      fThreadData->GetItem(aContextIdentification).ThreadPool;
  TThreadPool* pool = nullptr;
  if (pools->TryGetValue(aType, pool)) return pool;
  pool = New<TThreadPool>();
  {
    TScopeExit undo([&] { FreeObj(pool); });
    pools->Add(aType, pool);
    undo.Dismiss();
  }
  PM_ASSERT(aType == ptMain || aType == ptExecuting, u"ThreadPool type not inicialized");
  if (!config) throw Exception(u"Aplikační kontext neimplementuje interface IPmThreadPoolConfigACe");
  // Read anew for each limit; a value the pool refuses leaves that limit at its default.
  pool->SetMinWorkerThreads(aType == ptMain ? config->GetThreadMainCount() : config->GetThreadExecutingCount());
  pool->SetMaxWorkerThreads(aType == ptMain ? config->GetThreadMainCount() : config->GetThreadExecutingCount());
  return pool;
}

void TPmThreadPoolACe::ShutDown() {
  {
    std::lock_guard g(fMonitor);
    if (!fThreadData) return;
  }
  // A task whose Cancel fails does not keep the pools alive: the failure is passed on
  // after they are gone.
  std::exception_ptr cancelFailure;
  try {
    ClearTasks(String(), String(), 0);
  } catch (...) {
    cancelFailure = std::current_exception();
  }
  std::vector<TThreadPool*> pools;
  {
    std::lock_guard g(fMonitor);
    if (!fThreadData) return;  // another thread shut down meanwhile
    for (const String& context : fThreadData->GetKeys()) {
      const TPmThreadData data = fThreadData->GetItem(context);
      for (TPmThreadPoolType type : {ptMain, ptExecuting}) {
        TThreadPool* pool = nullptr;
        if (data.ThreadPool->TryGetValue(type, pool)) pools.push_back(pool);
      }
      // A pool recorded under a type of no use (its request failed) is not left behind.
      for (const auto& pair : data.ThreadPool->GetEnumerator())
        if (pair.Key != ptMain && pair.Key != ptExecuting) pools.push_back(pair.Value);
    }
    fThreadData = nullptr;
    fConfig = nullptr;
  }
  // Outside the lock: work items still running may call the service and find it shut down.
  for (TThreadPool* pool : pools) {
    try {
      FreeObj(pool);
    } catch (const Exception& e) {
      // The next pool is destroyed all the same; the failure is not lost.
      try {
        CFxLog::Log(GetLog(), llException,
                    Format(u"Thread pool shut-down failed: %s: %s", {e.ClassName(), e.Message()}));
      } catch (...) {
      }
    } catch (...) {
    }
  }
  if (cancelFailure) std::rethrow_exception(cancelFailure);
}
