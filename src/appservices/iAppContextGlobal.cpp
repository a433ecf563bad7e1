/*
 * Holds the process-wide top context between its unit's initialisation and finalisation, and
 * defines the context's exceptions and Czech messages.
 */
#include "appservices/iAppContextGlobal.h"

#include "appservices/uAppContext.h"

PM_CLASS_IMPL(EApplicationContext)
PM_CLASS_IMPL(EApplicationContextDependenceNotFound)

const Char* const rsACDisposed = u"Operace není proveditelná, protože instance již uvolnila své zdroje!";
const Char* const rsACNotRegistered = u"Doplněk %s není zaregistrovaný.";
const Char* const rsACRequires = u"Inicializace vyžaduje doplněk %s.";
const Char* const rsACAlreadyRegistered = u"Doplněk %s je již zaregistrovaný.";
const Char* const rsACInParent = u"Doplněk %s obsahuje rodičovský kontext.";
const Char* const rsACNotAvailable = u"Aplikační kontext není k dispozici!";
const Char* const rsACCyclicRequirement = u"Doplněk %s vyžaduje sám sebe přes své závislosti.";

namespace {
IPtr<IPmApplicationContext> gGlobalContext;
}

IPtr<IPmApplicationContext> GetGlobalApplicationContext() { return gGlobalContext; }

// The null argument means no parent, which makes this the top context.
void InitializeiAppContext() { gGlobalContext = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr)); }

void FinalizeiAppContext() {
  // The global is emptied before disposal, so code run by Dispose cannot fetch the context being
  // torn down, while the local reference keeps it alive until the end.
  IPtr<IPmApplicationContext> ctx = std::move(gGlobalContext);
  if (!ctx) return;
  IPtr<IPmDisposable> d;
  if (Supports(ctx, d)) d->Dispose();
}
