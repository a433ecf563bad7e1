/*
 * Hooks the raising of exceptions when the project prepares to run, adds the exception log's
 * notifier to the hook, and undoes both on disposal. Progress goes to the hook log as debug lines.
 */
#include "driver/uWindowsProject.h"

#include "appservices/iProject.h"
#include "appservices/uPmLogKinds.h"
#include "driver/uExceptionHookLog.h"
#include "driver/uExceptionProvider.h"

PM_CLASS_IMPL(TPmWindowsProject)

namespace {
void Diagnostic(const String& aText) {
  TPmCustomLog* log = ExceptionHookedLog();
  // Without a log, or with an inactive one, the text is dropped.
  if (log && log->GetActive()) CFxLog::Log(log, llDebug, aText);
}
}  // namespace

void TPmWindowsProject::DoRunPreparation(IPmProject* aProject) {
  inherited::DoRunPreparation(aProject);
  if (!CFxExceptionProvider::Hook()) {
    // Uses the project's own log, as the hook log may not be at hand when hooking fails.
    aProject->Log(llDebug, u"The exception system is not hooked");
    return;
  }
  TPmExceptionHookLog* log = ExceptionHookLog();
  if (!log) return;
  Diagnostic(u"The exception system is hooked");
  Diagnostic(CFxExceptionProvider::AddNotifier(log->ExceptNotifier()) ? u"Exception notifier installed"
                                                                        : u"Exception notifier NOT installed");
  Diagnostic(log->GetActive() ? u"ExceptionHookLog activated" : u"ExceptionHookLog NOT activated");
}

void TPmWindowsProject::DoDispose() {
  inherited::DoDispose();
  // False means there was nothing to undo, so the notifier is left alone too.
  if (!CFxExceptionProvider::Unhook()) return;
  Diagnostic(u"The exception system is unhooked");
  TPmExceptionHookLog* log = ExceptionHookLog();
  if (log && CFxExceptionProvider::RemoveNotifier(log->ExceptNotifier())) Diagnostic(u"Exception notifier uninstalled");
}
