/*
 * Runs one command on a backend service and returns its reply. An object space supplies the
 * application context and session connection; the full form of Cmd then takes a service from the
 * pool, or creates one when none is free, and executes the command between profiler entry and
 * exit. Pool and profiler are cached per thread for the context last used, and a thread-finalize
 * procedure deletes that cache.
 */
#include "backend/Backend.Svc.h"

#include "appservices/iPmProfiler.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/ScopeExit.h"

namespace {

// The calling thread's service pool and backend profiler, with the context they came from.
struct TRunThreadState {
  IPmApplicationContext* Context = nullptr;  // identity only
  IPtr<IPmBackendServicePool> Pool;
  IPtr<IPmProfiler> Profiler;
};

thread_local TRunThreadState* tState = nullptr;

void ReleaseRunThreadState() {
  // Cleared before the delete, so code run while the references are released finds no state rather
  // than one being destroyed.
  TRunThreadState* state = tState;
  tState = nullptr;
  delete state;
}

TRunThreadState& StateFor(IPmApplicationContext* context) {
  if (!tState) tState = new TRunThreadState;
  if (tState->Context != context) {
    tState->Pool = nullptr;
    tState->Profiler = nullptr;
    tState->Context = context;
  }
  return *tState;
}

const String kRunClass = u"Run";

}  // namespace

TConnection Run::ObjectSpaceConnection(const IPtr<IPmObjectSpace>& objectSpace) {
  IPtr<IConnectionItem> connection = objectSpace->GetConnection();
  // An object space without a connection is a caller's fault: a clear error, not a crash.
  PM_ASSERT(connection, u"The object space has no connection.");
  return Maybe::Some(connection->GetSessionConnectionItem());
}

IPtr<IMsg> Run::Cmd(const IPtr<IPmObjectSpace>& objectSpace, const IPtr<ICmd>& cmd) {
  TConnection connection = ObjectSpaceConnection(objectSpace);
  return Cmd(objectSpace->GetAppContext(), connection, cmd);
}

IPtr<IMsg> Run::Cmd(const IPtr<IPmApplicationContext>& appContext, const TConnection& connection,
                    const IPtr<ICmd>& cmd) {
  if (!cmd) return nullptr;
  TConnection conn = connection;
  TRunThreadState& state = StateFor(appContext.get());
  if (!state.Pool) state.Pool = AsIntf<IPmBackendServicePoolACe>(appContext)->GetServicePool();
  // Held locally: a nested Cmd on this thread with another context would reset state.Pool, yet the
  // service must go back to the pool it came from.
  IPtr<IPmBackendServicePool> pool = state.Pool;
  IPtr<IService> service = pool->Acquire();
  IPtr<IMsg> reply;
  {
    // Captures service by reference, so one created below also ends up in the pool. Being declared
    // before exitProc, it runs after it, also when Execute raises.
    TScopeExit atEnd([&] { pool->Release(service); });
    if (!service) {
      IPtr<IPmClassFactory> factory = AsIntf<IPmClassFactory>(appContext);
      service = AsIntf<IService>(factory->CreateObject(CLSID_BackendService));
    }
    String name = cmd->GetClassName();
    if (!state.Profiler) {
      IPtr<IPmProfilerACe> profilerACe;
      if (Supports(appContext, profilerACe)) state.Profiler = profilerACe->GetBackendProfiler();
    }
    IPtr<IPmProfiler> profiler = state.Profiler;
    if (profiler) profiler->EnterProc(kRunClass, name, nullptr);
    TScopeExit exitProc([&] {
      if (profiler) profiler->ExitProc(kRunClass, name, nullptr);
    });
    reply = service->Execute(cmd, conn);
  }
  return reply;
}

void InitializeBackendSvc() { AddThreadFinalizeProc(ReleaseRunThreadState); }

void FinalizeBackendSvc() { RemoveThreadFinalizeProc(ReleaseRunThreadState); }
