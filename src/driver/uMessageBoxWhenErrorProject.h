// The project extension that shows an error in a stop box when the process may show windows.
#pragma once

#include "appservices/uProjectExtension.h"

class TPmMessageBoxWhenErrorProject : public TPmProjectExtension {
  PM_CLASS(TPmMessageBoxWhenErrorProject, TPmProjectExtension)
 protected:
  void DoOnError(IPmProject* aProject, TObject* aError, const String& aMessage) override;
  void DoOnUnhandledException(IPmProject* aProject, TObject* aError, const String& aMessage) override;
  virtual void ShowErrorMessage(IPmProject* aProject, const String& aMessage);
};
