/*
 * Checks typed characters against the inherited rule and the bound data set, and pairs the class's
 * registration with its removal.
 */
#include "editors/uPmDirectoryEdit.h"

#include "editors/uPmEdit.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TPmDirectoryEdit)

bool TPmDirectoryEdit::IsValidInputChar(Char Key) {
  // The inherited check comes first, so the data set is asked only about characters that check has
  // passed.
  return inherited::IsValidInputChar(Key) && DataSetAcceptsChar(this, Key);
}

void InitializePmDirectoryEdit() {
  RegisterPublishedProperties(TPmDirectoryEdit::StaticClass(), {});
  TCustomStyleEngine::RegisterStyleHook(TPmDirectoryEdit::StaticClass(), TNCLCustEditStyleHook::StaticClass());
  RegisterComponentClass<TPmDirectoryEdit>();
}

void FinalizePmDirectoryEdit() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmDirectoryEdit::StaticClass(), TNCLCustEditStyleHook::StaticClass());
  UnregisterComponentFactory(TPmDirectoryEdit::StaticClass());
  UnregisterPublishedProperties(TPmDirectoryEdit::StaticClass());
  UnRegisterClass(TPmDirectoryEdit::StaticClass());
}
