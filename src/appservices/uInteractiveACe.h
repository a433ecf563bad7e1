/*
 * Holds two independent flags, one for whether windows may be shown and one for suppressing
 * messages. Interactivity starts off, is turned on by DoInitialize and, once turned off, stays off
 * until the next initialisation.
 */
#pragma once

#include <atomic>

#include "appservices/iInteractiveACe.h"
#include "appservices/uAppContext.h"

PM_DECLARE_EXCEPTION(ECannotShowWindow, Exception, u"")

extern const Char* const rsCannotShowWindowModal;  // "Okno %s nelze modálně zobrazit"

class TPmInteractiveACe : public TACeImplements<TPmApplicationContextExtension, IPmInteractiveACe> {
  PM_CLASS(TPmInteractiveACe, TACeImplements<TPmApplicationContextExtension, IPmInteractiveACe>)
 public:
  // Relaxed order gives a whole value but orders no other data, so the flag must not be used to
  // announce that other state is ready.
  bool GetIsInteractive() override { return fIsInteractive.load(std::memory_order_relaxed); }
  void SetToNonInteractive() override { fIsInteractive.store(false, std::memory_order_relaxed); }
  bool GetSuppressMessages() override { return fSuppressMessages.load(std::memory_order_relaxed); }
  void SetSuppressMessages(bool aValue) override { fSuppressMessages.store(aValue, std::memory_order_relaxed); }
  void CheckCanShowWindow(const String& aWindowInfo, IPmCannotShowFormErrorMessage* aForm) override;

 protected:
  void DoInitialize() override;

 private:
  // Single flags read and written whole from any thread.
  std::atomic<bool> fIsInteractive{false};
  // DoInitialize leaves this as it is, and CheckCanShowWindow does not look at it.
  std::atomic<bool> fSuppressMessages{false};
};
