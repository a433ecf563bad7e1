// Built into a copy of the module: one more project extension, which fails the start in
// its run preparation.
#include "appservices/uProjectExtension.h"
#include "driver/uHbdSAProject.h"

namespace {
class TFailingStartExtension : public TPmProjectExtension {
  PM_CLASS(TFailingStartExtension, TPmProjectExtension)
 protected:
  void DoRunPreparation(IPmProject*) override { throw EConvertError(u"start refused"); }
};
PM_CLASS_IMPL(TFailingStartExtension)

void AddFailing(IPmProjectExtensionsInternals* aInternals) {
  aInternals->RegisterExtension(AsIntf<IPmProjectExtension>(static_cast<TObject*>(New<TFailingStartExtension>())));
}

// Before the module's own load function, which runs at the default priority.
__attribute__((constructor(101))) void InstallFailingStart() { SetHbdSAExtraExtensions(AddFailing); }
}  // namespace
