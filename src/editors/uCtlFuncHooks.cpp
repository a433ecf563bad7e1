/*
 * Hands the data sets functions from the editors' side, so they can list a page control's pages,
 * switch controls read-only and flash the focused control. Finalizing puts empty hooks back.
 */
#include "editors/uCtlFuncHooks.h"

#include "datasets/uDataset.h"
#include "datasets/uDatasetHooks.h"
#include "editors/uCtlFunc.h"
#include "editors/uPmPageControl.h"
#include "editors/uVisualEffects.h"

namespace {
// False means "not a page control" and leaves APages untouched; otherwise pages are appended.
bool PageControlPages(TControl* AControl, std::vector<TControl*>& APages) {
  auto* pages = dynamic_cast<TPmPageControl*>(AControl);
  if (!pages) return false;
  for (Integer i = 0; i < pages->GetPageCount(); ++i) APages.push_back(pages->GetPage(i));
  return true;
}

void SetReadOnly(TControl* AControl, bool AReadOnly) { SetControlsReadOnly({AControl}, AReadOnly); }
}  // namespace

void InitializeCtlFuncHooks() {
  SetControlsReadOnlyHooks({PageControlPages, SetReadOnly});
  SetFocusFlashHooks({GetFlashFocusedControl, FlashActiveControl});
}

void FinalizeCtlFuncHooks() {
  SetFocusFlashHooks({});
  SetControlsReadOnlyHooks({});
}
