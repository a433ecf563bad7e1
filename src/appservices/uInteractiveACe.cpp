/*
 * Switches interactive mode on at initialisation and, once it is off, stops a window from opening
 * by raising an exception.
 */
#include "appservices/uInteractiveACe.h"

#include "sys/system/Format.h"

PM_CLASS_IMPL(ECannotShowWindow)
PM_CLASS_IMPL(TPmInteractiveACe)

const Char* const rsCannotShowWindowModal = u"Okno %s nelze modálně zobrazit";

void TPmInteractiveACe::DoInitialize() {
  inherited::DoInitialize();
  fIsInteractive.store(true, std::memory_order_relaxed);
}

void TPmInteractiveACe::CheckCanShowWindow(const String& aWindowInfo, IPmCannotShowFormErrorMessage* aForm) {
  if (GetIsInteractive()) return;
  // The form's own message wins over the general text built from aWindowInfo.
  if (aForm) throw ECannotShowWindow(aForm->GetErrorMessage());
  throw ECannotShowWindow(Format(rsCannotShowWindowModal, {aWindowInfo}));
}
