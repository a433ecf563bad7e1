// The base of the application-context extensions that write to a log.
#pragma once

#include "appservices/uAppContext.h"
#include "appservices/uPmLog.h"

class TPmACeWithLogSupport : public TPmApplicationContextExtension {
  PM_CLASS(TPmACeWithLogSupport, TPmApplicationContextExtension)
 public:
  TPmACeWithLogSupport() = default;

  // The log this extension writes to: the unit's "AppContextExtension" log unless a
  // derived class has one of its own.
  virtual TPmCustomLog* GetLog();

  // Both assert a log; what is written and when is CFxLog's rule.
  void Log(TPmFineLogLevel aLevel, const String& aText);
  void LogFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams);
};

// The unit's log "AppContextExtension"; nil outside the unit's life.
TPmCustomLog* AppContextExtensionLog();

void InitializeuAppContextExt();
void FinalizeuAppContextExt();
