// Whether the process may interact with a user: asked before any modal window.
#pragma once

#include "runtime/iAppContext.h"

// A window that wants its own message when it may not be shown.
struct IPmCannotShowFormErrorMessage : IInterface {
  static constexpr TGUID IID = "{28ADDD9D-3280-4337-A18B-14E67C308570}"_guid;
  virtual String GetErrorMessage() = 0;
};

struct IPmInteractiveACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{3B3C9C24-0E23-44ED-8466-3024DF24011F}"_guid;
  virtual bool GetIsInteractive() = 0;
  // For good: nothing sets it back.
  virtual void SetToNonInteractive() = 0;
  virtual bool GetSuppressMessages() = 0;
  virtual void SetSuppressMessages(bool aValue) = 0;
  // Raises ECannotShowWindow when the process is not interactive: with the form's own
  // message when a form is given, else with the window information.
  virtual void CheckCanShowWindow(const String& aWindowInfo, IPmCannotShowFormErrorMessage* aForm) = 0;
};
