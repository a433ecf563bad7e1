#include "driver/uGUIProject.h"

#include "appservices/iAppContextGlobal.h"
#include "threadpool/iThreadPoolACe.h"
#include "threadpool/uThreadPoolACe.h"

PM_CLASS_IMPL(TPmCustomGUIProject)

void TPmCustomGUIProject::DoRegisterAplicationContextExtensions(IPmProject* aProject,
                                                               IPmApplicationContext* aTopAppContext) {
  inherited::DoRegisterAplicationContextExtensions(aProject, aTopAppContext);
  IPtr<IPmApplicationContextExtension> pools =
      AsIntf<IPmApplicationContextExtension>(static_cast<TObject*>(New<TPmThreadPoolACe>()));
  AsIntf<IPmApplicationContextInternals>(aTopAppContext)->RegisterExtension(IPmThreadPoolACe::IID, pools.get());
}

void TPmCustomGUIProject::DoDispose() {
  IPtr<IPmApplicationContext> context;
  try {
    context = GetAppContext();
  } catch (const EProjectException&) {
    // Never connected: nothing was handed out through it.
  }
  IPtr<IPmThreadPoolACe> pools;
  bool supplied = false;
  try {
    supplied = context && QueryExtension<IPmThreadPoolACe>(context.get(), pools);
  } catch (const EApplicationContext&) {
    // A disposed context supplies nothing any more; its pools went with it.
  }
  if (supplied) pools->ShutDown();
  inherited::DoDispose();
}
