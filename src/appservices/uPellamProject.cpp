/*
 * Turns a static table into registered application context extensions. Each row pairs an interface
 * identifier with a factory and says which context receives the object. When the project asks for
 * registration, the inherited registrations run first, then the table is walked from top to
 * bottom: the row's context is picked, a new object is created, and it is registered under the
 * row's identifier. To add a service, add a row; the loop needs no change.
 */
#include "appservices/uPellamProject.h"

#include "appservices/iBuildInfoACe.h"
#include "appservices/iFreeTimerLaterACe.h"
#include "appservices/iInteractiveACe.h"
#include "appservices/iPellamBIACe.h"
#include "appservices/iPellamClientACe.h"
#include "appservices/iPellamDataProtectionACe.h"
#include "appservices/iPellamEnvACe.h"
#include "appservices/iPellamScriptDebuggerACe.h"
#include "appservices/iPellamServerACe.h"
#include "appservices/iPellamTasksACe.h"
#include "appservices/iPellamTelemetryACe.h"
#include "appservices/iPellamUnusedNumbersACe.h"
#include "appservices/iProjectShutdownACe.h"
#include "appservices/iThreadPoolConfigACe.h"
#include "appservices/uBuildInfoACe.h"
#include "appservices/uFreeTimerLaterACe.h"
#include "appservices/uInteractiveACe.h"
#include "appservices/uPellamBIACe.h"
#include "appservices/uPellamClientACe.h"
#include "appservices/uPellamDataProtectionACe.h"
#include "appservices/uPellamEnvACe.h"
#include "appservices/uPellamScriptDebuggerACe.h"
#include "appservices/uPellamServerACe.h"
#include "appservices/uPellamTasksACe.h"
#include "appservices/uPellamTelemetryACe.h"
#include "appservices/uPellamUnusedNumbersACe.h"
#include "appservices/uProjectShutdownACe.h"
#include "appservices/uThreadPoolConfigACe.h"

PM_CLASS_IMPL(TPmPellamProject)

namespace {
// tTop means the context passed in as aTopAppContext, tProject the one that GetAppContext returns.
enum TTarget { tTop, tProject };

// A row holds only addresses, so nothing is created until the table is walked. The identifier and
// the factory must belong together: the compiler does not check that the created class implements
// the interface named beside it.
struct TRow {
  const TGUID* Iid;
  TObject* (*Create)();
  TTarget Target;
};

// Gives every class a factory of the same plain function type, so that one table can hold them
// all. The result is a bare TObject pointer, which the caller has to turn into an interface.
template <class T>
TObject* Make() {
  return New<T>();
}

// Registration order; the project's rows go into the project's own context.
const TRow kRows[] = {
    {&IPmPellamEnvACe::IID, Make<TPmPellamEnvACe>, tTop},
    {&IPmPellamClientACe::IID, Make<TPmPellamClientACE>, tTop},
    {&IPmInteractiveACe::IID, Make<TPmInteractiveACe>, tTop},
    {&IPmFreeTimerLaterACe::IID, Make<TPmFreeTimerLaterACe>, tTop},
    {&IPmPellamServerACe::IID, Make<TPmPellamServerACe>, tTop},
    {&IPmPellamBIACe::IID, Make<TPmPellamBIACE>, tTop},
    {&IPmPellamScriptDebuggerACe::IID, Make<TPmPellamScriptDebuggerACe>, tTop},
    {&IPmPellamUnusedNumbersACe::IID, Make<TPmPellamUnusedNumbersACe>, tProject},
    {&IPmBuildInfoACe::IID, Make<TPmBuildInfoACe>, tTop},
    {&IPmProjectShutdownACe::IID, Make<TPmProjectShutdownACe>, tProject},
    {&IPmPellamDataProtectionACe::IID, Make<TPmPellamDataProtectionACe>, tProject},
    {&IPmPellamTasksACe::IID, Make<TPmPellamTasksACe>, tProject},
    {&IPmPellamTelemetryACe::IID, Make<TPmPellamTelemetryACe>, tTop},
    {&IPmThreadPoolConfigACe::IID, Make<TPmThreadPoolConfigACe>, tTop},
};
}  // namespace

// Creates a new object for each row on every call, so a second call would register a second set of
// instances. Four of the fourteen rows go to the project's context, the other ten to the top one.
void TPmPellamProject::DoRegisterAplicationContextExtensions(IPmProject* aProject,
                                                            IPmApplicationContext* aTopAppContext) {
  // The inherited registrations come before those of the table; keep this order if one of them is
  // to be replaced or relied on.
  inherited::DoRegisterAplicationContextExtensions(aProject, aTopAppContext);
  for (const TRow& row : kRows) {
    // The raw pointer is wrapped explicitly so that both branches of the choice yield a smart
    // pointer.
    IPtr<IPmApplicationContext> target = row.Target == tTop ? IPtr<IPmApplicationContext>(aTopAppContext) : GetAppContext();
    // Registration is not part of the plain context interface, so the internals interface is asked
    // for on the chosen context.
    IPtr<IPmApplicationContextInternals> internals = AsIntf<IPmApplicationContextInternals>(target);
    IPtr<IPmApplicationContextExtension> ext = AsIntf<IPmApplicationContextExtension>(row.Create());
    // The local pointer ext lets go of the object at the end of each pass; from then on the
    // extension lives by the reference the context keeps.
    internals->RegisterExtension(*row.Iid, ext.get());
  }
}
