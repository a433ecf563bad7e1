/*
 * Keeps a project's extensions in a list and passes each project event to them through one shared
 * loop, ForEach. The application context has to be connected first, because registering an
 * extension hands it on. Dispose ends the extensions and empties the list, and destruction runs it
 * if nobody has done so before.
 */
#include "driver/uProjectExtensions.h"

#include "appservices/iProject.h"

PM_CLASS_IMPL(EProjectExtensions)
PM_CLASS_IMPL(ECannotRegisterNil)
PM_CLASS_IMPL(TPmProjectExtensions)

TPmProjectExtensions::TPmProjectExtensions() = default;

// By index against the current count, so an extension registered during an event is
// reached too; each element is held for its call.
template <class F>
void TPmProjectExtensions::ForEach(F&& call) {
  // A range-for would break here, since push_back may move the elements. With three extensions,
  // one registered during the call at index 1 makes the size 4 and gets the same event at index 3.
  // Dispose called from an event empties the list, so the loop ends after the current call.
  for (size_t i = 0; i < fExtensions.size(); ++i) {
    // The copy is needed because the list may drop or move its own pointer while the call runs.
    IPtr<IPmProjectExtension> ext = fExtensions[i];
    // An exception from an extension is not caught, so it ends the pass and the extensions after
    // it miss the event.
    call(ext.get());
  }
}

void TPmProjectExtensions::OnError(IPmProject* aProject, TObject* e, const String& aMessage) {
  ForEach([&](IPmProjectExtension* x) { x->OnError(aProject, e, aMessage); });
}

void TPmProjectExtensions::OnAbort(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->OnAbort(aProject); });
}

void TPmProjectExtensions::OnUnhandledException(IPmProject* aProject, TObject* e, const String& aMessage) {
  ForEach([&](IPmProjectExtension* x) { x->OnUnhandledException(aProject, e, aMessage); });
}

void TPmProjectExtensions::RegisterAplicationContextExtensions(IPmProject* aProject,
                                                               IPmApplicationContext* aTopAppContext) {
  // A null project only leaves out the log lines; the extensions still get the call, with the null
  // pointer.
  if (aProject) aProject->Log(llEnter, u"RegisterAplicationContextExtensions");
  ForEach([&](IPmProjectExtension* x) { x->RegisterAplicationContextExtensions(aProject, aTopAppContext); });
  if (aProject) aProject->Log(llLeave, String());
}

void TPmProjectExtensions::InitializeAplicationContextExtensions(IPmProject* aProject,
                                                                 IPmApplicationContext* aTopAppContext) {
  if (aProject) aProject->Log(llEnter, u"InitializeAplicationContextExtensions");
  ForEach([&](IPmProjectExtension* x) { x->InitializeAplicationContextExtensions(aProject, aTopAppContext); });
  if (aProject) aProject->Log(llLeave, String());
}

void TPmProjectExtensions::DisconnectedFromServer(IPmProject* aProject, bool& aDisconnected) {
  // All extensions share the caller's flag: a later one sees what an earlier one set and may
  // change it, so the last write counts.
  ForEach([&](IPmProjectExtension* x) { x->DisconnectedFromServer(aProject, aDisconnected); });
}

void TPmProjectExtensions::InitializeLifeNotification() {
  ForEach([](IPmProjectExtension* x) { x->InitializeLifeNotification(); });
}

void TPmProjectExtensions::FinalizeLifeNotification() {
  ForEach([](IPmProjectExtension* x) { x->FinalizeLifeNotification(); });
}

void TPmProjectExtensions::RunPreparation(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->RunPreparation(aProject); });
}

void TPmProjectExtensions::AfterLogin(IPmProject* aProject, bool aIsLogged) {
  ForEach([&](IPmProjectExtension* x) { x->AfterLogin(aProject, aIsLogged); });
}

void TPmProjectExtensions::CheckActiveCodePage(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->CheckActiveCodePage(aProject); });
}

void TPmProjectExtensions::CheckLCIDCodePage(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->CheckLCIDCodePage(aProject); });
}

void TPmProjectExtensions::CheckSingleVersion(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->CheckSingleVersion(aProject); });
}

void TPmProjectExtensions::UpdateConfiguration(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->UpdateConfiguration(aProject); });
}

void TPmProjectExtensions::SetNonInteractiveMode(IPmProject* aProject, IPmInteractiveACe* aInteractiveACe) {
  ForEach([&](IPmProjectExtension* x) { x->SetNonInteractiveMode(aProject, aInteractiveACe); });
}

void TPmProjectExtensions::AboutConsoleApplication(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->AboutConsoleApplication(aProject); });
}

void TPmProjectExtensions::AboutFinishConsoleApplication(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->AboutFinishConsoleApplication(aProject); });
}

void TPmProjectExtensions::Stop(IPmProject* aProject) {
  ForEach([&](IPmProjectExtension* x) { x->Stop(aProject); });
}

void TPmProjectExtensions::RegisterExtension(const IPtr<IPmProjectExtension>& aExtension) {
  if (!aExtension) throw ECannotRegisterNil(u"Cannot register nil extension!");
  // Comes wholly before the list changes: a null or unconnected extension is never stored.
  AsIntf<IPmAppContext2>(aExtension.get())->ConnectToAppContext(GetAppContext());
  // There is no check for duplicates: an extension registered twice gets each event twice.
  fExtensions.push_back(aExtension);
}

void TPmProjectExtensions::RegisterExtensions(const std::vector<IPtr<IPmProjectExtension>>& aExtensions) {
  // Not all or nothing: when the third element is null, the first two stay registered and the
  // exception goes to the caller.
  for (const IPtr<IPmProjectExtension>& e : aExtensions) RegisterExtension(e);
}

IPtr<IPmApplicationContext> TPmProjectExtensions::GetAppContext() {
  // Throws instead of returning null, so RegisterExtension cannot connect an extension to a
  // missing context.
  if (!fAppContext) throw EProjectException(rsProjectNoAppContext);
  return fAppContext;
}

void TPmProjectExtensions::Dispose() {
  if (!fHasExtensions) return;
  // Walks in registration order with a fresh size check each time, as ForEach does, so an
  // extension added meanwhile is disposed too.
  for (size_t i = 0; i < fExtensions.size(); ++i) {
    IPtr<IPmProjectExtension> ext = fExtensions[i];
    AsIntf<IPmDisposable>(ext.get())->Dispose();
  }
  fHasExtensions = false;
  std::vector<IPtr<IPmProjectExtension>> gone;
  // The list is emptied before the references are released at the end of the scope, so code run by
  // an extension's destruction finds an empty list and not one being torn down.
  gone.swap(fExtensions);
}

void TPmProjectExtensions::BeforeDestruction() {
  // Has to precede clearing the context, so that an extension asking for it while being disposed
  // does not meet the exception of GetAppContext.
  Dispose();
  fAppContext = nullptr;
  inherited::BeforeDestruction();
}
