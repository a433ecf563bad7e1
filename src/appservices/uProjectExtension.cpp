/*
 * Events that carry a project pass CheckProject first and then go to the matching virtual "Do"
 * hook with the same arguments, so a descendant's hook can rely on a project that is not null. The
 * application context takes a path of its own: ConnectToAppContext stores it and tells the hook,
 * GetAppContext hands it out or raises, and BeforeDestruction drops it once Dispose has run.
 */
#include "appservices/uProjectExtension.h"

#include "appservices/iProject.h"

PM_CLASS_IMPL(EProjectException)
PM_CLASS_IMPL(EProjectExceptionNilTopAppContext)
PM_CLASS_IMPL(TPmProjectExtension)

const Char* const rsProjectCannotBeNil = u"Project cannot be nil!";
const Char* const rsTopAppContextCannotBeNil = u"TopAppContext cannot be nil!";
const Char* const rsProjectNoAppContext = u"Aplikační kontext není k dispozici!";

namespace {
// Raises before any hook is entered, so a call with a null project has no effect on the extension.
void CheckProject(IPmProject* aProject) {
  if (!aProject) throw EProjectException(rsProjectCannotBeNil);
}
}  // namespace

void TPmProjectExtension::OnError(IPmProject* aProject, TObject* e, const String& aMessage) {
  CheckProject(aProject);
  DoOnError(aProject, e, aMessage);
}

void TPmProjectExtension::OnAbort(IPmProject* aProject) {
  CheckProject(aProject);
  DoOnAbort(aProject);
}

void TPmProjectExtension::OnUnhandledException(IPmProject* aProject, TObject* e, const String& aMessage) {
  CheckProject(aProject);
  DoOnUnhandledException(aProject, e, aMessage);
}

void TPmProjectExtension::RegisterAplicationContextExtensions(IPmProject* aProject,
                                                              IPmApplicationContext* aTopAppContext) {
  CheckProject(aProject);
  // Checked after the project, so with both arguments null the caller gets the message about the
  // project. InitializeAplicationContextExtensions has no such check and passes a null context on
  // to its hook.
  if (!aTopAppContext) throw EProjectExceptionNilTopAppContext(rsTopAppContextCannotBeNil);
  DoRegisterAplicationContextExtensions(aProject, aTopAppContext);
}

void TPmProjectExtension::InitializeAplicationContextExtensions(IPmProject* aProject,
                                                                IPmApplicationContext* aTopAppContext) {
  CheckProject(aProject);
  // The project is also the log target, so this entry can only be written after the check above.
  aProject->Log(llEnter, String(ClassName()) + u".InitializeAplicationContextExtensions");
  DoInitializeAplicationContextExtensions(aProject, aTopAppContext);
  aProject->Log(llLeave, String());
}

void TPmProjectExtension::DisconnectedFromServer(IPmProject* aProject, bool& aDisconnected) {
  CheckProject(aProject);
  DoDisconnectedFromServer(aProject, aDisconnected);
}

void TPmProjectExtension::RunPreparation(IPmProject* aProject) {
  CheckProject(aProject);
  DoRunPreparation(aProject);
}

void TPmProjectExtension::AfterLogin(IPmProject* aProject, bool aIsLogged) {
  CheckProject(aProject);
  DoAfterLogin(aProject, aIsLogged);
}

void TPmProjectExtension::CheckActiveCodePage(IPmProject* aProject) {
  CheckProject(aProject);
  DoCheckActiveCodePage(aProject);
}

void TPmProjectExtension::CheckLCIDCodePage(IPmProject* aProject) {
  CheckProject(aProject);
  DoCheckLCIDCodePage(aProject);
}

void TPmProjectExtension::CheckSingleVersion(IPmProject* aProject) {
  CheckProject(aProject);
  DoCheckSingleVersion(aProject);
}

void TPmProjectExtension::UpdateConfiguration(IPmProject* aProject) {
  CheckProject(aProject);
  DoUpdateConfiguration(aProject);
}

void TPmProjectExtension::SetNonInteractiveMode(IPmProject* aProject, IPmInteractiveACe* aInteractiveACe) {
  CheckProject(aProject);
  DoSetNonInteractiveMode(aProject, aInteractiveACe);
}

void TPmProjectExtension::AboutConsoleApplication(IPmProject* aProject) {
  CheckProject(aProject);
  DoAboutConsoleApplication(aProject);
}

void TPmProjectExtension::AboutFinishConsoleApplication(IPmProject* aProject) {
  CheckProject(aProject);
  DoAboutFinishConsoleApplication(aProject);
}

void TPmProjectExtension::Stop(IPmProject* aProject) {
  CheckProject(aProject);
  DoStop(aProject);
}

void TPmProjectExtension::ConnectToAppContext(const IPtr<IPmApplicationContext>& aAppContext) {
  fAppContext = aAppContext;
  // GetAppContext raises when the context just stored is null, so the hook is not called for it.
  // Connecting null therefore also drops the former context before the exception leaves.
  DoConnectToAppContext(GetAppContext());
}

IPtr<IPmApplicationContext> TPmProjectExtension::GetAppContext() {
  // Reached before the first connection and after the context was dropped; callers get an
  // exception here instead of a null reference.
  if (!fAppContext) throw EProjectException(rsProjectNoAppContext);
  return fAppContext;
}

void TPmProjectExtension::BeforeDestruction() {
  // Dispose must come before the context is cleared: a DoDispose that calls GetAppContext for its
  // cleanup would raise in the opposite order.
  Dispose();
  fAppContext = nullptr;
  inherited::BeforeDestruction();
}
