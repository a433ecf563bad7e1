/*
 * Builds the module's project: it creates the application object, fills the list of project
 * extensions and finalises the application before the base class does its own part. Extensions
 * join in three steps: the base class's, the five named here, then those of an optional hook,
 * which has to be set before RegisterExtensions runs.
 */
#include "driver/uHbdSAProject.h"

#include "driver/iDLLApplication.h"
#include "appservices/uPellamProject.h"
#include "driver/iFinalizeApp.h"
#include "driver/uGUIProject.h"
#include "driver/uMessageBoxWhenErrorProject.h"
#include "driver/uWindowsProject.h"
#include "profiler/uProfilerProject.h"

PM_CLASS_IMPL(TPmHbdSAProject)

namespace {
// Constant-initialised, so a value set during another file's static initialisation is not
// overwritten later.
constinit THbdSAExtraExtensions gExtra = nullptr;

void Add(IPmProjectExtensionsInternals* aInternals, TObject* aExtension) {
  aInternals->RegisterExtension(AsIntf<IPmProjectExtension>(aExtension));
}
}  // namespace

void SetHbdSAExtraExtensions(THbdSAExtraExtensions aProc) { gExtra = aProc; }

void TPmHbdSAProject::DoFinalizeApp() {
  FinalizeApp();
  inherited::DoFinalizeApp();
}

// In start-up order.
void TPmHbdSAProject::RegisterExtensions(IPmProjectExtensionsInternals* aInternals) {
  inherited::RegisterExtensions(aInternals);
  Add(aInternals, New<TPmWindowsProject>());
  Add(aInternals, New<TPmPellamProject>());
  Add(aInternals, New<TPmGUIProject>());
  Add(aInternals, New<TPmMessageBoxWhenErrorProject>());
  Add(aInternals, New<TPmProfilerProject>());
  if (gExtra) gExtra(aInternals);
}

IPtr<IPmApplication> TPmHbdSAProject::CreateApplication() {
  return AsIntf<IPmApplication>(static_cast<TObject*>(New<TPmDLLApplication>()));
}
