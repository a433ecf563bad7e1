#include "driver/uHbdSAProject.h"

#include "driver/iDLLApplication.h"
#include "appservices/uPellamProject.h"
#include "driver/iFinalizeApp.h"
#include "driver/uGUIProject.h"
#include "driver/uWindowsProject.h"

PM_CLASS_IMPL(TPmHbdSAProject)

namespace {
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

// In start-up order; the message-box and profiler extensions join with their layers.
void TPmHbdSAProject::RegisterExtensions(IPmProjectExtensionsInternals* aInternals) {
  inherited::RegisterExtensions(aInternals);
  Add(aInternals, New<TPmWindowsProject>());
  Add(aInternals, New<TPmPellamProject>());
  Add(aInternals, New<TPmCustomGUIProject>());
  if (gExtra) gExtra(aInternals);
}

IPtr<IPmApplication> TPmHbdSAProject::CreateApplication() {
  return AsIntf<IPmApplication>(static_cast<TObject*>(New<TPmDLLApplication>()));
}
