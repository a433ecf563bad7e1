/*
 * Registers the GUI services as extensions of application contexts, then prepares the wait windows
 * and the visual style. InitializeuGUIProject has to run first, because NewFromFactory raises
 * while there is no factory registry. Registration puts the services into the contexts, run
 * preparation fetches some of them back by interface, and disposal shuts the thread pools down.
 * Registration and preparation call the inherited step before their own work, DoDispose after it.
 * The registry and the grid table are file-level state, shared by all instances.
 */
#include "driver/uGUIProject.h"

#include <utility>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iProject.h"
#include "appservices/uSimpleIOC.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/iPmImageListACe.h"
#include "controls/iPmWinTaskBarACe.h"
#include "controls/uPmImageListACe.h"
#include "controls/uPmWaitWin.h"
#include "frames/uDialogServices.h"
#include "frames/uGUIServicesACe.h"
#include "frames/uOstrelStylesACe.h"
#include "frames/uWinTaskBarACe.h"
#include "runtime/iZOZStyle.h"
#include "threadpool/iThreadPoolACe.h"
#include "threadpool/uThreadPoolACe.h"

PM_CLASS_IMPL(TPmCustomGUIProject)
PM_CLASS_IMPL(TPmCustomGUIProjectWithStyle)
PM_CLASS_IMPL(TPmGUIProject)

namespace {
// A raw pointer that owns one counted reference, taken in InitializeuGUIProject and given back in
// FinalizeuGUIProject.
constinit IPmSimpleIOC* gGUIFactories = nullptr;
constinit const TClassesGridRow* gGridRows = nullptr;
constinit size_t gGridCount = 0;

template <class T>
IPtr<IInterface> NewExtension() {
  return IPtr<IInterface>(AsIntf<IPmApplicationContextExtension>(static_cast<TObject*>(New<T>())));
}

IPtr<IPmApplicationContextExtension> NewFromFactory(const char16_t* aType) {
  if (!gGUIFactories) throw EInvalidOperation(u"The GUI project's factories are not initialised");
  return AsIntf<IPmApplicationContextExtension>(gGUIFactories->New(aType));
}

IPtr<IPmApplicationContext> ProjectContext(IPmProject* aProject) {
  return AsIntf<IPmAppContext>(static_cast<IInterface*>(aProject))->GetAppContext();
}
}  // namespace

IPmSimpleIOC* TPmCustomGUIProject::Factories() { return gGUIFactories; }

void CheckClassesGridOrder(const TClassesGridRow* aRows, size_t aCount) {
  // Kinds 0, 1, 3 fail at i = 2, because 3 is not 2. A count of 0 passes without touching aRows.
  for (size_t i = 0; i < aCount; ++i)
    PM_ASSERT(aRows[i].Kind == i, u"Invalid order in aClassesGridGuids");
}

void SetClassesGridTable(const TClassesGridRow* aRows, size_t aCount) {
  // Only the pointer is kept, so the rows must stay valid for as long as a start-up check can
  // still run.
  gGridRows = aRows;
  // A null table forces the count to 0, which keeps CheckClassesGridOrder from reading through the
  // null pointer.
  gGridCount = aRows ? aCount : 0;
}

void TPmCustomGUIProject::DoRegisterAplicationContextExtensions(IPmProject* aProject,
                                                               IPmApplicationContext* aTopAppContext) {
  inherited::DoRegisterAplicationContextExtensions(aProject, aTopAppContext);
  IPtr<IPmApplicationContextInternals> top = AsIntf<IPmApplicationContextInternals>(aTopAppContext);
  top->RegisterExtension(IPmImageListACe::IID, NewFromFactory(ImageListType).get());
  top->RegisterExtension(IPmWinTaskBarACe::IID, NewFromFactory(WinTaskBarType).get());
  // The GUI services go into this extension's own context, not the top one; DoRunPreparation looks
  // them up in that same context.
  AsIntf<IPmApplicationContextInternals>(GetAppContext())
      ->RegisterExtension(IPmGUIServicesACe::IID, NewFromFactory(GUIServicesType).get());
  IPtr<IPmApplicationContextExtension> pools =
      AsIntf<IPmApplicationContextExtension>(static_cast<TObject*>(New<TPmThreadPoolACe>()));
  top->RegisterExtension(IPmThreadPoolACe::IID, pools.get());
  SetPmStyle(AsIntf<IPmStyle>(GetAppContext()));
}

