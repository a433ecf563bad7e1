// The application context's exceptions, texts and the process-wide top context.
// The interfaces themselves are declared in runtime/iAppContext.h.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"

PM_DECLARE_EXCEPTION(EApplicationContext, Exception, u"")
PM_DECLARE_EXCEPTION(EApplicationContextDependenceNotFound, EApplicationContext, u"")

// Texts of the context; %s is the braced GUID.
extern const Char* const rsACDisposed;            // 65004
extern const Char* const rsACNotRegistered;       // 65005
extern const Char* const rsACRequires;            // 65006
extern const Char* const rsACAlreadyRegistered;   // 65007
extern const Char* const rsACInParent;            // 64976
extern const Char* const rsACNotAvailable;        // 64977
extern const Char* const rsACCyclicRequirement;

// The process-wide top context (no parent); null outside the units' lifetime.
IPtr<IPmApplicationContext> GetGlobalApplicationContext();

void InitializeiAppContext();
void FinalizeiAppContext();
