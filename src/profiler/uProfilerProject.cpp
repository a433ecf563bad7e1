/*
 * Puts the profiler into the application context in two steps: registration creates the extension,
 * and initialisation then looks it up, gives it its areas and the event store and hooks the
 * application's shortcuts. Disposal undoes the hook and the store before the base class ends.
 */
#include "profiler/uProfilerProject.h"

#include "appservices/uPellamCmdLine.h"
#include "profiler/iProfilerAreas.h"
#include "profiler/uProfilerACe.h"
#include "profiler/uProfilerDataStore.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/Messages.h"

PM_CLASS_IMPL(TPmProfilerProject)

void TPmProfilerProject::DoRegisterAplicationContextExtensions(IPmProject* AProject,
                                                               IPmApplicationContext* ATopAppContext) {
  TPmProjectExtension::DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
  IPtr<IPmProfilerACe> ace = AsIntf<IPmProfilerACe>(static_cast<TObject*>(New<TPmProfilerACe>()));
  AsIntf<IPmApplicationContextInternals>(ATopAppContext)->RegisterExtension(IPmProfilerACe::IID, ace.get());
}

void TPmProfilerProject::DoInitializeAplicationContextExtensions(IPmProject* AProject,
                                                                 IPmApplicationContext* ATopAppContext) {
  AProject->Log(llEnter, u"DoInitializeAplicationContextExtensions_DataStore");
  TPmProjectExtension::DoInitializeAplicationContextExtensions(AProject, ATopAppContext);
  IPtr<IPmProfilerACe> ace = AsIntf<IPmProfilerACe>(ATopAppContext);
  RegisterProfilerAreas(ace);
  InitStore(AProject, ace);
  AProject->Log(llLeave, String());
  AProject->Log(llEnter, u"RegisterAplicationContextExtensions_AppEvents");
  // A repeated initialisation keeps the existing hook, so the shortcut is not handled twice.
  if (!fAppEvents) {
    fAppEvents = New<TApplicationEvents>(nullptr);
    fAppEvents->OnShortCut = TShortCutEvent(this, &TPmProfilerProject::AppEventsShortCut);
  }
  AProject->Log(llLeave, String());
}

void TPmProfilerProject::InitStore(IPmProject* AProject, const IPtr<IPmProfilerACe>& AProfilerACe) {
  AProject->Log(llEnter, u"InitStore");
  IPtr<IPmProfilerDataStore> store = AsIntf<IPmProfilerDataStore>(static_cast<TObject*>(New<TPmProfilerDataStore>()));
  AsIntf<IPmProfilerDataStoreInternals>(store)->Init();
  fProfilerDataStore = store;
  AsIntf<IPmProfilerACeController>(AProfilerACe)->SetDataStore(store);
  // Profiling starts only after SetDataStore, so the store is initialised and attached before the
  // first event.
  if (HasCommandLineSwitch(u"ProfilingAutoStart")) AsIntf<IPmProfilingHandler>(AProfilerACe)->Start();
  AProject->Log(llLeave, String());
}

// GetKeyState sets the high bit while a key is down, which makes the result negative. A key that
// is merely toggled gives 1 and does not count.
bool TPmProfilerProject::KeyDown(Integer AVirtualKey) { return GetKeyState(AVirtualKey) < 0; }

void TPmProfilerProject::AppEventsShortCut(TMessage& Msg, bool& Handled) {
  // VK_MENU is the Alt key. Handled stays as it came.
  if (KeyDown(VK_CONTROL) && Msg.WParam == VK_F12 && KeyDown(VK_SHIFT) && KeyDown(VK_MENU)) ShowProfilerForm();
}

void TPmProfilerProject::ShowProfilerForm() {
  IPtr<IPmProfilerACe> ace;
  // Without a registered extension the request is silently ignored.
  if (GetAppContext()->SupportsExtension(IPmProfilerACe::IID, ace.out()))
    AsIntf<IPmProfilingHandler>(ace)->ShowForm();
}

void TPmProfilerProject::DoDispose() {
  // The hook goes first, so no shortcut can open the window while the store is being disposed.
  FreeAndNil(fAppEvents);
  if (IPtr<IPmProfilerDataStore> store = std::move(fProfilerDataStore)) AsIntf<IPmDisposable>(store)->Dispose();
  TPmProjectExtension::DoDispose();
}