void TPmCustomGUIProject::DoRunPreparation(IPmProject* aProject) {
  inherited::DoRunPreparation(aProject);
  TPmWaitWinManager* waits = GetWaitWinManager();
  waits->fProcessFormsMessages = true;
  // The wait manager holds this reference beyond the call, until DoDispose clears it.
  waits->fWinTaskBarACe = GetExtension<IPmWinTaskBarACe>(ProjectContext(aProject).get());
  GetExtension<IPmGUIServicesACe>(GetAppContext().get())
      ->SetDialogServices(AsIntf<IPmDialogServices>(static_cast<TObject*>(New<TPmDialogServices>())));
  CheckClassesGridOrder(gGridRows, gGridCount);
}

void TPmCustomGUIProject::DoDispose() {
  // Lets go of the taskbar service stored by DoRunPreparation. The manager itself may be absent
  // here, hence the test.
  if (TPmWaitWinManager* waits = GetWaitWinManager()) waits->fWinTaskBarACe = nullptr;
  IPtr<IPmApplicationContext> context;
  try {
    context = GetAppContext();
  } catch (const EProjectException&) {
    // Never connected: nothing was handed out through it.
  }
  IPtr<IPmThreadPoolACe> pools;
  bool supplied = false;
  try {
    // Both caught exceptions lead to the same result: supplied stays false, the shut-down is
    // skipped and the inherited disposal still runs.
    supplied = context && QueryExtension<IPmThreadPoolACe>(context.get(), pools);
  } catch (const EApplicationContext&) {
    // A disposed context supplies nothing any more; its pools went with it.
  }
  if (supplied) pools->ShutDown();
  inherited::DoDispose();
}

void TPmCustomGUIProjectWithStyle::DoRegisterAplicationContextExtensions(IPmProject* aProject,
                                                                        IPmApplicationContext* aTopAppContext) {
  inherited::DoRegisterAplicationContextExtensions(aProject, aTopAppContext);
  AsIntf<IPmApplicationContextInternals>(aTopAppContext)
      ->RegisterExtension(IPmOstrelStyleManagerACe::IID, NewFromFactory(StyleManagerType).get());
}

void TPmCustomGUIProjectWithStyle::DoRunPreparation(IPmProject* aProject) {
  inherited::DoRunPreparation(aProject);
  // Comes last because DoSetStyle needs the style manager, which the registration step must
  // already have put into a context.
  DoSetStyle(aProject);
}

void TPmGUIProject::DoSetStyle(IPmProject* aProject) {
  GetExtension<IPmOstrelStyleManagerACe>(ProjectContext(aProject).get())->SetStyleFromRegistry(ssOstrel);
}

void InitializeuGUIProject() {
  IPtr<IPmSimpleIOC> ioc = AsIntf<IPmSimpleIOC>(static_cast<TObject*>(New<TPmSimpleIOC>()));
  ioc->RegisterType(TPmCustomGUIProject::WinTaskBarType, NewExtension<TPmWinTaskBarACe>);
  ioc->RegisterType(TPmCustomGUIProject::ImageListType, NewExtension<TPmImageListACe>);
  ioc->RegisterType(TPmCustomGUIProject::GUIServicesType, NewExtension<TPmGUIServicesACe>);
  ioc->RegisterType(TPmCustomGUIProject::StyleManagerType, NewExtension<TPmOstrelStyleManagerACe>);
  gGUIFactories = ioc.get();
  // The local ioc drops its own reference on return; without this extra one the registry would be
  // destroyed and the global left dangling.
  gGUIFactories->_AddRef();
}

void FinalizeuGUIProject() {
  // The global is emptied before the release, so a second call does nothing and NewFromFactory
  // raises instead of using a freed registry.
  if (IPmSimpleIOC* f = std::exchange(gGUIFactories, nullptr)) f->_Release();
}
