/*
 * Tears down process-wide state; without a global context the second step is skipped.
 */
#include "driver/iFinalizeApp.h"

#include "appservices/iAppContextGlobal.h"
#include "driver/uDLLHooks.h"

void FinalizeApp() {
  CFxDllHooks::FreeHookLibraries();
  if (IPtr<IPmApplicationContext> top = GetGlobalApplicationContext()) AsIntf<IPmDisposable>(top)->Dispose();
}
