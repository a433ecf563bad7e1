/*
 * Turns a project's error events into a message box. Both handlers let the base class act first
 * and then go through ShowErrorMessage, which does nothing in a process that is not interactive.
 */
#include "driver/uMessageBoxWhenErrorProject.h"

#include "appservices/iInteractiveACe.h"
#include "controls/iNCLDialogs.h"
#include "controls/iZOZMessageBox.h"
#include "driver/uDLLProject.h"
#include "sys/system/FileSystem.h"

PM_CLASS_IMPL(TPmMessageBoxWhenErrorProject)

void TPmMessageBoxWhenErrorProject::DoOnError(IPmProject* aProject, TObject* aError, const String& aMessage) {
  inherited::DoOnError(aProject, aError, aMessage);
  ShowErrorMessage(aProject, aMessage);
}

void TPmMessageBoxWhenErrorProject::DoOnUnhandledException(IPmProject* aProject, TObject* aError,
                                                           const String& aMessage) {
  inherited::DoOnUnhandledException(aProject, aError, aMessage);
  ShowErrorMessage(aProject, aMessage);
}

void TPmMessageBoxWhenErrorProject::ShowErrorMessage(IPmProject* aProject, const String& aMessage) {
  // A modal box with nobody to answer it would hold up the process, so this test comes before
  // anything is built.
  if (!GetExtension<IPmInteractiveACe>(GetAppContext().get())->GetIsInteractive()) return;
  String caption;
  try {
    caption = aProject->ApplicationTitle();
  } catch (const Exception&) {
    // The DLL project has no title: its name keeps the error box from failing on its own.
    auto* dll = dynamic_cast<TPmDLLProject*>(aProject);
    // The cast gives null for a project that is not a DLL project; the caption is then the
    // executable's file name.
    caption = dll ? dll->ProjectName() : ShownPath(ProjectExeFileName());
  }
  ZOZMessageBox::ShowMessage(caption, aMessage, ZOZMessageBox::mdStop, false, ParentFormTopMost);
}
